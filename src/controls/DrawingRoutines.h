#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws an embedded PNG across `width` at its own height from the origin: both
    end caps unstretched, the middle stretched. Undecodable data draws nothing. */
void drawThreeSliceImage (juce::Graphics& g,
                          const void* imageData,
                          int imageDataSize,
                          int width,
                          int leftCap,
                          int rightCap);

/** The metal knob of every rotary slider, turned to the slider's value over the
    264-degree travel (-132 .. +132 degrees from 12 o'clock). Rotary angles and
    skew of the slider play no part; the size class comes from width / scale. */
void drawRotaryKnob (juce::Graphics& g, int x, int y, int width, int height, juce::Slider& slider, float scale);

/** The position marker of a knob in (0, 0, width, height): a short white ring
    segment with a shadow at `position` (0..1) on the knob's travel. */
void drawRotaryMarker (juce::Graphics& g, int width, int height, float position, float scale);

/** Knob geometry shared by the drawing routines, the ruler and the level arc. */
namespace KnobGeometry
{
constexpr float startDegrees = -132.0f;
constexpr float sweepDegrees = 264.0f;

/** Angle in radians of a normalised position on the travel. */
inline float angleOf (float position) { return juce::degreesToRadians (position * sweepDegrees + startDegrees); }

/** The knob square of an area: side min(w, h); when h < w moved right by (w + 0.5 - h) / 2. */
inline juce::Rectangle<float> square (float w, float h)
{
    if (h < w)
        return { (w + 0.5f - h) / 2.0f, 0.0f, h, h };
    return { 0.0f, 0.0f, w, w };
}
} // namespace KnobGeometry
