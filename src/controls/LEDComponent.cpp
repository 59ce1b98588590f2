/*
 * Paints a lamp in up to two layers cut from one sprite strip: the unlit frame, then a coloured
 * frame blended over it. The scale picks both the strip and the frame size, and the setters ask
 * for a repaint when their value really changes.
 */
#include "controls/LEDComponent.h"

#include "VnxBinaryData.h"

namespace
{
juce::Image stripFor (float scale)
{
    // Exact comparison works because 1.0, 1.25 and 1.5 have exact float values.
    if (scale == 1.0f)
        return juce::ImageCache::getFromMemory (VnxBinaryData::led26_png, VnxBinaryData::led26_pngSize);
    if (scale == 1.25f)
        return juce::ImageCache::getFromMemory (VnxBinaryData::led32_png, VnxBinaryData::led32_pngSize);
    if (scale == 1.5f)
        return juce::ImageCache::getFromMemory (VnxBinaryData::led39_png, VnxBinaryData::led39_pngSize);
    return {};
}
} // namespace

// Must list the same scales as stripFor, since the frame size is used to cut up that strip.
int LEDComponent::frameSizeFor (float scale)
{
    if (scale == 1.0f)
        return 26;
    if (scale == 1.25f)
        return 32;
    if (scale == 1.5f)
        return 39;
    return 0;
}

LEDComponent::LEDComponent() = default;

LEDComponent::~LEDComponent() = default;

void LEDComponent::setLevel (float newLevel)
{
    if (newLevel == level)
        return;

    level = newLevel;
    repaint();
}

void LEDComponent::setColourIndex (int newIndex)
{
    if (newIndex == colourIndex)
        return;

    colourIndex = newIndex;
    repaint();
}

void LEDComponent::paintButton (juce::Graphics& g, bool, bool)
{
    if (! isVisible())
        return;

    const int f = frameSizeFor (scale);
    if (f == 0)
        return;

    const auto strip = stripFor (scale);
    if (! strip.isValid())
        return;

    g.drawImage (strip, 0, 0, f, f, 0, 0, f, f);

    if (level > 0.01f)
    {
        g.setOpacity (level);
        // Frames are stacked vertically with the unlit one first, so index 2 at a frame size of 26
        // starts at row 78.
        g.drawImage (strip, 0, 0, f, f, 0, f * (colourIndex + 1), f, f);
    }
}
