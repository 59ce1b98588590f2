/*
 * Turns stored texts and mouse settings into values the editor can use, without keeping any state.
 */
#include "platform/EditorSettings.h"

namespace EditorSettings
{
float snapScale (float scale)
{
    if (scale == 1.25f || scale == 1.5f)
        return scale;

    return 1.0f;
}

float parseStoredScale (const juce::String& text)
{
    // Example: "1,25" becomes 1.25 and stays, while "1.4" passes the limits and then snaps to 1.0.
    const auto value = (float) text.replaceCharacter (',', '.').getDoubleValue();
    return snapScale (juce::jlimit (1.0f, 1.5f, value));
}

juce::int64 leadingInteger (const juce::String& text)
{
    auto t = text.getCharPointer();

    while (t.isWhitespace())
        ++t;

    bool negative = false;

    if (*t == '-' || *t == '+')
    {
        negative = *t == '-';
        ++t;
    }

    juce::uint64 value = 0;

    while (t.isDigit())
        value = value * 10 + (juce::uint64) (t.getAndAdvance() - '0');

    // Negating while the value is still unsigned avoids signed overflow.
    return negative ? (juce::int64) (0 - value) : (juce::int64) value;
}

int parseFrameRate (const juce::String& text)
{
    // A stored -1 wraps to the largest unsigned value and so ends at 100.
    const auto value = (juce::uint64) leadingInteger (text);
    return (int) juce::jlimit ((juce::uint64) 5, (juce::uint64) 100, value);
}

SliderMouseSettings sliderMouseSettings (int sliderMode, int mouseSensitivity, int incrementMode)
{
    SliderMouseSettings m;
    // Example: a sensitivity of 100 gives f = 0.5, an extent of 150 + 400 = 550 and a velocity
    // sensitivity of 0.6 + 0.75 = 1.35.
    const float f = 1.0f + (float) mouseSensitivity / -200.0f;
    m.velocityMode = sliderMode == 0 && incrementMode != 1;
    m.dragExtent = 150 + (int) (f * 800.0f);
    m.velocitySensitivity = (double) (0.6f + 1.5f * (1.0f - f));
    m.snapByDefault = incrementMode == 1;
    return m;
}
} // namespace EditorSettings
