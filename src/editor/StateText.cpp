#include "editor/StateText.h"

#include "overlays/PresetDialogs.h"
#include "params/OutsideText.h"
#include "params/StateRecord.h"

#include <algorithm>
#include <string>
#include <vector>

namespace StateText
{
juce::String tagFor (const juce::String& productName) { return productName.removeCharacters (" "); }

juce::String write (const juce::XmlElement& element)
{
    return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

namespace
{
    bool isBlank (char c) { return c == ' ' || c == '\t'; }
    bool isLineBreak (char c) { return c == '\r' || c == '\n'; }

    // The span from the first '<' to the last '>', once the checks on the whole text passed.
    Pasted readSpan (const juce::String& text, const juce::String& productName)
    {
        Pasted result;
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

    // The writer escapes line breaks in values: a raw one comes from wrapping.
    bool holdsLineBreak (const juce::XmlElement& element)
    {
        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (element.getAttributeValue (i).containsAnyOf ("\r\n"))
                return true;

        for (auto* child : element.getChildIterator())
            if (holdsLineBreak (*child))
                return true;

        return false;
    }

    // The span from the first '<' to the last '>' with its line breaks (CR, LF,
    // CRLF) taken out, and with them the blanks that every line after a break
    // starts with (the indentation a mail client adds). A blank beyond that
    // indentation belongs to the text and stays. Empty when the span holds no
    // line break. The text is valid UTF-8, in which these ASCII bytes never
    // stand inside a sequence.
    juce::String unwrapped (const juce::String& text)
    {
        const std::string bytes (text.toRawUTF8());
        const auto start = bytes.find ('<');
        const auto end = bytes.rfind ('>');

        if (start == std::string::npos || end == std::string::npos || end < start)
            return {};

        std::vector<std::string> lines (1);

        for (auto i = start; i <= end; ++i)
        {
            if (! isLineBreak (bytes[i]))
            {
                lines.back() += bytes[i];
                continue;
            }

            if (bytes[i] == '\r' && i < end && bytes[i + 1] == '\n')
                ++i;

            lines.emplace_back();
        }

        if (lines.size() == 1)
            return {};

        auto indent = std::string::npos;

        for (size_t l = 1; l < lines.size(); ++l)
        {
            const auto& line = lines[l];
            size_t blanks = 0;

            while (blanks < line.size() && isBlank (line[blanks]))
                ++blanks;

            if (blanks < line.size())
                indent = std::min (indent, blanks);
        }

        std::string joined = lines.front();

        for (size_t l = 1; l < lines.size(); ++l)
        {
            const auto& line = lines[l];
            size_t cut = 0;

            while (cut < line.size() && cut < indent && isBlank (line[cut]))
                ++cut;

            joined.append (line, cut, std::string::npos);
        }

        return juce::String::fromUTF8 (joined.data(), (int) joined.size());
    }
} // namespace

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

    result = readSpan (text, productName);

    if (result.element != nullptr && ! holdsLineBreak (*result.element))
        return result;

    // A share code that a mail client wrapped: once more without the breaks.
    const auto joined = unwrapped (text);

    if (joined.isEmpty())
        return result;

    auto second = readSpan (joined, productName);
    return second.element != nullptr ? std::move (second) : std::move (result);
}

juce::String cleanPresetName (const juce::String& raw)
{
    return raw.retainCharacters (TypedNames::allowedCharacters).substring (0, TypedNames::maxLength).trim();
}
} // namespace StateText
