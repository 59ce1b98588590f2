#include "editor/StateText.h"

#include "overlays/PresetDialogs.h"
#include "params/OutsideText.h"
#include "params/StateRecord.h"

namespace StateText
{
juce::String tagFor (const juce::String& productName) { return productName.removeCharacters (" "); }

juce::String write (const juce::XmlElement& element)
{
    return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

Pasted read (const juce::String& text, const juce::String& productName)
{
    Pasted result;

    // The X11 clipboard builds its string from unchecked bytes: a broken
    // sequence would walk the searches below past the end of the text.
    if (! OutsideText::isValidUtf8 (text))
    {
        result.error = "The pasted text is not UTF-8 text.";
        return result;
    }

    if (text.getNumBytesAsUTF8() > (size_t) maxPastedBytes)
    {
        result.error = "The pasted text is longer than a state text can be.";
        return result;
    }

    const int start = text.indexOfChar ('<');
    const int end = text.lastIndexOfChar ('>');

    if (start < 0 || end < start)
    {
        result.error = "The clipboard holds no plug-in state.";
        return result;
    }

    const auto xml = text.substring (start, end + 1);

    if (xml.contains ("<!") || xml.contains ("<?"))
    {
        result.error = "The pasted text holds declarations a state text never has.";
        return result;
    }

    const auto* raw = xml.toRawUTF8();
    const auto size = xml.getNumBytesAsUTF8();

    if (OutsideText::check (raw, size, OutsideText::pastedText).failed())
    {
        result.error = "The pasted text is not a state text of this plug-in.";
        return result;
    }

    juce::String parseError;
    auto element = OutsideText::parseXml (raw, size, OutsideText::pastedText, &parseError);

    if (element == nullptr)
    {
        result.error = "The pasted text cannot be read: " + parseError;
        return result;
    }

    if (! isStateElementOf (*element, productName))
    {
        result.error = "The pasted text is not a state of " + productName + ".";
        return result;
    }

    result.element = std::move (element);
    return result;
}

juce::String cleanPresetName (const juce::String& raw)
{
    return raw.retainCharacters (TypedNames::allowedCharacters).substring (0, TypedNames::maxLength).trim();
}
} // namespace StateText
