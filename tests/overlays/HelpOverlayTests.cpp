// The hover help: where the texts come from and which wins, hostile user help
// files, the hover state machine with scripted mouse input, the tip's
// placement against a fixed display list, and the tip's drawing.

#include "platform/PlatformTestSupport.h"
#include "overlays/HelpTestSupport.h"
#include "platform/PromptRecorder.h"

#include <sys/stat.h>

using helptest::FakeHoverInput;
using helptest::FixedDisplays;

namespace
{
// Builds overlays whose mouse, displays and message boxes are under the test's control. A test
// first writes the user help file if it needs one, then creates an overlay, and then either looks
// an id up directly or changes the scripted input and calls timerCallback() by hand. The overlay
// is given pointers to the fixture's members; a test's overlay is a local of the test body, so it
// is gone before they are.
class HelpOverlay : public edtest::EditorFixture
{
protected:
    HelpOverlay()
    {
        if (! editorTestsHaveDisplay)
            return;
    }

    // The overlay has read this file by the time it is constructed, so a test must write it before
    // makeOverlay() or its own DynamicHelpOverlay.
    juce::File userFile() const { return folder.getChildFile (DynamicHelpOverlay::userHelpFileName); }

    /** A new overlay (its timer stopped) with the scripted input, in a 734 x 358 editor at the origin. */
    std::unique_ptr<DynamicHelpOverlay> makeOverlay()
    {
        // Constructing reads the user help file. A problem found there is reported only when the
        // overlay is added to a parent, so a box caused by the file is already in prompts when
        // this method returns.
        auto o = std::make_unique<DynamicHelpOverlay>();
        // With the timer stopped, ticks happen only where a test calls timerCallback(), which
        // makes the tick counts in the hover tests exact.
        o->stopTimer();
        o->input = &input;
        o->tip.displays = &displays;
        // The editor gets its size first because the overlay copies its local bounds. The width of
        // 734 also fixes the tip's base width at 305, a number the tests below rely on.
        editor.setBounds (0, 0, 734, 358);
        o->setBounds (editor.getLocalBounds());
        editor.addAndMakeVisible (*o);
        return o;
    }

    /** Looks one id up as the current area. */
    static void lookUp (DynamicHelpOverlay& o, const juce::String& id, int placement = 0)
    {
        // Clearing first makes the area added next the only one, so its index is 0 and the line
        // that sets currentArea and shownArea can name it. The hover delay is bypassed:
        // lookupHelpText() runs straight away for that index.
        o.clearHelpAreas();
        o.addHelpArea ({ 300, 100, 40, 20 }, id, placement, -1);
        o.currentArea = o.shownArea = 0;
        o.lookupHelpText();
    }

    // The recorder must be declared before the override that refers to it. Members are destroyed
    // in reverse order, so the override ends while the recorder still exists.
    guitest::PromptRecorder prompts;
    UserPrompts::ScopedOverride promptOverride { prompts };
    FakeHoverInput input;
    FixedDisplays displays { { 0, 0, 1920, 1080 } };
    juce::Component editor;
};

// GTEST_SKIP returns from the function it stands in, so this has to be used directly in the test
// body, before anything that needs a window. The HelpTip tests further down do not use it.
#define NEEDS_DISPLAY()           \
    if (! editorTestsHaveDisplay) \
    GTEST_SKIP() << "no display"
} // namespace

//==============================================================================
TEST_F (HelpOverlay, HelpLookupTable)
{
    // Taken together the rows pin the search order: the user file's JSON, the embedded JSON, the
    // common document, then the product document. A JSON entry that is an object ends the search
    // even when it is incomplete, so a missing title gives "Error: title" and not the document's
    // title. An entry of another kind, or a key in another case, falls through to the documents.
    NEEDS_DISPLAY();

    struct Row
    {
        const char* name;
        const char* product; // entries of the product document ("" keeps the embedded one)
        const char* common; // entries of the common document ("" keeps the embedded one)
        const char* embeddedJson;
        const char* userJson;
        const char* id;
        const char* title; // nullptr: the tip keeps what it had
        // With a title set, nullptr here only asks that the text is no longer the old one. Rows
        // that fall back to the embedded documents use it, so the test does not depend on their
        // wording.
        const char* description;
    };

    // Rows about the product document also replace the common one with an unrelated entry "y". The
    // common document is searched first, so its own entries could otherwise answer for the id
    // under test.
    const Row rows[] = {
        { "embedded product document",
          "",
          "",
          "",
          "",
          "outGain",
          "Output gain",
          "Controls the compressor's output gain without affecting the balance between compressed and dry mix signals." },
        { "embedded common document",
          "",
          "",
          "",
          "",
          "abStates",
          "A/B States",
          "A/B allows to switch between two parameter states, i.e. quickly compare alternative control settings.\r\n\r\n"
          "A>B or B<A copies one state to another." },
        { "common document wins",
          "<x title=\"P\"><![CDATA[p]]></x>",
          "<x title=\"C\"><![CDATA[c]]></x>",
          "",
          "",
          "x",
          "C",
          "c" },
        { "tag case ignored",
          "<Knee title=\"K\"><![CDATA[k]]></Knee>",
          "<y title=\"Y\"><![CDATA[y]]></y>",
          "",
          "",
          "kNEE",
          "K",
          "k" },
        { "missing title attribute",
          "<x><![CDATA[d]]></x>",
          "<y title=\"Y\"><![CDATA[y]]></y>",
          "",
          "",
          "x",
          "Warning: Missing headline",
          "d" },
        { "title attribute case matters",
          "<x Title=\"T\"><![CDATA[d]]></x>",
          "<y title=\"Y\"><![CDATA[y]]></y>",
          "",
          "",
          "x",
          "Warning: Missing headline",
          "d" },
        { "empty title leaves the tip",
          "<x title=\"\"><![CDATA[d]]></x>",
          "<y title=\"Y\"><![CDATA[y]]></y>",
          "",
          "",
          "x",
          nullptr,
          nullptr },
        { "unknown id leaves the tip", "", "", "", "", "nothing", nullptr, nullptr },
        { "empty id leaves the tip", "", "", "", "", "", nullptr, nullptr },
        { "json without title",
          "",
          "",
          "",
          R"({"help":{"threshold":{"description":"D"}}})",
          "threshold",
          "Error: title",
          "D" },
        { "json without description",
          "",
          "",
          "",
          R"({"help":{"threshold":{"title":"T"}}})",
          "threshold",
          "T",
          "Error: description" },
        { "json property case matters",
          "",
          "",
          "",
          R"({"help":{"Threshold":{"title":"T","description":"D"}}})",
          "threshold",
          "Threshold",
          nullptr },
        { "json entry that is text", "", "", "", R"({"help":{"threshold":"T"}})", "threshold", "Threshold", nullptr },
        { "json help that is an array",
          "",
          "",
          "",
          R"({"help":[{"threshold":{"title":"T"}}]})",
          "threshold",
          "Threshold",
          nullptr },
        { "json top level array",
          "",
          "",
          "",
          R"([{"help":{"threshold":{"title":"T"}}}])",
          "threshold",
          "Threshold",
          nullptr },
        { "json values shown as text",
          "",
          "",
          "",
          R"({"help":{"threshold":{"title":5,"description":{"a":[1]}}}})",
          "threshold",
          "5",
          R"({"a": [1]})" },
        { "markup stays text",
          "",
          "",
          "",
          R"({"help":{"threshold":{"title":"<b>T</b>","description":"\t a\r\n "}}})",
          "threshold",
          "<b>T</b>",
          "\t a\r\n " },
        { "user file over embedded json",
          "",
          "",
          R"({"help":{"threshold":{"title":"E","description":"e"},"ratio":{"title":"R","description":"r"}}})",
          R"({"help":{"threshold":{"title":"U","description":"u"}}})",
          "threshold",
          "U",
          "u" },
        { "embedded json over the documents",
          "",
          "",
          R"({"help":{"threshold":{"title":"E","description":"e"},"ratio":{"title":"R","description":"r"}}})",
          R"({"help":{"threshold":{"title":"U","description":"u"}}})",
          "ratio",
          "R",
          "r" },
    };

    auto o = makeOverlay();
    // The embedded documents are taken out of the overlay and kept as masters. The loop installs a
    // copy of them or a row's own document, so nothing a row installs reaches the next one.
    const auto product = std::move (o->helpRoot);
    const auto common = std::move (o->defaultHelpRoot);

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        o->helpRoot = juce::String (r.product).isEmpty() ? std::make_unique<juce::XmlElement> (*product)
                                                         : helptest::xmlRoot (r.product);
        o->defaultHelpRoot = juce::String (r.common).isEmpty() ? std::make_unique<juce::XmlElement> (*common)
                                                               : helptest::xmlRoot (r.common);
        o->helpJson = helptest::json (r.embeddedJson);
        o->userHelpJson = helptest::json (r.userJson);

        // Known old contents and a hidden tip let the rows without a title prove that a failed
        // lookup touches neither the texts nor the visibility.
        o->tip.title = "before";
        o->tip.descriptionEditor.setText ("before text");
        o->tip.setVisible (false);

        lookUp (*o, r.id);

        // An unknown id, an empty id and an empty title attribute end here: the lookup must leave
        // the tip exactly as it was, still hidden.
        if (r.title == nullptr)
        {
            EXPECT_EQ (o->tip.title, "before");
            EXPECT_EQ (o->tip.descriptionEditor.getText(), "before text");
            EXPECT_FALSE (o->tip.isVisible());
            continue;
        }

        EXPECT_EQ (o->tip.title, r.title);
        // The text editor keeps line breaks as "\n".
        if (r.description != nullptr)
        {
            EXPECT_EQ (o->tip.descriptionEditor.getText(),
                       juce::String::fromUTF8 (r.description).replace ("\r\n", "\n"));
        }
        else
        {
            // The text came from an embedded document whose wording is not fixed here, so it is
            // enough that the old text was replaced.
            EXPECT_NE (o->tip.descriptionEditor.getText(), "before text");
        }
        EXPECT_TRUE (o->tip.isVisible());
        EXPECT_TRUE (o->tip.descriptionEditor.isVisible());
    }
}

TEST_F (HelpOverlay, LookupSizesTheDescriptionAndBlindTitlesAreTransparent)
{
    NEEDS_DISPLAY();

    auto o = makeOverlay(); // 734 wide: base width 305
    EXPECT_EQ (o->tip.baseWidth, 305);
    // Only "blind" is in the user JSON; "outGain" and "ratio" still come from the embedded
    // documents.
    o->userHelpJson = helptest::json (R"({"help":{"blind":{"title":"*BLIND*","description":"x"}}})");

    for (float s : { 1.0f, 1.25f, 1.5f })
    {
        // The scale is set before the lookup because the lookup measures the wrapped text with the
        // scaled font and width.
        o->setScale (s);
        lookUp (*o, "outGain");
        // The cast cuts the fraction off: 287 at scale 1.0, 359 at 1.25 (from 359.375) and 431 at
        // 1.5 (from 431.25).
        const int w = (int) (287.5f * s);
        EXPECT_EQ (o->tip.descriptionEditor.getWidth(), w) << s;
        EXPECT_EQ (o->tip.descriptionEditor.getHeight(), o->tip.descriptionEditor.getTextHeight() + 2);
        // More than two font heights shows that the long text was wrapped and not measured as a
        // single line. The font height is rounded to the nearest whole number: 14, 18 and 21 for
        // the three scales.
        EXPECT_GT (o->tip.descriptionEditor.getHeight(), (int) (std::floor (14.0f * s + 0.5f)) * 2) << s;
        EXPECT_EQ (o->tip.descriptionEditor.getFont().getHeight(), std::floor (14.0f * s + 0.5f)) << s;

        // The tip's component is larger than the bubble by this margin on each side, 14, 18 or 21
        // pixels, which leaves room for the pointer and the shadow. The editor sits at the origin,
        // so the body's local coordinates equal screen coordinates and can be compared with the
        // tip's bounds directly.
        const int m = (int) (14.5f * s);
        const auto body = o->tip.layoutForArea();
        EXPECT_EQ (o->tip.getBounds(), body.expanded (m)) << s;
        EXPECT_EQ (o->tip.getAlpha(), 1.0f);
    }

    lookUp (*o, "blind");
    EXPECT_TRUE (o->tip.isVisible());
    // A "*BLIND*" title hides the tip through its alpha alone. It still counts as visible and has
    // a size, so a test of isVisible() cannot tell the two cases apart, and the next ordinary
    // lookup has to set the alpha back to 1.
    EXPECT_EQ (o->tip.getAlpha(), 0.0f);
    EXPECT_GT (o->tip.getWidth(), 0);

    lookUp (*o, "ratio");
    EXPECT_EQ (o->tip.getAlpha(), 1.0f);

    // A resize (the editor's layout) sets the base width and forgets the areas.
    o->setSize (1000, 400);
    EXPECT_EQ (o->tip.baseWidth, 360);
    // -1 stands for no area. The indices must not survive a resize because they refer to areas of
    // the old layout. The tip itself is left visible.
    EXPECT_EQ (o->currentArea, -1);
    EXPECT_EQ (o->shownArea, -1);
    EXPECT_TRUE (o->tip.isVisible());
}

//==============================================================================
TEST_F (HelpOverlay, AHugeDescriptionIsCutToTheDisplay)
{
    NEEDS_DISPLAY();

    auto o = makeOverlay();
    // The doubled backslash puts the two characters \n into the JSON text, which its parser turns
    // into a line break, so the description has 5000 lines.
    o->userHelpJson = helptest::json (R"({"help":{"huge":{"title":"Huge","description":")"
                                      + juce::String::repeatedString ("line\\n", 5000) + "\"}}}");

    // Below, above and below the centre line. The last one is left out of the containment check
    // because that placement is never moved to fit the display; only its height is limited.
    for (int placement : { 0, 2, 4 })
    {
        lookUp (*o, "huge", placement);
        EXPECT_EQ (o->tip.descriptionEditor.getHeight(), o->tip.maxDescriptionHeight());
        EXPECT_LT (o->tip.descriptionEditor.getHeight(), o->tip.descriptionEditor.getTextHeight());
        EXPECT_LE (o->tip.getHeight(), 1080) << placement;
        if (placement != 4)
        {
            // The outer 14 pixels are the margin at scale 1.0. They may leave the display, the
            // body inside them may not.
            EXPECT_TRUE (juce::Rectangle<int> (0, 0, 1920, 1080).contains (o->tip.getBounds().reduced (14)))
                << placement;
        }
    }
}

TEST_F (HelpOverlay, HostileUserFiles)
{
    // A refused file must give one message box, leave userHelpJson void and let help work from the
    // embedded sources. Neither an empty file nor a folder of that name counts as an error: both
    // fall back without a box.
    NEEDS_DISPLAY();

    struct Row
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        const char* errorPart; // nullptr: no message box
        // "U" means the user file was read; "Threshold" is the title of the embedded document and
        // shows the fallback.
        const char* thresholdTitle; // what the user file leaves for "threshold"
    };

    // The inner function keeps only the pointer, which stays valid because the rows pass string
    // literals.
    auto writeText = [] (const char* text) { return [text] (const juce::File& f) { f.replaceWithText (text); }; };

    // The enclosing object is a level of its own, so nested (31) reaches 32 levels and is read,
    // while nested (32) reaches 33 and is refused. The "threshold" entry shows which of the two
    // happened.
    auto nested = [] (int depth)
    {
        return [depth] (const juce::File& f)
        {
            juce::String s;
            s << juce::String::repeatedString ("[", depth) << juce::String::repeatedString ("]", depth);
            f.replaceWithText (R"({"help":{"threshold":{"title":"U"}},"x":)" + s + "}");
        };
    };

    const Row rows[] = {
        { "valid file", writeText (R"({"help":{"threshold":{"title":"U","description":"u"}}})"), nullptr, "U" },
        { "empty file", writeText (""), nullptr, "Threshold" },
        { "syntax error", writeText ("{\n  \"help\": {\"threshold\": }\n}"), "2:", "Threshold" },
        { "100000 nested brackets",
          [] (const juce::File& f) { f.replaceWithText (juce::String::repeatedString ("[", 100000)); },
          "1:33: error: nested deeper than 32 levels",
          "Threshold" },
        { "brackets inside strings do not count",
          writeText (
              R"({"help":{"threshold":{"title":"U","description":"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"{{"}}})"),
          nullptr,
          "U" },
        { "32 levels are read", nested (31), nullptr, "U" },
        { "33 levels are refused", nested (32), "nested deeper than 32", "Threshold" },
        { "not UTF-8",
          [] (const juce::File& f) { f.replaceWithData ("{\"help\":\xff\xfe}", 11); },
          "not UTF-8",
          "Threshold" },
        { "zero byte",
          [] (const juce::File& f) { f.replaceWithData ("{\"help\":\0}", 10); },
          "not UTF-8",
          "Threshold" },
        { "byte order mark",
          [] (const juce::File& f)
          {
              // The array form gives sizeof the text's length plus the terminator, which is taken
              // off again when writing. The mark must be skipped before parsing, without a
              // message.
              const char text[] = "\xef\xbb\xbf{\"help\":{\"threshold\":{\"title\":\"U\"}}}";
              f.replaceWithData (text, sizeof (text) - 1);
          },
          nullptr,
          "U" },
        { "2 MiB",
          [] (const juce::File& f)
          {
              // 2u << 20 is 2097152 bytes, twice the limit of 1048576. The content is only spaces,
              // so the size alone can be the reason for refusing it.
              juce::MemoryBlock m (2u << 20, false);
              m.fillWith ((juce::uint8) ' ');
              f.replaceWithData (m.getData(), m.getSize());
          },
          "larger than 1048576 bytes",
          "Threshold" },
        { "folder of that name", [] (const juce::File& f) { f.createDirectory(); }, nullptr, "Threshold" },
        { "single quotes hiding a double quote",
          [] (const juce::File& f) { f.replaceWithText ("['\"'," + juce::String::repeatedString ("[", 100000)); },
          "1:37: error: nested deeper than 32 levels",
          "Threshold" },
        { "invalid UTF-8 at the end",
          [] (const juce::File& f) { f.replaceWithData ("{\"help\":{}}\xe2\x82", 13); },
          "not UTF-8",
          "Threshold" },
        { "1,001 keys in one object",
          [] (const juce::File& f)
          {
              // "threshold" is the first key of the "help" object and the loop adds 1000 more,
              // which makes 1001, one above the limit. The content is valid JSON otherwise.
              juce::String s ("{\"help\":{\"threshold\":{\"title\":\"U\"}");
              for (int i = 0; i < 1000; ++i)
                  s << ",\"k" << i << "\":1";
              f.replaceWithText (s + "}}");
          },
          "more than 1000 keys in one object",
          "Threshold" },
        { "FIFO",
          [] (const juce::File& f) { ::mkfifo (f.getFullPathName().toRawUTF8(), 0600); },
          "error: the file is not a regular file",
          "Threshold" },
        { "link to /dev/zero",
          [] (const juce::File& f) { juce::File ("/dev/zero").createSymbolicLink (f, true); },
          "error: the file is not a regular file",
          "Threshold" },
    };

    // Two rows pin the error column. With brackets only, the 33rd level opens at column 33. In the
    // row with single quotes, one bracket comes first, the quoted part and comma end at column 5,
    // and level 2 starts at column 6, so level 33 is at column 37. A scan that took the double
    // quote inside the single quotes for the start of a string would miss those brackets.
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        // Clears what the previous row left, which may be a folder, a FIFO or a link and not a
        // plain file.
        userFile().deleteRecursively();
        r.make (userFile());
        // Emptied before the overlay is made, because adding it to the editor inside makeOverlay()
        // is what asks.
        prompts.asked.clear();
        juce::MemoryBlock before;
        // The test must not read the special files itself: opening a FIFO for reading waits for a
        // writer, and /dev/zero has no end. A FIFO is recognised by the row's name, since
        // existsAsFile() does not tell it from a plain file.
        if (userFile().existsAsFile() && ! userFile().isSymbolicLink() && juce::String (r.name) != "FIFO")
            userFile().loadFileAsData (before);

        auto o = makeOverlay();

        // The file is only read.
        if (! before.isEmpty())
        {
            juce::MemoryBlock after;
            userFile().loadFileAsData (after);
            EXPECT_TRUE (after == before);
        }

        if (r.errorPart == nullptr)
        {
            EXPECT_TRUE (prompts.asked.empty());
        }
        else
        {
            // An ASSERT and not an EXPECT, since the following lines index the first entry and
            // would read past the end of an empty list.
            ASSERT_EQ (prompts.asked.size(), 1u);
            EXPECT_EQ (prompts.asked[0].title, "Help.json Error");
            EXPECT_TRUE (prompts.asked[0].message.contains (r.errorPart)) << prompts.asked[0].message;
            EXPECT_TRUE (prompts.asked[0].message.contains ("error: ")) << prompts.asked[0].message;
            // The whole file is dropped after an error; no part of it may stay in use, even where
            // "threshold" itself was well formed, as in the row with 1,001 keys.
            EXPECT_TRUE (o->userHelpJson.isVoid());
        }

        // Help works from the other sources.
        lookUp (*o, "threshold");
        EXPECT_EQ (o->tip.title, r.thresholdTitle);
        // This id is in none of the user files, so it shows that the embedded documents still
        // answer after a good file as well as a bad one.
        lookUp (*o, "abStates");
        EXPECT_EQ (o->tip.title, "A/B States");
    }
}

TEST_F (HelpOverlay, ParserErrorTextReachesTheBox)
{
    NEEDS_DISPLAY();

    // The x is the tenth character of the line, which gives the position 1:10 in the expected
    // message.
    userFile().replaceWithText ("{\"help\": x}");

    // The box waits until the overlay is in its editor, so it can sit over it.
    DynamicHelpOverlay o;
    EXPECT_TRUE (prompts.asked.empty());
    editor.addAndMakeVisible (o);
    ASSERT_EQ (prompts.asked.size(), 1u);
    EXPECT_EQ (prompts.asked[0].message, "1:10: error: Syntax error");
    // Taking the overlay out and adding it again must not repeat the message: it is shown once per
    // overlay, not once per parent.
    editor.removeChildComponent (&o);
    editor.addAndMakeVisible (o);
    EXPECT_EQ (prompts.asked.size(), 1u);
}

//==============================================================================
TEST_F (HelpOverlay, HoverTable)
{
    // Scenarios are lists of ticks. A step sets the scripted input, runs timerCallback() once and
    // states whether the tip must be visible afterwards. The sequence matters, because the overlay
    // counts ticks while the tip is hidden and remembers which area a click or a wheel move
    // silenced.
    NEEDS_DISPLAY();

    // Areas of the overlay (at the screen's origin): A and B 2 pixels apart, C
    // over A (registered later, so A wins), and an area whose id has no text.
    const juce::Point<int> inA { 20, 20 }, inA2 { 30, 25 }, inB { 80, 20 }, gap { 61, 20 }, outside { 400, 300 },
        inNoText { 200, 200 };

    // The position and the two flags are the state during the tick. clicks and wheels are
    // increments added to running counters, so 0 means no new event since the previous tick.
    struct Step
    {
        juce::Point<int> position;
        int clicks = 0, wheels = 0;
        bool dragging = false, focused = true;
        bool visible = false;
        const char* title = nullptr; // checked when set
    };

    struct Scenario
    {
        const char* name;
        std::vector<Step> steps;
    };

    // Keeps the mouse still at one point for n ticks, focused and without buttons, and expects the
    // same result on each of them.
    auto wait = [] (juce::Point<int> p, int n, bool visible, const char* title = nullptr)
    {
        std::vector<Step> s;
        for (int i = 0; i < n; ++i)
            s.push_back ({ p, 0, 0, false, true, visible, title });
        return s;
    };

    // Joins parts in order, so a scenario reads as a sequence of phases.
    auto join = [] (std::initializer_list<std::vector<Step>> parts)
    {
        std::vector<Step> all;
        for (auto& p : parts)
            all.insert (all.end(), p.begin(), p.end());
        return all;
    };

    const auto settled = wait (outside, 3, false); // hiddenTicks above 2
    // The first hidden tick is the one that enters the area and five more follow; the tip appears
    // on the seventh call, the sixth after entering. This holds only after settled: a tip hidden
    // for two ticks or fewer appears at once.
    auto shownAfterDelay = [&] (juce::Point<int> p)
    {
        auto s = wait (p, 6, false);
        s.push_back ({ p, 0, 0, false, true, true });
        return s;
    };

    // After a click, returning to the same area keeps the tip hidden for as long as the mouse
    // stays, yet entering area B shows it on the first tick. After a loss of focus, moving within
    // the same area is enough, but the full delay runs again. The point inA lies in both A and C,
    // so the title "Threshold" there shows that the area registered first wins; inA2 lies in A
    // only.
    const Scenario scenarios[] = {
        { "shown on the sixth tick after entering",
          join ({ settled, wait (inA, 6, false), wait (inA, 1, true, "Threshold") }) },
        { "at once in the first ticks", join ({ wait (inA, 1, true, "Threshold") }) },
        { "at once after two ticks outside", join ({ wait (outside, 2, false), wait (inA, 1, true, "Threshold") }) },
        { "first registered area wins", join ({ wait (inA, 1, true, "Threshold") }) },
        { "straight into another area switches at once",
          join ({ settled, shownAfterDelay (inA), wait (inB, 1, true, "Ratio") }) },
        { "a narrow gap crossed within two ticks",
          join ({ settled, shownAfterDelay (inA), wait (gap, 2, false), wait (inB, 1, true, "Ratio") }) },
        { "a gap of three ticks waits again",
          join ({ settled, shownAfterDelay (inA), wait (gap, 3, false), wait (inB, 6, false), wait (inB, 1, true) }) },
        { "a click hides until another area",
          join ({ settled,
                  shownAfterDelay (inA),
                  { { inA, 1, 0, false, true, false } },
                  { { inA2, 1, 0, false, true, false } },
                  wait (inA, 8, false),
                  { { inB, 0, 0, false, true, true, "Ratio" } } }) },
        { "a wheel move hides",
          join ({ settled, shownAfterDelay (inA), { { inA, 0, 1, false, true, false } }, wait (inA, 8, false) }) },
        { "a drag into an area shows nothing",
          join ({ settled,
                  { { inA, 0, 0, true, true, false } },
                  std::vector<Step> (8, Step { inA, 0, 0, true, true, false }),
                  std::vector<Step> (8, Step { inA, 0, 0, false, true, false }) }) },
        { "focus loss hides; nothing until the mouse moves",
          join ({ settled,
                  shownAfterDelay (inA),
                  { { inA, 0, 0, false, false, false } },
                  wait (inA, 10, false),
                  wait (inA2, 6, false),
                  wait (inA2, 1, true) }) },
        { "an area without text keeps the tip",
          join ({ wait (inA, 1, true, "Threshold"), wait (inNoText, 3, true, "Threshold") }) },
    };

    for (const auto& sc : scenarios)
    {
        SCOPED_TRACE (sc.name);
        // Resets the position, the flags and the counters before the overlay exists, so no click
        // or wheel move of an earlier scenario carries over.
        input = {};
        auto o = makeOverlay();
        // The order of these calls is part of the test. A covers x 10 to 59 and B starts at 62, so
        // x 61 lies in neither. "knee" covers the left part of A and would win at inA if later
        // areas came first.
        o->addHelpArea ({ 10, 10, 50, 20 }, "threshold", 0, -1);
        o->addHelpArea ({ 62, 10, 50, 20 }, "ratio", 0, -1);
        o->addHelpArea ({ 10, 10, 20, 20 }, "knee", 0, -1);
        o->addHelpArea ({ 190, 190, 20, 20 }, "noSuchHelp", 0, -1);

        int tick = 0;
        for (const auto& st : sc.steps)
        {
            input.position = st.position;
            input.clicks += st.clicks;
            input.wheels += st.wheels;
            input.dragging = st.dragging;
            input.focused = st.focused;
            // The overlay polls its input, so the new state must be complete before this call.
            o->timerCallback();
            EXPECT_EQ (o->tip.isVisible(), st.visible) << "tick " << tick;
            if (st.title != nullptr)
            {
                EXPECT_EQ (o->tip.title, st.title) << "tick " << tick;
            }
            ++tick;
        }
    }
}

TEST_F (HelpOverlay, TimerKeepsTheTipWindowOnTheLayout)
{
    NEEDS_DISPLAY();

    juce::Component top;
    top.setBounds (100, 50, 734, 358);
    auto o = makeOverlay();
    // Moves the overlay out of the fixture's editor into a parent that is not at the origin, so a
    // missing conversion from local to screen coordinates would show.
    top.addAndMakeVisible (*o);
    o->addHelpArea ({ 300, 200, 40, 20 }, "outGain", 0, -1);

    // Minus the parent's position (100, 50) this is (320, 210), the middle of the area.
    input.position = { 420, 260 }; // inside the area on the screen
    o->timerCallback();
    ASSERT_TRUE (o->tip.isVisible());
    // The area's centre is x 320 and its bottom is y 220. Half the body (152) and the margin (14)
    // come off x, while the gap of 14 and the margin cancel out in y, so the tip is at (254, 270).
    // 333 is the body's 305 plus two margins, and 47 is what the body adds to the description's
    // height.
    EXPECT_EQ (o->tip.getBounds(),
               juce::Rectangle<int> (
                   100 + 320 - 152 - 14, 50 + 220 + 14 - 14, 333, o->tip.descriptionEditor.getHeight() + 47 + 28));
    EXPECT_TRUE (o->tip.isOnDesktop());
    EXPECT_TRUE (o->tip.isAlwaysOnTop());
    // The mask keeps the lowest eleven of JUCE's window style flags. 0x406 is a temporary window
    // that ignores mouse clicks and key presses, so the tip can neither take the mouse from the
    // control below it nor take the keyboard.
    EXPECT_EQ (o->tip.getPeer()->getStyleFlags() & 0x7ff, 0x406);
    EXPECT_EQ (o->getTimerInterval(), 0); // stopped by makeOverlay; a fresh one runs at 100 ms
    EXPECT_EQ (DynamicHelpOverlay().getTimerInterval(), 100);

    // Leaving all areas resets the screen offset; the bounds follow every tick.
    o->tip.screenOffset = { 5, 5 };
    input.position = { 0, 0 };
    o->timerCallback();
    EXPECT_FALSE (o->tip.isVisible());
    EXPECT_EQ (o->tip.screenOffset, juce::Point<int>());
    top.setTopLeftPosition (110, 50);
    // The tip is hidden by now, but the tick must still move it with its parent, 10 pixels to the
    // right.
    o->timerCallback();
    EXPECT_EQ (o->tip.getX(), 110 + 320 - 152 - 14);
}

//==============================================================================
namespace
{
/** A tip beside a 734 x 358 top-level component at (left, top), description 287 x 60. */
struct TipPlacement
{
    // Sets by hand what the overlay would otherwise supply, so the layout can be tested without an
    // overlay, a timer or a lookup.
    TipPlacement (int left, int top, FixedDisplays& displays, float scale = 1.0f)
    {
        window.setBounds (left, top, 734, 358);
        tip.owner = &window;
        tip.displays = &displays;
        tip.baseWidth = 305;
        tip.scale = scale;
        tip.descriptionEditor.setSize (287, 60);
    }

    // Returns the body in the window's coordinates and without the margin. As a side effect the
    // tip's screenOffset and the place of its description editor are updated, which the tests read
    // afterwards.
    juce::Rectangle<int> place (juce::Rectangle<int> area, int placement)
    {
        tip.targetArea = area;
        tip.placement = placement;
        return tip.layoutForArea();
    }

    // Declared before the tip, so it is destroyed after it and the tip's owner pointer stays valid
    // for the tip's whole life.
    juce::Component window;
    DynamicHelpTip tip;
};
} // namespace

TEST (HelpTip, LayoutForAreaTable)
{
    guitest::initialiseGui();
    FixedDisplays screen { { 0, 0, 1920, 1080 } };

    struct Row
    {
        const char* name;
        juce::Point<int> window; // the top-level component's position on the screen
        juce::Rectangle<int> area;
        // 0 is below, 1 left, 2 above, 3 right, 4 below the area's centre line, and -1 picks one
        // from the area's position. In the automatic rows the change from above to below lies
        // between y 178 and 179, and 179 is half of the window's height of 358. Another number
        // such as 7 puts the body at the origin.
        int placement;
        // In the window's coordinates, so it may be negative. For "left" the x is 200 - 305 - 14 =
        // -119, which is 281 on the screen because the window starts at 400.
        juce::Rectangle<int> body;
        // The shift that would bring the first choice back onto the display, kept even when the
        // tip flips instead. Below at y 134 in a window at y 900 ends at 900 + 134 + 107 = 1141,
        // 61 past the display's 1080, hence -61. The body then goes above, to y -20, without this
        // shift; in the opposite flip the shift of 70 is added.
        juce::Point<int> offset;
    };

    // Body 305 x 107 at scale 1.0: W/2 = 152, g = 14.
    const Row rows[] = {
        { "below, the 305-wide example", { 100, 100 }, { 200, 100, 40, 20 }, 0, { 220 - 152, 134, 305, 107 }, {} },
        { "left", { 400, 100 }, { 200, 100, 40, 20 }, 1, { 200 - 305 - 14, 110 - 53, 305, 107 }, {} },
        { "above", { 100, 300 }, { 200, 100, 40, 20 }, 2, { 220 - 152, 100 - 107 - 14 + 1, 305, 107 }, {} },
        { "right", { 100, 100 }, { 200, 100, 40, 20 }, 3, { 254, 57, 305, 107 }, {} },
        { "below the centre line", { 100, 100 }, { 200, 100, 40, 20 }, 4, { 68, 124, 305, 107 }, {} },
        { "unknown placement at the origin", { 100, 100 }, { 200, 100, 40, 20 }, 7, { 0, 0, 305, 107 }, {} },
        { "automatic, x 100 goes left", { 600, 100 }, { 100, 100, 20, 20 }, -1, { 100 - 305 - 14, 57, 305, 107 }, {} },
        { "automatic, x 131 still left", { 600, 100 }, { 131, 100, 20, 20 }, -1, { 131 - 319, 57, 305, 107 }, {} },
        { "automatic, x 132 above", { 600, 300 }, { 132, 100, 20, 20 }, -1, { 142 - 152, -20, 305, 107 }, {} },
        { "automatic, x 610 goes right", { 100, 100 }, { 610, 100, 20, 20 }, -1, { 644, 57, 305, 107 }, {} },
        { "automatic, x 300 high goes above", { 100, 0 }, { 300, 178, 20, 20 }, -1, { 158, 58, 305, 107 }, {} },
        { "automatic, x 300 low goes below", { 100, 0 }, { 300, 179, 20, 20 }, -1, { 158, 213, 305, 107 }, {} },
        // Near the screen's edges (the window is placed so the area sits there).
        { "below near the bottom flips above",
          { 100, 900 },
          { 200, 100, 40, 20 },
          0,
          { 68, -20, 305, 107 },
          { 0, -61 } },
        // Flipped below, the tip keeps the shift it would have needed above.
        { "above near the top flips below", { 100, 0 }, { 200, 50, 40, 20 }, 2, { 68, 84 + 70, 305, 107 }, { 0, 70 } },
        { "right near the right edge goes left",
          { 1300, 100 },
          { 400, 100, 40, 20 },
          3,
          { 81, 57, 305, 107 },
          { -139, 0 } },
        { "left near the left edge goes right",
          { 0, 100 },
          { 100, 100, 40, 20 },
          1,
          { 154, 57, 305, 107 },
          { 219, 0 } },
        { "above near the left edge slides by dx",
          { 0, 300 },
          { 50, 100, 40, 20 },
          2,
          { -82 + 82, -20, 305, 107 },
          { 82, 0 } },
        { "above near the right edge slides by dx",
          { 1200, 300 },
          { 680, 100, 40, 20 },
          2,
          { 548 - 133, -20, 305, 107 },
          { -133, 0 } },
        { "left near the top shifts down",
          { 600, 0 },
          { 200, 10, 40, 20 },
          1,
          { -119, -33 + 33, 305, 107 },
          { 0, 33 } },
        { "below the centre line never flips",
          { 100, 1000 },
          { 200, 10, 40, 20 },
          4,
          { 68, 34, 305, 107 },
          { 0, -61 } },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        TipPlacement t (r.window.x, r.window.y, screen);
        EXPECT_EQ (t.place (r.area, r.placement), r.body);
        EXPECT_EQ (t.tip.screenOffset, r.offset);
        // The caller's choice must survive a flip; otherwise a tip flipped once would stay flipped
        // when its window moves back.
        EXPECT_EQ (t.tip.placement, r.placement); // only the rectangle moves
    }
}

// Tries five positions, five placements and two scales. Placement 4 is not among them, since it
// stays where it is even when it leaves the display.
TEST (HelpTip, AHugeDescriptionIsCutAndTheTipStaysOnTheDisplay)
{
    guitest::initialiseGui();
    FixedDisplays screen { { 0, 0, 1920, 1080 } };
    const juce::Rectangle<int> display (0, 0, 1920, 1080);

    struct Row
    {
        const char* name;
        juce::Point<int> window;
        juce::Rectangle<int> area;
    };

    const Row rows[] = {
        { "near the top", { 100, 0 }, { 200, 20, 40, 20 } },
        { "in the middle", { 100, 400 }, { 200, 100, 40, 20 } },
        { "near the bottom", { 100, 1000 }, { 200, 40, 40, 20 } },
        { "near the left edge", { 0, 400 }, { 10, 100, 40, 20 } },
        { "near the right edge", { 1186, 400 }, { 700, 100, 30, 20 } },
    };

    for (float scale : { 1.0f, 1.5f })
    {
        for (const auto& r : rows)
        {
            for (int placement : { -1, 0, 1, 2, 3 })
            {
                SCOPED_TRACE (juce::String (r.name) + ", placement " + juce::String (placement) + ", scale "
                              + juce::String (scale));
                TipPlacement t (r.window.x, r.window.y, screen, scale);
                // The area is set before the height limit is asked for, in the order a lookup has
                // it. place() sets the same area again.
                t.tip.targetArea = r.area;
                // The lookup cuts a description 50000 pixels high to this.
                const int cut = t.tip.maxDescriptionHeight();
                ASSERT_LT (cut, 1080);
                t.tip.descriptionEditor.setSize (287, juce::jmin (50000, cut));

                // The display is given in screen coordinates, the body in the window's, so it has
                // to be converted before the two can be compared.
                const auto body = t.window.localAreaToGlobal (t.place (r.area, placement));
                const int margin = (int) (14.5f * scale);
                EXPECT_TRUE (display.contains (body)) << body.toString();
                // The margins count too: at scale 1.0 the body may be at most 1080 - 28 = 1052
                // high, at 1.5 at most 1080 - 42 = 1038.
                EXPECT_LE (body.getHeight() + 2 * margin, display.getHeight());
            }
        }
    }
}

TEST (HelpTip, SizesAndDescriptionPlace)
{
    guitest::initialiseGui();
    FixedDisplays screen { { 0, 0, 1920, 1080 } };

    TipPlacement narrow (100, 100, screen);
    narrow.tip.descriptionEditor.setSize (100, 30);
    // The body follows a narrow description but stops shrinking at 180, well below the base width
    // of 305.
    EXPECT_EQ (narrow.place ({ 200, 100, 40, 20 }, 0).getWidth(), 180);
    // Relative to the tip's component, which starts one margin outside the body: x 23 is the
    // margin of 14 plus 9 inside the body. The same 9 on both sides of a 287 wide description
    // gives the usual 305.
    EXPECT_EQ (narrow.tip.descriptionEditor.getBounds(), juce::Rectangle<int> (23, 52, 100, 30));

    TipPlacement wide (100, 100, screen, 1.5f); // m 14, g 21, title line 30
    wide.tip.descriptionEditor.setSize (600, 60);
    const auto body = wide.place ({ 200, 100, 40, 20 }, 0);
    // The upper limit of the width is the scaled base width: 305 * 1.5 = 457.5, rounded to 458,
    // and half of that is 229. The description keeps its 600 pixels even though the body is
    // narrower.
    EXPECT_EQ (body, juce::Rectangle<int> (220 - 229, 100 + 20 + 21, 458, 42 + 60 + 30));
    EXPECT_EQ (wide.tip.descriptionEditor.getBounds(), juce::Rectangle<int> (35, 27 + 30 + 21, 600, 60));

    // No display list: nothing is moved.
    FixedDisplays none {};
    // Far outside a normal screen on purpose: with an empty display list the body must come out as
    // for a tip with enough room, and the offset must stay zero.
    TipPlacement offScreen (-5000, -5000, none);
    EXPECT_EQ (offScreen.place ({ 200, 100, 40, 20 }, 0), juce::Rectangle<int> (68, 134, 305, 107));
    EXPECT_EQ (offScreen.tip.screenOffset, juce::Point<int>());
}

// Checks single pixels of a snapshot, at places where the shape does not depend on the font, and
// only searches for dark pixels where the title is drawn.
TEST (HelpTip, DrawsBubblePointerShadowAndTitle)
{
    guitest::initialiseGui();
    FixedDisplays screen { { 0, 0, 1920, 1080 } };

    for (float s : { 1.0f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (s);
        TipPlacement t (0, 0, screen, s);
        t.tip.title = "Output gain";
        t.tip.descriptionEditor.setSize ((int) (287.5f * s), 60);
        t.tip.descriptionEditor.setText ("Controls the compressor's output gain.");
        const int m = (int) (14.5f * s);
        const auto body = t.place ({ 300, 100, 40, 20 }, 0);
        // The component needs the margin around the body, because the pointer and the shadow are
        // drawn there and would be cut off otherwise.
        t.tip.setBounds (body.expanded (m));

        // On a transparent background the alpha of a pixel tells whether the tip painted there,
        // which the checks for the pointer and for empty margins rely on.
        const auto image = guitest::snapshot (t.tip, juce::Colours::transparentBlack);
        guitest::saveArtefact (image, "helpTip" + juce::String (juce::roundToInt (s * 100)));

        const int w = image.getWidth(), h = image.getHeight();
        // White body, the area above: pointer on the top edge at the middle.
        EXPECT_TRUE (guitest::near (image.getPixelAt (w / 2, h - 20), juce::Colours::white));
        EXPECT_GT (image.getPixelAt (w / 2, 5).getAlpha(), 200) << "pointer";
        EXPECT_EQ (image.getPixelAt (w / 2 - 12, 5).getAlpha(), 0) << "beside the pointer";
        EXPECT_EQ (image.getPixelAt (w / 2, h - 3).getAlpha(), 0) << "no pointer below";
        // Dark copies above the body, lighter ones at the lower right.
        EXPECT_EQ (image.getPixelAt (w / 3, 13).getAlpha(), 0x30);
        EXPECT_TRUE (image.getPixelAt (w - 13, h / 2).getAlpha() >= 0x15);
        // Black title text in the title line.
        bool dark = false;
        // One dark pixel is enough, as the exact shape of the letters depends on the font. The
        // searched region starts at 24 * s, inside the body and beyond the margin of about 14.5 *
        // s. In the margin the unpainted background has a brightness of 0 and would pass as text.
        for (int x = (int) (24 * s); x < (int) (100 * s); ++x)
            for (int y = (int) (24 * s); y < (int) (40 * s); ++y)
                dark = dark || image.getPixelAt (x, y).getBrightness() < 0.3f;
        EXPECT_TRUE (dark);
    }

    // Slid sideways: the pointer is drawn back by dx and stays over the area.
    TipPlacement slid (0, 300, screen);
    slid.tip.descriptionEditor.setSize (287, 60);
    const auto body = slid.place ({ 50, 100, 40, 20 }, 0);
    // The pixel positions below are only meaningful with this shift, so the test stops here if it
    // differs.
    ASSERT_EQ (slid.tip.screenOffset, juce::Point<int> (82, 0));
    slid.tip.setBounds (slid.window.localAreaToGlobal (body).expanded (14)); // a window: screen bounds
    const auto image = guitest::snapshot (slid.tip, juce::Colours::transparentBlack);
    // The image is 333 wide, so this is x 166 - 82 = 84. The tip starts at x -14, which makes it
    // 70 in the window, the centre of the area at 50 + 20.
    EXPECT_GT (image.getPixelAt (image.getWidth() / 2 - 82, 5).getAlpha(), 200);
    EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, 5).getAlpha(), 0);
}
