#pragma once

#include <juce_core/juce_core.h>

/** How the editor reads its settings texts and turns the mouse settings into
    slider settings. Pure functions, shared by construction and the tick. */
namespace EditorSettings
{
/** A stored "ui_scale"/"scale": comma to point, parsed (not a number gives 0),
    limited to 1.0 .. 1.5 and snapped: exactly 1.25 or 1.5 stay, anything else is 1.0. */
float parseStoredScale (const juce::String& text);

/** One of the three scales: exactly 1.25 or 1.5 stay, anything else is 1.0. */
float snapScale (float scale);

/** A stored "refreshRate"/"fps": the leading integer taken as unsigned and
    limited to 5 .. 100 (a negative number gives 100, no number 5). */
int parseFrameRate (const juce::String& text);

/** The leading integer of a text: blanks, an optional sign, digits; 0 without digits. */
juce::int64 leadingInteger (const juce::String& text);

/** What every registered slider gets from the three mouse settings. */
struct SliderMouseSettings
{
    bool velocityMode = false;
    int dragExtent = 550;
    double velocitySensitivity = 1.35;
    bool snapByDefault = false;
};

/** Single-precision arithmetic: f = 1 + s / -200; extent 150 + trunc (f x 800);
    sensitivity 0.6 + 1.5 x (1 - f); velocity only for mode 0 with increment mode
    other than 1; steps by default for increment mode 1. */
SliderMouseSettings sliderMouseSettings (int sliderMode, int mouseSensitivity, int incrementMode);
} // namespace EditorSettings
