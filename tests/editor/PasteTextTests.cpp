// Pasted text as the X11 clipboard hands it over: a juce::String made from
// unchecked bytes. Every hostile row ends in its refusal; the seeded mutation
// loop reads thousands of damaged state texts (run under AddressSanitizer too).
// Share e-mails that a mail client wrapped (cut, word-wrapped, flowed,
// indented) paste into a real editor as the unwrapped code does, or, where the
// lines cannot tell the preset name, with a notice that names it as read. The
// same holds for mails damaged by HTML blanks, invisible characters, uneven
// lines, doubled breaks, reply quoting, addresses around the code, a second
// code, breaks after hyphens, hard cuts trimmed at both ends, bottom- and
// top-posted replies, quoted replies wrapped again, a PDF copy's hyphens, a
// deleted attribute, a name attribute without its underscores, a phone's
// capitals at line starts, HTML that joined runs of blanks and a mail
// server's break and blank: nothing changes in silence, and a reply's own
// code is the one applied. A reply typed into a quoted code is not read into
// it (a line that may be one is named), and HTML line breaks, "&nbsp;"
// blanks, chat logs and replies quoted again are read; a refusal names what
// stopped the reading.

#include "editor/ProductEditorSupport.h"
#include "editor/StateText.h"
#include "overlays/PresetDialogs.h"
#include "overlays/SharePresetOverlay.h"
#include "platform/PromptRecorder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <tuple>
#include <string>
#include <vector>

namespace
{
const juce::String product ("VNX Brevasto CE");
const std::string pasteState =
    "<VNXBrevastoCE _preset_name=\"My Preset\" thresholdParam=\"-30.0\" ratioParam=\"4.0\"/>";

// The bytes as they are, unchecked (a String made from two UTF-8 pointers copies them).
juce::String clipboardText (const std::string& bytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
}

std::string times (const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}
} // namespace

TEST (PasteText, HostileClipboardTexts)
{
    struct Row
    {
        const char* what;
        std::string bytes;
        const char* error; // nullptr: read
    };

    const Row rows[] = {
        { "a share code", pasteState, nullptr },
        { "inside the e-mail marker lines",
          "-------- copy code below this line --------\r\n\r\n" + pasteState
              + "\r\n\r\n-------- copy code above this line --------",
          nullptr },
        { "200,000 nested elements",
          "<VNXBrevastoCE>" + times ("<a>", 200000) + times ("</a>", 200000) + "</VNXBrevastoCE>",
          "longer than" },
        { "20,000 nested elements", "<VNXBrevastoCE>" + times ("<a>", 20000) + "</VNXBrevastoCE>", "not a state text" },
        { "self-referencing entity",
          "<!DOCTYPE VNXBrevastoCE [<!ENTITY a \"x&a;\">]><VNXBrevastoCE thresholdParam=\"&a;\"/>",
          "declarations" },
        { "single quotes hiding brackets", "<VNXBrevastoCE x='\"<a><a>' thresholdParam=\"-30.0\"/>", nullptr },
        { "a quote where a name belongs, then a nest",
          "<VNXBrevastoCE \">" + times ("<a>", 5000) + "</VNXBrevastoCE>",
          "not a state text" },
        { "invalid UTF-8 at the end", pasteState + "\xe2", "not UTF-8" },
        { "lead byte before the last '>'", "<VNXBrevastoCE thresholdParam=\"-30.0\"/\xf0>", "not UTF-8" },
        { "invalid UTF-8 in the middle", "<VNXBrevastoCE x=\"\xc3\x28\" thresholdParam=\"-30.0\"/>", "not UTF-8" },
        { "over 64 KiB", pasteState + std::string (65536, ' '), "longer than" },
        // Wrapped by a mail client: breaks inside a name and inside values.
        { "wrapped with CRLF",
          "<VNXBrevastoCE _preset_name=\"My \r\nPreset\" thresh\r\noldParam=\"-3\r\n0.0\"/>",
          nullptr },
        { "wrapped with LF and indented",
          "<VNXBrevastoCE _preset_name=\"My \n\tPreset\" thresh\n\toldParam=\"-30\n\t.0\"/>",
          nullptr },
        { "wrapped before a space of the text",
          "<VNXBrevastoCE _preset_name=\"My\r\n   Preset\" thresholdParam=\"-30.0\"\r\n  ratioParam=\"4.0\"/>",
          nullptr },
        { "wrapped, with a declaration", "<!DOC\r\nTYPE x><VNXBrevastoCE thresholdParam=\"-30.0\"/>", "declarations" },
        { "wrapped, another plug-in's state",
          "<VNXBrev\r\nastoEX thresholdParam=\"-30.0\"/>",
          "not a state text of this plug-in. It holds no VNXBrevastoCE element." },
        { "wrapped, still broken once joined",
          "<VNXBrevastoCE thresh\r\nold Param=\"-30.0\"/>",
          "not a state text of this plug-in." },
        { "wrapped, no state element", "thresholdParam=\r\n\"-30.0\"", "no plug-in state" },
        { "wrapped, invalid UTF-8", "<VNXBrevastoCE thresh\r\noldParam=\"-30.0\xc3\"/>", "not UTF-8" },
        // The state is found by its own start tag and end.
        { "an address before and after the code",
          "John <john@example.com> wrote:\n" + pasteState + "\n-- \n<john@example.com>",
          nullptr },
        { "a code quoted in a reply", "> > " + pasteState, nullptr },
        { "another product's element only",
          "<VNXBrevastoEX thresholdParam=\"-30.0\"/>",
          "holds no VNXBrevastoCE element" },
        // A copy's hyphen between '/' and '>': read as nothing at a break, else refused as broken, not cut short.
        { "a hyphen after the '/' at a quoted CRLF break",
          "> <VNXBrevastoCE thresholdParam=\"-30.0\"/-\r\n> >",
          nullptr },
        { "a hyphen between '/' and '>' on one line",
          "<VNXBrevastoCE thresholdParam=\"-30.0\"/->",
          "not a state text of this plug-in. In it, the text is not well-formed XML." },
        { "a value left open to the end of the text",
          "<VNXBrevastoCE thresholdParam=\"-30.0\" ratioParam=\"4" + std::string (60000, ' ') + "<a>",
          "cut short" },
        // A quoted line that a client wrapped again goes on without the marks.
        { "a quoted reply wrapped again", "> <VNXBrevastoCE thresholdParam=\"-30.0\"\nratioParam=\"4.0\"/>", nullptr },
        { "a quote cut inside the state, unquoted lines after it",
          "> <VNXBrevastoCE thresholdParam=\"-30.0\"\nratioParam=\"4.0\"\nThanks!",
          "starts in a quoted line and has no end in that quote or the unquoted lines after it" },
        { "a quote cut inside the state, the reply's own code after it",
          "> <VNXBrevastoCE thresholdParam=\"-12.0\"\nMine:\n<VNXBrevastoCE thresholdParam=\"-30.0\"/>",
          nullptr },
        // Markup in the start tag stops the reading, and the refusal names it; another state there is read.
        { "an HTML tag in the start tag",
          "<VNXBrevastoCE thresholdParam=\"-30.0\" <b>ratioParam=\"4.0\"</b>/>",
          "Its VNXBrevastoCE element is broken by an HTML tag (\"<b>\"), which a state text never holds." },
        { "a state cut short by another",
          "<VNXBrevastoCE ratioParam=\"2.0\" <VNXBrevastoCE thresholdParam=\"-30.0\"/>",
          nullptr },
        // The size cap is the original text's: the joined one would fit.
        { "wrapped with 64 KiB of indentation",
          "<VNXBrevastoCE\r\n" + std::string (65536, ' ') + "thresholdParam=\"-30.0\"/>",
          "longer than" },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        const auto pasted = StateText::read (clipboardText (r.bytes), product);

        if (r.error == nullptr)
        {
            ASSERT_NE (pasted.element, nullptr) << pasted.error;
            EXPECT_EQ (pasted.element->getStringAttribute ("thresholdParam"), "-30.0");

            if (pasted.element->hasAttribute (StateText::presetNameAttribute))
            {
                EXPECT_EQ (pasted.element->getStringAttribute (StateText::presetNameAttribute), "My Preset");
            }
        }
        else
        {
            EXPECT_EQ (pasted.element, nullptr);
            EXPECT_TRUE (pasted.error.contains (r.error)) << pasted.error;
        }
    }
}

TEST (PasteText, OfSeveralStatesTheLeastQuotedStandsAmongEqualsTheFirst)
{
    const auto code = [] (const char* threshold)
    { return "<VNXBrevastoCE thresholdParam=\"" + std::string (threshold) + "\"/>"; };

    struct Row
    {
        const char* what;
        std::string bytes;
        const char* threshold; // of the state applied
        int others;
        bool lessQuoted; // a later state than the first that reads, as it is quoted less
    };

    const Row rows[] = {
        { "two states unquoted", code ("-1.0") + "\n" + code ("-2.0"), "-1.0", 1, false },
        { "two states quoted alike", "> " + code ("-1.0") + "\n> " + code ("-2.0"), "-1.0", 1, false },
        { "top-posted", code ("-1.0") + "\n> " + code ("-2.0"), "-1.0", 1, false },
        { "bottom-posted", "> " + code ("-1.0") + "\n\n" + code ("-2.0"), "-2.0", 1, true },
        { "three depths", ">> " + code ("-1.0") + "\n> " + code ("-2.0") + "\n" + code ("-3.0"), "-3.0", 2, true },
        { "the same state quoted and not", "> " + code ("-1.0") + "\n" + code ("-1.0"), "-1.0", 0, true },
        { "the least quoted cut short",
          "> " + code ("-1.0") + "\n<VNXBrevastoCE thresholdParam=\"-2.0\"",
          "-1.0",
          1,
          false },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        const auto pasted = StateText::read (clipboardText (r.bytes), product);
        ASSERT_NE (pasted.element, nullptr) << pasted.error;
        EXPECT_EQ (pasted.element->getStringAttribute ("thresholdParam"), r.threshold);
        EXPECT_EQ (pasted.otherStates, r.others);
        EXPECT_EQ (pasted.appliedLessQuoted, r.lessQuoted);
    }
}

TEST (PasteText, MutatedClipboardTextsAreReadOrRefused)
{
    std::mt19937 rng (25);
    const char* const pieces[] = { "<",
                                   ">",
                                   "/>",
                                   "<a>",
                                   "\"",
                                   "'",
                                   "=",
                                   "&",
                                   "&#x",
                                   "<!",
                                   "<?",
                                   "\xc3",
                                   "\xe2\x82",
                                   "\xf0",
                                   "\xff",
                                   "\r\n",
                                   "\n  ",
                                   "\r",
                                   "\n> ",
                                   "\xc2\xa0",
                                   "<VNXBrevastoCE ",
                                   "</VNXBrevastoCE>" };

    for (int i = 0; i < 4000; ++i)
    {
        auto bytes = pasteState;

        for (unsigned k = 0, n = 1 + rng() % 4; k < n; ++k)
        {
            const auto pos = rng() % (bytes.size() + 1);

            if (rng() % 2 == 0)
                bytes.insert (pos, pieces[rng() % std::size (pieces)]);
            else if (! bytes.empty())
                bytes[rng() % bytes.size()] = (char) (rng() % 256);
        }

        if (rng() % 8 == 0)
            bytes.insert (rng() % (bytes.size() + 1), times ("<a>", 1 + (int) (rng() % 5000)));

        const auto pasted = StateText::read (clipboardText (bytes), product);
        EXPECT_TRUE ((pasted.element == nullptr) != pasted.error.isEmpty()) << bytes;
    }
}

//==============================================================================
namespace
{
class PasteTextMail : public edtest::EditorFixture
{
protected:
    /** A new empty data folder, so the next processor starts without user presets. */
    void freshDataFolder()
    {
        auto sub = folder.getChildFile ("data" + juce::String (++folders));
        sub.createDirectory();
        ParamList::setDataFolderOverride (sub);
        ConfigStore::releaseCache();
    }

    /** The state text and user presets of a new instance after pasting text. */
    std::pair<juce::String, juce::StringArray> pasteIntoNewInstance (const juce::String& text)
    {
        freshDataFolder();
        VantrellLabsBrevastoCEAudioProcessor p;
        edtest::TestEditor e (p);
        e.applyPastedState (text);

        auto& m = p.getPresetManager();
        const juce::ScopedLock sl (m.getLock());
        auto& pm = m.getParamManager();
        juce::StringArray presets;
        for (int i = pm.numFactory; i < pm.getNumSlots(); ++i)
            if (pm.workingRecords[(size_t) i].saved)
                presets.add (pm.workingRecords[(size_t) i].name);

        return { e.makeStateText(), presets };
    }

    /** The state text of an instance set as a user sets it, with this threshold. */
    static juce::String stateTextWith (const char* threshold)
    {
        using namespace ParameterTable;
        VantrellLabsBrevastoCEAudioProcessor source;
        edtest::TestEditor from (source);
        const std::pair<int, const char*> settings[] = {
            { thresholdParam, threshold },   { ratioParam, "3.0" },
            { attackParam, "3.0" },          { fdrTypeParam, "Shelf B" },
            { inertiaParam, "Inv Inertia" }, { dryMixModeParam, "Dry Wet" },
            { makeUpParam, "2.5" },          { modeParam, "Sum" },
        };
        for (auto [index, text] : settings)
        {
            float position = 0.0f;
            EXPECT_TRUE (source.getParam (index).parseNormalised (text, position)) << text;
            source.setParameterFromUi (index, position);
        }
        return from.makeStateText();
    }

    int folders = 0;
    guitest::PromptRecorder prompts;
    UserPrompts::ScopedOverride promptsOverride { prompts };
};

enum class Wrap
{
    cut, // every line cut into pieces of width characters
    cutStripped, // cut, then each piece without its trailing blanks
    cutTrimmed, // cut, then each piece without its leading and trailing blanks
    words, // at the last space that fits, the space replaced by the break
    wordsIndentCounted, // words, the indentation counted in the width
    wordsFill, // words, a word longer than the line starting in the line's rest
    flowed, // format=flowed as sent: the space kept at the end of the line, lines space-stuffed
    pixels, // words in a proportional font: width in tenths of a character, lines of uneven length
    wordsAndHyphens // words, and a line may also break after a hyphen, which stays at its end
};

/** The width of s in a proportional font, in tenths of an average character. */
size_t pixelWidth (const std::string& s)
{
    size_t w = 0;
    for (const char c : s)
        w += std::string (" il.,'\"!|:;jtfrI").find (c) != std::string::npos ? 5
             : std::string ("mwMW_@%OQDGHNU").find (c) != std::string::npos  ? 15
                                                                             : 10;
    return w;
}

/** text as a mail client wraps it at width: each line after a break starts
    with indent. A word longer than the line is cut at width, except in a
    flowed text, which leaves it whole. */
juce::String wrapped (const juce::String& text, Wrap how, int width, const char* newLine, const char* indent)
{
    const std::string source = text.toStdString();
    const std::string breakText = std::string (newLine) + indent;
    const auto indentWidth = std::string (indent).size();
    std::vector<std::string> out;

    for (size_t from = 0; from <= source.size();)
    {
        auto to = source.find ('\n', from);
        if (to == std::string::npos)
            to = source.size();
        const auto line = source.substr (from, to - from);
        from = to + 1;

        std::vector<std::string> pieces;
        const auto widthAt = [&] (size_t piece)
        {
            return how == Wrap::pixels                            ? (size_t) width * 10
                   : how == Wrap::wordsIndentCounted && piece > 0 ? width - indentWidth
                                                                  : (size_t) width;
        };
        const auto size = [how] (const std::string& t) { return how == Wrap::pixels ? pixelWidth (t) : t.size(); };
        const auto fitting = [&] (const std::string& t, size_t room) // characters of t that fit into room
        {
            size_t n = 0;
            while (n < t.size() && size (t.substr (0, n + 1)) <= room)
                ++n;
            return std::max<size_t> (n, 1);
        };

        if (how == Wrap::cut || how == Wrap::cutStripped || how == Wrap::cutTrimmed)
        {
            for (size_t at = 0, end = 0; pieces.empty() || at < line.size(); at = end)
            {
                for (int c = 0; c < width && end < line.size(); ++c) // width characters, not bytes
                    for (++end; end < line.size() && (line[end] & 0xc0) == 0x80;)
                        ++end;
                auto piece = line.substr (at, end - at);
                if (how == Wrap::cutStripped || how == Wrap::cutTrimmed)
                    piece.erase (piece.find_last_not_of (' ') + 1);
                if (how == Wrap::cutTrimmed)
                    piece.erase (0, std::min (piece.find_first_not_of (' '), piece.size()));
                pieces.push_back (piece);
            }
        }
        else
        {
            std::vector<std::string> words; // split at every space: a blank run leaves empty words
            std::vector<bool> afterHyphen; // the word follows a hyphen, not a space
            for (size_t at = 0;;)
            {
                const auto space = line.find (' ', at);
                auto word = line.substr (at, space - at);
                bool joined = false;
                for (size_t hyphen; how == Wrap::wordsAndHyphens && (hyphen = word.find ('-', 1)) != std::string::npos
                                    && hyphen + 1 < word.size();)
                {
                    words.push_back (word.substr (0, hyphen + 1));
                    afterHyphen.push_back (joined);
                    word.erase (0, hyphen + 1);
                    joined = true;
                }
                words.push_back (word);
                afterHyphen.push_back (joined);
                if (space == std::string::npos)
                    break;
                at = space + 1;
            }

            const size_t soft = how == Wrap::flowed ? 1 : 0; // a flowed line's trailing space
            std::string current;

            for (size_t w = 0; w < words.size(); ++w)
            {
                auto word = words[w];

                if (w > 0)
                {
                    const auto room = widthAt (pieces.size());
                    const std::string joint = afterHyphen[w] ? "" : " ";

                    if (size (current) + size (joint) + size (word) + soft <= room)
                    {
                        current += joint + word;
                        continue;
                    }

                    if (how == Wrap::wordsFill && word.size() > room && current.size() + 1 < room)
                    {
                        const auto part = room - current.size() - 1;
                        current += " " + word.substr (0, part);
                        word.erase (0, part);
                    }

                    pieces.push_back (current + (how == Wrap::flowed ? " " : ""));
                }

                for (; how != Wrap::flowed && size (word) > widthAt (pieces.size());)
                {
                    const auto part = fitting (word, widthAt (pieces.size()));
                    pieces.push_back (word.substr (0, part));
                    word.erase (0, part);
                }

                current = word;
            }

            pieces.push_back (current);
        }

        if (how == Wrap::flowed)
            for (auto& piece : pieces)
                if (! piece.empty() && (piece[0] == ' ' || piece[0] == '>' || piece.rfind ("From ", 0) == 0))
                    piece.insert (0, " ");

        std::string joined;
        for (size_t k = 0; k < pieces.size(); ++k)
            joined += (k > 0 ? breakText : std::string()) + pieces[k];
        out.push_back (joined);
    }

    std::string result;
    for (size_t k = 0; k < out.size(); ++k)
        result += (k > 0 ? std::string (newLine) : std::string()) + out[k];
    return juce::String (result);
}

/** The share e-mail's body, as the share dialog writes it. */
juce::String shareMail (const juce::String& code)
{
    return "This e-mail contains a VNX Brevasto CE Preset. To load it, just copy and paste the code below "
           "into a VNX Brevasto CE instance.\n\n-------- copy code below this line --------\n\n"
           + code + "\n\n-------- copy code above this line --------\n\n\n";
}
} // namespace

TEST_F (PasteTextMail, ShareCodesWrappedByAMailClientPasteAsTheUnwrappedCode)
{
    // Its length makes the word wraps below break inside the values with spaces.
    const juce::String presetName ("Warm Bus Two Lead Vocals");
    const auto code = SharePresetOverlay::buildShareCode (stateTextWith ("-31.5"), presetName);
    ASSERT_TRUE (code.contains ("\"Shelf B\""));

    const auto mail = shareMail (code);

    const auto expected = pasteIntoNewInstance (code);
    ASSERT_TRUE (prompts.asked.empty());
    ASSERT_EQ (expected.second, juce::StringArray ({ presetName }));

    struct Row
    {
        Wrap how;
        int width;
        const char* newLine;
        const char* indent;
        std::vector<const char*> brokenValues; // values the wrap must break inside
    };

    const Row rows[] = {
        { Wrap::cut, 40, "\n", "", {} },
        { Wrap::cut, 64, "\n", "", {} },
        { Wrap::cut, 64, "\r\n", "", {} },
        { Wrap::cut, 76, "\n", "", {} },
        { Wrap::cut, 76, "\r\n", "", {} },
        { Wrap::cut, 78, "\n", "", {} },
        { Wrap::cut, 78, "\r\n", "", {} },
        { Wrap::cut, 76, "\r\n", "  ", {} },
        { Wrap::cut, 78, "\n", "\t", {} },
        { Wrap::words, 40, "\n", "", { "Warm Bus Two Lead Vocals", "Shelf B" } },
        { Wrap::words, 40, "\r\n", "  ", { "Warm Bus Two Lead Vocals", "Shelf B" } },
        { Wrap::words, 76, "\n", "", { "Dry Wet" } },
        { Wrap::words, 76, "\r\n", "", { "Dry Wet" } },
        // Words longer than the line are cut, keyStereoBalanceParam="Center" among them.
        { Wrap::words, 24, "\n", "", { "Warm Bus Two Lead Vocals", "Center" } },
        { Wrap::flowed, 40, "\r\n", "", { "Warm Bus Two Lead Vocals" } },
        { Wrap::flowed, 76, "\n", "", {} },
    };

    for (const auto& r : rows)
    {
        const char* const names[] = {
            "cut",    "cut stripped", "cut trimmed",      "words", "words indent counted", "words fill",
            "flowed", "pixels",       "words and hyphens"
        };
        SCOPED_TRACE (juce::String (names[(int) r.how]) + " at " + juce::String (r.width)
                      + (juce::String (r.newLine) == "\n" ? " LF" : " CRLF") + ", indent "
                      + juce::String (juce::String (r.indent).length()));
        const auto text = wrapped (mail, r.how, r.width, r.newLine, r.indent);

        for (const auto* value : r.brokenValues)
            ASSERT_FALSE (text.contains ("=\"" + juce::String (value) + "\"")) << value << " stays whole:\n" << text;

        prompts.asked.clear();
        const auto pasted = pasteIntoNewInstance (text);
        EXPECT_TRUE (prompts.asked.empty()) << prompts.asked.front().message;
        EXPECT_EQ (pasted.first, expected.first);
        EXPECT_EQ (pasted.second.joinIntoString ("|"), expected.second.joinIntoString ("|"));
    }

    // A wrapped text that is not a state text is refused as before, and changes nothing.
    const auto other = wrapped (code.replace ("<VNXBrevastoCE", "<VNXBrevastoEX"), Wrap::cut, 76, "\r\n", "");
    prompts.asked.clear();
    const auto refused = pasteIntoNewInstance (other);
    ASSERT_EQ (prompts.asked.size(), 1u);
    EXPECT_TRUE (prompts.asked[0].message.startsWith ("The pasted text is not a state")) << prompts.asked[0].message;
    EXPECT_TRUE (refused.second.isEmpty());
}

TEST_F (PasteTextMail, AWrappedValueIsReadTheWayItsParameterCanRead)
{
    VantrellLabsBrevastoCEAudioProcessor p;
    const auto readable = StateText::valueCheckFor (p.getPresetManager().getParamManager());

    struct Row
    {
        const char* what;
        juce::StringArray lines; // joined by CRLF
        std::vector<std::pair<const char*, const char*>> values;
    };

    const Row rows[] = {
        { "a word that just fitted the longest line",
          { "<VNXBrevastoCE", "fdrTypeParam=\"Shelf", "B\"/>" },
          { { "fdrTypeParam", "Shelf B" } } },
        { "a number cut after a short line, in a word wrap",
          { "<VNXBrevastoCE fdrTypeParam=\"Shelf",
            "B\" _preset_name=\"Warm Bus",
            "Two\" thresholdParam=\"-3",
            "1.5\" ratioParam=\"3.0\"/>" },
          { { "fdrTypeParam", "Shelf B" }, { "_preset_name", "Warm Bus Two" }, { "thresholdParam", "-31.5" } } },
        { "a space lost in a hard cut",
          { "<VNXBrevastoCE thresholdParam=\"-3", "1.5\" fdrTypeParam=\"Shelf", "B\"/>" },
          { { "thresholdParam", "-31.5" }, { "fdrTypeParam", "Shelf B" } } },
        { "unreadable either way: left out, the instance keeps its own",
          { "<VNXBrevastoCE", "fdrTypeParam=\"Shelf", "Q\"/>" },
          { { "fdrTypeParam", "" } } },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        const auto pasted = StateText::read (r.lines.joinIntoString ("\r\n"), product, readable);
        ASSERT_NE (pasted.element, nullptr) << pasted.error;

        for (const auto& [name, value] : r.values)
            EXPECT_EQ (pasted.element->getStringAttribute (name), juce::String (value)) << name;
    }
}

namespace
{
/** What a paste says it could not be sure of. */
struct Remarks
{
    bool name = false; // the preset name as read may not be the one sent, or was not read
    juce::StringArray values; // attributes left as they were or read by a guess
    bool otherStates = false; // the text holds another state that was not applied
};

Remarks remarksOf (const StateText::Pasted& pasted)
{
    auto values = pasted.keptValues;
    values.addArray (pasted.guessedValues);
    values.addArray (pasted.missingValues);
    for (const auto kind : { StateText::Doubt::valueChanged, StateText::Doubt::valueTwice })
        for (const auto& d : pasted.doubtsOf (kind))
            values.add (d.id);
    bool doubtfulName = false;
    for (const auto& line : pasted.doubtfulLines)
    {
        values.addArray (line.values);
        doubtfulName = doubtfulName || line.name;
    }
    return { pasted.nameUncertain || pasted.nameBlanksMayBeJoined || pasted.nameCharactersDropped || pasted.nameUnread
                 || doubtfulName || ! pasted.doubtsOf (StateText::Doubt::nameTwice).empty(),
             values,
             pasted.otherStates > 0 };
}

/** Whether the paste says that the preset's name may not be the one sent. */
bool noticed (const StateText::Pasted& pasted) { return remarksOf (pasted).name; }

/** Share codes of random states and names, as the share dialog makes them;
    with nameRuns every name holds a run of blanks. */
std::vector<juce::String> randomShareCodes (std::mt19937& rng, int count, bool nameRuns)
{
    std::vector<juce::String> codes;
    VantrellLabsBrevastoCEAudioProcessor source;
    edtest::TestEditor from (source);
    const juce::String nameCharacters (TypedNames::allowedCharacters);
    const char* const words[] = { "Warm", "Bus",    "Two", "Lead",        "Vocals", "Mix",  "From", "Tape", "Drum",
                                  "Room", "(Live)", "+3",  "Slow-Attack", "Vox,",   "Glue", "A",    "Kick" };

    for (int k = 0; k < count; ++k)
    {
        for (int i = 0; i < source.getPresetManager().getParamManager().size(); ++i)
            source.setParameterFromUi (i, std::uniform_real_distribution<float> (0.0f, 1.0f) (rng));

        juce::String name;
        const auto kind = nameRuns ? 0 : k % 4;
        const auto wordCount = 1 + (int) (rng() % 6) + (nameRuns ? 1 : 0);
        for (int w = 0; kind < 3 && w < wordCount; ++w)
        {
            const auto run = nameRuns ? 2 + (int) (rng() % 3) : rng() % 12 == 0 ? 2 : 1;
            name << (w > 0 ? juce::String::repeatedString (" ", run) : "") << words[rng() % std::size (words)];
        }
        if (kind == 2) // any characters the name field admits
            for (auto n = 1 + rng() % TypedNames::maxLength; name.length() < (int) n;)
                name << nameCharacters[(int) (rng() % (unsigned) nameCharacters.length())];
        codes.push_back (
            SharePresetOverlay::buildShareCode (from.makeStateText(), name.substring (0, TypedNames::maxLength)));
    }

    return codes;
}

enum class Outcome
{
    same, // the code's values and name
    noticed, // what differs is named in a notice
    silent, // something differs and no notice says so
    refused
};

/** How a paste of a text made from the code sent came out; with another state
    in the text, a notice must say so. The attributes of parameters that a
    paste never sets (neverSet) do not count. */
Outcome judge (const StateText::Pasted& sent,
               const StateText::Pasted& pasted,
               bool anotherState,
               const juce::StringArray& neverSet = {})
{
    if (pasted.element == nullptr)
        return Outcome::refused;

    const auto remarks = remarksOf (pasted);
    bool differs = false;

    for (int i = 0; i < sent.element->getNumAttributes(); ++i)
    {
        const auto attribute = sent.element->getAttributeName (i);
        if (neverSet.contains (attribute))
            continue;
        const bool same = attribute == StateText::presetNameAttribute
                              ? StateText::cleanPresetName (pasted.element->getStringAttribute (attribute))
                                    == StateText::cleanPresetName (sent.element->getAttributeValue (i))
                              : pasted.element->getStringAttribute (attribute).equalsIgnoreCase (
                                  sent.element->getAttributeValue (i)); // a parameter reads its texts so

        if (same)
            continue;

        differs = true;
        if (! (attribute == StateText::presetNameAttribute ? remarks.name : remarks.values.contains (attribute)))
            return Outcome::silent;
    }

    if (anotherState && ! remarks.otherStates)
        return Outcome::silent;

    return differs || anotherState ? Outcome::noticed : Outcome::same;
}

// The ways the text around a share code comes back from mail clients, web mail and chat apps.
enum class Damage
{
    htmlBlanks, // runs of blanks written as U+00A0 (U+2009, U+202F) and a blank
    invisibleInValue, // a zero-width space, soft hyphen or word joiner inside a value
    unevenLines, // wrapped in a proportional font
    doubledBreaks, // every line break doubled
    quotedReply, // "> ", ">> ", "> > " or ">" before every line
    addressAround, // a reply header, a forwarded mail's header or a signature with an address
    twoCodes, // a second, different share code after the first
    hyphenBreaks, // names with hyphens, in a word wrap that also breaks after a hyphen
    trimmedEdges, // a hard cut whose lines lost their blanks at both ends
    bottomPosted, // the received code quoted and word-wrapped first, the reply's own code below
    topPosted, // the reply's own code first, the received one quoted and word-wrapped below
    rewrappedReply, // a quoted reply wrapped again: the quoted lines' continuations lost their "> "
    pdfHyphens, // a hard cut copied from a PDF or print view: a hyphen where a cut split a word
    attributeRemoved, // a parameter's attribute deleted while editing the mail
    nameAttributeDamaged, // the name's attribute without its underscores, as chat Markdown leaves it
    handEdited, // a value edited by hand: out of its range or in a form this plug-in never writes
    autocorrectedId, // an attribute's name autocorrected into another parameter's ID, which then comes twice
    lineStartCapitals, // a phone's editor: the first letter of every line a capital
    htmlJoinedBlanks, // names with runs of blanks shown by HTML written without no-break blanks
    serverBreakInRun, // a mail server's line break and blank inside a run of blanks of the name
    pdfLetterHyphens, // a PDF copy's hard cut with a hyphen only where a cut split two letters
    replyInQuote, // a quoted code, a reply typed into it at any point, set apart by blank lines
    replyBetweenLines, // a quoted code, a reply line between two of its quoted lines, no blank lines
    htmlBreaks, // line breaks written as "<br>", with or without a line break after it
    ircPrefixes, // each line after "<nick> " or "[10:12] <nick> ", as a chat log shows the code
    nbspEntities, // blanks written as "&nbsp;" by an HTML copy
    rewrappedRequoted // a quoted reply wrapped again, then quoted in the next reply
};

const char* const damageNames[] = { "HTML blank runs",
                                    "invisible character inside a value",
                                    "uneven line widths",
                                    "doubled breaks",
                                    "quoted reply",
                                    "address around the code",
                                    "two codes",
                                    "breaks after hyphens",
                                    "hard cut trimmed at both ends",
                                    "bottom-posted reply",
                                    "top-posted reply",
                                    "quoted reply wrapped again",

                                    "hyphens at hard cuts (PDF copy)",
                                    "an attribute removed",
                                    "the name's attribute damaged",
                                    "a value edited by hand",
                                    "an attribute's name autocorrected into another ID",
                                    "capitals at line starts (phone)",
                                    "HTML joined the name's blank runs",
                                    "a mail server's break and blank in a blank run",
                                    "hyphens only between letters at hard cuts (PDF copy)",
                                    "a reply in a quoted code, blank lines around it",
                                    "a reply between quoted lines of a code",
                                    "HTML <br> line breaks",
                                    "IRC <nick> prefixes",
                                    "&nbsp; blanks",
                                    "a quoted reply wrapped again, quoted again" };

/** text as a PDF or print view copies it: a hyphen before each break that
    splits a word (with lettersOnly, only one between two letters). */
std::string withPdfHyphens (const std::string& text, const std::string& newLine, bool lettersOnly = false)
{
    const auto isWordChar = [lettersOnly] (char c)
    { return lettersOnly ? std::isalpha ((unsigned char) c) != 0 : c != ' ' && c != '\r' && c != '\n'; };
    std::string r;
    for (size_t i = 0; i < text.size();)
    {
        if (text.compare (i, newLine.size(), newLine) != 0)
        {
            r += text[i++];
            continue;
        }
        const auto after = i + newLine.size();
        if (! r.empty() && isWordChar (r.back()) && after < text.size() && isWordChar (text[after]))
            r += '-';
        r += newLine;
        i = after;
    }
    return r;
}

/** text as a phone's editor leaves it: the first letter of every line a capital. */
std::string withLineStartCapitals (const std::string& text)
{
    std::string r = text;
    for (size_t at = 0; at < r.size(); at = r.find ('\n', at) + 1)
    {
        const auto first = r.find_first_not_of (" \r", at);
        if (first < r.size() && r[first] != '\n')
            r[first] = (char) std::toupper ((unsigned char) r[first]);
        if (r.find ('\n', at) == std::string::npos)
            break;
    }
    return r;
}

/** The attributes of code whose names start a line of text with a capital, blank-separated. */
std::string capitalisedAttributes (const juce::String& code, const std::string& text)
{
    std::string names;
    const auto element = juce::parseXML (code);
    for (int i = 0; i < element->getNumAttributes(); ++i)
    {
        auto capital = element->getAttributeName (i).toStdString();
        capital[0] = (char) std::toupper ((unsigned char) capital[0]);
        if (capital != element->getAttributeName (i).toStdString()
            && text.find ("\n" + capital + "=") != std::string::npos)
            names += (names.empty() ? "" : " ") + element->getAttributeName (i).toStdString();
    }
    return names;
}

/** text as an HTML view shows it when written without no-break blanks: each run of blanks one blank. */
std::string withJoinedBlanks (const std::string& text)
{
    std::string r;
    for (const char c : text)
        if (c != ' ' || r.empty() || r.back() != ' ')
            r += c;
    return r;
}

/** text with a line break and a blank that a mail server put in after the
    first run of blanks of the preset name, at its first blank. */
std::string withServerBreakInNameRun (const std::string& text, const std::string& newLine)
{
    const auto name = text.find (StateText::presetNameAttribute);
    const auto run = text.find ("  ", name);
    if (name == std::string::npos || run == std::string::npos || run > text.find ('"', name + 14))
        return text;
    return text.substr (0, run + 1) + newLine + " " + text.substr (run + 1);
}

/** The code without one of its parameters' attributes (the blank before it included). */
juce::String withoutOneAttribute (const juce::String& code, std::mt19937& rng)
{
    auto bytes = code.toStdString();
    std::vector<std::pair<size_t, size_t>> attributes; // from the blank before the name to the closing quote
    for (auto equals = bytes.find ("=\""); equals != std::string::npos; equals = bytes.find ("=\"", equals + 1))
    {
        const auto blank = bytes.rfind (' ', equals);
        if (bytes.compare (blank + 1, equals - blank - 1, StateText::presetNameAttribute) != 0)
            attributes.emplace_back (blank, bytes.find ('"', equals + 2) + 1);
    }
    const auto [from, to] = attributes[rng() % attributes.size()];
    bytes.erase (from, to - from);
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

/** The code with one parameter's value edited by hand, out of the parameter's
    range or into a form this plug-in never writes ("3,0", "0x10", "+3.0", "3.0e0"). */
juce::String withHandEditedValue (const juce::String& code, const ParamList& params, std::mt19937& rng)
{
    const auto& p = params.getParam ((int) (rng() % (unsigned) params.size()));
    const auto name = " " + p.getId() + "=\"";
    if (! code.contains (name))
        return code;

    const auto value = code.fromFirstOccurrenceOf (name, false, false).upToFirstOccurrenceOf ("\"", false, false);
    const auto span = p.getMaximum() - p.getMinimum();
    const juce::String edits[] = { juce::String (p.getMaximum() + span, 1),
                                   juce::String (p.getMinimum() - span, 1),
                                   value.contains (".") ? value.replace (".", ",") : value + ",5",
                                   "0x" + juce::String::toHexString (1 + (int) (rng() % 16)),
                                   "+" + value,
                                   value + "e0" };
    return code.replace (name + value + "\"", name + edits[rng() % std::size (edits)] + "\"");
}

/** A run of n blanks as an HTML mail writes it: the special blank and a blank in turn. */
std::string htmlRun (size_t n, const std::string& special)
{
    std::string r;
    for (size_t k = 0; k < n; ++k)
        r += k % 2 == 0 ? special : " ";
    return r;
}

std::string htmlBlanks (const std::string& text, const std::string& special)
{
    std::string r;
    for (size_t i = 0; i < text.size();)
    {
        auto n = text.find_first_not_of (' ', i) - i;
        if (text[i] != ' ' || n < 2)
        {
            r += text[i++];
            continue;
        }
        n = std::min (n, text.size() - i);
        r += htmlRun (n, special);
        i += n;
    }
    return r;
}

/** The code with an invisible character inside one of its values (the name's or a parameter's). */
juce::String withInvisibleCharacter (const juce::String& code, std::mt19937& rng)
{
    const char* const invisible[] = { "\xe2\x80\x8b", "\xc2\xad", "\xe2\x81\xa0", "\xef\xbb\xbf" };
    auto bytes = code.toStdString();
    std::vector<size_t> inside; // positions after a value's first character, before its last
    for (size_t q = bytes.find ("=\""); q != std::string::npos; q = bytes.find ("=\"", q + 1))
        for (auto at = q + 3; at < bytes.find ('"', q + 2); ++at)
            inside.push_back (at);
    bytes.insert (inside[rng() % inside.size()], invisible[rng() % std::size (invisible)]);
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

enum class Gap
{
    none,
    blankLines, // empty lines around the reply
    quotedBlankLines // lines of the reply marks alone around it
};

/** A quoted text with a reply typed into its code: the quoted line split at
    p (or, at a line's end, new lines put in between two of them) and the
    reply on its own line, set apart by blank lines as gap says. */
std::string withReply (const std::string& text,
                       size_t p,
                       const std::string& prefix,
                       const std::string& reply,
                       Gap gap_,
                       const std::string& newLine)
{
    const auto gap = gap_ == Gap::none         ? std::string()
                     : gap_ == Gap::blankLines ? newLine
                                               : prefix.substr (0, prefix.find_last_not_of (' ') + 1) + newLine;
    if (text.compare (p, newLine.size(), newLine) == 0)
        return text.substr (0, p) + newLine + gap + reply + gap + text.substr (p);
    return text.substr (0, p) + newLine + gap + reply + newLine + gap + prefix + text.substr (p);
}

/** The points inside the quoted code of text where a reply can be typed: not
    inside a line's reply marks. With lineEnds only the ends of its lines. */
std::vector<size_t> replyPoints (const std::string& text, const std::string& prefix, bool lineEnds)
{
    std::vector<size_t> points;
    const auto from = text.find ("<VNXBrevastoCE"), to = text.find ("/>", from);
    for (auto p = from + 1; p <= to + 1; ++p)
    {
        const bool lineEnd = text[p] == '\n' || text[p] == '\r';
        const auto lineStart = text.find_last_of ('\n', p - 1) + 1;
        if (lineEnd != lineEnds || (text[p - 1] == '\r') || p < lineStart + prefix.size() + 1)
            continue;
        points.push_back (p);
    }
    return points;
}

std::string prefixed (const std::string& text, const std::string& prefix)
{
    std::string r = prefix;
    for (const char c : text)
    {
        r += c;
        if (c == '\n')
            r += prefix;
    }
    return r;
}
} // namespace

TEST_F (PasteTextMail, EveryLayoutAndWidthPastesTheCodesValuesAndItsNameOrANotice)
{
    std::mt19937 rng (39);
    const auto codes = randomShareCodes (rng, 24, false);

    VantrellLabsBrevastoCEAudioProcessor p;
    const auto& params = p.getPresetManager().getParamManager();
    const auto readable = StateText::valueCheckFor (params);
    juce::StringArray neverSet; // a paste leaves these parameters as they are
    for (int i = 0; i < params.size(); ++i)
        if ((params.getParam (i).getFlags() & Parameter::notRecalled) != 0)
            neverSet.add (params.getParam (i).getId());

    struct Layout
    {
        const char* name;
        Wrap how;
        const char* newLines[2];
    };

    const Layout layouts[] = {
        { "hard cut", Wrap::cut, { "\n", "\r\n" } },
        { "hard cut, trailing blanks stripped", Wrap::cutStripped, { "\n", "\r\n" } },
        { "word wrap", Wrap::words, { "\n", "\r\n" } },
        { "word wrap counting the indentation", Wrap::wordsIndentCounted, { "\n", "\r\n" } },
        { "word wrap filling lines with long words", Wrap::wordsFill, { "\n", "\r\n" } },
        { "format=flowed, raw", Wrap::flowed, { "\n", "\r\n" } },
        { "CR CR LF, word wrap", Wrap::words, { "\r\r\n", "\r\r\n" } },
    };

    size_t next = 0;
    for (const auto& layout : layouts)
    {
        int pastes = 0, silentlyChanged = 0, notices = 0;

        for (int width = 16; width <= 120; ++width)
            for (const auto* newLine : layout.newLines)
                for (const auto* indent : { "", "  " })
                    for (int sample = 0; sample < 4; ++sample)
                    {
                        const auto& code = codes[next++ % codes.size()];
                        const auto text = wrapped (shareMail (code), layout.how, width, newLine, indent);
                        const auto sent = StateText::read (code, product, readable);
                        const auto pasted = StateText::read (text, product, readable);
                        ++pastes;
                        notices += noticed (pasted) ? 1 : 0;
                        const auto outcome = judge (sent, pasted, false);

                        if (outcome != Outcome::same && outcome != Outcome::noticed && ++silentlyChanged <= 3)
                            ADD_FAILURE() << layout.name << " at " << width << ", indent \"" << indent << "\":\n"
                                          << text;
                    }

        EXPECT_EQ (silentlyChanged, 0) << layout.name;
        std::cout << layout.name << ": " << silentlyChanged << " of " << pastes
                  << " pastes changed a name or a value without a notice; " << notices << " had a notice\n";
    }

    // The same codes damaged as clients and copying damage them, each in
    // one line and in the layouts above; names with runs of blanks for the HTML mail.
    const auto runCodes = randomShareCodes (rng, 24, true);
    const std::pair<const char*, Wrap> wraps[] = {
        { "one line", Wrap::cut },
        { "hard cut", Wrap::cutStripped },
        { "word wrap", Wrap::words },
        { "flowed", Wrap::flowed },
        { "uneven", Wrap::pixels },
        { "word wrap breaking after hyphens", Wrap::wordsAndHyphens },
        { "hard cut trimmed at both ends", Wrap::cutTrimmed },
    };
    // The layouts a damage comes in: some come with their own only.
    const auto comesIn = [] (Damage damage, Wrap how)
    {
        if (damage == Damage::pdfHyphens || damage == Damage::pdfLetterHyphens)
            return how == Wrap::cutStripped;
        const std::pair<Damage, Wrap> own[] = { { Damage::unevenLines, Wrap::pixels },
                                                { Damage::hyphenBreaks, Wrap::wordsAndHyphens },
                                                { Damage::trimmedEdges, Wrap::cutTrimmed } };
        for (const auto& [d, w] : own)
            if (d == damage || w == how)
                return d == damage && w == how;
        return true;
    };
    // Names with hyphens, for the wrap that breaks after them.
    std::vector<juce::String> hyphenCodes;
    const char* const hyphenWords[] = { "Lead-Vocal", "Over-Comp", "Slow-Attack", "A-B", "Drum-Bus-2", "Mix", "Tape" };
    for (const auto& code : codes)
    {
        juce::String name;
        for (auto n = 1 + rng() % 3; n > 0; --n)
            name << (name.isEmpty() ? "" : " ") << hyphenWords[rng() % std::size (hyphenWords)];
        hyphenCodes.push_back (SharePresetOverlay::buildShareCode (code, name.substring (0, TypedNames::maxLength)));
    }
    const char* const prefixes[] = { "> ", ">> ", "> > ", ">" };
    const char* const specialBlanks[] = { "\xc2\xa0", "\xe2\x80\x89", "\xe2\x80\xaf" };
    const char* const markdownNames[] = { "presetname", "preset_name", "_presetname" };
    const std::pair<const char*, const char*> autocorrected[] = {
        { "yingParam", "yangParam" },
        { "yangParam", "yingParam" },
        { "maxGRParam", "maxGROnParam" },
        { "releasePeakParam", "releaseRMSParam" },
        { "dryMixParam", "dryMixModeParam" },
        { "fdrActiveParam", "fdrVisibleParam" },
        { "keyStereoLinkParam", "keyStereoDiffParam" },
    };
    const char* const replies[] = { "4", "+1", "Yes", "-", "Sounds good, thanks!" };
    const char* const htmlBreaks[] = { "<br>", "<br>\n", "<br />\r\n", "<BR>" };
    const char* const ircPrefixes[] = { "<mia> ", "[10:12] <mia> ", "<@John_S> " };
    const char* const around[] = {
        "On Tue, 15 Dec 2026 at 10:12, John Smith <john@example.com> wrote:\n\n",
        "---------- Forwarded message ---------\nFrom: John Smith <john@example.com>\nDate: Tue, 15 Dec 2026\n"
        "Subject: VNX Brevasto CE Preset\nTo: <mia@example.org>\n\n",
        "",
    };

    for (int d = 0; d < (int) std::size (damageNames); ++d)
    {
        const auto damage = (Damage) d;
        int pastes = 0, silentlyChanged = 0, refused = 0, untrueRefusals = 0, notices = 0, failures = 0;

        for (const auto& [wrapName, how] : wraps)
        {
            if (! comesIn (damage, how))
                continue;

            const auto before = std::make_tuple (pastes, silentlyChanged, refused);

            for (int width = 16; width <= 120; width += (how == Wrap::cut ? 105 : 1))
                for (int sample = 0; sample < (how == Wrap::cut ? 48 : 4); ++sample)
                {
                    const auto lineWidth = how == Wrap::cut ? 1 << 20 : width; // one line: never cut
                    const auto* newLine = sample % 2 == 0 ? "\n" : "\r\n";
                    const bool runs = damage == Damage::htmlBlanks || damage == Damage::htmlJoinedBlanks
                                      || damage == Damage::serverBreakInRun;
                    const auto& pick = runs                                                               ? runCodes
                                       : damage == Damage::hyphenBreaks || damage == Damage::trimmedEdges ? hyphenCodes
                                                                                                          : codes;
                    const auto& code = pick[next++ % pick.size()];
                    auto sentCode = damage == Damage::invisibleInValue ? withInvisibleCharacter (code, rng) : code;
                    if (damage == Damage::attributeRemoved)
                        sentCode = withoutOneAttribute (code, rng);
                    if (damage == Damage::nameAttributeDamaged)
                        sentCode = code.replace (juce::String (StateText::presetNameAttribute) + "=",
                                                 juce::String (markdownNames[sample % 3]) + "=");
                    if (damage == Damage::handEdited)
                        sentCode = withHandEditedValue (code, params, rng);
                    if (damage == Damage::autocorrectedId)
                    {
                        const auto& [from, to] = autocorrected[rng() % std::size (autocorrected)];
                        sentCode = code.replace (juce::String (" ") + from + "=", juce::String (" ") + to + "=");
                    }
                    auto text = wrapped (shareMail (sentCode), how, lineWidth, newLine, "").toStdString();

                    switch (damage)
                    {
                        case Damage::htmlBlanks:
                            text = htmlBlanks (text, specialBlanks[sample % 3]);
                            break;
                        case Damage::doubledBreaks:
                            text =
                                juce::String (text).replace (newLine, juce::String (newLine) + newLine).toStdString();
                            break;
                        case Damage::quotedReply:
                            text = "On Tue, Mia wrote:\n" + prefixed (text, prefixes[sample % 4]);
                            break;
                        case Damage::addressAround:
                            text = around[sample % 3] + text
                                   + (sample % 3 != 1 ? "-- \nJohn Smith <john@example.com>\n" : "");
                            break;
                        case Damage::twoCodes:
                            text += "\n> " + juce::String (pick[next % pick.size()]).toStdString() + "\n";
                            break;
                        case Damage::bottomPosted:
                        case Damage::topPosted:
                        {
                            const auto quoted = "On Tue, Mia wrote:\n"
                                                + prefixed (wrapped (shareMail (pick[next % pick.size()]),
                                                                     Wrap::words,
                                                                     std::min (width, 76),
                                                                     newLine,
                                                                     "")
                                                                .toStdString(),
                                                            prefixes[sample % 4]);
                            text = damage == Damage::bottomPosted ? quoted + "\nMine:\n" + text : text + "\n" + quoted;
                            break;
                        }
                        case Damage::rewrappedReply:
                            text =
                                wrapped (juce::String ("On Tue, Mia wrote:\n" + prefixed (text, prefixes[sample % 4]))
                                             .replace ("\r\n", "\n"),
                                         Wrap::words,
                                         std::min (width, 76),
                                         newLine,
                                         "")
                                    .toStdString();
                            break;
                        case Damage::pdfHyphens:
                            text = withPdfHyphens (text, newLine);
                            break;
                        case Damage::pdfLetterHyphens:
                            text = withPdfHyphens (text, newLine, true);
                            break;
                        case Damage::lineStartCapitals:
                            text = withLineStartCapitals (text);
                            break;
                        case Damage::htmlJoinedBlanks:
                            // A view that runs the lines together shows it; else a no-break blank elsewhere.
                            text = how == Wrap::cut && sample % 2 == 0
                                       ? withJoinedBlanks (juce::String (text).replace (newLine, " ").toStdString())
                                       : "Hi\xc2\xa0Mia," + std::string (newLine) + withJoinedBlanks (text);
                            break;
                        case Damage::serverBreakInRun:
                            text = withServerBreakInNameRun (text, newLine);
                            break;
                        case Damage::replyInQuote:
                        case Damage::replyBetweenLines:
                        {
                            const std::string prefix = prefixes[sample % 4];
                            text = "On Tue, Mia wrote:" + std::string (newLine) + prefixed (text, prefix);
                            const auto points = replyPoints (text, prefix, damage == Damage::replyBetweenLines);
                            if (points.empty())
                                continue; // one line: no line ends inside the code
                            text = withReply (text,
                                              points[rng() % points.size()],
                                              prefix,
                                              replies[sample % std::size (replies)],
                                              damage == Damage::replyInQuote ? Gap::blankLines : Gap::none,
                                              newLine);
                            break;
                        }
                        case Damage::htmlBreaks:
                            text = juce::String (text)
                                       .replace (newLine, juce::String (htmlBreaks[sample % std::size (htmlBreaks)]))
                                       .toStdString();
                            break;
                        case Damage::ircPrefixes:
                            text = prefixed (text, ircPrefixes[sample % std::size (ircPrefixes)]);
                            break;
                        case Damage::nbspEntities:
                            text = sample % 2 == 0 ? htmlBlanks (text, "&nbsp;")
                                                   : juce::String (text).replace (" ", "&nbsp;").toStdString();
                            break;
                        case Damage::rewrappedRequoted:
                            text = "On Wed, John wrote:\n"
                                   + prefixed (wrapped (juce::String ("On Tue, Mia wrote:\n"
                                                                      + prefixed (text, prefixes[sample % 4]))
                                                            .replace ("\r\n", "\n"),
                                                        Wrap::words,
                                                        std::min (width, 76),
                                                        "\n",
                                                        "")
                                                   .toStdString(),
                                               prefixes[(sample + 1) % 4]);
                            break;
                        case Damage::invisibleInValue:
                        case Damage::unevenLines:
                        case Damage::hyphenBreaks:
                        case Damage::trimmedEdges:
                        case Damage::attributeRemoved:
                        case Damage::nameAttributeDamaged:
                        case Damage::handEdited:
                        case Damage::autocorrectedId:
                            break;
                    }

                    const auto sent = StateText::read (code, product, readable);
                    const auto pasted =
                        StateText::read (juce::String::fromUTF8 (text.data(), (int) text.size()), product, readable);
                    const bool another =
                        (damage == Damage::twoCodes || damage == Damage::bottomPosted || damage == Damage::topPosted)
                        && pick[next % pick.size()] != code;
                    const auto outcome = judge (sent, pasted, another, neverSet);
                    ++pastes;
                    notices += outcome == Outcome::noticed ? 1 : 0;
                    refused += outcome == Outcome::refused ? 1 : 0;
                    silentlyChanged += outcome == Outcome::silent ? 1 : 0;

                    // The code is whole: a refusal that says the text is cut short is untrue.
                    untrueRefusals += outcome == Outcome::refused && pasted.error.contains ("cut short") ? 1 : 0;

                    if ((outcome == Outcome::silent || outcome == Outcome::refused) && ++failures <= 2)
                        ADD_FAILURE() << damageNames[d] << ", " << wrapName << " at " << width << ": "
                                      << (outcome == Outcome::refused ? pasted.error : juce::String ("silent")) << "\n"
                                      << text << "\nsent: " << code;
                }

            std::cout << damageNames[d] << ", " << wrapName << ": " << silentlyChanged - std::get<1> (before) << " of "
                      << pastes - std::get<0> (before) << " changed something in silence, "
                      << refused - std::get<2> (before) << " refused\n";
        }

        EXPECT_EQ (silentlyChanged, 0) << damageNames[d];
        EXPECT_EQ (refused, 0) << damageNames[d];
        std::cout << damageNames[d] << ": " << silentlyChanged << " of " << pastes
                  << " pastes changed something without a notice, " << refused << " were refused (" << untrueRefusals
                  << " as cut short); " << notices << " had a notice\n";
    }
}

TEST_F (PasteTextMail, MailLayoutsReadEachBreakByItselfAndSayWhenTheNameIsUncertain)
{
    const auto state = stateTextWith ("-25.0");
    const auto share = [&state] (const char* name)
    { return SharePresetOverlay::buildShareCode (state, juce::String::fromUTF8 (name)); };
    const juce::String shortCode ("<VNXBrevastoCE _preset_name=\"Warm Bus 2\" thresholdParam=\"-25.0\" "
                                  "attackParam=\"3.0\" makeUpParam=\"2.5\" keyHPFrequencyParam=\"150\"/>");

    struct Row
    {
        const char* what;
        juce::String code;
        Wrap how;
        int width;
        const char* newLine;
        const char* indent;
        std::vector<const char*> shows; // lines of the wrapped text, "|" for each break
        const char* noticeNames = nullptr; // the text cannot tell the name: the likelier reading, named in a notice
    };

    const Row rows[] = {
        { "hard cut, trailing blanks stripped",
          share ("Warm Bus Two Lead Vocals"),
          Wrap::cutStripped,
          34,
          "\n",
          "",
          { "_preset_name=\"Warm|Bus Two Lead Vocals\" thresholdPara|m=\"-25.0\"" } },
        { "hard cut, stripped, a full line holding a blank",
          shortCode,
          Wrap::cutStripped,
          38,
          "\r\n",
          "",
          { "_preset_name=\"Warm Bus|2\"", "\"3.0\" makeUpParam=\"2.5\" keyHPFrequency|Param=\"150\"/>" } },
        { "a cut in a character reference of the name",
          share ("Caf\xc3\xa9 Bus"),
          Wrap::words,
          19,
          "\r\n",
          "",
          { "_preset_name=\"Caf&#|233; Bus\"", "fdrTypeParam=\"Shelf|B\"" } },
        { "a cut in a character reference, a value cut at its blank, trailing blanks stripped",
          share ("Mix Caf\xc3\xa9 A"),
          Wrap::cutStripped,
          41,
          "\n",
          "",
          { "_preset_name=\"Mix Caf&#233|; A\"", "dryMixModeParam=\"Dry|Wet\"" } },
        { "a full line of one word in the name",
          share ("Warm Bus"),
          Wrap::words,
          18,
          "\n",
          "",
          { "|_preset_name=\"Warm|Bus\"" },
          "WarmBus" },
        { "word wrap counting the indentation",
          share ("A WarmBusTwoLeadVocalsMixTapeDru"),
          Wrap::wordsIndentCounted,
          30,
          "\r\n",
          "  ",
          { "_preset_name=\"A|WarmBusTwoLeadVocalsMixTapeD|ru\"" },
          "A WarmBusTwoLeadVocalsMixTapeDru" },
        { "word wrap filling a line with a long word",
          share ("WarmBusTwoLeadVocals"),
          Wrap::wordsFill,
          34,
          "\n",
          "",
          { "_preset_name=\"WarmB|usTwoLeadVocals\"" },
          "WarmBusTwoLeadVocals" },
        { "format=flowed, raw, space-stuffed",
          share ("Mix From Tape"),
          Wrap::flowed,
          36,
          "\r\n",
          "",
          { "Mix | From Tape\"" } },
        { "CR CR LF", share ("Warm Lead Vox"), Wrap::words, 40, "\r\r\n", "", { "Lead|Vox\"" } },
        { "word wrap at 14",
          share ("Warm Bus"),
          Wrap::words,
          14,
          "\n",
          "",
          { "<VNXBrevastoCE|", "inertiaParam=\"|Inv Inertia\"" } },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        const auto text = wrapped (shareMail (r.code), r.how, r.width, r.newLine, r.indent);

        for (const juce::String shows : r.shows)
            ASSERT_TRUE (text.contains (shows.replace ("|", juce::String (r.newLine) + r.indent))) << text;

        prompts.asked.clear();
        const auto expected = pasteIntoNewInstance (r.code);
        // The code's own notice: a name with characters a preset name cannot
        // have, or the parameters a short code lacks.
        const auto codeNotices = prompts.asked;
        for (const auto& notice : codeNotices)
            EXPECT_TRUE (notice.message.contains ("cannot have") || notice.message.contains ("lacks them"))
                << notice.message;
        prompts.asked.clear();
        const auto pasted = pasteIntoNewInstance (text);

        EXPECT_EQ (pasted.first, expected.first);
        ASSERT_EQ (pasted.second.size(), 1) << text;

        if (r.noticeNames != nullptr)
        {
            EXPECT_EQ (pasted.second[0], juce::String (r.noticeNames));
            ASSERT_EQ (prompts.asked.size(), 1u);
            EXPECT_TRUE (
                prompts.asked[0].message.startsWith ("The pasted state was applied and saved as a user preset. "))
                << prompts.asked[0].message;
            EXPECT_TRUE (prompts.asked[0].message.contains ("\"" + pasted.second[0] + "\" uncertain"))
                << prompts.asked[0].message;
        }
        else
        {
            ASSERT_EQ (prompts.asked.size(), codeNotices.size());
            if (! codeNotices.empty())
            {
                EXPECT_EQ (prompts.asked[0].message, codeNotices[0].message);
            }
            EXPECT_EQ (pasted.second, expected.second);
        }
    }

    // A name that is uncertain and taken already: one notice says both.
    freshDataFolder();
    VantrellLabsBrevastoCEAudioProcessor p;
    edtest::TestEditor e (p);
    const auto text = wrapped (shareMail (share ("Warm Bus")), Wrap::words, 18, "\n", "");
    e.applyPastedState (text);
    prompts.asked.clear();
    e.applyPastedState (text);
    ASSERT_EQ (prompts.asked.size(), 1u);
    EXPECT_EQ (prompts.asked[0].message,
               "The pasted state was applied, but no user preset was made: a preset named \"WarmBus\" exists "
               "already.\nThe line breaks of the pasted text leave the name \"WarmBus\" uncertain: please check it.");
}

TEST_F (PasteTextMail, ReportedMailDamagesPasteTheCodeOrSayWhatItCouldNotRead)
{
    const auto state = stateTextWith ("-38.0");
    const auto share = [&state] (const char* name) { return SharePresetOverlay::buildShareCode (state, name); };
    const auto mail = [] (const juce::String& code, Wrap how, int width)
    { return wrapped (shareMail (code), how, width, "\n", ""); };
    const auto utf8 = [] (const std::string& s) { return juce::String::fromUTF8 (s.data(), (int) s.size()); };

    const auto runs = share ("Mix   From    Tape");
    const auto warm = share ("Warm Bus Two Lead Vocals");
    const auto other = SharePresetOverlay::buildShareCode (stateTextWith ("-12.0"), "Other");
    const auto hyphens = share ("Lead-Vocal Over-Comp");
    const auto leadVocal = share ("Two Lead-Vocal Mix");
    const auto quotedOther =
        "On Tue, Mia wrote:\n" + mail (other, Wrap::words, 76).replace ("\n", "\n> ").replace ("\n> \n", "\n>\n");
    // A proportional font's lines: a long word cut at a line shorter than the longest.
    const auto uneven = warm.replace ("_preset_name=\"Warm", "_preset_name=\"War\nm")
                            .replace (" keyHP", "\nkeyHP")
                            .replace (" attack", "\nattack");

    const auto twoBlanks = share ("Mix  From Tape");
    // A state whose lines read as a hard cut.
    std::mt19937 rng (39);
    const auto drums =
        SharePresetOverlay::buildShareCode (randomShareCodes (rng, 16, false)[15], "Drums (Room) +3, Bus-2");
    const auto phone = share ("pAHh wCWKcY");
    const auto phoneText = withLineStartCapitals (mail (phone, Wrap::words, 34).toStdString());
    const auto phoneLost = capitalisedAttributes (phone, phoneText);

    struct Row
    {
        const char* what;
        juce::String text;
        std::string shows; // the damage, in the text pasted
        juce::String code; // the state that the paste must give
        const char* dropped = nullptr; // attributes whose values the instance keeps, blank-separated
        const char* preset = nullptr; // the user preset made, nullptr: none
        std::vector<const char*> notice = {}; // texts of the notice; empty: no notice
    };

    const Row rows[] = {
        { "a name with blank runs in an HTML mail, one line",
          utf8 (htmlBlanks (shareMail (runs).toStdString(), "\xc2\xa0")),
          "Mix\xc2\xa0 \xc2\xa0"
          "From",
          runs,
          nullptr,
          "Mix   From    Tape" },
        { "thin spaces for the runs, hard cut at 64",
          utf8 (htmlBlanks (mail (runs, Wrap::cut, 64).toStdString(), "\xe2\x80\x89")),
          "\xe2\x80\x89 \xe2\x80\x89",
          runs,
          nullptr,
          "Mix   From    Tape" },
        { "a zero-width space inside the threshold",
          shareMail (state.replace ("\"-38.0\"",
                                    utf8 ("\"-3\xe2\x80\x8b"
                                          "8.0\""))),
          "=\"-3\xe2\x80\x8b",
          state,
          "thresholdParam",
          nullptr,
          { "Threshold" } },
        { "a soft hyphen inside the threshold",
          state.replace ("\"-38.0\"",
                         utf8 ("\"-3\xc2\xad"
                               "8.0\"")),
          "=\"-3\xc2\xad",
          state,
          "thresholdParam",
          nullptr,
          { "Threshold" } },
        { "a no-break space inside a choice text",
          state.replace ("\"Inv Inertia\"", utf8 ("\"Inv\xc2\xa0Inertia\"")),
          "Inv\xc2\xa0Inertia",
          state },
        { "uneven lines: a word of the name cut at a short line",
          shareMail (uneven),
          "\"War\nm Bus",
          warm,
          nullptr,
          "War m Bus Two Lead Vocals",
          { "uncertain", "War m Bus Two Lead Vocals" } },
        { "every break doubled, word wrap at 40",
          mail (warm, Wrap::words, 40).replace ("\n", "\n\n"),
          "Warm Bus\n\nTwo",
          warm,
          nullptr,
          "Warm Bus Two Lead Vocals" },
        { "two different codes",
          shareMail (warm) + "\n> " + other,
          "> <VNXBrevastoCE _preset_name=\"Other\"",
          warm,
          nullptr,
          "Warm Bus Two Lead Vocals",
          { "more than one state" } },
        { "a signature with an address under a one-line code",
          state + "\n\n-- \nJohn Smith <john@example.com>\n",
          "<john@example.com>",
          state },
        { "a reply header with an address over the mail",
          "On Tue, 15 Dec 2026, John Smith <john@example.com> wrote:\n> " + shareMail (warm).replace ("\n", "\n> "),
          "<john@example.com> wrote:",
          warm,
          nullptr,
          "Warm Bus Two Lead Vocals" },
        { "a forwarded mail's From: line",
          "---------- Forwarded message ---------\nFrom: John Smith <john@example.com>\n\n" + shareMail (state),
          "From: John Smith <john@example.com>",
          state },
        { "a wrapped code quoted with \"> \"",
          "> " + mail (warm, Wrap::words, 40).replace ("\n", "\n> "),
          "Warm Bus\n> Two",
          warm,
          nullptr,
          "Warm Bus Two Lead Vocals" },
        { "a wrapped code quoted with \">> \"",
          ">> " + mail (warm, Wrap::cut, 64).replace ("\n", "\n>> "),
          "\n>> ",
          warm,
          nullptr,
          "Warm Bus Two Lead Vocals" },
        { "a wrapped code quoted with \"> > \"",
          "> > " + mail (warm, Wrap::flowed, 50).replace ("\n", "\n> > "),
          "\n> > ",
          warm,
          nullptr,
          "Warm Bus Two Lead Vocals" },
        { "a word wrap that broke after a hyphen in the name",
          mail (hyphens, Wrap::wordsAndHyphens, 46),
          "Over-\nComp",
          hyphens,
          nullptr,
          "Lead-Vocal Over- Comp",
          { "\"Lead-Vocal Over- Comp\" uncertain" } },
        { "a hard cut whose lines were trimmed at both ends",
          mail (leadVocal, Wrap::cutTrimmed, 18),
          "Lea\nd-Vocal",
          leadVocal,
          nullptr,
          "Two Lea d-Vocal Mix",
          { "\"Two Lea d-Vocal Mix\" uncertain" } },
        { "a bottom-posted reply: the received code quoted first, the reply's own below",
          "Mine is below.\n\n" + quotedOther + "\n\n" + mail (warm, Wrap::words, 76),
          "> <VNXBrevastoCE _preset_name=\"Other\"",
          warm,
          nullptr,
          "Warm Bus Two Lead Vocals",
          { "The pasted text holds more than one state (2): the least quoted one, a reply's own and so the newest, "
            "was applied." } },
        { "a top-posted reply: the reply's own code first, the received one quoted below",
          mail (warm, Wrap::words, 76) + "\n" + quotedOther,
          "> <VNXBrevastoCE _preset_name=\"Other\"",
          warm,
          nullptr,
          "Warm Bus Two Lead Vocals",
          { "The pasted text holds more than one state (2): only the first that could be read was applied." } },
        { "a quoted reply wrapped again, the continuations without \"> \"",
          wrapped ("On Tue, Mia wrote:\n> " + mail (warm, Wrap::words, 76).replace ("\n", "\n> "),
                   Wrap::words,
                   72,
                   "\n",
                   ""),
          "\n> thresholdParam=",
          warm,
          nullptr,
          "Warm Bus Two Lead Vocals" },
        { "a wrapped code quoted with \">\"",
          ">" + mail (warm, Wrap::words, 72).replace ("\n", "\n>"),
          "\n>",
          warm,
          nullptr,
          "Warm Bus Two Lead Vocals" },
        { "a hard cut copied from a PDF: a hyphen added at the break in an attribute's name",
          shareMail (warm.replace (" thresholdParam=", " threshold-\nParam=")),
          " threshold-\nParam=\"-38.0\"",
          warm,
          nullptr,
          "Warm Bus Two Lead Vocals" },
        { "a PDF hyphen at a break in an attribute's name whose value also holds a break",
          shareMail (warm.replace (" fdrTypeParam=\"Shelf B\"", " fdr-\nTypeParam=\"Shelf\nB\"")),
          " fdr-\nTypeParam=\"Shelf\nB\"",
          warm,
          "fdrTypeParam",
          "Warm Bus Two Lead Vocals",
          { "cannot be read whole: FDR Type." } },
        { "an attribute's name with a hyphen not at a break",
          shareMail (warm.replace (" thresholdParam=", " threshold-Param=")),
          " threshold-Param=\"-38.0\"",
          warm,
          "thresholdParam",
          "Warm Bus Two Lead Vocals",
          { "These parameters kept their own values, as the pasted state lacks them (or their names in it are "
            "damaged): Threshold." } },
        { "a PDF copy's hyphen before a number's first digit",
          shareMail (warm.replace ("makeUpParam=\"2.5\"", "makeUpParam=\"-\n2.5\"")),
          "makeUpParam=\"-\n2.5\"",
          warm.replace ("makeUpParam=\"2.5\"", "makeUpParam=\"-2.5\""),
          nullptr,
          "Warm Bus Two Lead Vocals",
          { "leave these values uncertain (please check them): Makeup." } },
        { "a PDF copy's hyphen inside the name",
          shareMail (warm.replace ("Two Lead", "Two Le-\nad")),
          "Two Le-\nad Vocals",
          warm,
          nullptr,
          "Warm Bus Two Le- ad Vocals",
          { "leave the name \"Warm Bus Two Le- ad Vocals\" uncertain" } },
        { "a PDF copy's hyphen between the last value and \"/>\"",
          shareMail (warm.replace ("\"/>", "\"-\n/>")),
          "\"-\n/>",
          warm,
          nullptr,
          "Warm Bus Two Lead Vocals" },
        { "a PDF copy's hyphen between '/' and '>' at the element's end",
          shareMail (warm.replace ("\"/>", "\"/-\n>")),
          "\"/-\n>",
          warm,
          nullptr,
          "Warm Bus Two Lead Vocals" },
        { "a PDF copy's hyphen between '=' and a value's quote",
          shareMail (warm.replace (" ratioParam=\"", " ratioParam=-\n\"")),
          "ratioParam=-\n\"3.0\"",
          warm,
          nullptr,
          "Warm Bus Two Lead Vocals" },
        { "a PDF copy's hyphen at the end of an attribute's name",
          shareMail (warm.replace (" ratioParam=\"", " ratioParam-\n=\"")),
          "ratioParam-\n=\"3.0\"",
          warm,
          nullptr,
          "Warm Bus Two Lead Vocals" },
        { "a PDF copy's hyphen inside the name's attribute",
          shareMail (warm.replace ("_preset_name=", "_pre-\nset_name=")),
          "_pre-\nset_name=\"Warm",
          warm,
          nullptr,
          "Warm Bus Two Lead Vocals" },
        { "a PDF copy's hyphens inside the name's attribute and inside the name",
          shareMail (warm.replace ("_preset_name=", "_pre-\nset_name=").replace ("Two Lead", "Two Le-\nad")),
          "Two Le-\nad Vocals",
          warm,
          nullptr,
          "Warm Bus Two Le-ad Vocals",
          { "leave the name \"Warm Bus Two Le-ad Vocals\" uncertain" } },
        { "a line deleted from a wrapped mail",
          mail (warm, Wrap::words, 40).replace ("ratioParam=\"3.0\" attackParam=\"3.0\"\n", ""),
          "maxGROnParam=\"Off\"\nreleasePeakParam=",
          warm,
          "ratioParam attackParam",
          "Warm Bus Two Lead Vocals",
          { "lacks them", ": Ratio, Attack." } },
        { "a phone's capitals at line starts, one inside the name",
          utf8 (phoneText),
          "\"pAHh\nWCWKcY\"",
          phone,
          phoneLost.c_str(),
          "pAHh WCWKcY",
          { "leave the name \"pAHh WCWKcY\" uncertain" } },
        { "a capital at the start of a line inside the name where line starts keep their case",
          mail (share ("pAHh WCWKcY"), Wrap::words, 36),
          "\"pAHh\nWCWKcY\"",
          share ("pAHh WCWKcY"),
          nullptr,
          "pAHh WCWKcY" },
        { "an HTML view that joined the name's runs of blanks, a no-break blank in the greeting",
          utf8 ("Hi\xc2\xa0Mia,\n\n" + withJoinedBlanks (shareMail (runs).toStdString())),
          "_preset_name=\"Mix From Tape\"",
          runs,
          nullptr,
          "Mix From Tape",
          { "runs of blanks", "\"Mix From Tape\" uncertain" } },
        { "an HTML view that joined every run of blanks and line break",
          utf8 (withJoinedBlanks (shareMail (runs).replace ("\n", " ").toStdString())),
          "-------- copy code below this line -------- <VNXBrevastoCE _preset_name=\"Mix From Tape\"",
          runs,
          nullptr,
          "Mix From Tape",
          { "runs of blanks", "\"Mix From Tape\" uncertain" } },
        { "a mail server's break and blank inside a run of blanks of the name",
          utf8 (withServerBreakInNameRun (shareMail (twoBlanks).toStdString(), "\r\n")),
          "_preset_name=\"Mix \r\n  From",
          twoBlanks,
          nullptr,
          "Mix From Tape",
          { "leave the name \"Mix From Tape\" uncertain" } },
        { "a PDF copy: a hard cut between a letter and a bracket inside the name, no hyphen there",
          utf8 (withPdfHyphens (mail (drums, Wrap::cut, 40).toStdString(), "\n", true)),
          "Drums (Room\n) +3, Bus-2\"",
          drums,
          nullptr,
          "Drums (Room ) +3, Bus-2",
          { "leave the name \"Drums (Room ) +3, Bus-2\" uncertain" } },
        { "the name's underscores taken by chat Markdown",
          warm.replace ("_preset_name=", "presetname="),
          "<VNXBrevastoCE presetname=\"Warm Bus",
          warm,
          nullptr,
          nullptr,
          { "The pasted state was applied, but no user preset was made: its name could not be read." } },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        ASSERT_TRUE (r.text.toStdString().find (r.shows) != std::string::npos) << r.text;

        auto expectedCode = r.code;
        if (r.dropped != nullptr)
        {
            auto element = juce::parseXML (r.code);
            for (const auto& name : juce::StringArray::fromTokens (r.dropped, false))
                element->removeAttribute (name);
            expectedCode = StateText::write (*element);
        }
        prompts.asked.clear();
        const auto expected = pasteIntoNewInstance (expectedCode);
        prompts.asked.clear();
        const auto pasted = pasteIntoNewInstance (r.text);

        EXPECT_EQ (pasted.first, expected.first);
        EXPECT_EQ (pasted.second.joinIntoString ("|"), juce::String (r.preset == nullptr ? "" : r.preset));

        if (r.notice.empty())
        {
            EXPECT_TRUE (prompts.asked.empty()) << prompts.asked.front().message;
            continue;
        }

        if (prompts.asked.size() != 1u)
        {
            ADD_FAILURE() << prompts.asked.size() << " notices";
            continue;
        }
        for (const auto* part : r.notice)
            EXPECT_TRUE (prompts.asked[0].message.contains (part)) << prompts.asked[0].message;
    }
}

namespace
{
/** code with the attribute name="from" given as name="to" instead; empty when code lacks it. */
juce::String withValue (const juce::String& code, const char* name, const char* from, const char* to)
{
    const auto was = " " + juce::String (name) + "=\"" + from + "\"";
    return code.contains (was) ? code.replace (was, " " + juce::String (name) + "=\"" + to + "\"") : juce::String();
}
} // namespace

// Hand edits of one value: out of the range this plug-in writes or in a form it
// never writes. Each is applied as the parser reads it and clamps it, and the
// notice names the parameter with the text read and the value applied; the same
// number written otherwise in plain decimals ("-38") is proof and pastes silently.
TEST_F (PasteTextMail, AHandEditedValueIsNamedWithWhatWasReadAndWhatWasApplied)
{
    // Every parameter kind: decibel, ratio, time, boolean, discrete, frequency.
    const auto sent = stateTextWith ("-38.0");
    const auto state = withValue (sent, "yingParam", "Off", "On");
    ASSERT_TRUE (state.isNotEmpty()) << sent;
    const auto code = SharePresetOverlay::buildShareCode (state, "Mine");

    struct Row
    {
        const char* name;
        const char* sent; // the value as the code holds it
        const char* edited; // the damage: the value as pasted
        const char* applied; // the value as the state then holds it
        const char* notice; // what the notice says of it; nullptr: none
    };

    const Row rows[] = {
        { "thresholdParam", "-38.0", "-200.0", "-50.0", "Threshold read \"-200.0\", applied -50.0 dB" },
        { "thresholdParam", "-38.0", "24.0", "0.0", "Threshold read \"24.0\", applied 0.0 dB" },
        { "thresholdParam", "-38.0", "-0x10", "-16.0", "Threshold read \"-0x10\", applied -16.0 dB" },
        { "thresholdParam", "-38.0", "-24,5", "-24.5", "Threshold read \"-24,5\", applied -24.5 dB" },
        { "thresholdParam", "-38.0", "-3.8e1", "-38.0", "Threshold read \"-3.8e1\", applied -38.0 dB" },
        { "thresholdParam", "-38.0", "-38.04", "-38.0", "Threshold read \"-38.04\", applied -38.0 dB" },
        { "peakCrestParam", "3.0", "-7.0", "Peak", "Peak Crest read \"-7.0\", applied Peak" },
        { "outGainParam", "0.0", "+6.0", "6.0", "Out Gain read \"+6.0\", applied 6.0 dB" },
        { "makeUpParam", "2.5", "2,5", "2.5", "Makeup read \"2,5\", applied 2.5 dB" },
        { "ratioParam", "3.0", "1000", "7.0", "Ratio read \"1000\", applied 7.0:1" },
        { "ratioParam", "3.0", "0.5", "1.1", "Ratio read \"0.5\", applied 1.1:1" },
        { "ratioParam", "3.0", "0x4", "4.0", "Ratio read \"0x4\", applied 4.0:1" },
        { "attackParam", "3.0", "3000", "250", "Attack read \"3000\", applied 250 ms" },
        { "attackParam", "3.0", "0.001", "0.02", "Attack read \"0.001\", applied 0.02 ms" },
        { "attackParam", "3.0", "2,5", "2.5", "Attack read \"2,5\", applied 2.5 ms" },
        { "releasePeakParam", "80", "5000", "2000", "Release Peak read \"5000\", applied 2.0 sec" },
        { "yingParam", "On", "2", "On", "Yin Active read \"2\", applied On" },
        { "yingParam", "On", "0.5", "On", "Yin Active read \"0.5\", applied On" },
        { "yangParam", "Off", "-1", "Off", "Yang Active read \"-1\", applied Off" },
        { "fdrTypeParam", "Shelf B", "7", "EL Curve", "FDR Type read \"7\", applied EL Curve" },
        { "fdrTypeParam", "Shelf B", "1.5", "Bell A", "FDR Type read \"1.5\", applied Bell A" },
        { "fdrTypeParam", "Shelf B", "0x1", "Shelf B", "FDR Type read \"0x1\", applied Shelf B" },
        { "keyHPFrequencyParam", "150", "20000", "500", "SC HP Freq read \"20000\", applied 500 Hz" },
        { "keyHPFrequencyParam", "150", "10", "25", "SC HP Freq read \"10\", applied 25 Hz" },
        { "keyHPFrequencyParam", "150", "0x96", "150", "SC HP Freq read \"0x96\", applied 150 Hz" },
        { "keyHPFrequencyParam", "150", "150,5", "151", "SC HP Freq read \"150,5\", applied 151 Hz" },
        // The same value in plain decimals, a text's case changed: proof, no notice.
        { "thresholdParam", "-38.0", "-38", "-38.0", nullptr },
        { "thresholdParam", "-38.0", "-38.00", "-38.0", nullptr },
        { "ratioParam", "3.0", "3", "3.0", nullptr },
        { "fdrTypeParam", "Shelf B", "2", "Bell A", nullptr },
        { "fdrTypeParam", "Shelf B", "shelf b", "Shelf B", nullptr },
        { "yingParam", "On", "1", "On", nullptr },
        { "keyStereoBalanceParam", "Center", "0.0", "Center", nullptr },
    };

    int silent = 0, named = 0;

    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.name) + "=\"" + r.edited + "\"");
        const auto text = withValue (code, r.name, r.sent, r.edited);
        ASSERT_TRUE (text.contains (juce::String (r.name) + "=\"" + r.edited + "\"")) << code;

        prompts.asked.clear();
        const auto expected = pasteIntoNewInstance (withValue (code, r.name, r.sent, r.applied));
        ASSERT_TRUE (prompts.asked.empty()) << prompts.asked.front().message;
        const auto pasted = pasteIntoNewInstance (text);

        EXPECT_EQ (pasted.first, expected.first);
        EXPECT_EQ (pasted.second, juce::StringArray ("Mine"));

        if (r.notice == nullptr)
        {
            EXPECT_TRUE (prompts.asked.empty()) << prompts.asked.front().message;
            continue;
        }

        const bool noticed = prompts.asked.size() == 1u && prompts.asked[0].message.contains (r.notice);
        ++(noticed ? named : silent);
        EXPECT_TRUE (noticed) << (prompts.asked.empty() ? juce::String ("no notice") : prompts.asked[0].message);
    }

    std::cout << "[ hand edits ] " << silent << " of " << silent + named << " pasted without naming the value\n";
    EXPECT_EQ (silent, 0);
    EXPECT_EQ (named, 26);
}

// An attribute name autocorrected into another parameter's ID gives that ID
// twice. Copies that differ prove neither: the instance keeps its own value and
// the notice names it with both texts, and, as before, the parameter whose
// attribute was lost. Copies that agree prove their value.
TEST_F (PasteTextMail, AnAttributeGivenTwiceIsNamedAndNeitherCopyWins)
{
    auto state = stateTextWith ("-38.0");
    state = withValue (state, "yingParam", "Off", "On");
    ASSERT_TRUE (state.isNotEmpty());
    const auto code = SharePresetOverlay::buildShareCode (state, "Mine");

    struct Row
    {
        const char* what;
        juce::String text;
        const char* shows; // the damage, in the text pasted
        const char* dropped; // attributes whose values the instance keeps, blank-separated
        const char* preset; // the user preset made, nullptr: none
        std::vector<const char*> notice; // texts of the notice
    };

    const Row rows[] = {
        { "yingParam autocorrected to yangParam",
          code.replace (" yingParam=", " yangParam="),
          "yangParam=\"On\" yangParam=\"Off\"",
          "yingParam yangParam",
          "Mine",
          { "lacks them (or their names in it are damaged): Yin Active.",
            "gives each more than once, with different values: Yang Active (\"On\", \"Off\")." } },
        { "maxGRParam autocorrected to maxGROnParam",
          code.replace (" maxGRParam=", " maxGROnParam="),
          "maxGROnParam=\"12.0\" maxGROnParam=\"Off\"",
          "maxGRParam maxGROnParam",
          "Mine",
          { "lacks them (or their names in it are damaged): Max GR.",
            "with different values: Max GR Enabled (\"12.0\", \"Off\")." } },
        { "yangParam autocorrected to yingParam, one copy unreadable",
          code.replace (" yangParam=\"Off\"", " yingParam=\"Of\""),
          "yingParam=\"On\" yingParam=\"Of\"",
          "yingParam yangParam",
          "Mine",
          { "lacks them", "Yang Active", "with different values: Yin Active (\"On\", \"Of\")." } },
        { "a value given twice in a row, the second edited by hand",
          code.replace (" ratioParam=\"3.0\"", " ratioParam=\"3.0\" ratioParam=\"4.0\""),
          "ratioParam=\"3.0\" ratioParam=\"4.0\"",
          "ratioParam",
          "Mine",
          { "with different values: Ratio (\"3.0\", \"4.0\")." } },
        { "two equal copies: the value is proven, only the lost one is named",
          code.replace (" yingParam=\"On\"", " yangParam=\"Off\""),
          "yangParam=\"Off\" yangParam=\"Off\"",
          "yingParam",
          "Mine",
          { "lacks them (or their names in it are damaged): Yin Active." } },
        { "the name given twice, differently",
          code.replace ("_preset_name=\"Mine\"", "_preset_name=\"Mine\" _preset_name=\"Mind\""),
          "_preset_name=\"Mine\" _preset_name=\"Mind\"",
          "",
          nullptr,
          { "The pasted state was applied, but no user preset was made: it gives its name more than once, "
            "differently: \"Mine\", \"Mind\"." } },
    };

    int silent = 0;

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        ASSERT_TRUE (r.text.contains (r.shows)) << r.text;

        auto element = juce::parseXML (code);
        for (const auto& name : juce::StringArray::fromTokens (r.dropped, false))
            element->removeAttribute (name);
        if (r.preset == nullptr)
            element->removeAttribute (StateText::presetNameAttribute);
        prompts.asked.clear();
        const auto expected = pasteIntoNewInstance (StateText::write (*element));
        prompts.asked.clear();
        const auto pasted = pasteIntoNewInstance (r.text);

        EXPECT_EQ (pasted.first, expected.first);
        EXPECT_EQ (pasted.second.joinIntoString ("|"), juce::String (r.preset == nullptr ? "" : r.preset));

        if (prompts.asked.size() != 1u)
        {
            ADD_FAILURE() << prompts.asked.size() << " notices";
            ++silent;
            continue;
        }
        bool all = true;
        for (const auto* part : r.notice)
        {
            all = all && prompts.asked[0].message.contains (part);
            EXPECT_TRUE (prompts.asked[0].message.contains (part)) << prompts.asked[0].message;
        }
        silent += all ? 0 : 1;
    }

    // More copies than damage gives: refused, nothing changed.
    prompts.asked.clear();
    const auto many = pasteIntoNewInstance (code.replace (
        " ratioParam=\"3.0\"",
        " ratioParam=\"1.5\" ratioParam=\"2.0\" ratioParam=\"3.0\" ratioParam=\"4.0\" ratioParam=\"5.0\""));
    ASSERT_EQ (prompts.asked.size(), 1u);
    EXPECT_EQ (
        prompts.asked[0].message,
        "The pasted text is not a state text of this plug-in. It gives ratioParam 5 times.\nNothing was changed.");
    EXPECT_TRUE (many.second.isEmpty());

    EXPECT_EQ (silent, 0);
    std::cout << "[ attributes given twice ] " << silent << " of " << std::size (rows)
              << " pasted without naming every parameter they could not prove\n";
}

// What this plug-in writes proves itself: every factory preset's share code and
// random states paste exactly and without a notice.
TEST_F (PasteTextMail, StatesThePlugInWritesPasteExactlyAndSilently)
{
    VantrellLabsBrevastoCEAudioProcessor source;
    edtest::TestEditor from (source);
    auto& manager = source.getPresetManager();
    const auto& params = manager.getParamManager();
    const auto readable = StateText::valueCheckFor (params);

    std::vector<juce::String> codes;
    for (int slot = 0; slot < params.numFactory; ++slot)
    {
        manager.selectPreset (slot);
        codes.push_back (SharePresetOverlay::buildShareCode (from.makeStateText(), "Factory " + juce::String (slot)));
    }

    std::mt19937 rng (52);
    for (const auto& code : randomShareCodes (rng, 2000, false))
        codes.push_back (code);

    for (size_t k = 0; k < codes.size(); ++k)
    {
        const auto pasted = StateText::read (codes[k], product, readable);
        ASSERT_NE (pasted.element, nullptr) << codes[k];
        EXPECT_TRUE (pasted.proves()) << codes[k] << "\n" << pasted.doubts.front().id;
        if (! pasted.proves())
            break;
    }

    // Through the editor: the same state, no notice.
    for (size_t k = 0; k < codes.size(); k += 97)
    {
        SCOPED_TRACE (codes[k]);
        prompts.asked.clear();
        const auto pasted = pasteIntoNewInstance (codes[k]);
        EXPECT_TRUE (prompts.asked.empty()) << prompts.asked.front().message;

        const auto sent = juce::parseXML (codes[k]), got = juce::parseXML (pasted.first);
        for (int i = 0; i < params.size(); ++i)
        {
            if (const auto& p = params.getParam (i); (p.getFlags() & Parameter::notRecalled) == 0)
            {
                EXPECT_EQ (got->getStringAttribute (p.getId()), sent->getStringAttribute (p.getId())) << p.getId();
            }
        }
    }
}

// The reader reads numbers as the writer writes them, whatever the process
// locale: under a decimal comma a share code still proves every value.
TEST (PasteText, ASharedStateReadsTheSameUnderADecimalCommaLocale)
{
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("pastelocale", "", false);
    ASSERT_TRUE (folder.createDirectory());
    const auto locale = folder.getChildFile ("de_DE.UTF-8");
    juce::ChildProcess localedef;
    if (localedef.start (juce::StringArray { "localedef", "-i", "de_DE", "-f", "UTF-8", locale.getFullPathName() }))
        localedef.waitForProcessToFinish (60000);
    if (! locale.isDirectory())
    {
        folder.deleteRecursively();
        GTEST_SKIP() << "no decimal-comma locale can be made here";
    }

    VantrellLabsBrevastoCEAudioProcessor p;
    const auto readable = StateText::valueCheckFor (p.getPresetManager().getParamManager());
    juce::XmlElement element (StateText::tagFor (product));
    p.getPresetManager().writeCurrentState (element);
    const auto code = StateText::write (element);
    ASSERT_TRUE (code.contains ("thresholdParam=\"0.0\"")) << code;

    const std::string previous = std::setlocale (LC_ALL, nullptr);
    setenv ("LOCPATH", folder.getFullPathName().toRawUTF8(), 1);
    const bool set = std::setlocale (LC_ALL, "de_DE.UTF-8") != nullptr;
    char buffer[8];
    std::snprintf (buffer, sizeof (buffer), "%.1f", 1.5);
    const auto pasted = StateText::read (code, product, readable);
    // The same number in other decimals, and another number: proof, and a value named.
    const auto sameNumber =
        StateText::read (code.replace ("thresholdParam=\"0.0\"", "thresholdParam=\"-0.00\""), product, readable);
    const auto edited =
        StateText::read (code.replace ("thresholdParam=\"0.0\"", "thresholdParam=\"-0.04\""), product, readable);
    std::setlocale (LC_ALL, previous.c_str());
    unsetenv ("LOCPATH");
    folder.deleteRecursively();

    ASSERT_TRUE (set);
    ASSERT_STREQ (buffer, "1,5") << "the locale was not in force";
    ASSERT_NE (pasted.element, nullptr) << pasted.error;
    EXPECT_EQ (pasted.keptValues.joinIntoString (" "), "");
    EXPECT_TRUE (pasted.proves());
    EXPECT_TRUE (sameNumber.proves()) << sameNumber.keptValues.joinIntoString (" ");
    ASSERT_EQ (edited.doubts.size(), 1u) << edited.keptValues.joinIntoString (" ");
    EXPECT_EQ (edited.doubts[0].kind, StateText::Doubt::valueChanged);
    EXPECT_EQ (edited.doubts[0].applied, "0.0 dB");
}

TEST_F (PasteTextMail, AReplyTypedAtAnyPointOfAQuotedCodeIsNeverReadIntoIt)
{
    VantrellLabsBrevastoCEAudioProcessor p;
    const auto& params = p.getPresetManager().getParamManager();
    const auto readable = StateText::valueCheckFor (params);
    juce::StringArray neverSet;
    for (int i = 0; i < params.size(); ++i)
        if ((params.getParam (i).getFlags() & Parameter::notRecalled) != 0)
            neverSet.add (params.getParam (i).getId());

    const auto code = SharePresetOverlay::buildShareCode (stateTextWith ("-25.0"), "Warm Bus Two");
    const auto sent = StateText::read (code, product, readable);
    const std::pair<const char*, Wrap> layouts[] = { { "one line", Wrap::cut },
                                                     { "hard cut at 76", Wrap::cutStripped } };

    for (const auto& [layoutName, how] : layouts)
        for (const auto* reply : { "4", "+1", "-", "Yes" })
            for (const auto gap : { Gap::blankLines, Gap::quotedBlankLines, Gap::none })
            {
                const auto quoted =
                    "On Tue, Mia wrote:\n"
                    + prefixed (
                        wrapped (shareMail (code), how, how == Wrap::cut ? 1 << 20 : 76, "\n", "").toStdString(), "> ");
                int pastes = 0, silent = 0, refused = 0, noticed = 0, failures = 0;

                for (const bool lineEnds : { false, true })
                    for (const auto point : replyPoints (quoted, "> ", lineEnds))
                    {
                        const auto text = withReply (quoted, point, "> ", reply, gap, "\n");
                        const auto pasted = StateText::read (juce::String (text), product, readable);
                        const auto outcome = judge (sent, pasted, false, neverSet);
                        ++pastes;
                        noticed += outcome == Outcome::noticed ? 1 : 0;
                        silent += outcome == Outcome::silent ? 1 : 0;
                        refused += outcome == Outcome::refused ? 1 : 0;
                        if ((outcome == Outcome::silent || outcome == Outcome::refused) && ++failures <= 2)
                            ADD_FAILURE()
                                << layoutName << ", reply " << reply << ": "
                                << (outcome == Outcome::refused ? pasted.error : juce::String ("silent")) << "\n"
                                << text;
                    }

                EXPECT_EQ (silent, 0) << layoutName << ", reply " << reply;
                EXPECT_EQ (refused, 0) << layoutName << ", reply " << reply;
                const char* const gapNames[] = { "", " between blank lines", " between quoted blank lines" };
                std::cout << layoutName << ", reply \"" << reply << "\"" << gapNames[(int) gap] << ": " << silent
                          << " of " << pastes << " pastes changed something in silence, " << refused << " refused, "
                          << noticed << " had a notice\n";
            }
}

TEST_F (PasteTextMail, RepliesInAQuotedCodeAndChatAndHtmlCopiesPasteTheCodeOrSayWhatStoppedTheReading)
{
    const auto code = SharePresetOverlay::buildShareCode (stateTextWith ("-25.0"), "Warm Bus Two");
    const auto quoted = [] (const juce::String& text, int width) {
        return "On Tue, Mia wrote:\n"
               + prefixed (wrapped (text, Wrap::cutStripped, width, "\n", "").toStdString(), "> ");
    };
    // A reply typed at the first point of the quoted code after marker, or at the end of its first line.
    const auto replyAt = [] (const std::string& text, const std::string& marker, const char* reply, bool blanks)
    {
        const auto point = marker.empty() ? replyPoints (text, "> ", true).front() : text.find (marker) + marker.size();
        return juce::String (withReply (text, point, "> ", reply, blanks ? Gap::blankLines : Gap::none, "\n"));
    };
    const auto oneLine = quoted (shareMail (code), 1 << 20);
    // Hard cuts whose first line of the code ends inside the name's attribute, or inside the threshold.
    const auto cutInName = quoted (code, code.indexOf ("_preset_") + 8);
    const auto cutInThreshold = quoted (code, code.indexOf ("\"-2") + 3);
    const auto requoted =
        "On Wed, John wrote:\n"
        + prefixed (wrapped ("On Tue, Mia wrote:\n> "
                                 + wrapped (shareMail (code), Wrap::words, 76, "\n", "").replace ("\n", "\n> "),
                             Wrap::words,
                             60,
                             "\n",
                             "")
                        .toStdString(),
                    "> ");
    const auto html = wrapped (shareMail (code), Wrap::words, 60, "\n", "");
    const std::string irc = prefixed (wrapped (code, Wrap::words, 60, "\n", "").toStdString(), "[10:12] <mia> ");
    const std::string formatted =
        code.replace (" ratioParam=", " <b>ratioParam=").replace ("\"/>", "\"</b>/>").toStdString();

    struct Row
    {
        const char* what;
        juce::String text;
        std::string shows; // the damage, in the text pasted
        const char* preset; // the user preset made; nullptr: the paste is refused
        juce::StringArray notice = {}; // the notice's lines; empty: none
    };

    const Row rows[] = {
        { "a reply typed into the threshold of a quoted code, blank lines around it",
          replyAt (oneLine, "thresholdParam=\"-", "4", true),
          "thresholdParam=\"-\n\n4\n\n> 25.0\"",
          "Warm Bus Two" },
        { "the same reply without blank lines",
          replyAt (oneLine, "thresholdParam=\"-", "4", false),
          "thresholdParam=\"-\n4\n> 25.0\"",
          "Warm Bus Two",
          { "The pasted state was applied and saved as a user preset. Its name is \"Warm Bus Two\".",
            "The line \"4\" between the quoted lines of the pasted code may be a reply or part of the code: it was "
            "left out as a reply. Applied: Threshold -25.0; with the line: Threshold -425.0. Please check it." } },
        { "a reply \"Yes\" between whole lines of a hard cut, in the name's attribute, blank lines around it",
          replyAt (cutInName, "", "Yes", true),
          "_preset_\n\nYes\n\n> name=",
          "Warm Bus Two" },
        { "the same reply without blank lines",
          replyAt (cutInName, "", "Yes", false),
          "_preset_\nYes\n> name=",
          "Warm Bus Two" },
        { "a reply \"4\" between whole lines of a hard cut, in the threshold, without blank lines",
          replyAt (cutInThreshold, "", "4", false),
          "thresholdParam=\"-2\n4\n> 5.0\"",
          "Warm Bus Two",
          { "The pasted state was applied and saved as a user preset. Its name is \"Warm Bus Two\".",
            "The line \"4\" between the quoted lines of the pasted code may be a reply or part of the code: it was "
            "left out as a reply. Applied: Threshold -25.0; with the line: Threshold -245.0. Please check it." } },
        { "a quoted reply wrapped again, then quoted again",
          requoted,
          "\n> > <VNXBrevastoCE _preset_name=\"Warm Bus Two\"\n> thresholdParam=",
          "Warm Bus Two" },
        { "HTML line breaks", html.replace ("\n", "<br>"), "<br><VNXBrevastoCE", "Warm Bus Two" },
        { "HTML line breaks, each before a line break",
          html.replace ("\n", "<br />\r\n"),
          "<br />\r\n<VNX",
          "Warm Bus Two" },
        { "&nbsp; for every blank",
          shareMail (code).replace (" ", "&nbsp;"),
          "<VNXBrevastoCE&nbsp;_preset_name",
          "Warm Bus Two" },
        { "a chat log's lines", juce::String (irc), "\n[10:12] <mia> ", "Warm Bus Two" },
        { "an HTML tag inside the code's tag",
          juce::String (formatted),
          " <b>ratioParam=",
          nullptr,
          { "The pasted text is not a state text of this plug-in. Its VNXBrevastoCE element is broken by an HTML tag "
            "(\"<b>\"), which a state text never holds.",
            "Nothing was changed." } },
        { "a quoted code that goes on in an older message's quote",
          juce::String ("> " + code.toStdString()).replace (" ratioParam=", "\n>> ratioParam="),
          "\n>> ratioParam=",
          nullptr,
          { "The pasted text is not a state text of this plug-in. Its VNXBrevastoCE element starts in a quoted line "
            "and goes on in lines of another quote level (\">>\"), which cannot be read as its own.",
            "Nothing was changed." } },
    };

    prompts.asked.clear();
    const auto expected = pasteIntoNewInstance (code);
    ASSERT_TRUE (prompts.asked.empty());

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        EXPECT_TRUE (r.text.toStdString().find (r.shows) != std::string::npos) << r.text;

        prompts.asked.clear();
        const auto pasted = pasteIntoNewInstance (r.text);

        if (r.preset == nullptr)
        {
            EXPECT_TRUE (pasted.second.isEmpty());
            EXPECT_NE (pasted.first, expected.first);
        }
        else
        {
            EXPECT_EQ (pasted.first, expected.first);
            EXPECT_EQ (pasted.second.joinIntoString ("|"), r.preset);
        }

        if (r.notice.isEmpty())
        {
            EXPECT_TRUE (prompts.asked.empty()) << prompts.asked.front().message;
            continue;
        }
        ASSERT_EQ (prompts.asked.size(), 1u);
        EXPECT_EQ (prompts.asked[0].message, r.notice.joinIntoString ("\n"));
    }
}
