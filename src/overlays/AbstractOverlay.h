#pragma once

#include "lookandfeel/LookAndFeelOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Base of every overlay. A change message asks the editor to close it; action
    messages are commands for the editor. */
class AbstractOverlay :
    public juce::Component,
    public juce::ChangeBroadcaster,
    public juce::ActionBroadcaster,
    public juce::Button::Listener
{
public:
    AbstractOverlay();
    ~AbstractOverlay() override;

    /** Stores the UI scale, lays the overlay out again and repaints. */
    virtual void setScale (float newScale);

    void buttonClicked (juce::Button*) override {}

    /** Text in the shared Regular font at 14 x scale: a white copy at alpha 0x99
        one pixel lower, then the text in colour; lines wrapped at maxLineWidth. */
    void drawMultiLineTextWithShadow (juce::Graphics&,
                                      const juce::String& text,
                                      int x,
                                      int baselineY,
                                      int maxLineWidth,
                                      juce::Colour colour);

    LookAndFeelOverlay overlayLookAndFeel;
    float scale = 1.0f;
};
