#pragma once

#include "controls/BetterTextEditor.h"
#include "lookandfeel/LookAndFeelOverlay.h"
#include "overlays/WindowOverlay.h"

/** "SHARE PRESET": shows the current state as share code, the one-line state
    text with an optional preset name as its first attribute. The code can be
    copied to the clipboard or sent in a prepared e-mail; whoever pastes it gets
    the state and, with a name, a user preset of that name. */
class SharePresetOverlay : public WindowOverlay, public juce::TextEditor::Listener
{
public:
    explicit SharePresetOverlay (const juce::String& windowTitle);
    ~SharePresetOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** Copy: selects all of codeBox and puts its text on the clipboard. Mail: opens mailtoLink (code). */
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;

    /** nameField changed: code and codeBox get the share code with the new name. */
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override {}

    /** Keeps the state text, empties nameField (without a change message) and
        shows the share code in codeBox (with one). */
    void setStateText (const juce::String& stateText);

    /** The share code of the kept state text with the name now in nameField. */
    juce::String buildShareCode() const;

    /** The state text with name as its first attribute "_preset_name" (as typed)
        and any other "_preset_name" dropped; every other attribute and child
        stays, in order. An empty name gives the state text itself when it holds
        no "_preset_name". A text that does not parse as XML comes back unchanged. */
    static juce::String buildShareCode (const juce::String& stateText, const juce::String& name);

    /** The share e-mail for shareCode: no recipient, the subject and the body
        with the code between two marker lines, both percent-escaped. */
    static juce::String mailtoLink (const juce::String& shareCode);

    LfTextEditor codeBoxLookAndFeel;
    juce::TextButton copyButton { "Copy to Clipboard" };
    juce::TextButton mailButton { "Share via e-mail" };
    juce::TextEditor codeBox;
    BetterTextEditor nameField;
    /** The share code shown in codeBox. */
    juce::String code;
    /** The state text the dialog was opened with. */
    juce::String stateText;
};
