// The product editor's dim rules and help areas, as loops over the control table.

#include "editor/ProductEditorHelpers.h"
#include "editor/VantrellLabsBrevastoCEAudioProcessorEditor.h"
#include "processor/ParameterTable.h"

#include <optional>

using namespace ParameterTable;
using ProductEditorHelpers::setAlphaIfDifferent;
using ProductEditorHelpers::setVisibleIfDifferent;
using Editor = VantrellLabsBrevastoCEAudioProcessorEditor;

//==============================================================================
void Editor::updateControlStates()
{
    using Dim = ControlBinding::Dim;

    // Either the editor's own bypass button or the host's bypass flag is enough to dim; most rules
    // below OR this in, so bypass outranks their own conditions.
    const bool dimAll = bypassButton.getToggleState() || displayFlag (hostBypassedId);
    // Any mode other than ID 2 counts as off. With ID 2, the mono flag of the main input decides.
    const bool stereoOff = stereoModeCombo.getSelectedId() == 2 ? displayFlag (mainMonoId) : true;
    const float dimmed = 0.3f;
    auto alpha = [dimmed] (bool dim) { return dim ? dimmed : 1.0f; };

    const double crest = peakCrestSlider.getValue();
    // The ratio is compared exactly: 1.0 turns these controls off, while 1.01 leaves them lit if
    // the button is on and nothing is bypassed.
    const bool fdrOff = ! fdrActiveButton.getToggleState() || dimAll || param (ratioParam).getValue() == 1.0;
    const bool stereoKeyOff = dimAll || stereoOff;
    const bool external = sidechainModeCombo.getSelectedItemIndex() == 1 && stereoModeCombo.getSelectedItemIndex() != 1;

    // The alpha a rule gives now; none leaves the control as it is.
    auto alphaFor = [&] (Dim rule) -> std::optional<float>
    {
        switch (rule)
        {
            case Dim::bypass:
                return alpha (dimAll);
            // Under bypass a lamp keeps whatever alpha it last had; without bypass it goes back to
            // 1.0.
            case Dim::lamp:
                return dimAll ? std::nullopt : std::optional<float> (1.0f);
            // The two release rules mirror each other at the slider's ends: crest 0.0 dims this
            // one, 1.0 dims the peak one, and 0.5 leaves both lit unless bypassed.
            case Dim::releaseRms:
                return alpha (crest == 0.0 || dimAll);
            case Dim::releasePeak:
                return alpha (crest == 1.0 || dimAll);
            case Dim::fdr:
                return alpha (fdrOff);
            // The shared condition is tested first, then the type: type 3 gives 1.0, type 4 gives
            // 0.3.
            case Dim::fdrFrequency:
                return fdrOff ? dimmed : alpha (param (fdrTypeParam).getIntValue() >= 4);
            case Dim::output:
                return alpha (deltaButton.getToggleState() || dimAll);
            case Dim::keyFilterFrequency:
                return alpha (scHPSlopeSlider.getValue() == 0.0 || dimAll);
            case Dim::stereoKey:
                return stereoKeyOff ? dimmed : alpha (external);
            case Dim::stereoDiff:
                return stereoKeyOff ? dimmed
                                    : alpha (external
                                             || (scStereoLinkCombo.getSelectedItemIndex() == 1
                                                 && peakCrestSlider.getValue() == 1.0));
            case Dim::monoInput:
                return alpha (displayFlag (mainMonoId));
            case Dim::noSidechain:
                return alpha (! displayFlag (sidechainPresentId));
            // These rows get no alpha from the table, because the max-GR pair also changes its
            // enablement and is handled after the loop.
            case Dim::maxGR:
            case Dim::none:
                break;
        }

        return std::nullopt;
    };

    for (const auto& c : controls)
        if (const auto a = alphaFor (c.dim))
            setAlphaIfDifferent (*c.control, *a);

    // The meter's parts, not the panel, follow the bypass.
    for (juce::Component* c :
         std::initializer_list<juce::Component*> { &reductionMeterDisplay.meter, &reductionMeterDisplay.meterScale })
        setAlphaIfDifferent (*c, alpha (dimAll));

    // The max-GR pair: no effect while inertia sets the limit.
    const bool inertia = inertiaButton.getToggleState() || invInertiaButton.getToggleState();

    // There are three outcomes: fully usable, dimmed but still enabled (bypass alone), and dimmed
    // and disabled (inertia, bypassed or not).
    if (! inertia && ! dimAll)
    {
        maxGRSlider.setEnabled (true);

        if (! maxGRSlider.isTextBoxEditable())
            maxGRSlider.setTextBoxIsEditable (true);

        maxGROnButton.setEnabled (true);
        // Switching the button off only dims the slider; it stays enabled, so its value can be set
        // beforehand.
        setAlphaIfDifferent (maxGRSlider, alpha (! maxGROnButton.getToggleState()));
        setAlphaIfDifferent (maxGROnButton, 1.0f);
    }
    else
    {
        setAlphaIfDifferent (maxGRSlider, dimmed);
        maxGRSlider.setEnabled (! inertia);

        // Equality means the text box is in the opposite state to the one wanted, so the setter
        // runs only on a change.
        if (maxGRSlider.isTextBoxEditable() == inertia)
            maxGRSlider.setTextBoxIsEditable (! inertia);

        maxGROnButton.setEnabled (! inertia);
        setAlphaIfDifferent (maxGROnButton, dimmed);
    }

    // Captions follow their controls.
    for (auto* label : controlLabels)
    {
        // This has to come after all the alpha changes above, since it copies the control's
        // present value; run earlier, a caption would show the previous state.
        setAlphaIfDifferent (*label, label->control->getAlpha());
        setVisibleIfDifferent (*label, label->control->isVisible());
    }
}

//==============================================================================
void Editor::registerHelpAreas (DynamicHelpOverlay* overlay)
{
    // The base class registers its areas first and is called even for a null overlay; the check
    // below guards only this class's rows.
    VantrellLabsEditor::registerHelpAreas (overlay);

    if (overlay == nullptr)
        return;

    using Shown = ControlBinding::Shown;
    const bool dryWet = param (dryMixModeParam).getIntValue() != 0;
    // Mode and page are read once per call, so a later switch shows up in the help only when this
    // method runs again.
    const bool fdrPage = fdrEditButton.getToggleState();

    for (const auto* c : helpRows)
    {
        // With mode 0 and the edit button off, for example, the rows marked always, dryMix and
        // releasePage pass and the others are skipped.
        const bool shown = c->helpShown == Shown::always || (c->helpShown == Shown::dryMix && ! dryWet)
                           || (c->helpShown == Shown::dryWet && dryWet)
                           || (c->helpShown == Shown::releasePage && ! fdrPage)
                           || (c->helpShown == Shown::fdrPage && fdrPage);

        if (! shown)
            continue;

        auto area = c->helpArea();

        if (c->control == &releasePeakLED)
        {
            // Both release lamps.
            const auto a = releasePeakLED.getBounds();
            const auto b = releaseRMSLED.getBounds();
            // A lamp with empty bounds adds nothing. Lamps at (10, 10, 8, 8) and (10, 30, 8, 8)
            // give one area of (10, 10, 8, 28).
            area = a.isEmpty() ? b : (b.isEmpty() ? a : a.getUnion (b));
        }

        overlay->addHelpArea (area, c->helpId, c->helpPlacement, -1);
    }
}
