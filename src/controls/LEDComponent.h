#pragma once

#include "controls/ScalableComp.h"

/** An indicator lamp: an unlit frame with one of five coloured lit frames over
    it at the opacity `level` (none at 0.01 or below), from embedded sprite
    strips of 26, 32 or 39 pixels for the scales 1.0, 1.25 and 1.5. At any other
    scale nothing is drawn. Frames are drawn at their natural size from the
    top-left corner, so the owner sizes the lamp to the frame. */
class LEDComponent : public ScalableButton
{
public:
    /** Frame size of a scale, 0 for a scale without a strip. */
    static int frameSizeFor (float scale);

    LEDComponent();
    ~LEDComponent() override;

    void resized() override {}
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    /** Store a different value and repaint. */
    void setLevel (float newLevel);
    /** 0 blue, 1 red, 2 green, 3 orange, 4 white; store a different value and repaint. */
    void setColourIndex (int newIndex);

    float level = 0.0f;
    int colourIndex = 0;
};
