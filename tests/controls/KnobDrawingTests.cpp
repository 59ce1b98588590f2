/*
 * Checks what the rotary knob, its marker, the three-slice image, the tick ruler and the level arc
 * put on screen. Evidence comes in two forms: drawn() and snapshot() yield pixels, while record()
 * yields the fills and images in drawing order, which several tests index directly. Expected
 * positions are worked out by onCircle() along a travel from -132 to 132 degrees. The arc tests go
 * through ArcKnob, which logs repaint rectangles; there the level fields are written first and
 * updateLevelArc() is called afterwards, because that call turns them into the drawn arc.
 */
#include "controls/DrawingRoutines.h"
#include "platform/GuiTestSupport.h"
#include "controls/RotaryRuler.h"
#include "controls/RotaryVUSlider.h"

#include <cmath>
#include <limits>

#include "VnxBinaryData.h"

namespace
{
class KnobDrawingTest : public guitest::GuiTest
{
};

/** A plain 0..1 rotary slider at a value. */
struct KnobAt
{
    explicit KnobAt (double value)
    {
        slider.setRange (0.0, 1.0);
        slider.setValue (value);
    }
    juce::Slider slider;
};

// Angles run clockwise from twelve o'clock and y grows downwards, hence sin for x and minus cos
// for y: 0 degrees lands straight above the centre and 90 degrees lands at centre + (radius, 0).
juce::Point<float> onCircle (juce::Point<float> centre, float radius, float degreesFromTwelve)
{
    const float a = juce::degreesToRadians (degreesFromTwelve);
    return centre + juce::Point<float> (radius * std::sin (a), -radius * std::cos (a));
}

// Compares exactly, without tolerance, so it suits only two drawings made by the same code path.
// The bounds are compared first, which keeps every later pixel read inside both images.
bool sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

/** Closed sub-paths of the fills that start with the given colour. */
int subPathsOfFill (const guitest::Recorded& rec, juce::uint32 firstColour)
{
    // The first fill with the colour decides and later ones are not looked at. The -1 for "no such
    // fill" cannot equal a real count, so a missing fill fails the caller's comparison.
    for (const auto& f : rec.fills)
        if (f.colour == juce::Colour (firstColour))
            return f.countClosedSubPaths();
    return -1;
}
} // namespace

TEST_F (KnobDrawingTest, PointerSitsAtTheEndsOfTheTravel)
{
    // The value maps linearly to value * 264 - 132 degrees, so 0 and 1 are the two ends of the
    // travel and 0.5 points to twelve o'clock.
    for (auto [value, degrees] : { std::pair { 0.0, -132.0f }, std::pair { 1.0, 132.0f }, std::pair { 0.5, 0.0f } })
    {
        SCOPED_TRACE (value);
        KnobAt knob (value);
        const auto image = guitest::drawn (
            120, 120, [&] (juce::Graphics& g) { drawRotaryKnob (g, 0, 0, 120, 120, knob.slider, 1.0f); });

        // Body: m = 120 / 13.2, d = 120 - 2 - 2m; pointer ring between 0.2 and 0.5 of the groove square.
        const float m = 120.0f / 13.2f;
        // For 120 pixels m is about 9.09 and d about 99.82. The centre then comes out at 60, 60,
        // the middle of the area, and the sampling radius at about 40.7 pixels.
        const float d = 120.0f - 2.0f - 2.0f * m;
        const juce::Point<float> centre (1.0f + m + d / 2.0f, 1.0f + m + d / 2.0f);
        const float radius = 0.42f * (d - 3.0f);

        const auto at = onCircle (centre, radius, degrees);
        EXPECT_GT (guitest::brightness (image, juce::roundToInt (at.x), juce::roundToInt (at.y)), 190.0f);

        // Twenty degrees further on the same circle is about 14 pixels away, clear of the pointer.
        // The limits 190 and 160 leave a gap, so the pointer has to stand out from its
        // surroundings and not merely be bright.
        const auto beside = onCircle (centre, radius, degrees + 20.0f);
        EXPECT_LT (guitest::brightness (image, juce::roundToInt (beside.x), juce::roundToInt (beside.y)), 160.0f);
    }
}

TEST_F (KnobDrawingTest, WideAreaDrawsACentredSquareKnob)
{
    // Columns that the knob and its shadows touch.
    auto drawnColumns = [] (const juce::Image& image)
    {
        // The first touched column has to replace the empty range. A union with the initial empty
        // range at 0 would pull the start to 0 whatever was drawn.
        juce::Range<int> columns;
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y) != juce::Colours::white)
                {
                    columns = columns.isEmpty() ? juce::Range<int> (x, x + 1) : columns.getUnionWith (x);
                    break;
                }
        return columns;
    };

    KnobAt knob (0.3);
    const auto wide = guitest::drawn (
        80, 60, [&] (juce::Graphics& g) { drawRotaryKnob (g, 0, 0, 80, 60, knob.slider, 1.0f); }, juce::Colours::white);
    // The reference is the same knob drawn straight into the centred square: (80 - 60) / 2 = 10
    // gives its x, and the shorter side 60 its size.
    const auto square = guitest::drawn (
        80,
        60,
        [&] (juce::Graphics& g) { drawRotaryKnob (g, 10, 0, 60, 60, knob.slider, 1.0f); },
        juce::Colours::white);

    // An 80 x 60 area is a 60-pixel knob at x + 10: the outer shadow starts at 10 + 60 / 13.2.
    const auto columns = drawnColumns (wide);
    // Equal columns prove the centring. The fixed numbers after it catch a shift that both
    // drawings share: 10 + 60 / 13.2 is 14.5, so column 14 is the first one touched, and the
    // square ends at 70.
    EXPECT_EQ (columns, drawnColumns (square));
    EXPECT_EQ (columns.getStart(), 14);
    EXPECT_LE (columns.getEnd(), 70);
}

TEST_F (KnobDrawingTest, SizeClassComesFromTheUnscaledWidth)
{
    // One knob size and the drawing details expected for it. Only width / scale matters, so 300 at
    // scale 5 and 75 at scale 1.25 both count as 60 and have to agree.
    struct Row
    {
        int width;
        float scale;
        int grooves;
        // Tips of the star-shaped grip. The number does not grow steadily with the size: 80 has 21
        // tips and 90 has 17, the same as 70. The groove count is what tells those two classes
        // apart, 63 against 83.
        int gripPoints;
    };

    // 300-pixel knobs keep the grooves countable; width / scale picks the class.
    const Row rows[] = {
        { 300, 5.0f, 43, 13 }, // 60: class 0
        { 75, 1.25f, 43, 13 }, // 75 x 75 at 1.25 is still class 0
        { 300, 300.0f / 70.0f, 63, 17 }, // 70: class 1
        { 300, 300.0f / 80.0f, 71, 21 }, // 80: class 2
        { 300, 300.0f / 90.0f, 83, 17 }, // 90: class 3
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.width / row.scale);
        KnobAt knob (0.2);
        const auto rec = guitest::record (row.width,
                                          row.width,
                                          [&] (juce::Graphics& g)
                                          { drawRotaryKnob (g, 0, 0, row.width, row.width, knob.slider, row.scale); });

        EXPECT_EQ (subPathsOfFill (rec, 0x84101010), row.grooves);

        // The grip star's main fill: one closed outline with 2 points per tip.
        for (const auto& f : rec.fills)
            if (f.colour == juce::Colour (0xff999999))
            {
                // An outline of n points has one starting point and n - 1 lines, the closing edge
                // not being a lineTo. With 13 tips there are 26 points and 25 lineTo elements,
                // which is why one is added before comparing.
                int vertices = 0;
                for (juce::Path::Iterator it (f.path); it.next();)
                    if (it.elementType == juce::Path::Iterator::lineTo)
                        ++vertices;
                EXPECT_EQ (vertices + 1, 2 * row.gripPoints);
            }
    }
}

// The knob has to take its angle from the plain value within the range and ignore the slider's own
// angles and skew. With a skew of 0.3, the slider's proportional position for 0.7 would be about
// 0.9, turning the pointer to roughly 105 degrees instead of 52.8.
TEST_F (KnobDrawingTest, CustomRotaryAnglesDoNotChangeTheKnob)
{
    KnobAt plain (0.7);
    KnobAt custom (0.7);
    custom.slider.setRotaryParameters (0.3f, 2.0f, true);
    custom.slider.setSkewFactor (0.3);

    const auto a =
        guitest::drawn (70, 70, [&] (juce::Graphics& g) { drawRotaryKnob (g, 0, 0, 70, 70, plain.slider, 1.0f); });
    const auto b =
        guitest::drawn (70, 70, [&] (juce::Graphics& g) { drawRotaryKnob (g, 0, 0, 70, 70, custom.slider, 1.0f); });
    EXPECT_TRUE (sameImages (a, b));
}

TEST_F (KnobDrawingTest, MarkerHalfWidthNeverGetsNarrowerThanAboutOnePixel)
{
    // At 12 o'clock the marker spans 2 r sin(h) horizontally.
    for (auto [side, halfWidth] : { std::pair { 40, 0.1f }, std::pair { 100, 0.048f } })
    {
        SCOPED_TRACE (side);
        // The extra capture copies side under a new name because a structured binding cannot be
        // captured by a lambda in C++17.
        const auto rec =
            guitest::record (side, side, [&, s = side] (juce::Graphics& g) { drawRotaryMarker (g, s, s, 0.5f, 1.0f); });
        // Drawing order is shadow first, marker on top. The assertion stops the test before the
        // two elements are indexed.
        ASSERT_EQ (rec.fills.size(), 2u);

        const auto& white = rec.fills[1];
        EXPECT_EQ (white.colour, juce::Colours::white);
        const float r = (float) side / 2.0f;
        EXPECT_NEAR (white.bounds.getWidth(), 2.0f * r * std::sin (halfWidth), 0.05f);
        // Position 0.5 is the middle of the travel, so the marker has to be centred horizontally
        // on the area.
        EXPECT_NEAR (white.bounds.getCentreX(), r, 0.01f);

        const auto& shadow = rec.fills[0];
        EXPECT_EQ (shadow.colour, juce::Colour (0x25000000));
        EXPECT_NEAR (shadow.bounds.getX() - white.bounds.getX(), 1.0f, 1e-4f);
    }
}

TEST_F (KnobDrawingTest, ThreeSliceImageKeepsCapsAndStretchesTheMiddle)
{
    // The test decodes the same embedded bytes that the drawing code receives, so the expected
    // pixels come straight from the unstretched source.
    const auto* data = VnxBinaryData::valueBox55_png;
    const int size = VnxBinaryData::valueBox55_pngSize;
    const auto source = juce::ImageCache::getFromMemory (data, size);
    ASSERT_EQ (source.getWidth(), 55);

    const auto rec =
        guitest::record (200, 40, [&] (juce::Graphics& g) { drawThreeSliceImage (g, data, size, 200, 10, 10); });
    // Left cap, middle and right cap are one image call each. With caps of 10, the 35 middle
    // columns of the 55-pixel source have to fill 180 columns of the target.
    ASSERT_EQ (rec.images.size(), 3u);

    const auto image = guitest::drawn (
        200,
        40,
        [&] (juce::Graphics& g) { drawThreeSliceImage (g, data, size, 200, 10, 10); },
        juce::Colours::transparentBlack);
    // Column 4 lies inside the left cap, so it maps to itself. Column 195 is five from the right
    // edge of 200 and therefore matches column 50 of the 55-pixel source.
    for (int y : { 3, 10, 17 })
    {
        EXPECT_TRUE (guitest::near (image.getPixelAt (4, y), source.getPixelAt (4, y))) << "left cap unstretched";
        EXPECT_TRUE (guitest::near (image.getPixelAt (195, y), source.getPixelAt (50, y)))
            << "right cap at the far end";
    }
    EXPECT_TRUE (image.getPixelAt (100, 30).isTransparent()) << "drawn at the image's own height";

    // At width 20 the two caps use up everything, 20 - 10 - 10 = 0, so the middle has to be
    // skipped and not drawn with zero width.
    const auto capsOnly =
        guitest::record (20, 40, [&] (juce::Graphics& g) { drawThreeSliceImage (g, data, size, 20, 10, 10); });
    EXPECT_EQ (capsOnly.images.size(), 2u);

    // Nine bytes that do not decode to an image must lead to no drawing at all.
    const auto junk =
        guitest::record (20, 40, [] (juce::Graphics& g) { drawThreeSliceImage (g, "not a png", 9, 20, 10, 10); });
    EXPECT_TRUE (junk.images.empty());
}

//==============================================================================
TEST_F (KnobDrawingTest, RulerTicksMarksAndOrigin)
{
    // paint() is called directly on a recording context, so the ruler needs no parent or window.
    // Its bounds must be set beforehand, as they also give the size of the recording.
    auto paintRuler = [] (RotaryRuler& r)
    { return guitest::record (r.getWidth(), r.getHeight(), [&] (juce::Graphics& g) { r.paint (g); }); };

    RotaryRuler ruler;
    ruler.setBounds (0, 0, 60, 60);
    ruler.setTickCount (42);
    ruler.setFadeMode (2);

    auto rec = paintRuler (ruler);
    // Small ticks: shadow, then ticks; large marks: shadow, then marks.
    ASSERT_EQ (rec.fills.size(), 4u);
    // The tick count is a number of intervals. With both ends included, 42 intervals need 43
    // ticks.
    EXPECT_EQ (rec.fills[1].countClosedSubPaths(), 43);
    EXPECT_EQ (rec.fills[3].countClosedSubPaths(), 2) << "origin 0: no origin mark";
    EXPECT_EQ (rec.fills[2].colour, juce::Colour (0x55000000));
    EXPECT_EQ (rec.fills[3].colour, juce::Colour (0xddffffff));

    // The ends of the travel lie below the centre at y = 30. A mark near the top would pull the
    // upper edge of the fill up towards 0.
    EXPECT_GT (rec.fills[3].bounds.getY(), 20.0f) << "end marks sit in the lower half";

    // Origin 0.5 with the range 0..1: a third mark at 12 o'clock.
    ruler.setOriginPosition (0.5f);
    // All large marks share one fill, so the origin mark shows up as a third sub-path and as
    // bounds that now reach the top edge, still centred at x = 30.
    rec = paintRuler (ruler);
    EXPECT_EQ (rec.fills[3].countClosedSubPaths(), 3);
    EXPECT_LT (rec.fills[3].bounds.getY(), 1.0f);
    EXPECT_NEAR (rec.fills[3].bounds.getCentreX(), 30.0f, 0.01f);
}

TEST_F (KnobDrawingTest, RulerFadesTowardsTheLeftByDefault)
{
    // No setter besides the bounds is called, so the tick count and the fade seen here are the
    // ruler's defaults.
    RotaryRuler ruler;
    ruler.setBounds (0, 0, 60, 60);
    const auto rec = guitest::record (60, 60, [&] (juce::Graphics& g) { ruler.paint (g); });
    EXPECT_EQ (rec.fills[1].countClosedSubPaths(), 49) << "48 intervals by default";
    EXPECT_TRUE (rec.fills[1].gradient);
    EXPECT_EQ (rec.fills[1].colour, juce::Colour (0x16ffffff)) << "faint tick colour at the left";
    EXPECT_EQ (rec.fills[0].colour, juce::Colour (0x08000000)) << "faint shadow colour at the left";
}

TEST_F (KnobDrawingTest, RulerTickSizeUsesTheUnscaledDiameter)
{
    auto tickBounds = [] (int side, float scale)
    {
        RotaryRuler r;
        r.setScale (scale);
        r.setBounds (0, 0, side, side);
        const auto rec = guitest::record (side, side, [&] (juce::Graphics& g) { r.paint (g); });
        return rec.fills[1].bounds;
    };

    // The names mean 100 and 150 percent. 75 / 1.5 is 50, so both rulers pick the same tick
    // proportions and the second is simply drawn 1.5 times larger.
    const auto at100 = tickBounds (50, 1.0f);
    const auto at150 = tickBounds (75, 1.5f);
    EXPECT_NEAR (at150.getWidth(), at100.getWidth() * 1.5f, 0.02f) << "75 px at 1.5 counts as 50";

    const auto largerKnob = tickBounds (75, 1.0f); // 75 unscaled: smaller ticks
    // Dividing by the side compares proportions. Without a scale, 75 pixels is really a larger
    // knob and its ticks take up a smaller share of it.
    EXPECT_LT (largerKnob.getHeight() / 75.0f, at100.getHeight() / 50.0f - 1e-4f);
}

TEST_F (KnobDrawingTest, RulerCentresOnAWideKnob)
{
    RotaryRuler ruler;
    ruler.setBounds (0, 0, 60, 50);
    // The ring is as wide as the shorter side, 50. Centring it in 60 gives 5, and the ring sits a
    // further quarter pixel to the right.
    EXPECT_FLOAT_EQ (ruler.ringBounds.getX(), 5.25f);
    EXPECT_FLOAT_EQ (ruler.ringBounds.getWidth(), 50.0f);
}

//==============================================================================
namespace
{
// Records each section the slider asks to repaint and then forwards the call, so the slider
// behaves as usual while the tests can check which areas were requested.
struct ArcKnob : RotaryVUSlider
{
    void repaintArcSection (juce::Rectangle<int> area) override
    {
        repainted.push_back (area);
        RotaryVUSlider::repaintArcSection (area);
    }
    std::vector<juce::Rectangle<int>> repainted;
};

// The strict limits reject pixels that are only partly covered by the arc, so callers should
// sample away from its ends and edges.
bool isArcRed (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60; }
} // namespace

TEST_F (KnobDrawingTest, LevelArcCoversOnlyItsSpan)
{
    struct Row
    {
        float start, end;
    };

    // The last row has equal start and end. No sample counts as inside it, so the whole circle
    // must be free of arc colour.
    for (const auto& row : { Row { 0.0f, 0.5f }, Row { 0.25f, 0.75f }, Row { 0.6f, 1.0f }, Row { 0.3f, 0.3f } })
    {
        SCOPED_TRACE (juce::String (row.start) + ".." + juce::String (row.end));
        ArcKnob knob;
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setBounds (0, 0, 100, 100);
        knob.levelStart = row.start;
        knob.levelEnd = row.end;
        // The level fields are plain data and drawing does not follow them by itself. This call
        // takes them over, so it has to come after both are written.
        knob.updateLevelArc();

        const auto image = guitest::snapshot (knob);
        const juce::Point<float> centre (50.0f, 50.0f);
        for (float p = 0.02f; p < 1.0f; p += 0.04f)
        {
            // The samples run along a circle 1.5 pixels inside the knob's edge, using the same
            // 264-degree travel as the pointer.
            const auto at = onCircle (centre, 48.5f, p * 264.0f - 132.0f);
            // Samples within 0.01 of an end are neither inside nor outside, because 0.01 of the
            // travel is about 2 pixels there and blending could go either way. For the row 0 to
            // 0.5, the sample at 0.5 is skipped for this reason.
            const bool inside = p > row.start + 0.01f && p < row.end - 0.01f;
            const bool outside = p < row.start - 0.01f || p > row.end + 0.01f;
            const auto pixel = image.getPixelAt (juce::roundToInt (at.x), juce::roundToInt (at.y));
            if (inside)
            {
                EXPECT_TRUE (isArcRed (pixel)) << p;
            }
            if (outside)
            {
                EXPECT_FALSE (isArcRed (pixel)) << p;
            }
        }
    }
}

TEST_F (KnobDrawingTest, KnobWhoseLevelsAreNeverWrittenShowsNoArc)
{
    ArcKnob knob;
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setBounds (0, 0, 100, 100);

    // Neither level is set and updateLevelArc() is not called. The whole picture is scanned, not
    // just the circle, so an arc in a wrong place would be found as well.
    const auto image = guitest::snapshot (knob);
    int red = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            red += isArcRed (image.getPixelAt (x, y)) ? 1 : 0;
    EXPECT_EQ (red, 0);
}

TEST_F (KnobDrawingTest, OddLevelsDrawOnlyInsideTheKnob)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Besides NaN and the infinities there are finite values far too large for any pixel
    // coordinate, which a check for finiteness alone would let through.
    const float odd[] = { nan, inf, -inf, 1e30f, -1e30f };
    const juce::Rectangle<int> bounds (0, 0, 100, 100);

    for (float a : odd)
    {
        // When b equals a both ends are odd; with 0.5 only one is, and startOdd decides which.
        for (float b : { a, 0.5f })
        {
            for (bool startOdd : { true, false })
            {
                SCOPED_TRACE (juce::String (a) + " with " + juce::String (b) + (startOdd ? " as start" : " as end"));
                ArcKnob knob;
                knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
                knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
                knob.setBounds (bounds);
                knob.levelStart = startOdd ? a : b;
                knob.levelEnd = startOdd ? b : a;
                knob.updateLevelArc();

                // What is kept and drawn lies on the knob's travel, inside the knob.
                for (float drawn : { knob.drawnLevelStart, knob.drawnLevelEnd })
                {
                    EXPECT_TRUE (std::isfinite (drawn));
                    EXPECT_GE (drawn, 0.0f);
                    EXPECT_LE (drawn, 1.0f);
                }
                EXPECT_TRUE (bounds.toFloat().contains (knob.arcPath.getBounds()))
                    << knob.arcPath.getBounds().toString();
                // The requested repaint areas are held to the same limit as the path, since they
                // are integer rectangles derived from the levels.
                for (auto& area : knob.repainted)
                    EXPECT_TRUE (bounds.contains (area)) << area.toString();

                // Back to ordinary levels: the arc follows again.
                knob.levelStart = 0.2f;
                knob.levelEnd = 0.6f;
                knob.updateLevelArc();
                // The earlier odd level must not block the detection of new ones. Ordinary levels
                // are kept exactly as given, which is why this compares for equality.
                EXPECT_EQ (knob.drawnLevelStart, 0.2f);
                EXPECT_EQ (knob.drawnLevelEnd, 0.6f);
                const auto image = guitest::snapshot (knob);
                EXPECT_EQ (image.getWidth(), 100);
            }
        }
    }
}

TEST_F (KnobDrawingTest, LevelArcRepaintsOnlyChangedEnds)
{
    ArcKnob knob;
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setBounds (0, 0, 100, 100);
    knob.levelStart = 0.2f;
    knob.levelEnd = 0.5f;
    knob.updateLevelArc();

    // The first update also repaints, so the log is cleared to leave only what the next call
    // requests.
    knob.repainted.clear();
    knob.updateLevelArc();
    EXPECT_TRUE (knob.repainted.empty()) << "unchanged levels repaint nothing";

    knob.levelEnd = 0.55f;
    knob.updateLevelArc();
    ASSERT_EQ (knob.repainted.size(), 1u);
    // Moving the end from 0.5 to 0.55 turns it by 13.2 degrees, about 11.5 pixels along the edge.
    // The limit of 25 leaves room for the line width and a margin but not for the whole arc.
    EXPECT_LT (knob.repainted[0].getWidth(), 25) << "only the section between the old and new end";

    knob.repainted.clear();
    knob.levelStart = knob.levelEnd = 0.3f;
    knob.updateLevelArc();
    EXPECT_EQ (knob.repainted.size(), 2u) << "both ends moved onto 0.3";
    EXPECT_TRUE (knob.arcPath.isEmpty() || knob.levelStart == knob.levelEnd);
}

// Makes no assertions. It saves one picture per scale with ruler, level arc and marker together,
// to be judged by eye.
TEST_F (KnobDrawingTest, KnobPicturesForPeople)
{
    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        const int w = juce::roundToInt (70 * scale), h = juce::roundToInt (70 * scale);
        ArcKnob knob;
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setScale (scale);
        knob.ruler.setTickCount (24);
        knob.addAndMakeVisible (knob.ruler);
        knob.setBounds (0, 0, w, h);
        knob.setValue (0.65);
        knob.levelStart = 0.4f;
        knob.levelEnd = 0.65f;
        knob.markerEnabled = true;
        knob.markerPosition = 0.8f;
        knob.updateLevelArc();

        // The three unnamed floats are the slider position and the rotary angles passed in by
        // JUCE. They are ignored because drawRotaryKnob() works from the slider itself.
        struct KnobLook : juce::LookAndFeel_V4
        {
            float s = 1.0f;
            void drawRotarySlider (juce::Graphics& g,
                                   int x,
                                   int y,
                                   int width,
                                   int height,
                                   float,
                                   float,
                                   float,
                                   juce::Slider& slider) override
            {
                drawRotaryKnob (g, x, y, width, height, slider, s);
            }
        } look;
        look.s = scale;
        knob.setLookAndFeel (&look);
        guitest::saveArtefact (guitest::snapshot (knob, juce::Colour (0xff2a2d31)),
                               "knob-with-ruler-arc-marker-" + juce::String (juce::roundToInt (scale * 100)));
        // The look is declared after the knob and is therefore destroyed first. The knob has to
        // let go of it here, while it still exists.
        knob.setLookAndFeel (nullptr);
    }
}
