#pragma once

#include "overlays/SettingsPage.h"

/** The "Graphics" page: the interface scale and the frame rate. */
class SettingsGraphicsPage : public SettingsPage
{
public:
    explicit SettingsGraphicsPage (SettingsOverlay&);
    ~SettingsGraphicsPage() override;

    void layOut (int w, int h) override;

    /** The frame-rate slider's value for a stored refreshRate/fps: 1 when missing,
        not a number or not positive, else the number up to 100. */
    static int frameRateSliderValue (bool found, const juce::String& stored);

    juce::Label scaleLabel;
    juce::ToggleButton scale100Toggle { "100%" };
    juce::ToggleButton scale125Toggle { "125%" };
    juce::ToggleButton scale150Toggle { "150%" };
    juce::Label frameRateLabel;
    juce::Slider frameRateSlider;
};
