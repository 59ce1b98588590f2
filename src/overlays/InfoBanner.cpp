#include "overlays/InfoBanner.h"

#include "controls/SharedFonts.h"

InfoBanner::InfoBanner (juce::Colour bannerColour, const juce::String& text, const juce::String& bannerAction)
    : colour (bannerColour), message (text), action (bannerAction)
{
    setLookAndFeel (&overlayLookAndFeel);
}

InfoBanner::~InfoBanner()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

void InfoBanner::startCloseTimer (int newDurationMs)
{
    durationMs = newDurationMs;

    if (durationMs > 0)
        startTimer (durationMs);
    else
        stopTimer();
}

void InfoBanner::paint (juce::Graphics& g)
{
    g.fillAll (colour);
    g.setColour (juce::Colours::black);
    g.setFont (makeRegularFont (14.0f * scale));
    g.drawFittedText (message, getLocalBounds().reduced ((int) (8.5f * scale), 0), juce::Justification::centred, 2);
}

void InfoBanner::mouseUp (const juce::MouseEvent& e)
{
    if (action.isNotEmpty() && e.mouseWasClicked())
        sendActionMessage (action);
}

void InfoBanner::timerCallback()
{
    stopTimer();
    sendChangeMessage();
}
