#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace guitest
{
/** Hands the framework the X events it has not handled yet, paints what the
    window's peer still has to paint and waits until the X server has carried out
    every request of the framework's connection, so that a screen grab taken next
    shows what the window has drawn so far. */
void flushPaintsToScreen (juce::Component& window);
} // namespace guitest
