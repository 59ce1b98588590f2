/*
 * Paints knob artwork and stretched strips straight into the caller's graphics context. The knob
 * is built from back to front: shadows, body discs, grooves and pointer, grip, cap, then a texture
 * over everything. Shapes that belong to the turning part use the value's angle, while shadows and
 * gradients keep fixed directions, so the light does not turn with the knob. The marker repeats
 * the knob's travel and horizontal placement so that the two line up.
 */
#include "controls/DrawingRoutines.h"

#include "VnxBinaryData.h"

namespace
{
using juce::Colour;

// Insets grow with the scale and can exceed a small knob's size; clamping turns a negative
// diameter into an empty shape.
float atLeastZero (float v) { return juce::jmax (0.0f, v); }

// x and y are the top-left corner of the circle's box and w is its diameter.
void fillCircle (juce::Graphics& g, float x, float y, float w)
{
    g.fillEllipse (x, y, atLeastZero (w), atLeastZero (w));
}

void setGradient (juce::Graphics& g, juce::uint32 c1, float x1, float y1, juce::uint32 c2, float x2, float y2)
{
    g.setGradientFill (juce::ColourGradient (Colour (c1), x1, y1, Colour (c2), x2, y2, false));
}

// Centred on the origin, so a caller can rotate the star first and then move it to the knob's
// centre.
juce::Path starPath (float inner, float outer, int points)
{
    juce::Path p;
    p.addStar ({}, points, inner, outer, 0.0f);
    return p;
}

struct SizeClass
{
    int grooves, gripPoints;
    float pointerHalfWidth, e1, e2;
};

const SizeClass& sizeClassFor (float unscaledWidth)
{
    static const SizeClass classes[] = {
        { 43, 13, 0.042f, 0.26746574f, 0.25439408f },
        { 63, 17, 0.028f, 0.25141779f, 0.23913044f },
        { 71, 21, 0.028f, 0.23944552f, 0.22774328f },
        { 83, 17, 0.028f, 0.23944552f, 0.22774328f },
    };

    // Each limit belongs to the class above it. A knob 90 pixels wide at scale 1.25 has an
    // unscaled width of 72 and gets the second class, with 63 grooves and 17 grip points.
    const int c = unscaledWidth < 67.0f ? 0 : unscaledWidth < 77.0f ? 1 : unscaledWidth < 88.0f ? 2 : 3;
    return classes[c];
}
} // namespace

void drawThreeSliceImage (juce::Graphics& g,
                          const void* imageData,
                          int imageDataSize,
                          int width,
                          int leftCap,
                          int rightCap)
{
    const auto image = juce::ImageCache::getFromMemory (imageData, imageDataSize);
    if (! image.isValid())
        return;

    const int iw = image.getWidth();
    const int ih = image.getHeight();

    auto piece = [&] (int dx, int dw, int sx, int sw)
    {
        // Spans that are empty or negative are skipped. When the width is no larger than both caps
        // together, the middle is left out and the caps touch or overlap.
        if (dw > 0 && sw > 0)
            g.drawImage (image, dx, 0, dw, ih, sx, 0, sw, ih);
    };

    piece (0, leftCap, 0, leftCap);
    // With a 30-pixel image, caps of 10 and a width of 100, the 10 source pixels between the caps
    // are stretched over 80.
    piece (leftCap, width - leftCap - rightCap, leftCap, iw - leftCap - rightCap);
    piece (width - rightCap, rightCap, iw - rightCap, rightCap);
}

void drawRotaryKnob (juce::Graphics& g, int x, int y, int width, int height, juce::Slider& slider, float s)
{
    const auto lo = slider.getMinimum();
    const auto hi = slider.getMaximum();
    // An empty range would divide by zero, so it counts as the low end. A value of 5 in 0..20
    // gives 0.25, and the knob points to -66 degrees.
    const float proportion = hi != lo ? (float) ((slider.getValue() - lo) / (hi - lo)) : 0.0f;
    const float a = juce::degreesToRadians (proportion * 264.0f - 132.0f);

    const auto& sc = sizeClassFor ((float) width / s);

    float left = (float) x;
    float side = (float) width;
    if (width > height)
    {
        side = (float) height;
        // In a wide area the knob is centred, with the shift cut to whole pixels: 80 by 60 gives
        // 10.25 and moves it by 10. In a tall area it stays at the top.
        left = (float) x + (float) (int) (((float) width + 0.5f - (float) height) / 2.0f);
    }

    // The margin leaves room for the shadows. A side of 66 at scale 1 gives m = 5, a knob starting
    // 6 pixels in and d = 54, so its centre stays at 33, the middle of the square.
    const float m = side / 13.2f;
    const float X0 = left + s + m;
    const float Y0 = (float) y + s + m;
    const float d = atLeastZero (side - 2.0f * s - 2.0f * m);
    const float cx = X0 + d / 2.0f;
    const float cy = Y0 + d / 2.0f;

    // Shadows, rim and skirt.
    g.setColour (Colour (0x10000000));
    fillCircle (g, X0 - s, Y0 - s, d + 2.0f * s);
    g.setColour (Colour (0x25000000));
    // Three translucent discs with centres shifted down and right overlap, so the shadow is
    // darkest beside the knob and fades outwards.
    fillCircle (g, X0 + 3.0f * s, Y0 + 3.0f * s, d - 2.0f * s);
    fillCircle (g, X0 + s, Y0 + s, d + 2.0f * s);
    fillCircle (g, X0 + s, Y0 + s, d);

    // The next three discs shrink in turn, and what stays visible of the larger ones forms the
    // rim.
    setGradient (g, 0xffa0a0a0, X0, Y0, 0xff080808, X0 + 0.6f * d, Y0 + 0.6f * d);
    fillCircle (g, X0, Y0, d);
    setGradient (g, 0xffcacaca, X0, Y0, 0xff1e1e1e, X0 + 0.5f * d, Y0 + 0.5f * d);
    fillCircle (g, X0 + s / 2.0f, Y0 + s / 2.0f, d - s);
    {
        juce::ColourGradient skirt (Colour (0xff7e7e7e), X0, Y0, Colour (0xff262626), X0 + d, Y0 + d, false);
        skirt.addColour (0.5, Colour (0xff262626));
        skirt.addColour ((double) 0.8f, Colour (0xff060606));
        g.setGradientFill (skirt);
        fillCircle (g, X0 + 1.2f * s, Y0 + 1.2f * s, d - 2.4f * s);
    }

    // Paired with the restoreState after the cap, whose clip would otherwise also cut off the
    // texture drawn over the whole knob.
    g.saveState();

    // Grooves and pointer, turning with the value.
    const float R = atLeastZero (d - 3.0f * s);
    const juce::Rectangle<float> grooveArea (X0 + 1.5f * s, Y0 + 1.5f * s, R, R);
    {
        const float step = juce::MathConstants<float>::twoPi / (float) sc.grooves;
        juce::Path grooves;
        for (int k = 0; k < sc.grooves; ++k)
            grooves.addPieSegment (grooveArea, a + ((float) k + 0.24f) * step, a + ((float) k + 0.6f) * step, 0.4f);

        setGradient (g,
                     0x84101010,
                     grooveArea.getX(),
                     grooveArea.getY(),
                     0x84000000,
                     grooveArea.getRight(),
                     grooveArea.getBottom());
        g.fillPath (grooves);

        juce::Path pointer;
        pointer.addPieSegment (grooveArea, a - sc.pointerHalfWidth, a + sc.pointerHalfWidth, 0.4f);
        g.setColour (Colour (0xffffffff));
        g.fillPath (pointer);
    }

    // Grip.
    const auto T = juce::AffineTransform::rotation (a).translated (cx, cy);
    // X1, Y1 and D2 describe a square used for placing gradients; the star radii are taken from d
    // directly.
    const float r2 = 0.189f * d;
    const float X1 = X0 + r2;
    const float Y1 = Y0 + r2;
    const float D2 = d - 2.0f * r2;
    const float inner1 = 0.3025f * d;
    const float outer1 = 0.32f * d;
    {
        const auto s1 = starPath (inner1, outer1, sc.gripPoints);

        g.setColour (Colour (0x25000000));
        // The offset is applied after the rotation, so the shadow falls down and right at every
        // knob position.
        g.fillPath (s1, T.translated (s, s));
        g.fillPath (s1, T.translated (3.0f * s, 3.0f * s));

        setGradient (g, 0xff999999, X1, Y1, 0xff101010, 0.8f * (X1 + D2), 0.8f * (Y1 + D2));
        g.fillPath (s1, T);
        setGradient (g, 0xffffffff, X1, Y1, 0x00ffffff, 0.5f * (X1 + D2), 0.5f * (Y1 + D2));
        g.fillPath (s1, T);

        setGradient (g, 0xffdddddd, X1, Y1, 0xff222222, 0.9f * (X1 + D2 / 2.0f), 0.9f * (Y1 + D2 / 2.0f));
        // The stars that follow get smaller, with outer radii of about 0.301, 0.294 and 0.275 of
        // d, and leave bevelled edges between them.
        g.fillPath (starPath (0.99f * inner1, 0.94f * outer1, sc.gripPoints), T);

        setGradient (g, 0xff303030, X1 + 0.45f * D2, Y1 + 0.45f * D2, 0xff292929, X1 + D2, Y1 + D2);
        g.fillPath (starPath (1.02f * 0.92f * inner1, 0.92f * outer1, sc.gripPoints), T);

        setGradient (g, 0x99141414, X1 + 0.6f * D2, Y1 + 0.65f * D2, 0x99ffffff, X1 + D2, Y1 + D2);
        g.fillPath (starPath (1.01f * 0.935f * 0.92f * inner1, 0.935f * 0.92f * outer1, sc.gripPoints), T);
    }

    // Cap with its sheen.
    {
        setGradient (g, 0xff000000, X1, Y1, 0xffb3b3b3, X1 + D2, Y1 + D2);
        fillCircle (g, X0 + sc.e1 * d, Y0 + sc.e1 * d, d - 2.0f * sc.e1 * d);

        const float capX = X0 + sc.e2 * d;
        const float capY = Y0 + sc.e2 * d;
        const float cd = atLeastZero (d - 2.0f * sc.e2 * d);
        g.setColour (Colour (0xff808080));
        fillCircle (g, capX, capY, cd);

        juce::Path cap;
        cap.addEllipse (capX, capY, cd, cd);
        // The sheen is drawn as a square larger than the cap, and this clip trims it to the
        // circle.
        g.reduceClipRegion (cap);

        const auto sheen = juce::ImageCache::getFromMemory (VnxBinaryData::knob200_png, VnxBinaryData::knob200_pngSize);
        // The source is the middle of a picture treated as 200 pixels wide: a cap of 60 starts at
        // pixel 70 and takes 60 pixels, drawn 66 wide at scale 1.
        const int t = (int) ((200.0f - cd) / 2.0f);
        const int dest = (int) (cd + 6.0f * s);
        if (sheen.isValid() && dest > 0 && (int) cd > 0)
            g.drawImage (sheen, (int) (capX - 3.0f * s), (int) (capY - 3.0f * s), dest, dest, t, t, (int) cd, (int) cd);
    }

    g.restoreState();

    // Texture, turning with the knob.
    {
        g.saveState();
        juce::Path body;
        body.addEllipse (X0, Y0, d, d);
        g.reduceClipRegion (body);
        g.setOpacity (0.14f);

        const auto texture =
            juce::ImageCache::getFromMemory (VnxBinaryData::knob800_png, VnxBinaryData::knob800_pngSize);
        // A knob of d = 54 at scale 1 uses a 64-pixel crop, turned about the knob's centre.
        const int texSide = (int) (10.0f * s + d);
        if (texture.isValid() && texSide > 0)
            g.drawImageTransformed (texture.getClippedImage ({ 0, 0, texSide, texSide }),
                                    juce::AffineTransform::rotation (a, cx, cy));

        g.restoreState();
    }
}

void drawRotaryMarker (juce::Graphics& g, int width, int height, float position, float s)
{
    const int side = juce::jmin (width, height);
    if (side <= 0)
        return;

    const double a = juce::degreesToRadians ((double) position * 264.0 - 132.0);
    // The same truncated shift as in drawRotaryKnob, so the marker lines up with a knob drawn in
    // the same area.
    const float left = width > height ? (float) (int) (((float) width + 0.5f - (float) height) / 2.0f) : 0.0f;
    const float r = (float) side / 2.0f;

    const float w = 2.0f * 0.014399503f * r;
    // Below a side of about 83 pixels the half-angle grows as the radius shrinks, which keeps the
    // marker about 4 pixels wide at the rim. A side of 60 gives w = 0.864 and h = 0.0667, and
    // 0.0667 * 30 is 2 pixels either way.
    const float h = w >= 1.2f ? 0.048f : 0.048f * 1.2f / w;

    juce::Path marker;
    // The segment covers the outer 13.4 percent of the radius.
    marker.addPieSegment ({ left, 0.0f, (float) side, (float) side }, (float) a - h, (float) a + h, 0.866f);

    g.setColour (Colour (0x25000000));
    g.fillPath (marker, juce::AffineTransform::translation (s, s));
    g.setColour (Colour (0xffffffff));
    g.fillPath (marker);
}
