#pragma once

#include "controls/XYSlider.h"

/** The small pad of the stereo sensitivity: three glyphs (left crescent, centre
    disc, right crescent) from an embedded strip, each faded by the side-chain
    balance (valueX) and stereo difference (valueY). A drag moves valueY only. */
class StereoSensitivityDisplay : public XYSlider
{
public:
    /** Opacities of the left, centre and right glyph for the two values. */
    struct Opacities
    {
        float left, centre, right;
    };

    static Opacities opacitiesFor (float x, float y);

    StereoSensitivityDisplay();
    ~StereoSensitivityDisplay() override;

    void paint (juce::Graphics&) override;
    void resized() override {}

    /** Store the value and repaint only the inner area (15-pixel sides, 5-pixel top and bottom). */
    void setValueX (float x) override;
    void setValueY (float y) override;

    /** The area that value changes repaint. */
    juce::Rectangle<int> valueRepaintArea() const;
};
