#include "editor/StateText.h"

#include "overlays/PresetDialogs.h"
#include "params/StateRecord.h"

namespace StateText
{
juce::String tagFor (const juce::String& productName) { return productName.removeCharacters (" "); }

juce::String write (const juce::XmlElement& element)
{
    return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

int nestingDepth (juce::StringRef xml)
{
    int depth = 0;
    int deepest = 0;
    bool inTag = false;
    bool closing = false;
    juce::juce_wchar quote = 0;
    juce::juce_wchar previous = 0;

    for (auto p = xml.text; ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (! inTag)
        {
            if (c == '<')
            {
                inTag = true;
                closing = *(p + 1) == '/';

                if (! closing && ++depth > deepest)
                    deepest = depth;
            }
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '<')
        {
            return -1;
        }
        else if (c == '>')
        {
            inTag = false;

            if (closing || previous == '/')
                if (--depth < 0)
                    return -1;
        }

        previous = c;
    }

    return (inTag || quote != 0 || depth != 0) ? -1 : deepest;
}

Pasted read (const juce::String& text, const juce::String& productName)
{
    Pasted result;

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

    const int depth = nestingDepth (xml);

    if (depth < 0 || depth > maxNesting)
    {
        result.error = "The pasted text is not a state text of this plug-in.";
        return result;
    }

    juce::XmlDocument document (xml);
    auto element = document.getDocumentElement();

    if (element == nullptr)
    {
        result.error = "The pasted text cannot be read: " + document.getLastParseError();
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
