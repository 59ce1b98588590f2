// Pasted text as the X11 clipboard hands it over: a juce::String made from
// unchecked bytes. Every hostile row ends in its refusal; the seeded mutation
// loop reads thousands of damaged state texts (run under AddressSanitizer too).

#include "editor/StateText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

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
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        const auto pasted = StateText::read (clipboardText (r.bytes), product);

        if (r.error == nullptr)
        {
            ASSERT_NE (pasted.element, nullptr) << pasted.error;
            EXPECT_EQ (pasted.element->getStringAttribute ("thresholdParam"), "-30.0");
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
    const char* const pieces[] = { "<",   ">",  "/>", "<a>",  "\"",       "'",    "=",   "&",
                                   "&#x", "<!", "<?", "\xc3", "\xe2\x82", "\xf0", "\xff" };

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
