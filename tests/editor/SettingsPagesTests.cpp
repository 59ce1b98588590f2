// The "Local Data" and "AAX Config" pages of the settings dialog: layout at the
// three scales and under every wrapper, the AAX switches writing their flags
// (and a failed write), the host-cache clean-up, the page buttons clicked
// through the dialog window reaching the local data operations, the access
// check posted after the dialog is shown, and pictures of both pages.

#include "editor/EditorTestSupport.h"
#include "platform/DataFolderAccessCheck.h"
#include "platform/HostCacheCleaner.h"
#include "platform/LocalDataTestSupport.h"
#include "overlays/SettingsOverlay.h"

#include <sys/stat.h>

using namespace edtest;

namespace
{
using Processor = VantrellLabsBrevastoCEAudioProcessor;
using WT = juce::AudioProcessor::WrapperType;

/** Prompts that also keep the component each prompt was attached to. */
class OwnedPrompts : public ldtest::Prompts
{
public:
    // The owner is noted before the call is passed on, so a follow-up prompt opened from inside
    // done is entered after this one and owners keeps the order in which the prompts were asked.
    void showMessage (juce::Component& owner,
                      const juce::String& title,
                      const juce::String& message,
                      const juce::String& button,
                      std::function<void()> done) override
    {
        owners.push_back (&owner);
        Prompts::showMessage (owner, title, message, button, std::move (done));
    }

    void askYesNo (juce::Component& owner,
                   const juce::String& title,
                   const juce::String& message,
                   const juce::String& yes,
                   const juce::String& no,
                   std::function<void (bool)> answer) override
    {
        owners.push_back (&owner);
        Prompts::askYesNo (owner, title, message, yes, no, std::move (answer));
    }

    void chooseFile (juce::Component& owner,
                     bool forSaving,
                     const juce::String& title,
                     const juce::File& start,
                     const juce::String& patterns,
                     std::function<void (const juce::File&)> chosen) override
    {
        owners.push_back (&owner);
        Prompts::chooseFile (owner, forSaving, title, start, patterns, std::move (chosen));
    }

    // Empties both lists together, so that what a test reads next from asked and owners covers the
    // same stretch of prompts. Answers queued in files are left as they are.
    void clear()
    {
        asked.clear();
        owners.clear();
    }

    // One entry for each prompt since the last clear(). The pointers are not owned and can outlive
    // the dialog they name, so compare them but do not dereference them.
    std::vector<juce::Component*> owners;
};

/** A cleaner that records its calls and reports a removal as told. */
class RecordingCleaner : public HostCacheCleaner
{
public:
    // Answers before it returns, with the value of removes, so a caller's follow-up has already
    // run when clean() comes back. An empty done is allowed, and the call is recorded either way.
    void clean (juce::Component& owner, std::function<void (bool)> done) override
    {
        owners.push_back (&owner);
        if (done)
            done (removes);
    }

    std::vector<juce::Component*> owners;
    // The answer handed to done; a test sets it to false to play a clean-up that removed nothing.
    bool removes = true;
};

juce::Rectangle<int> r (int x, int y, int w, int h) { return { x, y, w, h }; }

// Builds the settings dialog on its own, without an editor or a desktop window, while prompts,
// launched folders and the host-cache clean-up go to recording doubles that the tests inspect
// afterwards.
class SettingsPages : public EditorFixture
{
protected:
    // lastSettingsPage is static and so outlives each dialog. It is reset before and after every
    // test, so that a page picked in one test does not carry over into the next.
    SettingsPages() { SettingsOverlay::lastSettingsPage = 0; }

    ~SettingsPages() override
    {
        // The dialog has to go here and not with the members: it is declared first and would be
        // destroyed last, after the overrides and doubles below it. The pump then lets messages it
        // has posted run out while the doubles are still in force. The static page number is reset
        // last, so nothing in the teardown can leave another value behind.
        dialog = nullptr;
        pump (20);
        SettingsOverlay::lastSettingsPage = 0;
    }

    // The fixture owns the dialog and hands out a reference, which is good only until the next
    // make() or until dialog is reset. On a second call the new dialog is fully built before the
    // old one is destroyed, so for a moment both exist. A null manager gives a dialog without a
    // settings store.
    SettingsOverlay& make (WT type = juce::AudioProcessor::wrapperType_VST3,
                           PresetHistoryManager* manager = nullptr,
                           float scale = 1.0f)
    {
        dialog = std::make_unique<SettingsOverlay> ("SETTINGS", type, manager, nullptr);
        dialog->setScale (scale);
        return *dialog;
    }

    std::unique_ptr<SettingsOverlay> dialog;
    OwnedPrompts prompts;
    // Each override is declared after the double it points to. Members are destroyed in reverse
    // order, so an override ends before its double is gone; keep the pairs in this order.
    UserPrompts::ScopedOverride promptsInForce { prompts };
    ldtest::RecordingLauncher launcher;
    ExternalLauncher::ScopedOverride launcherInForce { launcher };
    RecordingCleaner cleaner;
    HostCacheCleaner::ScopedOverride cleanerInForce { cleaner };
};

/** The editor on the desktop with its settings dialog opened in its window. */
class SettingsPagesWindow : public SettingsPages
{
protected:
    // A skip in SetUp keeps the test body from running, but TearDown is still called, so TearDown
    // has to cope with an editor that was never made.
    void SetUp() override
    {
        if (! editorTestsHaveDisplay)
            GTEST_SKIP() << "no X display";
    }

    void TearDown() override
    {
        editor = nullptr;
        pump (50);
    }

    // The dialog returned belongs to the editor and lives in the editor's dialog window; the
    // fixture's own dialog member stays null in these tests. The editor's curtain must have left
    // the component tree before the dialog is opened, and the pump afterwards gives messages
    // posted by the opening a chance to run.
    SettingsOverlay& open (Processor& p)
    {
        editor = std::make_unique<TestEditor> (p);
        editor->addToDesktop (0);
        editor->setVisible (true);
        EXPECT_TRUE (pumpUntil ([this] { return editor->curtain.getParentComponent() == nullptr; }));
        editor->openSettingsDialog();
        pump (30);
        auto* d = dynamic_cast<SettingsOverlay*> (editor->dialogContent);
        EXPECT_NE (d, nullptr);
        return *d;
    }

    /** A click in the middle of target through its window's peer. */
    static void click (juce::Component& target)
    {
        // The asserts here leave only click() and not the calling test, so a target that cannot be
        // clicked shows up as a failure while the test carries on.
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        ASSERT_TRUE (target.isShowing());
        const auto pos = peer->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre().toFloat());
        // The time is shared by all clicks of the run. If it stands at T, the next click sends its
        // events at T+1000, T+1001 and T+1002, and the one after that starts at T+2000, too late
        // to be joined to it as a double click.
        static juce::int64 t = juce::Time::currentTimeMillis();
        t += 1000; // never a double click
        // A move without a button, then the press, then the release. The move puts the pointer
        // over the target first, as a real mouse would, and the release over the same spot is what
        // makes it a click.
        for (auto [down, dt] : { std::pair { false, 0 }, std::pair { true, 1 }, std::pair { false, 2 } })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                    pos,
                                    down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                    down ? juce::MouseInputSource::defaultPressure : 0.0f,
                                    0.0f,
                                    t + dt);
        pump (20);
    }

    std::unique_ptr<TestEditor> editor;
};

/** The file layer of the access check, noting whether the dialog window was
    showing when the check probed the folder. */
class ProbeWatcher : public ldtest::FaultyFileSystem
{
public:
    // Notes the state of the window first and then lets the base class do the probe, so the check
    // itself behaves as it would without the watcher. The number of entries is also the number of
    // probes.
    bool writeProbe (const juce::String& folder) override
    {
        showingAtProbe.push_back (isShowing ? isShowing() : false);
        return FaultyFileSystem::writeProbe (folder);
    }

    // May stay empty, in which case every probe is noted as "not showing".
    std::function<bool()> isShowing;
    std::vector<bool> showingAtProbe;
};
} // namespace

//==============================================================================
TEST_F (SettingsPages, LocalDataPageLayoutTextsAndLooksAtTheThreeScales)
{
    struct Scale
    {
        float scale;
        juce::Rectangle<int> bin, folder, heading, intro, exportHeading, exportText, exportButton, importHeading,
            importText, importButton;
        float fontHeight;
    };
    // The rectangles are written out for each scale because they are not just the first row
    // multiplied. The export button starts at 191 at scale 1, and 191 times 1.25 is 238.75, yet
    // 240 is expected. The rows stack up from rounded parts: at 1.25 the export text starts at 196
    // and is 38 high, so it ends at 234, and the button follows 6 below it. A changed height
    // therefore moves all the rows under it.
    const Scale scales[] = {
        { 1.0f,
          r (269, 0, 26, 22),
          r (297, 0, 26, 22),
          r (0, 0, 325, 22),
          r (0, 34, 325, 85),
          r (0, 132, 240, 22),
          r (0, 156, 325, 30),
          r (0, 191, 225, 22),
          r (0, 225, 325, 22),
          r (0, 249, 325, 30),
          r (0, 284, 325, 22),
          14.0f },
        { 1.25f,
          r (336, 0, 33, 28),
          r (371, 0, 33, 28),
          r (0, 0, 406, 28),
          r (0, 43, 406, 106),
          r (0, 166, 300, 28),
          r (0, 196, 406, 38),
          r (0, 240, 281, 28),
          r (0, 283, 406, 28),
          r (0, 313, 406, 38),
          r (0, 357, 406, 28),
          17.5f },
        { 1.5f,
          r (403, 0, 39, 33),
          r (445, 0, 39, 33),
          r (0, 0, 487, 33),
          r (0, 51, 487, 128),
          r (0, 198, 360, 33),
          r (0, 234, 487, 45),
          r (0, 287, 337, 33),
          r (0, 338, 487, 33),
          r (0, 374, 487, 45),
          r (0, 427, 487, 33),
          21.0f },
    };

    for (const auto& s : scales)
    {
        SCOPED_TRACE (s.scale);
        // Replaces the dialog of the round before, so each scale is checked on a freshly built
        // dialog and not on one that was rescaled.
        auto& d = make (juce::AudioProcessor::wrapperType_VST3, nullptr, s.scale);

        EXPECT_EQ (d.deleteLocalDataButton.getBounds(), s.bin);
        EXPECT_EQ (d.revealLocalDataButton.getBounds(), s.folder);
        EXPECT_EQ (d.localDataTitleLabel.getBounds(), s.heading);
        EXPECT_EQ (d.localDataIntroText.getBounds(), s.intro);
        EXPECT_EQ (d.exportTitleLabel.getBounds(), s.exportHeading);
        EXPECT_EQ (d.exportDescriptionText.getBounds(), s.exportText);
        EXPECT_EQ (d.exportButton.getBounds(), s.exportButton);
        EXPECT_EQ (d.importTitleLabel.getBounds(), s.importHeading);
        EXPECT_EQ (d.importDescriptionText.getBounds(), s.importText);
        EXPECT_EQ (d.importButton.getBounds(), s.importButton);

        // The font follows the scale without rounding, unlike the boxes: 14 times 1.25 is 17.5.
        for (auto* text : { &d.localDataIntroText, &d.exportDescriptionText, &d.importDescriptionText })
            EXPECT_FLOAT_EQ (text->getFont().getHeight(), s.fontHeight);
    }

    // Ten controls on the fifth page in member order, the glyph buttons last (on top).
    auto& d = *dialog;
    // The order matters for clicks as well as for painting, since JUCE gives the mouse to the last
    // child under the pointer. At scale 1 the heading covers x from 0 to 325 and the two glyph
    // buttons sit at 269 to 295 and 297 to 323, inside it; placed before the heading they would be
    // covered by it.
    const juce::Component* order[] = { &d.localDataTitleLabel,   &d.localDataIntroText, &d.importTitleLabel,
                                       &d.importDescriptionText, &d.exportTitleLabel,   &d.exportDescriptionText,
                                       &d.importButton,          &d.exportButton,       &d.deleteLocalDataButton,
                                       &d.revealLocalDataButton };
    auto& page = *d.pageComponents[SettingsOverlay::localDataPage];
    // The exact count catches a control added to the page without being listed above, which the
    // loop alone would not notice.
    ASSERT_EQ (page.getNumChildComponents(), 10);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (page.getChildComponent (i), order[i]) << i;
        EXPECT_TRUE (order[i]->isVisible()) << i;
    }

    EXPECT_EQ (d.localDataTitleLabel.getText(), "Local Data Management");
    EXPECT_EQ (d.importTitleLabel.getText(), "Local Data Import");
    EXPECT_EQ (d.exportTitleLabel.getText(), "Local Data Export");
    EXPECT_EQ (d.importDescriptionText.getText(),
               "Imports a zipped local data package. This operation overwrites any previously present local data.");
    EXPECT_TRUE (d.localDataIntroText.getText().contains ("*all*"));
    EXPECT_TRUE (d.localDataIntroText.getText().contains ("\n\n"));
    EXPECT_TRUE (d.localDataIntroText.getText().endsWith ("VNX Brevasto CE"));
    EXPECT_TRUE (d.exportDescriptionText.getText().contains ("zip"));
    EXPECT_EQ (d.importButton.getButtonText(), "Import Zip");
    EXPECT_EQ (d.exportButton.getButtonText(), "Export Zip");
    // Both glyph buttons carry a single private use character as their text, which shows as a
    // picture only in a symbol font; that is why their look and feel is checked separately further
    // down.
    EXPECT_EQ (d.deleteLocalDataButton.getButtonText(), juce::String::charToString (0xf1f8));
    EXPECT_EQ (d.revealLocalDataButton.getButtonText(), juce::String::charToString (0xf07c));
    EXPECT_EQ (d.revealLocalDataButton.getTooltip(), "View the local data directory in the file manager.");
    EXPECT_TRUE (d.deleteLocalDataButton.getTooltip().contains ("everything"));

    for (auto* label : { &d.localDataTitleLabel, &d.importTitleLabel, &d.exportTitleLabel })
    {
        EXPECT_EQ (&label->getLookAndFeel(), &d.buttonLookAndFeel);
        EXPECT_EQ (label->getBorderSize(), juce::BorderSize<int> (0));
    }
    // The read-only editors stand in for plain paragraphs. With no scrollbars a text that outgrows
    // its box is cut off, so a longer wording needs a taller box in the layout table.
    for (auto* text : { &d.localDataIntroText, &d.exportDescriptionText, &d.importDescriptionText })
    {
        EXPECT_EQ (&text->getLookAndFeel(), &d.textEditorLookAndFeel);
        EXPECT_TRUE (text->isReadOnly() && text->isMultiLine());
        EXPECT_FALSE (text->isCaretVisible());
        EXPECT_FALSE (text->areScrollbarsShown());
        EXPECT_EQ (text->getBorder(), juce::BorderSize<int> (0));
    }
    EXPECT_EQ (&d.importButton.getLookAndFeel(), &d.checkboxLookAndFeel);
    EXPECT_EQ (&d.exportButton.getLookAndFeel(), &d.checkboxLookAndFeel);
    EXPECT_EQ (&d.deleteLocalDataButton.getLookAndFeel(), &d.symbolLookAndFeel);
    EXPECT_EQ (&d.revealLocalDataButton.getLookAndFeel(), &d.symbolLookAndFeel);
}

// The page has the same children under all the listed wrappers; what differs is whether they get
// bounds. Code that looks up these controls therefore finds them outside AAX too, but with an
// empty rectangle.
TEST_F (SettingsPages, AaxPageIsBuiltUnderEveryWrapperAndPlacedOnlyUnderAax)
{
    const WT types[] = { juce::AudioProcessor::wrapperType_Undefined,   juce::AudioProcessor::wrapperType_VST,
                         juce::AudioProcessor::wrapperType_VST3,        juce::AudioProcessor::wrapperType_AudioUnit,
                         juce::AudioProcessor::wrapperType_AudioUnitv3, juce::AudioProcessor::wrapperType_AAX,
                         juce::AudioProcessor::wrapperType_Standalone,  juce::AudioProcessor::wrapperType_Unity,
                         juce::AudioProcessor::wrapperType_LV2 };

    for (auto type : types)
        for (float scale : { 1.0f, 1.5f })
        {
            SCOPED_TRACE (juce::String ((int) type) + " at " + juce::String (scale));
            const bool aax = type == juce::AudioProcessor::wrapperType_AAX;
            auto& d = make (type, nullptr, scale);
            auto& page = *d.pageComponents[SettingsOverlay::aaxConfigPage];

            // All six are there, visible children of the page, under every wrapper.
            for (auto* c : std::initializer_list<juce::Component*> { &d.aaxTitleLabel,
                                                                     &d.aaxNoteText,
                                                                     &d.legacyPluginIdText,
                                                                     &d.legacyPluginIdToggle,
                                                                     &d.oldStepModeText,
                                                                     &d.forceOldStepModeToggle })
            {
                EXPECT_EQ (c->getParentComponent(), &page);
                EXPECT_TRUE (c->isVisible());
            }

            // The old step mode switch is never placed.
            EXPECT_TRUE (d.oldStepModeText.getBounds().isEmpty());
            EXPECT_TRUE (d.forceOldStepModeToggle.getBounds().isEmpty());

            if (! aax)
            {
                // Visibility says nothing here, since the controls were just found visible; the
                // empty bounds are what keeps them off the page. The list type is spelled out
                // because pointers to different control classes do not deduce to a common one.
                for (auto* c : std::initializer_list<juce::Component*> {
                         &d.aaxTitleLabel, &d.aaxNoteText, &d.legacyPluginIdText, &d.legacyPluginIdToggle })
                    EXPECT_TRUE (c->getBounds().isEmpty());
                continue;
            }

            // The width is taken from the container, while the vertical numbers are fixed for the
            // two scales in use. They are the scale 1 values times 1.5, rounded up where needed:
            // 34 gives 51, 92 gives 138, and 35 gives 52.5 and so 53. Another scale in the loop
            // would need its own numbers, as one picks between just these two.
            const int w = d.pageContainer.getWidth();
            const bool one = scale == 1.0f;
            EXPECT_EQ (d.aaxTitleLabel.getBounds(), r (0, 0, w, one ? 22 : 33));
            EXPECT_EQ (d.aaxNoteText.getBounds(), r (0, one ? 34 : 51, w, one ? 35 : 53));
            EXPECT_EQ (d.legacyPluginIdText.getBounds(), r (0, one ? 92 : 138, w, one ? 35 : 53));
            EXPECT_EQ (d.legacyPluginIdToggle.getBounds(), r (0, one ? 126 : 189, w, one ? 22 : 33));
            EXPECT_FLOAT_EQ (d.legacyPluginIdText.getFont().getHeight(), 14.0f * scale);
        }

    // This is the dialog left by the last round, built for LV2 at scale 1.5. The texts and button
    // captions are therefore checked under a wrapper that does not place them, which shows they
    // are set regardless of the wrapper.
    auto& d = *dialog;
    EXPECT_EQ (d.aaxTitleLabel.getText(), "AAX Configuration");
    EXPECT_EQ (d.aaxNoteText.getText(),
               "These settings are meant to troubleshoot AAX specific issues. Use only if advised to do so.");
    EXPECT_EQ (d.legacyPluginIdText.getText(),
               "Fix an AAX Plugin ID issue preventing Protools from identifying VNX Brevasto CE on recall.");
    EXPECT_EQ (d.legacyPluginIdToggle.getButtonText(), "Force legacy plugin ID compatibility");
    EXPECT_EQ (d.forceOldStepModeToggle.getButtonText(), "Force old step mode");
    EXPECT_EQ (&d.legacyPluginIdToggle.getLookAndFeel(), &d.checkboxLookAndFeel);
    EXPECT_TRUE (d.aaxNoteText.isReadOnly() && ! d.aaxNoteText.isCaretVisible());
}

TEST_F (SettingsPages, AaxSwitchesWriteTheirFlagsAndSayHowTheyTakeEffect)
{
    Processor p;
    auto& d = make (juce::AudioProcessor::wrapperType_AAX, &p.getPresetManager());
    pump (20); // the posted access check: a writable folder, nothing to say
    prompts.clear();

    struct Row
    {
        juce::ToggleButton* toggle;
        const char* key;
        bool on;
        const char* text;
        // A running total, not a count for the row: the cleaner's list is not cleared between
        // rows. It goes 1, 2 for the legacy switch and then stays at 2 while the step mode switch
        // is used.
        size_t cleanerCalls;
    };
    // The rows depend on their order. Both switches start off, each row flips its switch once, and
    // so every "on" row has to be followed by the "off" row of the same switch.
    const Row rows[] = {
        { &d.legacyPluginIdToggle,
          "AAX_useLegacyPluginID",
          true,
          "Legacy Plugin ID support is now active. Please restart Pro Tools and reload the affected session.",
          1 },
        { &d.legacyPluginIdToggle,
          "AAX_useLegacyPluginID",
          false,
          "Legacy Plugin ID support is now inactive. Please restart Pro Tools and reload the affected session.",
          2 },
        { &d.forceOldStepModeToggle,
          "AAX_stepped_force_old_behavior",
          true,
          "Old step mode is now active. Please reload the affected session.",
          2 },
        { &d.forceOldStepModeToggle,
          "AAX_stepped_force_old_behavior",
          false,
          "Old step mode is now inactive. Please reload the affected session.",
          2 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        prompts.clear();
        auto& toggle = *row.toggle;
        // triggerClick() only posts the click, so nothing has happened until the pump has run the
        // message loop. The same holds for the other triggerClick() calls in these tests.
        toggle.triggerClick();
        pump (20);

        EXPECT_EQ (toggle.getToggleState(), row.on);
        EXPECT_EQ (storedValue ("on_load", row.key), row.on ? "1" : "0");
        juce::String read;
        // The value is also read back through the preset manager, to show that the store the
        // dialog writes to and the one the processor reads from agree.
        EXPECT_TRUE (p.getPresetManager().getConfigValue ("on_load", row.key, {}, read));
        EXPECT_EQ (read, row.on ? "1" : "0");

        ASSERT_EQ (prompts.asked.size(), 1u);
        EXPECT_EQ (prompts.last().title, "Flag updated");
        EXPECT_EQ (prompts.last().message, row.text);
        EXPECT_EQ (prompts.owners.back(), &d);

        // Only the legacy-ID switch clears the host's cache, with the dialog as owner.
        EXPECT_EQ (cleaner.owners.size(), row.cleanerCalls);
        EXPECT_EQ (cleaner.owners.back(), &d);
    }

    // The cleaner's answer does not change the report.
    cleaner.removes = false;
    prompts.clear();
    // The rows left the switch off, so this click turns it on and makes the third call to the
    // cleaner. The report must be the same as when the cleaner said it had removed something.
    d.legacyPluginIdToggle.triggerClick();
    pump (20);
    EXPECT_EQ (prompts.titles(), juce::StringArray ("Flag updated"));
    EXPECT_EQ (cleaner.owners.size(), 3u);

    // The real cleaner has no host cache on this system and asks nothing.
    {
        // The real cleaner takes over from the recording one for this block only, and is declared
        // before its override so that it outlives it. The click turns the switch from on back to
        // off, hence the "0" expected at the end.
        HostCacheCleaner real;
        HostCacheCleaner::ScopedOverride realInForce (real);
        prompts.clear();
        d.legacyPluginIdToggle.triggerClick();
        pump (20);
        EXPECT_EQ (prompts.titles(), juce::StringArray ("Flag updated"));
        EXPECT_EQ (storedValue ("on_load", "AAX_useLegacyPluginID"), "0");
    }
}

TEST_F (SettingsPages, AFailedWriteIsReportedAndTheSwitchKeepsTheStoredValue)
{
    Processor p;
    // The flag is stored and the dialog built while the settings file is still in order, so the
    // switch starts from a known "0" and only the later write fails.
    writeSettings ({ { "on_load", "AAX_useLegacyPluginID", "0" } });
    auto& d = make (juce::AudioProcessor::wrapperType_AAX, &p.getPresetManager());
    pump (20);
    prompts.clear();

    // A folder where the settings file should be: no write can succeed, even as root.
    ASSERT_TRUE (settingsFile().deleteFile());
    ASSERT_TRUE (settingsFile().createDirectory());

    d.legacyPluginIdToggle.triggerClick();
    pump (20);

    // The click asked for "on", but the write failed, so the switch has to show the stored "off"
    // again.
    EXPECT_FALSE (d.legacyPluginIdToggle.getToggleState());
    // The host's cache may be cleared only after the flag has been stored; a failed write must
    // leave it alone.
    EXPECT_TRUE (cleaner.owners.empty());
    ASSERT_EQ (prompts.asked.size(), 1u);
    EXPECT_EQ (prompts.last().title, "Flag not updated");
    EXPECT_FALSE (prompts.titles().contains ("Flag updated"));
    EXPECT_TRUE (settingsFile().isDirectory());

    // Without a settings store (a dialog built on its own) nothing is claimed either.
    auto& alone = make (juce::AudioProcessor::wrapperType_AAX);
    // From here on d refers to a dialog that make() has already destroyed; only alone may be used.
    prompts.clear();
    alone.forceOldStepModeToggle.triggerClick();
    pump (20);
    EXPECT_EQ (prompts.titles(), juce::StringArray ("Flag not updated"));
    EXPECT_FALSE (alone.forceOldStepModeToggle.getToggleState());

    // The directory under the settings file's name has to go, since no file can be written there
    // while it exists.
    settingsFile().deleteRecursively();
}

TEST_F (SettingsPages, AccessCheckIsPostedAndRunsOnlyOnceTheMessageLoopTurns)
{
    ProbeWatcher fs;
    LocalFileSystem::ScopedOverride fsInForce (fs);
    fs.simulateUsers = true;
    fs.loginNames = { { 1000, "bob" }, { 2000, "alice" } };
    // The folder is given to user id 2000, whose login name is alice, the name the first warning
    // has to show. Mode 0555 then takes the write permission away from everyone; the test sets it
    // back to 0755 when it is done, because entries of a folder without write permission cannot
    // normally be deleted.
    fs.owners[folder.getFullPathName()] = 2000;
    ::chmod (folder.getFullPathName().toRawUTF8(), 0555);

    // Gone before the loop turns: nothing is examined or shown.
    make();
    EXPECT_EQ (fs.callsOf ("writeProbe"), 0);
    // The check is already in the message queue at this point, so it must find out for itself that
    // its dialog is gone and do nothing.
    dialog = nullptr;
    pump (50);
    EXPECT_EQ (fs.callsOf ("writeProbe"), 0);
    EXPECT_TRUE (prompts.asked.empty());

    // Kept: nothing during construction, the boxes once the loop turns, over the dialog.
    auto& d = make();
    EXPECT_EQ (fs.callsOf ("writeProbe"), 0);
    EXPECT_TRUE (prompts.asked.empty());
    pump (50);
    // The first box names the owner of the folder, the second says that write access could not be
    // had. Both belong to one run of the check, and their order is fixed by the expectations
    // below.
    EXPECT_GT (fs.callsOf ("writeProbe"), 0);
    ASSERT_EQ (prompts.asked.size(), 2u);
    EXPECT_TRUE (prompts.asked[0].message.startsWith ("Warning: The config directory is currently owned by 'alice'"));
    EXPECT_TRUE (prompts.asked[1].message.startsWith ("Can't get write access to config directory: "));
    EXPECT_EQ (prompts.owners, (std::vector<juce::Component*> { &d, &d }));
    EXPECT_EQ (launcher.opened, juce::StringArray (folder.getFullPathName()));

    // Once only.
    pump (50);
    // The count still being two after another turn of the loop shows that the check does not post
    // itself again.
    EXPECT_EQ (prompts.asked.size(), 2u);
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
}

//==============================================================================
TEST_F (SettingsPagesWindow, LocalDataButtonsReachTheOperationsWithTheDialogAsOwner)
{
    Processor p;
    ProbeWatcher fs;
    LocalFileSystem::ScopedOverride fsInForce (fs);
    // Set before the editor is opened, because the check runs in the pump inside open(). The null
    // tests cover a probe that comes while the editor or its dialog window does not exist yet.
    fs.isShowing = [this] { return editor != nullptr && editor->dialog != nullptr && editor->dialog->isShowing(); };

    auto& d = open (p);
    pump (30);

    // The access check ran once, with the dialog window already on the screen.
    EXPECT_EQ (fs.showingAtProbe, std::vector<bool> { true });
    prompts.clear();

    click (d.tabButtons[SettingsOverlay::localDataPage]);
    ASSERT_EQ (d.getSelectedPage(), SettingsOverlay::localDataPage);

    // Export without "global.conf": the box, and no chooser.
    folder.getChildFile ("global.conf").deleteFile();
    click (d.exportButton);
    EXPECT_EQ (prompts.titles(), juce::StringArray ("Can't find local data"));
    EXPECT_EQ (prompts.last().message, "Error: Invalid local data structure.");

    // With it: the save chooser, then the archive, stored under "/" names.
    folder.getChildFile ("global.conf").replaceWithText ("<VantrellLabs/>");
    // create() also makes the missing parent folder sub, which gives the archive an entry below
    // the top level to show the separator in its name.
    folder.getChildFile ("sub/file.txt").create();
    const auto out = juce::File::createTempFile ("vnx-pages-export");
    out.createDirectory();
    prompts.clear();
    // The scripted answer has no extension, yet the archive is looked for as "package.zip" below,
    // so the export has to add it.
    prompts.files.push_back (out.getChildFile ("package"));
    click (d.exportButton);
    // At least the chooser and the closing report; a prompt between the two is not ruled out. An
    // assert is needed, as the entries are indexed right after it.
    ASSERT_GE (prompts.asked.size(), 2u);
    EXPECT_EQ (prompts.asked[0].kind, "save");
    EXPECT_EQ (prompts.asked[0].title, "File to be exported");
    EXPECT_EQ (prompts.asked[0].patterns, "*.zip");
    EXPECT_EQ (prompts.last().title, "Local data export complete");
    juce::MemoryBlock zip;
    ASSERT_TRUE (out.getChildFile ("package.zip").loadFileAsData (zip));
    std::set<std::string> names;
    for (auto& e : ldtest::centralDirectoryOf (zip))
    {
        names.insert (e.name);
        // Method 0 in a zip directory means the entry is stored without compression.
        EXPECT_EQ (e.method, 0) << e.name;
    }
    EXPECT_TRUE (names.count ("global.conf") == 1 && names.count ("sub/file.txt") == 1);

    // Import: the open chooser; cancelled, nothing follows.
    prompts.clear();
    // No file is queued for this chooser. One prompt in the list means that neither a question nor
    // an error box followed the cancelled choice.
    click (d.importButton);
    EXPECT_EQ (prompts.asked.size(), 1u);
    EXPECT_EQ (prompts.last().kind, "open");
    EXPECT_EQ (prompts.last().title, "Select local data package to be imported");

    // Delete: the first question, cancelled; the folder stays.
    prompts.clear();
    // Taken before the click and compared afterwards, so that any change to the folder shows, not
    // only its disappearance.
    const auto before = ldtest::snapshotOf (folder);
    click (d.deleteLocalDataButton);
    EXPECT_EQ (prompts.titles(), juce::StringArray ("Deletion of local data"));
    EXPECT_EQ (prompts.last().buttons, juce::StringArray ({ "Yes", "Cancel" }));
    EXPECT_TRUE (ldtest::snapshotOf (folder) == before);

    // Show folder: the folder, through the launcher.
    launcher.opened.clear();
    // The launcher's list was emptied just before, so the single entry expected can only come from
    // this click.
    click (d.revealLocalDataButton);
    EXPECT_EQ (launcher.opened, juce::StringArray (folder.getFullPathName()));

    // Every prompt of the page was attached to the dialog.
    for (auto* owner : prompts.owners)
        EXPECT_EQ (owner, &d);
    // Without this an empty list would let the loop above pass with nothing compared.
    EXPECT_FALSE (prompts.owners.empty());
    out.deleteRecursively();
}

TEST_F (SettingsPagesWindow, AaxSwitchFromTheOpenedDialog)
{
    // Stored before the processor and the dialog exist, so the switch comes up on and the click
    // goes the other way, from on to off. The processor must run as AAX, since elsewhere the
    // switch has empty bounds and there would be nothing to click.
    writeSettings ({ { "on_load", "AAX_useLegacyPluginID", "1" } });
    auto p = makeAs (juce::AudioProcessor::wrapperType_AAX);
    auto& d = open (*p);
    prompts.clear();

    click (d.tabButtons[SettingsOverlay::aaxConfigPage]);
    ASSERT_EQ (d.getSelectedPage(), SettingsOverlay::aaxConfigPage);
    ASSERT_TRUE (d.legacyPluginIdToggle.getToggleState());

    click (d.legacyPluginIdToggle);
    EXPECT_FALSE (d.legacyPluginIdToggle.getToggleState());
    EXPECT_EQ (storedValue ("on_load", "AAX_useLegacyPluginID"), "0");
    // One entry and no more: a real mouse click has to reach the cleaner exactly once.
    EXPECT_EQ (cleaner.owners, std::vector<juce::Component*> { &d });
    EXPECT_EQ (prompts.titles(), juce::StringArray ("Flag updated"));
    EXPECT_TRUE (prompts.last().message.contains ("inactive"));
}

//==============================================================================
TEST_F (SettingsPages, PicturesOfBothPages)
{
    Processor p;

    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (scale);
        // The scale in percent, 100, 125 or 150, keeps the pictures of the three rounds apart by
        // file name.
        const auto name = juce::String (juce::roundToInt (scale * 100.0f));
        auto& d = make (juce::AudioProcessor::wrapperType_AAX, &p.getPresetManager(), scale);
        const auto page = d.pageContainer.getBounds();
        const juce::Colour background (0xffeeeeee);

        // Counts the pixels of an area that differ from the page background. The area is given in
        // page coordinates and moved by the container's position, as the picture shows the whole
        // dialog. For the strip under the introduction at scale 1 it runs from 121 to 129, between
        // the text's end at 119 and the export heading at 132, so a text box that grew or moved
        // would leave marks in it.
        auto inkIn = [&] (const juce::Image& image, juce::Rectangle<int> area)
        {
            int marks = 0;
            area = area.translated (page.getX(), page.getY());
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    marks += guitest::near (image.getPixelAt (x, y), background, 24) ? 0 : 1;
            return marks;
        };

        d.selectPage (SettingsOverlay::localDataPage);
        const auto local = guitest::snapshot (d);
        // Saved before the checks, so the picture is there to look at when one of them fails.
        guitest::saveArtefact (local, "settings_pages_LocalData_" + name);

        // Both glyphs, the headings, the texts and both buttons leave marks.
        for (auto* c : std::initializer_list<juce::Component*> { &d.deleteLocalDataButton,
                                                                 &d.revealLocalDataButton,
                                                                 &d.localDataIntroText,
                                                                 &d.exportTitleLabel,
                                                                 &d.exportDescriptionText,
                                                                 &d.exportButton,
                                                                 &d.importDescriptionText,
                                                                 &d.importButton })
            EXPECT_GT (inkIn (local, c->getBounds()), 5) << c->getName();
        // The gap between the introduction and the export heading stays empty.
        EXPECT_EQ (inkIn (local, { 0, d.localDataIntroText.getBottom() + 2, page.getWidth(), 8 }), 0);
        // The export button ends short of the page's right edge.
        EXPECT_EQ (inkIn (local,
                          { d.exportButton.getRight() + 2,
                            d.exportButton.getY(),
                            page.getWidth() - d.exportButton.getRight() - 2,
                            d.exportButton.getHeight() }),
                   0);

        // Ticks the switch for the picture without a notification; this dialog has a real settings
        // store, and a notified change could act like a click and write the flag.
        d.legacyPluginIdToggle.setToggleState (true, juce::dontSendNotification);
        d.selectPage (SettingsOverlay::aaxConfigPage);
        const auto aax = guitest::snapshot (d);
        guitest::saveArtefact (aax, "settings_pages_AAXConfig_" + name);

        for (auto* c : std::initializer_list<juce::Component*> {
                 &d.aaxTitleLabel, &d.aaxNoteText, &d.legacyPluginIdText, &d.legacyPluginIdToggle })
            EXPECT_GT (inkIn (aax, c->getBounds()), 5);
        // At scale 1 the switch ends at 148, so the strip is 150 to 190. It is empty because the
        // step mode text and switch, though children of the page, have no bounds.
        EXPECT_EQ (inkIn (aax, { 0, d.legacyPluginIdToggle.getBottom() + 2, page.getWidth(), 40 }), 0);
    }

    // Outside AAX the page draws nothing.
    auto& vst3 = make (juce::AudioProcessor::wrapperType_VST3, &p.getPresetManager());
    vst3.selectPage (SettingsOverlay::aaxConfigPage);
    const auto empty = guitest::snapshot (vst3);
    const auto page = vst3.pageContainer.getBounds();
    // Looks at every third pixel in both directions, which is enough to find text or a box. The
    // assert stops at the first mark, so a page that does draw gives one message with its position
    // and not thousands.
    for (int y = page.getY(); y < page.getBottom(); y += 3)
        for (int x = page.getX(); x < page.getRight(); x += 3)
            ASSERT_TRUE (guitest::near (empty.getPixelAt (x, y), juce::Colour (0xffeeeeee), 8)) << x << ", " << y;
}
