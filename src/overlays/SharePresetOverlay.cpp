/*
 * Turns a plug-in state text into a code the user can copy or mail, optionally tagged with a
 * preset name. setStateText supplies the state; from then on each edit of the name rebuilds the
 * code from that kept text, not from the previous code, so names never pile up. The member code
 * and the read-only codeBox are updated together, and the two buttons take their text from them.
 * Scaling runs through setScale, which resizes the window, and resized then places the controls.
 */
#include "overlays/SharePresetOverlay.h"

#include "controls/SharedFonts.h"
#include "platform/Clipboard.h"
#include "platform/ExternalLauncher.h"
#include "overlays/PresetDialogs.h"
#include "params/OutsideText.h"

namespace
{
const juce::Identifier presetNameAttribute ("_preset_name");
const juce::String productName ("VNX Brevasto CE");
} // namespace

SharePresetOverlay::SharePresetOverlay (const juce::String& windowTitle) : WindowOverlay (windowTitle)
{
    for (auto* b : { &copyButton, &mailButton })
    {
        b->addListener (this);
        b->setLookAndFeel (&overlayLookAndFeel);
        addAndMakeVisible (*b);
    }

    codeBox.setLookAndFeel (&codeBoxLookAndFeel);
    codeBox.setMultiLine (true, true);
    codeBox.setReadOnly (true);
    codeBox.setSelectAllWhenFocused (true);
    codeBox.setScrollbarsShown (true);
    addAndMakeVisible (codeBox);

    nameField.setInputRestrictions (TypedNames::maxLength, TypedNames::allowedCharacters);
    nameField.setTextToShowWhenEmpty ("Preset Name (optional)", juce::Colour (0xff808080));
    nameField.setWantsKeyboardFocus (true);
    nameField.setLookAndFeel (&overlayLookAndFeel);
    nameField.addListener (this);
    addAndMakeVisible (nameField);

    setScaledSize (440.5f, 370.5f);
}

SharePresetOverlay::~SharePresetOverlay()
{
    // Detaches the controls while the look-and-feel objects still exist, so none of them is left
    // pointing at a destroyed one.
    for (juce::Component* c : { (juce::Component*) &nameField,
                                (juce::Component*) &codeBox,
                                (juce::Component*) &mailButton,
                                (juce::Component*) &copyButton })
        c->setLookAndFeel (nullptr);
}

juce::String SharePresetOverlay::buildShareCode (const juce::String& stateText, const juce::String& name)
{
    // Text that is not valid UTF-8 never reaches the parser. It gives a null element, just like a
    // failed parse, and so comes back unchanged below.
    const auto element =
        OutsideText::isValidUtf8 (stateText)
            ? OutsideText::parseXml (stateText.toRawUTF8(), stateText.getNumBytesAsUTF8(), OutsideText::pastedText)
            : nullptr;

    // With no name to add and none to remove, the text is returned as it is instead of being
    // written out again, which could change its formatting.
    if (element == nullptr || (name.isEmpty() && ! element->hasAttribute (presetNameAttribute.toString())))
        return stateText;

    // A new element is filled because a new attribute goes to the end of the list, so the name has
    // to be set before the others are copied. Attributes a, _preset_name "Old" and b with the name
    // "New" become _preset_name "New", a and b.
    juce::XmlElement shared (element->getTagName());

    if (name.isNotEmpty())
        shared.setAttribute (presetNameAttribute, name);

    for (int i = 0; i < element->getNumAttributes(); ++i)
        if (element->getAttributeName (i) != presetNameAttribute.toString())
            shared.setAttribute (juce::Identifier (element->getAttributeName (i)), element->getAttributeValue (i));

    // The parsed element keeps ownership of its children, so the new one gets deep copies.
    for (auto* child : element->getChildIterator())
        shared.addChildElement (new juce::XmlElement (*child));

    return shared.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

juce::String SharePresetOverlay::buildShareCode() const { return buildShareCode (stateText, nameField.getText()); }

juce::String SharePresetOverlay::mailtoLink (const juce::String& shareCode)
{
    const auto body = "This e-mail contains a " + productName
                      + " Preset. To load it, just copy and paste the code below into a " + productName
                      + " instance.\n\n-------- copy code below this line --------\n\n" + shareCode
                      + "\n\n-------- copy code above this line --------\n\n\n";

    // Escaping keeps an ampersand or a line break in the code from ending the body field early.
    return "mailto:?subject=" + juce::URL::addEscapeChars (ExternalLauncher::shareMailSubject, true)
           + "&body=" + juce::URL::addEscapeChars (body, true);
}

void SharePresetOverlay::setStateText (const juce::String& text)
{
    stateText = text;
    // The field must be empty before buildShareCode reads it. Without a change message, the code
    // is built once here and not a second time through textEditorTextChanged.
    nameField.setText ({}, false);
    code = buildShareCode();
    codeBox.setText (code, true);
}

void SharePresetOverlay::textEditorTextChanged (juce::TextEditor& editor)
{
    if (&editor != &nameField)
        return;

    code = buildShareCode();
    codeBox.setText (code, true);
}

void SharePresetOverlay::buttonClicked (juce::Button* b)
{
    if (b == &copyButton)
    {
        // The selection shows the user what was copied; the clipboard gets the whole box either
        // way.
        codeBox.selectAll();
        Clipboard::get().copyText (codeBox.getText());
    }
    else if (b == &mailButton)
    {
        ExternalLauncher::get().open (mailtoLink (code), *this);
    }
}

void SharePresetOverlay::paint (juce::Graphics& g)
{
    paintWindow (g, title);

    const auto black = juce::Colour (0xff000000);
    const int wrapWidth = getWidth() - truncPx (30.5f);

    drawSingleLineTextWithShadow (g,
                                  "Copy & paste the following code to share or recall the current plug-in state.",
                                  truncPx (15.5f),
                                  truncPx (30.5f),
                                  wrapWidth,
                                  black);
    drawSingleLineTextWithShadow (g,
                                  "Optional: By specifying a preset name, this code will automatically try to "
                                  "create a user preset (when pasted).",
                                  truncPx (15.5f),
                                  truncPx (49.5f),
                                  wrapWidth,
                                  black);
}

void SharePresetOverlay::resized()
{
    WindowOverlay::resized();

    const int w = getWidth();
    const int h = getHeight();

    // The font goes onto the text already shown too, so a scale change reaches it.
    codeBox.setScrollBarThickness (truncPx (8.5f));
    codeBox.applyFontToAllText (makeRegularFont (13.0f * scale), true);
    nameField.applyFontToAllText (makeRegularFont (14.0f * scale), true);

    nameField.setBounds (truncPx (15.5f), truncPx (75.5f), w - truncPx (30.5f), truncPx (20.5f));

    // Two equal buttons share what three gaps leave. At scale 1 with a width of 440, each is (440
    // - 45) / 2 = 197 wide: copy spans 15 to 212 and mail 227 to 424.
    const int buttonWidth = (w - truncPx (45.5f)) / 2;
    copyButton.setBounds (truncPx (15.5f), h - truncPx (41.5f), buttonWidth, truncPx (26.5f));
    mailButton.setBounds (copyButton.getRight() + truncPx (15.5f), h - truncPx (41.5f), buttonWidth, truncPx (26.5f));

    codeBox.setBounds (truncPx (12.5f), truncPx (104.5f), w - truncPx (24.5f), truncPx (215.5f));
}

void SharePresetOverlay::setScale (float newScale)
{
    // The base goes first because setScaledSize reads the scale, and the looks follow before the
    // resize lays out the controls. At scale 1.5 the window becomes 660 x 555.
    WindowOverlay::setScale (newScale);
    overlayLookAndFeel.scale = newScale;
    codeBoxLookAndFeel.scale = newScale;
    setScaledSize (440.5f, 370.5f);
}
