#pragma once

#include "lookandfeel/LookAndFeelOverlay.h"
#include "lookandfeel/LookAndFeelOverlayButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Base of everything the editor shows over itself or in its dialog window.

    An overlay never deletes itself. It sends commands to its host as action
    messages and asks to be closed with a change message; both are queued in
    order on the message thread, so a command is handled while its sender
    still exists. It is buffered to an image from construction on. */
class AbstractOverlay :
    public juce::Component,
    public juce::Button::Listener,
    public juce::ChangeBroadcaster,
    public juce::ActionBroadcaster
{
public:
    AbstractOverlay();
    ~AbstractOverlay() override;

    /** Ignores presses on the overlay. */
    void mouseDown (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override {}
    void resized() override {}

    void buttonClicked (juce::Button*) override {}

    /** On a change of the scale: stores it, lays the overlay out and repaints it; an equal value does nothing. */
    virtual void setScale (float newScale);

    /** One line fitted into the box (ellipsis when too long), SemiBold or Regular
        at fontHeight: a 0x7FFFFFFF copy one pixel lower, then the text in colour
        (or 0x55000000 when useColour is false). */
    virtual void drawFittedTextWithShadow (juce::Graphics&,
                                           const juce::String& text,
                                           int x,
                                           int y,
                                           int width,
                                           int height,
                                           bool semiBold,
                                           juce::Justification justification,
                                           bool useColour,
                                           juce::Colour colour,
                                           float fontHeight);

    /** Text wrapped at maximumLineWidth from a baseline, Regular 14 x scale: a
        0x99FFFFFF copy at baselineY + 1, then the text in colour. */
    virtual void drawSingleLineTextWithShadow (juce::Graphics&,
                                               const juce::String& text,
                                               int x,
                                               int baselineY,
                                               int maximumLineWidth,
                                               juce::Colour colour);

    LookAndFeelOverlay overlayLookAndFeel;
    LookAndFeelOverlayButton buttonLookAndFeel;
    LookAndFeelBigLabel bigLabelLookAndFeel;
    float scale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AbstractOverlay)
};
