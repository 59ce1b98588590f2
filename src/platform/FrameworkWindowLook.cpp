/*
 * Puts a light JUCE look on a window and gives resizable windows the background colour from that
 * same look.
 */
#include "platform/FrameworkWindowLook.h"

FrameworkWindowLook::FrameworkWindowLook() : juce::LookAndFeel_V4 (juce::LookAndFeel_V4::getLightColourScheme()) {}

void FrameworkWindowLook::adopt (juce::Component& window)
{
    window.setLookAndFeel (this);

    if (auto* resizable = dynamic_cast<juce::ResizableWindow*> (&window))
        resizable->setBackgroundColour (findColour (juce::ResizableWindow::backgroundColourId));
}
