/*
 * Dialogs that create, overwrite, delete or revert a preset, plus a notice that no slot is free.
 * They do not change presets themselves: a confirm sends an action string and then a change
 * message asking to be closed, while a cancel sends just the change message. In the two name
 * dialogs each edit runs a name rule that switches the confirm button, and both that button and
 * the Return key end in confirm(), which leaves the typed name in resultName. The question dialogs
 * share one base for buttons, painting and layout; a subclass picks its layout first and then sets
 * its size.
 */
#include "overlays/PresetDialogs.h"

#include "controls/SharedFonts.h"
#include "params/PresetHistoryManager.h"

namespace
{
const juce::Colour textColour (0xff000000);

/** The working record's name at index, read under the manager's lock. */
juce::String presetNameAt (PresetHistoryManager& manager, int index)
{
    // The returned string is built before the lock is released, so the caller holds its own name
    // and needs no lock.
    const juce::ScopedLock sl (manager.getLock());
    const auto& records = manager.getParamManager().workingRecords;
    // An index outside the records gives an empty string: with 3 records, both -1 and 3 do.
    return juce::isPositiveAndBelow (index, (int) records.size()) ? records[(size_t) index].name : juce::String();
}

int currentPresetIndex (PresetHistoryManager& manager)
{
    const juce::ScopedLock sl (manager.getLock());
    return manager.getParamManager().currentIndex;
}
} // namespace

//==============================================================================
AddUserPresetOverlay::AddUserPresetOverlay (const juce::String& windowTitle, PresetHistoryManager* manager)
    : WindowOverlay (windowTitle), presetHistoryManager (manager)
{
    nameEditor.setInputRestrictions (TypedNames::maxLength, TypedNames::allowedCharacters);
    nameEditor.setWantsKeyboardFocus (true);
    nameEditor.addListener (this);
    nameEditor.setLookAndFeel (&overlayLookAndFeel);
    addAndMakeVisible (nameEditor);

    for (auto* b : { &confirmButton, &cancelButton })
    {
        b->addListener (this);
        b->setLookAndFeel (&overlayLookAndFeel);
        addAndMakeVisible (*b);
    }

    // setScale applies the same two numbers again, so a new size has to be changed in both places.
    setScaledSize (360.5f, 140.5f);
    // Puts the confirm button in its starting state: the field is empty, so it is disabled. A
    // virtual call made here runs this class's rule even while a derived dialog is being built, so
    // the derived constructor has to run its own check.
    textEditorTextChanged (nameEditor);
}

AddUserPresetOverlay::~AddUserPresetOverlay()
{
    // Detaches the controls from the look and feel before they are destroyed.
    for (juce::Component* c :
         { (juce::Component*) &nameEditor, (juce::Component*) &confirmButton, (juce::Component*) &cancelButton })
        c->setLookAndFeel (nullptr);
}

void AddUserPresetOverlay::textEditorTextChanged (juce::TextEditor&)
{
    const auto name = currentName();
    // Without a manager no name can be checked, so confirm stays disabled. A name of spaces alone
    // is trimmed to an empty one and is refused too.
    confirmButton.setEnabled (name.isNotEmpty() && presetHistoryManager != nullptr
                              && ! presetHistoryManager->presetNameExists (name, true));
}

void AddUserPresetOverlay::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // Return passes the same gate as the button; without this test it would confirm an empty or
    // taken name.
    if (confirmButton.isEnabled())
        confirm();
}

void AddUserPresetOverlay::confirm()
{
    // The name is stored before any message goes out, so a listener finds it in place. The suffix
    // is "add" in both name dialogs, and the prefix tells them apart: "addUserPresetOverlay_add"
    // or "overwriteUserPresetOverlay_add".
    resultName = currentName();
    sendActionMessage (actionPrefix + "add");
    sendChangeMessage();
}

void AddUserPresetOverlay::buttonClicked (juce::Button* b)
{
    if (b == &confirmButton)
        confirm();
    else if (b == &cancelButton)
        sendChangeMessage();
}

void AddUserPresetOverlay::paint (juce::Graphics& g)
{
    paintNameDialog (g, introduction, "New preset name:", textColour);
}

void AddUserPresetOverlay::resized()
{
    WindowOverlay::resized();
    layOutNameDialog (nameEditor, confirmButton, cancelButton);
}

void AddUserPresetOverlay::setScale (float newScale)
{
    // The base class takes the new scale first; then the same unscaled size is applied again.
    WindowOverlay::setScale (newScale);
    setScaledSize (360.5f, 140.5f);
}

//==============================================================================
OverwriteUserPresetOverlay::OverwriteUserPresetOverlay (const juce::String& windowTitle, PresetHistoryManager* manager)
    : AddUserPresetOverlay (windowTitle, manager)
{
    actionPrefix = "overwriteUserPresetOverlay_";
    confirmButton.setButtonText ("Overwrite preset");
    introduction = "You are about to overwrite the user preset.";

    if (manager != nullptr)
    {
        // Without a manager the index stays -1 and the field stays empty.
        presetIndex = currentPresetIndex (*manager);
        // The false keeps the editor from reporting this change, so the rule has to be run by hand
        // below.
        nameEditor.setText (presetNameAt (*manager, presetIndex), false);
    }

    // The rule also holds for the prefilled name: an empty or taken one cannot be confirmed.
    textEditorTextChanged (nameEditor);
}

void OverwriteUserPresetOverlay::textEditorTextChanged (juce::TextEditor&)
{
    const auto name = currentName();
    bool ok = false;

    // The preset's own name must match letter for letter: opened for "Warm Pad", the dialog
    // accepts "Warm Pad" but refuses "warm pad", which counts as taken. The own name is read again
    // at each edit, and an index of -1 gives an empty name, which never equals the non-empty one
    // typed.
    if (name.isNotEmpty() && presetHistoryManager != nullptr)
        ok = ! presetHistoryManager->presetNameExists (name, true)
             || name == presetNameAt (*presetHistoryManager, presetIndex);

    confirmButton.setEnabled (ok);
}

//==============================================================================
PresetQuestionOverlay::PresetQuestionOverlay (const juce::String& windowTitle,
                                              const juce::String& yesText,
                                              const juce::String& noText,
                                              const juce::String& actionString,
                                              float width,
                                              float height)
    : WindowOverlay (windowTitle), cancelButton (noText), action (actionString), baseWidth (width), baseHeight (height)
{
    // An empty yesText leaves confirmButton null. Such a dialog must use Layout::notice, because
    // the wide and narrow layouts use the button without a null test.
    if (yesText.isNotEmpty())
        confirmButton = std::make_unique<juce::TextButton> (yesText);

    for (auto* b : { confirmButton.get(), &cancelButton })
    {
        if (b == nullptr)
            continue;

        b->addListener (this);
        b->setLookAndFeel (&overlayLookAndFeel);
        addAndMakeVisible (*b);
    }
}

PresetQuestionOverlay::~PresetQuestionOverlay()
{
    if (confirmButton != nullptr)
        confirmButton->setLookAndFeel (nullptr);

    cancelButton.setLookAndFeel (nullptr);
}

void PresetQuestionOverlay::buttonClicked (juce::Button* b)
{
    // In the notice confirmButton is null as well, so a null argument would otherwise match it and
    // send the action.
    if (b == nullptr)
        return;

    if (b == confirmButton.get())
    {
        sendActionMessage (action);
        sendChangeMessage();
    }
    else if (b == &cancelButton)
    {
        sendChangeMessage();
    }
}

void PresetQuestionOverlay::paint (juce::Graphics& g)
{
    paintWindow (g, title);
    // With fixedBaseline the text sits 30 pixels below contentY at every scale; otherwise the
    // distance goes through truncPx.
    const int baseline = contentY + (fixedBaseline ? 30 : truncPx (30.5f));
    drawSingleLineTextWithShadow (g, questionText(), contentX, baseline, getWidth() - truncPx (30.5f), textColour);
}

void PresetQuestionOverlay::resized()
{
    WindowOverlay::resized();

    const int w = getWidth();
    const int h = getHeight();
    const int inset = contentInset;

    switch (layout)
    {
        case Layout::wide:
            // The top edge lies 13.5 + 25.5 = 39 units above the window's bottom, so a height of
            // 26.5 leaves about 12.5 units below the button.
            confirmButton->setBounds (
                w - inset - truncPx (120.5f), h - truncPx (13.5f) - truncPx (25.5f), truncPx (120.5f), truncPx (26.5f));
            cancelButton.setBounds (confirmButton->getX() - truncPx (2.5f) - truncPx (80.5f),
                                    confirmButton->getY(),
                                    truncPx (80.5f),
                                    truncPx (26.5f));
            break;

        case Layout::narrow:
            // The button starts 105.5 units left of the inset but is 110.5 wide, so it reaches
            // about 5 units into the right inset.
            confirmButton->setBounds (
                w - inset - truncPx (105.5f), h - inset - truncPx (23.5f), truncPx (110.5f), truncPx (26.5f));
            // The y is the same sum as for the yes button in another order, so the two stay level.
            cancelButton.setBounds (confirmButton->getX() - truncPx (2.5f) - truncPx (80.5f),
                                    h - truncPx (23.5f) - inset,
                                    truncPx (80.5f),
                                    truncPx (26.5f));
            break;

        case Layout::notice:
            cancelButton.setBounds (
                w - inset - truncPx (80.5f), h - inset - truncPx (22.5f), truncPx (80.5f), truncPx (22.5f));
            break;
    }

    overlayLookAndFeel.scale = scale;
}

void PresetQuestionOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    // These are the sizes handed to the constructor; each subclass must pass the same pair to its
    // own setScaledSize call, or the dialog changes its proportions at the first change of scale.
    setScaledSize (baseWidth, baseHeight);
}

//==============================================================================
OverwriteDefaultPresetOverlay::OverwriteDefaultPresetOverlay (const juce::String& windowTitle)
    : PresetQuestionOverlay (windowTitle,
                             "Yes, overwrite",
                             "Cancel",
                             "overwriteDefaultPresetOverlay_overwrite",
                             330.5f,
                             140.5f)
{
    // Sizing is left to the subclasses because a change of size runs resized(), which reads the
    // layout. This dialog keeps the default wide one.
    setScaledSize (330.5f, 140.5f);
}

juce::String OverwriteDefaultPresetOverlay::questionText() const
{
    return "You are about to overwrite the default preset. Are you sure?\n"
           "(the default present can be reset to factory any time).";
}

DeleteUserPresetOverlay::DeleteUserPresetOverlay (const juce::String& windowTitle, const juce::String& name, int index)
    : PresetQuestionOverlay (windowTitle, "Yes, Delete", "Cancel", "deleteUserPresetOverlay_delete", 320.5f, 110.5f),
      presetName (name),
      presetIndex (index)
{
    // Chosen before the size is set, so the first layout already uses it.
    layout = Layout::narrow;
    fixedBaseline = true;
    setScaledSize (320.5f, 110.5f);
}

juce::String DeleteUserPresetOverlay::questionText() const
{
    return "You are about to delete \"" + presetName + "\", are you sure?";
}

RevertDefaultPresetOverlay::RevertDefaultPresetOverlay (const juce::String& windowTitle)
    : PresetQuestionOverlay (windowTitle, "Yes, Delete", "Cancel", "revertDefaultPresetOverlay_revert", 360.5f, 140.5f)
{
    layout = Layout::narrow;
    setScaledSize (360.5f, 140.5f);
}

juce::String RevertDefaultPresetOverlay::questionText() const
{
    return "You are about to revert your default preset back to the factory setting, are you sure?";
}

// The empty yes text means there is no confirm button, so the empty action is never sent and "Ok"
// just asks to be closed.
CannotCreatePresetOverlay::CannotCreatePresetOverlay (const juce::String& windowTitle)
    : PresetQuestionOverlay (windowTitle, {}, "Ok", {}, 320.5f, 110.5f)
{
    // Must come before setScaledSize: the default wide layout would use the absent yes button.
    layout = Layout::notice;
    setScaledSize (320.5f, 110.5f);
}

juce::String CannotCreatePresetOverlay::questionText() const
{
    return "All available preset slots are already in use. You'll have to delete at least one preset before "
           "creating a new one.";
}
