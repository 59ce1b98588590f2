#include "editor/VantrellLabsBrevastoCEAudioProcessorEditor.h"

#include "editor/EditorSettings.h"
#include "editor/EditorStatics.h"
#include "params/ValueLaws.h"
#include "processor/ParameterTable.h"

#include "VnxBinaryData.h"

#include <cmath>
#include <vector>

using namespace ParameterTable;
using Editor = VantrellLabsBrevastoCEAudioProcessorEditor;

juce::AudioProcessorEditor* VantrellLabsBrevastoCEAudioProcessor::createEditor()
{
    return new VantrellLabsBrevastoCEAudioProcessorEditor (*this);
}

namespace
{
constexpr double dbPerLn = 8.685889638065; // 20 / ln 10

int R (float v, float s) { return EditorSettings::scaled (v, s); }

/** trunc (x + 0.5) as the meter rounds. */
int roundHalfUp (float x) { return (int) (x + 0.5f); }

void setAlphaIfDifferent (juce::Component& c, float alpha)
{
    if (c.getAlpha() != alpha)
        c.setAlpha (alpha);
}

void setVisibleIfDifferent (juce::Component& c, bool visible)
{
    if (c.isVisible() != visible)
        c.setVisible (visible);
}

juce::Rectangle<int> grown (juce::Rectangle<int> r, int dx, int dy, int dw, int dh)
{
    return { r.getX() + dx, r.getY() + dy, juce::jmax (0, r.getWidth() + dw), juce::jmax (0, r.getHeight() + dh) };
}
} // namespace

//==============================================================================
void Editor::Background::paint (juce::Graphics& g)
{
    const void* page = VnxBinaryData::background734_png;
    int pageSize = VnxBinaryData::background734_pngSize;
    const void* frame = VnxBinaryData::backgroundOverlay280_png;
    int frameSize = VnxBinaryData::backgroundOverlay280_pngSize;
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

    const auto image = juce::ImageCache::getFromMemory (page, pageSize);
    g.drawImage (image, 0, 0, image.getWidth(), image.getHeight(), 0, 0, image.getWidth(), image.getHeight());

    if (fdrFrameVisible)
        g.drawImageAt (juce::ImageCache::getFromMemory (frame, frameSize), framePosition.x, framePosition.y);
}

//==============================================================================
Editor::VantrellLabsBrevastoCEAudioProcessorEditor (VantrellLabsBrevastoCEAudioProcessor& p)
    : VantrellLabsEditor (p), productProcessor (p)
{
    for (int k = 0; k < numLowRelaxPoints; ++k)
        lowRelaxFrequencies[(size_t) k] = VantrellLabsBrevastoCEAudioProcessor::keyFilterFrequency (k);

    for (int k = 0; k < numFdrPoints; ++k)
        fdrFrequencies[(size_t) k] = VantrellLabsBrevastoCEAudioProcessor::fdrFrequency (k);

    stereoSensitivityDisplay.xEnabled = false;

    background.setOpaque (true);
    background.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (background);

    const auto rotary = juce::Slider::RotaryVerticalDrag;
    const auto bar = juce::Slider::LinearBarVertical;

    addKnob (thresholdSlider, thresholdParam, "THRESHOLD", customLookAndFeel, rotary, 42, true);
    addKnob (peakCrestSlider, peakCrestParam, "PEAK\nCREST", smallSliderLookAndFeel, rotary, 36, true);
    addKnob (ratioSlider, ratioParam, "RATIO", customLookAndFeel, rotary, 42, true);
    addKnob (kneeSlider, softKneeParam, "SOFT\nKNEE", customLookAndFeel, bar, 0, false, false);
    addKnob (maxGRSlider, maxGRParam, "", customLookAndFeel, bar, 0, false, false);
    addSwitch (maxGROnButton, "GR LIMIT", customLookAndFeel);
    addKnob (makeupSlider, makeUpParam, "MAKEUP", customLookAndFeel, rotary, 42, true);
    addKnob (attackSlider, attackParam, "ATTACK", customLookAndFeel, rotary, 42, false);
    addKnob (releasePeakSlider, releasePeakParam, "RELEASE PEAK", customLookAndFeel, rotary, 42, false);
    addKnob (releaseRMSSlider, releaseRMSParam, "RELEASE RMS", customLookAndFeel, rotary, 42, false);
    addKnob (dryMixSlider, dryMixParam, "DRY\nMIX", smallSliderLookAndFeel, rotary, 36, true);
    addKnob (dryWetSlider, dryWetParam, "WET\nDRY", smallSliderLookAndFeel, rotary, 0, false, false);
    addKnob (scHPFreqSlider, keyHPFrequencyParam, "FREQ", customLookAndFeel, bar, 0, false, false);
    addKnob (scHPSlopeSlider, keyHPSlopeParam, "SLOPE", customLookAndFeel, bar, 0, false, false);
    addKnob (outGainSlider, outGainParam, "OUTPUT\nGAIN", smallSliderLookAndFeel, rotary, 36, true);
    addKnob (scStereoDiffSlider, keyStereoDiffParam, "DIFF", customLookAndFeel, bar, 0, false, false);
    addSelector (scStereoLinkCombo, keyStereoLinkParam, "MODE", customLookAndFeel);
    addKnob (fdrFreqSlider, fdrFrequencyParam, "FREQ", customLookAndFeel, bar, 0, false, false);
    addKnob (fdrAmountSlider, fdrAmountParam, "AMT", customLookAndFeel, bar, 0, false, false);
    addSelector (fdrShapeCombo, fdrTypeParam, "SHAPE", customLookAndFeel);
    addSwitch (inertiaButton, "INERTIA", customLookAndFeel);
    addSwitch (invInertiaButton, "-INERTIA", customLookAndFeel);
    addSelector (stereoModeCombo, modeParam, "", toolbarLookAndFeel);
    addSwitch (yinButton, "YIN", customLookAndFeel);
    addSwitch (yangButton, "YANG", customLookAndFeel);
    addSwitch (fdrActiveButton, "FDR", customLookAndFeel);
    addSwitch (fdrEditButton, "EDIT", customLookAndFeel);

    trimButton.setLookAndFeel (&customLookAndFeel);
    trimButton.setWantsKeyboardFocus (false);
    trimButton.setRepaintsOnMouseActivity (true);
    trimButton.setPaintingIsUnclipped (true);
    trimButton.setButtonText ("TRIM");
    trimButton.addListener (this);
    trimButton.setBufferedToImage (true);
    addAndMakeVisible (trimButton);

    loudnessCaption.setLookAndFeel (&captionLookAndFeel);
    loudnessCaption.setText ("EQUAL\nLOUD.\nESTIMATE", juce::dontSendNotification);
    loudnessCaption.setJustificationType (juce::Justification::centredTop);
    addAndMakeVisible (loudnessCaption);

    readyLabel.setLookAndFeel (&captionLookAndFeel);
    readyLabel.setText ("READY", juce::dontSendNotification);
    addAndMakeVisible (readyLabel);

    addSwitch (deltaButton, "DELTA", bigButtonLookAndFeel);
    addSwitch (bypassButton, "EQUAL\nLOUD.\nBYPASS", bigButtonLookAndFeel);

    qualityButton.setLookAndFeel (&toolbarLookAndFeel);
    qualityButton.setButtonText ("Quality");
    qualityButton.addListener (this);
    qualityButton.setRepaintsOnMouseActivity (true);
    addAndMakeVisible (qualityButton);

    reductionMeterDisplay.addActionListener (this);
    addAndMakeVisible (reductionMeterDisplay);

    addXYDisplay (stereoSensitivityDisplay, keyStereoBalanceParam, keyStereoDiffParam, "STEREO SENSITIVITY");
    addXYDisplay (lowRelaxDisplay, keyHPFrequencyParam, keyHPSlopeParam, "LOW FREQ RELAX");
    addXYDisplay (fdrDisplay, fdrFrequencyParam, fdrAmountParam, "FREQUENCY DEPENDENT RATIO");
    addSelector (sidechainModeCombo, sidechainModeParam, "", toolbarLookAndFeel);
    addLED (releasePeakLED, 0, true);
    addLED (releaseRMSLED, 1, true);
    addLED (equalLoudLED, 1, false);

    // Shown by the refresh only while the mouse is over TRIM.
    loudnessButton.setLookAndFeel (&valueBoxLookAndFeel);
    loudnessButton.setWantsKeyboardFocus (false);
    loudnessButton.setMouseClickGrabsKeyboardFocus (false);
    loudnessButton.setButtonText ("0.0 dB");
    loudnessButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff0582ff));
    loudnessButton.setBufferedToImage (true);

    releasePeakLEDLevel = releaseRMSLEDLevel = 0.0f;
    previousLoudness = latestLoudness = 0.0;
    lastLoudnessCheckMs = EditorClock::millisecondCounter();
    equalLoudState = 0;

    // Both curves are computed afresh for the first requests.
    productProcessor.sendControl (keyFilterCurveControl, {});
    productProcessor.sendControl (fdrCurveControl, {});

    addCaptions();

    baseWidth = 734;
    baseHeight = 330;
    setScale (uiScale);
    tick();
}

Editor::~VantrellLabsBrevastoCEAudioProcessorEditor()
{
    // No tick of this editor is posted while its members go.
    timerThread.stopThread (5000);

    removeChildComponent (&loudnessButton);
    loudnessButton.setLookAndFeel (nullptr);

    for (auto* c : getChildren())
        c->setLookAndFeel (nullptr);
}

//==============================================================================
Parameter& Editor::param (int index) { return presetManager->getParamManager().getParam (index); }

double Editor::displayNumber (int id) const
{
    const auto v = productProcessor.getReplySlot (id);
    return v.isVoid() ? 0.0 : (double) v;
}

bool Editor::displayFlag (int id) const
{
    const auto v = productProcessor.getReplySlot (id);
    return v.isVoid() ? false : (bool) v;
}

void Editor::addKnob (BetterSlider& s,
                      int index,
                      const char* caption,
                      juce::LookAndFeel& look,
                      juce::Slider::SliderStyle style,
                      int rulerIntervals,
                      bool originMark,
                      bool showRuler)
{
    s.setName (caption);
    s.setLookAndFeel (&look);

    if (auto* vu = dynamic_cast<RotaryVUSlider*> (&s); vu == &thresholdSlider || vu == &makeupSlider)
    {
        vu->setArcColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
        vu->setArcWidth (0.45f);

        if (vu == &makeupSlider)
            vu->levelStart = vu->levelEnd = 0.0f;
    }

    s.setSliderStyle (style);
    s.addListener (this);
    auto& p = param (index);
    s.attachParameter (&p, index);

    if (showRuler && style == juce::Slider::RotaryVerticalDrag)
    {
        s.addAndMakeVisible (s.ruler);
        s.ruler.setTickCount (rulerIntervals);
        s.ruler.setFadeMode (0);

        if (originMark)
            s.ruler.setOriginPosition (p.toNormalised (p.getResetValue()));
    }

    addAndMakeVisible (s);
    registeredSliders.add (&s);
}

void Editor::addSwitch (juce::ToggleButton& b, const char* text, juce::LookAndFeel& look)
{
    b.setLookAndFeel (&look);
    b.setWantsKeyboardFocus (false);
    b.setPaintingIsUnclipped (true);
    b.setButtonText (text);
    b.setClickingTogglesState (true);
    b.addListener (this);
    b.setBufferedToImage (true);
    addAndMakeVisible (b);
}

void Editor::addSelector (juce::ComboBox& box, int index, const char* caption, juce::LookAndFeel& look)
{
    box.setName (caption);
    box.setLookAndFeel (&look);
    box.setWantsKeyboardFocus (false);
    box.setMouseClickGrabsKeyboardFocus (false);
    box.setJustificationType (juce::Justification::centred);

    auto& p = param (index);
    for (int v = p.getMinimumInt(); v <= p.getMaximumInt(); ++v)
        box.addItem (p.getTextForValue (v), v + 1);

    box.setSelectedId (1, juce::dontSendNotification);
    box.addListener (this);
    box.setBufferedToImage (true);
    addAndMakeVisible (box);
}

void Editor::addXYDisplay (XYSlider& pad, int xIndex, int yIndex, const char* caption)
{
    pad.setName (caption);
    pad.addListener (this);
    pad.defaultX = (double) param (xIndex).toNormalised (param (xIndex).getResetValue());
    pad.defaultY = (double) param (yIndex).toNormalised (param (yIndex).getResetValue());
    addAndMakeVisible (pad);
}

void Editor::addLED (LEDComponent& led, int colourIndex, bool setLevel)
{
    led.setColourIndex (colourIndex);

    if (setLevel)
        led.setLevel (0.0f);

    led.setBufferedToImage (true);
    addAndMakeVisible (led);
}

void Editor::addCaptions()
{
    // The captions added here are children too; they have no name and are passed over.
    for (int i = 0; i < getNumChildComponents(); ++i)
    {
        auto* child = getChildComponent (i);

        if (child->getName().isEmpty())
            continue;

        auto* label = new ControlLabel();
        label->control = child;
        label->setText (child->getName(), juce::dontSendNotification);
        label->setBufferedToImage (true);
        label->setInterceptsMouseClicks (false, false);
        label->setJustificationType (juce::Justification::centred);
        label->setLookAndFeel (&captionLookAndFeel);
        label->setColour (juce::Label::textColourId, juce::Colours::white.withMultipliedBrightness (0.95f));

        if (child == &scStereoLinkCombo || child == &scStereoDiffSlider || child == &scHPFreqSlider
            || child == &scHPSlopeSlider)
        {
            label->setJustificationType (juce::Justification::centredLeft);
            label->sideCaption = true;
        }
        else if (child == &fdrFreqSlider || child == &fdrShapeCombo || child == &fdrAmountSlider)
        {
            label->setJustificationType (juce::Justification::centredRight);
            label->sideCaption = true;
        }
        else if (child == &fdrDisplay)
        {
            label->setJustificationType (juce::Justification::centredTop);
        }
        else if (child == &lowRelaxDisplay || child == &stereoSensitivityDisplay)
        {
            label->setJustificationType (juce::Justification::left);
            label->margin = 4;
        }

        addAndMakeVisible (label);
        controlLabels.add (label);
    }
}

//==============================================================================
void Editor::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff000000)); }

void Editor::resized()
{
    VantrellLabsEditor::resized();

    const float s = uiScale;
    const int t = toolbarHeight;
    auto r = [s] (float v) { return R (v, s); };

    int ledSize = 26, ledRow = t + 148;
    if (s == 1.25f)
    {
        ledSize = 32;
        ledRow = t + 185;
    }
    else if (s == 1.5f)
    {
        ledSize = 39;
        ledRow = t + 222;
    }

    background.setBounds (0, t, getWidth(), getHeight() - t);

    releasePeakLED.setBounds (r (318), ledRow, ledSize, ledSize);
    releaseRMSLED.setBounds (releasePeakLED.getX() + r (11), releasePeakLED.getY(), ledSize, ledSize);
    equalLoudLED.setBounds (r (652), r (175) + t, ledSize, ledSize);

    for (auto* k : { &scStereoDiffSlider, &scHPSlopeSlider, &scHPFreqSlider })
        k->setTextBoxStyle (juce::Slider::TextBoxAbove, false, r (50), r (21));

    for (auto* k : { &fdrAmountSlider, &fdrFreqSlider })
        k->setTextBoxStyle (juce::Slider::TextBoxAbove, false, r (56), r (21));

    for (BetterSlider* k : { (BetterSlider*) &releaseRMSSlider,
                             (BetterSlider*) &releasePeakSlider,
                             (BetterSlider*) &attackSlider,
                             (BetterSlider*) &makeupSlider,
                             (BetterSlider*) &ratioSlider,
                             (BetterSlider*) &thresholdSlider,
                             (BetterSlider*) &outGainSlider,
                             (BetterSlider*) &peakCrestSlider,
                             (BetterSlider*) &kneeSlider,
                             (BetterSlider*) &maxGRSlider,
                             (BetterSlider*) &dryWetSlider,
                             (BetterSlider*) &dryMixSlider })
        k->setTextBoxStyle (juce::Slider::TextBoxBelow, false, r (56), r (21));

    thresholdSlider.setBounds (r (146), r (33) + t, r (70), r (92));
    peakCrestSlider.setBounds (r (230), r (43) + t, r (52), r (74));
    kneeSlider.setBounds (r (296), r (43) + t, r (52), r (21));
    maxGRSlider.setBounds (r (296), r (96.4f) + t, r (52), r (21));
    maxGROnButton.setBounds (maxGRSlider.getX() - r (1), maxGRSlider.getY() - r (28), r (54), r (26));
    ratioSlider.setBounds (r (361), r (33) + t, r (70), r (92));
    makeupSlider.setBounds (r (576), r (33) + t, r (70), r (92));
    dryMixSlider.setBounds (r (659), r (43) + t, r (52), r (74));
    dryWetSlider.setBounds (r (659), r (43) + t, r (52), r (74));
    attackSlider.setBounds (r (161), r (172) + t, r (70), r (92));
    releasePeakSlider.setBounds (r (255), r (172) + t, r (70), r (92));
    releaseRMSSlider.setBounds (r (345), r (172) + t, r (70), r (92));
    outGainSlider.setBounds (r (585), r (157) + t, r (52), r (74));
    loudnessButton.setBounds (outGainSlider.getX() - r (1), outGainSlider.getY() + r (53), r (52), r (21));
    scHPSlopeSlider.setBounds (r (50), r (135) + t, r (65), r (23));
    scHPFreqSlider.setBounds (r (50), scHPSlopeSlider.getY() + r (24), r (65), r (23));
    scStereoDiffSlider.setBounds (r (50), r (267) + t, r (65), r (23));
    scStereoLinkCombo.setBounds (r (50), scStereoDiffSlider.getY() + r (24), r (65), r (23));
    fdrShapeCombo.setBounds (r (189), r (239) + t, r (56), r (23));
    fdrFreqSlider.setBounds (r (282), r (239) + t, r (56), r (23));
    fdrAmountSlider.setBounds (r (373), r (239) + t, r (56), r (23));
    stereoModeCombo.setBounds (helpButton.getX() - r (176), r (3), r (55), r (22));
    qualityButton.setBounds (stereoModeCombo.getX() - r (56), r (3), r (55), r (22));
    sidechainModeCombo.setBounds (stereoModeCombo.getRight() + r (1), r (3), r (55), r (22));
    inertiaButton.setBounds (r (261), r (289) + t, r (56), r (26));
    invInertiaButton.setBounds (r (261), r (289) + t, r (56), r (26));
    yinButton.setBounds (r (150), r (289) + t, r (56), r (26));
    yangButton.setBounds (r (202), r (289) + t, r (56), r (26));
    fdrActiveButton.setBounds (r (320), r (289) + t, r (56), r (26));
    fdrEditButton.setBounds (r (372), r (289) + t, r (56), r (26));
    trimButton.setBounds (r (654), r (208) + t, r (56), r (26));
    loudnessCaption.setBounds (r (654), r (128) + t, r (56), r (66));
    readyLabel.setBounds (r (670), r (174) + t, r (42), r (26));
    deltaButton.setBounds (r (582), r (260) + t, r (56), r (49));
    bypassButton.setBounds (deltaButton.getX() + r (72), deltaButton.getY(), r (56), r (49));
    reductionMeterDisplay.setBounds (r (464), r (20) + t, r (82), r (285));
    lowRelaxDisplay.setBounds (r (14), r (83) + t, r (99), r (48));
    stereoSensitivityDisplay.setBounds (r (14), r (215) + t, r (99), r (48));
    fdrDisplay.setBounds (r (154), r (173) + t, r (269), r (58));

    for (auto* label : controlLabels)
    {
        label->scale = s;
        label->repaint();
        const auto c = label->control->getBounds();

        if (label->sideCaption)
        {
            label->setBounds (c.getX() + (int) (-39.5f * s),
                              c.getY(),
                              juce::jmax (0, (int) (41.5f * s)),
                              juce::jmax (0, c.getHeight()));
            continue;
        }

        const bool twoLines = label->getText().containsChar ('\n');
        const int height = twoLines ? (int) (32.5f * s) : (int) (20.5f * s);
        const int offset = twoLines ? (int) (-32.5f * s) : (int) (-22.5f * s);
        const int m = twoLines ? label->margin : (int) (((float) label->margin + 0.5f) * s);

        label->setBounds (
            c.getX() - m, c.getY() + offset, juce::jmax (0, c.getWidth() + 2 * m), juce::jmax (0, height));
    }
}

//==============================================================================
void Editor::setScale (float scale)
{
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

    rescaleControls();

    if (getWidth() != w || getHeight() != h)
        setBounds (getX(), getY(), w, h);

    repaintWindowSoon();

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

//==============================================================================
void Editor::tick()
{
    productProcessor.serviceDisplayRequests();

    pushParameters();

    // Meter level: dB of gain reduction, 0 for anything unusable.
    float level = 0.0f;

    if (fdrActiveButton.getToggleState())
    {
        double g = displayNumber (fdrGainId);

        if (g == 0.0)
            g = 1.0;

        if (g > 0.0 && std::isfinite (g))
            level = (float) (-std::log (g) * dbPerLn);
    }
    else
    {
        float a = (float) displayNumber (peakPathGainId);
        float b = (float) displayNumber (rmsPathGainId);
        a = std::isfinite (a) ? a : 0.0f;
        b = std::isfinite (b) ? b : 0.0f;
        level = -juce::jmin (a, b);
    }

    if (! std::isfinite (level))
        level = 0.0f;

    const float maxGr = updateMaxGR();
    const bool showMaxGr =
        param (maxGROnParam).getIntValue() == 1 || inertiaButton.getToggleState() || invInertiaButton.getToggleState();

    updateMeter (level, maxGr, showMaxGr);
    reductionMeterDisplay.zoomOutIfNeeded();

    const auto dryMix = (float) param (dryMixParam).getValue();
    const auto makeup = (float) param (makeUpParam).getValue();
    const auto outGain = (float) param (outGainParam).getValue();

    if (dryMix != reductionMeterDisplay.dryMixDb || makeup != reductionMeterDisplay.makeupDb
        || outGain != reductionMeterDisplay.outGainDb)
    {
        reductionMeterDisplay.dryMixDb = dryMix;
        reductionMeterDisplay.makeupDb = makeup;
        reductionMeterDisplay.outGainDb = outGain;
        reductionMeterDisplay.updateRange();
    }

    updateReleaseLEDs();
    updateCurves();
    updateArcs (level);
    updateLoudness();
    requestNextDisplayValues();

    VantrellLabsEditor::tick();
}

void Editor::pushKnob (BetterSlider& s, int index)
{
    auto& p = param (index);

    if (p.consumeChangeFlags (Parameter::changedForEditor))
        s.setValue (s.snapValue (p.getNormalised(), juce::Slider::notDragging), juce::dontSendNotification);
}

void Editor::pushSelector (juce::ComboBox& box, int index)
{
    auto& p = param (index);

    if (p.consumeChangeFlags (Parameter::changedForEditor))
        box.setSelectedId (box.getItemId (p.getIntValue()), juce::dontSendNotification);
}

void Editor::pushParameters()
{
    auto changed = [this] (int index) { return param (index).consumeChangeFlags (Parameter::changedForEditor); };
    auto toggle = [] (juce::Button& b, bool on) { b.setToggleState (on, juce::dontSendNotification); };

    pushKnob (thresholdSlider, thresholdParam);
    pushKnob (peakCrestSlider, peakCrestParam);
    pushKnob (ratioSlider, ratioParam);
    pushKnob (kneeSlider, softKneeParam);

    if (changed (maxGROnParam))
        toggle (maxGROnButton, param (maxGROnParam).getIntValue() > 0);

    pushKnob (maxGRSlider, maxGRParam);
    pushKnob (makeupSlider, makeUpParam);
    pushKnob (attackSlider, attackParam);
    pushKnob (releasePeakSlider, releasePeakParam);
    pushKnob (releaseRMSSlider, releaseRMSParam);
    pushKnob (dryMixSlider, dryMixParam);
    pushKnob (dryWetSlider, dryWetParam);

    if (changed (dryMixModeParam))
    {
        const bool wet = param (dryMixModeParam).getBoolValue();
        dryMixSlider.setVisible (! wet);
        dryWetSlider.setVisible (wet);
    }

    if (changed (inertiaParam))
    {
        const int v = param (inertiaParam).getIntValue();
        toggle (inertiaButton, v == 1);
        inertiaButton.setVisible (v < 2);
        toggle (invInertiaButton, v == 2);
        invInertiaButton.setVisible (v == 2);
    }

    if (changed (keyHPFrequencyParam))
    {
        auto& p = param (keyHPFrequencyParam);
        scHPFreqSlider.setValue (scHPFreqSlider.snapValue (p.getNormalised(), juce::Slider::notDragging),
                                 juce::dontSendNotification);
        lowRelaxDisplay.valueX = (double) p.getNormalised();
        lowRelaxDisplay.repaint();
    }

    if (changed (keyHPSlopeParam))
    {
        auto& p = param (keyHPSlopeParam);
        scHPSlopeSlider.setValue (scHPSlopeSlider.snapValue (p.getNormalised(), juce::Slider::notDragging),
                                  juce::dontSendNotification);
        lowRelaxDisplay.valueY = (double) p.getNormalised();
        lowRelaxDisplay.repaint();
    }

    pushKnob (outGainSlider, outGainParam);

    if (changed (keyStereoDiffParam))
    {
        auto& p = param (keyStereoDiffParam);
        scStereoDiffSlider.setValue (scStereoDiffSlider.snapValue (p.getNormalised(), juce::Slider::notDragging),
                                     juce::dontSendNotification);
        stereoSensitivityDisplay.valueY = (double) p.getNormalised();
        stereoSensitivityDisplay.repaint (stereoSensitivityDisplay.valueRepaintArea());
    }

    if (changed (keyStereoBalanceParam))
    {
        stereoSensitivityDisplay.valueX = (double) param (keyStereoBalanceParam).getNormalised();
        stereoSensitivityDisplay.repaint (stereoSensitivityDisplay.valueRepaintArea());
    }

    pushSelector (scStereoLinkCombo, keyStereoLinkParam);

    if (changed (fdrVisibleParam))
    {
        const bool b = param (fdrVisibleParam).getBoolValue();
        toggle (fdrEditButton, b);

        for (juce::Component* c : std::initializer_list<juce::Component*> {
                 &attackSlider, &releasePeakSlider, &releaseRMSSlider, &releasePeakLED, &releaseRMSLED })
            c->setVisible (! b);

        for (juce::Component* c :
             std::initializer_list<juce::Component*> { &fdrShapeCombo, &fdrFreqSlider, &fdrAmountSlider, &fdrDisplay })
            c->setVisible (b);

        if (background.fdrFrameVisible != b)
        {
            background.fdrFrameVisible = b;
            background.repaint();
        }
    }

    if (changed (fdrAmountParam))
    {
        auto& p = param (fdrAmountParam);
        fdrAmountSlider.setValue (fdrAmountSlider.snapValue (p.getNormalised(), juce::Slider::notDragging),
                                  juce::dontSendNotification);
        fdrDisplay.valueY = (double) p.getNormalised();
        fdrDisplay.repaint();
    }

    if (changed (fdrFrequencyParam))
    {
        auto& p = param (fdrFrequencyParam);
        fdrFreqSlider.setValue (fdrFreqSlider.snapValue (p.getNormalised(), juce::Slider::notDragging),
                                juce::dontSendNotification);
        fdrDisplay.valueX = (double) p.getNormalised();
        fdrDisplay.repaint();
    }

    if (changed (fdrActiveParam))
        toggle (fdrActiveButton, param (fdrActiveParam).getBoolValue());

    pushSelector (fdrShapeCombo, fdrTypeParam);

    if (changed (yingParam))
        toggle (yinButton, param (yingParam).getBoolValue());

    if (changed (yangParam))
        toggle (yangButton, param (yangParam).getBoolValue());

    if (changed (qualityParam))
    {
        const auto text = param (qualityParam).getText();

        if (qualityButton.getButtonText() != text)
        {
            qualityButton.setButtonText (text);
            qualityButton.repaint();
        }
    }

    pushSelector (stereoModeCombo, modeParam);

    if (changed (deltaParam))
        toggle (deltaButton, param (deltaParam).getBoolValue());

    if (changed (bypassParam))
        toggle (bypassButton, param (bypassParam).getBoolValue());

    if (changed (grDispScaleParam))
    {
        reductionMeterDisplay.rangeIndex = juce::jlimit (0, 6, param (grDispScaleParam).getIntValue());
        reductionMeterDisplay.updateRange();
    }

    if (changed (grDispModeParam))
        reductionMeterDisplay.setMode (param (grDispModeParam).getIntValue(), false);

    pushSelector (sidechainModeCombo, sidechainModeParam);
}

float Editor::updateMaxGR()
{
    auto& maxGR = param (maxGRParam);
    auto setBox = [this] (float position)
    { maxGRSlider.setValue (maxGRSlider.snapValue (position, juce::Slider::notDragging), juce::dontSendNotification); };

    if (inertiaButton.getToggleState())
    {
        setBox (maxGR.toNormalised (16.0));
        return 16.0f;
    }

    if (invInertiaButton.getToggleState())
    {
        const RatioParameter law ({}, {}, 1.0);
        const float r = law.toNormalised (param (ratioParam).getValue());
        const float m = juce::jmax (6.0f * r, 1.0f);
        setBox (maxGR.toNormalised ((double) m));
        return m;
    }

    if (maxGRSlider.getValue() != (double) maxGR.getNormalised())
        setBox (maxGR.getNormalised());

    return (float) maxGR.getValue();
}

void Editor::updateMeter (float L, float m, bool show)
{
    auto& meter = reductionMeterDisplay.meter;
    const float s = meter.scale;

    meter.maxGrDb = m;
    const bool oldShow = meter.showMaxGr;
    meter.showMaxGr = show;
    meter.level = L;

    if (meter.holdLow >= L)
    {
        meter.holdLowCounter = 0;
        meter.holdLow = L;
    }
    else if (meter.holdLowCounter++ >= meter.holdTicks)
    {
        meter.holdLow += juce::jmax (meter.holdLow - L, 0.075f);
    }

    if (L >= meter.holdHigh)
    {
        meter.holdHighCounter = 0;
        meter.holdHigh = L;
    }
    else if (meter.holdHigh > 0.0f && meter.holdHighCounter++ >= meter.holdTicks)
    {
        meter.holdHigh -= juce::jmin (meter.holdHigh - L, 0.075f);
    }

    const float p = meter.pixelsPerDb;
    const float z = meter.zeroOffsetPx;
    const auto W = (float) meter.getWidth();
    juce::Rectangle<float> bar, hold, line;

    if (meter.meterMode == 0)
    {
        bar = { 0.0f, z, W, L * p };
        hold = { 0.0f, z, W, meter.holdHigh * p };
        line = { 0.0f, m * p - (float) roundHalfUp (s), W, (float) roundHalfUp (2.0f * s) };
    }
    else
    {
        bar = { 0.0f, L * p + z - (float) roundHalfUp (1.1f * s), W, (float) roundHalfUp (2.2f * s) };
        hold = { 0.0f, meter.holdLow * p + z, W, juce::jmax ((meter.holdHigh - meter.holdLow) * p, 0.0f) };
        line = { 0.0f, m * p + z - (float) roundHalfUp (s), W, (float) roundHalfUp (2.0f * s) };
    }

    auto repaintEdges = [&meter] (juce::Rectangle<float> old, juce::Rectangle<float> next, bool holdArea)
    {
        if ((int) old.getWidth() <= 0)
            return;

        for (auto [a, b] : { std::pair { old.getY(), next.getY() }, std::pair { old.getBottom(), next.getBottom() } })
        {
            const int lo = holdArea ? (int) (juce::jmin (a, b) - 0.5f) : (int) (juce::jmin (a, b) + 0.5f);
            const int hi = (int) (juce::jmax (a, b) + 0.5f);

            if (hi - lo > 0)
                meter.repaint ((int) old.getX(), lo - 1, (int) old.getWidth(), hi - lo + 2);
        }
    };

    repaintEdges (meter.barArea, bar, false);
    repaintEdges (meter.holdArea, hold, true);

    if ((int) meter.maxGrArea.getWidth() > 0 && oldShow != show)
    {
        meter.repaint (meter.maxGrArea.getSmallestIntegerContainer());
        meter.repaint (line.getSmallestIntegerContainer());
    }

    repaintEdges (meter.maxGrArea, line, false);

    meter.barArea = bar;
    meter.holdArea = hold;
    meter.maxGrArea = line;
}

void Editor::updateReleaseLEDs()
{
    const auto a = (float) displayNumber (peakPathGainId);
    const auto b = (float) displayNumber (rmsPathGainId);
    const auto c = (float) peakCrestSlider.getValue();
    auto fade = [] (float& level) { level = level > 0.01f ? level * 0.5f : 0.0f; };

    if (a > -0.01f && b > -0.01f)
    {
        fade (releaseRMSLEDLevel);
        fade (releasePeakLEDLevel);
    }
    else if (b > a)
    {
        releasePeakLEDLevel = 1.0f;
        const float d = b - a;

        if (d <= 0.25f && c != 0.0f)
            releaseRMSLEDLevel = 1.0f - 4.0f * d;
        else
            fade (releaseRMSLEDLevel);
    }
    else
    {
        releaseRMSLEDLevel = 1.0f;
        const float d = a - b;

        if (d <= 0.25f && c != 1.0f)
            releasePeakLEDLevel = 1.0f - 4.0f * d;
        else
            fade (releasePeakLEDLevel);
    }

    releasePeakLED.setLevel (releasePeakLEDLevel);
    releaseRMSLED.setLevel (releaseRMSLEDLevel);
}

void Editor::updateCurves()
{
    // A curve is taken only from a fresh reply of the full length.
    auto freshArray = [this] (int id, int count, juce::var& reply)
    { return productProcessor.readReply (id, reply) && reply.isArray() && reply.size() == count; };

    if (lowRelaxDisplay.scaleDirty)
        productProcessor.sendControl (keyFilterCurveControl, {});

    juce::var reply;

    if (freshArray (keyFilterCurveId, numLowRelaxPoints, reply))
    {
        for (int k = 0; k < numLowRelaxPoints; ++k)
            lowRelaxCurve[(size_t) k] = std::log ((double) reply[k]) * dbPerLn;

        if (lowRelaxDisplay.scaleDirty)
        {
            lowRelaxDisplay.scaleDirty = false;
            lowRelaxDisplay.resized();
        }

        lowRelaxDisplay.curveLayer.setCurveData (lowRelaxFrequencies.data(), lowRelaxCurve.data(), numLowRelaxPoints);
    }

    if (! param (fdrActiveParam).getBoolValue())
        return;

    if (fdrDisplay.scaleDirty)
        productProcessor.sendControl (fdrCurveControl, {});

    if (freshArray (fdrCurveId, numFdrPoints, reply))
    {
        for (int k = 0; k < numFdrPoints; ++k)
            fdrCurve[(size_t) k] = 1.0 - 1.0 / (double) reply[k];

        if (fdrDisplay.scaleDirty)
        {
            fdrDisplay.scaleDirty = false;
            fdrDisplay.resized();
        }

        fdrDisplay.curveLayer.setCurveData (fdrFrequencies.data(), fdrCurve.data(), numFdrPoints);
    }
}

void Editor::updateArcs (float level)
{
    // A level that is not finite counts as never answered.
    const auto finiteOrZero = [] (double v) { return std::isfinite (v) ? v : 0.0; };

    auto& threshold = param (thresholdParam);
    const auto range = (float) (threshold.getMaximum() - threshold.getMinimum());
    const float louder =
        (float) juce::jmax (finiteOrZero (displayNumber (firstLevelId)), finiteOrZero (displayNumber (secondLevelId)));
    const float t = std::isfinite (louder / range) ? juce::jlimit (0.0f, 1.0f, -louder / range) : 0.0f;

    if (thresholdSlider.levelStart != t || thresholdSlider.levelEnd != 1.0f)
    {
        thresholdSlider.levelStart = t;
        thresholdSlider.levelEnd = 1.0f;
        thresholdSlider.updateLevelArc();
    }

    auto& makeup = param (makeUpParam);
    const double mk = makeup.getValue();
    const double a = juce::jlimit (makeup.getMinimum(), makeup.getMaximum(), mk - finiteOrZero ((double) level));
    const float p1 = juce::jlimit (0.0f, 1.0f, makeup.toNormalised (a));
    const float p2 = juce::jlimit (0.0f, 1.0f, makeup.toNormalised (mk));
    const float lo = juce::jmin (p1, p2);
    const float hi = juce::jmax (p1, p2);

    // Compared sorted, as stored: an unchanged arc is not rebuilt.
    if (makeupSlider.levelStart != lo || makeupSlider.levelEnd != hi)
    {
        makeupSlider.levelStart = lo;
        makeupSlider.levelEnd = hi;
        makeupSlider.updateLevelArc();
    }
}

bool Editor::trimGainFor (double ratio, double& gainDb)
{
    if (! std::isfinite (ratio) || ratio <= 0.0)
        return false;

    gainDb = -std::log (ratio) * dbPerLn;
    return std::isfinite (gainDb);
}

juce::Point<float> Editor::mouseScreenPosition() const
{
    return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
}

void Editor::updateLoudness()
{
    auto& outGain = param (outGainParam);
    const auto slot = productProcessor.getReplySlot (loudnessRatioId);
    const double r = slot.isVoid() ? 0.0 : (double) slot;
    double trim = 0.0;
    const bool usable = trimGainFor (r, trim);
    const bool bypassed = bypassButton.getToggleState() || displayFlag (hostBypassedId);

    // 1. Readout
    const auto text = usable ? juce::String (juce::jlimit (outGain.getMinimum(), outGain.getMaximum(), trim), 1) + " dB"
                             : juce::String ("--");

    if (loudnessButton.getButtonText() != text)
    {
        loudnessButton.setButtonText (text);
        loudnessButton.repaint();
    }

    // 2. Bypass
    float target = 1.0f;

    if (bypassed)
        equalLoudLED.setColourIndex (4);

    // 3. Hover display over TRIM's area moved 3 pixels right
    const auto screen = mouseScreenPosition();
    const auto m = getLocalPoint (nullptr, juce::Point<int> (juce::roundToInt (screen.x), juce::roundToInt (screen.y)));
    const auto T = trimButton.getBounds();
    const bool over =
        T.getX() + 3 <= m.x && m.x < T.getX() + 3 + T.getWidth() && T.getY() <= m.y && m.y < T.getBottom();

    if (! bypassed && ! deltaButton.getToggleState() && helpOverlay == nullptr && ! sliderDragActive && over)
    {
        if (loudnessButton.getParentComponent() != this || ! loudnessButton.isVisible())
            addAndMakeVisible (loudnessButton);
        else if (getIndexOfChildComponent (&loudnessButton) != getNumChildComponents() - 1)
            loudnessButton.toFront (false);

        // A half-typed output gain is dropped, not committed.
        for (auto* child : outGainSlider.getChildren())
            if (auto* box = dynamic_cast<juce::Label*> (child); box != nullptr && box->isBeingEdited())
                box->hideEditor (true);
    }
    else if (loudnessButton.getParentComponent() == this)
    {
        removeChildComponent (&loudnessButton);
    }

    if (bypassed)
    {
        if (equalLoudLED.level != target)
            equalLoudLED.setLevel (target);

        return;
    }

    // 4. Estimate, once a second
    const auto now = EditorClock::millisecondCounter();

    if (now - lastLoudnessCheckMs >= 1000)
    {
        lastLoudnessCheckMs = now;

        if (! usable)
        {
            // No estimate to rate.
            equalLoudState = 0;
        }
        else
        {
            const double cur = r;
            const double avg = (latestLoudness + cur + previousLoudness) / 3.0;
            const double up = std::exp (0.2 * std::log (10.0) / 20.0);
            const double down = std::exp (-0.2 * std::log (10.0) / 20.0);
            auto outside = [&] (double v) { return v > avg * up || v < avg * down; };

            if (outside (previousLoudness) || outside (latestLoudness) || outside (cur))
            {
                equalLoudState = 0;
            }
            else
            {
                if (equalLoudState == 0)
                    equalLoudState = 1;

                const double g = std::exp (-outGain.getValue() * std::log (10.0) / 20.0);
                equalLoudState = (cur * down <= g && g <= cur * up) ? 2 : 1;
            }

            previousLoudness = latestLoudness;
            latestLoudness = cur;
        }
    }

    // 5. Colour by state
    static const int ledColours[] = { 1, 2, 0 };
    static const juce::uint32 textColours[] = { 0xffe52910, 0xff5dcc45, 0xff05afff };
    const int state = juce::jlimit (0, 2, equalLoudState);

    equalLoudLED.setColourIndex (ledColours[state]);
    loudnessButton.setColour (juce::TextButton::textColourOnId, juce::Colour (textColours[state]));

    if (state == 0)
        target = now - lastLoudnessCheckMs > 499 ? 1.0f : 0.0f;

    // 6. Fade towards the target
    if (equalLoudLED.level != target)
    {
        float level = equalLoudLED.level + (target - equalLoudLED.level) * 0.2f;

        if (level > 0.99f)
            level = 1.0f;
        else if (level < 0.01f)
            level = 0.0f;

        equalLoudLED.setLevel (level);
    }
}

void Editor::requestNextDisplayValues()
{
    for (int d = sidechainPresentId; d <= keyFilterCurveId; ++d)
        productProcessor.requestDisplayValue (d);

    if (param (fdrActiveParam).getBoolValue())
        productProcessor.requestDisplayValue (fdrCurveId);
}

//==============================================================================
void Editor::updateControlStates()
{
    const bool dimAll = bypassButton.getToggleState() || displayFlag (hostBypassedId);
    const bool stereoOff = stereoModeCombo.getSelectedId() == 2 ? displayFlag (mainMonoId) : true;
    const float dimmed = 0.3f;
    auto alpha = [dimmed] (bool dim) { return dim ? dimmed : 1.0f; };

    // 1. General dimming
    for (juce::Component* c : std::initializer_list<juce::Component*> { &thresholdSlider,
                                                                        &ratioSlider,
                                                                        &kneeSlider,
                                                                        &trimButton,
                                                                        &attackSlider,
                                                                        &scHPSlopeSlider,
                                                                        &fdrEditButton,
                                                                        &fdrActiveButton,
                                                                        &yinButton,
                                                                        &yangButton,
                                                                        &peakCrestSlider,
                                                                        &lowRelaxDisplay,
                                                                        &reductionMeterDisplay.meter,
                                                                        &reductionMeterDisplay.meterScale,
                                                                        &inertiaButton,
                                                                        &invInertiaButton })
        setAlphaIfDifferent (*c, alpha (dimAll));

    if (! dimAll)
        for (juce::Component* c :
             std::initializer_list<juce::Component*> { &stereoSensitivityDisplay, &releaseRMSLED, &releasePeakLED })
            setAlphaIfDifferent (*c, 1.0f);

    // 2. Max GR
    const bool inertia = inertiaButton.getToggleState() || invInertiaButton.getToggleState();

    if (! inertia && ! dimAll)
    {
        maxGRSlider.setEnabled (true);

        if (! maxGRSlider.isTextBoxEditable())
            maxGRSlider.setTextBoxIsEditable (true);

        maxGROnButton.setEnabled (true);
        setAlphaIfDifferent (maxGRSlider, alpha (! maxGROnButton.getToggleState()));
        setAlphaIfDifferent (maxGROnButton, 1.0f);
    }
    else
    {
        setAlphaIfDifferent (maxGRSlider, dimmed);
        maxGRSlider.setEnabled (! inertia);

        if (maxGRSlider.isTextBoxEditable() == inertia)
            maxGRSlider.setTextBoxIsEditable (! inertia);

        maxGROnButton.setEnabled (! inertia);
        setAlphaIfDifferent (maxGROnButton, dimmed);
    }

    // 3. Releases
    const double crest = peakCrestSlider.getValue();
    setAlphaIfDifferent (releaseRMSSlider, alpha (crest == 0.0 || dimAll));
    setAlphaIfDifferent (releasePeakSlider, alpha (crest == 1.0 || dimAll));

    // 4. FDR
    float x = 1.0f;

    if (! fdrActiveButton.getToggleState() || dimAll || param (ratioParam).getValue() == 1.0)
    {
        setAlphaIfDifferent (fdrAmountSlider, dimmed);
        setAlphaIfDifferent (fdrFreqSlider, dimmed);
        x = dimmed;
    }
    else
    {
        setAlphaIfDifferent (fdrAmountSlider, 1.0f);
        setAlphaIfDifferent (fdrFreqSlider, alpha (param (fdrTypeParam).getIntValue() >= 4));
    }

    setAlphaIfDifferent (fdrShapeCombo, x);
    setAlphaIfDifferent (fdrDisplay, x);

    // 5. Delta and output
    x = alpha (deltaButton.getToggleState() || dimAll);

    for (juce::Component* c : std::initializer_list<juce::Component*> { &trimButton,
                                                                        &makeupSlider,
                                                                        &dryMixSlider,
                                                                        &dryWetSlider,
                                                                        &outGainSlider,
                                                                        &equalLoudLED,
                                                                        &loudnessCaption,
                                                                        &readyLabel })
        setAlphaIfDifferent (*c, x);

    // 6. Side-chain filter
    setAlphaIfDifferent (scHPFreqSlider, alpha (scHPSlopeSlider.getValue() == 0.0 || dimAll));

    // 7. Stereo side chain
    if (! dimAll && ! stereoOff)
    {
        const bool external =
            sidechainModeCombo.getSelectedItemIndex() == 1 && stereoModeCombo.getSelectedItemIndex() != 1;
        setAlphaIfDifferent (stereoSensitivityDisplay, alpha (external));
        setAlphaIfDifferent (scStereoLinkCombo, alpha (external));
        setAlphaIfDifferent (
            scStereoDiffSlider,
            alpha (external || (scStereoLinkCombo.getSelectedItemIndex() == 1 && peakCrestSlider.getValue() == 1.0)));
    }
    else
    {
        setAlphaIfDifferent (stereoSensitivityDisplay, dimmed);
        setAlphaIfDifferent (scStereoLinkCombo, dimmed);
        setAlphaIfDifferent (scStereoDiffSlider, dimmed);
    }

    // 8, 9. Channel mode and side-chain selectors
    setAlphaIfDifferent (stereoModeCombo, alpha (displayFlag (mainMonoId)));
    setAlphaIfDifferent (sidechainModeCombo, alpha (! displayFlag (sidechainPresentId)));

    // 10. Captions follow their controls
    for (auto* label : controlLabels)
    {
        setAlphaIfDifferent (*label, label->control->getAlpha());
        setVisibleIfDifferent (*label, label->control->isVisible());
    }
}

//==============================================================================
void Editor::registerHelpAreas (DynamicHelpOverlay* overlay)
{
    VantrellLabsEditor::registerHelpAreas (overlay);

    if (overlay == nullptr)
        return;

    auto add = [overlay] (juce::Rectangle<int> area, const char* id, int placement)
    { overlay->addHelpArea (area, id, placement, -1); };
    auto knob = [] (juce::Component& c, int above, int extra) { return grown (c.getBounds(), 0, -above, 0, extra); };
    auto side = [] (juce::Component& c) { return grown (c.getBounds(), -60, 0, 60, 0); };

    add (knob (thresholdSlider, 21, 28), "threshold", -1);
    add (knob (ratioSlider, 21, 28), "ratio", -1);
    add (knob (peakCrestSlider, 27, 36), "peakCrest", -1);
    add (knob (kneeSlider, 27, 36), "knee", -1);
    add (maxGRSlider.getBounds(), "maxGR", -1);
    add (maxGROnButton.getBounds(), "maxGROn", -1);
    add (knob (makeupSlider, 23, 28), "makeup", -1);

    if (param (dryMixModeParam).getIntValue() == 0)
        add (knob (dryMixSlider, 21, 28), "dryMix", -1);
    else
        add (knob (dryWetSlider, 21, 28), "dryWet", -1);

    add (knob (outGainSlider, 21, 28), "outGain", -1);
    add (side (scHPSlopeSlider), "scHPSlope", -1);
    add (side (scHPFreqSlider), "scHPFreq", -1);
    add (side (scStereoDiffSlider), "scStereoDiff", -1);
    add (side (scStereoLinkCombo), "scStereoLink", -1);
    add (bypassButton.getBounds(), "bypass", -1);
    add (deltaButton.getBounds(), "delta", -1);
    add (qualityButton.getBounds(), "quality", 0);
    add (knob (reductionMeterDisplay, 24, 32), "gainReduction", -1);
    add (inertiaButton.getBounds(), "inertia", 0);
    add (yinButton.getBounds(), "yin", 0);
    add (yangButton.getBounds(), "yang", 0);
    add (fdrActiveButton.getBounds(), "fdrActive", 0);
    add (fdrEditButton.getBounds(), "fdrEdit", 0);

    if (! fdrEditButton.getToggleState())
    {
        add (knob (attackSlider, 21, 28), "attack", 2);
        add (knob (releasePeakSlider, 21, 28), "releasePeak", 2);
        add (knob (releaseRMSSlider, 21, 28), "releaseRMS", 2);

        const auto a = releasePeakLED.getBounds();
        const auto b = releaseRMSLED.getBounds();
        add (a.isEmpty() ? b : (b.isEmpty() ? a : a.getUnion (b)), "releaseState", 2);
    }
    else
    {
        auto fdrControl = [] (juce::Component& c) { return grown (c.getBounds(), -35, 0, 30, 0); };
        add (fdrControl (fdrShapeCombo), "fdrShape", 0);
        add (fdrControl (fdrFreqSlider), "fdrFreq", 0);
        add (fdrControl (fdrAmountSlider), "fdrAmount", 0);
        add (fdrDisplay.getBounds(), "fdrDisplay", 0);
    }

    add (lowRelaxDisplay.getBounds(), "lowRelaxDisplay", -1);
    add (stereoSensitivityDisplay.getBounds(), "stereoSensitivityDisplay", -1);
    add (trimButton.getBounds(), "elTrim", -1);
    add (grown (equalLoudLED.getBounds(), 0, -12, 40, 16), "elLED", -1);
    add (stereoModeCombo.getBounds(), "stereoMode", 0);
    add (sidechainModeCombo.getBounds(), "sidechainModeCombo", 0);
}

//==============================================================================
void Editor::mouseDown (const juce::MouseEvent& e) { VantrellLabsEditor::mouseDown (e); }

void Editor::mouseDoubleClick (const juce::MouseEvent& e)
{
    VantrellLabsEditor::mouseDown (e);

    const float s = uiScale;
    const juce::Rectangle<int> area (R (674.0f, s), R (46.0f, s), R (22.0f, s), R (20.0f, s));

    if (area.contains (e.getPosition()))
    {
        auto& mode = param (dryMixModeParam);
        ownerProcessor.setParameterFromUi (dryMixModeParam, mode.toNormalised (mode.getIntValue() != 0 ? 0.0 : 1.0));
        repaint();
    }
}

void Editor::buttonClicked (juce::Button* b)
{
    VantrellLabsEditor::buttonClicked (b);

    const bool alt = juce::ModifierKeys::currentModifiers.isAltDown();
    auto switchParam = [this, b] (int index)
    { ownerProcessor.setParameterFromUi (index, b->getToggleState() ? 1.0f : 0.0f); };

    if (b == &bypassButton)
    {
        if (! alt)
        {
            switchParam (bypassParam);
            return;
        }

        // Gain staging back to the defaults; the switch itself stays.
        auto& pm = presetManager->getParamManager();

        for (int i = 0; i < pm.size(); ++i)
        {
            auto& p = pm.getParam (i);

            if ((p.getFlags() & Parameter::inResetGroup) != 0)
                presetManager->setParameterNormalised (i, p.toNormalised (p.getDefault()));
        }

        bypassButton.setToggleState (! bypassButton.getToggleState(), juce::dontSendNotification);
        ownerProcessor.flushMetaParameters();
        ownerProcessor.applyChangesAndNotifyHost();
    }
    else if (b == &deltaButton)
        switchParam (deltaParam);
    else if (b == &maxGROnButton)
        switchParam (maxGROnParam);
    else if (b == &yinButton)
        switchParam (yingParam);
    else if (b == &yangButton)
        switchParam (yangParam);
    else if (b == &fdrActiveButton)
        switchParam (fdrActiveParam);
    else if (b == &fdrEditButton)
        switchParam (fdrVisibleParam);
    else if (b == &trimButton)
    {
        productProcessor.requestDisplayValue (loudnessRatioId);
        const auto slot = productProcessor.getReplySlot (loudnessRatioId);
        double g = 0.0;

        if (slot.isVoid() || ! trimGainFor ((double) slot, g))
            return;

        auto& out = param (outGainParam);
        g = juce::jlimit (out.getMinimum(), out.getMaximum(), g);
        ownerProcessor.setParameterFromUi (outGainParam, out.toNormalised (g));

        if (equalLoudState == 1)
            equalLoudState = 2;
    }
    else if (b == &inertiaButton || b == &invInertiaButton)
    {
        auto& p = param (inertiaParam);
        const int value = alt ? (p.getIntValue() == 2 ? 1 : 2) : (b->getToggleState() ? 1 : 0);
        ownerProcessor.setParameterFromUi (inertiaParam, p.toNormalised (value));
    }
    else if (b == &qualityButton)
    {
        qualityButton.setToggleState (false, juce::dontSendNotification);
        auto menu = buildQualityMenu();
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&qualityButton),
                            juce::ModalCallbackFunction::forComponent (onQualityMenuResult, this));
    }
}

juce::PopupMenu Editor::buildQualityMenu()
{
    const int q = param (qualityParam).getIntValue();
    juce::PopupMenu menu;
    menu.setLookAndFeel (&toolbarLookAndFeel);
    menu.addSectionHeader ("Quality");
    menu.addItem (1, "Eco", true, q == 0);
    menu.addItem (2, "Precise", true, q == 1);
    menu.addItem (3, "Insane", true, q == 2);
    menu.addItem (4, "Live", true, q == 3);
    menu.addSeparator();
    menu.addItem (10, "Set quality for all instances", true, false);
    return menu;
}

void Editor::onQualityMenuResult (int result, Editor* editor)
{
    if (editor == nullptr)
        return;

    editor->repaintWindowSoon();

    if (result <= 0)
        return;

    auto& quality = editor->param (qualityParam);

    if (result >= 1 && result < quality.getMaximumInt() + 2)
        editor->ownerProcessor.setParameterFromUi (qualityParam, quality.toNormalised (result - 1));
    else if (result == 10)
        setQualityForAllInstances (quality.getIntValue());
}

void Editor::setQualityForAllInstances (int q)
{
    // Hosts are called without the registry lock; an instance closed meanwhile is passed over.
    std::vector<InstanceNameHolder*> instances;
    {
        const juce::ScopedLock sl (liveProcessorRegistryLock());
        instances.assign (liveProcessorRegistry().begin(), liveProcessorRegistry().end());
    }

    for (auto* holder : instances)
    {
        VantrellLabsAudioProcessor* processor = nullptr;
        {
            const juce::ScopedLock sl (liveProcessorRegistryLock());

            if (liveProcessorRegistry().count (holder) != 0)
                processor = dynamic_cast<VantrellLabsAudioProcessor*> (holder);
        }

        if (processor != nullptr)
            processor->setParameterFromUi (qualityParam, processor->getParam (qualityParam).toNormalised (q));
    }
}

void Editor::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &presetBox)
    {
        repaintWindowSoon();

        if (const int id = presetBox.getSelectedId(); id != 0)
        {
            presetManager->selectPreset (id - 1);
            ownerProcessor.flushMetaParameters();
            ownerProcessor.applyChangesAndNotifyHost();
        }

        return;
    }

    int index = -1;

    if (box == &stereoModeCombo)
        index = modeParam;
    else if (box == &fdrShapeCombo)
        index = fdrTypeParam;
    else if (box == &sidechainModeCombo)
        index = sidechainModeParam;
    else if (box == &scStereoLinkCombo)
        index = keyStereoLinkParam;

    if (index >= 0)
        ownerProcessor.setParameterFromUi (index, param (index).toNormalised (box->getSelectedItemIndex()));
}

void Editor::actionListenerCallback (const juce::String& message)
{
    VantrellLabsEditor::actionListenerCallback (message);

    if (message == ReductionMeterDisplay::changeMessage)
    {
        ownerProcessor.setParameterFromUi (grDispScaleParam,
                                           param (grDispScaleParam).toNormalised (reductionMeterDisplay.rangeIndex));
        ownerProcessor.setParameterFromUi (grDispModeParam,
                                           param (grDispModeParam).toNormalised (reductionMeterDisplay.displayMode));
    }
}

//==============================================================================
bool Editor::padParameters (XYSlider* pad, int& x, int& y) const
{
    if (pad == &lowRelaxDisplay)
    {
        x = keyHPFrequencyParam;
        y = keyHPSlopeParam;
    }
    else if (pad == &stereoSensitivityDisplay)
    {
        x = keyStereoBalanceParam;
        y = keyStereoDiffParam;
    }
    else if (pad == &fdrDisplay)
    {
        x = fdrFrequencyParam;
        y = fdrAmountParam;
    }
    else
    {
        return false;
    }

    return true;
}

void Editor::xySliderValueChanged (XYSlider* pad)
{
    int x = 0, y = 0;

    if (! padParameters (pad, x, y))
        return;

    ownerProcessor.setParameterFromUi (x, (float) pad->valueX);
    ownerProcessor.setParameterFromUi (y, (float) pad->valueY);
}

void Editor::xySliderDragStarted (XYSlider* pad)
{
    int x = 0, y = 0;

    if (! padParameters (pad, x, y))
        return;

    ownerProcessor.beginParameterGesture (x);
    ownerProcessor.beginParameterGesture (y);
    presetManager->beginGesture (x);
    presetManager->beginGesture (y);
}

void Editor::xySliderDragEnded (XYSlider* pad)
{
    int x = 0, y = 0;

    if (! padParameters (pad, x, y))
        return;

    presetManager->endGesture (x);
    presetManager->endGesture (y);
    ownerProcessor.endParameterGesture (x);
    ownerProcessor.endParameterGesture (y);
}
