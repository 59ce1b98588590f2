#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The single-line name field of the dialogs: a text editor that runs the
    focus-lost handling both when it gains and when it loses the keyboard focus
    (so its listeners hear textEditorFocusLost on both, and nothing is selected
    on focus), and that does not repaint on mouse activity. */
class BetterTextEditor : public juce::TextEditor
{
public:
    explicit BetterTextEditor (const juce::String& componentName = {});
    ~BetterTextEditor() override;

    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
};
