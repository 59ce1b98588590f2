/*
 * Lets the user type a new name for this plug-in instance. Each text change decides whether the
 * confirm button is enabled, and that state is the one check before renaming, for the button and
 * the Return key alike. Confirming sets the name on the processor and then notifies the listeners;
 * cancelling sends just the change message that asks for closing.
 */
#include "overlays/EditInstanceNameOverlay.h"

#include "controls/SharedFonts.h"
#include "overlays/PresetDialogs.h"
#include "processor/VantrellLabsAudioProcessor.h"

EditInstanceNameOverlay::EditInstanceNameOverlay (const juce::String& windowTitle, VantrellLabsAudioProcessor* owner)
    : WindowOverlay (windowTitle), processor (owner)
{
    nameEditor.setInputRestrictions (TypedNames::maxLength, TypedNames::allowedCharacters);
    nameEditor.setWantsKeyboardFocus (true);
    nameEditor.addListener (this);
    nameEditor.setLookAndFeel (&overlayLookAndFeel);
    nameEditor.setText (processor != nullptr ? processor->getInstanceName() : juce::String(), true);
    addAndMakeVisible (nameEditor);

    for (auto* b : { &confirmButton, &cancelButton })
    {
        b->addListener (this);
        b->setLookAndFeel (&overlayLookAndFeel);
        addAndMakeVisible (*b);
    }

    setScaledSize (360.5f, 140.5f);
    // The text change above is announced asynchronously: decide the button now.
    textEditorTextChanged (nameEditor);
}

EditInstanceNameOverlay::~EditInstanceNameOverlay()
{
    // The look is not a member of this class but comes from a base, so it is still alive here. The
    // casts give the list a single element type.
    for (juce::Component* c :
         { (juce::Component*) &nameEditor, (juce::Component*) &confirmButton, (juce::Component*) &cancelButton })
        c->setLookAndFeel (nullptr);
}

void EditInstanceNameOverlay::textEditorTextChanged (juce::TextEditor&)
{
    // Trimmed just as applyName() trims, so the name checked is the name set; spaces alone count
    // as empty.
    const auto name = nameEditor.getText().trim();
    confirmButton.setEnabled (name.isNotEmpty() && ! isInstanceNameTaken (name));
}

void EditInstanceNameOverlay::textEditorReturnKeyPressed (juce::TextEditor&)
{
    if (confirmButton.isEnabled())
        applyName();
}

void EditInstanceNameOverlay::applyName()
{
    // Does not check the name again: callers rely on the confirm button's state. Without a
    // processor nothing is renamed, yet both messages still go out.
    if (processor != nullptr)
        processor->setInstanceName (nameEditor.getText().trim(), false);

    sendActionMessage ("editInstanceNamerOverlay_rename");
    sendChangeMessage();
}

void EditInstanceNameOverlay::buttonClicked (juce::Button* b)
{
    if (b == &confirmButton)
        applyName();
    else if (b == &cancelButton)
        sendChangeMessage();
}

void EditInstanceNameOverlay::paint (juce::Graphics& g)
{
    paintNameDialog (g, "Rename this specific plugin instance.", "Instance name:", juce::Colour (0xff000000));
}

void EditInstanceNameOverlay::resized()
{
    WindowOverlay::resized();
    layOutNameDialog (nameEditor, confirmButton, cancelButton);
}

void EditInstanceNameOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    // The same size as in the constructor; change both together.
    setScaledSize (360.5f, 140.5f);
}
