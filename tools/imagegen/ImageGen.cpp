// Draws every PNG image that the program embeds, at its exact pixel size, as
// 8-bit RGBA. Runs headless (software images only) and is deterministic: all
// noise comes from fixed seeds.
//
//   vnx_imagegen <output folder>

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
using juce::Colour;
using juce::ColourGradient;
using juce::Graphics;
using juce::Image;
using Rect = juce::Rectangle<float>;

// The true flag clears the image to transparent, which the drawing functions rely on for corners
// and margins they do not paint. The software type keeps the pixels in ordinary memory, so no
// window system is needed.
Image makeImage (int w, int h) { return Image (Image::ARGB, w, h, true, juce::SoftwareImageType()); }

// Adds grey noise of +-amount to every pixel, keeping alpha.
void addNoise (Image& img, juce::int64 seed, int amount)
{
    // The same seed replays the same sequence, so a repeated run gives the same grain.
    juce::Random rng (seed);
    // Gives direct access to the pixels, so callers must have finished with any Graphics on this
    // image first. They do so by closing an inner block before the call.
    Image::BitmapData data (img, Image::BitmapData::readWrite);
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
        {
            // nextInt (n) returns 0 to n - 1, so an amount of 3 gives nextInt (7) - 3, which is -3
            // to 3. The number is drawn before the alpha test, so clear pixels use one up too and
            // the grain of the others does not depend on where the clear ones lie.
            const int delta = rng.nextInt (2 * amount + 1) - amount;
            const auto c = data.getPixelColour (x, y);
            if (c.getAlpha() == 0)
                continue;
            // One delta for all three channels keeps the noise grey. Without the limit, 254 + 3
            // would wrap round to 1 in a byte.
            auto shift = [delta] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, v + delta); };
            data.setPixelColour (
                x, y, Colour (shift (c.getRed()), shift (c.getGreen()), shift (c.getBlue()), c.getAlpha()));
        }
}

//==============================================================================
// Page background below the toolbar, drawn in 1.0-scale coordinates.

void drawPanel (Graphics& g, Rect r)
{
    g.setGradientFill (
        ColourGradient (Colour (0xff34373c), r.getX(), r.getY(), Colour (0xff25272b), r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (Colour (0x70000000));
    // A stroke is centred on its outline, so moving in by half a unit makes it cover exactly the
    // outermost unit of the panel. The radius shrinks by the same amount to keep the corners
    // parallel.
    g.drawRoundedRectangle (r.reduced (0.5f), 5.5f, 1.0f);
    // light rim fading out below the top edge
    g.setGradientFill (
        ColourGradient (Colour (0x24ffffff), 0.0f, r.getY(), Colour (0x00ffffff), 0.0f, r.getY() + 24.0f, false));
    // 1.5 in places this stroke on the second unit, just inside the dark one.
    g.drawRoundedRectangle (r.reduced (1.5f), 4.5f, 1.0f);
}

void drawWell (Graphics& g, Rect r)
{
    // r is the display area itself; the well reaches 2 units beyond it on each side.
    const auto outer = r.expanded (2.0f);
    g.setColour (Colour (0x16ffffff));
    // Drawn first and one unit lower, so the dark fill that follows covers all of it but a thin
    // light lip along the bottom.
    g.fillRoundedRectangle (outer.translated (0.0f, 1.0f), 5.0f);
    g.setColour (Colour (0xff0c0d0f));
    g.fillRoundedRectangle (outer, 5.0f);
    // inner shade along the top edge
    g.setGradientFill (ColourGradient (
        Colour (0x90000000), 0.0f, outer.getY(), Colour (0x00000000), 0.0f, outer.getY() + 7.0f, false));
    g.fillRoundedRectangle (outer.withHeight (7.0f), 5.0f);
}

void drawBackground (Image& img, float s)
{
    {
        Graphics g (img);
        // Filled before the scale is applied, so this gradient runs over real pixels and uses the
        // image height.
        g.setGradientFill (ColourGradient (
            Colour (0xff2a2c30), 0.0f, 0.0f, Colour (0xff17181b), 0.0f, (float) img.getHeight(), false));
        g.fillAll();

        // From here on, coordinates are those of the 734 x 330 layout. The last panel ends at 558
        // + 170 = 728, which leaves the same margin of 6 on the right as on the left.
        g.addTransform (juce::AffineTransform::scale (s));
        drawPanel (g, { 6.0f, 6.0f, 118.0f, 318.0f }); // side chain column
        drawPanel (g, { 130.0f, 6.0f, 322.0f, 136.0f }); // level and ratio
        drawPanel (g, { 130.0f, 146.0f, 322.0f, 178.0f }); // timing, release lamps and FDR
        drawPanel (g, { 458.0f, 6.0f, 94.0f, 318.0f }); // meter
        drawPanel (g, { 558.0f, 6.0f, 170.0f, 318.0f }); // makeup, mix and output

        drawWell (g, { 14.0f, 83.0f, 99.0f, 48.0f }); // low relax display
        drawWell (g, { 14.0f, 215.0f, 99.0f, 48.0f }); // stereo sensitivity display
        drawWell (g, { 464.0f, 20.0f, 82.0f, 285.0f }); // gain-reduction meter
    }
    // Applied last and in real pixels, so the grain lies over everything drawn above and stays one
    // pixel fine at every scale. The Graphics has to be gone by now, hence the inner block.
    addNoise (img, 0x5eed0001, 3);
}

// Dark frame that surrounds the FDR display: its screen starts at (5, 6) and is 269 x 58 at 1.0.
void drawFdrFrame (Image& img, float s)
{
    Graphics g (img);
    g.addTransform (juce::AffineTransform::scale (s));
    // Half a unit in from the 280 x 70 edge, so that the one unit wide outline fits inside the
    // image.
    const Rect outer { 0.5f, 0.5f, 279.0f, 69.0f };
    g.setGradientFill (ColourGradient (Colour (0xff2c2e33), 0.0f, 0.0f, Colour (0xff16171a), 0.0f, 70.0f, false));
    g.fillRoundedRectangle (outer, 6.0f);
    g.setColour (Colour (0xa0000000));
    g.drawRoundedRectangle (outer, 6.0f, 1.0f);
    g.setGradientFill (ColourGradient (Colour (0x30ffffff), 0.0f, 0.0f, Colour (0x00ffffff), 0.0f, 20.0f, false));
    g.drawRoundedRectangle (outer.reduced (1.0f), 5.0f, 1.0f);

    const Rect screen { 5.0f, 6.0f, 269.0f, 58.0f };
    g.setColour (Colour (0x1cffffff));
    // Same order as in drawWell: the light copy lies one unit lower and the dark screen then
    // covers all but its bottom lip.
    g.fillRoundedRectangle (screen.expanded (1.0f).translated (0.0f, 1.0f), 4.0f);
    g.setColour (Colour (0xff08090a));
    g.fillRoundedRectangle (screen.expanded (1.0f), 4.0f);
    g.setGradientFill (ColourGradient (
        Colour (0x80000000), 0.0f, screen.getY(), Colour (0x00000000), 0.0f, screen.getY() + 6.0f, false));
    g.fillRoundedRectangle (screen.withHeight (6.0f), 3.0f);
}

//==============================================================================
// Knob images.

// White; alpha 255 towards 135 and 315 degrees (clockwise from 12 o'clock),
// falling linearly to 0 towards 45 and 225 degrees.
void drawKnobSheen (Image& img, float)
{
    // writeOnly fits because the loop sets every pixel and reads none.
    Image::BitmapData data (img, Image::BitmapData::writeOnly);
    const double c = img.getWidth() * 0.5;
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
        {
            // Adding 0.5 measures from the middle of the pixel. With a width of 200 the centre
            // falls between pixels, so dx and dy are not zero for any pixel.
            const double dx = x + 0.5 - c, dy = y + 0.5 - c;
            // The swapped arguments and the minus sign turn the usual angle into one that is 0 at
            // 12 o'clock and grows clockwise, as y points down in an image. The result lies
            // between -180 and 180.
            double deg = std::atan2 (dx, -dy) * 180.0 / juce::MathConstants<double>::pi;
            // Adding 360 makes the angle positive, and the remainder by 180 folds opposite
            // directions together: -45 becomes 315 and then 135, so both bright sectors share one
            // peak.
            deg = std::fmod (deg + 360.0, 180.0);
            double dist = std::abs (deg - 135.0);
            // After the fold, 0 and 180 are the same direction, so the shorter way round counts:
            // 10 degrees is 125 from the peak one way but 55 the other. This keeps dist within 0
            // to 90 and alpha within 0 to 255.
            if (dist > 90.0)
                dist = 180.0 - dist;
            const auto alpha = (juce::uint8) juce::roundToInt (255.0 * (1.0 - dist / 90.0));
            data.setPixelColour (x, y, Colour ((juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 255, alpha));
        }
}

// Opaque colourless fine noise, brightness 72..132.
void drawKnobTexture (Image& img, float)
{
    juce::Random rng (0x5eed0002);
    Image::BitmapData data (img, Image::BitmapData::writeOnly);
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
        {
            // nextInt (61) returns 0 to 60, so both limits, 72 and 132, can occur.
            const auto v = (juce::uint8) (72 + rng.nextInt (61));
            data.setPixelColour (x, y, Colour (v, v, v));
        }
}

//==============================================================================
// LED sprite strip: six square frames, unlit first, then blue, red, green, orange, white.

void drawLedStrip (Image& img, float)
{
    const int f = img.getWidth();
    const Colour lit[] = { Colour (170, 213, 251),
                           Colour (251, 170, 190),
                           Colour (202, 251, 170),
                           Colour (251, 208, 170),
                           Colour (254, 248, 243) };

    Graphics g (img);
    for (int frame = 0; frame < 6; ++frame)
    {
        // Aims at the middle of pixel f / 2, so the gradient's centre colour falls on that pixel:
        // 16.5 for a frame of 32. For an odd size such as 39 this is also the exact middle of the
        // frame, 19.5.
        const float cx = (float) (f / 2) + 0.5f;
        const float cy = (float) (frame * f + f / 2) + 0.5f;
        // Both radii stay inside the frame: at 26 pixels the bezel radius is 9.62 around 13.5, so
        // it ends at 23.12 and leaves the corners clear.
        const float bezel = f * 0.37f, lamp = f * 0.29f;

        g.setGradientFill (
            ColourGradient (Colour (0xff3a3a3a), cx, cy - bezel, Colour (0xff0a0a0a), cx, cy + bezel, false));
        g.fillEllipse (cx - bezel, cy - bezel, 2.0f * bezel, 2.0f * bezel);

        // lit has no entry for the unlit frame, so frames 1 to 5 use entries 0 to 4.
        const Colour centre = frame == 0 ? Colour (40, 40, 40) : lit[frame - 1];
        const Colour edge =
            frame == 0 ? Colour (20, 20, 20) : centre.withMultipliedSaturation (1.8f).withMultipliedBrightness (0.72f);
        // The last argument makes the gradient radial: centre colour in the middle, edge colour at
        // a distance of lamp.
        g.setGradientFill (ColourGradient (centre, cx, cy, edge, cx + lamp, cy, true));
        g.fillEllipse (cx - lamp, cy - lamp, 2.0f * lamp, 2.0f * lamp);

        // small reflection, away from the centre pixel
        const float hr = lamp * 0.28f;
        g.setColour (Colour (frame == 0 ? 0x30ffffffu : 0x60ffffffu));
        // The spot lies up and to the left by 0.55 lamp radii each way, about 0.78 in all. With
        // its own radius of 0.28 it stays about half a lamp radius from the centre.
        g.fillEllipse (cx - lamp * 0.55f - hr, cy - lamp * 0.55f - hr, 2.0f * hr, 2.0f * hr);
    }
}

//==============================================================================
// Blue keys. Every shape spans the full width between the end caps, so the
// middle columns are identical and stretch cleanly.

int keyMargin (float s) { return s < 1.2f ? 2 : 3; }

// Pressed key (on).
void drawKeyOn (Image& img, float s, bool big)
{
    Graphics g (img);
    const float w = (float) img.getWidth(), h = (float) img.getHeight();
    // The margin is 2 pixels at scale 1.0 and 3 at the larger two. Whole pixels keep the straight
    // edges sharp.
    const float m = (float) keyMargin (s);
    // Margin and corner radius together must stay within the end cap. The tightest case is the big
    // key at scale 1.5: 3 + 6.75 = 9.75 of 15 pixels.
    const float r = (big ? 4.5f : 3.5f) * s;
    const Rect body { m, m, w - 2.0f * m, h - 2.0f * m };

    // lighter line along the bottom (and the sides of the big key)
    g.setColour (Colour (0xff86bcf0));
    // Fills the whole body; the face drawn on top is one pixel smaller, and what it leaves
    // uncovered is the lighter line.
    g.fillRoundedRectangle (body, r);

    const Rect inner = big ? body.withTrimmedLeft (1.0f).withTrimmedRight (1.0f).withTrimmedBottom (1.0f)
                           : body.withTrimmedBottom (1.0f);
    ColourGradient fill (Colour (0xff1a4479), 0.0f, inner.getY(), Colour (0xff3576c2), 0.0f, inner.getBottom(), false);
    if (big)
    {
        // The first argument is a position between the two ends, 0 to 1, so the face keeps its
        // shading at any key height.
        fill.addColour (0.18, Colour (0xff2d65a8));
        fill.addColour (0.5, Colour (0xff4a90dc));
    }
    else
    {
        fill.addColour (0.3, Colour (0xff3a7cc8));
        fill.addColour (0.7, Colour (0xff3f84d0));
    }
    g.setGradientFill (fill);
    g.fillRoundedRectangle (inner, r);

    // darker inner shade along the top
    g.setGradientFill (ColourGradient (
        Colour (0x60000000), 0.0f, inner.getY(), Colour (0x00000000), 0.0f, inner.getY() + 5.0f * s, false));
    g.fillRoundedRectangle (inner.withHeight (5.0f * s), r);

    if (big)
    {
        // darker towards the left and right edges, inside the end caps only
        const float band = 6.0f * s;
        g.setGradientFill (ColourGradient (
            Colour (0x50000000), inner.getX(), 0.0f, Colour (0x00000000), inner.getX() + band, 0.0f, false));
        // Shortened by r at the top and bottom, because a square-ended strip would stick out past
        // the rounded corners. At scale 1.0 it runs from x = 3 to 9, inside the 10 pixel cap.
        g.fillRect (inner.withWidth (band).reduced (0.0f, r));
        // Starts at the right edge and fades to the left, mirroring the strip before it.
        g.setGradientFill (ColourGradient (
            Colour (0x50000000), inner.getRight(), 0.0f, Colour (0x00000000), inner.getRight() - band, 0.0f, false));
        g.fillRect (inner.withLeft (inner.getRight() - band).reduced (0.0f, r));
    }
}

// Raised key (off), with a soft black shadow.
void drawKeyOff (Image& img, float s, bool big)
{
    Graphics g (img);
    const float w = (float) img.getWidth(), h = (float) img.getHeight();
    const float m = (float) keyMargin (s);
    const float r = (big ? 4.5f : 3.5f) * s;
    // One pixel higher and one lower in height than the pressed key. At scale 1.0 a key 26 high
    // has its body from 1 to 22, leaving 4 rows below for the shadow.
    const Rect body { m, m - 1.0f, w - 2.0f * m, h - 2.0f * m - 1.0f };

    juce::Path outline;
    outline.addRoundedRectangle (body, r);
    // The shadow has to come before the body, which then hides the part beneath it. Radius and
    // offset are whole pixels, so they are rounded: 1.5 * 1.25 = 1.875 gives an offset of 2.
    juce::DropShadow (Colour (0x7f000000), juce::roundToInt (2.0f * s), { 0, juce::roundToInt (1.5f * s) })
        .drawForPath (g, outline);

    const Colour top = big ? Colour (0xff4f8ed6) : Colour (0xff3a78c0);
    const Colour bottom = big ? Colour (0xff1f5192) : Colour (0xff22568f);
    Rect inner = body;
    if (big)
    {
        // dark line above a lighter one along the bottom
        g.setColour (Colour (0xff5a8fcc));
        g.fillRoundedRectangle (body, r);
        g.setColour (Colour (0xff0d2544));
        // Three layers, each a pixel shorter than the one before: the light body shows as the
        // bottom row, this dark one as the row above it, and the face covers the rest.
        g.fillRoundedRectangle (body.withTrimmedBottom (1.0f), r);
        inner = body.withTrimmedBottom (2.0f);
    }
    else
    {
        // darker bottom edge
        g.setColour (Colour (0xff102b50));
        g.fillRoundedRectangle (body, r);
        // The edge is 1.5 pixels high at scale 1.0 and 2.25 at 1.5; the lower limit would only
        // matter for scales below about 0.67.
        inner = body.withTrimmedBottom (juce::jmax (1.0f, 1.5f * s));
    }
    g.setGradientFill (ColourGradient (top, 0.0f, inner.getY(), bottom, 0.0f, inner.getBottom(), false));
    g.fillRoundedRectangle (inner, r);

    // bright rim along the top
    g.setGradientFill (ColourGradient (
        Colour (0xd0d8ecff), 0.0f, inner.getY(), Colour (0x00d8ecff), 0.0f, inner.getY() + 4.0f * s, false));
    // Strokes the whole outline, but the gradient has faded to nothing after 4 * s pixels, so only
    // the top and the upper corners show.
    g.drawRoundedRectangle (inner.reduced (0.5f), r - 0.5f, 1.0f);

    if (big)
    {
        // and along the left edge, inside the left cap
        g.setGradientFill (ColourGradient (
            Colour (0x90d8ecff), 0.0f, inner.getY() + r, Colour (0x20d8ecff), 0.0f, inner.getBottom() - r, false));
        // Starts and ends r away from the corners to stay on the straight part of the edge. The
        // lower limit of 0 avoids a negative height if the key is shorter than its two corners.
        g.fillRect (
            Rect (inner.getX() + 0.5f, inner.getY() + r, 1.0f, juce::jmax (0.0f, inner.getHeight() - 2.0f * r)));
    }
}

// Value field: near-black rounded box with a semi-transparent grey rim.
void drawValueBox (Image& img, float s)
{
    Graphics g (img);
    const Rect outer { 0.0f, 0.0f, (float) img.getWidth(), (float) img.getHeight() };
    const float r = 3.5f * s;
    g.setColour (Colour (0x80a0a0a0));
    g.fillRoundedRectangle (outer.reduced (0.5f), r);
    // One pixel further in than the grey shape, which leaves a rim one pixel wide; the radius
    // drops by one to match.
    const auto inner = outer.reduced (1.5f);
    // clear the inside so the rim's alpha does not darken it
    g.setGradientFill (
        ColourGradient (Colour (0xff050506), 0.0f, inner.getY(), Colour (0xff111113), 0.0f, inner.getBottom(), false));
    g.fillRoundedRectangle (inner, r - 1.0f);
}

//==============================================================================
// Stereo sensitivity strip: crescent opening right, disc, crescent opening left.

struct GlyphCell
{
    // In pixels of the finished image, not in 1.0-scale units.
    float top, height;
};

// No transform is set here: s only sizes the shapes, while the cells and centreX arrive ready for
// the image. Taking the array by reference fixes its length at three, so a table of another length
// does not compile.
void drawStereoSensitivity (Image& img, float s, const GlyphCell (&cells)[3], float centreX)
{
    Graphics g (img);
    const Colour light (0xff7ab8f5), dark (0xff2f74c8);
    const float R = 15.5f * s; // crescent radius
    const float shift = 6.0f * s; // offset of the cut-out disc
    const float disc = 9.5f * s; // centre disc radius

    for (int i = 0; i < 3; ++i)
    {
        const float cy = cells[i].top + cells[i].height * 0.5f;
        const juce::Rectangle<float> cell (0.0f, cells[i].top, (float) img.getWidth(), cells[i].height);
        // Clip regions can only shrink, so each glyph needs its own saved state; without it the
        // second cell would be cut against the first and nothing would be drawn.
        g.saveState();
        g.reduceClipRegion (cell.toNearestInt());
        if (i != 1)
        {
            // crescent: the disc minus a disc shifted towards the open side
            const float cutX = centreX + (i == 0 ? shift : -shift);
            juce::Path outside;
            outside.addRectangle (cell);
            outside.addEllipse (cutX - R, cy - R, 2.0f * R, 2.0f * R);
            // With the even-odd rule, points in both the rectangle and the ellipse count as
            // outside, which punches a hole in the cell. At scale 1.0 the first glyph spans 13 to
            // 44 and its hole starts at 19, so a crescent 6 pixels wide is left on the middle row.
            outside.setUsingNonZeroWinding (false);
            g.reduceClipRegion (outside);
        }
        const float radius = i == 1 ? disc : R;
        g.setGradientFill (ColourGradient (light, 0.0f, cy - radius, dark, 0.0f, cy + radius, false));
        g.fillEllipse (centreX - radius, cy - radius, 2.0f * radius, 2.0f * radius);
        g.restoreState();
    }
}

void drawTile (Image& img, float)
{
    {
        Graphics g (img);
        g.fillAll (Colour (0xff1c1d20));
    }
    // The tile is opaque throughout, so every pixel gets noise. The darkest channel, 28, goes no
    // lower than 24, so nothing is clipped.
    addNoise (img, 0x5eed0003, 4);
}

//==============================================================================

struct Job
{
    // One output file. width and height are final pixels, and draw receives a cleared image of
    // exactly that size. std::function lets lambdas with different captures share one list.
    const char* file;
    int width, height;
    std::function<void (Image&)> draw;
};

// The tables here run in parallel: index i picks the same scale in each of them, so a new scale
// needs an entry in every one and a higher loop limit.
std::vector<Job> makeJobs()
{
    std::vector<Job> jobs;
    const float scales[] = { 1.0f, 1.25f, 1.5f };

    // Sizes are listed rather than computed because they do not all round the same way at 1.25: a
    // background width of 917.5 is 918 here, while an LED width of 32.5 is 32. The resource tests
    // expect these same sizes.
    const int bgW[] = { 734, 918, 1101 }, bgH[] = { 330, 413, 495 };
    const int frW[] = { 280, 350, 420 }, frH[] = { 70, 88, 105 };
    const int led[] = { 26, 32, 39 };
    const int keyW[] = { 56, 70, 84 }, keyH[] = { 26, 33, 39 }, bigH[] = { 49, 61, 74 };
    const int ssW[] = { 56, 70, 84 }, ssH[] = { 108, 135, 162 };
    const int vbW[] = { 55, 68, 82 }, vbH[] = { 21, 26, 31 };

    static const char* bgNames[] = { "background734.png", "background918.png", "background1101.png" };
    static const char* frNames[] = { "backgroundOverlay280.png",
                                     "backgroundOverlay350.png",
                                     "backgroundOverlay420.png" };
    static const char* ledNames[] = { "led26.png", "led32.png", "led39.png" };
    static const char* onNames[] = { "buttonOn56.png", "buttonOn70.png", "buttonOn84.png" };
    static const char* offNames[] = { "buttonOff56.png", "buttonOff70.png", "buttonOff84.png" };
    static const char* bigOnNames[] = { "bigButtonOn56.png", "bigButtonOn70.png", "bigButtonOn84.png" };
    static const char* bigOffNames[] = { "bigButtonOff56.png", "bigButtonOff70.png", "bigButtonOff84.png" };
    static const char* ssNames[] = { "stereoSensitivity56.png", "stereoSensitivity70.png", "stereoSensitivity84.png" };
    static const char* vbNames[] = { "valueBox55.png", "valueBox68.png", "valueBox82.png" };

    // Glyph rows of the stereo strips and the disc's x, so that the glyphs sit centred
    // in the display at the offsets the display draws them at.
    static const GlyphCell ssCells[3][3] = { { { 0, 36 }, { 36, 35 }, { 72, 36 } },
                                             { { 0, 45 }, { 45, 45 }, { 90, 45 } },
                                             { { 0, 55 }, { 56, 50 }, { 110, 52 } } };
    // Not exact multiples of each other: 28.5 * 1.25 would be 35.625, but the middle strip uses
    // 36.
    static const float ssCentreX[] = { 28.5f, 36.0f, 42.5f };

    for (int i = 0; i < 3; ++i)
    {
        const float s = scales[i];
        jobs.push_back ({ bgNames[i], bgW[i], bgH[i], [s] (Image& im) { drawBackground (im, s); } });
        jobs.push_back ({ frNames[i], frW[i], frH[i], [s] (Image& im) { drawFdrFrame (im, s); } });
        // Six square frames stacked vertically, so the height is six times the width.
        jobs.push_back ({ ledNames[i], led[i], 6 * led[i], [s] (Image& im) { drawLedStrip (im, s); } });
        jobs.push_back ({ onNames[i], keyW[i], keyH[i], [s] (Image& im) { drawKeyOn (im, s, false); } });
        jobs.push_back ({ offNames[i], keyW[i], keyH[i], [s] (Image& im) { drawKeyOff (im, s, false); } });
        jobs.push_back ({ bigOnNames[i], keyW[i], bigH[i], [s] (Image& im) { drawKeyOn (im, s, true); } });
        jobs.push_back ({ bigOffNames[i], keyW[i], bigH[i], [s] (Image& im) { drawKeyOff (im, s, true); } });
        // ssCells and ssCentreX are static, so the lambda can use them without a capture and they
        // still exist when it runs, after makeJobs has returned. s and i belong to the loop and
        // are therefore captured by value.
        jobs.push_back ({ ssNames[i], ssW[i], ssH[i], [s, i] (Image& im) {
                             drawStereoSensitivity (im, s, ssCells[i], ssCentreX[i]);
                         } });
        jobs.push_back ({ vbNames[i], vbW[i], vbH[i], [s] (Image& im) { drawValueBox (im, s); } });
    }
    // These three exist in one size only, and their functions ignore the scale.
    jobs.push_back ({ "knob200.png", 200, 200, [] (Image& im) { drawKnobSheen (im, 1.0f); } });
    jobs.push_back ({ "knob800.png", 800, 800, [] (Image& im) { drawKnobTexture (im, 1.0f); } });
    jobs.push_back ({ "tile50.png", 50, 50, [] (Image& im) { drawTile (im, 1.0f); } });
    return jobs;
}

bool writePng (const Image& img, const juce::File& file)
{
    // Encoding into memory first means that a failed encode leaves a file already at that path
    // untouched.
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (img, out))
        return false;
    return file.replaceWithData (out.getData(), out.getDataSize());
}
} // namespace

int main (int argc, char* argv[])
{
    // Exit codes: 2 for a wrong call, 1 when the folder or a file cannot be written, 0 when all
    // images are done.
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: vnx_imagegen <output folder>\n");
        return 2;
    }

    // A relative argument is taken from the current folder; an absolute path is used as it is.
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    // An existing folder counts as success, so the tool can be run again over its earlier output.
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "vnx_imagegen: cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    // Stops at the first failure, and images written before it stay in the folder.
    for (const auto& job : makeJobs())
    {
        // Every job starts from a fresh transparent image, so nothing carries over from one
        // picture to the next.
        Image img = makeImage (job.width, job.height);
        job.draw (img);
        const auto file = folder.getChildFile (job.file);
        if (! writePng (img, file))
        {
            std::fprintf (stderr, "vnx_imagegen: cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
    }
    return 0;
}
