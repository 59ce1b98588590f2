// The product editor's control table and the loops over it: construction,
// captions, the per-tick push and the click, change and pad handlers.

#include "editor/ProductEditorHelpers.h"
#include "editor/VantrellLabsBrevastoCEAudioProcessorEditor.h"
#include "processor/ParameterTable.h"

#include <algorithm>

using namespace ParameterTable;
using Editor = VantrellLabsBrevastoCEAudioProcessorEditor;

//==============================================================================
std::vector<ControlBinding> Editor::makeControlTable()
{
    using Kind = ControlBinding::Kind;
    using Caption = ControlBinding::Caption;
    using Dim = ControlBinding::Dim;
    using Shown = ControlBinding::Shown;
    using TextBox = ControlBinding::TextBox;

    const auto rotary = juce::Slider::RotaryVerticalDrag;
    // Rows with this style get no ruler, because addKnob builds one only when the style is
    // RotaryVerticalDrag.
    const auto bar = juce::Slider::LinearBarVertical;
    const ControlBinding::Grow knobArea { 0, -21, 0, 28 };
    const ControlBinding::Grow smallKnobArea { 0, -27, 0, 36 };
    const ControlBinding::Grow sideArea { -60, 0, 60, 0 };
    const ControlBinding::Grow fdrArea { -35, 0, 30, 0 };

    // Starts a row and binds its parameters; the chained calls in the table then fill in the rest.
    // An index left at -1 means no parameter, as for trimButton. A pad passes two indices, first
    // the one for its x axis, then the one for y.
    auto row = [] (juce::Component& c, const char* name, Kind kind, int index = -1, int yIndex = -1)
    { return ControlBinding (c, name, kind).bind (index, yIndex); };

    // Child order: it is the drawing order and the captions' order.
    return {
        row (thresholdSlider, "thresholdSlider", Kind::knob, thresholdParam)
            .withText ("THRESHOLD", Caption::above)
            .withLook (customLookAndFeel)
            .withStyle (rotary, 42, true)
            .withTextBox (TextBox::below, 56)
            .dims (Dim::bypass)
            .help ("threshold", 1, -1, knobArea),
        row (peakCrestSlider, "peakCrestSlider", Kind::knob, peakCrestParam)
            .withText ("PEAK\nCREST", Caption::above)
            .withLook (smallSliderLookAndFeel)
            .withStyle (rotary, 36, true)
            .withTextBox (TextBox::below, 56)
            .dims (Dim::bypass)
            .help ("peakCrest", 3, -1, smallKnobArea),
        row (ratioSlider, "ratioSlider", Kind::knob, ratioParam)
            .withText ("RATIO", Caption::above)
            .withLook (customLookAndFeel)
            .withStyle (rotary, 42, true)
            .withTextBox (TextBox::below, 56)
            .dims (Dim::bypass)
            .help ("ratio", 2, -1, knobArea),
        row (kneeSlider, "kneeSlider", Kind::knob, softKneeParam)
            .withText ("SOFT\nKNEE", Caption::above)
            .withLook (customLookAndFeel)
            .withStyle (bar)
            .withTextBox (TextBox::below, 56)
            .dims (Dim::bypass)
            .help ("knee", 4, -1, smallKnobArea),
        row (maxGRSlider, "maxGRSlider", Kind::knob, maxGRParam)
            .withLook (customLookAndFeel)
            .withStyle (bar)
            .withTextBox (TextBox::below, 56)
            .dims (Dim::maxGR)
            .help ("maxGR", 5),
        row (maxGROnButton, "maxGROnButton", Kind::toggle, maxGROnParam)
            .withText ("GR LIMIT")
            .withLook (customLookAndFeel)
            .dims (Dim::maxGR)
            .help ("maxGROn", 6),
        row (makeupSlider, "makeupSlider", Kind::knob, makeUpParam)
            .withText ("MAKEUP", Caption::above)
            .withLook (customLookAndFeel)
            .withStyle (rotary, 42, true)
            .withTextBox (TextBox::below, 56)
            .dims (Dim::output)
            .help ("makeup", 7, -1, { 0, -23, 0, 28 }),
        row (attackSlider, "attackSlider", Kind::knob, attackParam)
            .withText ("ATTACK", Caption::above)
            .withLook (customLookAndFeel)
            .withStyle (rotary, 42)
            .withTextBox (TextBox::below, 56)
            .dims (Dim::bypass)
            .help ("attack", 23, 2, knobArea, Shown::releasePage),
        row (releasePeakSlider, "releasePeakSlider", Kind::knob, releasePeakParam)
            .withText ("RELEASE PEAK", Caption::above)
            .withLook (customLookAndFeel)
            .withStyle (rotary, 42)
            .withTextBox (TextBox::below, 56)
            .dims (Dim::releasePeak)
            .help ("releasePeak", 24, 2, knobArea, Shown::releasePage),
        row (releaseRMSSlider, "releaseRMSSlider", Kind::knob, releaseRMSParam)
            .withText ("RELEASE RMS", Caption::above)
            .withLook (customLookAndFeel)
            .withStyle (rotary, 42)
            .withTextBox (TextBox::below, 56)
            .dims (Dim::releaseRms)
            .help ("releaseRMS", 25, 2, knobArea, Shown::releasePage),
        row (dryMixSlider, "dryMixSlider", Kind::knob, dryMixParam)
            .withText ("DRY\nMIX", Caption::above)
            .withLook (smallSliderLookAndFeel)
            .withStyle (rotary, 36, true)
            .withTextBox (TextBox::below, 56)
            .dims (Dim::output)
            .help ("dryMix", 8, -1, knobArea, Shown::dryMix),
        row (dryWetSlider, "dryWetSlider", Kind::knob, dryWetParam)
            .withText ("WET\nDRY", Caption::above)
            .withLook (smallSliderLookAndFeel)
            .withStyle (rotary)
            .withTextBox (TextBox::below, 56)
            .dims (Dim::output)
            .help ("dryWet", 8, -1, knobArea, Shown::dryWet),
        row (scHPFreqSlider, "scHPFreqSlider", Kind::knob, keyHPFrequencyParam)
            .withText ("FREQ", Caption::left)
            .withLook (customLookAndFeel)
            .withStyle (bar)
            .withTextBox (TextBox::above, 50)
            .dims (Dim::keyFilterFrequency)
            .help ("scHPFreq", 11, -1, sideArea),
        row (scHPSlopeSlider, "scHPSlopeSlider", Kind::knob, keyHPSlopeParam)
            .withText ("SLOPE", Caption::left)
            .withLook (customLookAndFeel)
            .withStyle (bar)
            .withTextBox (TextBox::above, 50)
            .dims (Dim::bypass)
            .help ("scHPSlope", 10, -1, sideArea),
        row (outGainSlider, "outGainSlider", Kind::knob, outGainParam)
            .withText ("OUTPUT\nGAIN", Caption::above)
            .withLook (smallSliderLookAndFeel)
            .withStyle (rotary, 36, true)
            .withTextBox (TextBox::below, 56)
            .dims (Dim::output)
            .help ("outGain", 9, -1, knobArea),
        row (scStereoDiffSlider, "scStereoDiffSlider", Kind::knob, keyStereoDiffParam)
            .withText ("DIFF", Caption::left)
            .withLook (customLookAndFeel)
            .withStyle (bar)
            .withTextBox (TextBox::above, 50)
            .dims (Dim::stereoDiff)
            .help ("scStereoDiff", 12, -1, sideArea),
        row (scStereoLinkCombo, "scStereoLinkCombo", Kind::selector, keyStereoLinkParam)
            .withText ("MODE", Caption::left)
            .withLook (customLookAndFeel)
            .dims (Dim::stereoKey)
            .help ("scStereoLink", 13, -1, sideArea),
        row (fdrFreqSlider, "fdrFreqSlider", Kind::knob, fdrFrequencyParam)
            .withText ("FREQ", Caption::right)
            .withLook (customLookAndFeel)
            .withStyle (bar)
            .withTextBox (TextBox::above, 56)
            .dims (Dim::fdrFrequency)
            .help ("fdrFreq", 24, 0, fdrArea, Shown::fdrPage),
        row (fdrAmountSlider, "fdrAmountSlider", Kind::knob, fdrAmountParam)
            .withText ("AMT", Caption::right)
            .withLook (customLookAndFeel)
            .withStyle (bar)
            .withTextBox (TextBox::above, 56)
            .dims (Dim::fdr)
            .help ("fdrAmount", 25, 0, fdrArea, Shown::fdrPage),
        row (fdrShapeCombo, "fdrShapeCombo", Kind::selector, fdrTypeParam)
            .withText ("SHAPE", Caption::right)
            .withLook (customLookAndFeel)
            .dims (Dim::fdr)
            .help ("fdrShape", 23, 0, fdrArea, Shown::fdrPage),
        // The inertia pair shares one parameter of three values: wired by hand.
        row (inertiaButton, "inertiaButton", Kind::other, inertiaParam)
            .withText ("INERTIA")
            .withLook (customLookAndFeel)
            .dims (Dim::bypass)
            .help ("inertia", 18, 0),
        row (invInertiaButton, "invInertiaButton", Kind::other, inertiaParam)
            .withText ("-INERTIA")
            .withLook (customLookAndFeel)
            .dims (Dim::bypass),
        row (stereoModeCombo, "stereoModeCombo", Kind::selector, modeParam)
            .withLook (toolbarLookAndFeel)
            .dims (Dim::monoInput)
            .help ("stereoMode", 31, 0),
        row (yinButton, "yinButton", Kind::toggle, yingParam)
            .withText ("YIN")
            .withLook (customLookAndFeel)
            .dims (Dim::bypass)
            .help ("yin", 19, 0),
        row (yangButton, "yangButton", Kind::toggle, yangParam)
            .withText ("YANG")
            .withLook (customLookAndFeel)
            .dims (Dim::bypass)
            .help ("yang", 20, 0),
        row (fdrActiveButton, "fdrActiveButton", Kind::toggle, fdrActiveParam)
            .withText ("FDR")
            .withLook (customLookAndFeel)
            .dims (Dim::bypass)
            .help ("fdrActive", 21, 0),
        row (fdrEditButton, "fdrEditButton", Kind::toggle, fdrVisibleParam)
            .withText ("EDIT")
            .withLook (customLookAndFeel)
            .dims (Dim::bypass)
            .help ("fdrEdit", 22, 0),
        row (trimButton, "trimButton", Kind::other)
            .withText ("TRIM")
            .withLook (customLookAndFeel)
            .dims (Dim::output)
            .help ("elTrim", 29),
        row (loudnessCaption, "loudnessCaption", Kind::other)
            .withText ("EQUAL\nLOUD.\nESTIMATE")
            .withLook (captionLookAndFeel)
            .dims (Dim::output),
        row (readyLabel, "readyLabel", Kind::other).withText ("READY").withLook (captionLookAndFeel).dims (Dim::output),
        row (deltaButton, "deltaButton", Kind::toggle, deltaParam)
            .withText ("DELTA")
            .withLook (bigButtonLookAndFeel)
            .help ("delta", 15),
        // Alt+click resets the gain staging instead: by hand.
        row (bypassButton, "bypassButton", Kind::toggle, bypassParam)
            .withText ("EQUAL\nLOUD.\nBYPASS")
            .withLook (bigButtonLookAndFeel)
            .help ("bypass", 14),
        row (qualityButton, "qualityButton", Kind::other, qualityParam)
            .withText ("Quality")
            .withLook (toolbarLookAndFeel)
            .help ("quality", 16, 0),
        // The meter's parts are dimmed by hand.
        row (reductionMeterDisplay, "reductionMeterDisplay", Kind::other)
            .help ("gainReduction", 17, -1, { 0, -24, 0, 32 }),
        row (stereoSensitivityDisplay,
             "stereoSensitivityDisplay",
             Kind::xyPad,
             keyStereoBalanceParam,
             keyStereoDiffParam)
            .withText ("STEREO SENSITIVITY", Caption::padTitle)
            .dims (Dim::stereoKey)
            .help ("stereoSensitivityDisplay", 28),
        row (lowRelaxDisplay, "lowRelaxDisplay", Kind::xyPad, keyHPFrequencyParam, keyHPSlopeParam)
            .withText ("LOW FREQ RELAX", Caption::padTitle)
            .dims (Dim::bypass)
            .help ("lowRelaxDisplay", 27),
        row (fdrDisplay, "fdrDisplay", Kind::xyPad, fdrFrequencyParam, fdrAmountParam)
            .withText ("FREQUENCY DEPENDENT RATIO", Caption::aboveTop)
            .dims (Dim::fdr)
            .help ("fdrDisplay", 26, 0, {}, Shown::fdrPage),
        row (sidechainModeCombo, "sidechainModeCombo", Kind::selector, sidechainModeParam)
            .withLook (toolbarLookAndFeel)
            .dims (Dim::noSidechain)
            .help ("sidechainModeCombo", 32, 0),
        // Its help area covers both release lamps.
        row (releasePeakLED, "releasePeakLED", Kind::other)
            .dims (Dim::lamp)
            .help ("releaseState", 26, 2, {}, Shown::releasePage),
        row (releaseRMSLED, "releaseRMSLED", Kind::other).dims (Dim::lamp),
        row (equalLoudLED, "equalLoudLED", Kind::other).dims (Dim::output).help ("elLED", 30, -1, { 0, -12, 40, 16 }),
    };
}

//==============================================================================
void Editor::addControls()
{
    // The table must be complete before the loops below run: helpRows keeps the addresses of its
    // elements, and padBinding hands them out too. Adding, removing or replacing rows later could
    // leave those pointers dangling.
    controls = makeControlTable();

    // Children are added in table order, so a later row is drawn over an earlier one where they
    // overlap. The kind alone picks the helper, and each helper casts the control to the class
    // that its kind implies.
    for (const auto& c : controls)
    {
        switch (c.kind)
        {
            case ControlBinding::Kind::knob:
                addKnob (c);
                break;
            case ControlBinding::Kind::toggle:
                addSwitch (c);
                break;
            case ControlBinding::Kind::selector:
                addSelector (c);
                break;
            case ControlBinding::Kind::xyPad:
                addXYDisplay (c);
                break;
            case ControlBinding::Kind::other:
                addOtherControl (c);
                break;
        }
    }

    // Collects pointers rather than copies, so the help order can differ from the drawing order
    // without touching the table. Rows without a help id, such as invInertiaButton, are left out.
    for (const auto& c : controls)
        if (c.helpId != nullptr)
            helpRows.push_back (&c);

    // The sort has to be stable so that rows of equal rank keep their table order. dryMixSlider
    // and dryWetSlider, for instance, both pass 8 to help(), and the dry mix row stays first.
    std::stable_sort (helpRows.begin(),
                      helpRows.end(),
                      [] (const ControlBinding* a, const ControlBinding* b) { return a->helpRank < b->helpRank; });

    // Runs last so that the captions become the front-most children, above the controls they
    // belong to.
    addCaptions();
}

// Sets up one slider row. No value is set here: the position arrives through pushParameters once
// the parameter's change flag is seen.
void Editor::addKnob (const ControlBinding& c)
{
    // A reference cast throws std::bad_cast if a knob row names a control of another class, so a
    // wrong row shows up at construction. pushParameters relies on this check when it uses
    // static_cast on the same row.
    auto& s = dynamic_cast<BetterSlider&> (*c.control);
    s.setName (c.text);
    // JUCE keeps only a reference to a look-and-feel and does not own it, so the object in the row
    // must outlive the control or be detached from it first.
    s.setLookAndFeel (c.look);

    // The cast gives null for sliders of other classes, and null matches neither address, so those
    // sliders skip the block. Only the threshold and makeup knobs get the wide, pale arc.
    if (auto* vu = dynamic_cast<RotaryVUSlider*> (&s); vu == &thresholdSlider || vu == &makeupSlider)
    {
        // 0xcc is 204 of 255, an opacity of 0.8. The cast to uint8 is needed because withAlpha
        // also takes a float from 0 to 1, and a plain int would not choose between the two
        // overloads.
        vu->setArcColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
        vu->setArcWidth (0.45f);

        if (vu == &makeupSlider)
            vu->levelStart = vu->levelEnd = 0.0f;
    }

    s.setSliderStyle (c.style);
    s.addListener (this);
    auto& p = param (c.param);
    s.attachParameter (&p, c.param);

    // Both conditions must hold: a rotary row without ticks, or a bar row with them, gets no
    // ruler. The ruler is a child of the slider, so it moves and hides together with it.
    if (c.rulerTicks > 0 && c.style == juce::Slider::RotaryVerticalDrag)
    {
        s.addAndMakeVisible (s.ruler);
        s.ruler.setTickCount (c.rulerTicks);
        s.ruler.setFadeMode (0);

        // The mark uses the normalised reset value, the same scale that pushParameters uses for
        // the slider's position. A parameter at its reset value therefore lines up with the mark.
        if (c.originMark)
            s.ruler.setOriginPosition (p.toNormalised (p.getResetValue()));
    }

    addAndMakeVisible (s);
    registeredSliders.add (&s);
}

// Prepares a button that holds an on or off state. The toggle rows come here directly, and the two
// inertia buttons come here through addOtherControl, although their clicks are handled separately.
void Editor::addSwitch (const ControlBinding& c)
{
    auto& b = dynamic_cast<juce::Button&> (*c.control);
    b.setLookAndFeel (c.look);
    b.setWantsKeyboardFocus (false);
    b.setPaintingIsUnclipped (true);
    b.setButtonText (c.text);
    // JUCE flips the state before it calls the listeners, so buttonClicked reads the new state and
    // not the old one. The Alt+click branch for bypassButton has to undo this flip.
    b.setClickingTogglesState (true);
    b.addListener (this);
    // The button is drawn from a cached image until something calls repaint(), so a change of look
    // that does not go through a JUCE setter needs an explicit repaint.
    b.setBufferedToImage (true);
    addAndMakeVisible (b);
}

// Fills a combo box from the parameter's own value texts, one item for each whole number in its
// range. The list is built once, so a range or text that changes later is not picked up.
void Editor::addSelector (const ControlBinding& c)
{
    auto& box = dynamic_cast<juce::ComboBox&> (*c.control);
    box.setName (c.text);
    box.setLookAndFeel (c.look);
    box.setWantsKeyboardFocus (false);
    box.setMouseClickGrabsKeyboardFocus (false);
    box.setJustificationType (juce::Justification::centred);

    auto& p = param (c.param);
    // Ids are one above the value because JUCE reserves id 0 for "nothing selected". A range of 0
    // to 2 gives ids 1, 2 and 3 at item indices 0, 1 and 2. pushParameters and comboBoxChanged
    // treat the parameter value as the item index, so a selector parameter has to start at 0.
    for (int v = p.getMinimumInt(); v <= p.getMaximumInt(); ++v)
        box.addItem (p.getTextForValue (v), v + 1);

    // Id 1 is the first item, which only serves as a starting choice until pushParameters selects
    // the real one. It is set silently and before the listener is added, so building the box
    // cannot write to the parameter.
    box.setSelectedId (1, juce::dontSendNotification);
    box.addListener (this);
    box.setBufferedToImage (true);
    addAndMakeVisible (box);
}

// Sets up a pad that edits two parameters at once, param along x and paramY along y. Like the
// knobs, it takes its current position from pushParameters and not from here.
void Editor::addXYDisplay (const ControlBinding& c)
{
    auto& pad = dynamic_cast<XYSlider&> (*c.control);
    pad.setName (c.text);
    pad.addListener (this);
    // Pads work in normalised values, so both reset values are converted from the parameters' own
    // units first.
    pad.defaultX = (double) param (c.param).toNormalised (param (c.param).getResetValue());
    pad.defaultY = (double) param (c.paramY).toNormalised (param (c.paramY).getResetValue());
    addAndMakeVisible (pad);
}

// Handles rows whose set-up fits none of the common kinds, choosing by the control's address. A
// row of Kind::other that matches no branch is never added to the editor, so a new one needs a
// branch here unless it is an LEDComponent.
void Editor::addOtherControl (const ControlBinding& c)
{
    auto* control = c.control;

    if (control == &inertiaButton || control == &invInertiaButton)
    {
        // The pair looks and toggles like ordinary switches. Only the link to the parameter
        // differs, since one parameter of three values stands behind two buttons.
        addSwitch (c);
    }
    else if (control == &trimButton)
    {
        // Unlike addSwitch, this does not turn on toggling: a click on trimButton is a single
        // action and leaves no state behind.
        trimButton.setLookAndFeel (c.look);
        trimButton.setWantsKeyboardFocus (false);
        trimButton.setRepaintsOnMouseActivity (true);
        trimButton.setPaintingIsUnclipped (true);
        trimButton.setButtonText (c.text);
        trimButton.addListener (this);
        trimButton.setBufferedToImage (true);
        addAndMakeVisible (trimButton);
    }
    else if (control == &loudnessCaption || control == &readyLabel)
    {
        auto& label = dynamic_cast<juce::Label&> (*control);
        label.setLookAndFeel (c.look);
        label.setText (c.text, juce::dontSendNotification);

        if (control == &loudnessCaption)
            label.setJustificationType (juce::Justification::centredTop);

        addAndMakeVisible (label);
    }
    else if (control == &qualityButton)
    {
        qualityButton.setLookAndFeel (c.look);
        qualityButton.setButtonText (c.text);
        qualityButton.addListener (this);
        qualityButton.setRepaintsOnMouseActivity (true);
        addAndMakeVisible (qualityButton);
    }
    else if (control == &reductionMeterDisplay)
    {
        // The meter reports through action messages, so it needs a different listener from the
        // buttons and sliders.
        reductionMeterDisplay.addActionListener (this);
        addAndMakeVisible (reductionMeterDisplay);
    }
    else if (auto* led = dynamic_cast<LEDComponent*> (control))
    {
        // The release lamps start dark; the loudness lamp keeps its level.
        led->setColourIndex (led == &releasePeakLED ? 0 : 1);

        if (led != &equalLoudLED)
            led->setLevel (0.0f);

        led->setBufferedToImage (true);
        addAndMakeVisible (led);
    }
}

// Creates a separate label for each row that asks for a caption. Bounds are not set here; the
// label only records its control and how the text is aligned.
void Editor::addCaptions()
{
    for (const auto& c : controls)
    {
        // The text of such a row is not lost: addSwitch, for example, has already put it on the
        // button itself.
        if (c.caption == ControlBinding::Caption::none)
            continue;

        auto* label = new ControlLabel();
        // This link tells which control the caption belongs to. It is a plain pointer, so the
        // control has to live as long as the label uses it.
        label->control = c.control;
        label->setText (c.text, juce::dontSendNotification);
        label->setBufferedToImage (true);
        // The captions lie in front of the controls, so without this they would catch clicks and
        // drags meant for a control underneath.
        label->setInterceptsMouseClicks (false, false);
        label->setJustificationType (juce::Justification::centred);
        label->setLookAndFeel (&captionLookAndFeel);
        // White at 95 percent brightness comes to about 242 of 255 in each colour channel.
        label->setColour (juce::Label::textColourId, juce::Colours::white.withMultipliedBrightness (0.95f));

        // The centred alignment set above serves as the default, and Caption::above keeps it. The
        // other cases replace it, and only left and right also set sideCaption.
        switch (c.caption)
        {
            case ControlBinding::Caption::left:
                label->setJustificationType (juce::Justification::centredLeft);
                label->sideCaption = true;
                break;
            case ControlBinding::Caption::right:
                label->setJustificationType (juce::Justification::centredRight);
                label->sideCaption = true;
                break;
            case ControlBinding::Caption::aboveTop:
                label->setJustificationType (juce::Justification::centredTop);
                break;
            case ControlBinding::Caption::padTitle:
                label->setJustificationType (juce::Justification::left);
                label->margin = 4;
                break;
            case ControlBinding::Caption::none:
            case ControlBinding::Caption::above:
                break;
        }

        addAndMakeVisible (label);
        controlLabels.add (label);
    }
}

//==============================================================================
void Editor::pushParameters()
{
    // A parameter's flag is taken once per tick, though two controls may show it.
    std::array<signed char, (size_t) numParameters> taken;
    // Each entry has three states: -1 means not asked yet in this call, 0 unchanged, 1 changed.
    // keyHPFrequencyParam shows why the answer is kept: scHPFreqSlider's row consumes the flag,
    // and lowRelaxDisplay's row further down must still get 1, or the pad would stay at its old
    // position.
    taken.fill (-1);
    // Asks the parameter on first use only and answers from the array after that. The index is not
    // checked against the array's size, so it must be a real parameter index; rows that pass -1
    // are all Kind::other, which the loop below skips.
    auto changed = [this, &taken] (int index)
    {
        auto& t = taken[(size_t) index];

        if (t < 0)
            t = param (index).consumeChangeFlags (Parameter::changedForEditor) ? 1 : 0;

        return t == 1;
    };
    // Sets the state silently. With a notification, showing a parameter's new value would call
    // buttonClicked, which would write the value back as if the user had clicked.
    auto toggle = [] (juce::Button& b, bool on) { b.setToggleState (on, juce::dontSendNotification); };

    for (const auto& c : controls)
    {
        switch (c.kind)
        {
            case ControlBinding::Kind::knob:
                if (changed (c.param))
                {
                    auto& s = static_cast<BetterSlider&> (*c.control);
                    // The slider runs on the normalised value. Passing notDragging applies the
                    // snapping that holds outside a mouse drag, and the update is silent so that
                    // it does not return as a user edit.
                    s.setValue (s.snapValue (param (c.param).getNormalised(), juce::Slider::notDragging),
                                juce::dontSendNotification);
                }
                break;

            case ControlBinding::Kind::toggle:
                if (changed (c.param))
                    toggle (static_cast<juce::Button&> (*c.control), param (c.param).getBoolValue());
                break;

            case ControlBinding::Kind::selector:
                if (changed (c.param))
                {
                    auto& box = static_cast<juce::ComboBox&> (*c.control);
                    // The parameter value is used as an item index and turned into an id. With the
                    // ids given out by addSelector, value 2 finds the third item, which has id 3.
                    box.setSelectedId (box.getItemId (param (c.param).getIntValue()), juce::dontSendNotification);
                }
                break;

            case ControlBinding::Kind::xyPad:
            {
                auto& pad = static_cast<XYSlider&> (*c.control);
                // Both flags are fetched before either is tested. If the calls stood inside the ||
                // below, a change in x would skip the question about y, and a simultaneous change
                // in y would not be seen in this pass.
                const bool x = changed (c.param);
                const bool y = changed (c.paramY);

                if (x)
                    pad.valueX = (double) param (c.param).getNormalised();

                if (y)
                    pad.valueY = (double) param (c.paramY).getNormalised();

                if (x || y)
                {
                    // The values were assigned straight to the pad's fields, so a repaint has to
                    // be requested here. The stereo pad limits it to the area its value covers,
                    // while the other pads redraw completely.
                    if (&pad == &stereoSensitivityDisplay)
                        stereoSensitivityDisplay.repaint (stereoSensitivityDisplay.valueRepaintArea());
                    else
                        pad.repaint();
                }
                break;
            }

            case ControlBinding::Kind::other:
                break;
        }
    }

    // By hand: the dry mode, the inertia pair, the pages, the quality button and the meter panel.
    if (changed (dryMixModeParam))
    {
        // The two sliders stand for alternative modes, so exactly one is shown. addKnob made both
        // visible, and this is where one of them gets hidden.
        const bool wet = param (dryMixModeParam).getBoolValue();
        dryMixSlider.setVisible (! wet);
        dryWetSlider.setVisible (wet);
    }

    if (changed (inertiaParam))
    {
        // Value 0 shows inertiaButton off, and 1 shows it on. Value 2 hides it and shows
        // invInertiaButton, switched on. The two buttons are therefore never visible together
        // after this step.
        const int v = param (inertiaParam).getIntValue();
        toggle (inertiaButton, v == 1);
        inertiaButton.setVisible (v < 2);
        toggle (invInertiaButton, v == 2);
        invInertiaButton.setVisible (v == 2);
    }

    if (changed (fdrVisibleParam))
    {
        // The row of fdrEditButton has already consumed this flag in the loop above; the kept
        // answer lets the page switch react to the same change.
        const bool b = param (fdrVisibleParam).getBoolValue();

        // The list type is written out because the addresses have different pointer types, from
        // which a bare braced list could not deduce a common one. These are the release page's
        // controls, hidden while the FDR page is open.
        for (juce::Component* c : std::initializer_list<juce::Component*> {
                 &attackSlider, &releasePeakSlider, &releaseRMSSlider, &releasePeakLED, &releaseRMSLED })
            c->setVisible (! b);

        for (juce::Component* c :
             std::initializer_list<juce::Component*> { &fdrShapeCombo, &fdrFreqSlider, &fdrAmountSlider, &fdrDisplay })
            c->setVisible (b);

        // The frame belongs to the background, which is repainted as a whole, so this happens only
        // when the state really differs.
        if (background.fdrFrameVisible != b)
        {
            background.fdrFrameVisible = b;
            background.repaint();
        }
    }

    if (changed (qualityParam))
    {
        const auto text = param (qualityParam).getText();

        // A change flag does not prove that the text differs, so the comparison saves a needless
        // redraw.
        if (qualityButton.getButtonText() != text)
        {
            qualityButton.setButtonText (text);
            qualityButton.repaint();
        }
    }

    if (changed (grDispScaleParam))
    {
        // The value is held within 0 to 6, so a parameter value of 9 would select range 6. The
        // index is stored before updateRange() runs, so that the update can use it.
        reductionMeterDisplay.rangeIndex = juce::jlimit (0, 6, param (grDispScaleParam).getIntValue());
        reductionMeterDisplay.updateRange();
    }

    if (changed (grDispModeParam))
        reductionMeterDisplay.setMode (param (grDispModeParam).getIntValue(), false);
}

//==============================================================================
void Editor::buttonClicked (juce::Button* b)
{
    // The base class sees each click first, including those that return early below.
    VantrellLabsEditor::buttonClicked (b);

    // Read once, when the click is handled, and used for both the bypass and the inertia branches.
    const bool alt = juce::ModifierKeys::currentModifiers.isAltDown();

    // This has to come before the table loop at the end, which would otherwise treat the click as
    // an ordinary bypass switch. Without Alt, bypassButton does fall through to that loop.
    if (b == &bypassButton && alt)
    {
        // Gain staging back to the defaults; the switch itself stays.
        auto& pm = presetManager->getParamManager();

        // Goes through the preset manager's whole list and changes only parameters that carry the
        // inResetGroup flag. The target is getDefault(), not the getResetValue() used for ruler
        // marks and pad defaults.
        for (int i = 0; i < pm.size(); ++i)
        {
            auto& p = pm.getParam (i);

            if ((p.getFlags() & Parameter::inResetGroup) != 0)
                presetManager->setParameterNormalised (i, p.toNormalised (p.getDefault()));
        }

        // The click has already flipped the button, so flipping it again restores what was shown
        // before. It is done silently and does not touch the bypass parameter.
        bypassButton.setToggleState (! bypassButton.getToggleState(), juce::dontSendNotification);
        // The same closing pair follows a preset choice in comboBoxChanged. It stands after the
        // loop, so it runs once for the whole group and not once per parameter.
        ownerProcessor.flushMetaParameters();
        ownerProcessor.applyChangesAndNotifyHost();
        return;
    }

    if (b == &trimButton)
    {
        // The value is asked for first and read from the reply slot right afterwards, so the order
        // of these two lines matters.
        productProcessor.requestDisplayValue (loudnessRatioId);
        const auto slot = productProcessor.getReplySlot (loudnessRatioId);
        double g = 0.0;

        // An empty slot is tested first, so it is never converted to a number. If there is no
        // reply, or trimGainFor reports failure, the click leaves the output gain as it was.
        if (slot.isVoid() || ! trimGainFor ((double) slot, g))
            return;

        auto& out = param (outGainParam);
        // The gain is limited in the parameter's own units before it is normalised. If the range
        // were -12 to 12, a computed 15 would be sent as 12.
        g = juce::jlimit (out.getMinimum(), out.getMaximum(), g);
        ownerProcessor.setParameterFromUi (outGainParam, out.toNormalised (g));

        if (equalLoudState == 1)
            equalLoudState = 2;

        return;
    }

    if (b == &inertiaButton || b == &invInertiaButton)
    {
        // Alt switches between inverse and normal inertia.
        auto& p = param (inertiaParam);
        // With Alt, 2 becomes 1, while 0 and 1 become 2. Without Alt the button's new state
        // decides: on gives 1, off gives 0. A plain click on the visible invInertiaButton switches
        // it off and so sends 0, which brings inertiaButton back.
        const int value = alt ? (p.getIntValue() == 2 ? 1 : 2) : (b->getToggleState() ? 1 : 0);
        ownerProcessor.setParameterFromUi (inertiaParam, p.toNormalised (value));
        return;
    }

    if (b == &qualityButton)
    {
        // The button only opens a menu, so it must not stay lit after the click.
        qualityButton.setToggleState (false, juce::dontSendNotification);
        auto menu = buildQualityMenu();
        // The call returns at once and the choice reaches onQualityMenuResult later. forComponent
        // holds the editor weakly: if the editor is deleted while the menu is open, the callback
        // receives null and has to allow for it.
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&qualityButton),
                            juce::ModalCallbackFunction::forComponent (onQualityMenuResult, this));
        return;
    }

    // The plain switches need no code of their own: on is sent as 1 and off as 0, already
    // normalised. Buttons of Kind::other never match, and a button that is not in the table is
    // ignored.
    for (const auto& c : controls)
    {
        if (c.kind == ControlBinding::Kind::toggle && c.control == b)
        {
            ownerProcessor.setParameterFromUi (c.param, b->getToggleState() ? 1.0f : 0.0f);
            return;
        }
    }
}

void Editor::comboBoxChanged (juce::ComboBox* box)
{
    // The preset box is not a table row and changes many parameters at once, so it is handled
    // before the search.
    if (box == &presetBox)
    {
        repaintWindowSoon();

        // Id 0 means that nothing is selected, for instance after the box was cleared, and loads
        // no preset. Other ids are one above the preset's index, so id 3 selects preset 2.
        if (const int id = presetBox.getSelectedId(); id != 0)
        {
            presetManager->selectPreset (id - 1);
            ownerProcessor.flushMetaParameters();
            ownerProcessor.applyChangesAndNotifyHost();
        }

        return;
    }

    for (const auto& c : controls)
    {
        if (c.kind == ControlBinding::Kind::selector && c.control == box)
        {
            // The item index serves as the parameter's plain value, the reverse of what
            // pushParameters does. Choosing the third item sends the normalised form of 2.
            ownerProcessor.setParameterFromUi (c.param, param (c.param).toNormalised (box->getSelectedItemIndex()));
            return;
        }
    }
}

//==============================================================================
const ControlBinding* Editor::padBinding (XYSlider* pad) const
{
    // Finds the row that links a pad to its two parameters. The result points into the table and
    // is null for a pad without a row, in which case the three handlers below do nothing.
    for (const auto& c : controls)
        if (c.kind == ControlBinding::Kind::xyPad && c.control == pad)
            return &c;

    return nullptr;
}

void Editor::xySliderValueChanged (XYSlider* pad)
{
    if (const auto* c = padBinding (pad))
    {
        // Both axes are sent each time, even if the pad moved along only one of them. The pad's
        // values are already normalised and need no conversion.
        ownerProcessor.setParameterFromUi (c->param, (float) pad->valueX);
        ownerProcessor.setParameterFromUi (c->paramY, (float) pad->valueY);
    }
}

void Editor::xySliderDragStarted (XYSlider* pad)
{
    if (const auto* c = padBinding (pad))
    {
        // Opens a gesture for each axis before the drag's values arrive, first with the processor
        // and then with the preset manager. Each begin needs its matching end in
        // xySliderDragEnded, or the gesture would stay open.
        ownerProcessor.beginParameterGesture (c->param);
        ownerProcessor.beginParameterGesture (c->paramY);
        presetManager->beginGesture (c->param);
        presetManager->beginGesture (c->paramY);
    }
}

void Editor::xySliderDragEnded (XYSlider* pad)
{
    if (const auto* c = padBinding (pad))
    {
        // Closes in the opposite order of the two owners, so the preset manager's gesture lies
        // wholly inside the processor's.
        presetManager->endGesture (c->param);
        presetManager->endGesture (c->paramY);
        ownerProcessor.endParameterGesture (c->param);
        ownerProcessor.endParameterGesture (c->paramY);
    }
}
