// The dialog slot, the preset and instance-name dialogs and the prompts: name
// rules, geometry at the three scales, pictures, and real dialog windows under
// X driven through their peers.

#include "editor/EditorTestSupport.h"
#include "overlays/EditInstanceNameOverlay.h"
#include "overlays/PresetDialogs.h"
#include "platform/PromptRecorder.h"
#include "platform/UserPrompts.h"

#include <thread>

using namespace edtest;

namespace
{
using Processor = VantrellLabsBrevastoCEAudioProcessor;

/** A base editor that records the commands it receives and what its slot held then. */
class RecordingEditor : public TestEditor
{
public:
    using TestEditor::TestEditor;

    // Takes the place of the base handler and does not call it, so a command leaves its trace in
    // the lists below and has no other effect: no preset is made or renamed by a command in these
    // tests. What remains to check is which command came, and whether it came before the close.
    void actionListenerCallback (const juce::String& command) override
    {
        commands.add (command);
        // The slot is read at the moment of the command. The pointer is kept for its address
        // alone, because the overlay goes with its window before a test compares it; the name on
        // the next lines is copied out for the same reason.
        contentAtCommand.push_back (dialogContent);
        if (auto* add = dynamic_cast<AddUserPresetOverlay*> (dialogContent))
            namesAtCommand.add (add->resultName);
    }

    juce::StringArray commands;
    // Gets an entry when the slot holds an AddUserPresetOverlay as a command arrives, while the
    // other two lists grow with every command. The indexes of the three lists match just where
    // each command came with such a dialog.
    juce::StringArray namesAtCommand;
    std::vector<WindowOverlay*> contentAtCommand;
};

class Dialogs : public EditorFixture
{
protected:
    // Plays a whole click on the window's peer: a move without a button, the press, then the
    // release, at the rising times t, t + 1 and t + 2. The target must sit in a window on the
    // desktop, else it has no peer. The assertion then fails the test but leaves this helper
    // alone, and the calling test carries on.
    static void click (juce::Component& target)
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        // The peer takes positions relative to its own component, so the centre of the target is
        // converted through its parents. A 120 by 26 button lying at (226, 102) directly in the
        // peer's component would be hit at (286, 115).
        const auto pos = peer->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre().toFloat());
        const auto t = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, {}, 0.0f, 0.0f, t);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                pos,
                                juce::ModifierKeys::leftButtonModifier,
                                juce::MouseInputSource::defaultPressure,
                                0.0f,
                                t + 1);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, {}, 0.0f, 0.0f, t + 2);
    }

    /** Focuses the field and sends the key through the window's peer. */
    static void pressKey (juce::TextEditor& field, int keyCode)
    {
        // A peer hands a key to the component that has the keyboard focus. The field therefore
        // asks for the focus first, and the message loop runs for a moment before the key is sent.
        // If the system does not grant the focus, the key does not reach the field, and a field
        // without a window gets no key at all.
        field.grabKeyboardFocus();
        pump (20);
        if (auto* peer = field.getPeer())
            peer->handleKeyPress (juce::KeyPress (keyCode));
    }

    static juce::Component* closeButtonOf (VNXDialog& window) { return window.getCloseButton(); }
};

} // namespace

//==============================================================================
TEST_F (Dialogs, NameRulesOfCreateAndOverwrite)
{
    Processor p;
    auto& m = p.getPresetManager();
    m.createUserPreset ("Vocal");
    m.createUserPreset ("warm");
    // Relies on createUserPreset leaving the new preset selected: "warm" is made last, so its slot
    // is the one the overwrite dialog opens for.
    const int warmSlot = m.getCurrentPresetIndex();

    struct Case
    {
        const char* name;
        bool create, overwrite;
    };
    // Creating refuses a name that is empty, blank or taken, and letter case does not make a taken
    // name free: "WARM" clashes with "warm". Overwriting follows the same rules with one
    // exception, the exact name of its own slot. So "warm" passes there, while "Warm" is refused
    // like the name of another preset. Spaces around a name do not disable the button, as "  New
    // one  " shows.
    const Case cases[] = { { "", false, false },     { "   ", false, false },   { "warm", false, true },
                           { "Warm", false, false }, { "Vocal", false, false }, { "  New one  ", true, true },
                           { "WARM", false, false }, { "Fresh", true, true },   { "Mastering - warm", false, false } };

    AddUserPresetOverlay create ("CREATE USER PRESET", &m);
    OverwriteUserPresetOverlay overwrite ("OVERWRITE USER PRESET", &m);
    EXPECT_FALSE (create.confirmButton.isEnabled());
    EXPECT_EQ (overwrite.nameEditor.getText(), "warm");
    EXPECT_EQ (overwrite.presetIndex, warmSlot);
    EXPECT_TRUE (overwrite.confirmButton.isEnabled());

    // Another preset selected later does not change the slot the dialog compares with.
    m.selectPreset (3);

    for (const auto& c : cases)
    {
        // The casts give both dialogs one pointer type, so the same name is typed into each and
        // one table row covers the two rules.
        for (auto* d : { (AddUserPresetOverlay*) &create, (AddUserPresetOverlay*) &overwrite })
        {
            // With false the field sends no change message. The listener is called by hand on the
            // next line instead, so the button state can be read at once without running the
            // message loop.
            d->nameEditor.setText (c.name, false);
            d->textEditorTextChanged (d->nameEditor);
        }
        EXPECT_EQ (create.confirmButton.isEnabled(), c.create) << c.name;
        EXPECT_EQ (overwrite.confirmButton.isEnabled(), c.overwrite) << c.name;
    }
}

TEST_F (Dialogs, OverwriteOfAnEmptyOrTakenSelectedNameCannotBeConfirmed)
{
    Processor p;
    auto& m = p.getPresetManager();
    const int slot = m.createUserPreset ("Mine");
    {
        // The name is emptied in the record itself, under the manager's lock, because the name
        // rules of the dialogs refuse an empty one. The overwrite dialog accepts the unchanged
        // name of its own slot; this test shows that the exception ends where that name is empty.
        const juce::ScopedLock sl (m.getLock());
        m.getParamManager().workingRecords[(size_t) slot].name = "";
    }

    OverwriteUserPresetOverlay overwrite ("OVERWRITE USER PRESET", &m);
    EXPECT_EQ (overwrite.nameEditor.getText(), "");
    EXPECT_FALSE (overwrite.confirmButton.isEnabled());
}

TEST_F (Dialogs, TypingAndPastingKeepOnlyAllowedCharactersUpToThirtyTwo)
{
    Processor p;
    AddUserPresetOverlay d ("CREATE USER PRESET", &p.getPresetManager());

    const juce::String forty ("abcdefghij0123456789ABCDEFGHIJ()-+, wxyz");
    ASSERT_EQ (forty.length(), 40);
    // insertTextAtCaret passes through the field's input filter, as typing and pasting do, whereas
    // setText goes round it. Of the 40 characters the first 32 stay, up to and including "()", and
    // the last eight, "-+, wxyz", are dropped.
    d.nameEditor.insertTextAtCaret (forty);
    EXPECT_EQ (d.nameEditor.getText(), forty.substring (0, 32));

    d.nameEditor.setText ({}, false);
    // Characters that are not allowed are left out one by one and the rest of the insertion is
    // kept: the slash and the colon go, the space stays, which gives "abc d".
    d.nameEditor.insertTextAtCaret ("a/b:c d");
    EXPECT_EQ (d.nameEditor.getText(), "abc d");

    // Text put in by the program is shown in full; nothing more can be typed then.
    d.nameEditor.setText ("Name with / and more than thirty-two characters", false);
    d.nameEditor.moveCaretToEnd();
    d.nameEditor.insertTextAtCaret ("x");
    EXPECT_EQ (d.nameEditor.getText(), "Name with / and more than thirty-two characters");
}

TEST_F (Dialogs, RenameRule)
{
    // Both processors must stay alive through the test, since "Drums" counts as taken because
    // another living instance bears it.
    Processor p, other;
    p.setInstanceName ("Bass", false);
    other.setInstanceName ("Drums", false);

    EditInstanceNameOverlay d ("RENAME INSTANCE", &p);
    EXPECT_EQ (d.nameEditor.getText(), "Bass");
    EXPECT_FALSE (d.confirmButton.isEnabled());

    // Unlike preset names, instance names are compared with their letter case, so "drums" is free
    // next to "Drums". The instance's own name is refused because it would change nothing, and a
    // name of spaces is refused like an empty one.
    const std::pair<const char*, bool> cases[] = { { "", false },     { "Bass", false }, { "Drums", false },
                                                   { "drums", true }, { "  x  ", true }, { "   ", false } };
    for (auto& [name, enabled] : cases)
    {
        d.nameEditor.setText (name, false);
        d.textEditorTextChanged (d.nameEditor);
        EXPECT_EQ (d.confirmButton.isEnabled(), enabled) << name;
    }

    d.nameEditor.setText ("  x  ", false);
    d.textEditorTextChanged (d.nameEditor);
    // The dialog is in no window here, so the Return handler is called directly. The name reaches
    // the processor without the spaces around it: "  x  " becomes "x".
    d.textEditorReturnKeyPressed (d.nameEditor);
    EXPECT_EQ (p.getInstanceName(), "x");
}

TEST_F (Dialogs, RenameRuleWhileOtherThreadsMakeRenameAndDestroyInstances)
{
    Processor p;
    EditInstanceNameOverlay d ("RENAME INSTANCE", &p);
    std::atomic<bool> stop { false };

    std::thread churn (
        [&]
        {
            // Each pass makes a holder, enters it in the live registry, renames it and takes it
            // out again before it is destroyed. The names run from "Churn 0" to "Churn 6", the
            // same seven that the dialog is asked about below, so the dialog keeps comparing with
            // names that come and go on another thread.
            for (int i = 0; ! stop.load(); ++i)
            {
                InstanceNameHolder h;
                h.joinLiveRegistry();
                h.setInstanceName ("Churn " + juce::String (i % 7), false);
                h.leaveLiveRegistry();
            }
        });

    // Nothing is expected inside this loop, since whether a name is taken at a given moment
    // depends on the timing of the threads. What counts is that 2000 lookups get through while the
    // registry changes.
    for (int i = 0; i < 2000; ++i)
    {
        d.nameEditor.setText ("Churn " + juce::String (i % 7), false);
        d.textEditorTextChanged (d.nameEditor);
    }

    // The thread is stopped and joined first. After that no holder of a "Churn" name is left, so
    // "Churn 1" has to be free and the last check has a fixed answer.
    stop = true;
    churn.join();
    d.nameEditor.setText ("Churn 1", false);
    d.textEditorTextChanged (d.nameEditor);
    EXPECT_TRUE (d.confirmButton.isEnabled());
}

//==============================================================================
TEST_F (Dialogs, GeometryAtTheThreeScales)
{
    Processor p;
    auto& m = p.getPresetManager();

    struct Expected
    {
        float scale;
        int windowWidth, inset, contentWidth;
        juce::Rectangle<int> field, confirm, cancel;
    };
    // Lengths are scaled and brought to whole pixels, and the content width follows from the
    // rounded inset. At 1.25 the inset 14 becomes 17.5, shown as 18, and 525 - 2 * 18 gives 489.
    // At 1.5 it is 21, and 630 - 2 * 21 gives 588. Working out 392 * 1.25 = 490 would miss by a
    // pixel.
    const Expected grid[] = {
        { 1.0f, 420, 14, 392, { 114, 66, 230, 20 }, { 226, 102, 120, 26 }, { 144, 102, 80, 26 } },
        { 1.25f, 525, 18, 489, { 142, 83, 288, 25 }, { 282, 128, 150, 33 }, { 179, 128, 100, 33 } },
        { 1.5f, 630, 21, 588, { 171, 99, 345, 30 }, { 339, 152, 180, 39 }, { 216, 152, 120, 39 } },
    };

    for (const auto& e : grid)
    {
        AddUserPresetOverlay d ("CREATE USER PRESET", &m);
        d.setScale (e.scale);
        EXPECT_EQ (d.windowWidth, e.windowWidth);
        EXPECT_EQ (d.contentInset, e.inset);
        EXPECT_EQ (d.contentWidth, e.contentWidth);
        EXPECT_EQ (d.buttonLookAndFeel.scale, e.scale);
        EXPECT_EQ (d.overlayLookAndFeel.scale, e.scale);
        EXPECT_EQ (d.nameEditor.getBounds(), e.field) << e.scale;
        EXPECT_EQ (d.confirmButton.getBounds(), e.confirm) << e.scale;
        EXPECT_EQ (d.cancelButton.getBounds(), e.cancel) << e.scale;
        // The buttons keep their distance from the right and bottom edges.
        EXPECT_EQ (d.getWidth() - d.confirmButton.getRight(), e.inset);
    }

    struct Family
    {
        // The overlays are made by a function, so each row builds its own object of a different
        // class behind the common base pointer. An empty yes rectangle marks a dialog without a
        // confirm button; its confirmButton is null and the rectangle is not compared.
        std::function<std::unique_ptr<PresetQuestionOverlay>()> make;
        juce::Point<int> at100, at150;
        juce::Rectangle<int> yes, no, yes150, no150;
    };
    const Family family[] = {
        { [] { return std::make_unique<OverwriteDefaultPresetOverlay> ("OVERWRITE DEFAULT PRESET"); },
          { 330, 140 },
          { 495, 210 },
          { 196, 102, 120, 26 },
          { 114, 102, 80, 26 },
          { 294, 152, 180, 39 },
          { 171, 152, 120, 39 } },
        { [] { return std::make_unique<DeleteUserPresetOverlay> ("DELETE USER PRESET", "x"); },
          { 320, 110 },
          { 480, 165 },
          { 201, 73, 110, 26 },
          { 119, 73, 80, 26 },
          { 301, 109, 165, 39 },
          { 178, 109, 120, 39 } },
        { [] { return std::make_unique<RevertDefaultPresetOverlay> ("REVERT DEFAULT PRESET"); },
          { 360, 140 },
          { 540, 210 },
          { 241, 103, 110, 26 },
          { 159, 103, 80, 26 },
          { 361, 154, 165, 39 },
          { 238, 154, 120, 39 } },
        { [] { return std::make_unique<CannotCreatePresetOverlay> ("ALL USER PRESET SLOTS IN USE"); },
          { 320, 110 },
          { 480, 165 },
          {},
          { 226, 74, 80, 22 },
          {},
          { 339, 111, 120, 33 } },
    };

    for (const auto& [make, at100, at150, yes, no, yes150, no150] : family)
    {
        auto d = make();
        d->setScale (1.0f);
        EXPECT_EQ (d->getWidth(), at100.x) << d->title;
        EXPECT_EQ (d->getHeight(), at100.y) << d->title;
        if (d->confirmButton != nullptr)
        {
            EXPECT_EQ (d->confirmButton->getBounds(), yes) << d->title;
        }
        EXPECT_EQ (d->cancelButton.getBounds(), no) << d->title;

        // The same object is scaled a second time, so positions left over from 1.0 would show up
        // here. The delete question grows from 320 by 110 to 480 by 165.
        d->setScale (1.5f);
        EXPECT_EQ (d->getWidth(), at150.x) << d->title;
        EXPECT_EQ (d->getHeight(), at150.y) << d->title;
        if (d->confirmButton != nullptr)
        {
            EXPECT_EQ (d->confirmButton->getBounds(), yes150) << d->title;
        }
        EXPECT_EQ (d->cancelButton.getBounds(), no150) << d->title;
        EXPECT_EQ (d->overlayLookAndFeel.scale, 1.5f) << d->title; // texts at the buttons' scale
    }

    EditInstanceNameOverlay rename ("RENAME INSTANCE", &p);
    rename.setScale (1.25f);
    EXPECT_EQ (rename.getBounds().getWidth(), 450);
    EXPECT_EQ (rename.getBounds().getHeight(), 175);
}

TEST_F (Dialogs, DeleteQuestionKeepsItsBaselineAtThirty)
{
    // The first text row: the darkest row of the question's area at 1.5.
    auto firstInkRow = [] (WindowOverlay& d)
    {
        d.setScale (1.5f);
        const auto image = guitest::snapshot (d);
        // The search starts at row 8 to stay clear of the shadow lines at the top edge of the
        // window, which would count as dark otherwise. It covers 60 pixels from the left edge of
        // the content, enough to meet the first letters. Without any ink the result is -1, which
        // the check for more than 10 turns into a failure.
        for (int y = 8; y < d.getHeight(); ++y)
            for (int x = d.contentX; x < d.contentX + 60; ++x)
                if (image.getPixelAt (x, y).getBrightness() < 0.3f)
                    return y;
        return -1;
    };

    DeleteUserPresetOverlay del ("DELETE USER PRESET", "Name");
    RevertDefaultPresetOverlay revert ("REVERT DEFAULT PRESET");
    const int delTop = firstInkRow (del);
    const int revertTop = firstInkRow (revert);
    EXPECT_GT (delTop, 10);
    // The difference of the two rows is checked, not the rows themselves, so the height of the
    // letters above the baseline cancels out. One pixel is left for rounding and smoothed edges.
    EXPECT_NEAR (revertTop - delTop, 15, 1); // baselines 30 and 45
}

TEST_F (Dialogs, PaintWindowBand)
{
    for (float s : { 1.0f, 1.25f })
    {
        CannotCreatePresetOverlay d ("ALL USER PRESET SLOTS IN USE");
        d.setScale (s);
        // paintWindow is called on its own here, without the child components, and the samples are
        // taken from that picture. The background 0xeeeeee has a brightness of about 0.93, so the
        // band shows as darker pixels on it.
        const auto image =
            guitest::drawn (d.getWidth(), d.getHeight(), [&] (juce::Graphics& g) { d.paintWindow (g, "T"); });
        const int w = d.getWidth();
        // Row 0: the white highlight over the first shadow line, from x 0.
        EXPECT_GT (image.getPixelAt (w / 2, 0).getBrightness(), 0.85f);
        // The band fades into the background.
        EXPECT_LT (image.getPixelAt (w / 2, 1).getBrightness(), image.getPixelAt (w / 2, 3).getBrightness());
        EXPECT_TRUE (guitest::near (image.getPixelAt (w / 2, 20), juce::Colour (0xffeeeeee)));
        // At 1.0 four lines, else five: row 4 is the background only at 1.0.
        EXPECT_EQ (guitest::near (image.getPixelAt (w / 2, 4), juce::Colour (0xffeeeeee)), s == 1.0f);
        // At 1.0 the lines start at x 0, else at x 1: column 0 below the highlight is background only then.
        EXPECT_EQ (guitest::near (image.getPixelAt (0, 1), juce::Colour (0xffeeeeee)), s != 1.0f);
    }
}

TEST_F (Dialogs, PicturesOfEveryDialog)
{
    Processor p;
    auto& m = p.getPresetManager();
    m.createUserPreset ("Warm tape");

    for (float s : { 1.0f, 1.25f, 1.5f })
    {
        std::vector<std::unique_ptr<WindowOverlay>> all;
        all.push_back (std::make_unique<AddUserPresetOverlay> ("CREATE USER PRESET", &m));
        all.push_back (std::make_unique<OverwriteUserPresetOverlay> ("OVERWRITE USER PRESET", &m));
        all.push_back (std::make_unique<OverwriteDefaultPresetOverlay> ("OVERWRITE DEFAULT PRESET"));
        // The name has 26 letters and six digits, 32 characters, the most that the name field lets
        // a user type. The picture shows how the longest typed name sits in the question.
        all.push_back (
            std::make_unique<DeleteUserPresetOverlay> ("DELETE USER PRESET", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"));
        all.push_back (std::make_unique<RevertDefaultPresetOverlay> ("REVERT DEFAULT PRESET"));
        all.push_back (std::make_unique<CannotCreatePresetOverlay> ("ALL USER PRESET SLOTS IN USE"));
        all.push_back (std::make_unique<EditInstanceNameOverlay> ("RENAME INSTANCE", &p));

        for (auto& d : all)
        {
            d->setScale (s);
            const auto image = guitest::snapshot (*d);
            guitest::saveArtefact (image,
                                   d->title.replaceCharacter (' ', '_').toLowerCase() + "_"
                                       + juce::String (juce::roundToInt (s * 100)));
            // Buttons are drawn: the confirm or ok button's face differs from the window.
            EXPECT_FALSE (guitest::near (
                image.getPixelAt (d->getWidth() - d->contentInset - 3, d->getHeight() - d->contentInset - 5),
                juce::Colour (0xffeeeeee),
                3))
                << d->title << " " << s;
        }
    }
}

//==============================================================================
TEST_F (Dialogs, ConfirmSendsTheCommandBeforeTheClose)
{
    if (! editorTestsHaveDisplay)
        GTEST_SKIP() << "no display";

    Processor p;
    RecordingEditor e (p);
    // The overlay is made with new and not deleted here: the window opened for it owns it and
    // takes it along when it closes. After the close d may be compared but no longer used.
    auto* d = new AddUserPresetOverlay ("CREATE USER PRESET", &p.getPresetManager());
    e.openDialog (d);
    ASSERT_NE (e.dialog, nullptr);
    EXPECT_EQ (e.dialogContent, d);
    EXPECT_EQ (e.dialog->getTitleBarHeight(), 30);
    EXPECT_TRUE (e.dialog->isAlwaysOnTop());
    EXPECT_FALSE (e.dialog->isResizable());
    EXPECT_EQ (e.dialog->getDesktopWindowStyleFlags() & juce::ComponentPeer::windowAppearsOnTaskbar, 0);
    EXPECT_EQ (e.dialog->getContentComponent(), d);

    d->nameEditor.setText ("  Fresh one  ", false);
    d->textEditorTextChanged (d->nameEditor);
    click (d->confirmButton);
    ASSERT_TRUE (pumpUntil ([&] { return e.dialog == nullptr; }, 3000));

    ASSERT_EQ (e.commands, juce::StringArray ("addUserPresetOverlay_add"));
    // The slot still held the dialog when the command came, which proves the order. Had the close
    // come first, the slot would have been empty and the editor could not have read the name from
    // it.
    EXPECT_EQ (e.contentAtCommand.front(), d);
    EXPECT_EQ (e.namesAtCommand[0], "Fresh one");
    EXPECT_EQ (e.dialogContent, nullptr);
}

TEST_F (Dialogs, CancelReturnEscapeAndTheCloseButton)
{
    if (! editorTestsHaveDisplay)
        GTEST_SKIP() << "no display";

    Processor p;
    RecordingEditor e (p);

    // Cancel: only the close.
    auto* d = new AddUserPresetOverlay ("CREATE USER PRESET", &p.getPresetManager());
    e.openDialog (d);
    click (d->cancelButton);
    ASSERT_TRUE (pumpUntil ([&] { return e.dialog == nullptr; }, 3000));
    EXPECT_TRUE (e.commands.isEmpty());

    // Return with a disabled confirm and Escape do nothing; Return with a valid name confirms.
    d = new AddUserPresetOverlay ("CREATE USER PRESET", &p.getPresetManager());
    e.openDialog (d);
    pressKey (d->nameEditor, juce::KeyPress::returnKey);
    pressKey (d->nameEditor, juce::KeyPress::escapeKey);
    pump (100);
    EXPECT_EQ (e.dialogContent, d);
    EXPECT_TRUE (e.commands.isEmpty());

    d->nameEditor.setText ("Keyed", false);
    d->textEditorTextChanged (d->nameEditor);
    pressKey (d->nameEditor, juce::KeyPress::returnKey);
    // Whether the key arrived depends on the focus the system granted, so the focus decides what
    // is checked. With it the command is compared too; without it the key is given to the field
    // directly and the test asks just for the close.
    if (d->nameEditor.hasKeyboardFocus (false))
    {
        ASSERT_TRUE (pumpUntil ([&] { return e.dialog == nullptr; }, 3000));
        EXPECT_EQ (e.commands, juce::StringArray ("addUserPresetOverlay_add"));
    }
    else
    {
        // No focus without a window manager: the field's own key handling.
        d->nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (pumpUntil ([&] { return e.dialog == nullptr; }, 3000));
    }
    // Emptied so that the last check speaks for the delete dialog alone.
    e.commands.clear();

    // The title bar's close button: no command.
    auto* del = new DeleteUserPresetOverlay ("DELETE USER PRESET", "x");
    e.openDialog (del);
    ASSERT_NE (closeButtonOf (*e.dialog), nullptr);
    // 27 x 11 at y 10 of the title bar, 9 pixels from its right end.
    const auto bar = e.dialog->getTitleBarArea();
    EXPECT_EQ (closeButtonOf (*e.dialog)->getBounds(),
               juce::Rectangle<int> (bar.getRight() - 27 - 9, bar.getY() + 10, 27, 11));
    click (*closeButtonOf (*e.dialog));
    pump (100);
    EXPECT_EQ (e.dialog, nullptr);
    EXPECT_EQ (e.dialogContent, nullptr);
    EXPECT_TRUE (e.commands.isEmpty());
}

TEST_F (Dialogs, SecondOpeningAndForeignChangeMessages)
{
    if (! editorTestsHaveDisplay)
        GTEST_SKIP() << "no display";

    Processor p;
    RecordingEditor e (p);
    e.setScale (1.5f);

    // A SafePointer turns null when its component is deleted. It is what lets the test see, after
    // the second opening, that the first overlay was really destroyed and not just taken out of
    // the slot.
    juce::Component::SafePointer<juce::Component> first (new RevertDefaultPresetOverlay ("REVERT DEFAULT PRESET"));
    e.openDialog (static_cast<WindowOverlay*> (first.getComponent()));
    EXPECT_EQ (e.dialog->getTitleBarHeight(), 45);
    EXPECT_EQ (first->getWidth(), 540);

    auto* second = new AddUserPresetOverlay ("CREATE USER PRESET", &p.getPresetManager());
    e.openDialog (second);
    EXPECT_EQ (first, nullptr); // the first window took its overlay with it
    EXPECT_EQ (e.dialogContent, second);
    EXPECT_EQ (second->getWidth(), 540);
    EXPECT_EQ (second->getHeight(), 210);

    // A banner that times out and the help layer leave the dialog and its typed name alone.
    second->nameEditor.setText ("Typed", false);
    e.showBanner (juce::Colours::yellow, "note", {}, 10, false);
    ASSERT_TRUE (pumpUntil ([&] { return e.banner == nullptr; }, 3000));
    EXPECT_EQ (e.dialogContent, second);
    EXPECT_EQ (second->nameEditor.getText(), "Typed");

    // The dialog's own close request closes it.
    second->sendChangeMessage();
    second->sendChangeMessage();
    ASSERT_TRUE (pumpUntil ([&] { return e.dialog == nullptr; }, 3000));
}

TEST_F (Dialogs, RescalingWhileOpenResizesTheWindowInPlace)
{
    if (! editorTestsHaveDisplay)
        GTEST_SKIP() << "no display";

    Processor p;
    RecordingEditor e (p);
    auto* d = new EditInstanceNameOverlay ("RENAME INSTANCE", &p);
    e.openDialog (d);
    ASSERT_NE (e.dialog, nullptr);
    pump (50);
    const auto position = e.dialog->getPosition();

    // The title bar of 30 becomes 37.5, shown as 38, at 1.25 and 45 at 1.5, while the content of
    // 360 by 140 becomes 450 by 175 and 540 by 210. The last row returns to 1.0, so shrinking is
    // covered as well as growing.
    const std::tuple<float, int, int, int> rows[] = { { 1.25f, 38, 450, 175 },
                                                      { 1.5f, 45, 540, 210 },
                                                      { 1.0f, 30, 360, 140 } };
    for (const auto& [scale, bar, w, h] : rows)
    {
        // The sizes are read straight after the call, without running the message loop, so the
        // window has to follow within setScale itself.
        e.setScale (scale);
        EXPECT_EQ (e.dialog->getTitleBarHeight(), bar) << scale;
        EXPECT_EQ (d->getWidth(), w) << scale;
        EXPECT_EQ (d->getHeight(), h) << scale;
        // The window follows its content and stays where it is.
        EXPECT_EQ (e.dialog->getHeight(), h + bar + e.dialog->getBorderThickness().getTopAndBottom()) << scale;
        EXPECT_EQ (e.dialog->getPosition(), position) << scale;
        EXPECT_EQ (d->getWidth() - d->confirmButton.getRight(), d->contentInset) << scale;
    }
    e.closeDialog();
}

TEST_F (Dialogs, EditorDeletedWhileADialogIsOpen)
{
    if (! editorTestsHaveDisplay)
        GTEST_SKIP() << "no display";

    Processor p;
    auto e = std::make_unique<RecordingEditor> (p);
    auto* d = new EditInstanceNameOverlay ("RENAME INSTANCE", &p);
    e->openDialog (d);
    d->nameEditor.setText ("Late", false);
    d->textEditorTextChanged (d->nameEditor);
    click (d->confirmButton); // command and close request queued, not yet delivered
    e = nullptr;
    pump (200); // nothing may reach the freed editor
    // The recording editor does not act on commands, so the dialog itself must have set the name
    // during the click. The processor is declared before the editor and outlives it.
    EXPECT_EQ (p.getInstanceName(), "Late");
}

//==============================================================================
TEST_F (Dialogs, PromptAnsweredByAClickAndLateAnswersDropped)
{
    if (! editorTestsHaveDisplay)
        GTEST_SKIP() << "no display";

    auto findAlert = []() -> juce::AlertWindow*
    {
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* a = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                return a;
        return nullptr;
    };
    auto buttonOf = [] (juce::AlertWindow& a, const juce::String& text) -> juce::Button*
    {
        for (auto* c : a.getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getButtonText() == text)
                return b;
        return nullptr;
    };

    // The default look is a plain pointer to an object on this stack. It is put back to null at
    // the end of the test, before look goes out of scope.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    LookAndFeelOverlay look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    // Held by pointer so that the test can destroy the owner while a prompt is still open.
    auto owner = std::make_unique<juce::Component>();
    owner->setSize (200, 100);
    owner->addToDesktop (0);
    owner->setVisible (true);

    int answers = 0;
    bool lastAnswer = false;
    UserPrompts::get().askYesNo (*owner,
                                 "Question",
                                 "Go on?",
                                 "Yes",
                                 "No",
                                 [&] (bool yes)
                                 {
                                     ++answers;
                                     lastAnswer = yes;
                                 });
    ASSERT_TRUE (pumpUntil ([&] { return findAlert() != nullptr; }, 3000));
    auto* alert = findAlert();
    guitest::saveArtefact (guitest::snapshot (*alert), "prompt_question_100");
    // A button height of 22 shows that the prompt took the overlay look set above.
    EXPECT_EQ (alert->getLookAndFeel().getAlertWindowButtonHeight(), 22);
    ASSERT_NE (buttonOf (*alert, "Yes"), nullptr);
    click (*buttonOf (*alert, "Yes"));
    ASSERT_TRUE (pumpUntil ([&] { return answers == 1; }, 3000));
    EXPECT_TRUE (lastAnswer);

    UserPrompts::get().askYesNo (*owner, "Question", "Go on?", "Yes", "No", [&] (bool) { ++answers; });
    ASSERT_TRUE (pumpUntil ([&] { return findAlert() != nullptr; }, 3000));
    alert = findAlert();
    // The alert window outlives its owner, so its button can still be clicked. The callback must
    // not run then: the count stays at the 1 of the first question, and the window closes all the
    // same.
    owner = nullptr; // the dialog is gone before the answer
    click (*buttonOf (*alert, "No"));
    pump (200);
    EXPECT_EQ (answers, 1);
    EXPECT_EQ (findAlert(), nullptr);

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST_F (Dialogs, ScriptedPromptsReplaceTheRealOnesWhileInstalled)
{
    guitest::PromptRecorder recorder;
    juce::Component owner;
    bool answer = false;
    {
        // The recorder is in place inside this block alone; the last check of the test finds the
        // former prompts installed again. The question takes its answer from the list, and the
        // file choice gets an empty file. Both answers are there by the end of the block, though
        // no message loop runs.
        UserPrompts::ScopedOverride use (recorder);
        recorder.answers = { true };
        UserPrompts::get().askYesNo (owner, "Delete", "Sure?", "Yes", "No", [&] (bool yes) { answer = yes; });
        UserPrompts::get().chooseFile (
            owner, true, "Export", {}, "*.zip", [&] (const juce::File& f) { EXPECT_EQ (f, juce::File()); });
    }
    EXPECT_TRUE (answer);
    ASSERT_EQ (recorder.asked.size(), 2u);
    EXPECT_EQ (recorder.asked[0].kind, "question");
    EXPECT_EQ (recorder.asked[1].kind, "save");
    EXPECT_NE (&UserPrompts::get(), &recorder);
}
