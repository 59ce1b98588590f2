#pragma once

#include "controls/BetterTextEditor.h"
#include "overlays/WindowOverlay.h"

class PresetHistoryManager;

/** The characters a typed preset or instance name may hold (at most 32 of them). */
struct TypedNames
{
    static constexpr int maxLength = 32;
    static constexpr const char* allowedCharacters =
        "1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ()-+,";
};

/** "CREATE USER PRESET": asks for the name of a new user preset. On confirm it
    stores the trimmed name in resultName, sends actionPrefix + "add" and asks to
    be closed. Confirm is enabled for a non-empty name that no preset has (letter
    case ignored). */
class AddUserPresetOverlay : public WindowOverlay, public juce::TextEditor::Listener
{
public:
    AddUserPresetOverlay (const juce::String& title, PresetHistoryManager* manager);
    ~AddUserPresetOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;

    /** The create rule. */
    void textEditorTextChanged (juce::TextEditor&) override;
    /** Confirms while the confirm button is enabled; otherwise nothing. */
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    /** The field's text without leading and trailing white space. */
    juce::String currentName() const { return nameEditor.getText().trim(); }

    BetterTextEditor nameEditor { "presetNameEditor" };
    juce::TextButton confirmButton { "Create preset" };
    juce::TextButton cancelButton { "Cancel" };
    juce::String resultName;
    juce::String actionPrefix { "addUserPresetOverlay_" };
    PresetHistoryManager* presetHistoryManager = nullptr;

protected:
    void confirm();
    juce::String introduction { "You are about to create a new global user preset." };
};

/** "OVERWRITE USER PRESET": saves the current values into the preset selected
    when it opened (presetIndex), optionally under a new name. Confirm is enabled
    for a non-empty name that no preset has, or exactly that preset's own name. */
class OverwriteUserPresetOverlay : public AddUserPresetOverlay
{
public:
    OverwriteUserPresetOverlay (const juce::String& title, PresetHistoryManager* manager);

    /** The overwrite rule. */
    void textEditorTextChanged (juce::TextEditor&) override;

    /** The preset this dialog was opened for. */
    int presetIndex = -1;
};

/** The yes/cancel (or ok) dialogs of the preset menu. The yes button sends the
    action string and asks to be closed; the others only ask to be closed. */
class PresetQuestionOverlay : public WindowOverlay
{
public:
    ~PresetQuestionOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;

    /** The question as drawn. */
    virtual juce::String questionText() const = 0;

    /** The yes button (absent in the notice), "Cancel" or the notice's "Ok". */
    std::unique_ptr<juce::TextButton> confirmButton;
    juce::TextButton cancelButton;

protected:
    PresetQuestionOverlay (const juce::String& title,
                           const juce::String& yesText,
                           const juce::String& noText,
                           const juce::String& action,
                           float baseWidth,
                           float baseHeight);

    enum class Layout
    {
        wide, // the buttons of the name dialogs
        narrow, // yes button 110.5 wide, 105.5 from the inset
        notice // one "Ok" button
    };

    Layout layout = Layout::wide;
    bool fixedBaseline = false;

private:
    const juce::String action;
    const float baseWidth;
    const float baseHeight;
};

/** "OVERWRITE DEFAULT PRESET". */
class OverwriteDefaultPresetOverlay : public PresetQuestionOverlay
{
public:
    explicit OverwriteDefaultPresetOverlay (const juce::String& title);
    juce::String questionText() const override;
};

/** "DELETE USER PRESET", naming the preset; keeps the index it was opened for. */
class DeleteUserPresetOverlay : public PresetQuestionOverlay
{
public:
    DeleteUserPresetOverlay (const juce::String& title, const juce::String& presetName, int presetIndex = -1);
    juce::String questionText() const override;

    const juce::String presetName;
    /** The preset this dialog was opened for. */
    const int presetIndex;
};

/** "REVERT DEFAULT PRESET". */
class RevertDefaultPresetOverlay : public PresetQuestionOverlay
{
public:
    explicit RevertDefaultPresetOverlay (const juce::String& title);
    juce::String questionText() const override;
};

/** "ALL USER PRESET SLOTS IN USE": one "Ok" button, no action. */
class CannotCreatePresetOverlay : public PresetQuestionOverlay
{
public:
    explicit CannotCreatePresetOverlay (const juce::String& title);
    juce::String questionText() const override;

    juce::TextButton& okButton = cancelButton;
};
