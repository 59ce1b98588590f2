#pragma once

#include "controls/BetterTextEditor.h"
#include "overlays/WindowOverlay.h"

class VantrellLabsAudioProcessor;

/** "RENAME INSTANCE": a new name for this plug-in instance. Confirm is enabled
    for a non-empty name that no live instance has (this one included, case
    sensitive); it sets the name on the processor, sends
    "editInstanceNamerOverlay_rename" and asks to be closed. */
class EditInstanceNameOverlay : public WindowOverlay, public juce::TextEditor::Listener
{
public:
    EditInstanceNameOverlay (const juce::String& title, VantrellLabsAudioProcessor* processor);
    ~EditInstanceNameOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;

    /** The rename rule. */
    void textEditorTextChanged (juce::TextEditor&) override;
    /** Renames while the confirm button is enabled; otherwise nothing. */
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    /** Sets the trimmed name unchanged on the processor, then the command and the close request. */
    void applyName();

    BetterTextEditor nameEditor;
    juce::TextButton confirmButton { "Rename Instance" };
    juce::TextButton cancelButton { "Cancel" };
    VantrellLabsAudioProcessor* processor = nullptr;
};
