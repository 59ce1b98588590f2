#pragma once

#include "lookandfeel/LookAndFeelOverlaySymbol.h"
#include "overlays/AbstractOverlay.h"

/** The strip laid over the toolbar with one line of text on a light tint of its
    colour and a close cross at its right end. A click on the text sends the
    banner's action, or closes the banner when it has none; the timer, when the
    editor starts it, closes it too. Closing is a change message to the editor. */
class InfoBanner : public AbstractOverlay, public juce::Timer
{
public:
    /** An opaque banner with its close cross, timer not running. */
    InfoBanner (juce::Colour colour, const juce::String& message, const juce::String& action);
    ~InfoBanner() override;

    /** Stores and lays out a changed scale; always scales the cross and repaints. */
    void setScale (float newScale) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** A press left of the rightmost 34 pixels (not scaled) sends the action,
        or closes the banner when the action is empty. */
    void mouseUp (const juce::MouseEvent&) override;

    /** The close cross closes the banner, unless the desktop animator is busy. */
    void buttonClicked (juce::Button*) override;

    /** The close request: stops the timer and sends a change message. */
    void timerCallback() override;

    /** The fill: each of red, green and blue two thirds of the way to 255
        (255 - ceil ((255 - c) / 3)), alpha kept. */
    static juce::Colour fillColourFor (juce::Colour colour);

    /** Rightmost pixels where a press on the banner itself does nothing. */
    static constexpr int closeZoneWidth = 34;

    /** The glyph of the close cross. */
    static constexpr juce::juce_wchar closeGlyph = 0xf00d;

    LookAndFeelOverlaySymbol closeButtonLookAndFeel;
    juce::ToggleButton closeButton;
    juce::Colour colour;
    juce::String action;
    juce::String message;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoBanner)
};
