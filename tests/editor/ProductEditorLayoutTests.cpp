// The product editor's construction and layout at the three scales, its
// captions, background and help areas, on a real processor.

#include "editor/ProductEditorSupport.h"

#include "editor/EditorSettings.h"

using namespace ParameterTable;
using edtest::ProductEditor;
using Processor = VantrellLabsBrevastoCEAudioProcessor;

class ProductEditorLayout : public edtest::EditorFixture
{
};

TEST_F (ProductEditorLayout, MembersAtEveryScale)
{
    using Rect = juce::Rectangle<int>;
    struct Row
    {
        const char* stored;
        float scale;
        int w, h, toolbar;
        Rect threshold;
        int maxGRY;
        Rect background;
        int led, ledRow;
    };

    const Row rows[] = {
        { "1.0", 1.0f, 734, 358, 28, { 146, 61, 70, 92 }, 124, { 0, 28, 734, 330 }, 26, 28 + 148 },
        { "1.25", 1.25f, 918, 448, 35, { 183, 76, 88, 115 }, 156, { 0, 35, 918, 413 }, 32, 35 + 185 },
        { "1.5", 1.5f, 1101, 537, 42, { 219, 92, 105, 138 }, 187, { 0, 42, 1101, 495 }, 39, 42 + 222 },
    };

    for (const auto& row : rows)
    {
        writeSettings ({ { "ui_scale", "scale", row.stored } });
        Processor p;
        ProductEditor e (p);
        SCOPED_TRACE (row.stored);

        EXPECT_EQ (e.baseWidth, 734);
        EXPECT_EQ (e.baseHeight, 330);
        EXPECT_EQ (e.uiScale, row.scale);
        EXPECT_EQ (e.getWidth(), row.w);
        EXPECT_EQ (e.getHeight(), row.h);
        EXPECT_EQ (e.toolbarHeight, row.toolbar);
        EXPECT_EQ (e.thresholdSlider.getBounds(), row.threshold);
        EXPECT_EQ (e.maxGRSlider.getY(), row.maxGRY);
        EXPECT_EQ (e.background.getBounds(), row.background);
        EXPECT_EQ (e.releasePeakLED.getBounds(),
                   Rect (juce::roundToInt (318 * row.scale), row.ledRow, row.led, row.led));
        EXPECT_EQ (e.equalLoudLED.getWidth(), row.led);
        EXPECT_EQ (e.background.scale, row.scale);
        EXPECT_EQ (e.customLookAndFeel.scale, row.scale);
        EXPECT_EQ (e.captionLookAndFeel.scale, row.scale);
        EXPECT_EQ (e.reductionMeterDisplay.scale, row.scale);
        EXPECT_EQ (e.equalLoudLED.scale, row.scale);

        // The product's own selectors sit in the toolbar, left of help.
        EXPECT_LT (e.sidechainModeCombo.getRight(), e.helpButton.getX());
        EXPECT_EQ (e.stereoModeCombo.getX() - e.qualityButton.getX(), EditorSettings::scaled (56.0f, row.scale));

        // The page artwork is drawn once the curtain is gone.
        e.ticks (5);
        auto shot = guitest::snapshot (e);
        guitest::saveArtefact (shot, "productEditor" + juce::String (juce::roundToInt (row.scale * 100)));
        float brightest = 0.0f;
        for (int x = 0; x < row.w; x += 7)
            brightest = juce::jmax (brightest, guitest::brightness (shot, x, row.toolbar + row.h / 3));
        EXPECT_GT (brightest, 10.0f);
    }
}

TEST_F (ProductEditorLayout, WindowFollowsSetScaleAndReleaseLEDAtOneTwentyFive)
{
    Processor p;
    ProductEditor e (p);

    e.setScale (1.25f);
    EXPECT_EQ (e.getBounds().getWidth(), 918);
    EXPECT_EQ (e.releasePeakLED.getPosition(), juce::Point<int> (398, 220));
    EXPECT_EQ (storedValue ("ui_scale", "scale"), "1.25");

    e.setScale (1.3f);
    EXPECT_EQ (e.uiScale, 1.0f);
    EXPECT_EQ (e.getHeight(), 358);
    EXPECT_EQ (storedValue ("ui_scale", "scale"), "1.00");
}

TEST_F (ProductEditorLayout, TwentyOneCaptionsInOrderWithTheirBounds)
{
    Processor p;
    ProductEditor e (p);

    const char* expected[] = { "THRESHOLD",
                               "PEAK\nCREST",
                               "RATIO",
                               "SOFT\nKNEE",
                               "MAKEUP",
                               "ATTACK",
                               "RELEASE PEAK",
                               "RELEASE RMS",
                               "DRY\nMIX",
                               "WET\nDRY",
                               "FREQ",
                               "SLOPE",
                               "OUTPUT\nGAIN",
                               "DIFF",
                               "MODE",
                               "FREQ",
                               "AMT",
                               "SHAPE",
                               "STEREO SENSITIVITY",
                               "LOW FREQ RELAX",
                               "FREQUENCY DEPENDENT RATIO" };

    ASSERT_EQ (e.controlLabels.size(), 21);
    int labelChildren = 0;
    for (auto* c : e.getChildren())
        labelChildren += dynamic_cast<VantrellLabsBrevastoCEAudioProcessorEditor::ControlLabel*> (c) != nullptr;
    EXPECT_EQ (labelChildren, 21);

    for (int i = 0; i < 21; ++i)
    {
        EXPECT_EQ (e.controlLabels[i]->getText(), expected[i]) << i;
        EXPECT_EQ (e.controlLabels[i]->findColour (juce::Label::textColourId), juce::Colour (0xfff2f2f2));
    }

    EXPECT_EQ (e.controlLabels[10]->control, &e.scHPFreqSlider);
    EXPECT_EQ (e.controlLabels[15]->control, &e.fdrFreqSlider);

    using Rect = juce::Rectangle<int>;
    EXPECT_EQ (e.controlLabels[0]->getBounds(), Rect (136, 39, 90, 20));
    EXPECT_EQ (e.controlLabels[1]->getBounds(), Rect (220, 39, 72, 32));
    EXPECT_EQ (e.scHPSlopeSlider.getBounds(), Rect (50, 163, 65, 23));
    EXPECT_EQ (e.controlLabels[11]->getBounds(), Rect (11, 163, 41, 23));

    // At 1.5 two-line captions keep a 10 pixel margin, one-line ones scale it.
    e.setScale (1.5f);
    EXPECT_EQ (e.controlLabels[1]->getX(), e.peakCrestSlider.getX() - 10);
    EXPECT_EQ (e.controlLabels[1]->getHeight(), 48);
    EXPECT_EQ (e.controlLabels[0]->getX(), e.thresholdSlider.getX() - 15);

    // No button and no max-GR box carries a caption; the readout is no child.
    for (auto* label : e.controlLabels)
    {
        EXPECT_EQ (dynamic_cast<juce::Button*> (label->control), nullptr);
        EXPECT_NE (label->control, &e.maxGRSlider);
    }
    EXPECT_EQ (e.loudnessButton.getParentComponent(), nullptr);
}

TEST_F (ProductEditorLayout, KnobsSelectorsAndPads)
{
    Processor p;
    ProductEditor e (p);
    auto& threshold = p.getParam (thresholdParam);

    EXPECT_FLOAT_EQ (e.thresholdSlider.ruler.originPosition, threshold.toNormalised (threshold.getResetValue()));
    EXPECT_EQ (e.thresholdSlider.ruler.tickCount, 42);
    EXPECT_EQ (e.peakCrestSlider.ruler.tickCount, 36);
    EXPECT_EQ (e.attackSlider.ruler.originPosition, -1.0f);
    EXPECT_EQ (e.dryWetSlider.ruler.getParentComponent(), nullptr);
    EXPECT_EQ (e.thresholdSlider.ruler.getParentComponent(), &e.thresholdSlider);
    EXPECT_EQ (e.registeredSliders.size(), 17);
    EXPECT_EQ (e.peakCrestSlider.levelStart, 1.0f);

    EXPECT_EQ (e.fdrShapeCombo.getNumItems(), 5);
    EXPECT_EQ (e.fdrShapeCombo.getItemText (4), "EL Curve");
    EXPECT_EQ (e.stereoModeCombo.getItemText (1), "Stereo");
    EXPECT_EQ (e.sidechainModeCombo.getItemText (1), "EXT SC");
    EXPECT_EQ (e.scStereoLinkCombo.getItemText (1), "Advanced");

    EXPECT_FALSE (e.stereoSensitivityDisplay.xEnabled);
    auto& balance = p.getParam (keyStereoBalanceParam);
    EXPECT_DOUBLE_EQ (e.stereoSensitivityDisplay.defaultX, balance.toNormalised (balance.getResetValue()));
}

TEST_F (ProductEditorLayout, BackgroundDrawsTheFdrFrameOnlyWhenAsked)
{
    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        VantrellLabsBrevastoCEAudioProcessorEditor::Background b;
        b.scale = scale;
        b.setSize (1101, 495);

        auto draws = [&]
        {
            auto rec = guitest::record (1101, 495, [&] (juce::Graphics& g) { b.paint (g); });
            return rec.images;
        };

        b.fdrFrameVisible = false;
        auto without = draws();
        ASSERT_EQ (without.size(), 1u);
        EXPECT_EQ (without[0].width, juce::roundToInt (734 * scale));

        b.fdrFrameVisible = true;
        auto with = draws();
        ASSERT_EQ (with.size(), 2u);
        EXPECT_EQ (with[1].width, juce::roundToInt (280 * scale));
        if (scale == 1.0f)
        {
            EXPECT_EQ (with[1].transform.getTranslationX(), 149.0f);
        }
    }
}

//==============================================================================
class ProductEditorHelp : public edtest::EditorFixture
{
};

TEST_F (ProductEditorHelp, ThirtyTwoAreasAfterTheToolbarFollowingEditAndDryMode)
{
    Processor p;
    ProductEditor e (p);
    DynamicHelpOverlay overlay;

    auto ids = [&]
    {
        juce::StringArray a;
        for (auto& h : overlay.helpAreas)
            a.add (h.helpId);
        return a;
    };

    e.registerHelpAreas (&overlay);
    ASSERT_EQ (overlay.helpAreas.size(), 38u);
    e.registerHelpAreas (&overlay);
    ASSERT_EQ (overlay.helpAreas.size(), 38u);

    auto a = ids();
    EXPECT_EQ (a[6], "threshold");
    EXPECT_EQ (a[13], "dryMix");
    EXPECT_EQ (a[6 + 22], "attack");
    EXPECT_EQ (a[6 + 25], "releaseState");
    EXPECT_EQ (a[37], "sidechainModeCombo");

    const auto t = e.thresholdSlider.getBounds();
    EXPECT_EQ (overlay.helpAreas[6].area,
               juce::Rectangle<int> (t.getX(), t.getY() - 21, t.getWidth(), t.getHeight() + 28));
    EXPECT_EQ (overlay.helpAreas[6 + 25].area, e.releasePeakLED.getBounds().getUnion (e.releaseRMSLED.getBounds()));
    EXPECT_EQ (overlay.helpAreas[6 + 25].placement, 2);
    EXPECT_EQ (overlay.helpAreas[6 + 15].placement, 0); // quality

    // EDIT on and the dry mode "Dry Wet": rows 23 to 26 and row 8 follow.
    p.setParameterFromUi (fdrVisibleParam, 1.0f);
    p.setParameterFromUi (dryMixModeParam, 1.0f);
    e.tick();
    e.registerHelpAreas (&overlay);
    a = ids();
    EXPECT_EQ (overlay.helpAreas.size(), 38u);
    EXPECT_EQ (a[13], "dryWet");
    EXPECT_EQ (a[6 + 22], "fdrShape");
    EXPECT_EQ (a[6 + 25], "fdrDisplay");
    const auto shape = e.fdrShapeCombo.getBounds();
    EXPECT_EQ (overlay.helpAreas[6 + 22].area,
               juce::Rectangle<int> (shape.getX() - 35, shape.getY(), shape.getWidth() + 30, shape.getHeight()));

    // At 1.5 the margins stay in pixels.
    e.setScale (1.5f);
    e.registerHelpAreas (&overlay);
    EXPECT_EQ (overlay.helpAreas[6].area.getY(), e.thresholdSlider.getY() - 21);
}

TEST_F (ProductEditorHelp, HelpOverlayGetsTheAreasEveryTick)
{
    Processor p;
    ProductEditor e (p);
    e.helpOverlay = std::make_unique<DynamicHelpOverlay>();
    e.ticks (3);
    EXPECT_EQ (e.helpOverlay->helpAreas.size(), 38u);
}
