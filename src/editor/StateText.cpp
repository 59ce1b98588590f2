#include "editor/StateText.h"

#include "overlays/PresetDialogs.h"
#include "params/OutsideText.h"
#include "params/ParamList.h"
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

    size_t charCount (const std::string& bytes)
    {
        return (size_t) std::count_if (
            bytes.begin(), bytes.end(), [] (char c) { return (static_cast<unsigned char> (c) & 0xc0) != 0x80; });
    }

    // The span from the first '<' to the last '>' cut at its line breaks (CR,
    // LF, CRLF), with the blanks that every line after a break starts with
    // taken out (the indentation a mail client adds; a blank beyond it belongs
    // to the text), and what each break stood for.
    struct WrappedSpan
    {
        struct Break
        {
            bool keptSpace = false; // the line before ends, or the line after starts, with a blank
            bool replacedSpace = false; // a word wrap put the break where a space was
            bool inValue = false; // between the quotes of a value
        };

        std::vector<std::string> lines;
        std::vector<Break> breaks; // breaks[i] follows lines[i]
    };

    // The text is valid UTF-8, in which these ASCII bytes never stand inside a
    // sequence. No breaks when the span holds none.
    WrappedSpan cutAtBreaks (const juce::String& text)
    {
        WrappedSpan span;
        const std::string bytes (text.toRawUTF8());
        const auto start = bytes.find ('<');
        const auto end = bytes.rfind ('>');

        if (start == std::string::npos || end == std::string::npos || end < start)
            return span;

        auto& lines = span.lines;
        lines.emplace_back();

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

        const auto n = lines.size();

        if (n == 1)
            return span;

        auto indent = std::string::npos;

        for (size_t l = 1; l < n; ++l)
        {
            const auto& line = lines[l];
            size_t blanks = 0;

            while (blanks < line.size() && isBlank (line[blanks]))
                ++blanks;

            if (blanks < line.size())
                indent = std::min (indent, blanks);
        }

        for (size_t l = 1; l < n; ++l)
        {
            auto& line = lines[l];
            size_t cut = 0;

            while (cut < line.size() && cut < indent && isBlank (line[cut]))
                ++cut;

            line.erase (0, cut);
        }

        // Which breaks replaced a space. A hard cut ends every line at one
        // length: the lines between the first and the last are all of one
        // length, the first is not shorter and the last not longer; its breaks
        // stood where no character was. Otherwise a client wrapped at words,
        // breaking at a space and dropping it, so a break after a line shorter
        // than the longest one replaced a space, and so did a break after a
        // line of that full length that holds a blank (its last word just
        // fitted). A full line of one word is a word longer than the line, cut
        // (or one that just fitted; a parameter's value check then chooses).
        // A break next to a blank kept its space (format=flowed, or a cut at a
        // space).
        std::vector<size_t> length;

        for (const auto& line : lines)
            length.push_back (charCount (line));

        // The first line as the client saw it: from the start of its line.
        const auto lineStart = bytes.find_last_of ("\r\n", start);
        const auto from = lineStart == std::string::npos ? 0 : lineStart + 1;
        length.front() += charCount (bytes.substr (from, start - from));

        const auto cutLength = length[n > 2 ? 1 : 0];
        bool hardCut = length.front() >= cutLength && length.back() <= cutLength;

        for (size_t l = 1; l + 1 < n; ++l)
            hardCut = hardCut && length[l] == cutLength;

        const auto width = *std::max_element (length.begin(), length.end());
        char quote = 0;

        for (size_t l = 0; l + 1 < n; ++l)
        {
            for (const char c : lines[l])
            {
                if (quote == 0 && (c == '"' || c == '\''))
                    quote = c;
                else if (c == quote)
                    quote = 0;
            }

            WrappedSpan::Break b;
            b.keptSpace = (! lines[l].empty() && isBlank (lines[l].back()))
                          || (! lines[l + 1].empty() && isBlank (lines[l + 1].front()));
            b.replacedSpace = ! b.keptSpace && ! hardCut
                              && (length[l] < width || lines[l].find_first_of (" \t") != std::string::npos);
            b.inValue = quote != 0;
            span.breaks.push_back (b);
        }

        return span;
    }

    enum class Join
    {
        asWrapped, // a space where a break replaced one
        remove, // no break leaves a character
        space // every break that kept no space becomes one
    };

    // The span in one line: breaks outside values joined as outside says,
    // breaks inside values as inside says.
    juce::String join (const WrappedSpan& span, Join outside, Join inside)
    {
        std::string joined = span.lines.front();

        for (size_t b = 0; b < span.breaks.size(); ++b)
        {
            const auto& br = span.breaks[b];
            const auto how = br.inValue ? inside : outside;

            if ((how == Join::asWrapped && br.replacedSpace) || (how == Join::space && ! br.keptSpace))
                joined += ' ';

            joined += span.lines[b + 1];
        }

        return juce::String::fromUTF8 (joined.data(), (int) joined.size());
    }

    bool sameShape (const juce::XmlElement* other, const juce::XmlElement& element)
    {
        return other != nullptr && other->getTagName() == element.getTagName()
               && other->getNumAttributes() == element.getNumAttributes()
               && other->getNumChildElements() == element.getNumChildElements();
    }

    // Each value of joined that cannot be read is taken from cut when that one
    // can be read, else from spaced when that one can; when neither can, cut's
    // stands (the reading of a hard cut). The three readings differ in their
    // values only.
    void mendValues (juce::XmlElement& joined,
                     const juce::XmlElement* cut,
                     const juce::XmlElement* spaced,
                     const ValueCheck& readable)
    {
        if (! sameShape (cut, joined))
            cut = nullptr;

        if (! sameShape (spaced, joined))
            spaced = nullptr;

        for (int i = 0; i < joined.getNumAttributes(); ++i)
        {
            const auto name = joined.getAttributeName (i);

            if (readable (name, joined.getAttributeValue (i)))
                continue;

            const auto* pick = cut;

            for (const auto* other : { cut, spaced })
            {
                if (other != nullptr && other->getAttributeName (i) == name
                    && readable (name, other->getAttributeValue (i)))
                {
                    pick = other;
                    break;
                }
            }

            if (pick != nullptr && pick->getAttributeName (i) == name)
                joined.setAttribute (name, pick->getAttributeValue (i));
        }

        for (int k = 0; k < joined.getNumChildElements(); ++k)
            mendValues (*joined.getChildElement (k),
                        cut != nullptr ? cut->getChildElement (k) : nullptr,
                        spaced != nullptr ? spaced->getChildElement (k) : nullptr,
                        readable);
    }
} // namespace

ValueCheck valueCheckFor (const ParamList& params)
{
    return [&params] (const juce::String& name, const juce::String& value)
    {
        for (int i = 0; i < params.size(); ++i)
        {
            const auto& p = params.getParam (i);

            if (p.getId() == name || (p.hasAltId() && p.getAltId() == name))
            {
                // A number reads up to a blank: a value with one must be one
                // of the parameter's texts ("Shelf B"), not "-3 1.5".
                double v = 0.0;
                return p.parseValue (value, v)
                       && (! value.containsAnyOf (" \t") || p.getTextForValue (v).equalsIgnoreCase (value));
            }
        }

        return true;
    };
}

Pasted read (const juce::String& text, const juce::String& productName, const ValueCheck& readable)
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

    // A share code that a mail client wrapped: once more in one line, first
    // with a space for each break that replaced one, then, when that cannot be
    // read (a word wrap never breaks inside a name), with every break taken out.
    const auto span = cutAtBreaks (text);

    if (span.breaks.empty())
        return result;

    for (const auto outside : { Join::asWrapped, Join::remove })
    {
        auto joined = readSpan (join (span, outside, outside), productName);

        if (joined.element == nullptr)
            continue;

        if (readable)
        {
            const auto cut = readSpan (join (span, outside, Join::remove), productName);
            const auto spaced = readSpan (join (span, outside, Join::space), productName);
            mendValues (*joined.element, cut.element.get(), spaced.element.get(), readable);
        }

        return joined;
    }

    return result;
}

juce::String cleanPresetName (const juce::String& raw)
{
    return raw.retainCharacters (TypedNames::allowedCharacters).substring (0, TypedNames::maxLength).trim();
}
} // namespace StateText
