// The product editor's construction and layout at the three scales, its
// captions, background and help areas, on a real processor.

#include "editor/ProductEditorSupport.h"

#include "controls/UiScale.h"

#include <map>
#include <string>

using namespace ParameterTable;
using edtest::ProductEditor;
using Processor = VantrellLabsBrevastoCEAudioProcessor;

// Checks where the editor puts its controls, captions and artwork at scales 1.0, 1.25 and 1.5, and
// which help areas it registers, against tables of literal pixel values. The scale comes either
// from the stored setting, written before the editor is built, or from setScale on a living
// editor, and both paths must give the same layout. The separate help fixture further down works
// on a DynamicHelpOverlay that the editor fills. Parameter changes that alter the page need a tick
// before the result is read.
class ProductEditorLayout : public edtest::EditorFixture
{
};

TEST_F (ProductEditorLayout, MembersAtEveryScale)
{
    using Rect = juce::Rectangle<int>;
    // What is expected at one scale; h includes the toolbar, while the background rectangle starts
    // below it.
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

    // Worked at 1.25: the width is 734 x 1.25 = 917.5, rounded to 918, and the height 330 x 1.25 =
    // 412.5, rounded to 413, plus a toolbar of 35, which makes 448. The LED side of 26 x 1.25 =
    // 32.5 is expected as 32, not 33.
    const Row rows[] = {
        { "1.0", 1.0f, 734, 358, 28, { 146, 61, 70, 92 }, 124, { 0, 28, 734, 330 }, 26, 28 + 148 },
        { "1.25", 1.25f, 918, 448, 35, { 183, 76, 88, 115 }, 156, { 0, 35, 918, 413 }, 32, 35 + 185 },
        { "1.5", 1.5f, 1101, 537, 42, { 219, 92, 105, 138 }, 187, { 0, 42, 1101, 495 }, 39, 42 + 222 },
    };

    for (const auto& row : rows)
    {
        // The setting has to be in place before the editor is constructed, since the test does not
        // call setScale and still expects the stored scale.
        writeSettings ({ { "ui_scale", "scale", row.stored } });
        Processor p;
        ProductEditor e (p);
        SCOPED_TRACE (row.stored);

        // The base size stays unscaled and leaves the toolbar out: 330 here against a window
        // height of 358 at scale 1.0.
        EXPECT_EQ (e.baseWidth, 734);
        EXPECT_EQ (e.baseHeight, 330);
        EXPECT_EQ (e.uiScale, row.scale);
        EXPECT_EQ (e.getWidth(), row.w);
        EXPECT_EQ (e.getHeight(), row.h);
        EXPECT_EQ (e.toolbarHeight, row.toolbar);
        EXPECT_EQ (e.thresholdSlider.getBounds(), row.threshold);
        EXPECT_EQ (e.maxGRSlider.getY(), row.maxGRY);
        EXPECT_EQ (e.background.getBounds(), row.background);
        // At 1.25 the x position is 318 x 1.25 = 397.5, which rounds to 398.
        EXPECT_EQ (e.releasePeakLED.getBounds(),
                   Rect (juce::roundToInt (318 * row.scale), row.ledRow, row.led, row.led));
        EXPECT_EQ (e.equalLoudLED.getWidth(), row.led);
        // These objects keep a scale of their own for drawing, so a missed hand-over would leave
        // correct bounds with contents drawn at the wrong size.
        EXPECT_EQ (e.background.scale, row.scale);
        EXPECT_EQ (e.customLookAndFeel.scale, row.scale);
        EXPECT_EQ (e.captionLookAndFeel.scale, row.scale);
        EXPECT_EQ (e.reductionMeterDisplay.scale, row.scale);
        EXPECT_EQ (e.equalLoudLED.scale, row.scale);

        // The product's own selectors sit in the toolbar, left of help.
        EXPECT_LT (e.sidechainModeCombo.getRight(), e.helpButton.getX());
        // The distance is 56 scaled and rounded as a whole: 56, 70 and 84 pixels, as in 601 - 531
        // at 1.25.
        EXPECT_EQ (e.stereoModeCombo.getX() - e.qualityButton.getX(), UiScale::roundPx (56.0f, row.scale));

        // The page artwork is drawn once the curtain is gone.
        e.ticks (5);
        auto shot = guitest::snapshot (e);
        guitest::saveArtefact (shot, "productEditor" + juce::String (juce::roundToInt (row.scale * 100)));
        // Samples every seventh pixel along one row, a third of the window height below the
        // toolbar, which is y = 28 + 119 = 147 at scale 1.0. Taking the maximum means a single lit
        // pixel is enough, so dark artwork still passes while a black page does not.
        float brightest = 0.0f;
        for (int x = 0; x < row.w; x += 7)
            brightest = juce::jmax (brightest, guitest::brightness (shot, x, row.toolbar + row.h / 3));
        EXPECT_GT (brightest, 10.0f);

        // The FDR page with its frame, for people to look at.
        p.getParam (fdrVisibleParam).setNormalised (true, Parameter::allConsumers, 1.0f);
        // The page switch follows the parameter at the tick; without it the picture would still
        // show the release page. Nothing is asserted about this image.
        e.tick();
        guitest::saveArtefact (guitest::snapshot (e),
                               "productEditorFdrPage" + juce::String (juce::roundToInt (row.scale * 100)));
    }
}

namespace
{
/** Every laid-out member by name. */
std::map<std::string, juce::Component*> membersOf (VantrellLabsBrevastoCEAudioProcessorEditor& e)
{
    // The pointers refer to members of the editor passed in and are valid for its lifetime only,
    // which is why the caller builds a new map for each editor. A control added here needs a row
    // in the table of the next test, and the other way round.
    return {
        { "thresholdSlider", &e.thresholdSlider },
        { "peakCrestSlider", &e.peakCrestSlider },
        { "kneeSlider", &e.kneeSlider },
        { "maxGRSlider", &e.maxGRSlider },
        { "maxGROnButton", &e.maxGROnButton },
        { "ratioSlider", &e.ratioSlider },
        { "makeupSlider", &e.makeupSlider },
        { "dryMixSlider", &e.dryMixSlider },
        { "dryWetSlider", &e.dryWetSlider },
        { "attackSlider", &e.attackSlider },
        { "releasePeakSlider", &e.releasePeakSlider },
        { "releaseRMSSlider", &e.releaseRMSSlider },
        { "outGainSlider", &e.outGainSlider },
        { "loudnessButton", &e.loudnessButton },
        { "scHPSlopeSlider", &e.scHPSlopeSlider },
        { "scHPFreqSlider", &e.scHPFreqSlider },
        { "scStereoDiffSlider", &e.scStereoDiffSlider },
        { "scStereoLinkCombo", &e.scStereoLinkCombo },
        { "fdrShapeCombo", &e.fdrShapeCombo },
        { "fdrFreqSlider", &e.fdrFreqSlider },
        { "fdrAmountSlider", &e.fdrAmountSlider },
        { "stereoModeCombo", &e.stereoModeCombo },
        { "qualityButton", &e.qualityButton },
        { "sidechainModeCombo", &e.sidechainModeCombo },
        { "inertiaButton", &e.inertiaButton },
        { "invInertiaButton", &e.invInertiaButton },
        { "yinButton", &e.yinButton },
        { "yangButton", &e.yangButton },
        { "fdrActiveButton", &e.fdrActiveButton },
        { "fdrEditButton", &e.fdrEditButton },
        { "trimButton", &e.trimButton },
        { "loudnessCaption", &e.loudnessCaption },
        { "readyLabel", &e.readyLabel },
        { "deltaButton", &e.deltaButton },
        { "bypassButton", &e.bypassButton },
        { "reductionMeterDisplay", &e.reductionMeterDisplay },
        { "lowRelaxDisplay", &e.lowRelaxDisplay },
        { "stereoSensitivityDisplay", &e.stereoSensitivityDisplay },
        { "fdrDisplay", &e.fdrDisplay },
        { "releasePeakLED", &e.releasePeakLED },
        { "releaseRMSLED", &e.releaseRMSLED },
        { "equalLoudLED", &e.equalLoudLED },
        { "background", &e.background },
    };
}
} // namespace

TEST_F (ProductEditorLayout, EveryMemberAtEveryScale)
{
    using Rect = juce::Rectangle<int>;

    // Worked out from the layout table: floor (v x s + 0.5) plus the toolbar height.
    struct Row
    {
        // Has to match a key of membersOf exactly, as it is looked up with at(), which throws for
        // an unknown name.
        const char* name;
        // One rectangle per scale, in the order 1.0, 1.25, 1.5 used by the loop below.
        Rect at[3];
    };

    // Example for kneeSlider, whose y without the toolbar is 43: 43 x 1.25 + 0.5 floors to 54,
    // plus 35 gives 89, and 43 x 1.5 + 0.5 floors to 65, plus 42 gives 107. The selectors that sit
    // inside the toolbar get no such offset: their y of 3 becomes 4 and 5. The LED squares are the
    // exception in size, with 32 at 1.25 where other 26 pixel heights become 33.
    const Row table[] = {
        { "thresholdSlider", { { 146, 61, 70, 92 }, { 183, 76, 88, 115 }, { 219, 92, 105, 138 } } },
        { "peakCrestSlider", { { 230, 71, 52, 74 }, { 288, 89, 65, 93 }, { 345, 107, 78, 111 } } },
        { "kneeSlider", { { 296, 71, 52, 21 }, { 370, 89, 65, 26 }, { 444, 107, 78, 32 } } },
        { "maxGRSlider", { { 296, 124, 52, 21 }, { 370, 156, 65, 26 }, { 444, 187, 78, 32 } } },
        { "maxGROnButton", { { 295, 96, 54, 26 }, { 369, 121, 68, 33 }, { 442, 145, 81, 39 } } },
        { "ratioSlider", { { 361, 61, 70, 92 }, { 451, 76, 88, 115 }, { 542, 92, 105, 138 } } },
        { "makeupSlider", { { 576, 61, 70, 92 }, { 720, 76, 88, 115 }, { 864, 92, 105, 138 } } },
        { "dryMixSlider", { { 659, 71, 52, 74 }, { 824, 89, 65, 93 }, { 989, 107, 78, 111 } } },
        { "dryWetSlider", { { 659, 71, 52, 74 }, { 824, 89, 65, 93 }, { 989, 107, 78, 111 } } },
        { "attackSlider", { { 161, 200, 70, 92 }, { 201, 250, 88, 115 }, { 242, 300, 105, 138 } } },
        { "releasePeakSlider", { { 255, 200, 70, 92 }, { 319, 250, 88, 115 }, { 383, 300, 105, 138 } } },
        { "releaseRMSSlider", { { 345, 200, 70, 92 }, { 431, 250, 88, 115 }, { 518, 300, 105, 138 } } },
        { "outGainSlider", { { 585, 185, 52, 74 }, { 731, 231, 65, 93 }, { 878, 278, 78, 111 } } },
        { "loudnessButton", { { 584, 238, 52, 21 }, { 730, 297, 65, 26 }, { 876, 358, 78, 32 } } },
        { "scHPSlopeSlider", { { 50, 163, 65, 23 }, { 63, 204, 81, 29 }, { 75, 245, 98, 35 } } },
        { "scHPFreqSlider", { { 50, 187, 65, 23 }, { 63, 234, 81, 29 }, { 75, 281, 98, 35 } } },
        { "scStereoDiffSlider", { { 50, 295, 65, 23 }, { 63, 369, 81, 29 }, { 75, 443, 98, 35 } } },
        { "scStereoLinkCombo", { { 50, 319, 65, 23 }, { 63, 399, 81, 29 }, { 75, 479, 98, 35 } } },
        { "fdrShapeCombo", { { 189, 267, 56, 23 }, { 236, 334, 70, 29 }, { 284, 401, 84, 35 } } },
        { "fdrFreqSlider", { { 282, 267, 56, 23 }, { 353, 334, 70, 29 }, { 423, 401, 84, 35 } } },
        { "fdrAmountSlider", { { 373, 267, 56, 23 }, { 466, 334, 70, 29 }, { 560, 401, 84, 35 } } },
        { "stereoModeCombo", { { 480, 3, 55, 22 }, { 601, 4, 69, 28 }, { 718, 5, 83, 33 } } },
        { "qualityButton", { { 424, 3, 55, 22 }, { 531, 4, 69, 28 }, { 634, 5, 83, 33 } } },
        { "sidechainModeCombo", { { 536, 3, 55, 22 }, { 671, 4, 69, 28 }, { 803, 5, 83, 33 } } },
        { "inertiaButton", { { 261, 317, 56, 26 }, { 326, 396, 70, 33 }, { 392, 476, 84, 39 } } },
        { "invInertiaButton", { { 261, 317, 56, 26 }, { 326, 396, 70, 33 }, { 392, 476, 84, 39 } } },
        { "yinButton", { { 150, 317, 56, 26 }, { 188, 396, 70, 33 }, { 225, 476, 84, 39 } } },
        { "yangButton", { { 202, 317, 56, 26 }, { 253, 396, 70, 33 }, { 303, 476, 84, 39 } } },
        { "fdrActiveButton", { { 320, 317, 56, 26 }, { 400, 396, 70, 33 }, { 480, 476, 84, 39 } } },
        { "fdrEditButton", { { 372, 317, 56, 26 }, { 465, 396, 70, 33 }, { 558, 476, 84, 39 } } },
        { "trimButton", { { 654, 236, 56, 26 }, { 818, 295, 70, 33 }, { 981, 354, 84, 39 } } },
        { "loudnessCaption", { { 654, 156, 56, 66 }, { 818, 195, 70, 83 }, { 981, 234, 84, 99 } } },
        { "readyLabel", { { 670, 202, 42, 26 }, { 838, 253, 53, 33 }, { 1005, 303, 63, 39 } } },
        { "deltaButton", { { 582, 288, 56, 49 }, { 728, 360, 70, 61 }, { 873, 432, 84, 74 } } },
        { "bypassButton", { { 654, 288, 56, 49 }, { 818, 360, 70, 61 }, { 981, 432, 84, 74 } } },
        { "reductionMeterDisplay", { { 464, 48, 82, 285 }, { 580, 60, 103, 356 }, { 696, 72, 123, 428 } } },
        { "lowRelaxDisplay", { { 14, 111, 99, 48 }, { 18, 139, 124, 60 }, { 21, 167, 149, 72 } } },
        { "stereoSensitivityDisplay", { { 14, 243, 99, 48 }, { 18, 304, 124, 60 }, { 21, 365, 149, 72 } } },
        { "fdrDisplay", { { 154, 201, 269, 58 }, { 193, 251, 336, 73 }, { 231, 302, 404, 87 } } },
        { "releasePeakLED", { { 318, 176, 26, 26 }, { 398, 220, 32, 32 }, { 477, 264, 39, 39 } } },
        { "releaseRMSLED", { { 329, 176, 26, 26 }, { 412, 220, 32, 32 }, { 494, 264, 39, 39 } } },
        { "equalLoudLED", { { 652, 203, 26, 26 }, { 815, 254, 32, 32 }, { 978, 305, 39, 39 } } },
        { "background", { { 0, 28, 734, 330 }, { 0, 35, 918, 413 }, { 0, 42, 1101, 495 } } },
    };

    // The position in this array selects the column of the table, so the two orders must stay the
    // same.
    const char* stored[] = { "1.0", "1.25", "1.5" };

    for (int k = 0; k < 3; ++k)
    {
        writeSettings ({ { "ui_scale", "scale", stored[k] } });
        Processor p;
        ProductEditor e (p);
        auto members = membersOf (e);
        // Catches a control that was added to the map without a row here, which the loop over the
        // table would not notice.
        ASSERT_EQ (members.size(), std::size (table));

        for (const auto& row : table)
            EXPECT_EQ (members.at (row.name)->getBounds(), row.at[k]) << row.name << " at " << stored[k];
    }
}

TEST_F (ProductEditorLayout, WindowFollowsSetScaleAndReleaseLEDAtOneTwentyFive)
{
    Processor p;
    ProductEditor e (p);

    // Rescales an editor that is already built; the width and the LED position must equal those of
    // an editor constructed at 1.25.
    e.setScale (1.25f);
    EXPECT_EQ (e.getBounds().getWidth(), 918);
    EXPECT_EQ (e.releasePeakLED.getPosition(), juce::Point<int> (398, 220));
    // Changing the scale also writes the setting, so the next editor opens at the same size.
    EXPECT_EQ (storedValue ("ui_scale", "scale"), "1.25");

    // 1.3 is not one of the three scales. It falls back to 1.0 rather than to the nearest one,
    // 1.25, and the fallback is what gets stored.
    e.setScale (1.3f);
    EXPECT_EQ (e.uiScale, 1.0f);
    EXPECT_EQ (e.getHeight(), 358);
    EXPECT_EQ (storedValue ("ui_scale", "scale"), "1.00");
}

TEST_F (ProductEditorLayout, TwentyOneCaptionsInOrderWithTheirBounds)
{
    Processor p;
    ProductEditor e (p);

    // The order matters, because the checks below address captions by index: 10 is the first
    // "FREQ" and 15 the second.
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

    // Fatal on mismatch, because the loops below index the array up to 20.
    ASSERT_EQ (e.controlLabels.size(), 21);
    int labelChildren = 0;
    // Counts the captions among the editor's direct children. The total proves that the listed
    // labels have been added to the editor and that no extra one is there.
    for (auto* c : e.getChildren())
        labelChildren += dynamic_cast<VantrellLabsBrevastoCEAudioProcessorEditor::ControlLabel*> (c) != nullptr;
    EXPECT_EQ (labelChildren, 21);

    for (int i = 0; i < 21; ++i)
    {
        EXPECT_EQ (e.controlLabels[i]->getText(), expected[i]) << i;
        EXPECT_EQ (e.controlLabels[i]->findColour (juce::Label::textColourId), juce::Colour (0xfff2f2f2));
    }

    // Two captions read "FREQ", so the text cannot tell them apart; the attached control does.
    EXPECT_EQ (e.controlLabels[10]->control, &e.scHPFreqSlider);
    EXPECT_EQ (e.controlLabels[15]->control, &e.fdrFreqSlider);

    using Rect = juce::Rectangle<int>;
    // Follows from the knob at (146, 61), 70 wide: the caption starts 10 pixels further left, is
    // 20 wider, and ends at y 59, just above the knob. The two-line caption in the next check is
    // 32 high and ends at 71, exactly where its knob begins.
    EXPECT_EQ (e.controlLabels[0]->getBounds(), Rect (136, 39, 90, 20));
    EXPECT_EQ (e.controlLabels[1]->getBounds(), Rect (220, 39, 72, 32));
    EXPECT_EQ (e.scHPSlopeSlider.getBounds(), Rect (50, 163, 65, 23));
    // A side caption takes y and height from its control and sits to the left of it, here reaching
    // from x 11 to 52.
    EXPECT_EQ (e.controlLabels[11]->getBounds(), Rect (11, 163, 41, 23));

    // At 1.5 two-line captions keep a 10 pixel margin, one-line ones scale it.
    e.setScale (1.5f);
    EXPECT_EQ (e.controlLabels[1]->getX(), e.peakCrestSlider.getX() - 10);
    // The height does scale, 32 x 1.5 = 48, unlike the margin of the same caption.
    EXPECT_EQ (e.controlLabels[1]->getHeight(), 48);
    EXPECT_EQ (e.controlLabels[0]->getX(), e.thresholdSlider.getX() - 15);

    // No button and no max-GR box carries a caption; the readout is no child.
    for (auto* label : e.controlLabels)
    {
        EXPECT_EQ (dynamic_cast<juce::Button*> (label->control), nullptr);
        EXPECT_NE (label->control, &e.maxGRSlider);
    }
    // The button has bounds in the layout table, but without a parent the editor does not display
    // it.
    EXPECT_EQ (e.loudnessButton.getParentComponent(), nullptr);
}

TEST_F (ProductEditorLayout, KnobsSelectorsAndPads)
{
    Processor p;
    ProductEditor e (p);
    auto& threshold = p.getParam (thresholdParam);

    // The ruler starts at the parameter's reset value, converted to the 0 to 1 range in which the
    // slider position is expressed.
    EXPECT_FLOAT_EQ (e.thresholdSlider.ruler.originPosition, threshold.toNormalised (threshold.getResetValue()));
    EXPECT_EQ (e.thresholdSlider.ruler.tickCount, 42);
    EXPECT_EQ (e.peakCrestSlider.ruler.tickCount, 36);
    // A position of -1 lies outside the normalised range, so it cannot be mistaken for a point on
    // the scale.
    EXPECT_EQ (e.attackSlider.ruler.originPosition, -1.0f);
    // A ruler exists for this slider too, but it is not attached to anything, whereas the
    // threshold ruler is a child of its slider.
    EXPECT_EQ (e.dryWetSlider.ruler.getParentComponent(), nullptr);
    EXPECT_EQ (e.thresholdSlider.ruler.getParentComponent(), &e.thresholdSlider);
    // Equals the number of sliders in membersOf: twelve main knobs and boxes, three in the
    // sidechain column and two on the FDR page.
    EXPECT_EQ (e.registeredSliders.size(), 17);
    EXPECT_EQ (e.peakCrestSlider.levelStart, 1.0f);

    EXPECT_EQ (e.fdrShapeCombo.getNumItems(), 5);
    EXPECT_EQ (e.fdrShapeCombo.getItemText (4), "EL Curve");
    EXPECT_EQ (e.stereoModeCombo.getItemText (1), "Stereo");
    EXPECT_EQ (e.sidechainModeCombo.getItemText (1), "EXT SC");
    EXPECT_EQ (e.scStereoLinkCombo.getItemText (1), "Advanced");

    // The x axis cannot be dragged, yet it still needs a default, taken from the reset value of
    // the balance parameter.
    EXPECT_FALSE (e.stereoSensitivityDisplay.xEnabled);
    auto& balance = p.getParam (keyStereoBalanceParam);
    EXPECT_DOUBLE_EQ (e.stereoSensitivityDisplay.defaultX, balance.toNormalised (balance.getResetValue()));
}

TEST_F (ProductEditorLayout, BackgroundDrawsTheFdrFrameOnlyWhenAsked)
{
    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        // The background is tested on its own, without an editor or a processor, so its scale,
        // size and frame flag must be set by hand.
        VantrellLabsBrevastoCEAudioProcessorEditor::Background b;
        b.scale = scale;
        // The size stays at that of the 1.5 layout for all three scales, which shows that the
        // drawn width comes from the scale and not from the component's bounds.
        b.setSize (1101, 495);

        auto draws = [&]
        {
            // Records the drawing calls instead of rendering pixels, so the number, size and
            // position of the images can be checked directly.
            auto rec = guitest::record (1101, 495, [&] (juce::Graphics& g) { b.paint (g); });
            return rec.images;
        };

        b.fdrFrameVisible = false;
        auto without = draws();
        // Fatal on mismatch, since the next line reads the first entry.
        ASSERT_EQ (without.size(), 1u);
        EXPECT_EQ (without[0].width, juce::roundToInt (734 * scale));

        b.fdrFrameVisible = true;
        auto with = draws();
        ASSERT_EQ (with.size(), 2u);
        // The frame is drawn second and so lies over the page. Its width is 280, 350 or 420 pixels
        // for the three scales.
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

    // Reads the overlay afresh at each call; the array it returns is a copy and has to be fetched
    // again after a new registration.
    auto ids = [&]
    {
        juce::StringArray a;
        for (auto& h : overlay.helpAreas)
            a.add (h.helpId);
        return a;
    };

    e.registerHelpAreas (&overlay);
    ASSERT_EQ (overlay.helpAreas.size(), 38u);
    // Registering again on the same overlay must replace the list. Appending would give 76
    // entries.
    e.registerHelpAreas (&overlay);
    ASSERT_EQ (overlay.helpAreas.size(), 38u);

    auto a = ids();
    // The first six areas belong to the toolbar, so product row n is at index 5 + n: row 1 is at
    // 6, row 8 at 13 and row 23 at 28.
    EXPECT_EQ (a[6], "threshold");
    EXPECT_EQ (a[13], "dryMix");
    EXPECT_EQ (a[6 + 22], "attack");
    EXPECT_EQ (a[6 + 25], "releaseState");
    EXPECT_EQ (a[37], "sidechainModeCombo");

    const auto t = e.thresholdSlider.getBounds();
    // The area starts 21 pixels above the knob to take in the caption, and as the height grows by
    // 28 it also reaches 7 pixels below. At scale 1.0 that is y 40 and height 120.
    EXPECT_EQ (overlay.helpAreas[6].area,
               juce::Rectangle<int> (t.getX(), t.getY() - 21, t.getWidth(), t.getHeight() + 28));
    // One help area covers both release LEDs: x 318 and 329, each 26 wide, join to a rectangle 37
    // wide.
    EXPECT_EQ (overlay.helpAreas[6 + 25].area, e.releasePeakLED.getBounds().getUnion (e.releaseRMSLED.getBounds()));
    EXPECT_EQ (overlay.helpAreas[6 + 25].placement, 2);
    EXPECT_EQ (overlay.helpAreas[6 + 15].placement, 0); // quality

    // EDIT on and the dry mode "Dry Wet": rows 23 to 26 and row 8 follow.
    p.setParameterFromUi (fdrVisibleParam, 1.0f);
    p.setParameterFromUi (dryMixModeParam, 1.0f);
    // The editor takes over the page and the dry mode at the tick, so registering before it could
    // still describe the old controls.
    e.tick();
    e.registerHelpAreas (&overlay);
    a = ids();
    // The FDR rows take the places of the release rows instead of being added to them, which keeps
    // the total and the later indices fixed.
    EXPECT_EQ (overlay.helpAreas.size(), 38u);
    EXPECT_EQ (a[13], "dryWet");
    EXPECT_EQ (a[6 + 22], "fdrShape");
    EXPECT_EQ (a[6 + 25], "fdrDisplay");
    const auto shape = e.fdrShapeCombo.getBounds();
    // Starts 35 pixels to the left to include the caption, but is only 30 wider, so its right edge
    // ends 5 pixels before that of the control.
    EXPECT_EQ (overlay.helpAreas[6 + 22].area,
               juce::Rectangle<int> (shape.getX() - 35, shape.getY(), shape.getWidth() + 30, shape.getHeight()));

    // At 1.5 the margins stay in pixels.
    e.setScale (1.5f);
    e.registerHelpAreas (&overlay);
    // Scaled, the margin of 21 would be 31.5 pixels; it has to remain 21.
    EXPECT_EQ (overlay.helpAreas[6].area.getY(), e.thresholdSlider.getY() - 21);
}

TEST_F (ProductEditorHelp, HelpOverlayGetsTheAreasEveryTick)
{
    Processor p;
    ProductEditor e (p);
    // Gives the editor an overlay without going through the help button, so the areas can only
    // come from the ticks.
    e.helpOverlay = std::make_unique<DynamicHelpOverlay>();
    // Three ticks rather than one, because a tick that appended would leave more than 38 entries.
    e.ticks (3);
    EXPECT_EQ (e.helpOverlay->helpAreas.size(), 38u);
}

TEST_F (ProductEditorHelp, EveryRowOnBothPages)
{
    // At 1.25 a margin that was scaled by mistake would differ from the fixed one, which scale 1.0
    // could not reveal.
    writeSettings ({ { "ui_scale", "scale", "1.25" } });
    Processor p;
    ProductEditor e (p);
    DynamicHelpOverlay overlay;

    // Describes an expected area as its control's bounds plus four offsets. A null control stands
    // for the release LED pair, which has no single component.
    struct Row
    {
        const char* id;
        juce::Component* control;
        int dx, dy, dw, dh; // pixels at every scale
        int placement;
    };

    // The top rises by the first number and the height grows by the second, so the difference is
    // what extends below the control: 21 and 28 leave 7 pixels, 27 and 36 leave 9.
    const auto knob = [] (const char* id, juce::Component& c, int above, int extra, int placement = -1)
    { return Row { id, &c, 0, -above, 0, extra, placement }; };
    // Moves the left edge out by 60 and widens by the same amount, so the right edge stays on the
    // control while the caption at its left is covered.
    const auto side = [] (const char* id, juce::Component& c) { return Row { id, &c, -60, 0, 60, 0, -1 }; };
    const auto bounds = [] (const char* id, juce::Component& c, int placement)
    { return Row { id, &c, 0, 0, 0, 0, placement }; };
    const auto fdrControl = [] (const char* id, juce::Component& c) { return Row { id, &c, -35, 0, 30, 0, 0 }; };

    // The order of these 22 rows is part of the expectation, since areas are compared by index.
    // "dryMix" is right here because this test leaves the dry mode at its initial value.
    const std::vector<Row> head = {
        knob ("threshold", e.thresholdSlider, 21, 28),
        knob ("ratio", e.ratioSlider, 21, 28),
        knob ("peakCrest", e.peakCrestSlider, 27, 36),
        knob ("knee", e.kneeSlider, 27, 36),
        bounds ("maxGR", e.maxGRSlider, -1),
        bounds ("maxGROn", e.maxGROnButton, -1),
        knob ("makeup", e.makeupSlider, 23, 28),
        knob ("dryMix", e.dryMixSlider, 21, 28),
        knob ("outGain", e.outGainSlider, 21, 28),
        side ("scHPSlope", e.scHPSlopeSlider),
        side ("scHPFreq", e.scHPFreqSlider),
        side ("scStereoDiff", e.scStereoDiffSlider),
        side ("scStereoLink", e.scStereoLinkCombo),
        bounds ("bypass", e.bypassButton, -1),
        bounds ("delta", e.deltaButton, -1),
        bounds ("quality", e.qualityButton, 0),
        knob ("gainReduction", e.reductionMeterDisplay, 24, 32),
        bounds ("inertia", e.inertiaButton, 0),
        bounds ("yin", e.yinButton, 0),
        bounds ("yang", e.yangButton, 0),
        bounds ("fdrActive", e.fdrActiveButton, 0),
        bounds ("fdrEdit", e.fdrEditButton, 0),
    };
    // Has four rows like the FDR page below, so the six rows of the tail keep their numbers 27 to
    // 32 whichever page is shown.
    const std::vector<Row> releasePage = {
        knob ("attack", e.attackSlider, 21, 28, 2),
        knob ("releasePeak", e.releasePeakSlider, 21, 28, 2),
        knob ("releaseRMS", e.releaseRMSSlider, 21, 28, 2),
        Row { "releaseState", nullptr, 0, 0, 0, 0, 2 }, // both release LEDs
    };
    const std::vector<Row> fdrPage = {
        fdrControl ("fdrShape", e.fdrShapeCombo),
        fdrControl ("fdrFreq", e.fdrFreqSlider),
        fdrControl ("fdrAmount", e.fdrAmountSlider),
        bounds ("fdrDisplay", e.fdrDisplay, 0),
    };
    const std::vector<Row> tail = {
        bounds ("lowRelaxDisplay", e.lowRelaxDisplay, -1),
        bounds ("stereoSensitivityDisplay", e.stereoSensitivityDisplay, -1),
        bounds ("elTrim", e.trimButton, -1),
        Row { "elLED", &e.equalLoudLED, 0, -12, 40, 16, -1 },
        bounds ("stereoMode", e.stereoModeCombo, 0),
        bounds ("sidechainModeCombo", e.sidechainModeCombo, 0),
    };

    // Both passes use the same editor and overlay, so the second also proves that the release rows
    // disappear when the page changes.
    for (bool fdrPageShown : { false, true })
    {
        SCOPED_TRACE (fdrPageShown ? "FDR page" : "release page");
        p.setParameterFromUi (fdrVisibleParam, fdrPageShown ? 1.0f : 0.0f);
        e.tick();
        e.registerHelpAreas (&overlay);

        std::vector<Row> rows = head;
        const auto& page = fdrPageShown ? fdrPage : releasePage;
        rows.insert (rows.end(), page.begin(), page.end());
        rows.insert (rows.end(), tail.begin(), tail.end());
        ASSERT_EQ (rows.size(), 32u);
        // Fatal on mismatch, because the loop below reads the areas by index without a further
        // check.
        ASSERT_EQ (overlay.helpAreas.size(), 6u + 32u);

        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto& row = rows[i];
            const auto& area = overlay.helpAreas[6 + i];
            juce::Rectangle<int> expected;

            if (row.control == nullptr)
                expected = e.releasePeakLED.getBounds().getUnion (e.releaseRMSLED.getBounds());
            else
            {
                const auto b = row.control->getBounds();
                expected = { b.getX() + row.dx, b.getY() + row.dy, b.getWidth() + row.dw, b.getHeight() + row.dh };
            }

            // The message counts rows from 1, in line with the row numbers used in the comments
            // above.
            EXPECT_EQ (area.helpId, row.id) << "row " << i + 1;
            EXPECT_EQ (area.area, expected) << row.id;
            EXPECT_EQ (area.placement, row.placement) << row.id;
        }
    }
}
