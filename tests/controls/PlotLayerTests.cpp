/*
 * Tests a plot layer that turns frequency and value points into one y position per pixel column
 * and draws them as a line. Data enters through setCurveData(), which validates it, computes
 * tangents for the chosen interpolation mode, fills columnY and repaints only the segments that
 * moved. Layout fields and ranges must be in place before that call, since the columns are
 * computed from them. Most tests use points one log unit apart, so slopes equal plain value
 * differences, and read the layer's stored arrays directly; others look at pixels or at the areas
 * seen by a RepaintProbe.
 */
#include "controls/PlotLayer.h"
#include "controls/WidgetTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
constexpr int pointCount = 5;

/** Frequencies one natural-log unit apart: 10, 10e, 10e^2, ... */
struct Table
{
    // With a spacing of exactly one log unit, the slope between neighbouring points is simply the
    // difference of their values, so expected tangents can be read off the data.
    Table()
    {
        for (int k = 0; k < pointCount; ++k)
            hz[k] = 10.0 * std::exp ((double) k);
    }
    double hz[pointCount];
};

const Table& table()
{
    // One shared instance gives every caller the same address for as long as the tests run. The
    // layer keeps the pointer it was given, so a table must outlive the layer that uses it.
    static const Table t;
    return t;
}

class PlotLayerTest : public guitest::GuiTest
{
protected:
    /** A layer on which column y = 100 * value: range 0 .. 1 over 100 pixels,
        not centred, not negated, offset -1; x from the first to the last point. */
    void makeLinear (PlotLayer& layer, int width = 400, int height = 100)
    {
        layer.setBounds (0, 0, width, height);
        layer.centred = false;
        layer.negated = false;
        // The offset cancels the one pixel that the layer adds itself, which is what leaves y at
        // exactly 100 * value.
        layer.yOffset = -1.0f;
        // The points span four log units, so at the default width of 400 each unit takes 100
        // columns and point k lies at column 100 * k.
        layer.setRanges (0.0f, 1.0f, (float) table().hz[0], (float) table().hz[pointCount - 1]);
    }

    static std::pair<float, float> columnRange (const PlotLayer& layer)
    {
        // The limits start the wrong way round so that the first column replaces both. With no
        // columns, the low value stays above the high one.
        float lo = 1e9f, hi = -1e9f;
        for (float y : layer.columnY)
        {
            lo = std::min (lo, y);
            hi = std::max (hi, y);
        }
        return { lo, hi };
    }

    static int pathPointCount (const juce::Path& p)
    {
        // Counts every path element, the starting point as well as each line.
        int n = 0;
        for (juce::Path::Iterator it (p); it.next();)
            ++n;
        return n;
    }
};
} // namespace

TEST_F (PlotLayerTest, ConstructionDefaults)
{
    PlotLayer layer;
    EXPECT_EQ (layer.yMin, -12.0f);
    EXPECT_EQ (layer.yMax, 12.0f);
    EXPECT_EQ (layer.xMin, 9.0f);
    EXPECT_EQ (layer.xMax, 44000.0f);
    // The logarithms are stored beside the limits and have to match them from the start, before
    // setRanges() is ever called.
    EXPECT_FLOAT_EQ (layer.logXMin, std::log (9.0f));
    EXPECT_FLOAT_EQ (layer.logXMax, std::log (44000.0f));
    EXPECT_TRUE (layer.negated);
    EXPECT_TRUE (layer.centred);
    EXPECT_TRUE (layer.hasNoData);
    EXPECT_EQ (layer.lineColour, juce::Colour (0xffff0000));
    EXPECT_EQ (layer.lineThickness, 2.0f);
    // Every one of the eight segments starts out dirty, so the first data repaints the full width.
    EXPECT_EQ (layer.dirtySegmentCount, 8);
    EXPECT_EQ (layer.pointValues.size(), 1u);
    EXPECT_NE (layer.getCachedComponentImage(), nullptr);
}

TEST_F (PlotLayerTest, TangentsByMode)
{
    // A single step whose slopes between points are 0, 1, 0, 0. Averaging neighbouring slopes
    // gives 0.5 on both sides of the step, (0 + 1) / 2 and (1 + 0) / 2.
    const double values[pointCount] = { 0, 0, 1, 1, 1 };

    struct Row
    {
        int mode;
        std::vector<double> tangents;
    };
    // Modes 0 to 2 agree on this data. Mode 4 drops to zero wherever an adjoining segment is flat,
    // and mode 5 is zero throughout. Mode 3 has a test of its own.
    const Row rows[] = {
        { 0, { 0.0, 0.5, 0.5, 0.0, 0.0 } }, { 1, { 0.0, 0.5, 0.5, 0.0, 0.0 } }, { 2, { 0.0, 0.5, 0.5, 0.0, 0.0 } },
        { 4, { 0.0, 0.0, 0.0, 0.0, 0.0 } }, { 5, { 0.0, 0.0, 0.0, 0.0, 0.0 } },
    };

    for (const auto& row : rows)
    {
        PlotLayer layer;
        makeLinear (layer);
        layer.interpolationMode = row.mode;
        ASSERT_TRUE (layer.setCurveData (table().hz, values, pointCount));
        ASSERT_EQ (layer.tangents.size(), (size_t) pointCount);
        for (int i = 0; i < pointCount; ++i)
            EXPECT_NEAR (layer.tangents[(size_t) i], row.tangents[(size_t) i], 1e-12)
                << "mode " << row.mode << " point " << i;
    }
}

TEST_F (PlotLayerTest, MonotoneModeStaysInsideAndFiniteDifferenceOvershoots)
{
    const double values[pointCount] = { 0, 0, 1, 1, 1 };

    PlotLayer monotone, finite;
    makeLinear (monotone);
    makeLinear (finite);
    // Mode 4 is the monotone one and mode 0 averages neighbouring slopes. Everything else about
    // the two layers is the same.
    monotone.interpolationMode = 4;
    finite.interpolationMode = 0;
    monotone.setCurveData (table().hz, values, pointCount);
    finite.setCurveData (table().hz, values, pointCount);

    const auto [lo4, hi4] = columnRange (monotone);
    EXPECT_GE (lo4, -1e-3f);
    EXPECT_LE (hi4, 100.0f + 1e-3f);

    // The tangent of 0.5 at point 1 bends the flat segment before the step. For a cubic Hermite
    // segment the dip is 0.5 * 4 / 27, about 7 pixels here, and the rise after the step is its
    // mirror image.
    const auto [lo0, hi0] = columnRange (finite);
    EXPECT_LT (lo0, -1.0f) << "dips below 0 before the step";
    EXPECT_GT (hi0, 101.0f) << "rises above 1 after it";
}

TEST_F (PlotLayerTest, MonotoneLimitsSteepTangents)
{
    // Secants 1, 10, 10, 10: the mean tangent 5.5 at point 1 is more than
    // three times the first secant, so the first segment scales it back.
    const double values[pointCount] = { 0, 1, 11, 21, 31 };
    PlotLayer layer;
    makeLinear (layer);
    layer.interpolationMode = 4;
    layer.setCurveData (table().hz, values, pointCount);

    // The first slope is 1, so the tangents are also their ratios to it. They lie outside the
    // circle of radius 3 because 1 + 30.25 exceeds 9, and t of about 0.537 brings them back onto
    // it, giving roughly 0.54 and 2.95.
    const double a = 1.0, b = 5.5, t = 3.0 / std::sqrt (a * a + b * b);
    EXPECT_NEAR (layer.tangents[0], t * a, 1e-12);
    EXPECT_NEAR (layer.tangents[1], t * b, 1e-12);
    // The last point takes the slope of the last segment, which the limiting of the first segment
    // does not reach.
    EXPECT_NEAR (layer.tangents[4], 10.0, 1e-12);
}

TEST_F (PlotLayerTest, ParabolaModeFollowsAParabolaIncludingTheFirstPoint)
{
    // y = x^2 over unevenly spaced log frequencies: the three-point parabola is
    // the curve itself, so every tangent but the last is 2x.
    const double hz[4] = { 10.0, 10.0 * std::exp (0.5), 10.0 * std::exp (2.0), 10.0 * std::exp (2.25) };
    double values[4];
    double x[4];
    for (int i = 0; i < 4; ++i)
    {
        // Measures x from the first point, so it starts at 0 and the expected tangents 2x are 0, 1
        // and 4 for the first three points.
        x[i] = std::log (hz[i]) - std::log (10.0);
        values[i] = x[i] * x[i];
    }

    PlotLayer layer;
    makeLinear (layer);
    layer.interpolationMode = 3;
    ASSERT_TRUE (layer.setCurveData (hz, values, 4));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (layer.tangents[(size_t) i], 2.0 * x[i], 1e-9) << "point " << i;
    // The last point has no right neighbour for a parabola. It gets (5.0625 - 4) / 0.25 = 4.25,
    // where the true slope would be 4.5.
    EXPECT_NEAR (layer.tangents[3], (values[3] - values[2]) / (x[3] - x[2]), 1e-9) << "last: the last secant";

    PlotLayer two;
    makeLinear (two);
    two.interpolationMode = 3;
    // Two points allow no parabola. They are one log unit apart, so the slope is 3 - 1 = 2 at both
    // ends.
    const double line[2] = { 1.0, 3.0 };
    ASSERT_TRUE (two.setCurveData (table().hz, line, 2));
    EXPECT_NEAR (two.tangents[0], 2.0, 1e-12) << "two points: the secant";
    EXPECT_NEAR (two.tangents[1], 2.0, 1e-12);
}

TEST_F (PlotLayerTest, UnknownModeLeavesTangents)
{
    const double values[pointCount] = { 0, 0, 1, 1, 1 };
    PlotLayer layer;
    makeLinear (layer);
    layer.interpolationMode = 0;
    layer.setCurveData (table().hz, values, pointCount);
    const auto before = layer.tangents;

    // Mode 9 matches no rule, so the tangents from the earlier call stay in place even though the
    // values are new. Mode 0 would have turned the end tangents into -1 and 1.
    layer.interpolationMode = 9;
    const double other[pointCount] = { 1, 0, 1, 0, 1 };
    layer.setCurveData (table().hz, other, pointCount);
    EXPECT_EQ (layer.tangents, before);
}

TEST_F (PlotLayerTest, ColumnsLeftOfTheFirstPointContinueTheFirstSegment)
{
    // y = x / 10 on points at x = 1 .. 5 (log units above 10 Hz), mode 0 gives
    // exact slopes, so the line continues to the left of the first point.
    const double hz[pointCount] = { 10.0 * std::exp (1.0),
                                    10.0 * std::exp (2.0),
                                    10.0 * std::exp (3.0),
                                    10.0 * std::exp (4.0),
                                    10.0 * std::exp (5.0) };
    const double values[pointCount] = { 0.1, 0.2, 0.3, 0.4, 0.5 };

    PlotLayer layer;
    layer.setBounds (0, 0, 500, 100);
    layer.centred = false;
    layer.negated = false;
    layer.yOffset = -1.0f;
    // Five log units over 500 columns make 100 columns per unit. The first point, at x = 1,
    // therefore lies at column 100, and everything to the left has to be extrapolated.
    layer.setRanges (0.0f, 1.0f, 10.0f, (float) (10.0 * std::exp (5.0)));
    layer.interpolationMode = 0;
    layer.setCurveData (hz, values, pointCount);

    // Column 0 lies at x = 0: value 0.0, not the first point's 0.1.
    EXPECT_NEAR (layer.columnY[0], 0.0f, 1e-3f);
    // Column 50 is still left of the first point: x = 0.5 gives the value 0.05, hence 5 pixels.
    // Column 250 lies between points 2 and 3 and is ordinary interpolation.
    EXPECT_NEAR (layer.columnY[50], 5.0f, 1e-3f);
    EXPECT_NEAR (layer.columnY[250], 25.0f, 1e-3f);
}

TEST_F (PlotLayerTest, WithoutInterpolationEachColumnTakesTheNearestPoint)
{
    const double values[pointCount] = { 0.1, 0.2, 0.3, 0.4, 0.5 };
    PlotLayer layer;
    makeLinear (layer);
    // Set before the data arrives, because setCurveData() is what computes the columns.
    layer.interpolate = false;
    layer.setCurveData (table().hz, values, pointCount);

    // 100 columns per log unit: column 49 is nearer point 0, column 51 point 1.
    EXPECT_NEAR (layer.columnY[0], 10.0f, 1e-4f);
    EXPECT_NEAR (layer.columnY[49], 10.0f, 1e-4f);
    // Column 50 is the exact midpoint between two points and is left out, so the test does not fix
    // which way a tie goes.
    EXPECT_NEAR (layer.columnY[51], 20.0f, 1e-4f);
    EXPECT_NEAR (layer.columnY[399], 50.0f, 1e-4f);
}

TEST_F (PlotLayerTest, ValueToPixelExample)
{
    // Not centred, negated, offset -8, range -48 .. 0, 96 pixels high:
    // -24 gives p = 55 and the line at y = 54.
    static const double hz[2] = { 10.0, 1000.0 };
    const double values[2] = { -24.0, -24.0 };

    PlotLayer layer;
    layer.setBounds (0, 0, 100, 96);
    layer.centred = false;
    layer.negated = true;
    layer.yOffset = -8.0f;
    layer.setRanges (-48.0f, 0.0f, 10.0f, 1000.0f);
    layer.interpolationMode = 4;
    layer.lineColour = juce::Colour (0xff0582ff);
    // Sets up the 20-column fade that the last check relies on.
    layer.resetLayout();
    ASSERT_TRUE (layer.setCurveData (hz, values, 2));

    // Worked through: -24 * 96 / 48 is -48, the offset -8 and the added pixel make that -55, and
    // negating gives 55.
    EXPECT_FLOAT_EQ (layer.columnY[50], 55.0f);

    const auto image = guitest::snapshot (layer);
    // The line is 2 pixels thick by default and centred on y = 54, so it fills rows 53 and 54
    // completely. Rows 51 and 56 lie clear of it and show the plain background.
    EXPECT_TRUE (guitest::near (image.getPixelAt (50, 53), juce::Colour (0xff0582ff), 2))
        << guitest::describe (image.getPixelAt (50, 53));
    EXPECT_TRUE (guitest::near (image.getPixelAt (50, 54), juce::Colour (0xff0582ff), 2))
        << guitest::describe (image.getPixelAt (50, 54));
    EXPECT_EQ (image.getPixelAt (50, 51), juce::Colour (0xff000000));
    EXPECT_EQ (image.getPixelAt (50, 56), juce::Colour (0xff000000));

    // The line fades in over the first 20 columns.
    EXPECT_LT (image.getPixelAt (2, 54).getBrightness(), image.getPixelAt (30, 54).getBrightness());
}

TEST_F (PlotLayerTest, CentredLayerPutsZeroOnTheCentreLine)
{
    static const double hz[2] = { 10.0, 1000.0 };
    const double values[2] = { 0.0, 0.0 };
    PlotLayer layer; // centred, negated, range -12 .. 12
    layer.setBounds (0, 0, 50, 80);
    layer.setRanges (-12.0f, 12.0f, 10.0f, 1000.0f);
    layer.setCurveData (hz, values, 2);
    // A centred layer measures from half its height, 80 / 2 = 40, and adds one pixel before the
    // sign is applied.
    EXPECT_FLOAT_EQ (layer.columnY[10], -41.0f) << "negated (40 + 0 + 1)";

    // Writing the field moves nothing yet. The next call brings different values, so the columns
    // are computed again with the new sign.
    layer.negated = false;
    const double up[2] = { 6.0, 6.0 };
    layer.setCurveData (hz, up, 2);
    EXPECT_FLOAT_EQ (layer.columnY[10], 21.0f) << "40 - 6 * 80 / 24 + 1";
}

TEST_F (PlotLayerTest, FirstCallWithTooLargeValueKeepsTheLayerHidden)
{
    Plot plot;
    PlotLayer layer;
    plot.setBounds (0, 0, 120, 60);
    plot.addLayer (&layer);
    // The plot got its bounds before the layer was added, so the layout is run again to give the
    // layer its area.
    plot.resized();
    // An added layer stays hidden until it has accepted data once.
    EXPECT_FALSE (layer.isVisible());

    const double bad[pointCount] = { 0, 0, 100000.0, 0, 0 };
    // The refusal comes before any column is computed, so one value of 100000 rejects the whole
    // array and leaves columnY empty.
    EXPECT_FALSE (layer.setCurveData (table().hz, bad, pointCount));
    EXPECT_TRUE (layer.hasNoData);
    EXPECT_FALSE (layer.isVisible());
    EXPECT_TRUE (layer.columnY.empty());

    const double good[pointCount] = { 0, 1, 2, 3, 4 };
    EXPECT_TRUE (layer.setCurveData (table().hz, good, pointCount));
    EXPECT_FALSE (layer.hasNoData);
    EXPECT_TRUE (layer.isVisible());
    // There is one entry per pixel of the layer's width.
    EXPECT_EQ (layer.columnY.size(), 120u);
}

TEST_F (PlotLayerTest, RefusedCallsChangeNothing)
{
    // A table of another length tempts the layer to resize its arrays first. The rows using it
    // prove that the values are checked before anything is stored.
    static const double otherHz[3] = { 20.0, 200.0, 2000.0 };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    static const double badHz[pointCount] = { 10.0, 100.0, nan, 1000.0, 2000.0 };
    const double good[pointCount] = { 0.1, 0.3, 0.2, 0.6, 0.4 };

    struct Row
    {
        const char* name;
        const double* hz;
        // An empty list is passed as a null pointer, see below, so the rows for count 0 and for
        // null values both use it.
        std::vector<double> values;
        int count;
    };
    const Row rows[] = {
        { "NaN value", table().hz, { 0.1, nan, 0.2, 0.3, 0.4 }, pointCount },
        { "infinite value", table().hz, { 0.1, 0.2, inf, 0.3, 0.4 }, pointCount },
        { "value 1e5", table().hz, { 0.1, 0.2, 1e5, 0.3, 0.4 }, pointCount },
        { "value -1e5", table().hz, { 0.1, 0.2, -1e5, 0.3, 0.4 }, pointCount },
        { "NaN frequency", badHz, { 0.1, 0.2, 0.3, 0.4, 0.5 }, pointCount },
        { "count 1", table().hz, { 0.5 }, 1 },
        { "count 0", table().hz, {}, 0 },
        { "new count with bad data", otherHz, { 0.1, nan, 0.2 }, 3 },
        { "new count, value 1e5", otherHz, { 0.1, 1e5, 0.2 }, 3 },
        { "null values", table().hz, {}, pointCount },
        { "null frequencies", nullptr, { 0.1, 0.2, 0.3, 0.4, 0.5 }, pointCount },
    };

    for (const auto& row : rows)
    {
        PlotLayer layer;
        makeLinear (layer, 160, 100);
        layer.lineColour = juce::Colours::white;
        layer.interpolationMode = 4;
        ASSERT_TRUE (layer.setCurveData (table().hz, good, pointCount));

        const auto logs = layer.logFrequencies;
        const auto values = layer.pointValues;
        const auto tangents = layer.tangents;
        const auto columns = layer.columnY;
        // Taken before the probe is attached, so that the probe sees nothing but the refused call.
        const auto before = guitest::snapshot (layer);

        widgettest::RepaintProbe probe (layer);
        const double* v = row.values.empty() ? nullptr : row.values.data();
        EXPECT_FALSE (layer.setCurveData (row.hz, v, row.count)) << row.name;

        EXPECT_EQ (layer.logFrequencies, logs) << row.name;
        EXPECT_EQ (layer.pointValues, values) << row.name;
        EXPECT_EQ (layer.tangents, tangents) << row.name;
        EXPECT_EQ (layer.columnY, columns) << row.name;
        // The remembered pointer and count must still describe the old table. If they named the
        // refused one, a later call with that table could be taken for known data while the stored
        // logarithms belonged to another.
        EXPECT_EQ (layer.cachedFrequencies, table().hz) << row.name;
        EXPECT_EQ (layer.cachedCount, pointCount) << row.name;
        EXPECT_TRUE (probe.areas.empty()) << row.name;
        EXPECT_TRUE (widgettest::samePixels (guitest::snapshot (layer), before)) << row.name;

        // The old table still works afterwards.
        const double next[pointCount] = { 0.2, 0.3, 0.2, 0.6, 0.4 };
        // Only the first value differs from the data already held, which is enough for this to
        // count as new data for a known table.
        EXPECT_TRUE (layer.setCurveData (table().hz, next, pointCount)) << row.name;
        EXPECT_EQ (layer.pointValues.size(), (size_t) pointCount);
    }
}

TEST_F (PlotLayerTest, ANewTableOfAnotherSizeIsTaken)
{
    static const double threeHz[3] = { 10.0, 100.0, 1000.0 };
    const double five[pointCount] = { 0.1, 0.2, 0.3, 0.4, 0.5 };
    const double three[3] = { 0.5, 0.5, 0.5 };

    PlotLayer layer;
    makeLinear (layer);
    layer.interpolationMode = 4;
    layer.setCurveData (table().hz, five, pointCount);
    // The arrays still hold five entries here and have to shrink along with the new count,
    // otherwise leftovers of the old curve would remain.
    ASSERT_TRUE (layer.setCurveData (threeHz, three, 3));
    EXPECT_EQ (layer.logFrequencies.size(), 3u);
    EXPECT_EQ (layer.pointValues.size(), 3u);
    EXPECT_EQ (layer.tangents.size(), 3u);
    EXPECT_NEAR (layer.logFrequencies[1], std::log (100.0), 1e-12);
    // Three equal values make a level line, so every column must lie at 100 * 0.5 whatever the
    // spacing of the points.
    for (float y : layer.columnY)
        EXPECT_NEAR (y, 50.0f, 1e-3f);
}

TEST_F (PlotLayerTest, IdenticalDataComputesTangentsOnceAndRepaintsNothing)
{
    const double values[pointCount] = { 0, 0, 1, 1, 1 };
    PlotLayer layer;
    makeLinear (layer);
    layer.interpolationMode = 0;
    layer.setCurveData (table().hz, values, pointCount);
    const auto tangents = layer.tangents;

    // Attached after the first call, whose repaint is expected and not of interest.
    widgettest::RepaintProbe probe (layer);
    layer.interpolationMode = 5; // would zero the tangents if they were computed again
    layer.setCurveData (table().hz, values, pointCount);
    EXPECT_EQ (layer.tangents, tangents);
    EXPECT_TRUE (probe.areas.empty());

    // Changing a single value has to defeat the shortcut for identical data. The new mode then
    // takes effect, and its all-zero tangents prove that they were computed again.
    const double moved[pointCount] = { 0, 0, 1, 1, 0.9 };
    layer.setCurveData (table().hz, moved, pointCount);
    EXPECT_FALSE (probe.areas.empty()) << "new values repaint";
    for (double m : layer.tangents)
        EXPECT_EQ (m, 0.0) << "and compute the tangents";
}

TEST_F (PlotLayerTest, EightSegmentsOfAHundredColumns)
{
    const double values[pointCount] = { 0.1, 0.3, 0.2, 0.6, 0.4 };
    PlotLayer layer;
    makeLinear (layer, 100, 100);
    layer.resetLayout();
    layer.setCurveData (table().hz, values, pointCount);

    for (int s = 0; s < 8; ++s)
    {
        const int first = 12 * s;
        // 100 / 8 gives 12 columns per segment and the last one takes the remainder, 84 to 99.
        // Neighbouring segments share their boundary column, so the line has no gap between them.
        const int last = s < 7 ? 12 * (s + 1) : 99;
        // Growing the box makes the first segment start at -1, outside the layer.
        const auto& area = layer.segmentRepaintAreas[s];
        // The box spans first .. last, grown by one pixel each side.
        EXPECT_EQ (area.getX(), first - 1) << "segment " << s;
        EXPECT_EQ (area.getRight(), last + 1) << "segment " << s;
    }
    // The array has room for more segments than a layout uses, and the unused entries must stay
    // empty.
    for (int s = 8; s < PlotLayer::maxSegments; ++s)
        EXPECT_TRUE (layer.segmentRepaintAreas[s].isEmpty());
}

TEST_F (PlotLayerTest, OnlyTheSegmentsThatMovedRepaint)
{
    // Points at the two ends and the middle; only the values near the right
    // end change, so only the right segments move by more than 0.05 pixel.
    static const double hz[3] = { 10.0, 10.0 * std::exp (2.0), 10.0 * std::exp (4.0) };
    const double before[3] = { 0.5, 0.5, 0.5 };
    const double after[3] = { 0.5, 0.5, 0.8 };

    PlotLayer layer;
    makeLinear (layer, 400, 100);
    // With zero tangents a changed point affects only the segments next to it. A mode that
    // averages slopes would also change the tangent at the middle point and so move the left half.
    layer.interpolationMode = 5;
    layer.setCurveData (hz, before, 3);

    widgettest::RepaintProbe probe (layer);
    layer.setCurveData (hz, after, 3);
    ASSERT_FALSE (probe.areas.empty());
    // The middle point is at column 200, where a segment of 50 columns begins. Its box is one
    // pixel larger on the left, which gives the limit 199.
    for (auto& a : probe.areas)
        EXPECT_GE (a.getX(), 199) << "left half untouched: " << a.toString();
}

TEST_F (PlotLayerTest, UpdateRepaintsEverySegmentOffTheBottomEdge)
{
    const double values[pointCount] = { 0.5, 0.5, 0.5, 0.5, 0.5 };
    PlotLayer layer;
    makeLinear (layer, 160, 100);
    layer.setCurveData (table().hz, values, pointCount);

    widgettest::RepaintProbe probe (layer);
    layer.update (false);
    // The data has not changed since the last call, yet update() has to repaint all eight segments
    // across the full width.
    EXPECT_GE (probe.areas.size(), 8u);
    EXPECT_EQ (probe.unionOfAreas().getX(), 0);
    EXPECT_EQ (probe.unionOfAreas().getRight(), 160);

    probe.clear();
    layer.update (true);
    // The full-size request comes last, after those of the segments.
    EXPECT_EQ (probe.areas.back(), layer.getLocalBounds()) << "repaintNow adds the whole layer";
}

TEST_F (PlotLayerTest, ResetLayoutForcesARepaintOnlyOnce)
{
    const double values[pointCount] = { 0.5, 0.5, 0.5, 0.5, 0.5 };
    PlotLayer layer;
    makeLinear (layer, 160, 100);
    layer.setCurveData (table().hz, values, pointCount);

    widgettest::RepaintProbe probe (layer);
    layer.resetLayout();
    EXPECT_EQ (layer.fadeLeft, 20);
    EXPECT_EQ (layer.fadeRight, 20);
    EXPECT_FALSE (probe.areas.empty());

    probe.clear();
    // The second call finds the same layout and must stay silent, so calling it repeatedly costs
    // no repaints.
    layer.resetLayout();
    EXPECT_TRUE (probe.areas.empty());
}

TEST_F (PlotLayerTest, SetLineUpdatesOnlyOnAChange)
{
    const double values[pointCount] = { 0.5, 0.5, 0.5, 0.5, 0.5 };
    PlotLayer layer;
    makeLinear (layer, 160, 100);
    layer.setCurveData (table().hz, values, pointCount);

    widgettest::RepaintProbe probe (layer);
    // These are the thickness and colour a new layer already has, so nothing changes. The call
    // after it differs in the thickness alone.
    layer.setLine (true, 2.0f, juce::Colour (0xffff0000));
    EXPECT_TRUE (probe.areas.empty());

    layer.setLine (true, 3.0f, juce::Colour (0xffff0000));
    EXPECT_EQ (layer.lineThickness, 3.0f);
    EXPECT_FALSE (probe.areas.empty());
}

TEST_F (PlotLayerTest, StraightRunsAddNoPathPoints)
{
    // Values linear in the log frequency give a straight line of columns.
    const double values[pointCount] = { 0.1, 0.2, 0.3, 0.4, 0.5 };
    PlotLayer layer;
    makeLinear (layer);
    layer.interpolationMode = 0;
    layer.setCurveData (table().hz, values, pointCount);

    juce::Path path;
    // The end column is exclusive, so 0 to 400 covers columns 0 to 399. Columns that continue the
    // previous slope are left out of the path.
    layer.buildCurvePath (path, 0, 400);
    EXPECT_EQ (pathPointCount (path), 3) << "start, its repeat, and the last column";

    // One bend in the middle adds a point.
    layer.columnY[200] += 0.01f;
    layer.buildCurvePath (path, 0, 400);
    EXPECT_EQ (pathPointCount (path), 6) << "the columns around the bend bend too";

    // An empty range has to clear the path, which still holds the points of the previous call.
    layer.buildCurvePath (path, 10, 10);
    EXPECT_TRUE (path.isEmpty());
}

TEST_F (PlotLayerTest, NarrowLayerStillDraws)
{
    static const double hz[2] = { 10.0, 1000.0 };
    const double values[2] = { 0.5, 0.5 };
    PlotLayer layer;
    // Four columns for eight segments leave 4 / 8 = 0 columns each in whole numbers. Laying out,
    // filling and painting must still complete, and the snapshot forces the painting.
    layer.setBounds (0, 0, 4, 100);
    layer.centred = false;
    layer.negated = false;
    layer.setRanges (0.0f, 1.0f, 10.0f, 1000.0f);
    layer.setCurveData (hz, values, 2);
    const auto image = guitest::snapshot (layer);
    EXPECT_EQ (image.getWidth(), 4);
}

TEST_F (PlotLayerTest, PlotGivesItsLayersItsArea)
{
    Plot plot;
    // The layers live on the stack and are destroyed before the plot, so the plot may refer to
    // them but must not delete them.
    PlotLayer a, b;
    plot.addLayer (&a);
    plot.addLayer (&b);
    plot.setBounds (3, 4, 90, 40);
    EXPECT_EQ (plot.layers.size(), 2);
    // The layers start at 0, 0 because their bounds are relative to the plot, wherever the plot
    // itself lies in its parent.
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (0, 0, 90, 40));
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (0, 0, 90, 40));
    EXPECT_EQ (plot.getIndexOfChildComponent (&b), 1) << "added on top";
}
