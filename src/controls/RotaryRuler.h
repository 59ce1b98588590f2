#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The scale ring around a knob: evenly spaced small ticks over the 264-degree
    travel, two end marks and an optional origin mark, each with a shadow, the
    small ticks fading across the ring. Clicks go through to the knob. */
class RotaryRuler : public juce::Component
{
public:
    RotaryRuler();

    void paint (juce::Graphics&) override;
    void resized() override;

    void setTickCount (int count);
    void setFadeMode (int mode);
    void setOriginPosition (float position);
    void setScale (float newScale);

    float startAngle = -132.0f;
    float sweepAngle = 264.0f;
    float originPosition = -1.0f;
    float rangeStart = 0.0f;
    float rangeEnd = 1.0f;
    int tickCount = 48;
    float scale = 1.0f;
    juce::Colour tickColour { 0xddffffff };
    juce::Colour shadowColour { 0x55000000 };
    int fadeMode = 0;
    juce::Rectangle<float> ringBounds;

    /** Tick size for an unscaled ring diameter. */
    static float tickSizeFor (float unscaledDiameter);
};
