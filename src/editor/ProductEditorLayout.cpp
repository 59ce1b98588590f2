// The product editor's layout: the page artwork, the controls' places from the
// layout table, the captions, and the scale.

#include "editor/ProductEditorHelpers.h"
#include "editor/ProductLayout.h"
#include "editor/VantrellLabsBrevastoCEAudioProcessorEditor.h"

#include "VnxBinaryData.h"

using Editor = VantrellLabsBrevastoCEAudioProcessorEditor;

//==============================================================================
void Editor::Background::paint (juce::Graphics& g)
{
    // Scales are compared with ==, which is dependable here because 1.25 and 1.5 are exact in a
    // float. Any other scale keeps the 734 pixel set.
    const void* page = VnxBinaryData::background734_png;
    int pageSize = VnxBinaryData::background734_pngSize;
    const void* frame = VnxBinaryData::backgroundOverlay280_png;
    int frameSize = VnxBinaryData::backgroundOverlay280_pngSize;
    // Frame positions are stored per scale, not derived: 149 x 1.25 is 186.25, yet the 1.25 page
    // uses 188. A further scale needs its own pair.
    juce::Point<int> framePosition (149, 167);

    if (scale == 1.25f)
    {
        page = VnxBinaryData::background918_png;
        pageSize = VnxBinaryData::background918_pngSize;
        frame = VnxBinaryData::backgroundOverlay350_png;
        frameSize = VnxBinaryData::backgroundOverlay350_pngSize;
        framePosition = { 188, 210 };
    }
    else if (scale == 1.5f)
    {
        page = VnxBinaryData::background1101_png;
        pageSize = VnxBinaryData::background1101_pngSize;
        frame = VnxBinaryData::backgroundOverlay420_png;
        frameSize = VnxBinaryData::backgroundOverlay420_pngSize;
        framePosition = { 226, 251 };
    }

    // Source and destination sizes are the same, so this call does not stretch the page.
    const auto image = juce::ImageCache::getFromMemory (page, pageSize);
    g.drawImage (image, 0, 0, image.getWidth(), image.getHeight(), 0, 0, image.getWidth(), image.getHeight());

    if (fdrFrameVisible)
        g.drawImageAt (juce::ImageCache::getFromMemory (frame, frameSize), framePosition.x, framePosition.y);
}

//==============================================================================
void Editor::resized()
{
    VantrellLabsEditor::resized();

    const float s = uiScale;
    const int t = toolbarHeight;
    auto roundPx = [s] (float v) { return UiScale::roundPx (v, s); };

    // With the sizes from setScale() the page area is 734 x 330, 918 x 413 or 1101 x 495.
    background.setBounds (0, t, getWidth(), getHeight() - t);

    for (const auto& c : controls)
    {
        // The cast is unchecked, so a binding may name a text box only if its control really is a
        // slider. The style is set again on each layout because the box size follows the scale.
        if (c.textBox != ControlBinding::TextBox::none)
            static_cast<juce::Slider&> (*c.control)
                .setTextBoxStyle (c.textBox == ControlBinding::TextBox::above ? juce::Slider::TextBoxAbove
                                                                              : juce::Slider::TextBoxBelow,
                                  false,
                                  roundPx (c.textBoxWidth),
                                  roundPx (21));

        // A control whose name has no entry in the table keeps the bounds it had.
        if (juce::Rectangle<int> bounds; ProductLayout::boundsOf (c.name, s, bounds))
            c.control->setBounds (bounds);
    }

    // The readout over TRIM, a child only while shown.
    if (juce::Rectangle<int> bounds; ProductLayout::boundsOf ("loudnessButton", s, bounds))
        loudnessButton.setBounds (bounds);

    // The product's selectors in the toolbar, left of help.
    stereoModeCombo.setBounds (helpButton.getX() - roundPx (176), roundPx (3), roundPx (55), roundPx (22));
    // Both neighbours are placed from stereoModeCombo, so moving that one moves all three. In
    // unscaled pixels each is 55 wide, with a gap of 1 between them.
    qualityButton.setBounds (stereoModeCombo.getX() - roundPx (56), roundPx (3), roundPx (55), roundPx (22));
    sidechainModeCombo.setBounds (stereoModeCombo.getRight() + roundPx (1), roundPx (3), roundPx (55), roundPx (22));

    // Captions come after the controls because each is placed from its control's current bounds.
    for (auto* label : controlLabels)
    {
        label->scale = s;
        label->repaint();
        const auto c = label->control->getBounds();

        if (label->sideCaption)
        {
            // The casts cut towards zero: at 1.25 the offset -49.375 becomes -49 and the width
            // 51.875 becomes 51, so the caption reaches 2 pixels into its control.
            label->setBounds (c.getX() + (int) (-39.5f * s),
                              c.getY(),
                              juce::jmax (0, (int) (41.5f * s)),
                              juce::jmax (0, c.getHeight()));
            continue;
        }

        // At scale 1 a two-line caption is 32 high and ends at the control's top edge, while a
        // single line is 20 high, starts 22 above and leaves a gap of 2.
        const bool twoLines = label->getText().containsChar ('\n');
        const int height = twoLines ? (int) (32.5f * s) : (int) (20.5f * s);
        const int offset = twoLines ? (int) (-32.5f * s) : (int) (-22.5f * s);
        const int m = twoLines ? label->margin : (int) (((float) label->margin + 0.5f) * s);

        // The margin is added on both sides, which keeps the caption centred over its control. A
        // negative margin narrows it, and jmax stops the width at zero.
        label->setBounds (
            c.getX() - m, c.getY() + offset, juce::jmax (0, c.getWidth() + 2 * m), juce::jmax (0, height));
    }
}

//==============================================================================
void Editor::setScale (float scale)
{
    // An unsupported scale is not refused; it falls back to these values for 1.0.
    int w = 734, h = 358;
    uiScale = 1.0f;
    toolbarHeight = 28;

    if (scale == 1.25f)
    {
        uiScale = 1.25f;
        toolbarHeight = 35;
        w = 918;
        h = 448;
    }
    else if (scale == 1.5f)
    {
        uiScale = 1.5f;
        toolbarHeight = 42;
        w = 1101;
        h = 537;
    }

    // Must come before setBounds(), which runs resized() when the size changes; the layout would
    // otherwise work with controls still at the old scale.
    rescaleControls();

    if (getWidth() != w || getHeight() != h)
        setBounds (getX(), getY(), w, h);

    repaintWindowSoon();

    // The scale actually in use is stored, not the argument: a request for 2.0 is saved as "1.00".
    presetManager->setConfigValue ("ui_scale", "scale", juce::String (uiScale, 2));

    if (helpOverlay != nullptr)
        helpOverlay->setScale (uiScale);

    if (banner != nullptr)
        banner->setScale (uiScale);

    if (dialog != nullptr)
    {
        if (dialog->scale != uiScale)
            dialog->setScale (uiScale);

        if (dialogContent != nullptr)
            dialogContent->setScale (uiScale);
    }
}

void Editor::rescaleControls()
{
    VantrellLabsEditor::rescaleControls();

    // resized() is called directly because a change of scale alone does not make JUCE call it.
    if (background.scale != uiScale)
    {
        background.scale = uiScale;
        background.scaleDirty = true;
        background.resized();
    }

    for (auto* lf : std::initializer_list<juce::ScalableLookAndFeel*> { &customLookAndFeel,
                                                                        &valueBoxLookAndFeel,
                                                                        &bigButtonLookAndFeel,
                                                                        &smallSliderLookAndFeel,
                                                                        &captionLookAndFeel })
        lf->scale = uiScale;

    for (ScalableComp* c : std::initializer_list<ScalableComp*> {
             &reductionMeterDisplay, &stereoSensitivityDisplay, &lowRelaxDisplay, &fdrDisplay })
        c->setScale (uiScale);

    for (auto* led : { &releasePeakLED, &releaseRMSLED, &equalLoudLED })
        led->setScale (uiScale);
}
