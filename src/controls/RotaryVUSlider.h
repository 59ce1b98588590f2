#pragma once

#include "controls/BetterSlider.h"

/** A knob with a level arc between two normalised positions, fed every frame by
    the owner. Only the changed ends of the arc are repainted. */
class RotaryVUSlider : public BetterSlider
{
public:
    RotaryVUSlider();
    ~RotaryVUSlider() override;

    void setArcColour (juce::Colour colour);
    void setArcWidth (float width);

    /** Rebuilds the arc from levelStart and levelEnd and repaints what changed. */
    virtual void updateLevelArc();

    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    float arcWidth = 1.0f;
    juce::Colour arcColour { 0xffff0000 };
    float levelStart = 1.0f;
    float levelEnd = 1.0f;
    float drawnLevelStart = 0.0f;
    float drawnLevelEnd = 0.0f;
    juce::Path arcPath;

protected:
    /** Repaints one changed section of the arc. */
    virtual void repaintArcSection (juce::Rectangle<int> area) { repaint (area); }
};
