/*
 * Checks how the stereo display turns its two values into the opacities of three glyphs, and where
 * it draws and repaints them. The opacity table pins the formula first; the rendering test then
 * takes opacitiesFor as its reference and compares it with the alpha of real pixels. Placement is
 * read from a recording renderer, and repaints from a probe that acts as the parent. The drawing
 * tests write valueX and valueY directly, so no setter or mouse handling takes part in them.
 */
#include "controls/StereoSensitivityDisplay.h"
#include "controls/WidgetTestSupport.h"

using widgettest::mouseAt;

namespace
{
using widgettest::scales;

using widgettest::scaled;

/** Records image draws with the whole transform of the context at the time. */
class ImagePlacements : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct Draw
    {
        int width, height;
        juce::AffineTransform transform;
    };

    explicit ImagePlacements (const juce::Image& target) : juce::LowLevelGraphicsSoftwareRenderer (target) {}

    void setOrigin (juce::Point<int> o) override
    {
        // The newest offset acts on local coordinates first, so it goes in front of the transform
        // so far. With a scale of 2 in force, an origin of (10, 0) moves the drawing by 20, not
        // 10.
        current = juce::AffineTransform::translation (o.toFloat()).followedBy (current);
        LowLevelGraphicsSoftwareRenderer::setOrigin (o);
    }
    void addTransform (const juce::AffineTransform& t) override
    {
        current = t.followedBy (current);
        LowLevelGraphicsSoftwareRenderer::addTransform (t);
    }
    void saveState() override
    {
        // Pushed and popped in step with the renderer's own stack. A restore needs an earlier
        // save, since back() on an empty vector is undefined.
        saved.push_back (current);
        LowLevelGraphicsSoftwareRenderer::saveState();
    }
    void restoreState() override
    {
        current = saved.back();
        saved.pop_back();
        LowLevelGraphicsSoftwareRenderer::restoreState();
    }
    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
    {
        // Graphics cuts a source rectangle to the image before it calls this, so the recorded size
        // is what exists in the strip, not what was asked for.
        draws.push_back ({ image.getWidth(), image.getHeight(), t.followedBy (current) });
        LowLevelGraphicsSoftwareRenderer::drawImage (image, t);
    }

    std::vector<Draw> draws;

private:
    juce::AffineTransform current;
    std::vector<juce::AffineTransform> saved;
};

class StereoSensitivityDisplayTest : public guitest::GuiTest
{
protected:
    static juce::Image render (StereoSensitivityDisplay& d, float x, float y)
    {
        // On a transparent backdrop the alpha of a pixel is glyph coverage times opacity, which
        // the tests below read back.
        d.valueX = x;
        d.valueY = y;
        return guitest::snapshot (d, juce::Colours::transparentBlack);
    }

    /** A pixel covered fully by one glyph and by neither of the others. */
    static juce::Point<int> probeFor (const juce::Image& own, const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < own.getHeight(); ++y)
            for (int x = 0; x < own.getWidth(); ++x)
                if (own.getPixelAt (x, y).getAlpha() == 255 && a.getPixelAt (x, y).getAlpha() == 0
                    && b.getPixelAt (x, y).getAlpha() == 0)
                    return { x, y };
        return { -1, -1 };
    }
};
} // namespace

TEST_F (StereoSensitivityDisplayTest, OpacityFormulas)
{
    struct Row
    {
        float x, y;
        float left, centre, right;
    };
    // Centre opacity is 1 at x 0.5 and falls to 0 at both edges. At x 0.25 and y 0.5 the far glyph
    // gets 0.5 * 0.5 = 0.25. The near one gets 0.875, above the 0.75 that a straight blend from 1
    // at the edge to y at the centre would give.
    const Row rows[] = {
        { 0.5f, 0.0f, 0.0f, 1.0f, 0.0f },     { 0.5f, 1.0f, 1.0f, 1.0f, 1.0f },     { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f },
        { 0.0f, 1.0f, 1.0f, 0.0f, 0.0f },     { 1.0f, 0.0f, 0.0f, 0.0f, 1.0f },     { 1.0f, 1.0f, 0.0f, 0.0f, 1.0f },
        { 0.25f, 0.5f, 0.875f, 0.5f, 0.25f }, { 0.75f, 0.5f, 0.25f, 0.5f, 0.875f }, { 0.5f, 0.3f, 0.3f, 1.0f, 0.3f },
    };

    for (const auto& row : rows)
    {
        const auto o = StereoSensitivityDisplay::opacitiesFor (row.x, row.y);
        EXPECT_NEAR (o.left, row.left, 1e-6f) << row.x << " " << row.y;
        EXPECT_NEAR (o.centre, row.centre, 1e-6f) << row.x << " " << row.y;
        EXPECT_NEAR (o.right, row.right, 1e-6f) << row.x << " " << row.y;
    }

    // Continuous at the centre.
    const auto below = StereoSensitivityDisplay::opacitiesFor (0.4999f, 0.6f);
    const auto above = StereoSensitivityDisplay::opacitiesFor (0.5001f, 0.6f);
    EXPECT_NEAR (below.left, above.left, 1e-3f);
    EXPECT_NEAR (below.centre, above.centre, 1e-3f);
    EXPECT_NEAR (below.right, above.right, 1e-3f);
}

TEST_F (StereoSensitivityDisplayTest, GlyphsAreDrawnAtTheirOpacities)
{
    for (float s : scales)
    {
        StereoSensitivityDisplay d;
        d.setScale (s);
        d.setBounds (0, 0, scaled (99.0f, s), scaled (48.0f, s));

        // At these values one glyph is opaque and the other two are at 0, so each image shows a
        // single shape.
        const auto leftOnly = render (d, 0.0f, 0.5f);
        const auto centreOnly = render (d, 0.5f, 0.0f);
        const auto rightOnly = render (d, 1.0f, 0.5f);

        const juce::Point<int> probes[3] = { probeFor (leftOnly, centreOnly, rightOnly),
                                             probeFor (centreOnly, leftOnly, rightOnly),
                                             probeFor (rightOnly, leftOnly, centreOnly) };
        for (auto& p : probes)
            ASSERT_GE (p.x, 0) << "each glyph has a pixel of its own at scale " << s;

        // Left glyph left of the disc, right glyph right of it.
        EXPECT_LT (probes[0].x, probes[1].x);
        EXPECT_GT (probes[2].x, probes[1].x);

        struct Row
        {
            float x, y;
        };
        const Row rows[] = { { 0.5f, 0.0f }, { 0.5f, 1.0f },  { 0.0f, 0.0f }, { 0.0f, 1.0f },
                             { 1.0f, 0.3f }, { 0.25f, 0.5f }, { 0.8f, 0.4f } };

        for (const auto& row : rows)
        {
            const auto image = render (d, row.x, row.y);
            const auto o = StereoSensitivityDisplay::opacitiesFor (row.x, row.y);
            const float expected[3] = { o.left, o.centre, o.right };
            for (int i = 0; i < 3; ++i)
            {
                // A probe pixel is fully covered by one glyph, so its alpha is 255 times that
                // opacity: 0.875 gives about 223. The tolerance takes up 8-bit rounding.
                const int alpha = image.getPixelAt (probes[i].x, probes[i].y).getAlpha();
                EXPECT_NEAR ((float) alpha, 255.0f * expected[i], 2.5f)
                    << "scale " << s << " x " << row.x << " y " << row.y << " glyph " << i;
            }
        }
    }
}

TEST_F (StereoSensitivityDisplayTest, OtherScalesUseTheFullSizeStrip)
{
    StereoSensitivityDisplay normal, odd;
    normal.setBounds (0, 0, 99, 48);
    odd.setBounds (0, 0, 99, 48);
    // 1.2 is none of the three UI scales. With equal bounds the picture must match scale 1.0 pixel
    // for pixel.
    odd.setScale (1.2f);

    for (float x : { 0.0f, 0.5f, 0.8f })
        EXPECT_TRUE (widgettest::samePixels (render (odd, x, 0.7f), render (normal, x, 0.7f))) << x;
}

TEST_F (StereoSensitivityDisplayTest, SourceRectanglesAndPositions)
{
    struct Row
    {
        float s;
        juce::Point<int> sizes[3];
        juce::Point<float> at[3];
    };
    // Positions follow the scale and not the bounds: centring a 56-pixel glyph in 160 pixels would
    // give 52, yet 21 is expected.
    const Row rows[] = {
        { 1.0f, { { 56, 36 }, { 56, 35 }, { 56, 36 } }, { { 18.0f, 6.0f }, { 21.0f, 6.5f }, { 24.0f, 6.0f } } },
        { 1.25f, { { 70, 45 }, { 70, 45 }, { 70, 45 } }, { { 22.0f, 8.0f }, { 26.0f, 8.5f }, { 30.0f, 8.0f } } },
        // The right glyph of the 162-row strip: 55 rows asked for from row 110, 52 exist.
        { 1.5f, { { 84, 55 }, { 84, 50 }, { 84, 52 } }, { { 27.0f, 8.0f }, { 32.0f, 11.0f }, { 36.0f, 10.0f } } },
    };

    for (const auto& row : rows)
    {
        StereoSensitivityDisplay d;
        d.setScale (row.s);
        d.setBounds (0, 0, 160, 80);
        d.valueX = 0.5; // every glyph at full opacity: no transparency layers
        d.valueY = 1.0;

        auto target = guitest::blankImage (160, 80);
        ImagePlacements placements (target);
        {
            juce::Graphics g (placements);
            d.paint (g);
        }
        // An ASSERT, because the loop below indexes the draws. Their order is left, centre, right.
        ASSERT_EQ (placements.draws.size(), 3u) << row.s;
        for (int i = 0; i < 3; ++i)
        {
            const auto& drawn = placements.draws[(size_t) i];
            EXPECT_EQ (juce::Point<int> (drawn.width, drawn.height), row.sizes[i]) << row.s << " glyph " << i;
            EXPECT_FLOAT_EQ (drawn.transform.getTranslationX(), row.at[i].x) << row.s << " glyph " << i;
            EXPECT_FLOAT_EQ (drawn.transform.getTranslationY(), row.at[i].y) << row.s << " glyph " << i;
        }
    }

    // Nothing of the right glyph below its 52 rows.
    StereoSensitivityDisplay d;
    d.setScale (1.5f);
    d.setBounds (0, 0, 160, 80);
    const auto image = render (d, 1.0f, 0.0f);
    // The right glyph starts at y 10 and has 52 rows, so row 62 is the first that must stay empty;
    // 62 + 18 reaches the bottom at 80.
    EXPECT_EQ (widgettest::countPixels (image, { 0, 62, 160, 18 }, [] (juce::Colour c) { return c.getAlpha() > 0; }),
               0);
    EXPECT_GT (widgettest::countPixels (image, { 0, 10, 160, 52 }, [] (juce::Colour c) { return c.getAlpha() > 0; }),
               100);
}

TEST_F (StereoSensitivityDisplayTest, ValueSettersRepaintOnlyTheInnerArea)
{
    StereoSensitivityDisplay d;
    d.setBounds (0, 0, 99, 48);
    // Attached after setBounds, because the probe takes its size from the child and the first
    // layout should not be recorded.
    widgettest::RepaintProbe probe (d);

    d.setValueX (0.3f);
    d.setValueY (0.6f);
    // 0.3f widened to double differs from 0.3, so the expected value needs the same cast.
    EXPECT_EQ (d.valueX, (double) 0.3f);
    EXPECT_EQ (d.valueY, (double) 0.6f);
    ASSERT_EQ (probe.areas.size(), 2u);
    // Margins of 15 at the sides and 5 above and below: 99 - 30 = 69 and 48 - 10 = 38.
    EXPECT_EQ (probe.areas[0], juce::Rectangle<int> (15, 5, 69, 38));
    EXPECT_EQ (probe.areas[1], juce::Rectangle<int> (15, 5, 69, 38));

    StereoSensitivityDisplay narrow;
    narrow.setBounds (0, 0, 25, 8);
    widgettest::RepaintProbe narrowProbe (narrow);
    narrow.setValueY (0.5f);
    // 25 - 30 and 8 - 10 are negative, so both sizes are held at 0 and nothing is repainted.
    EXPECT_TRUE (narrowProbe.areas.empty());
    EXPECT_EQ (narrow.valueRepaintArea(), juce::Rectangle<int> (15, 5, 0, 0));
}

TEST_F (StereoSensitivityDisplayTest, DragMovesOnlyYAndResetsSetBoth)
{
    StereoSensitivityDisplay d;
    d.setBounds (0, 0, 99, 48);
    EXPECT_FALSE (d.xEnabled);
    d.valueX = 0.2;
    d.valueY = 0.2;
    d.defaultX = 0.5;
    d.defaultY = 0.0;

    d.mouseDown (mouseAt (d, 50.0f, 40.0f, widgettest::left));
    d.mouseDrag (mouseAt (d, 90.0f, 0.0f, widgettest::left));
    // X stays because xEnabled is false. Moving 40 pixels up adds 0.2 to Y, which is 0.005 per
    // pixel.
    EXPECT_EQ (d.valueX, 0.2);
    EXPECT_NEAR (d.valueY, 0.4, 1e-6);

    // An alt-click restores both defaults, X too, even though dragging leaves it alone.
    d.mouseDown (mouseAt (d, 50.0f, 40.0f, widgettest::alt));
    EXPECT_EQ (d.valueX, 0.5);
    EXPECT_EQ (d.valueY, 0.0);
}
