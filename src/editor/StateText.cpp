#include "editor/StateText.h"

#include "overlays/PresetDialogs.h"
#include "params/OutsideText.h"
#include "params/ParamList.h"
#include "params/StateRecord.h"

#include <algorithm>
#include <bitset>
#include <cctype>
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

    size_t leadingBlanks (const std::string& s)
    {
        size_t n = 0;
        while (n < s.size() && isBlank (s[n]))
            ++n;
        return n;
    }

    size_t trailingBlanks (const std::string& s)
    {
        size_t n = 0;
        while (n < s.size() && isBlank (s[s.size() - 1 - n]))
            ++n;
        return n;
    }

    // A value as XML may hold it: no '<', and every '&' starts a reference.
    bool wellFormedValue (const std::string& v)
    {
        if (v.find ('<') != std::string::npos)
            return false;

        for (auto amp = v.find ('&'); amp != std::string::npos; amp = v.find ('&', amp + 1))
        {
            const auto semi = v.find (';', amp);

            if (semi == std::string::npos || semi == amp + 1)
                return false;

            const auto ref = v.substr (amp + 1, semi - amp - 1);
            const bool hex = ref.size() > 2 && ref[0] == '#' && (ref[1] == 'x' || ref[1] == 'X');
            const auto body = ref.substr (ref[0] != '#' ? 0 : hex ? 2 : 1);
            const auto allOf = [&body] (auto test)
            {
                return ! body.empty()
                       && std::all_of (
                           body.begin(), body.end(), [&test] (char c) { return test ((unsigned char) c) != 0; });
            };

            if (! (ref[0] != '#' ? allOf ([] (int c) { return std::isalpha (c); })
                   : hex         ? allOf ([] (int c) { return std::isxdigit (c); })
                                 : allOf ([] (int c) { return std::isdigit (c); })))
                return false;
        }

        return true;
    }

    // How a mail client laid out the lines, as far as the breaks whose
    // reading the XML or a parameter fixes tell.
    enum class Layout
    {
        unknown,
        hardCut, // lines cut at one length, trailing blanks maybe stripped
        wordWrap, // breaks at blanks, each taking one; words longer than a line cut
        wordFill, // a word wrap that starts a long word in the rest of a line
        cutAnywhere, // lines cut anywhere, their lengths telling nothing
        flowed // format=flowed: the blank stays at the end of the line
    };

    // One line break of a wrapped span and the evidence of its lines.
    struct Break
    {
        size_t blanksBefore = 0, blanksAfter = 0; // at the end of the line, at the start of the next
        bool full = false; // the line before is as long as the lines get
        bool holdsBlank = false; // the line before holds a blank between words
        size_t shortfall = 0; // characters the line before lacks to full length
        size_t wordAcross = 0; // characters of the word across the break read without a blank
        bool inValue = false;
        bool betweenAttributes = false; // where the writer put one blank
        int fixed = -1; // the blanks the text fixes here, -1: not fixed
        std::string insert; // what the break is read as

        size_t run() const { return blanksBefore + blanksAfter; }
    };

    // A value with breaks: its text is parts[0], a break, parts[1], ...
    struct BrokenValue
    {
        juce::String name;
        std::vector<std::string> parts;
        std::vector<size_t> breaks;

        std::string text (const std::vector<std::string>& inserts) const
        {
            std::string t = parts.front();
            for (size_t k = 0; k < breaks.size(); ++k)
                t += inserts[k] + parts[k + 1];
            return t;
        }
    };

    // What a break is likely to stand for, another reading and whether the
    // text leaves the choice open.
    struct Reading
    {
        std::string insert, other;
        bool uncertain = false;
    };

    struct Evidence
    {
        Layout layout = Layout::unknown;
        size_t width = 0;
        bool clientKeepsBlanks = false; // breaks between attributes left their blank in the text
        bool longWordsStartLines = false; // a word longer than a line starts the line after a short one
    };

    // The breaks whose reading the XML fixes (between attributes a blank,
    // inside a name nothing) or a parameter fixes (its value reads one way
    // only) show the client's layout: a hard cut breaks inside words at full
    // lines holding blanks, and a line ends short only where it lost trailing
    // blanks; a word wrap breaks at a blank, so a line ends short where the
    // next word did not fit, and a full line holding a blank ended with a word
    // that just fitted; a client that fills lines with long words does both.
    // The other breaks (the preset name's, other values') are read as the
    // layout says; where it leaves two readings the likelier one is taken and
    // marked uncertain.
    Reading readBreak (const Break& b, const Evidence& e, Layout layout)
    {
        const std::string blank (" ");

        if (layout == Layout::flowed || layout == Layout::cutAnywhere)
            return { "", blank, b.run() >= 2 };

        if (layout == Layout::hardCut)
        {
            // A cut line shorter than the others lost trailing blanks.
            std::string lost (b.full ? 0 : b.shortfall, ' ');
            return { lost, lost.empty() ? blank : "", lost.size() >= 2 || (! lost.empty() && b.run() > 0) };
        }

        // A word wrap broke at a blank it kept or took one of a run of them.
        if (b.run() > 0)
            return { "", blank, ! (e.clientKeepsBlanks && b.run() == 1) };

        // The next word did not fit into the rest of the line.
        if (! b.full)
            return { blank, "", false };

        // A full line of one word: a word as long as the line, or a longer one cut.
        if (! b.holdsBlank)
            return { "", blank, true };

        // A full line whose last word just fitted, or the start of a long word.
        if (b.wordAcross <= e.width)
            return { blank, "", false };

        // A word longer than a line put at the start of the next one by this client; else it filled this one.
        if (layout == Layout::wordWrap && e.longWordsStartLines)
            return { blank, "", false };

        return { "", blank, true };
    }

    Reading readBreak (const Break& b, const Evidence& e)
    {
        if (e.layout != Layout::unknown)
            return readBreak (b, e, e.layout);

        auto wrap = readBreak (b, e, Layout::wordWrap);
        const auto cut = readBreak (b, e, Layout::hardCut);
        wrap.uncertain = wrap.uncertain || cut.insert != wrap.insert;
        return wrap;
    }

    Evidence weigh (const std::vector<Break>& breaks, bool flowed, size_t width)
    {
        Evidence e;
        e.width = width;
        int cutInWord = 0, blankAtFullLine = 0, blankAtShortLine = 0, cutAtShortLine = 0, kept = 0, taken = 0;

        for (const auto& b : breaks)
        {
            if (b.betweenAttributes)
                ++(b.run() > 0 ? kept : taken);

            if (b.fixed < 0 || b.run() > 0)
                continue;

            if (b.full && b.holdsBlank)
                ++(b.fixed == 0 ? cutInWord : blankAtFullLine);
            else if (! b.full && b.fixed == 0)
                ++cutAtShortLine;
            else if (! b.full && b.shortfall >= 2)
                ++blankAtShortLine;
        }

        e.clientKeepsBlanks = kept > 0 && taken == 0;

        for (size_t k = 0; k + 1 < breaks.size(); ++k)
        {
            const auto &before = breaks[k], &cut = breaks[k + 1];
            e.longWordsStartLines = e.longWordsStartLines
                                    || (! before.full && before.shortfall >= 2 && before.run() == 0 && cut.full
                                        && ! cut.holdsBlank && cut.fixed == 0 && cut.run() == 0);
        }

        if (flowed)
            e.layout = Layout::flowed;
        else if (cutInWord > 0)
            e.layout = blankAtFullLine == 0 && blankAtShortLine == 0 && cutAtShortLine == 0 ? Layout::hardCut
                                                                                            : Layout::wordFill;
        else if (blankAtFullLine > 0 || blankAtShortLine > 0)
            e.layout = Layout::wordWrap;
        else if (cutAtShortLine > 0)
            e.layout = Layout::cutAnywhere;

        return e;
    }

    // Every way to read the breaks of a value (up to a bound), the likely one
    // first, then those that differ from it in fewer breaks.
    std::vector<std::vector<std::string>> readingsOf (const std::vector<Reading>& readings, bool all)
    {
        std::vector<size_t> open;
        for (size_t k = 0; k < readings.size(); ++k)
            if (all || readings[k].uncertain)
                open.push_back (k);

        const size_t n = std::min<size_t> (open.size(), 6);
        const auto changed = [] (unsigned m) { return std::bitset<6> (m).count(); };
        std::vector<unsigned> masks;
        for (unsigned m = 0; m < (1u << n); ++m)
            masks.push_back (m);
        std::stable_sort (
            masks.begin(), masks.end(), [&changed] (unsigned a, unsigned b) { return changed (a) < changed (b); });

        std::vector<std::vector<std::string>> result;
        for (const auto m : masks)
        {
            std::vector<std::string> inserts;
            for (const auto& r : readings)
                inserts.push_back (r.insert);
            for (size_t k = 0; k < n; ++k)
                if ((m & (1u << k)) != 0)
                    inserts[open[k]] = readings[open[k]].other;
            result.push_back (std::move (inserts));
        }

        return result;
    }

    // The span from the first '<' to the last '>' in one line, each line
    // break read by itself: between attributes the blank the XML needs,
    // inside a name nothing, inside a parameter's value what the parameter
    // can read, elsewhere inside a value what the lines tell. Empty when the
    // span holds no break.
    struct Unwrapped
    {
        std::string text;
        bool nameUncertain = false;
    };

    Unwrapped unwrap (const juce::String& text, const juce::String& productName, const ValueCheck& readable)
    {
        Unwrapped result;
        const std::string bytes (text.toRawUTF8());
        const auto start = bytes.find ('<');
        const auto end = bytes.rfind ('>');

        if (start == std::string::npos || end == std::string::npos || end < start)
            return result;

        // Lines; CR CR LF (a CRLF text whose line ends were converted once more) is one break.
        std::vector<std::string> lines (1);

        for (auto i = start; i <= end; ++i)
        {
            if (! isLineBreak (bytes[i]))
            {
                lines.back() += bytes[i];
                continue;
            }

            while (bytes[i] == '\r' && i < end && isLineBreak (bytes[i + 1]))
                if (bytes[++i] == '\n')
                    break;

            lines.emplace_back();
        }

        const auto n = lines.size();

        if (n == 1)
            return result;

        // Lengths as the client saw them: the first line from the start of its
        // line, the others with their indentation.
        std::vector<size_t> rawLength;
        const auto lineStart = bytes.find_last_of ("\r\n", start);
        const auto from = lineStart == std::string::npos ? 0 : lineStart + 1;

        for (size_t l = 0; l < n; ++l)
            rawLength.push_back (charCount (lines[l]) + (l == 0 ? charCount (bytes.substr (from, start - from)) : 0));

        // The indentation every line after a break starts with; a blank beyond it belongs to the text.
        auto indent = std::string::npos;
        for (size_t l = 1; l < n; ++l)
            if (const auto blanks = leadingBlanks (lines[l]); blanks < lines[l].size())
                indent = std::min (indent, blanks);

        for (size_t l = 1; l < n; ++l)
            lines[l].erase (0, std::min ({ indent, leadingBlanks (lines[l]), lines[l].size() }));

        // format=flowed: every line ends with the blank it broke at, and a line
        // that starts with a blank got one more (space-stuffing).
        bool flowed = true;
        for (size_t l = 0; l + 1 < n; ++l)
            flowed = flowed && trailingBlanks (lines[l]) > 0;

        if (flowed)
            for (size_t l = 1; l < n; ++l)
                if (leadingBlanks (lines[l]) > 0)
                    lines[l].erase (0, 1);

        std::vector<size_t> length;
        for (const auto& line : lines)
            length.push_back (charCount (line));

        const auto width = *std::max_element (length.begin(), length.end());
        const auto rawWidth = *std::max_element (rawLength.begin(), rawLength.end());

        std::vector<Break> breaks (n - 1);

        for (size_t l = 0; l + 1 < n; ++l)
        {
            auto& b = breaks[l];
            const auto& line = lines[l];
            const auto& next = lines[l + 1];
            b.blanksBefore = trailingBlanks (line);
            b.blanksAfter = leadingBlanks (next);
            b.full = length[l] == width || rawLength[l] == rawWidth;
            b.shortfall = std::min (width - length[l], rawWidth - rawLength[l]);
            b.holdsBlank = line.find_first_of (" \t") < line.size() - b.blanksBefore;
            const auto lastBlank = line.find_last_of (" \t");
            const auto tail = lastBlank == std::string::npos ? line : line.substr (lastBlank + 1);
            b.wordAcross = charCount (tail) + charCount (next.substr (0, next.find_first_of (" \t")));
        }

        // Where each break stands in the XML.
        enum class At
        {
            content,
            tagOpen,
            tagName,
            inTag,
            attributeName,
            beforeEquals,
            afterEquals,
            value,
            other
        };

        const auto tag = tagFor (productName).toStdString();
        const std::string logicalTag ("logical"); // the values as numbers, a child of the state element
        const auto isNameChar = [] (char c)
        { return ! isBlank (c) && c != '=' && c != '/' && c != '>' && c != '<' && c != '"' && c != '\'' && c != '&'; };

        At at = At::content;
        std::string name;
        bool afterValue = false;
        char quote = 0;
        std::vector<BrokenValue> values;
        BrokenValue current;

        const auto step = [&] (char c)
        {
            switch (at)
            {
                case At::content:
                    if (c == '<')
                        at = At::tagOpen;
                    break;
                case At::tagOpen:
                    name.assign (1, c);
                    at = isNameChar (c) ? At::tagName : At::other;
                    break;
                case At::tagName:
                    if (isNameChar (c))
                        name += c;
                    else
                        at = c == '>' ? At::content : isBlank (c) || c == '/' ? At::inTag : At::other;
                    afterValue = false;
                    break;
                case At::inTag:
                    if (isBlank (c))
                        afterValue = false;
                    else if (c == '>')
                        at = At::content;
                    else if (isNameChar (c))
                    {
                        name.assign (1, c);
                        at = At::attributeName;
                    }
                    else if (c != '/')
                        at = At::other;
                    break;
                case At::attributeName:
                    if (isNameChar (c))
                        name += c;
                    else
                        at = c == '=' ? At::afterEquals : isBlank (c) ? At::beforeEquals : At::other;
                    break;
                case At::beforeEquals:
                    if (! isBlank (c))
                        at = c == '=' ? At::afterEquals : At::other;
                    break;
                case At::afterEquals:
                    if (c == '"' || c == '\'')
                    {
                        quote = c;
                        current = {};
                        current.name = juce::String::fromUTF8 (name.data(), (int) name.size());
                        current.parts.emplace_back();
                        at = At::value;
                    }
                    else if (! isBlank (c))
                        at = At::other;
                    break;
                case At::value:
                    if (c != quote)
                    {
                        current.parts.back() += c;
                        break;
                    }
                    if (! current.breaks.empty())
                        values.push_back (current);
                    afterValue = true;
                    at = At::inTag;
                    break;
                case At::other:
                    if (c == '>')
                        at = At::content;
                    break;
            }
        };

        for (size_t l = 0; l < n; ++l)
        {
            for (const char c : lines[l])
                step (c);

            if (l + 1 == n)
                break;

            auto& b = breaks[l];
            const auto& next = lines[l + 1];
            const bool nameFollows = ! next.empty() && isNameChar (next.front());
            const bool blanks = b.blanksBefore + b.blanksAfter > 0;

            switch (at)
            {
                case At::value:
                    b.inValue = true;
                    current.breaks.push_back (l);
                    current.parts.emplace_back();
                    break;
                case At::tagName:
                    // A known tag ends here when an attribute follows.
                    b.betweenAttributes = (name == tag || name == logicalTag) && nameFollows;
                    b.fixed = b.betweenAttributes ? 1 : 0;
                    break;
                case At::inTag:
                    b.betweenAttributes = afterValue && nameFollows;
                    b.fixed = b.betweenAttributes ? 1 : blanks ? -1 : 0;
                    break;
                case At::tagOpen:
                case At::attributeName:
                case At::beforeEquals:
                case At::afterEquals:
                    b.fixed = 0;
                    break;
                case At::content:
                case At::other:
                    break;
            }

            if (! b.inValue)
            {
                b.insert = b.fixed == 1 && ! blanks ? " " : "";
                for (const char c : b.insert)
                    step (c);
            }
        }

        // A parameter's value that only one reading of its breaks can read
        // tells what those breaks stood for.
        const auto canRead = [&readable] (const BrokenValue& v, const std::string& t) {
            return wellFormedValue (t)
                   && (! readable || readable (v.name, juce::String::fromUTF8 (t.data(), (int) t.size())));
        };

        for (const auto& v : values)
        {
            if (! readable || v.name == presetNameAttribute || v.breaks.size() > 6)
                continue;

            std::vector<Reading> either;
            for (size_t k = 0; k < v.breaks.size(); ++k)
                either.push_back ({ "", " ", true });

            std::vector<std::string> only;
            int readings = 0;
            for (const auto& inserts : readingsOf (either, true))
                if (canRead (v, v.text (inserts)) && ++readings == 1)
                    only = inserts;

            if (readings == 1)
                for (size_t k = 0; k < v.breaks.size(); ++k)
                    breaks[v.breaks[k]].fixed = only[k].empty() ? 0 : 1;
        }

        const auto evidence = weigh (breaks, flowed, width);

        // Each value: the likely reading, or the nearest one that its
        // parameter (and XML) can read. The preset name is uncertain when
        // another reading of it would name another preset.
        for (const auto& v : values)
        {
            std::vector<Reading> likely;
            for (const auto k : v.breaks)
                likely.push_back (readBreak (breaks[k], evidence));

            // The name's certain breaks stay unless no reading of the others can be read.
            const bool isName = v.name == presetNameAttribute;
            auto candidates = readingsOf (likely, ! isName);
            if (isName
                && std::none_of (
                    candidates.begin(), candidates.end(), [&] (const auto& c) { return canRead (v, v.text (c)); }))
                candidates = readingsOf (likely, true);

            const auto* chosen = &candidates.front();
            juce::StringArray names;

            for (const auto& inserts : candidates)
            {
                const auto t = v.text (inserts);

                if (! canRead (v, t))
                    continue;

                if (names.isEmpty())
                    chosen = &inserts;

                if (! isName)
                    break;

                names.addIfNotAlreadyThere (cleanPresetName (juce::String::fromUTF8 (t.data(), (int) t.size())));
            }

            result.nameUncertain = result.nameUncertain || names.size() > 1;

            for (size_t k = 0; k < v.breaks.size(); ++k)
                breaks[v.breaks[k]].insert = (*chosen)[k];
        }

        result.text = lines.front();
        for (size_t l = 0; l + 1 < n; ++l)
            result.text += breaks[l].insert + lines[l + 1];

        return result;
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

    // A share code that a mail client wrapped: once more in one line, each
    // break read by itself. When that cannot be read either, the first reading stands.
    const auto unwrapped = unwrap (text, productName, readable);

    if (unwrapped.text.empty())
        return result;

    auto joined = readSpan (juce::String::fromUTF8 (unwrapped.text.data(), (int) unwrapped.text.size()), productName);

    if (joined.element == nullptr)
        return result;

    joined.nameUncertain = unwrapped.nameUncertain;
    return joined;
}

juce::String cleanPresetName (const juce::String& raw)
{
    return raw.retainCharacters (TypedNames::allowedCharacters).substring (0, TypedNames::maxLength).trim();
}
} // namespace StateText
