// The share dialog: share code from real state text, the name typed into the
// real field, the copy and mail buttons through fakes, layout and pictures at
// the three scales.

#include "platform/RecordingLauncher.h"
#include "editor/EditorTestSupport.h"

#include "controls/SharedFonts.h"
#include "platform/Clipboard.h"
#include "platform/ExternalLauncher.h"
#include "overlays/SharePresetOverlay.h"

using edtest::EditorFixture;

namespace
{
using Processor = VantrellLabsBrevastoCEAudioProcessor;

// Clipboard kept in memory instead of the system one. It stores each copied text in order, so a
// test can check how often a copy happened as well as what was copied.
class FakeClipboard : public Clipboard
{
public:
    void copyText (const juce::String& text) override { copied.add (text); }
    // Gives back the latest copy, or an empty string before the first one, when size() - 1 would
    // be -1.
    juce::String getText() override { return copied.isEmpty() ? juce::String() : copied[copied.size() - 1]; }

    juce::StringArray copied;
};

using guitest::RecordingLauncher;

class ShareDialog : public EditorFixture
{
protected:
    /** The current state as the editor writes it: one line, no header. */
    static juce::String stateTextOf (Processor& p)
    {
        // This tag has to stay the same as the one withFirstAttribute cuts at; the first test
        // asserts the start of the text.
        juce::XmlElement element ("VNXBrevastoCE");
        p.getPresetManager().writeCurrentState (element);
        return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }

    /** stateText with attribute inserted right after the tag. */
    static juce::String withFirstAttribute (const juce::String& stateText, const juce::String& attribute)
    {
        const juce::String head ("<VNXBrevastoCE");
        // Cuts by length only and does not check that stateText begins with the tag, so pass it
        // text from stateTextOf. The remainder starts with the space before the first attribute,
        // which keeps the two attributes apart.
        return head + " " + attribute + stateText.substring (head.length());
    }

    static int countOf (const juce::String& text, const juce::String& part)
    {
        // The search resumes one character after each hit, so overlapping hits count too: "aa" is
        // found twice in "aaa".
        int n = 0;
        for (int i = text.indexOf (part); i >= 0; i = text.indexOf (i + 1, part))
            ++n;
        return n;
    }
};
} // namespace

//==============================================================================
TEST_F (ShareDialog, ShareCodeInsertsReplacesAndRemovesTheNameOnly)
{
    Processor p;
    const auto state = stateTextOf (p);
    // The expected texts below are built by cutting this string at its tag and first quoted value,
    // so the test stops here if the state has another shape.
    ASSERT_TRUE (state.startsWith ("<VNXBrevastoCE thresholdParam=\""));
    ASSERT_FALSE (state.containsAnyOf ("\r\n"));

    struct Case
    {
        juce::String from, name, expected;
    };
    const auto named = [&] (const juce::String& n) { return withFirstAttribute (state, "_preset_name=\"" + n + "\""); };
    // A state that already carries a name after its first attribute (a pasted share code's extra).
    const auto firstAttributeEnd = state.indexOf (state.indexOf ("\"") + 1, "\"") + 1;
    // firstAttributeEnd is one past the quote that closes the first value. In <T a="1" b="2"/> the
    // quotes are at 5 and 7, so the old name would go in at 8, between a and b.
    const auto oldInMiddle =
        state.substring (0, firstAttributeEnd) + " _preset_name=\"Old\"" + state.substring (firstAttributeEnd);

    // An empty name removes the attribute, but three spaces count as a name, and outer spaces are
    // not trimmed. An old name is replaced wherever it stood, and the new one goes first. Escaped
    // characters and child elements come through as they were; text that is not a state, or is
    // empty, comes back unchanged.
    const Case cases[] = {
        { state, "", state },
        { state, "Warm Bus", named ("Warm Bus") },
        { state, "   ", named ("   ") },
        { state, " (Vox) -3,+1 ", named (" (Vox) -3,+1 ") },
        { named ("Warm Bus"), "Tape", named ("Tape") },
        { named ("Warm Bus"), "", state },
        { oldInMiddle, "New", named ("New") },
        { oldInMiddle, "", state },
        { "<T a=\"x&quot;y&amp;z&lt;\"><logical a=\"0.5\"/></T>",
          "N",
          "<T _preset_name=\"N\" a=\"x&quot;y&amp;z&lt;\"><logical a=\"0.5\"/></T>" },
        { "not a state <", "N", "not a state <" },
        { "", "N", "" },
    };

    for (const auto& c : cases)
    {
        const auto code = SharePresetOverlay::buildShareCode (c.from, c.name);
        EXPECT_EQ (code, c.expected) << "[" << c.name << "] from " << c.from.substring (0, 80);
        // The count is 0 for an empty name or unusable text, otherwise 1. A second attribute of
        // the same name would make the XML malformed.
        EXPECT_LE (countOf (code, "_preset_name"), 1);
    }
}

TEST_F (ShareDialog, TypingANameUpdatesCodeAndCodeBox)
{
    Processor p;
    const auto state = stateTextOf (p);

    SharePresetOverlay o ("SHARE PRESET");
    // Set without a change message, so the empty field expected below has to come from
    // setStateText itself.
    o.nameField.setText ("left over", false);
    o.setStateText (state);
    EXPECT_EQ (o.nameField.getText(), "");
    EXPECT_EQ (o.code, state);
    EXPECT_EQ (o.codeBox.getText(), state);

    // insertTextAtCaret goes through the field's input filter as typing does, which setText would
    // bypass. The change callback arrives through the message loop, hence the pump before the
    // checks.
    o.nameField.insertTextAtCaret ("Warm/Bus"); // the slash is filtered out
    pump (30);
    const auto expected = withFirstAttribute (state, "_preset_name=\"WarmBus\"");
    EXPECT_EQ (o.code, expected);
    EXPECT_EQ (o.codeBox.getText(), expected);

    // With everything selected the insertion replaces the old name; without it the new text would
    // be added to "WarmBus".
    o.nameField.selectAll();
    o.nameField.insertTextAtCaret ("Tape 2");
    pump (30);
    EXPECT_EQ (o.code, withFirstAttribute (state, "_preset_name=\"Tape 2\""));
    EXPECT_EQ (countOf (o.codeBox.getText(), "_preset_name"), 1);

    o.nameField.selectAll();
    // Inserting nothing over a selection deletes it. The code must then equal the plain state,
    // with no empty name attribute left behind.
    o.nameField.insertTextAtCaret ({});
    pump (30);
    EXPECT_EQ (o.code, state);
    EXPECT_EQ (o.codeBox.getText(), state);
}

TEST_F (ShareDialog, CopyPutsExactlyTheShownTextOnTheClipboardAndSelectsIt)
{
    Processor p;
    FakeClipboard clipboard;
    // Declared after the fake, so the override ends before the fake is destroyed. The launcher
    // overrides below keep the same order.
    const Clipboard::ScopedOverride clipboardOverride (clipboard);

    SharePresetOverlay o ("SHARE PRESET");
    o.setStateText (stateTextOf (p));
    o.nameField.insertTextAtCaret ("My Preset");
    pump (30);

    // triggerClick only posts the click, so nothing has been copied until the message loop has
    // run.
    o.copyButton.triggerClick();
    pump (30);

    ASSERT_EQ (clipboard.copied.size(), 1);
    EXPECT_EQ (clipboard.copied[0], o.codeBox.getText());
    EXPECT_TRUE (clipboard.copied[0].contains ("_preset_name=\"My Preset\""));
    // The highlight has to cover the whole code, from 0 to the character count, not just the part
    // that is scrolled into view.
    EXPECT_EQ (o.codeBox.getHighlightedRegion(), juce::Range<int> (0, o.codeBox.getTotalNumChars()));
}

TEST_F (ShareDialog, MailButtonOpensTheShareMailWithTheCode)
{
    // JUCE's parameter escaping as the mail link relies on it.
    EXPECT_EQ (juce::URL::addEscapeChars (" \n(),&=\"<>/", true), "%20%0A()%2C%26%3D%22%3C%3E%2F");

    RecordingLauncher launcher;
    const ExternalLauncher::ScopedOverride launcherOverride (launcher);

    // Written out already escaped: %20 is a space, %0A a line break, %2C a comma. The & before
    // body stays raw because it separates the two mail fields.
    const juce::String head ("mailto:?subject=VNX%20Brevasto%20CE%20Preset&body=This%20e-mail%20contains%20a%20VNX%20"
                             "Brevasto%20CE%20Preset.%20To%20load%20it%2C%20just%20copy%20and%20paste%20the%20code%20"
                             "below%20into%20a%20VNX%20Brevasto%20CE%20instance.%0A%0A--------%20copy%20code%20below%20"
                             "this%20line%20--------%0A%0A");
    const juce::String tail ("%0A%0A--------%20copy%20code%20above%20this%20line%20--------%0A%0A%0A");

    SharePresetOverlay o ("SHARE PRESET");
    o.setStateText ("<T a=\"1\"/>");
    // The first click comes before a name is typed and the second after, so the link has to be
    // built from the code at the time of each click.
    o.mailButton.triggerClick();
    pump (30);

    o.nameField.insertTextAtCaret ("My (1)");
    pump (30);
    o.mailButton.triggerClick();
    pump (30);

    ASSERT_EQ (launcher.opened.size(), 2);
    EXPECT_EQ (launcher.opened[0], head + "%3CT%20a%3D%221%22%2F%3E" + tail);
    // The quotes and the space of the name are escaped but its round brackets are not, as in the
    // escaping check at the top.
    EXPECT_EQ (launcher.opened[1], head + "%3CT%20_preset_name%3D%22My%20(1)%22%20a%3D%221%22%2F%3E" + tail);
    EXPECT_EQ (launcher.owners[0], &o);

    // The real state's link passes the launcher's allow-list.
    Processor p;
    // Uses a full processor state and a 32-character name, so the check covers a far longer link
    // than the tiny <T> state above.
    EXPECT_TRUE (ExternalLauncher::isAllowed (SharePresetOverlay::mailtoLink (
        SharePresetOverlay::buildShareCode (stateTextOf (p), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"))));
}

TEST_F (ShareDialog, LayoutAtTheThreeScales)
{
    using R = juce::Rectangle<int>;
    struct Expected
    {
        float scale;
        int width, height;
        R name, copy, mail, code;
    };
    // The rows are written out because they are not simply the 100 % row multiplied and rounded:
    // 329 * 1.25 is 411.25, yet the buttons start at 412 there.
    const Expected table[] = {
        { 1.0f, 440, 370, { 15, 75, 410, 20 }, { 15, 329, 197, 26 }, { 227, 329, 197, 26 }, { 12, 104, 416, 215 } },
        { 1.25f, 550, 463, { 19, 94, 512, 25 }, { 19, 412, 247, 33 }, { 285, 412, 247, 33 }, { 15, 130, 520, 269 } },
        { 1.5f, 660, 555, { 23, 113, 615, 30 }, { 23, 493, 296, 39 }, { 342, 493, 296, 39 }, { 18, 156, 624, 323 } },
    };

    Processor p;
    SharePresetOverlay o ("SHARE PRESET");
    o.setStateText (stateTextOf (p));
    // A position away from the origin shows that setScale changes the size and leaves the top left
    // corner alone.
    o.setTopLeftPosition (7, 9);

    for (const auto& e : table)
    {
        // One dialog goes through all the scales in turn, so a layout computed from the previous
        // size instead of the base measures would show up here.
        o.setScale (e.scale);
        EXPECT_EQ (o.getBounds(), R (7, 9, e.width, e.height)) << e.scale;
        EXPECT_EQ (o.nameField.getBounds(), e.name) << e.scale;
        EXPECT_EQ (o.copyButton.getBounds(), e.copy) << e.scale;
        EXPECT_EQ (o.mailButton.getBounds(), e.mail) << e.scale;
        EXPECT_EQ (o.codeBox.getBounds(), e.code) << e.scale;
        // Relies on the text editor's viewport being its first child. If that changes, the cast
        // gives null and the assertion stops the test before the pointer is used.
        auto* viewport = dynamic_cast<juce::Viewport*> (o.codeBox.getChildComponent (0));
        ASSERT_NE (viewport, nullptr);
        // The cast drops the fraction: 8.5 gives 8, 10.625 gives 10 and 12.75 gives 12.
        EXPECT_EQ (viewport->getScrollBarThickness(), (int) (8.5f * e.scale)) << e.scale;
        // The shown code, not only later text, takes the scaled font.
        EXPECT_FLOAT_EQ (o.codeBox.getFont().getHeight(), 13.0f * e.scale);
    }

    o.setScale (1.0f);
    // A height in pixels, despite the name. At 150 % it must grow by more than 1.3 times, which
    // leaves some room below the exact 1.5 for rounding and different line breaks.
    const int lines100 = o.codeBox.getTextHeight();
    o.setScale (1.5f);
    EXPECT_GT (o.codeBox.getTextHeight(), lines100 * 13 / 10);
}

TEST_F (ShareDialog, PicturesAtTheThreeScales)
{
    Processor p;

    for (float s : { 1.0f, 1.25f, 1.5f })
    {
        SharePresetOverlay o ("SHARE PRESET");
        o.setStateText (stateTextOf (p));
        o.nameField.insertTextAtCaret ("Warm Bus");
        pump (30);
        // Scaled only after the state and name are in, so text that is already laid out has to
        // follow the new scale.
        o.setScale (s);

        const auto image = guitest::snapshot (o);
        guitest::saveArtefact (image, "share_preset_" + juce::String (juce::roundToInt (s * 100)));

        // Window, code box and a button face, each drawn in its own colour.
        const auto at = [&] (float x, float y) { return image.getPixelAt ((int) (x * s), (int) (y * s)); };
        // Points are given in 100 % coordinates and multiplied by s, so (5, 60) is read at (6, 75)
        // for 1.25. The second point lies on the copy button's face, which must differ from the
        // window colour.
        EXPECT_TRUE (guitest::near (at (5, 60), juce::Colour (0xffeeeeee), 2)) << s;
        EXPECT_FALSE (guitest::near (at (100, 340), juce::Colour (0xffeeeeee), 3)) << s;

        // The code is drawn in the code box: dark ink in its first text row.
        int ink = 0;
        // Scans the top 16, 20 or 24 pixel rows of the box over its full width and counts the
        // pixels darker than 0.3 brightness.
        for (int y = o.codeBox.getY(); y < o.codeBox.getY() + (int) (16 * s); ++y)
            for (int x = o.codeBox.getX(); x < o.codeBox.getRight(); ++x)
                ink += image.getPixelAt (x, y).getBrightness() < 0.3f ? 1 : 0;
        EXPECT_GT (ink, 100) << s;
    }
}

TEST_F (ShareDialog, InTheEditorsDialogWindowTheButtonsReachClipboardAndLauncher)
{
    if (! editorTestsHaveDisplay)
        GTEST_SKIP() << "no display";

    // Sends a move, a press and a release at the target's centre to the window's peer. Unlike
    // triggerClick this depends on hit testing, so a covered or misplaced button would not react.
    // A failed assertion in here leaves only the lambda, not the test.
    const auto click = [] (juce::Component& target)
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto pos = peer->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre().toFloat());
        const auto t = juce::Time::currentTimeMillis();
        using Source = juce::MouseInputSource;
        peer->handleMouseEvent (Source::InputSourceType::mouse, pos, {}, 0.0f, 0.0f, t);
        peer->handleMouseEvent (Source::InputSourceType::mouse,
                                pos,
                                juce::ModifierKeys::leftButtonModifier,
                                Source::defaultPressure,
                                0.0f,
                                t + 1);
        peer->handleMouseEvent (Source::InputSourceType::mouse, pos, {}, 0.0f, 0.0f, t + 2);
    };

    FakeClipboard clipboard;
    const Clipboard::ScopedOverride clipboardOverride (clipboard);
    RecordingLauncher launcher;
    const ExternalLauncher::ScopedOverride launcherOverride (launcher);

    Processor p;
    edtest::TestEditor e (p);
    e.setScale (1.25f);

    const auto state = stateTextOf (p);
    auto* o = new SharePresetOverlay ("SHARE PRESET");
    o->setStateText (state);
    e.openDialog (o);
    ASSERT_EQ (e.dialogContent, o);
    // The 125 % size from the layout table. The test never scales the dialog itself, so the size
    // has to come from opening it in a scaled editor.
    EXPECT_EQ (o->getWidth(), 550);
    EXPECT_EQ (o->getHeight(), 463);
    EXPECT_EQ (o->codeBox.getText(), state);

    click (o->copyButton);
    click (o->mailButton);
    pump (50);

    // Comparing with a one-entry list checks the text and that there was exactly one copy. No name
    // was typed, so the code is the bare state.
    EXPECT_EQ (clipboard.copied, juce::StringArray (state));
    ASSERT_EQ (launcher.opened.size(), 1);
    EXPECT_EQ (launcher.opened[0], SharePresetOverlay::mailtoLink (state));
    EXPECT_EQ (launcher.owners[0], o);
    EXPECT_EQ (e.dialogContent, o); // neither button closes the dialog
}
