/*
 * Turns off repainting on mouse activity and routes both focus callbacks to the base's focusLost,
 * bypassing the base's own focusGained.
 */
#include "controls/BetterTextEditor.h"

BetterTextEditor::BetterTextEditor (const juce::String& componentName) : juce::TextEditor (componentName, 0)
{
    setRepaintsOnMouseActivity (false);
}

BetterTextEditor::~BetterTextEditor() = default;

void BetterTextEditor::focusGained (FocusChangeType cause) { juce::TextEditor::focusLost (cause); }

void BetterTextEditor::focusLost (FocusChangeType cause) { juce::TextEditor::focusLost (cause); }
