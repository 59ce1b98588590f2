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
    for (juce::Component* c : { (juce::Component*) &nameEditor, (juce::Component*) &confirmButton, (juce::Component*) &cancelButton })
        c->setLookAndFeel (nullptr);
}

void EditInstanceNameOverlay::textEditorTextChanged (juce::TextEditor&)
{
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
    const juce::Colour black (0xff000000);
    paintWindow (g, title);
    drawSingleLineTextWithShadow (g,
                                  "Rename this specific plugin instance.",
                                  contentX,
                                  contentY + scaled (30.5f),
                                  getWidth() - scaled (30.5f),
                                  black);
    drawFittedTextWithShadow (g,
                              "Instance name:",
                              contentX,
                              contentY + scaled (67.5f),
                              scaled (110.5f),
                              scaled (21.5f),
                              false,
                              juce::Justification::centredLeft,
                              true,
                              black,
                              14.0f * scale);
}

void EditInstanceNameOverlay::resized()
{
    WindowOverlay::resized();

    const int w = getWidth();
    const int h = getHeight();
    const int inset = contentInset;

    nameEditor.setBounds (w - inset - scaled (232.5f), scaled (66.5f), scaled (230.5f), scaled (20.5f));
    confirmButton.setBounds (
        w - inset - scaled (120.5f), h - scaled (13.5f) - scaled (25.5f), scaled (120.5f), scaled (26.5f));
    cancelButton.setBounds (confirmButton.getX() - scaled (2.5f) - scaled (80.5f),
                            confirmButton.getY(),
                            scaled (80.5f),
                            scaled (26.5f));

    overlayLookAndFeel.scale = scale;
    nameEditor.setFont (makeRegularFont (14.0f * scale));
}

void EditInstanceNameOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    setScaledSize (360.5f, 140.5f);
}
