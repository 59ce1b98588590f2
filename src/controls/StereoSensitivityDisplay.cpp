/*
 * Draws three glyphs cut from one image strip, with opacities computed from the two pad values.
 * The strip, its glyph rectangles and their positions are picked together by scale. Dragging,
 * resetting and notifying come from the base class, which calls the overridden value setters here,
 * so those changes repaint just the inner area.
 */
#include "controls/StereoSensitivityDisplay.h"

#include "VnxBinaryData.h"

namespace
{
struct Glyph
{
    juce::Rectangle<int> source;
    float x, y;
};

struct Strip
{
    const char* data;
    int size;
    Glyph glyphs[3];
};

const Strip& stripFor (float scale)
{
    static const Strip strips[3] = {
        { VnxBinaryData::stereoSensitivity56_png,
          VnxBinaryData::stereoSensitivity56_pngSize,
          { { { 0, 0, 56, 36 }, 18.0f, 6.0f },
            { { 0, 36, 56, 35 }, 21.0f, 6.5f },
            { { 0, 72, 56, 36 }, 24.0f, 6.0f } } },
        { VnxBinaryData::stereoSensitivity70_png,
          VnxBinaryData::stereoSensitivity70_pngSize,
          { { { 0, 0, 70, 45 }, 22.0f, 8.0f },
            { { 0, 45, 70, 45 }, 26.0f, 8.5f },
            { { 0, 90, 70, 45 }, 30.0f, 8.0f } } },
        // The right glyph's rectangle reaches below the 162-row strip; the image
        // is clipped to the strip, so 52 rows are drawn.
        { VnxBinaryData::stereoSensitivity84_png,
          VnxBinaryData::stereoSensitivity84_pngSize,
          { { { 0, 0, 84, 55 }, 27.0f, 8.0f },
            { { 0, 56, 84, 50 }, 32.0f, 11.0f },
            { { 0, 110, 84, 55 }, 36.0f, 10.0f } } },
    };

    // Exact comparison works because 1.25 and 1.5 have exact float values; any other scale falls
    // back to the first strip.
    if (scale == 1.5f)
        return strips[2];
    if (scale == 1.25f)
        return strips[1];
    return strips[0];
}
} // namespace

StereoSensitivityDisplay::Opacities StereoSensitivityDisplay::opacitiesFor (float x, float y)
{
    Opacities o;
    // The two halves meet at x = 0.5, where left and right both equal y and centre is 1. With x =
    // 0.25 and y = 0.5, left is 0.375 + 0.5 = 0.875, centre 0.5 and right 0.25.
    o.left = x >= 0.5f ? 2.0f * (1.0f - x) * y : 4.0f * x * (1.0f - x) * y + (1.0f - 2.0f * x);
    o.centre = x < 0.5f ? 2.0f * x : (x == 0.5f ? 1.0f : 2.0f - 2.0f * x);
    o.right = x <= 0.5f ? 2.0f * x * y : 4.0f * x * (1.0f - x) * y + (2.0f * x - 1.0f);
    return o;
}

StereoSensitivityDisplay::StereoSensitivityDisplay()
{
    xEnabled = false;
    // JUCE no longer clips the drawing to the component, so the glyph positions have to keep it
    // inside the bounds.
    setPaintingIsUnclipped (true);
}

StereoSensitivityDisplay::~StereoSensitivityDisplay() = default;

juce::Rectangle<int> StereoSensitivityDisplay::valueRepaintArea() const
{
    // A 100 by 50 pad gives 70 by 40 at (15, 5); smaller pads end at zero size, not a negative
    // one.
    return { 15, 5, juce::jmax (0, getWidth() - 30), juce::jmax (0, getHeight() - 10) };
}

void StereoSensitivityDisplay::setValueX (float x)
{
    valueX = (double) x;
    repaint (valueRepaintArea());
}

void StereoSensitivityDisplay::setValueY (float y)
{
    valueY = (double) y;
    repaint (valueRepaintArea());
}

void StereoSensitivityDisplay::paint (juce::Graphics& g)
{
    const auto opacities = opacitiesFor ((float) valueX, (float) valueY);
    const float glyphOpacity[3] = { opacities.left, opacities.centre, opacities.right };
    const auto& strip = stripFor (scale);

    juce::DrawableImage drawable;
    for (int i = 0; i < 3; ++i)
    {
        // The cache avoids decoding the PNG again on each paint while it still holds the image.
        const auto image = juce::ImageCache::getFromMemory (strip.data, strip.size);
        const auto& glyph = strip.glyphs[i];
        drawable.setImage (image.getClippedImage (glyph.source));
        drawable.draw (g, glyphOpacity[i], juce::AffineTransform::translation (glyph.x, glyph.y));
    }
}
