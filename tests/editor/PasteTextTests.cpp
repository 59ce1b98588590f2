// Pasted text as the X11 clipboard hands it over: a juce::String made from
// unchecked bytes. Every hostile row ends in its refusal; the seeded mutation
// loop reads thousands of damaged state texts (run under AddressSanitizer too).
// Share e-mails that a mail client wrapped (cut, word-wrapped, flowed,
// indented) paste into a real editor as the unwrapped code does.

#include "editor/ProductEditorSupport.h"
#include "editor/StateText.h"
#include "overlays/SharePresetOverlay.h"
#include "platform/PromptRecorder.h"

#include <gtest/gtest.h>

#include <random>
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
          "not a state text of this plug-in." },
        { "wrapped, still broken once joined",
          "<VNXBrevastoCE thresh\r\nold Param=\"-30.0\"/>",
          "not a state text of this plug-in." },
        { "wrapped, no state element", "thresholdParam=\r\n\"-30.0\"", "no plug-in state" },
        { "wrapped, invalid UTF-8", "<VNXBrevastoCE thresh\r\noldParam=\"-30.0\xc3\"/>", "not UTF-8" },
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

TEST (PasteText, MutatedClipboardTextsAreReadOrRefused)
{
    std::mt19937 rng (25);
    const char* const pieces[] = { "<",  ">",  "/>",   "<a>",      "\"",   "'",    "=",    "&",    "&#x",
                                   "<!", "<?", "\xc3", "\xe2\x82", "\xf0", "\xff", "\r\n", "\n  ", "\r" };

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

    int folders = 0;
    guitest::PromptRecorder prompts;
    UserPrompts::ScopedOverride promptsOverride { prompts };
};

enum class Wrap
{
    cut, // every line cut into pieces of width characters
    words, // at the last space that fits, the space replaced by the break
    flowed // at the last space that fits, the space kept at the end of the line
};

/** text as a mail client wraps it at width: each line after a break starts
    with indent. A word longer than the line starts a line of its own and is
    cut at width, except in a flowed text, which leaves it whole. */
juce::String wrapped (const juce::String& text, Wrap how, int width, const char* newLine, const char* indent)
{
    juce::StringArray lines;
    lines.addLines (text);
    juce::StringArray out;

    for (const auto& line : lines)
    {
        juce::StringArray pieces;

        if (how == Wrap::cut)
        {
            for (auto rest = line; pieces.isEmpty() || rest.isNotEmpty(); rest = rest.substring (width))
                pieces.add (rest.substring (0, width));
        }
        else
        {
            juce::StringArray words;
            words.addTokens (line, " ", {});
            juce::String current;

            for (int w = 0; w < words.size(); ++w)
            {
                auto word = words[w];
                const auto soft = how == Wrap::flowed ? 1 : 0; // a flowed line's trailing space

                if (w > 0 && current.length() + 1 + word.length() + soft <= width)
                {
                    current << " " << word;
                    continue;
                }

                if (w > 0)
                    pieces.add (current + (how == Wrap::flowed ? " " : ""));

                for (; how == Wrap::words && word.length() > width; word = word.substring (width))
                    pieces.add (word.substring (0, width));

                current = word;
            }

            pieces.add (current);
        }

        out.add (pieces.joinIntoString (juce::String (newLine) + indent));
    }

    return out.joinIntoString (newLine);
}
} // namespace

TEST_F (PasteTextMail, ShareCodesWrappedByAMailClientPasteAsTheUnwrappedCode)
{
    using namespace ParameterTable;
    // Its length makes the word wraps below break inside the values with spaces.
    const juce::String presetName ("Warm Bus Two Lead Vocals");
    juce::String code;
    {
        VantrellLabsBrevastoCEAudioProcessor source;
        edtest::TestEditor from (source);
        const std::pair<int, const char*> settings[] = {
            { thresholdParam, "-31.5" },     { ratioParam, "3.0" },
            { attackParam, "3.0" },          { fdrTypeParam, "Shelf B" },
            { inertiaParam, "Inv Inertia" }, { dryMixModeParam, "Dry Wet" },
            { makeUpParam, "2.5" },          { modeParam, "Sum" },
        };
        for (auto [index, text] : settings)
        {
            float position = 0.0f;
            ASSERT_TRUE (source.getParam (index).parseNormalised (text, position)) << text;
            source.setParameterFromUi (index, position);
        }
        code = SharePresetOverlay::buildShareCode (from.makeStateText(), presetName);
    }
    ASSERT_TRUE (code.contains ("\"Shelf B\""));

    // The share e-mail's body, as the share dialog writes it.
    const auto mail = "This e-mail contains a VNX Brevasto CE Preset. To load it, just copy and paste the code below "
                      "into a VNX Brevasto CE instance.\n\n-------- copy code below this line --------\n\n"
                      + code + "\n\n-------- copy code above this line --------\n\n\n";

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
        const char* const names[] = { "cut", "words", "flowed" };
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
        { "unreadable either way", // as without the value check
          { "<VNXBrevastoCE", "fdrTypeParam=\"Shelf", "Q\"/>" },
          { { "fdrTypeParam", "ShelfQ" } } },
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
