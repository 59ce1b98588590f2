#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The framework's own light look, for the framework's own windows: file
    choosers, and the Standalone's main window and audio settings. The desktop
    default look styles the plug-in's dialogs and prompts; its labels, fields
    and title bars leave these windows hard to read. Share one instance with
    juce::SharedResourcePointer. */
class FrameworkWindowLook : public juce::LookAndFeel_V4
{
public:
    FrameworkWindowLook();

    /** Gives the window this look and this look's window background. */
    void adopt (juce::Component& window);
};
