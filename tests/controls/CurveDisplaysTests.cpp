/*
 * Checks two curve displays, one for low-relax values in dB and one for FDR slopes, from their
 * setup through layout and scaling to the painted result. Each display holds a plot, which holds a
 * curve layer. Bounds and scale fix the plot area, line width and offsets, then setCurveData gives
 * the layer its points and the curve becomes visible. Labels are checked by recording the text
 * that paint draws, curves by looking for blue pixels in a snapshot. The tables supply frequencies
 * that span each layer's x range.
 */
#include "controls/CurveDisplays.h"
#include "controls/WidgetTestSupport.h"

#include <cmath>

using widgettest::mouseAt;

namespace
{
using widgettest::scales;

using widgettest::scaled;

/** The editor's 90 low-relax frequencies: 10 * 10^(k / 40). */
struct LowRelaxTable
{
    LowRelaxTable()
    {
        // There are 40 points per decade, and the last, k = 89, gives about 1678.8, next to the
        // layer's xMax of 1678. The divisor must stay a double: integer division would repeat each
        // frequency 40 times.
        for (int k = 0; k < 90; ++k)
            hz[k] = 10.0 * std::pow (10.0, k / 40.0);
    }
    double hz[90];
};

/** The editor's 123 FDR frequencies: 10^(1.3 + k / 40). */
struct FdrTable
{
    FdrTable()
    {
        // Runs from about 19.95 at k = 0 to 10^4.35 = 22387.21 at k = 122, which is the layer's
        // xMax.
        for (int k = 0; k < 123; ++k)
            hz[k] = std::pow (10.0, 1.3 + k / 40.0);
    }
    double hz[123];
};

const LowRelaxTable& lowRelaxTable()
{
    // Built on the first call and kept until the program ends, so the arrays can be passed on by
    // pointer.
    static const LowRelaxTable t;
    return t;
}

const FdrTable& fdrTable()
{
    static const FdrTable t;
    return t;
}

// Accepts the line colour 0xff0582ff, with red 5 and blue 255, and rejects white because of its
// red. Thresholds rather than equality leave room for blended edge pixels.
bool isBlue (juce::Colour c) { return c.getBlue() > 150 && c.getRed() < 80; }

class CurveDisplaysTest : public guitest::GuiTest
{
};
} // namespace

TEST_F (CurveDisplaysTest, LowRelaxSetup)
{
    LowRelaxDisplay d;
    const auto& layer = d.curveLayer;
    EXPECT_EQ (layer.yMin, -48.0f);
    EXPECT_EQ (layer.yMax, 0.0f);
    EXPECT_EQ (layer.xMin, 10.0f);
    EXPECT_EQ (layer.xMax, 1678.0f);
    EXPECT_FALSE (layer.centred);
    EXPECT_TRUE (layer.negated);
    EXPECT_EQ (layer.interpolationMode, 4);
    EXPECT_TRUE (layer.interpolate);
    EXPECT_EQ (layer.fadeLeft, 0) << "the layout comes with resized";
    EXPECT_EQ (d.plot.layers.size(), 1);
    EXPECT_EQ (d.plot.getParentComponent(), &d);
    EXPECT_TRUE (d.plot.isVisible());
    EXPECT_FALSE (layer.isVisible()) << "hidden until the first curve";
    EXPECT_NE (d.getCachedComponentImage(), nullptr) << "buffered";

    // Both start as true, so the check fails unless the call really writes false. With clicks
    // passing through the plot, the mouse reaches the display that handles the drag.
    bool self = true, children = true;
    d.plot.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
}

TEST_F (CurveDisplaysTest, FdrSetup)
{
    FdrDisplay d;
    const auto& layer = d.curveLayer;
    EXPECT_EQ (layer.yMin, 0.0f);
    EXPECT_EQ (layer.yMax, 1.16f);
    EXPECT_EQ (layer.xMin, 20.0f);
    EXPECT_EQ (layer.xMax, 22387.21f);
    EXPECT_FALSE (layer.centred);
    EXPECT_FALSE (layer.negated);
    EXPECT_EQ (layer.yOffset, 1.0f);
    EXPECT_EQ (layer.interpolationMode, 4);
    EXPECT_EQ (layer.fadeLeft, 20) << "layout reset at construction";
    EXPECT_EQ (layer.fadeRight, 20);
    EXPECT_EQ (d.getCachedComponentImage(), nullptr) << "not buffered";
}

TEST_F (CurveDisplaysTest, LowRelaxLayoutAt240By80)
{
    LowRelaxDisplay d;
    d.setBounds (0, 0, 240, 80);
    // The margins are 5 left, 4 right, 1 above and 15 below: 240 - 9 = 231 and 80 - 16 = 64.
    EXPECT_EQ (d.plotArea, juce::Rectangle<float> (5.0f, 1.0f, 231.0f, 64.0f));
    EXPECT_EQ (d.plot.getBounds(), juce::Rectangle<int> (5, 1, 231, 64));
    EXPECT_EQ (d.curveLayer.getBounds(), juce::Rectangle<int> (0, 0, 231, 64));
    // The box is 40 wide and centred on the label's column: 5 + 71 - 20 = 56. Its top lies 4 above
    // the plot's bottom edge at 65.
    EXPECT_EQ (d.labelBox (0), juce::Rectangle<int> (56, 61, 40, 20));
    EXPECT_EQ (curveLabelColumn (231.0f, LowRelaxDisplay::labelFractions[0]), 71);

    const auto texts = widgettest::textsDrawn (240, 80, [&] (juce::Graphics& g) { d.paint (g); });
    ASSERT_EQ (texts.size(), 2u) << "labels drawn before any data";
    const auto* fifty = widgettest::findText (texts, "50");
    ASSERT_NE (fifty, nullptr);
    EXPECT_NEAR ((fifty->left + fifty->right) / 2.0f, 76.0f, 3.0f) << "centred on column 5 + 71";
    EXPECT_GT (fifty->baseline, 61.0f);
    EXPECT_LT (fifty->baseline, 81.0f);
    EXPECT_EQ (fifty->height, 15.0f);
    EXPECT_EQ (fifty->colour, juce::Colours::white);
    EXPECT_NE (widgettest::findText (texts, "500"), nullptr);
}

TEST_F (CurveDisplaysTest, LineWidthAndOffsetByScale)
{
    struct Row
    {
        float s;
        float width, offset;
    };
    // The width is 2 * s rounded, so 2.5 becomes 3. The offset is not plain -8 * s: 1.25 gives
    // -10, but 1.5 gives -13 rather than -12.
    const Row rows[] = { { 1.0f, 2.0f, -8.0f }, { 1.25f, 3.0f, -10.0f }, { 1.5f, 3.0f, -13.0f } };

    for (const auto& row : rows)
    {
        LowRelaxDisplay low;
        low.setBounds (0, 0, 99, 48);
        low.setScale (row.s);
        EXPECT_EQ (low.curveLayer.lineThickness, row.width) << row.s;
        EXPECT_EQ (low.curveLayer.yOffset, row.offset) << row.s;
        EXPECT_EQ (low.curveLayer.lineColour, juce::Colour (0xff0582ff));
        EXPECT_EQ (low.curveLayer.fadeLeft, 20);

        FdrDisplay fdr;
        fdr.setBounds (0, 0, 269, 58);
        fdr.setScale (row.s);
        EXPECT_EQ (fdr.curveLayer.lineThickness, row.width) << row.s;
        // Unlike the low-relax offset, this one stays at 1 whatever the scale in the table.
        EXPECT_EQ (fdr.curveLayer.yOffset, 1.0f);
        EXPECT_EQ (fdr.curveLayer.lineColour, juce::Colour (0xff0582ff));
    }
}

TEST_F (CurveDisplaysTest, LayoutKeepsTheDirtyFlagForTheOwner)
{
    LowRelaxDisplay d;
    d.setBounds (0, 0, 99, 48);
    d.setScale (1.25f);
    EXPECT_TRUE (d.scaleDirty);
    // Clears the flag as the owner would after handling the new scale. If resized set it again, a
    // mere layout would look like a scale change.
    d.scaleDirty = false;
    d.resized();
    EXPECT_FALSE (d.scaleDirty) << "laying out again does not mark it dirty";
}

TEST_F (CurveDisplaysTest, SmallDisplayGetsAnEmptyPlotAndStillItsLabels)
{
    LowRelaxDisplay d;
    // Smaller than the margins of 9 across and 16 down, so both plot sizes would be negative and
    // must be clamped to 0.
    d.setBounds (0, 0, 6, 10);
    EXPECT_EQ (d.plotArea.getWidth(), 0.0f);
    EXPECT_EQ (d.plotArea.getHeight(), 0.0f);
    const auto texts = widgettest::textsDrawn (60, 40, [&] (juce::Graphics& g) { d.paint (g); });
    EXPECT_FALSE (texts.empty());
}

TEST_F (CurveDisplaysTest, LowRelaxCurveLiesWhereTheValueSays)
{
    LowRelaxDisplay d;
    d.setBounds (0, 0, 240, 80);
    double values[90];
    // A flat curve has the same height in all columns, so the column probed below does not matter.
    std::fill (std::begin (values), std::end (values), -24.0);

    // Taken before the data is set, to prove that blue pixels found later come from the curve and
    // not from the background or labels.
    const auto empty = guitest::snapshot (d);
    EXPECT_EQ (widgettest::countPixels (empty, empty.getBounds(), isBlue), 0) << "no curve before data";

    ASSERT_TRUE (d.curveLayer.setCurveData (lowRelaxTable().hz, values, 90));
    const auto image = guitest::snapshot (d);
    // Plot height 64: -24 dB is p = 32 - 8 + 1 ... negated: 39, line at 38 in the
    // plot, 39 in the display.
    EXPECT_TRUE (isBlue (image.getPixelAt (120, 39))) << guitest::describe (image.getPixelAt (120, 39));
    EXPECT_FALSE (isBlue (image.getPixelAt (120, 43)));
    EXPECT_FALSE (isBlue (image.getPixelAt (120, 35)));
}

TEST_F (CurveDisplaysTest, FdrLabels)
{
    for (float s : scales)
    {
        FdrDisplay d;
        d.setScale (s);
        d.setBounds (0, 0, scaled (269.0f, s), scaled (58.0f, s));

        const auto texts =
            widgettest::textsDrawn (d.getWidth(), d.getHeight(), [&] (juce::Graphics& g) { d.paint (g); });
        for (const char* text : { "100", "1k", "10k" })
        {
            const auto* t = widgettest::findText (texts, text);
            ASSERT_NE (t, nullptr) << text << " at " << s;
            EXPECT_EQ (t->colour, juce::Colour (0xffffffff)) << text;
            EXPECT_FLOAT_EQ (t->height, 15.0f * s) << text;
        }
        for (const char* text : { "1:1", "2:1", "7:1" })
        {
            const auto* t = widgettest::findText (texts, text);
            ASSERT_NE (t, nullptr) << text << " at " << s;
            // Alpha 0xcc is 204 of 255, so the ratio labels are white at 80 percent while the
            // frequency labels are opaque.
            EXPECT_EQ (t->colour, juce::Colour (0xccffffff)) << text;
            // At scale 1 this is 22 - 16 = 6, the left edge of the ratio label boxes checked
            // below.
            EXPECT_NEAR (t->left, (float) ((int) d.plotArea.getX() - scaled (16.0f, s)), 2.0f)
                << text << " left-justified";
        }

        // The 1k label sits on the column of 1 kHz.
        const float fraction = (std::log10 (1000.0f) - 1.30103f) / 3.0489697f;
        // The fraction is the logarithmic position between xMin and xMax: 1.30103 is log10 of 20,
        // and 3.0489697 is log10 of 22387.21 less that. For 1 kHz it comes to about 0.557 of the
        // plot's width.
        const float column = d.plotArea.getX() + (float) curveLabelColumn (d.plotArea.getWidth(), fraction);
        // Cannot be null here, since the loop above ends the test when "1k" is missing.
        const auto* k1 = widgettest::findText (texts, "1k");
        EXPECT_NEAR ((k1->left + k1->right) / 2.0f, column, 4.0f * s);
    }

    FdrDisplay d;
    d.setBounds (0, 0, 269, 58);
    EXPECT_EQ (d.plotArea, juce::Rectangle<float> (22.0f, 6.0f, 244.0f, 43.0f));
    EXPECT_EQ (d.ratioLabelBox (0), juce::Rectangle<int> (6, 1, 40, 20));
    EXPECT_EQ (d.ratioLabelBox (2), juce::Rectangle<int> (6, 29, 40, 20));
    // The plot ends at 6 + 43 = 49, and half the box height of 20 centres the label on that edge.
    EXPECT_EQ (d.frequencyLabelBox (0).getY(), 49 - 10);
    // The box starts 19 left of its column here, against 20 in the low-relax display.
    EXPECT_EQ (d.frequencyLabelBox (0).getX(), 22 + curveLabelColumn (244.0f, (2.0f - 1.30103f) / 3.0489697f) - 19);
    EXPECT_EQ (FdrDisplay::frequencyLabelText (2), "10k");
}

TEST_F (CurveDisplaysTest, FdrCurveIsDrawnAtItsRatio)
{
    FdrDisplay d;
    d.setBounds (0, 0, 269, 58);
    double slopes[123];
    std::fill (std::begin (slopes), std::end (slopes), 0.5); // 2:1 everywhere
    ASSERT_TRUE (d.curveLayer.setCurveData (fdrTable().hz, slopes, 123));

    // Plot 43 high over 0 .. 1.16: 0.5 is p = 0.5 * 43 / 1.16 + 1 + 1, line at p - 1.
    const float line = 6.0f + 0.5f * 43.0f / 1.16f + 1.0f;
    const auto image = guitest::snapshot (d);
    EXPECT_TRUE (isBlue (image.getPixelAt (140, (int) line))) << guitest::describe (image.getPixelAt (140, (int) line));
    EXPECT_FALSE (isBlue (image.getPixelAt (140, (int) line + 4)));
}

TEST_F (CurveDisplaysTest, SetLineDoesNotRecomputeWithoutAChange)
{
    LowRelaxDisplay d;
    d.setBounds (0, 0, 99, 48);
    double values[90];
    std::fill (std::begin (values), std::end (values), -12.0);
    d.curveLayer.setCurveData (lowRelaxTable().hz, values, 90);

    // Attached after the data is set, so the repaints caused by showing the curve are not
    // recorded. Laying out again at the same size and scale sets the same line values, and a
    // recompute would add a second area.
    widgettest::RepaintProbe probe (d);
    d.resized();
    ASSERT_EQ (probe.areas.size(), 1u) << "only the whole-layer repaint of the layout";
    EXPECT_EQ (probe.areas[0], d.plot.getBounds());
}

TEST_F (CurveDisplaysTest, DragMovesBothValuesAndDoubleClickResetsBoth)
{
    FdrDisplay d;
    d.setBounds (0, 0, 269, 58);
    d.valueX = 0.2;
    d.valueY = 0.2;
    d.defaultX = 0.5;
    d.defaultY = 0.75;

    d.mouseDown (mouseAt (d, 10.0f, 30.0f, widgettest::left));
    // 40 pixels right adds 0.2 to x, and 20 pixels up adds 0.1 to y: 200 pixels cover a full unit
    // on both axes, and y grows upwards although screen coordinates grow downwards.
    d.mouseDrag (mouseAt (d, 50.0f, 10.0f, widgettest::left));
    EXPECT_NEAR (d.valueX, 0.4, 1e-6);
    EXPECT_NEAR (d.valueY, 0.3, 1e-6);

    // The defaults differ from each other and from the dragged values, so swapping the axes or
    // resetting just one would show.
    d.mouseDoubleClick (mouseAt (d, 50.0f, 10.0f, widgettest::left));
    EXPECT_NEAR (d.valueX, 0.5, 1e-6);
    EXPECT_NEAR (d.valueY, 0.75, 1e-6);
}
