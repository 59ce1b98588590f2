/*
 * Shows a one-line coloured message with a close button. A click on the message sends its action,
 * or closes the banner if it has none. The close button, such a click and the timer all end in
 * timerCallback(), which asks the listeners to close the banner.
 */
#include "overlays/InfoBanner.h"

InfoBanner::InfoBanner (juce::Colour bannerColour, const juce::String& text, const juce::String& bannerAction)
    : closeButton (juce::String::charToString (closeGlyph))
{
    closeButton.setLookAndFeel (&closeButtonLookAndFeel);

    message = text;
    action = bannerAction;
    colour = bannerColour;

    addAndMakeVisible (closeButton);
    closeButton.addListener (this);
    // JUCE does not paint what lies behind an opaque component, so the banner colour needs full
    // alpha; fillColourFor() passes alpha through.
    setOpaque (true);
}

InfoBanner::~InfoBanner()
{
    stopTimer();
    closeButton.removeListener (this);
    closeButton.setLookAndFeel (nullptr);
}

void InfoBanner::setScale (float newScale)
{
    AbstractOverlay::setScale (newScale);
    // The button's look keeps a scale of its own, which must follow the overlay's.
    closeButtonLookAndFeel.scale = newScale;
    repaint();
}

void InfoBanner::resized()
{
    // Leaves the button alone while it is not a child of this banner.
    if (closeButton.getParentComponent() != this)
        return;

    const int size = (int) (20.5f * scale);
    const int margin = (int) (3.5f * scale);
    closeButton.setBounds (getWidth() - size - margin, margin, size, getHeight() - (int) (6.5f * scale));
}

juce::Colour InfoBanner::fillColourFor (juce::Colour c)
{
    // Moves a channel two thirds of the way to white: 0 becomes 170, 100 becomes 203 and 255
    // stays.
    auto lighter = [] (juce::uint8 channel)
    { return (juce::uint8) (int) (255.0f - (float) (255 - channel) * 0.33333334f); };

    return juce::Colour (lighter (c.getRed()), lighter (c.getGreen()), lighter (c.getBlue()), c.getAlpha());
}

void InfoBanner::paint (juce::Graphics& g)
{
    g.setColour (fillColourFor (colour));
    g.fillRect (getLocalBounds());

    drawFittedTextWithShadow (g,
                              message,
                              6,
                              3,
                              getWidth() - (int) (40.5f * scale),
                              getHeight() - (int) (6.5f * scale),
                              false,
                              juce::Justification::centredLeft,
                              true,
                              juce::Colour (0xff000000),
                              15.5f * scale);
}

void InfoBanner::mouseUp (const juce::MouseEvent& e)
{
    // Tests where the press began, so a press in the close zone does nothing here even if released
    // over the message.
    if (juce::roundToInt (e.mouseDownPosition.x) >= getWidth() - closeZoneWidth)
        return;

    if (action.isEmpty())
        timerCallback();
    else
        sendActionMessage (action);
}

void InfoBanner::buttonClicked (juce::Button* button)
{
    // The desktop's animator is shared, so clicks are ignored while it animates any component.
    if (juce::Desktop::getInstance().getAnimator().isAnimating())
        return;

    if (button == &closeButton)
        timerCallback();
}

void InfoBanner::timerCallback()
{
    // Clicks call this directly, so a running timer must stop or it would send a second request.
    stopTimer();
    sendChangeMessage();
}
