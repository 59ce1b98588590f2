#include "editor/StateText.h"

#include "overlays/PresetDialogs.h"
#include "params/NumberText.h"
#include "params/OutsideText.h"
#include "params/ParamList.h"
#include "params/StateRecord.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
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
    constexpr size_t maxStates = 16; // state elements read out of one text; the rest count as others
    constexpr int maxCopies = 4; // copies of one attribute a damaged state may give

    bool isBlank (char c) { return c == ' ' || c == '\t'; }
    bool isLineBreak (char c) { return c == '\r' || c == '\n'; }

    //==============================================================================
    // The text as lines.

    // The length of an HTML line break ("<br>", "<br/>", "<br />", any case) at i; 0 when none.
    size_t htmlBreakAt (std::string_view in, size_t i)
    {
        if (in.size() - i < 4 || in[i] != '<' || std::tolower ((unsigned char) in[i + 1]) != 'b'
            || std::tolower ((unsigned char) in[i + 2]) != 'r')
            return 0;
        auto at = i + 3;
        while (at < in.size() && isBlank (in[at]))
            ++at;
        if (at < in.size() && in[at] == '/')
            ++at;
        return at < in.size() && in[at] == '>' ? at + 1 - i : 0;
    }

    // U+00A0, U+2009 and U+202F, which HTML mail writes for blanks, and the
    // references "&nbsp;", "&#160;" and "&#xA0;" that an HTML copy leaves, as
    // blanks; an HTML line break as a line break (one already followed by a
    // line break as nothing). The writer puts none of these into a state text.
    std::string withPlainBlanks (const juce::String& text)
    {
        const std::string_view in (text.toRawUTF8(), text.getNumBytesAsUTF8());
        std::string out;
        out.reserve (in.size());
        const auto nbsp = [&in] (size_t i)
        {
            for (const std::string_view ref : { "&nbsp;", "&#160;", "&#xa0;", "&#xA0;", "&#XA0;", "&NBSP;" })
                if (in.compare (i, ref.size(), ref) == 0)
                    return ref.size();
            return size_t (0);
        };

        for (size_t i = 0; i < in.size(); ++i)
        {
            if (in.compare (i, 2, "\xc2\xa0") == 0)
                ++i;
            else if (in.compare (i, 3, "\xe2\x80\x89") == 0 || in.compare (i, 3, "\xe2\x80\xaf") == 0)
                i += 2;
            else if (const auto ref = in[i] == '&' ? nbsp (i) : 0; ref > 0)
                i += ref - 1;
            else if (const auto br = in[i] == '<' ? htmlBreakAt (in, i) : 0; br > 0)
            {
                i += br - 1;
                if (i + 1 >= in.size() || ! isLineBreak (in[i + 1]))
                    out += '\n';
                continue;
            }
            else
            {
                out += in[i];
                continue;
            }
            out += ' ';
        }

        return out;
    }

    // The length of a chat log's prefix at the start of line: a time in
    // brackets or not ("[10:12] ", "10:12 "), then a nick in angle brackets
    // ("<mia> ", "<@John_S> ") and the blank after it. 0 when none.
    size_t chatPrefixLength (std::string_view line, const std::string& tag)
    {
        size_t at = 0;
        const auto timeAt = [&line] (size_t from)
        {
            auto to = from;
            while (to < line.size() && (std::isdigit ((unsigned char) line[to]) || line[to] == ':'))
                ++to;
            return to - from >= 4 && to - from <= 8
                           && line.substr (from, to - from).find (':') != std::string_view::npos
                       ? to
                       : from;
        };

        if (at < line.size() && line[at] == '[')
        {
            const auto close = line.find (']');
            if (close == std::string_view::npos || close > 24)
                return 0;
            at = close + 1;
        }
        else if (const auto time = timeAt (0); time > 0)
            at = time;

        while (at < line.size() && isBlank (line[at]))
            ++at;

        if (at >= line.size() || line[at] != '<')
            return 0;

        const auto close = line.find ('>', at);
        constexpr size_t maxNick = 32;
        if (close == std::string_view::npos || close == at + 1 || close - at > maxNick + 2 || close + 1 >= line.size()
            || ! isBlank (line[close + 1]))
            return 0;

        const auto nick = line.substr (at + 1, close - at - 1);
        const auto nickChar = [] (char c)
        {
            return std::isalnum ((unsigned char) c)
                   || std::string_view ("_-[]\\^{}|`@+~.&%!").find (c) != std::string_view::npos;
        };
        if (! std::all_of (nick.begin(), nick.end(), nickChar)
            || std::none_of (nick.begin(), nick.end(), [] (char c) { return std::isalpha ((unsigned char) c) != 0; }))
            return 0;

        // A tag of the state's own, written with content, is no nick.
        const auto lower = juce::String (std::string (nick)).toLowerCase().toStdString();
        if (lower == tag || lower == "logical")
            return 0;

        return close + 2; // the one blank a chat client puts after the nick
    }

    struct TextLine
    {
        size_t from, to; // bytes of the line, without its break
    };

    // CR LF, and CR CR LF (a CRLF text whose line ends were converted once more), are one break.
    std::vector<TextLine> splitLines (const std::string& bytes)
    {
        std::vector<TextLine> lines { { 0, 0 } };

        for (size_t i = 0; i < bytes.size(); ++i)
        {
            if (! isLineBreak (bytes[i]))
                continue;

            lines.back().to = i;

            while (bytes[i] == '\r' && i + 1 < bytes.size() && isLineBreak (bytes[i + 1]))
                if (bytes[++i] == '\n')
                    break;

            lines.push_back ({ i + 1, i + 1 });
        }

        lines.back().to = bytes.size();
        return lines;
    }

    // The reply marks a line starts with (">", ">>", "> > "), and whether a blank follows them.
    struct Quote
    {
        int depth = 0;
        bool blankAfter = false;
    };

    Quote quoteOf (std::string_view line)
    {
        Quote q;
        size_t at = 0;

        while (at < line.size() && line[at] == '>')
        {
            ++q.depth;
            ++at;
            if (at + 1 < line.size() && line[at] == ' ' && line[at + 1] == '>')
                ++at;
        }

        q.blankAfter = q.depth > 0 && at < line.size() && line[at] == ' ';
        return q;
    }

    // The bytes that q's marks take at the start of line; npos when the line lacks them.
    size_t quoteLength (std::string_view line, Quote q)
    {
        size_t at = 0;

        for (int mark = 0; mark < q.depth; ++mark)
        {
            if (at < line.size() && line[at] == ' ' && mark > 0 && at + 1 < line.size() && line[at + 1] == '>')
                ++at;
            if (at >= line.size() || line[at] != '>')
                return std::string_view::npos;
            ++at;
        }

        if (q.blankAfter && at < line.size() && line[at] == ' ')
            ++at;

        return at;
    }

    //==============================================================================
    // Stage 1: find each state element by its start tag and its end.

    struct Located
    {
        size_t firstLine = 0, start = 0; // the line and byte of its '<'
        size_t lastLine = 0, end = 0; // the line and byte of its last '>'
        Quote quote; // the reply marks of its first line, taken off every line
        bool complete = false;
        bool leftQuote = false; // no end: the lines that follow the quoted ones do not hold it either
        std::string markup; // no end: markup in the start tag stopped the search
    };

    // Whether the line holds '<' and the tag.
    bool startsElement (std::string_view line, const std::string& tag)
    {
        for (auto open = line.find ('<'); open != std::string_view::npos; open = line.find ('<', open + 1))
            if (line.size() - open > tag.size()
                && std::equal (tag.begin(),
                               tag.end(),
                               line.begin() + (std::ptrdiff_t) open + 1,
                               [] (char t, char c) { return t == std::tolower ((unsigned char) c); }))
                return true;
        return false;
    }

    // A line holding nothing but reply marks and blanks.
    bool isBlankLine (std::string_view line)
    {
        const auto rest = line.substr (std::min (quoteLength (line, quoteOf (line)), line.size()));
        return std::all_of (rest.begin(), rest.end(), isBlank);
    }

    // The bytes of a line's own reply marks when it is quoted less than a
    // quoted state's lines (a continuation of a reply wrapped again and then
    // quoted in the next reply); else none.
    size_t lessQuotedMarks (std::string_view line, Quote quote)
    {
        const auto own = quoteOf (line);
        return own.depth > 0 && own.depth < quote.depth ? quoteLength (line, own) : 0;
    }

    // The lines without the marks of a quoted state's lines that follow one
    // of them, up to the next line with the marks. Set apart by blank lines
    // from the quoted lines around them, they are a reply typed into the
    // quote; right after or before one, they may be a reply or the rest of a
    // quoted line that a client wrapped again (loose); when no quoted line
    // follows, or a state element starts, they can only be the rest.
    struct Run
    {
        enum Kind
        {
            continuation,
            reply,
            loose
        };

        size_t from = 0, to = 0; // lines
        Kind kind = continuation;
        size_t firstContent = 0; // the first line that holds more than blanks
    };

    Run unquotedRun (const std::string& bytes,
                     const std::vector<TextLine>& lines,
                     Quote quote,
                     size_t from,
                     const std::string& tag)
    {
        const auto view = [&] (size_t l)
        { return std::string_view (bytes).substr (lines[l].from, lines[l].to - lines[l].from); };
        Run run { from, from, Run::continuation, std::string_view::npos };
        size_t lastContent = 0;

        for (; run.to < lines.size(); ++run.to)
        {
            const auto text = view (run.to);
            if (quoteLength (text, quote) != std::string_view::npos)
                break;
            if (startsElement (text, tag))
                return run;
            if (! isBlankLine (text))
            {
                if (run.firstContent == std::string_view::npos)
                    run.firstContent = run.to;
                lastContent = run.to;
            }
        }

        if (run.to >= lines.size() || run.firstContent == std::string_view::npos)
            return run;

        // A line of reply marks alone may be a quoted line whose words a
        // client wrapped again onto the next lines: only a line without them
        // sets a reply apart for certain.
        const bool blankBefore = run.firstContent > from;
        const bool blankAfter = lastContent + 1 < run.to;
        run.kind = blankBefore && blankAfter ? Run::reply : Run::loose;
        return run;
    }

    // Walks the text from a byte on: each line after the first without the
    // reply marks of the first; a line end reads as '\n'. A line without them
    // ends the walk, unless continuations are read: then it is read whole as
    // the rest of a quoted line that a client wrapped again (without the
    // marks of a lesser quote), while it starts no other state element, and a
    // reply typed into the quote is read as empty lines.
    struct Cursor
    {
        const std::string* bytes;
        const std::vector<TextLine>* lines;
        Quote quote;
        size_t line, at;
        const std::string* tag = nullptr; // lower case; set to read continuations
        bool leftQuote = false; // the walk ended at a line without the marks
        size_t leftAt = 0; // that line
        Run run; // the lines without the marks the walk is in
        bool passLoose = false; // lines that may be a reply or a quoted line's rest are passed over too

        bool atEnd() const { return line >= lines->size(); }
        char get() const { return at < (*lines)[line].to ? (*bytes)[at] : '\n'; }

        void next()
        {
            if (at < (*lines)[line].to)
            {
                ++at;
                return;
            }

            for (;;)
            {
                if (++line >= lines->size())
                    return;

                const auto& l = (*lines)[line];
                const auto text = std::string_view (*bytes).substr (l.from, l.to - l.from);
                const auto marks = quoteLength (text, quote);

                if (marks != std::string_view::npos)
                    at = l.from + marks;
                else if (tag != nullptr && ! startsElement (text, *tag))
                {
                    if (line >= run.to)
                        run = unquotedRun (*bytes, *lines, quote, line, *tag);
                    if (run.kind == Run::reply || (passLoose && run.kind == Run::loose))
                    {
                        line = run.to - 1; // a reply is passed over
                        continue;
                    }
                    at = l.from + lessQuotedMarks (text, quote);
                }
                else
                {
                    leftQuote = true;
                    leftAt = line;
                    line = lines->size();
                }
                return;
            }
        }
    };

    // The tag (lower case) at the cursor, maybe broken by a line break; the cursor then stands after it.
    bool matchTag (Cursor& c, const std::string& tag)
    {
        for (const char t : tag)
        {
            for (int breaks = 0; ! c.atEnd() && c.get() == '\n';)
            {
                if (++breaks > 4) // a doubled break, or blank lines around a reply
                    return false;
                c.next();
                while (! c.atEnd() && isBlank (c.get()))
                    c.next();
            }

            if (c.atEnd() || std::tolower ((unsigned char) c.get()) != t)
                return false;

            c.next();
        }

        if (c.atEnd())
            return false;

        const char d = c.get();
        return d == '\n' || isBlank (d) || d == '/' || d == '>';
    }

    // From after the start tag's name to the element's end: the '>' of "/>" or of
    // its end tag. The cursor then stands on that '>'.
    // Markup inside the start tag, where XML holds none, stops the search
    // (an HTML copy's tag); markup then holds it.
    bool findEnd (Cursor& c, const std::string& tag, std::string* markup = nullptr)
    {
        enum
        {
            startTag,
            startTagValue,
            content,
            childTag,
            childValue
        } at = startTag;
        char quote = 0, previous = 0;
        bool slash = false;

        for (; ! c.atEnd(); previous = c.get(), c.next())
        {
            const char ch = c.get();

            switch (at)
            {
                case startTag:
                    if (ch == '"' || ch == '\'')
                    {
                        quote = ch;
                        at = startTagValue;
                    }
                    else if (ch == '<')
                    {
                        constexpr size_t maxShown = 24;
                        for (auto m = c;
                             markup != nullptr && ! m.atEnd() && m.get() != '\n' && markup->size() < maxShown;
                             m.next())
                            if (*markup += m.get(); m.get() == '>')
                                break;
                        return false;
                    }
                    else if (ch == '>')
                    {
                        if (slash)
                            return true;
                        at = content;
                    }
                    // "/", a break, indentation, ">"; a copy's hyphen after the '/' ends the tag too
                    // (read as nothing at a break, else the element does not parse).
                    slash = ch == '/' || ((ch == '\n' || isBlank (ch)) && slash) || (ch == '-' && previous == '/');
                    break;
                case startTagValue:
                    if (ch == quote)
                        at = startTag;
                    break;
                case content:
                    if (ch == '<')
                    {
                        auto ahead = c;
                        ahead.next();
                        if (! ahead.atEnd() && ahead.get() == '/')
                        {
                            ahead.next();
                            if (matchTag (ahead, tag))
                            {
                                while (! ahead.atEnd() && (isBlank (ahead.get()) || ahead.get() == '\n'))
                                    ahead.next();
                                if (! ahead.atEnd() && ahead.get() == '>')
                                {
                                    c = ahead;
                                    return true;
                                }
                            }
                        }
                        at = childTag;
                    }
                    break;
                case childTag:
                    if (ch == '"' || ch == '\'')
                    {
                        quote = ch;
                        at = childValue;
                    }
                    else if (ch == '>')
                        at = content;
                    break;
                case childValue:
                    if (ch == quote)
                        at = childTag;
                    break;
            }
        }

        return false;
    }

    // The reply marks of a line that holds nothing else; none when it holds more.
    Quote marksOnly (const std::string& bytes, const TextLine& l)
    {
        const auto text = std::string_view (bytes).substr (l.from, l.to - l.from);
        const auto q = quoteOf (text);
        const auto rest = text.substr (std::min (quoteLength (text, q), text.size()));
        if (q.depth == 0 || ! std::all_of (rest.begin(), rest.end(), isBlank))
            return {};
        return { q.depth, true }; // the blank after them went with the break
    }

    // Every state element of the text, in order, up to maxStates. One without
    // an end is the last, unless it starts in a quote that ends before the
    // text does: the search goes on after the quote.
    std::vector<Located>
        findStates (const std::string& bytes, const std::vector<TextLine>& lines, const std::string& tag)
    {
        std::vector<Located> found;
        size_t line = 0, from = 0;

        for (; line < lines.size() && found.size() < maxStates; ++line)
        {
            const auto& l = lines[line];
            const auto text = std::string_view (bytes).substr (l.from, l.to - l.from);
            const auto quote = quoteOf (text);
            auto at = std::max (from, l.from + quoteLength (text, quote)) - l.from;

            for (; (at = text.find ('<', at)) != std::string_view::npos; ++at)
            {
                Cursor c { &bytes, &lines, quote, line, l.from + at + 1 };
                if (quote.depth > 0)
                    c.tag = &tag; // a reply or a wrapped quote may break the tag too

                if (! matchTag (c, tag))
                {
                    // A tag that only reads without lines that may be a reply.
                    c = { &bytes, &lines, quote, line, l.from + at + 1, &tag };
                    c.passLoose = true;
                    if (quote.depth == 0 || ! matchTag (c, tag))
                        continue;
                    c.passLoose = false;
                }

                Located s;
                s.firstLine = line;
                s.start = l.from + at;
                s.quote = quote;
                auto strict = c;
                strict.tag = nullptr;
                s.complete = findEnd (strict, tag, &s.markup);

                // A quoted reply wrapped again: its lines go on without the marks,
                // and the code may start on the line after marks left alone.
                // (Quoted again in the next reply, the code's line is quoted less than those marks.)
                const auto above = line > 0 ? marksOnly (bytes, lines[line - 1]) : Quote {};
                const auto marksAbove = above.depth > quote.depth ? above : Quote {};

                if (! s.complete && ((strict.leftQuote && quote.depth > 0) || marksAbove.depth > 0))
                {
                    c.tag = &tag;
                    c.quote = s.quote = marksAbove.depth > 0 ? marksAbove : quote;
                    const auto from = c;
                    s.markup.clear();
                    s.complete = findEnd (c, tag, &s.markup);

                    // An end that only reads without lines that may be a reply.
                    if (auto passing = from; ! s.complete && ! c.leftQuote)
                    {
                        passing.passLoose = true;
                        if (findEnd (passing, tag))
                        {
                            c = passing;
                            s.complete = true;
                        }
                    }
                    s.leftQuote = ! s.complete;
                }
                else
                    c = strict;

                // Another state element starts inside the start tag: this one is
                // cut short, and the search goes on at the other.
                if (! s.complete && startsElement (s.markup, tag) && ! c.atEnd())
                {
                    s.markup.clear();
                    s.leftQuote = false;
                    found.push_back (s);
                    from = c.at;
                    line = c.line - 1;
                    break;
                }

                found.push_back (s);

                // A quote cut short inside the state: the search goes on where the quote ends.
                if (! s.complete && c.leftQuote && c.leftAt > line)
                {
                    from = lines[c.leftAt].from;
                    line = c.leftAt - 1;
                    break;
                }

                if (! s.complete)
                    return found;

                found.back().lastLine = c.line;
                found.back().end = c.at;
                from = c.at + 1;
                line = c.line - 1; // the search goes on after the end
                break;
            }
        }

        return found;
    }

    //==============================================================================
    // The record the other stages share: the lines of one state element and their breaks.

    size_t charCount (std::string_view bytes)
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

    // One line break and the evidence of its lines.
    struct Break
    {
        size_t blanksBefore = 0, blanksAfter = 0; // at the end of the line, at the start of the next
        bool full = false; // the line before is as long as the lines get
        bool holdsBlank = false; // the line before holds a blank between words
        bool nextWordFits = false; // the next line's first word would have fitted into the line before
        size_t shortfall = 0; // characters the line before lacks to full length
        size_t wordAcross = 0; // characters of the word across the break read without a blank
        bool inValue = false;
        bool betweenAttributes = false; // where the writer put one blank
        int fixed = -1; // the blanks the text fixes here, -1: not fixed
        size_t insert = 0; // the blanks the break is read as
        bool afterHyphen = false; // the line before ends with a hyphen, where a client may break a word
        bool hyphenDropped = false; // that hyphen stood where XML holds none: a copy's, taken out
        long trimmedLeast = -1, trimmedMost = -1; // the blanks lines trimmed at both ends allow; -1: not so trimmed
        bool atReply = false; // a reply typed into the quote was left out here: the line before may be cut short by it
        bool blanksWrappedOff = false; // a quoted line wrapped again left its blanks here on a line of their own

        size_t run() const { return blanksBefore + blanksAfter; }
    };

    // A value with breaks: its text is parts[0], a break, parts[1], ...
    struct BrokenValue
    {
        juce::String name;
        std::vector<std::string> parts;
        std::vector<size_t> breaks;
        size_t size = 0; // bytes of the parts
    };

    struct Wrapped
    {
        std::vector<std::string> lines; // the first from the element's '<', the last to its end
        std::vector<size_t> length; // characters without indentation and stuffing
        std::vector<size_t> rawLength; // with indentation; the first line from the start of its line
        std::vector<Break> breaks; // breaks[k] between lines k and k + 1
        std::vector<BrokenValue> values; // the values that hold breaks
        std::vector<bool> afterReply; // the break before the line stands where a reply was left out
        std::vector<bool> afterBlankRest; // ... where a blank line without the quote's marks was: blanks wrapped off
        bool flowed = false;
        std::vector<size_t> indentTaken; // the blanks taken off each line's start as indentation
        bool indentProven = false; // more than one line shows the indentation
        size_t width = 0, rawWidth = 0;
        size_t readingsLeft = 4096; // the mixed readings that values may still try: bounds the time
    };

    //==============================================================================
    // Stage 2: the lines without reply marks, indentation and flowed stuffing;
    // a doubled break (an empty line between two) is one break.

    Wrapped takeOffPrefixes (const std::string& bytes,
                             const std::vector<TextLine>& lines,
                             const Located& s,
                             const std::string& tag,
                             const std::set<size_t>& looseAsReplies)
    {
        Wrapped w;
        const std::string_view all (bytes);
        size_t firstColumn = 0;
        w.lines.reserve (s.lastLine + 1 - s.firstLine);
        std::vector<bool> reply; // a line of a reply, left out
        std::vector<bool> unquoted; // a line without the marks of the state's first
        Run run;

        for (auto l = s.firstLine; l <= s.lastLine; ++l)
        {
            const auto text = all.substr (lines[l].from, lines[l].to - lines[l].from);
            auto marks = quoteLength (text, s.quote); // none on a continuation
            bool left = false;

            if (marks == std::string_view::npos && l == s.firstLine)
                marks = lessQuotedMarks (text, s.quote);

            if (marks == std::string_view::npos && l > s.firstLine)
            {
                if (l >= run.to)
                    run = unquotedRun (bytes, lines, s.quote, l, tag);
                left = run.kind == Run::reply || (run.kind == Run::loose && looseAsReplies.count (run.from) > 0);
                marks = lessQuotedMarks (text, s.quote);
            }

            const auto from = lines[l].from + (marks == std::string_view::npos ? 0 : marks);
            const auto begin = l == s.firstLine ? s.start : from;
            const auto end = l == s.lastLine ? s.end + 1 : lines[l].to;

            if (l == s.firstLine)
                firstColumn = charCount (all.substr (from, s.start - from));

            w.lines.emplace_back (left ? std::string_view() : all.substr (begin, end - begin));
            reply.push_back (left);
            unquoted.push_back (l > s.firstLine && quoteLength (text, s.quote) == std::string_view::npos);
        }

        // The indentation every line after a break starts with; a blank beyond it belongs to the text.
        auto indent = std::string::npos;
        for (size_t l = 1; l < w.lines.size(); ++l)
            if (const auto blanks = leadingBlanks (w.lines[l]); blanks < w.lines[l].size())
                indent = std::min (indent, blanks);

        // Blank lines go (a doubled break is one), and so do a reply's; the
        // break where a reply was marks the line after it.
        w.afterReply.assign (1, false);
        w.afterBlankRest.assign (1, false);
        size_t kept = 1;
        for (size_t l = 1, carried = 0, blankRests = 0; l < w.lines.size(); ++l)
        {
            if (reply[l] || (leadingBlanks (w.lines[l]) == w.lines[l].size() && w.lines[l].size() <= indent))
            {
                carried += reply[l] ? 1 : 0;
                blankRests += ! reply[l] && unquoted[l] ? 1 : 0;
                continue;
            }
            w.afterReply.push_back (carried > 0);
            w.afterBlankRest.push_back (blankRests > 0);
            carried = blankRests = 0;
            if (kept != l)
                w.lines[kept] = std::move (w.lines[l]);
            ++kept;
        }
        w.lines.resize (kept);

        const auto n = w.lines.size();
        w.rawLength.reserve (n);
        w.length.reserve (n);

        for (size_t l = 0; l < n; ++l)
            w.rawLength.push_back (charCount (w.lines[l]) + (l == 0 ? firstColumn : 0));

        w.indentTaken.assign (n, 0);
        for (size_t l = 1; l < n; ++l)
        {
            w.indentTaken[l] = std::min ({ indent, leadingBlanks (w.lines[l]), w.lines[l].size() });
            w.lines[l].erase (0, w.indentTaken[l]);
        }
        w.indentProven = std::count_if (w.lines.begin() + 1,
                                        w.lines.end(),
                                        [] (const std::string& line) { return leadingBlanks (line) < line.size(); })
                         > 1;

        // format=flowed: every line ends with the blank it broke at, and a line
        // that starts with a blank got one more (space-stuffing).
        w.flowed = n > 1;
        for (size_t l = 0; l + 1 < n; ++l)
            w.flowed = w.flowed && trailingBlanks (w.lines[l]) > 0;

        if (w.flowed)
            for (size_t l = 1; l < n; ++l)
                if (leadingBlanks (w.lines[l]) > 0)
                    w.lines[l].erase (0, 1);

        for (const auto& line : w.lines)
            w.length.push_back (charCount (line));

        return w;
    }

    // What the lengths of the lines and the blanks around each break tell.
    void measureBreaks (Wrapped& w)
    {
        const auto n = w.lines.size();

        // A reply that split a quoted line left its two parts, each shorter
        // than the line was: the part after the reply is measured as the whole.
        size_t wrapWidth = 0;
        for (size_t l = 0; l < n; ++l)
            if (! w.afterReply[l] && ! (l + 1 < n && w.afterReply[l + 1]))
                wrapWidth = std::max (wrapWidth, w.length[l]);
        for (size_t l = 1; l < n && wrapWidth > 0; ++l)
            if (w.afterReply[l] && w.length[l - 1] + w.length[l] <= wrapWidth)
            {
                w.length[l] += w.length[l - 1];
                w.rawLength[l] += w.length[l - 1];
            }

        w.width = *std::max_element (w.length.begin(), w.length.end());
        w.rawWidth = *std::max_element (w.rawLength.begin(), w.rawLength.end());
        w.breaks.resize (n - 1);

        for (size_t l = 0; l + 1 < n; ++l)
        {
            auto& b = w.breaks[l];
            const auto& line = w.lines[l];
            const auto& next = w.lines[l + 1];
            const auto nextWord = charCount (std::string_view (next).substr (0, next.find_first_of (" \t")));
            b.blanksBefore = trailingBlanks (line);
            b.blanksAfter = leadingBlanks (next);
            b.full = w.length[l] == w.width || w.rawLength[l] == w.rawWidth;
            b.shortfall = std::min (w.width - w.length[l], w.rawWidth - w.rawLength[l]);
            b.nextWordFits = w.length[l] + 1 + nextWord <= w.width && w.rawLength[l] + 1 + nextWord <= w.rawWidth;
            b.holdsBlank = line.find_first_of (" \t") < line.size() - b.blanksBefore;
            const auto lastBlank = line.find_last_of (" \t");
            const auto tail = lastBlank == std::string::npos ? std::string_view (line)
                                                             : std::string_view (line).substr (lastBlank + 1);
            b.wordAcross = charCount (tail) + nextWord;
            b.afterHyphen = b.run() == 0 && ! line.empty() && line.back() == '-';
            b.atReply = w.afterReply[l + 1];
            b.blanksWrappedOff = w.afterBlankRest[l + 1];
        }
    }

    //==============================================================================
    // Stage 3: decide each break. Where it stands in the XML fixes some
    // readings; a parameter's value that only one reading reads whole fixes
    // others; these show the client's layout, which reads the rest.

    // A value as XML may hold it: no '<', and every '&' starts a reference.
    bool wellFormedValue (std::string_view v)
    {
        if (v.find ('<') != std::string_view::npos)
            return false;

        for (auto amp = v.find ('&'); amp != std::string_view::npos; amp = v.find ('&', amp + 1))
        {
            const auto semi = v.find (';', amp);

            if (semi == std::string_view::npos || semi == amp + 1)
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

    // A walk over the element's text a character at a time: where it stands in the XML.
    struct XmlWalk
    {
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

        static bool isNameChar (char c)
        {
            return ! isBlank (c) && c != '=' && c != '/' && c != '>' && c != '<' && c != '"' && c != '\'' && c != '&';
        }

        std::vector<BrokenValue>& values; // collected: the values that hold breaks
        At at = At::content;
        std::string name;
        bool afterValue = false;
        char quote = 0;
        char previous = 0; // the character stepped last
        BrokenValue current;

        // Whether a hyphen here, before next, stands where XML holds none:
        // between '=' and a value's quote, or between a value's closing quote
        // or a '/' and what ends the tag.
        bool hyphenOutOfPlace (char next) const
        {
            if (at == At::afterEquals)
                return previous == '=' && (next == '"' || next == '\'');
            if (at == At::inTag)
                return (previous == '/' && next == '>')
                       || (afterValue && previous == quote && (next == '/' || next == '>'));
            return false;
        }

        void step (char c)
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
                        ++current.size;
                        break;
                    }
                    if (! current.breaks.empty())
                        values.push_back (std::move (current));
                    afterValue = true;
                    at = At::inTag;
                    break;
                case At::other:
                    if (c == '>')
                        at = At::content;
                    break;
            }

            previous = c;
        }
    };

    // a equals lower, a lower-case ASCII name, without regard to case; compares at most lower's length.
    bool sameIgnoringCase (const std::string& a, const std::string& lower)
    {
        return a.size() == lower.size()
               && std::equal (a.begin(),
                              a.end(),
                              lower.begin(),
                              [] (char x, char y) { return std::tolower ((unsigned char) x) == y; });
    }

    // Where each break stands in the XML: walks the lines as one text, the
    // breaks read as nothing, and marks the breaks whose reading the XML fixes
    // (between attributes a blank, inside a tag or attribute name nothing). A
    // hyphen before a break where XML holds none is taken out of its line. The
    // values that hold breaks are collected with their parts.
    void placeBreaks (Wrapped& w, const std::string& tag)
    {
        using At = XmlWalk::At;
        const std::string logicalTag ("logical"); // the values as numbers, a child of the state element
        XmlWalk walk { w.values };
        auto& at = walk.at;
        const auto step = [&walk] (char c) { walk.step (c); };
        const auto isNameChar = XmlWalk::isNameChar;

        const auto lowerTag = juce::String (tag).toLowerCase().toStdString();

        for (size_t l = 0; l < w.lines.size(); ++l)
        {
            auto& line = w.lines[l];
            const bool last = l + 1 == w.lines.size();

            // A hyphen that ends a line where XML holds none was put there by a
            // copy (a PDF's at a hard cut): the break reads without it.
            const bool hyphenAtBreak =
                ! last && w.breaks[l].run() == 0 && ! line.empty() && line.back() == '-' && ! w.lines[l + 1].empty();
            for (size_t i = 0; i + (hyphenAtBreak ? 1 : 0) < line.size(); ++i)
                step (line[i]);

            if (hyphenAtBreak && walk.hyphenOutOfPlace (w.lines[l + 1].front()))
            {
                line.pop_back();
                w.breaks[l].hyphenDropped = true;
            }
            else if (hyphenAtBreak)
                step ('-');

            if (last)
                break;

            auto& b = w.breaks[l];
            const auto& next = w.lines[l + 1];
            const bool nameFollows = ! next.empty() && isNameChar (next.front());
            const bool blanks = b.run() > 0;

            switch (at)
            {
                case At::value:
                    b.inValue = true;
                    walk.current.breaks.push_back (l);
                    walk.current.parts.emplace_back();
                    break;
                case At::tagName:
                {
                    // A known tag ends here when an attribute follows.
                    b.betweenAttributes =
                        (sameIgnoringCase (walk.name, lowerTag) || sameIgnoringCase (walk.name, logicalTag))
                        && nameFollows;
                    b.fixed = b.betweenAttributes ? 1 : 0;
                    break;
                }
                case At::inTag:
                    b.betweenAttributes = walk.afterValue && nameFollows;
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
                b.insert = b.fixed == 1 && ! blanks ? 1 : 0;
                if (b.insert > 0)
                    step (' ');
            }
        }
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

    // What a break is likely to stand for, another reading and whether the
    // lines leave the choice open.
    struct Reading
    {
        size_t insert = 0, other = 0; // blanks
        bool uncertain = false;
    };

    struct Evidence
    {
        Layout layout = Layout::unknown;
        size_t width = 0;
        bool clientKeepsBlanks = false; // breaks between attributes left their blank in the text
        bool longWordsStartLines = false; // a word longer than a line starts the line after a short one
        bool uneven = false; // a line ends short where the next word would have fitted: widths are not in characters
        bool hyphensWiden = false; // every full line ends with a hyphen at its break: a copy's, one longer than a cut
        bool onlyReplies = false; // every break stands where a reply was left out: the lines show no layout
    };

    // The breaks whose reading is fixed show the client's layout: a hard cut
    // breaks inside words at full lines holding blanks, and a line ends short
    // only where it lost trailing blanks; a word wrap breaks at a blank, so a
    // line ends short where the next word did not fit, and a full line holding
    // a blank ended with a word that just fitted; a client that fills lines
    // with long words does both. A line that ends short although the next word
    // would have fitted was wrapped by another measure (a proportional font):
    // its length proves nothing. Where the layout leaves two readings the
    // likelier one is taken and marked uncertain.
    Reading readBreak (const Break& b, const Evidence& e, Layout layout)
    {
        if (layout == Layout::flowed || layout == Layout::cutAnywhere)
            return { 0, 1, b.run() >= 2 || (layout == Layout::cutAnywhere && b.run() == 0) };

        if (layout == Layout::hardCut)
        {
            // A cut line shorter than the others lost trailing blanks.
            const auto lost = b.full ? 0 : b.shortfall;
            return { lost, lost == 0 ? 1u : 0u, lost >= 2 || (lost > 0 && b.run() > 0) };
        }

        // A word wrap broke at a blank it kept or took one of a run of them.
        if (b.run() > 0)
            return { 0, 1, e.uneven || ! (e.clientKeepsBlanks && b.run() == 1) };

        // The next word did not fit into the rest of the line.
        if (! b.full)
            return { 1, 0, e.uneven || b.nextWordFits };

        // A full line of one word: a word as long as the line, or a longer one cut.
        if (! b.holdsBlank)
            return { 0, 1, true };

        // A full line whose last word just fitted, or the start of a long word.
        if (b.wordAcross <= e.width)
            return { 1, 0, e.uneven };

        // A word longer than a line put at the start of the next one by this client; else it filled this one.
        if (layout == Layout::wordWrap && e.longWordsStartLines)
            return { 1, 0, e.uneven };

        return { 0, 1, true };
    }

    Reading readBreak (const Break& b, const Evidence& e)
    {
        // A reply typed into a quoted line split it where the cursor stood: the
        // parts read as they are, unless a blank between them went with the split.
        if (b.atReply && (! b.full || e.onlyReplies))
            return { 0, 1, b.run() == 0 };

        auto r = readBreak (b, e, e.layout == Layout::unknown ? Layout::wordWrap : e.layout);

        if (e.layout == Layout::unknown)
            r.uncertain = r.uncertain || readBreak (b, e, Layout::hardCut).insert != r.insert;

        // A client that wraps words may also break after a hyphen, taking no blank.
        if (b.afterHyphen && e.layout != Layout::hardCut && r.insert <= 1)
            r = { r.insert, 1 - r.insert, true };

        // A line one short of lines that a copy's hyphen made one longer may be a cut where no hyphen went.
        if (e.hyphensWiden && ! b.full && b.shortfall == 1 && b.run() == 0 && ! b.afterHyphen)
            r = { r.insert, r.insert == 0 ? 1u : 0u, true };
        // Blanks a client wrapped onto a line of their own, which is gone: how many, the lines cannot tell.
        if (b.blanksWrappedOff)
            r = { r.insert, r.insert + 1, true };

        // Lines trimmed at both ends: a blank lost at the start of a line looks like one lost at the end.
        if (const auto least = b.trimmedLeast; least >= 0 && (least < b.trimmedMost || (long) r.insert != least))
            r = { r.insert, (size_t) ((long) r.insert == least ? least + 1 : least), true };

        return r;
    }

    // A hard cut whose lines were trimmed at both ends: line k lost lead[k]
    // blanks at its start and shortfall[k] - lead[k] at its end, so break k
    // stands for shortfall[k] - lead[k] + lead[k + 1] blanks. The breaks whose
    // reading the XML or a parameter fixes bound the leads, and so the blanks
    // each other break may stand for. Where the bounds contradict each
    // other, or a line kept a blank at its edge, the lines were not trimmed so.
    void doubtTrimmedEdges (Wrapped& w, const Evidence& e)
    {
        const auto n = w.lines.size();

        if (n < 2 || (e.layout != Layout::hardCut && e.layout != Layout::wordFill && e.layout != Layout::unknown))
            return;
        if (std::any_of (w.breaks.begin(), w.breaks.end(), [] (const Break& b) { return b.run() > 0; }))
            return;

        std::vector<long> shortfall (n), lo (n, 0), hi (n);
        for (size_t k = 0; k < n; ++k)
            shortfall[k] = k + 1 < n ? (w.breaks[k].full ? 0 : (long) w.breaks[k].shortfall)
                                     : (long) (w.width - std::min (w.width, w.length[k]));
        for (size_t k = 0; k < n; ++k)
            hi[k] = k == 0 ? 0 : shortfall[k];

        // A fixed break k ties lead[k + 1] to lead[k]: lead[k + 1] = fixed - shortfall[k] + lead[k].
        for (size_t k = 0; k + 1 < n; ++k)
            if (const auto f = w.breaks[k].fixed; f >= 0)
            {
                lo[k + 1] = std::max (lo[k + 1], f - shortfall[k] + lo[k]);
                hi[k + 1] = std::min (hi[k + 1], f - shortfall[k] + hi[k]);
            }
        for (size_t k = n - 1; k-- > 0;)
            if (const auto f = w.breaks[k].fixed; f >= 0)
            {
                lo[k] = std::max (lo[k], lo[k + 1] - f + shortfall[k]);
                hi[k] = std::min (hi[k], hi[k + 1] - f + shortfall[k]);
            }

        for (size_t k = 0; k < n; ++k)
            if (lo[k] > hi[k])
                return;

        for (size_t k = 0; k + 1 < n; ++k)
            if (auto& b = w.breaks[k]; b.fixed < 0 && ! b.atReply)
            {
                b.trimmedLeast = shortfall[k] - hi[k] + lo[k + 1];
                b.trimmedMost = shortfall[k] - lo[k] + hi[k + 1];
            }
    }

    Evidence weigh (const std::vector<Break>& breaks, bool flowed, size_t width)
    {
        Evidence e;
        e.width = width;
        int cutInWord = 0, blankAtFullLine = 0, blankAtShortLine = 0, cutAtShortLine = 0, kept = 0, taken = 0;
        e.onlyReplies = std::all_of (breaks.begin(), breaks.end(), [] (const Break& b) { return b.atReply; });

        for (const auto& b : breaks)
        {
            if (b.atReply)
                continue;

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

            e.uneven = e.uneven || (! b.full && b.fixed == 1 && b.nextWordFits);
        }

        e.clientKeepsBlanks = kept > 0 && taken == 0;
        const auto full = std::count_if (breaks.begin(), breaks.end(), [] (const Break& b) { return b.full; });
        e.hyphensWiden = full > 0
                         && full
                                == std::count_if (breaks.begin(),
                                                  breaks.end(),
                                                  [] (const Break& b) { return b.full && b.afterHyphen; });

        for (size_t k = 0; k + 1 < breaks.size(); ++k)
        {
            const auto &before = breaks[k], &cut = breaks[k + 1];
            e.longWordsStartLines = e.longWordsStartLines
                                    || (! before.atReply && ! before.full && before.shortfall >= 2 && before.run() == 0
                                        && cut.full && ! cut.holdsBlank && cut.fixed == 0 && cut.run() == 0);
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

        // A hard cut's short lines lost blanks; only a wrap's short lines must
        // have been too full for the next word. Neither cuts a word at a short line.
        e.uneven = (e.uneven && e.layout != Layout::hardCut) || cutAtShortLine > 0;
        return e;
    }

    // The text of a value with these inserts at its breaks, into buffer.
    const std::string& textOf (const BrokenValue& v, const std::vector<size_t>& inserts, std::string& buffer)
    {
        buffer = v.parts.front();
        for (size_t k = 0; k < v.breaks.size(); ++k)
            buffer.append (inserts[k], ' ').append (v.parts[k + 1]);
        return buffer;
    }

    bool readsWhole (const ValueCheck& readable, const BrokenValue& v, const std::string& text)
    {
        return wellFormedValue (text)
               && readable.readsWhole (v.name, juce::String::fromUTF8 (text.data(), (int) text.size()));
    }

    // The readings of a parameter's value worth trying, nearest to the likely
    // one first: every mix of the two readings of each break for a value short
    // enough to be one of the parameter's texts, while the text's budget
    // lasts; else the likely reading and the one without blanks (a number).
    template <typename Visit>
    void forEachReading (const BrokenValue& v, const std::vector<Reading>& readings, size_t& budget, Visit&& visit)
    {
        std::vector<size_t> inserts;
        inserts.reserve (readings.size());
        for (const auto& r : readings)
            inserts.push_back (r.insert);

        constexpr size_t maxMixed = 8, maxTextLength = 64;

        if (v.breaks.size() > maxMixed || v.size > maxTextLength || budget < (1u << v.breaks.size()))
        {
            if (! visit (inserts))
                return;
            std::fill (inserts.begin(), inserts.end(), 0);
            visit (inserts);
            return;
        }

        const auto n = v.breaks.size();
        budget -= 1u << n;
        std::vector<unsigned> masks;
        for (unsigned m = 0; m < (1u << n); ++m)
            masks.push_back (m);
        std::stable_sort (masks.begin(),
                          masks.end(),
                          [] (unsigned a, unsigned b)
                          { return std::bitset<maxMixed> (a).count() < std::bitset<maxMixed> (b).count(); });

        for (const auto m : masks)
        {
            for (size_t k = 0; k < n; ++k)
                inserts[k] = (m & (1u << k)) != 0 ? readings[k].other : readings[k].insert;
            if (! visit (inserts))
                return;
        }
    }

    // A parameter's value that only one reading of its breaks reads whole
    // fixes what those breaks stand for.
    void fixByParameters (Wrapped& w, const ValueCheck& readable)
    {
        std::string buffer;

        for (const auto& v : w.values)
        {
            if (! readable.isParameter (v.name))
                continue;

            std::vector<Reading> either (v.breaks.size(), Reading { 0, 1, true });
            std::vector<size_t> only;
            int readings = 0;

            forEachReading (v,
                            either,
                            w.readingsLeft,
                            [&] (const std::vector<size_t>& inserts)
                            {
                                if (readsWhole (readable, v, textOf (v, inserts, buffer)) && ++readings == 1)
                                    only = inserts;
                                return readings < 2;
                            });

            if (readings == 1)
                for (size_t k = 0; k < v.breaks.size(); ++k)
                    w.breaks[v.breaks[k]].fixed = only[k] == 0 ? 0 : 1;
        }
    }

    //==============================================================================
    // Stage 4: read each value: a parameter's the reading nearest the likely
    // one that it reads whole; the name's and other values' the likely one.

    // The characters a typed preset name may hold, by code.
    constexpr auto nameCharacters = []
    {
        std::array<bool, 128> set {};
        for (const auto* c = TypedNames::allowedCharacters; *c != 0; ++c)
            set[(size_t) (unsigned char) *c] = true;
        return set;
    }();

    bool isNameCharacter (juce::juce_wchar c) { return c >= 0 && c < 128 && nameCharacters[(size_t) c]; }

    // A reference the parser reads without an error: a named one it knows, or a short number.
    bool readsAsOneCharacter (std::string_view ref)
    {
        for (const auto* known : { "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" })
            if (ref == known)
                return true;

        const bool hex = ref.size() > 3 && (ref[2] == 'x' || ref[2] == 'X');
        const auto digits = ref.size() < 4 ? std::string_view() : ref.substr (hex ? 3 : 2, ref.size() - (hex ? 4 : 3));
        return ref.size() >= 4 && ref[1] == '#' && ref.back() == ';' && ! digits.empty()
               && digits.size() <= (hex ? 8u : 12u)
               && std::all_of (digits.begin(),
                               digits.end(),
                               [hex] (char c) {
                                   return hex ? std::isxdigit ((unsigned char) c) != 0
                                              : std::isdigit ((unsigned char) c) != 0;
                               });
    }

    // The bytes of a value that the preset name read from it depends on, into
    // buffer: outside references only the characters a name may hold, and
    // those up to the name's length; the references whole, after that length
    // only those that may not read. From a double quote on (a value in
    // single quotes) the rest is kept as it is.
    const std::string& nameBytesOf (const std::string& t, std::string& buffer)
    {
        const auto quote = std::min (t.find ('"'), t.size());
        buffer.clear();
        size_t held = 0;

        for (size_t i = 0; i < quote; ++i)
        {
            if (t[i] == '&')
            {
                const auto end = std::min ({ t.find (';', i), quote - 1 });
                const auto ref = std::string_view (t).substr (i, end + 1 - i);
                if (held < (size_t) TypedNames::maxLength || ! readsAsOneCharacter (ref))
                    buffer += ref;
                i = end;
            }
            else if (isNameCharacter ((unsigned char) t[i]) && held < (size_t) TypedNames::maxLength)
            {
                buffer += t[i];
                ++held;
            }
        }

        buffer.append (t, quote);
        return buffer;
    }

    // Whether a line after a break starts with a small letter: the client kept
    // the case of line starts (a phone's editor makes each a capital).
    bool lineStartsKeepCase (const Wrapped& w)
    {
        for (size_t l = 1; l < w.lines.size(); ++l)
            if (const auto first = w.lines[l].find_first_not_of (" \t"); first != std::string::npos)
                if (const auto c = w.lines[l][first]; c >= 'a' && c <= 'z')
                    return true;
        return false;
    }

    // One other reading of a break in the name: the blanks it stands for with
    // those around it, and whether the letter after them was a small one.
    struct NameReading
    {
        size_t at = 0; // the break's index in the value
        size_t blanks = 0;
        bool small = false;
    };

    // The name's text with inserts, but read at r.at as r says.
    const std::string&
        textOf (const BrokenValue& v, const std::vector<size_t>& inserts, const NameReading& r, std::string& buffer)
    {
        buffer = v.parts.front();
        for (size_t k = 0; k < v.breaks.size(); ++k)
        {
            const auto& next = v.parts[k + 1];

            if (k != r.at)
            {
                buffer.append (inserts[k], ' ').append (next);
                continue;
            }

            buffer.erase (buffer.size() - trailingBlanks (v.parts[k]));
            const auto after = leadingBlanks (next);
            buffer.append (r.blanks, ' ');
            if (after < next.size())
                buffer += r.small ? (char) std::tolower ((unsigned char) next[after]) : next[after];
            buffer.append (next, std::min (after + 1, next.size()));
        }
        return buffer;
    }

    // Whether the name as a preset gets it from the likely reading differs
    // from that of a single other reading: another reading of a break the
    // lines leave open; a capital after a break, where line starts may have
    // been made capitals; one blank less where a break starts a line with a
    // blank inside a run of them (a mail server puts in a break and a blank);
    // the blanks of a line taken as indentation that no other line shows, read
    // as the name's.
    bool nameLeftOpen (const BrokenValue& v, const std::vector<Reading>& readings, const Wrapped& w)
    {
        constexpr size_t maxOpen = 64;
        const bool caseKept = lineStartsKeepCase (w);
        std::vector<size_t> inserts;
        std::vector<NameReading> open;

        for (size_t k = 0; k < readings.size() && open.size() <= maxOpen; ++k)
        {
            inserts.push_back (readings[k].insert);
            const auto& next = v.parts[k + 1];
            const auto before = trailingBlanks (v.parts[k]), after = leadingBlanks (next);
            const auto read = before + readings[k].insert + after;
            const auto indent = w.indentProven ? 0 : w.indentTaken[v.breaks[k] + 1];
            const bool capital = after < next.size() && next[after] >= 'A' && next[after] <= 'Z';

            if (readings[k].uncertain)
                open.push_back ({ k, before + readings[k].other + after, false });
            if (capital && ! caseKept)
                open.push_back ({ k, read, true });
            if (after + indent > 0 && before + after + indent >= 2)
                open.push_back ({ k, before + after + indent - 1, false });
            if (indent > 0)
                open.push_back ({ k, read + indent, false });
        }

        if (open.empty())
            return false;
        if (open.size() > maxOpen)
            return true;

        std::string buffer, kept;
        const auto nameOf = [&kept] (const std::string& t)
        {
            const auto& bytes = nameBytesOf (t, kept);
            auto element =
                juce::parseXML ("<n v=\"" + juce::String::fromUTF8 (bytes.data(), (int) bytes.size()) + "\"/>");
            return element == nullptr ? juce::String() : cleanPresetName (element->getStringAttribute ("v"));
        };
        const auto likely = nameOf (textOf (v, inserts, buffer));

        for (const auto& r : open)
            if (const auto& t = textOf (v, inserts, r, buffer); wellFormedValue (t) && nameOf (t) != likely)
                return true;

        return false;
    }

    // The name's attribute, also under a copy's hyphens (read as the name's when they stand at breaks).
    bool isNameAttribute (const juce::String& name) { return name.removeCharacters ("-") == presetNameAttribute; }

    struct ValueReadings
    {
        bool nameUncertain = false;
        juce::StringArray guessed;
    };

    ValueReadings readValues (Wrapped& w, const Evidence& evidence, const ValueCheck& readable)
    {
        ValueReadings result;
        std::string buffer;

        for (const auto& v : w.values)
        {
            std::vector<Reading> likely;
            std::vector<size_t> chosen;
            likely.reserve (v.breaks.size());
            chosen.reserve (v.breaks.size());
            for (const auto k : v.breaks)
            {
                likely.push_back (readBreak (w.breaks[k], evidence));
                chosen.push_back (likely.back().insert);
            }

            if (isNameAttribute (v.name))
                result.nameUncertain = result.nameUncertain || nameLeftOpen (v, likely, w);
            else if (readable && readable.isParameter (v.name))
            {
                int readings = 0;
                forEachReading (v,
                                likely,
                                w.readingsLeft,
                                [&] (const std::vector<size_t>& inserts)
                                {
                                    if (readsWhole (readable, v, textOf (v, inserts, buffer)) && ++readings == 1)
                                        chosen = inserts;
                                    return readings < 2;
                                });

                // Another reading that reads whole, where the lines do not prove the likely one: a guess.
                if (readings > 1
                    && std::any_of (likely.begin(), likely.end(), [] (const Reading& r) { return r.uncertain; }))
                    result.guessed.addIfNotAlreadyThere (v.name);
            }

            for (size_t k = 0; k < v.breaks.size(); ++k)
                w.breaks[v.breaks[k]].insert = chosen[k];
        }

        return result;
    }

    // A copy from a PDF or print view puts a hyphen where a hard cut split a
    // word. When every break read inside a word ends its line with a hyphen,
    // a hyphen before a break in a value may be such a one: a parameter's
    // value that reads whole with and without it is a guess, and the name is
    // uncertain.
    void noteHyphensAtBreaks (const Wrapped& w, const ValueCheck& readable, ValueReadings& result)
    {
        const auto endsWithHyphen = [] (const std::string& text) { return ! text.empty() && text.back() == '-'; };

        for (size_t l = 0; l < w.breaks.size(); ++l)
        {
            const auto& b = w.breaks[l];
            const auto& next = w.lines[l + 1];
            const bool inWord = b.insert == 0 && b.run() == 0 && ! b.atReply && ! w.lines[l].empty() && ! next.empty();

            if (inWord && ! endsWithHyphen (w.lines[l]) && ! b.hyphenDropped)
                return;
        }

        std::string buffer;

        for (const auto& v : w.values)
        {
            std::vector<size_t> inserts;
            for (const auto k : v.breaks)
                inserts.push_back (w.breaks[k].insert);

            for (size_t k = 0; k < v.breaks.size(); ++k)
            {
                if (! endsWithHyphen (v.parts[k]) || w.breaks[v.breaks[k]].atReply)
                    continue;

                if (isNameAttribute (v.name))
                {
                    result.nameUncertain = true;
                    break;
                }

                // A parameter's name may hold a copy's hyphens too (read by noteUnsetValues).
                auto with = v;
                if (! readable.isParameter (with.name))
                    with.name = with.name.removeCharacters ("-");

                if (! readable.isParameter (with.name) || ! readsWhole (readable, with, textOf (with, inserts, buffer)))
                    break;

                auto without = with;
                without.parts[k].pop_back();
                if (readsWhole (readable, without, textOf (without, inserts, buffer)))
                {
                    result.guessed.addIfNotAlreadyThere (with.name);
                    break;
                }
            }
        }
    }

    // An attribute name with a copy's hyphens at breaks.
    struct HyphenedName
    {
        juce::String fixed; // the name with those hyphens taken out
        bool valueBroken = false; // its value held breaks, read without knowing the parameter
    };

    // Attribute names of the joined line that hold a hyphen at a break read as
    // nothing. The writer never puts a hyphen into an attribute name: one at a
    // line's end was added by a copy (a PDF's hyphen at a hard cut).
    std::map<juce::String, HyphenedName> namesHyphenedAtBreaks (const Wrapped& w, const std::string& line)
    {
        std::vector<size_t> hyphens; // positions in line
        size_t at = w.lines.front().size();

        for (size_t l = 0; l < w.breaks.size(); ++l)
        {
            const auto &before = w.lines[l], &after = w.lines[l + 1];
            if (w.breaks[l].insert == 0 && ! before.empty() && before.back() == '-' && ! after.empty()
                && (XmlWalk::isNameChar (after.front()) || after.front() == '='))
                hyphens.push_back (at - 1);
            at += w.breaks[l].insert + after.size();
        }

        std::set<juce::String> broken; // names of the values that hold breaks
        for (const auto& v : w.values)
            broken.insert (v.name);

        std::map<juce::String, HyphenedName> names;

        // Each name once, with all of its hyphens at breaks: linear in the line.
        for (size_t k = 0; k < hyphens.size();)
        {
            auto from = hyphens[k], to = hyphens[k] + 1;
            while (from > 0 && XmlWalk::isNameChar (line[from - 1]))
                --from;
            while (to < line.size() && XmlWalk::isNameChar (line[to]))
                ++to;

            std::string fixed;
            for (auto i = from; i < to; ++i)
                if (k < hyphens.size() && hyphens[k] == i)
                    ++k;
                else
                    fixed += line[i];

            const auto name = juce::String::fromUTF8 (line.data() + from, (int) (to - from));
            names[name] = { juce::String::fromUTF8 (fixed.data(), (int) fixed.size()), broken.count (name) > 0 };
        }

        return names;
    }

    std::string joined (const Wrapped& w)
    {
        std::string text = w.lines.front();
        for (size_t l = 0; l < w.breaks.size(); ++l)
            text.append (w.breaks[l].insert, ' ').append (w.lines[l + 1]);
        return text;
    }

    //==============================================================================
    // Stage 5: the element in one line through the checks and the parser, and
    // what had to be left out or guessed, for the notice.

    const juce::String notStateText ("The pasted text is not a state text of this plug-in.");

    Pasted readElement (std::string_view xml, const juce::String& productName)
    {
        Pasted result;

        if (xml.find ("<!") != std::string_view::npos || xml.find ("<?") != std::string_view::npos)
        {
            result.error = "The pasted text holds declarations a state text never has.";
            return result;
        }

        if (const auto checked = OutsideText::check (xml.data(), xml.size(), OutsideText::pastedText); checked.failed())
        {
            result.error = notStateText + " In it, "
                           + checked.getErrorMessage().fromFirstOccurrenceOf ("error: ", false, false) + ".";
            return result;
        }

        juce::String parseError;
        auto element = OutsideText::parseXml (xml.data(), xml.size(), OutsideText::pastedText, &parseError);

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
    // Read from the element's text (well-formed, without declarations): a break
    // between the quotes of an attribute in a tag.
    bool holdsLineBreak (std::string_view xml)
    {
        bool inTag = false;
        char quote = 0;

        for (const char c : xml)
        {
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
                else if (isLineBreak (c))
                    return true;
            }
            else if (inTag)
            {
                if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    inTag = false;
            }
            else if (c == '<')
                inTag = true;
        }

        return false;
    }

    // Parameter values that do not read whole are taken out, so the instance keeps its own.
    void keepUnreadValues (Pasted& pasted, const ValueCheck& readable)
    {
        const auto check = [&] (juce::XmlElement& e)
        {
            for (const auto& name : readable.names)
                if (e.hasAttribute (name) && ! readable.readsWhole (name, e.getStringAttribute (name)))
                {
                    pasted.note (Doubt::valueUnread, name, juce::StringArray (e.getStringAttribute (name)));
                    e.removeAttribute (name);
                }
        };

        check (*pasted.element);
        for (auto* child : pasted.element->getChildIterator())
            if (child->getTagName().equalsIgnoreCase ("logical"))
                check (*child);
    }

    // The letters of an attribute name in lower case: what is left of it when
    // a copy added hyphens or blanks or took underscores.
    std::string lettersOf (const juce::String& name)
    {
        std::string letters;
        for (auto c : name)
            if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
                letters += (char) juce::CharacterFunctions::toLowerCase (c);
        return letters;
    }

    size_t editDistance (const std::string& a, const std::string& b)
    {
        std::vector<size_t> row (b.size() + 1);
        for (size_t j = 0; j < row.size(); ++j)
            row[j] = j;

        for (size_t i = 0; i < a.size(); ++i)
        {
            auto diagonal = row[0];
            row[0] = i + 1;
            for (size_t j = 0; j < b.size(); ++j)
            {
                const auto above = row[j + 1];
                row[j + 1] = std::min ({ above + 1, row[j] + 1, diagonal + (a[i] == b[j] ? 0u : 1u) });
                diagonal = above;
            }
        }

        return row.back();
    }

    // The parameters that every state holds and this one lacks, under their
    // names and in "logical": the instance keeps their values. A name
    // attribute that a copy damaged (an attribute the state never holds that
    // reads as the name's) leaves the name unread. Names with a copy's hyphens
    // at breaks (hyphenedAtBreaks) are read first.
    void noteUnsetValues (Pasted& pasted,
                          const ValueCheck& readable,
                          const std::map<juce::String, HyphenedName>& hyphenedAtBreaks)
    {
        auto& e = *pasted.element;

        // A name whose hyphens at breaks were all the copy's is the parameter's
        // when it reads as an ID the state lacks, or the name's attribute. A
        // parameter's value's breaks were read without the parameter's texts: a
        // guess; the name's were read as the name's.
        for (const auto& [damaged, name] : hyphenedAtBreaks)
        {
            const bool nameAttribute = name.fixed == presetNameAttribute;
            if ((readable.isParameter (name.fixed) || nameAttribute) && ! readable.isParameter (damaged)
                && e.hasAttribute (damaged) && ! e.hasAttribute (name.fixed))
            {
                e.setAttribute (name.fixed, e.getStringAttribute (damaged));
                e.removeAttribute (damaged);
                if (name.valueBroken && ! nameAttribute)
                    pasted.note (Doubt::valueGuessed, name.fixed);
            }
        }

        const juce::XmlElement* logical = nullptr;
        for (auto* child : e.getChildIterator())
            if (child->getTagName().equalsIgnoreCase ("logical"))
            {
                logical = child;
                break;
            }

        for (const auto& names : readable.held)
        {
            const bool holds =
                std::any_of (names.begin(),
                             names.end(),
                             [&] (const juce::String& name)
                             { return e.hasAttribute (name) || (logical != nullptr && logical->hasAttribute (name)); });
            if (! holds && ! names.isEmpty())
                pasted.note (Doubt::valueMissing, names[0]);
        }

        if (e.hasAttribute (presetNameAttribute))
            return;

        constexpr size_t maxChanges = 2; // letters lost or changed besides the underscores
        const auto nameLetters = lettersOf (presetNameAttribute);

        // The name stands before the parameters; the attributes are a linked list.
        constexpr int maxBeforeParameters = 64;
        for (int i = 0; i < std::min (e.getNumAttributes(), maxBeforeParameters); ++i)
        {
            const auto name = e.getAttributeName (i);
            if (readable.isParameter (name))
                break;
            const auto letters = lettersOf (name);
            if (letters.size() <= nameLetters.size() + maxChanges && editDistance (letters, nameLetters) <= maxChanges)
            {
                pasted.note (Doubt::nameUnread, name);
                break;
            }
        }
    }

    // A number as the writer gives one: an optional minus, digits and at most one point between digits.
    bool isPlainDecimal (const std::string& text)
    {
        const auto from = text.empty() || text[0] != '-' ? 0u : 1u;
        const auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };

        return text.size() > from && isDigit (text[from]) && isDigit (text.back())
               && std::count (text.begin(), text.end(), '.') <= 1
               && std::all_of (text.begin() + (std::ptrdiff_t) from,
                               text.end(),
                               [&isDigit] (char c) { return isDigit (c) || c == '.'; });
    }

    // An attribute given twice (a name a phone autocorrected into another
    // parameter's ID, "yingParam" into "yangParam"): the parser keeps both and
    // reads the first. Copies that agree read as one; copies that differ prove
    // neither, so the instance keeps its own value, and two different names
    // make no preset. The copies are found on a copy of the element, taken
    // apart from its front (each removal finds its attribute first), so the
    // attributes keep their order and the walk stays linear.
    void noteTwiceGiven (Pasted& pasted, const ValueCheck& readable)
    {
        const auto check = [&pasted] (juce::XmlElement& e, const std::set<juce::String>& names)
        {
            std::map<juce::String, juce::StringArray> copies;
            juce::XmlElement probe (e);

            for (auto name = probe.getAttributeName (0); name.isNotEmpty(); name = probe.getAttributeName (0))
            {
                if (names.count (name) > 0)
                    copies[name].add (probe.getAttributeValue (0));
                probe.removeAttribute (name);
            }

            for (const auto& [name, values] : copies)
            {
                const bool isName = name == presetNameAttribute;
                juce::StringArray different;
                for (const auto& value : values)
                    different.addIfNotAlreadyThere (isName ? cleanPresetName (value) : value);
                if (different.size() < 2)
                    continue;

                pasted.note (isName ? Doubt::nameTwice : Doubt::valueTwice, name, isName ? different : values);
                if (pasted.element == nullptr)
                    return;
                while (e.hasAttribute (name))
                    e.removeAttribute (name);
            }
        };

        std::set<juce::String> names (readable.names.begin(), readable.names.end());
        names.insert (presetNameAttribute);
        check (*pasted.element, names);
        if (pasted.element == nullptr)
            return;

        // The reader takes the values of the first "logical" child only.
        names.erase (presetNameAttribute);
        for (auto* child : pasted.element->getChildIterator())
            if (child->getTagName().equalsIgnoreCase ("logical"))
            {
                check (*child, names);
                break;
            }
    }

    // Values the writer never gives: out of the parameter's range, or in a
    // form it never writes ("0x10", "24,5", "1e1"). The parser reads them and
    // the range clamps them; the notice names what was read and what applied.
    void noteChangedValues (Pasted& pasted, const ValueCheck& readable)
    {
        if (readable.applies == nullptr)
            return;

        const auto& e = *pasted.element;
        const juce::XmlElement* logical = nullptr;
        for (auto* child : e.getChildIterator())
            if (child->getTagName().equalsIgnoreCase ("logical"))
            {
                logical = child;
                break;
            }

        for (const auto& name : readable.names)
        {
            const auto* holder = e.hasAttribute (name)                                ? &e
                                 : logical != nullptr && logical->hasAttribute (name) ? logical
                                                                                      : nullptr;
            if (holder == nullptr)
                continue;

            const auto value = holder->getStringAttribute (name);
            if (const auto applied = readable.applies (name, value); ! applied.proven)
                pasted.note (Doubt::valueChanged, name, juce::StringArray (value), applied.text);
        }
    }

    bool dropsCharacters (const juce::String& rawName)
    {
        for (auto c = rawName.getCharPointer(); ! c.isEmpty();)
            if (! isNameCharacter (c.getAndAdvance()))
                return true;
        return rawName.trim().length() > TypedNames::maxLength;
    }

    // The marks of a line quoted deeper than the state's first that goes on
    // to the state's end: the code goes on in an older message's quote. Empty
    // when there is none.
    std::string quoteLevelChange (const std::string& bytes,
                                  const std::vector<TextLine>& lines,
                                  const Located& s,
                                  const std::string& tag)
    {
        if (s.quote.depth == 0)
            return {};

        for (auto l = s.firstLine + 1; l < lines.size(); ++l)
        {
            const auto text = std::string_view (bytes).substr (lines[l].from, lines[l].to - lines[l].from);
            if (startsElement (text, tag))
                return {};
            if (const auto q = quoteOf (text); q.depth > s.quote.depth && ! isBlankLine (text))
            {
                const auto rest = std::string_view (bytes).substr (lines[l].from);
                if (rest.find ("/>") == std::string_view::npos && rest.find ("</") == std::string_view::npos)
                    return {};
                const auto marks = text.substr (0, quoteLength (text, q));
                return std::string (marks.substr (0, marks.find_last_not_of (' ') + 1));
            }
        }

        return {};
    }

    // One state element's span through the stages, with the loose runs of
    // lines in looseAsReplies left out as replies.
    Pasted readSpanAs (const std::string& bytes,
                       const std::vector<TextLine>& lines,
                       const Located& s,
                       const juce::String& productName,
                       const ValueCheck& readable,
                       const std::set<size_t>& looseAsReplies)
    {
        const auto tag = tagFor (productName).toStdString();

        if (! s.complete)
        {
            Pasted cut;
            const auto otherQuote = s.markup.empty() ? quoteLevelChange (bytes, lines, s, tag) : std::string();
            cut.error = notStateText + " Its " + juce::String (tag)
                        + (! s.markup.empty() ? " element is broken by an HTML tag (\""
                                                    + juce::String::fromUTF8 (s.markup.data(), (int) s.markup.size())
                                                    + "\"), which a state text never holds."
                           : ! otherQuote.empty()
                               ? " element starts in a quoted line and goes on in lines of another quote level (\""
                                     + juce::String (otherQuote) + "\"), which cannot be read as its own."
                           : s.leftQuote ? " element starts in a quoted line and has no end in that quote or the "
                                           "unquoted lines after it: the code is cut short."
                                         : " element has no end: the text is cut short.");
            return cut;
        }
        auto wrapped = takeOffPrefixes (bytes, lines, s, tag, looseAsReplies);
        measureBreaks (wrapped);
        const auto span = wrapped.lines.size() == 1 ? std::string_view (wrapped.lines.front())
                                                    : std::string_view (bytes).substr (s.start, s.end + 1 - s.start);
        auto result = readElement (span, productName);

        // The parser reads a break in a tag as a blank, so a copy's hyphen at the end
        // of a name ("ratioParam-", a break, "=") parses as the name's: read as one line too.
        const bool hyphenAtBreak =
            std::any_of (wrapped.breaks.begin(), wrapped.breaks.end(), [] (const Break& b) { return b.afterHyphen; });
        const bool needsJoining =
            wrapped.lines.size() > 1
            && (s.quote.depth > 0 || result.element == nullptr || holdsLineBreak (span) || hyphenAtBreak);

        std::map<juce::String, HyphenedName> hyphenedAtBreaks;

        if (needsJoining)
        {
            placeBreaks (wrapped, tag);
            if (readable)
                fixByParameters (wrapped, readable);
            const auto evidence = weigh (wrapped.breaks, wrapped.flowed, wrapped.width);
            doubtTrimmedEdges (wrapped, evidence);
            auto values = readValues (wrapped, evidence, readable);
            if (readable)
                noteHyphensAtBreaks (wrapped, readable, values);
            const auto line = joined (wrapped);

            // When the joined text cannot be read either, the first reading stands.
            if (auto one = readElement (line, productName); one.element != nullptr || s.quote.depth > 0)
            {
                result = std::move (one);
                hyphenedAtBreaks = namesHyphenedAtBreaks (wrapped, line);
                if (values.nameUncertain)
                    result.note (Doubt::nameUncertain);
                for (const auto& name : values.guessed)
                    result.note (Doubt::valueGuessed, name);
            }
        }

        if (result.element == nullptr)
            return result;

        if (readable)
            noteUnsetValues (result, readable, hyphenedAtBreaks);

        noteTwiceGiven (result, readable);
        if (result.element == nullptr)
            return result;

        if (readable)
            keepUnreadValues (result, readable);

        if (readable)
            noteChangedValues (result, readable);

        if (result.element->hasAttribute (presetNameAttribute)
            && dropsCharacters (result.element->getStringAttribute (presetNameAttribute)))
            result.note (Doubt::nameCharactersDropped);

        return result;
    }

    // Signs that the text was shown by HTML (not its source, whose entities and
    // tags keep every blank): the blanks it shows for runs of blanks, or the
    // share mail's lines run together.
    bool showsHtml (const juce::String& text, const std::string& bytes)
    {
        // No-break and thin blanks, as a view shows them (its source's entities and tags are read as they stand).
        const std::string_view shown (text.toRawUTF8(), text.getNumBytesAsUTF8());
        for (const std::string_view blank : { "\xc2\xa0", "\xe2\x80\x89", "\xe2\x80\xaf" })
            if (shown.find (blank) != std::string_view::npos)
                return true;

        // The share mail's marker lines, with the code on their line.
        const std::string below ("copy code below this line --------"), above ("-------- copy code above this line");
        const auto lineOf = [&bytes] (size_t at)
        {
            const auto from = bytes.find_last_of ("\r\n", at);
            const auto to = bytes.find_first_of ("\r\n", at);
            return std::string_view (bytes).substr (from == std::string::npos ? 0 : from + 1,
                                                    (to == std::string::npos ? bytes.size() : to)
                                                        - (from == std::string::npos ? 0 : from + 1));
        };
        const auto markerAlone = [&] (const std::string& marker, bool codeAfter)
        {
            const auto at = bytes.find (marker);
            if (at == std::string::npos)
                return true;
            const auto line = lineOf (at);
            const auto markerAt = (size_t) (bytes.data() + at - line.data());
            const auto rest = codeAfter ? line.substr (markerAt + marker.size()) : line.substr (0, markerAt);
            return rest.find_first_not_of (" \t->") == std::string_view::npos; // blanks, quote marks
        };
        return ! markerAlone (below, true) || ! markerAlone (above, false);
    }

    // A blank between two other characters.
    bool holdsSingleBlank (const juce::String& name)
    {
        for (int i = 1; i + 1 < name.length(); ++i)
            if (name[i] == ' ' && name[i - 1] != ' ' && name[i + 1] != ' ')
                return true;
        return false;
    }

    // The runs of lines between a quoted state's lines that may be a reply or its own.
    std::vector<Run> looseRuns (const std::string& bytes,
                                const std::vector<TextLine>& lines,
                                const Located& s,
                                const std::string& tag)
    {
        std::vector<Run> loose;
        Run run;
        for (auto l = s.firstLine + 1; s.quote.depth > 0 && l <= s.lastLine; ++l)
            if (l >= run.to
                && quoteLength (std::string_view (bytes).substr (lines[l].from, lines[l].to - lines[l].from), s.quote)
                       == std::string_view::npos)
            {
                run = unquotedRun (bytes, lines, s.quote, l, tag);
                if (run.kind == Run::loose)
                    loose.push_back (run);
            }
        return loose;
    }

    // What makes a reading of a state worse than another: values it cannot
    // read, parameters it lacks, attributes a state never holds, a damaged name.
    size_t flawsOf (const Pasted& p, const ValueCheck& readable)
    {
        if (p.element == nullptr)
            return std::numeric_limits<size_t>::max();
        if (! readable)
            return 0;

        // The attributes are a list: counted once, each name looked up by itself.
        auto known = p.element->hasAttribute (presetNameAttribute) ? 1 : 0;
        for (const auto& name : readable.names)
            known += p.element->hasAttribute (name) ? 1 : 0;
        return (size_t) (p.keptValues.size() + p.missingValues.size() + p.element->getNumAttributes() - known)
               + (p.nameUnread ? 1 : 0);
    }

    // What the other reading of a doubtful line gives that the one applied does not.
    Pasted::DoubtfulLine differences (const Pasted& applied, const Pasted& other, const ValueCheck& readable)
    {
        Pasted::DoubtfulLine d;
        auto names = readable.names;
        names.insert (0, presetNameAttribute);

        for (const auto& name : names)
        {
            const auto& a = *applied.element;
            const auto& o = *other.element;

            if (name == presetNameAttribute)
            {
                const auto otherName = cleanPresetName (o.getStringAttribute (name));
                if (a.hasAttribute (name) != o.hasAttribute (name)
                    || cleanPresetName (a.getStringAttribute (name)) != otherName)
                {
                    d.name = true;
                    d.appliedName = cleanPresetName (a.getStringAttribute (name));
                    d.otherName = otherName;
                }
            }
            else if (readable.isParameter (name)
                     && (a.hasAttribute (name) != o.hasAttribute (name)
                         || a.getStringAttribute (name) != o.getStringAttribute (name)))
            {
                d.values.add (name);
                d.appliedValues.add (a.getStringAttribute (name));
                d.otherValues.add (o.getStringAttribute (name));
            }
        }

        return d;
    }

    // A state's span read with each run of lines between its quoted lines
    // taken as the lines prove: a reply set apart by blank lines left out, the
    // rest of a quoted line wrapped again read in. A run that may be either is
    // taken as the lines' lengths tell (a word that would have fitted into the
    // quoted line before it is no wrapped rest), and read the other way too:
    // where that reading has fewer flaws it stands; where it has as many and
    // gives other values or another name, the line is named as doubtful.
    Pasted readSpan (const std::string& bytes,
                     const std::vector<TextLine>& lines,
                     const Located& s,
                     const juce::String& productName,
                     const ValueCheck& readable)
    {
        const auto tag = tagFor (productName).toStdString();
        std::set<size_t> asReplies;
        const auto loose = s.complete ? looseRuns (bytes, lines, s, tag) : std::vector<Run>();

        const auto view = [&] (size_t l)
        { return std::string_view (bytes).substr (lines[l].from, lines[l].to - lines[l].from); };
        size_t widest = 0;
        for (auto l = s.firstLine; ! loose.empty() && l <= s.lastLine; ++l)
            widest = std::max (widest, charCount (view (l)));

        for (const auto& run : loose)
        {
            auto content = view (run.firstContent);
            content.remove_prefix (std::min (lessQuotedMarks (content, s.quote), content.size()));
            while (! content.empty() && isBlank (content.front()))
                content.remove_prefix (1);
            const auto word = charCount (content.substr (0, content.find_first_of (" \t")));
            if (charCount (view (run.from - 1)) + 1 + word <= widest)
                asReplies.insert (run.from);
        }

        auto result = readSpanAs (bytes, lines, s, productName, readable, asReplies);
        if (loose.empty())
            return result;

        // The lengths of the quoted lines that a quoted line follows, and how many there are of each.
        std::map<size_t, int> wholeLines;
        for (auto l = s.firstLine; l < s.lastLine; ++l)
            if (quoteLength (view (l), s.quote) != std::string_view::npos
                && quoteLength (view (l + 1), s.quote) != std::string_view::npos)
                ++wholeLines[charCount (view (l))];

        // Each run the other way, the first ones one by one, the rest together:
        // bounds the time (the bytes read again).
        constexpr size_t maxRereadBytes = 128 * 1024;
        const auto maxOneByOne = std::min<size_t> (16, maxRereadBytes / std::max<size_t> (1, s.end - s.start));
        std::vector<Pasted::DoubtfulLine> doubtful;

        for (size_t k = 0; k < loose.size() && k <= maxOneByOne; ++k)
        {
            auto other = asReplies;
            for (auto j = k; j < (k < maxOneByOne ? k + 1 : loose.size()); ++j)
                if (other.erase (loose[j].from) == 0)
                    other.insert (loose[j].from);

            auto alternative = readSpanAs (bytes, lines, s, productName, readable, other);
            const auto flaws = flawsOf (alternative, readable), flawsNow = flawsOf (result, readable);

            if (flaws < flawsNow)
            {
                result = std::move (alternative);
                asReplies = std::move (other);
                continue;
            }

            if (flaws > flawsNow || alternative.element == nullptr || ! readable)
                continue;

            auto d = differences (result, alternative, readable);
            if (d.values.isEmpty() && ! d.name)
                continue;

            // Where either reading reads as well, the quoted lines stand when the
            // line before the run is as long as others a client left whole (a hard cut's).
            if (k < maxOneByOne && asReplies.count (loose[k].from) == 0
                && wholeLines[charCount (view (loose[k].from - 1))] >= 2)
            {
                std::swap (result, alternative);
                asReplies = std::move (other);
                d = differences (result, alternative, readable);
            }

            auto text = view (loose[k].firstContent);
            text.remove_prefix (std::min (lessQuotedMarks (text, s.quote), text.size()));
            d.text = juce::String::fromUTF8 (text.data(), (int) text.size()).trim();
            constexpr int maxShown = 40;
            if (d.text.length() > maxShown)
                d.text = d.text.substring (0, maxShown).trimEnd() + "...";
            d.readIntoCode = asReplies.count (loose[k].from) == 0;
            doubtful.push_back (std::move (d));
        }

        if (result.element == nullptr)
            return result;

        // The name is doubtful where the reading applied has none.
        for (const auto& d : doubtful)
        {
            if (d.name && ! result.element->hasAttribute (presetNameAttribute))
                result.note (Doubt::nameUnread);
            result.note (Doubt::lineDoubtful, d.text);
        }
        result.doubtfulLines = std::move (doubtful);
        return result;
    }
} // namespace

void Pasted::note (Doubt kind, const juce::String& id, const juce::StringArray& read, const juce::String& applied)
{
    const auto noted = [&id] (Doubt k) { return [k, &id] (const Noted& n) { return n.kind == k && n.id == id; }; };

    if (std::any_of (doubts.begin(), doubts.end(), noted (kind)))
        return;

    switch (kind)
    {
        case Doubt::valueUnread:
            // A value the instance keeps is no longer a guess.
            keptValues.addIfNotAlreadyThere (id);
            guessedValues.removeString (id);
            doubts.erase (std::remove_if (doubts.begin(), doubts.end(), noted (Doubt::valueGuessed)), doubts.end());
            break;
        case Doubt::valueGuessed:
            if (keptValues.contains (id))
                return;
            guessedValues.addIfNotAlreadyThere (id);
            break;
        case Doubt::valueMissing:
            missingValues.addIfNotAlreadyThere (id);
            break;
        case Doubt::nameUncertain:
            nameUncertain = true;
            break;
        case Doubt::nameBlanksJoined:
            nameBlanksMayBeJoined = true;
            break;
        case Doubt::nameCharactersDropped:
            nameCharactersDropped = true;
            break;
        case Doubt::nameUnread:
            nameUnread = true;
            break;
        case Doubt::valueTwice:
        case Doubt::nameTwice:
            // More copies than damage makes: not a state this plug-in wrote.
            if (read.size() > maxCopies)
            {
                error = notStateText + " It gives " + id + " " + juce::String (read.size()) + " times.";
                element.reset();
                return;
            }
            break;
        case Doubt::valueChanged:
        case Doubt::lineDoubtful:
            break;
    }

    doubts.push_back ({ kind, id, read, applied });
}

std::vector<Noted> Pasted::doubtsOf (Doubt kind) const
{
    std::vector<Noted> found;
    std::copy_if (
        doubts.begin(), doubts.end(), std::back_inserter (found), [kind] (const Noted& n) { return n.kind == kind; });
    return found;
}

ValueCheck valueCheckFor (const ParamList& params)
{
    const auto find = [&params] (const juce::String& name) -> const Parameter*
    {
        for (int i = 0; i < params.size(); ++i)
        {
            const auto& p = params.getParam (i);

            if (p.getId() == name || (p.hasAltId() && p.getAltId() == name))
                return &p;
        }

        return nullptr;
    };

    ValueCheck check;
    for (int i = 0; i < params.size(); ++i)
    {
        const auto& p = params.getParam (i);
        juce::StringArray ids (p.getId());
        if (p.hasAltId())
            ids.add (p.getAltId());
        check.names.addArray (ids);

        if ((p.getFlags() & (Parameter::notStored | Parameter::notRecalled)) == 0)
            check.held.push_back (ids);
    }
    check.readsWhole = [find] (const juce::String& name, const juce::String& value)
    {
        const auto* p = find (name);
        double v = 0.0;

        if (p == nullptr || ! p->parseValue (value, v))
            return false;

        // One of the parameter's texts ("Shelf B", "Off"), or a number with nothing before or after it.
        if (p->getTextForValue (v).equalsIgnoreCase (value))
            return true;

        // In the "C" locale, as the writer writes, whatever the process's is.
        double number = 0.0;
        return NumberText::readWhole (value.replaceCharacter (',', '.'), number);
    };
    check.applies = [find] (const juce::String& name, const juce::String& value)
    {
        const auto* p = find (name);
        double v = 0.0;

        if (p == nullptr || (p->getFlags() & Parameter::notRecalled) != 0 || ! p->parseValue (value, v))
            return ValueCheck::Applied {};

        const auto applied = juce::jlimit (p->getLimitedMinimum(), p->getLimitedMaximum(), v);

        // The writer's text, or the number applied as a plain decimal ("-20" for "-20.0").
        double read = 0.0;
        const bool plain = isPlainDecimal (value.toStdString()) && NumberText::read (value, read);
        const bool proven = value.equalsIgnoreCase (p->getTextForValue (applied))
                            || (plain && read == applied && p->roundToDecimals (read) == read);

        return ValueCheck::Applied { proven, p->getTextWithUnitForValue (applied) };
    };
    return check;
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

    const auto bytes = withPlainBlanks (text);

    if (bytes.find ("<!") != std::string::npos || bytes.find ("<?") != std::string::npos)
    {
        result.error = "The pasted text holds declarations a state text never has.";
        return result;
    }

    auto lines = splitLines (bytes);
    const auto tag = tagFor (productName);

    // A chat log's lines: each without its time and nick.
    const auto lowerTag = tag.toLowerCase().toStdString();
    for (auto& l : lines)
        if (l.from < l.to
            && (bytes[l.from] == '<' || bytes[l.from] == '[' || std::isdigit ((unsigned char) bytes[l.from])))
            l.from += chatPrefixLength (std::string_view (bytes).substr (l.from, l.to - l.from), lowerTag);
    const auto states = findStates (bytes, lines, lowerTag);

    if (states.empty())
    {
        result.error = bytes.find ('<') == std::string::npos ? juce::String ("The clipboard holds no plug-in state.")
                                                             : notStateText + " It holds no " + tag + " element.";
        return result;
    }

    // The newest state that reads stands: in a reply the least quoted one, among
    // equals the first. Another that differs from it is named.
    std::vector<Pasted> readings;
    for (const auto& s : states)
        readings.push_back (readSpan (bytes, lines, s, productName, readable));

    const auto reads = [] (const Pasted& p) { return p.element != nullptr; };
    const auto first = std::find_if (readings.begin(), readings.end(), reads);

    if (first == readings.end())
        return std::move (readings.front());

    auto newest = first;
    for (auto it = first; it != readings.end(); ++it)
        if (reads (*it)
            && states[(size_t) (it - readings.begin())].quote.depth
                   < states[(size_t) (newest - readings.begin())].quote.depth)
            newest = it;

    result = std::move (*newest);
    result.appliedLessQuoted = newest != first;
    if (result.element->hasAttribute (presetNameAttribute)
        && holdsSingleBlank (cleanPresetName (result.element->getStringAttribute (presetNameAttribute)))
        && showsHtml (text, bytes))
        result.note (Doubt::nameBlanksJoined);

    for (const auto& other : readings)
        if (&other != &*newest
            && (other.element == nullptr || ! other.element->isEquivalentTo (result.element.get(), false)))
            ++result.otherStates;

    return result;
}

juce::String cleanPresetName (const juce::String& raw)
{
    juce::String name;
    for (auto c = raw.getCharPointer(); ! c.isEmpty() && name.length() < TypedNames::maxLength;)
        if (const auto ch = c.getAndAdvance(); isNameCharacter (ch))
            name += ch;
    return name.trim();
}
} // namespace StateText
