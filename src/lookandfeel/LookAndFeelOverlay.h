#pragma once

#include "lookandfeel/ScalableLookAndFeel.h"

/** The overlays' look. The editor makes one the desktop default, so every font
    without a typeface of its own renders in the shared Regular typeface. */
class LookAndFeelOverlay : public juce::ScalableLookAndFeel
{
public:
    LookAndFeelOverlay() = default;
    ~LookAndFeelOverlay() override = default;

    /** The shared Regular typeface for every font. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
};
