#pragma once

#include "overlays/AbstractOverlay.h"

/** The banner strip over the toolbar: a coloured strip with one text. A click
    sends its action (when it has one); its close timer asks to be closed. */
class InfoBanner : public AbstractOverlay, private juce::Timer
{
public:
    InfoBanner (juce::Colour colour, const juce::String& message, const juce::String& action);
    ~InfoBanner() override;

    /** Asks to be closed after durationMs; 0 keeps the banner until it is clicked or closed. */
    void startCloseTimer (int durationMs);

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    const juce::Colour colour;
    const juce::String message;
    const juce::String action;
    int durationMs = 0;

private:
    void timerCallback() override;
};
