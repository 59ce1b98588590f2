#pragma once

#include "overlays/SettingsPage.h"

/** The mouse picture of the "Sliders" page: a toggle that shows which mouse
    button drags continuously (on: the left one) and which in steps. */
class MouseToggleButton : public juce::ToggleButton
{
public:
    MouseToggleButton();
    ~MouseToggleButton() override;

    void resized() override {}
    /** The two labels (engraved) and the mouse outline in 0xff202020. */
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    /** The outline of a two-button mouse with its wheel and cable: x 0.36 .. 254.36,
        y 0 .. 474.73, holes running against the outline (non-zero winding). */
    static juce::Path makeMousePath();

    juce::Path mousePath;
};

/** The "Sliders" page: drag mode, drag sensitivity and the mouse buttons. */
class SettingsSlidersPage : public SettingsPage
{
public:
    explicit SettingsSlidersPage (SettingsOverlay&);
    ~SettingsSlidersPage() override;

    void layOut (int w, int h) override;

    juce::Label sliderModeLabel;
    juce::ToggleButton linearToggle { "Linear" };
    juce::ToggleButton velocityToggle { "Velocity" };
    juce::Label sensitivityLabel;
    juce::Slider sensitivitySlider;
    juce::Label mouseConfigLabel;
    MouseToggleButton mousePicture;
    juce::ToggleButton invertToggle { "Invert Left/Right Buttons" };
};
