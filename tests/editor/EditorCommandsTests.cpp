// The editor's commands on a real processor: state text through the clipboard,
// hostile pastes, toolbar buttons, the preset box, keys, dialog commands and
// menu results; the context menu and keys through a real window under Xvfb.

#include "platform/RecordingLauncher.h"
#include "platform/Clipboard.h"
#include "platform/ExternalLauncher.h"
#include "editor/ProductEditorSupport.h"
#include "editor/StateText.h"
#include "platform/WebAddresses.h"
#include "platform/XErrorHandler.h"
#include "overlays/EditInstanceNameOverlay.h"
#include "overlays/PresetDialogs.h"
#include "platform/PromptRecorder.h"
#include "overlays/SettingsOverlay.h"
#include "overlays/SharePresetOverlay.h"
#include "params/HistorySession.h"
#include "params/OutsideText.h"
#include "params/SettingsFile.h"
#include "processor/ParameterTable.h"

#include <random>

using namespace ParameterTable;
using edtest::HostRecorder;
using edtest::TestEditor;
using Processor = VantrellLabsBrevastoCEAudioProcessor;

namespace
{
// Keeps the text in memory, so the tests neither read nor overwrite the clipboard of the machine
// they run on. A test can also put text in directly and look at what a copy left there.
class FakeClipboard : public Clipboard
{
public:
    void copyText (const juce::String& t) override { text = t; }
    juce::String getText() override { return text; }
    juce::String text;
};

using guitest::RecordingLauncher;

/** Installs the fakes and reads the processor's history and presets. */
class EditorCommands : public edtest::EditorFixture
{
protected:
    // A test that stops early can leave a popup menu open. This body runs before the members are
    // destroyed, so the menus are told to go while the fakes and their overrides are still in
    // place.
    ~EditorCommands() override { juce::PopupMenu::dismissAllActiveMenus(); }

    /** A new empty data folder, so the next processor starts without user presets. */
    void freshDataFolder()
    {
        // The counter gives each call a folder of its own: "data1", "data2" and so on. The
        // override and the release of the cached settings must both come before the next processor
        // is made, else it could start from the settings of the former folder.
        auto sub = folder.getChildFile ("data" + juce::String (++folders));
        sub.createDirectory();
        ParamList::setDataFolderOverride (sub);
        ConfigStore::releaseCache();
    }

    static int undoEntries (VantrellLabsAudioProcessor& p)
    {
        auto& m = p.getPresetManager();
        // The history is read under the manager's lock. The tests take this count before and after
        // a step and look at the difference, which makes them independent of entries left by their
        // own preparation.
        const juce::ScopedLock sl (m.getLock());
        return m.getHistory().numUndoable();
    }

    /** Names of the stored user presets. */
    static juce::StringArray userPresets (VantrellLabsAudioProcessor& p)
    {
        auto& m = p.getPresetManager();
        const juce::ScopedLock sl (m.getLock());
        auto& pm = m.getParamManager();
        juce::StringArray names;
        // User slots follow the factory slots, so the loop starts at numFactory and skips slots
        // without a stored preset. The names come back in slot order, and tests that compare whole
        // lists rely on that order.
        for (int i = pm.numFactory; i < pm.getNumSlots(); ++i)
            if (pm.workingRecords[(size_t) i].saved)
                names.add (pm.workingRecords[(size_t) i].name);
        return names;
    }

    static void setText (VantrellLabsAudioProcessor& p, int index, const juce::String& text)
    {
        float position = 0.0f;
        // Turns the display text into the parameter's normalised position and sets it the way the
        // user interface does, so the edit enters the history. A text that cannot be read fails
        // the test, but leaves this helper alone and the value unchanged.
        ASSERT_TRUE (p.getParam (index).parseNormalised (text, position)) << text;
        p.setParameterFromUi (index, position);
    }

    static juce::String text (VantrellLabsAudioProcessor& p, int index) { return p.getParam (index).getText(); }

    /** What a state text carries: the display text of every stored and recalled parameter. */
    static std::map<juce::String, juce::String> values (VantrellLabsAudioProcessor& p)
    {
        std::map<juce::String, juce::String> v;
        // Parameters flagged as not stored or not recalled are left out, since a paste does not
        // bring them back. Display texts are kept instead of numbers, so two values that are shown
        // alike count as equal: -20.0333 and -20.0 both read "-20.0".
        for (int i = 0; i < numParameters; ++i)
            if ((p.getParam (i).getFlags() & (Parameter::notStored | Parameter::notRecalled)) == 0)
                v[p.getParam (i).getId()] = p.getParam (i).getText();
        return v;
    }

    /** The ids whose values differ, empty when none. */
    static juce::String differences (const std::map<juce::String, juce::String>& a,
                                     const std::map<juce::String, juce::String>& b)
    {
        juce::StringArray ids;
        // Goes through the ids of a and notes each one that b lacks or shows differently, in the
        // form "id -21.0 vs -12.0". Tests compare the result with an empty string, so a failure
        // lists the parameters at fault and not just that something differs.
        for (auto& [id, v] : a)
            if (b.count (id) == 0 || b.at (id) != v)
                ids.add (id + " " + v + " vs " + (b.count (id) != 0 ? b.at (id) : "none"));
        return ids.joinIntoString (", ");
    }

    int folders = 0;
    // Each fake is declared before the override that refers to it. Members are built in this order
    // and destroyed in the reverse one, so an override never refers to a fake that is already
    // gone.
    FakeClipboard clipboard;
    Clipboard::ScopedOverride clipboardOverride { clipboard };
    RecordingLauncher launcher;
    ExternalLauncher::ScopedOverride launcherOverride { launcher };
    guitest::PromptRecorder prompts;
    UserPrompts::ScopedOverride promptsOverride { prompts };
};
} // namespace

//==============================================================================
// State text

TEST_F (EditorCommands, CopyGivesOneLineThatPastesBackUnchanged)
{
    Processor p;
    TestEditor e (p);
    setText (p, thresholdParam, "-23.5");
    setText (p, ratioParam, "4.0");
    setText (p, modeParam, "Sum");
    const auto before = values (p);

    e.copyStateToClipboard();
    const auto copied = clipboard.text;
    EXPECT_TRUE (copied.startsWith ("<VNXBrevastoCE thresholdParam=\"-23.5\" ")) << copied;
    EXPECT_TRUE (copied.endsWith ("/>"));
    EXPECT_FALSE (copied.containsAnyOf ("\r\n"));
    EXPECT_EQ (copied, e.makeStateText());

    // The three values are moved away after the copy, so the paste has something to restore. The
    // history count and the host recorder come after these edits and therefore see the paste
    // alone.
    setText (p, thresholdParam, "-10.0");
    setText (p, ratioParam, "2.0");
    setText (p, modeParam, "Stereo");
    const auto entries = undoEntries (p);
    HostRecorder host (p);

    e.pasteStateFromClipboard();
    EXPECT_EQ (differences (values (p), before), "");
    // However many parameters a paste changes, it makes one undo entry. The threshold is reported
    // to the host once.
    EXPECT_EQ (undoEntries (p), entries + 1);
    EXPECT_EQ (host.count ("value " + std::to_string (thresholdParam)), 1);
    EXPECT_GE (host.count ("changed"), 1);
    EXPECT_TRUE (prompts.asked.empty());

    // The one entry takes the whole paste back.
    ASSERT_TRUE (p.getPresetManager().undo());
    // Undo leads back to the values just before the paste, -10.0 and "Stereo", not to the -23.5
    // and "Sum" that were copied.
    EXPECT_EQ (text (p, thresholdParam), "-10.0");
    EXPECT_EQ (text (p, modeParam), "Stereo");
}

TEST_F (EditorCommands, AnOffGridValueComesBackAsItsDisplayText)
{
    Processor p;
    TestEditor e (p);
    auto& threshold = p.getParam (thresholdParam);
    // The value lies between two steps of the display. The state text carries the display text, so
    // -20.0333 is written as "-20.0" and the paste sets exactly -20.0; the .0333 is lost on the
    // way.
    p.setParameterFromUi (thresholdParam, threshold.toNormalised (-20.0333));
    const auto shown = threshold.getText();
    EXPECT_EQ (shown, "-20.0");

    e.copyStateToClipboard();
    setText (p, thresholdParam, "-5.0");
    e.pasteStateFromClipboard();
    EXPECT_EQ (threshold.getValue(), -20.0);
}

TEST_F (EditorCommands, ShareCodeAndMailBodyPasteIntoAnotherInstanceWithThePreset)
{
    Processor source, target;
    TestEditor from (source), to (target);
    setText (source, thresholdParam, "-31.0");
    setText (source, attackParam, "3.0");

    // The share code is the state text with the preset name added as its first attribute, so the
    // same paste command takes both kinds of text.
    const auto code = SharePresetOverlay::buildShareCode (from.makeStateText(), "Warm Bus");
    EXPECT_TRUE (code.startsWith ("<VNXBrevastoCE _preset_name=\"Warm Bus\" thresholdParam=\"-31.0\"")) << code;

    // As an e-mail brings it: text and marker lines around the code.
    const auto mail = "This e-mail contains a preset.\n\n-------- copy code below this line --------\n\n" + code
                      + "\n\n-------- copy code above this line --------\n\n\n";
    to.applyPastedState (mail);
    EXPECT_EQ (differences (values (target), values (source)), "");
    // A paste that carries a name does two things: it sets the values and stores them as a user
    // preset under that name.
    EXPECT_EQ (userPresets (target), juce::StringArray ({ "Warm Bus" }));
    EXPECT_TRUE (prompts.asked.empty());

    // The name is not kept in the state itself.
    EXPECT_FALSE (to.makeStateText().contains ("_preset_name"));
}

TEST_F (EditorCommands, HostilePastesChangeNothingOrOnlyWhatTheyMayAndSayWhy)
{
    // Built in one go: 100,000 appends to a juce::String copy it each time.
    const auto deep = juce::String::repeatedString ("<a>", 50000) + juce::String::repeatedString ("</a>", 50000);

    // A whole state with the threshold at -12.0, and share codes of it.
    const auto good = []
    {
        // The text is made once in a lambda that is called on the spot, so its processor and
        // editor are gone before the rows make theirs.
        Processor source;
        TestEditor from (source);
        setText (source, thresholdParam, "-12.0");
        return from.makeStateText();
    }();
    const auto named = [&good] (const juce::String& name) { return SharePresetOverlay::buildShareCode (good, name); };
    // A name is cut after 32 characters, here after the 26 capitals and "abcdef".
    const juce::String longName ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn"); // 40 characters

    struct Row
    {
        const char* name;
        juce::String text;
        bool fillUserSlots;
        bool applies; // threshold becomes -12.0, one undo entry
        juce::StringArray presets; // user presets made
        const char* message; // part of the message shown, empty for none
    };

    // The rows fall into two kinds. Where the text as a whole is refused, values, history and
    // presets stay as they were. Where just the name is at fault, the values are still applied and
    // the message concerns the preset. The 9,000 deep row takes 9,000 * 3 = 27,000 characters from
    // the front of the deep text and 9,000 * 4 = 36,000 from its end; these 63,000 pass the length
    // limit, so the nesting itself is what gets refused.
    const Row rows[] = {
        { "empty", "", false, false, {}, "no plug-in state" },
        { "spaces", "   \n ", false, false, {}, "no plug-in state" },
        { "no angle bracket", "thresholdParam=\"-12.0\"", false, false, {}, "no plug-in state" },
        { "1 MiB", good + juce::String::repeatedString (" ", 1024 * 1024), false, false, {}, "longer" },
        { "another tag", "<Other thresholdParam=\"-12.0\"/>", false, false, {}, "holds no VNXBrevastoCE element" },
        { "entities",
          "<!DOCTYPE VNXBrevastoCE [<!ENTITY a \"-12.0\"><!ENTITY b \"&a;&a;\">]><VNXBrevastoCE thresholdParam=\"&b;\"/>",
          false,
          false,
          {},
          "declarations" },
        { "self-referencing entity",
          "<!DOCTYPE VNXBrevastoCE [<!ENTITY a \"&a;\">]><VNXBrevastoCE thresholdParam=\"&a;\"/>",
          false,
          false,
          {},
          "declarations" },
        { "processing instruction", "<?xml version=\"1.0\"?>" + good, false, false, {}, "declarations" },
        { "nested 50,000 deep", deep, false, false, {}, "longer" },
        { "nested 9,000 deep",
          deep.substring (0, 27000) + deep.substring (deep.length() - 36000),
          false,
          false,
          {},
          "not a state text" },
        { "nested three deep",
          "<VNXBrevastoCE><logical><x/></logical></VNXBrevastoCE>",
          false,
          false,
          {},
          "not a state text" },
        { "broken XML",
          "<VNXBrevastoCE thresholdParam=\"-12.0\">",
          false,
          false,
          {},
          "has no end: the text is cut short" },
        { "unknown attributes",
          good.replace ("<VNXBrevastoCE ", "<VNXBrevastoCE colour=\"red\" "),
          false,
          true,
          {},
          "" },
        { "tag in other letter case", good.replace ("<VNXBrevastoCE", "<vnxbrevastoce"), false, true, {}, "" },
        { "name with a path", named ("../x"), false, true, { "x" }, "cannot have: it was read as \"x\"" },
        { "name with markup", named ("<b>"), false, true, { "b" }, "cannot have: it was read as \"b\"" },
        { "name of 40 characters", named (longName), false, true, { longName.substring (0, 32) }, "cannot have" },
        { "name of spaces", named ("   "), false, true, {}, "none of the characters" },
        { "name taken", named ("FACTORY-ONE"), false, true, {}, "exists already" },
        { "all slots used", named ("One More"), true, true, {}, "all user preset slots are in use" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        freshDataFolder();
        Processor p;
        TestEditor e (p);
        prompts.asked.clear();

        // The name of the first factory preset after the default is known once a processor exists,
        // so the row holds a placeholder that is replaced here. In the other rows the text stays
        // as it is.
        auto pasted = row.text.replace ("FACTORY-ONE", p.getPresetManager().getPresetName (1));

        if (row.fillUserSlots)
            while (p.getPresetManager().createUserPreset ("Filler " + juce::String (userPresets (p).size())) >= 0)
            {
            }

        // Starts from -21.0, while the pasted texts carry -12.0. That way a paste that was applied
        // and one that was refused cannot be mistaken for each other.
        setText (p, thresholdParam, "-21.0");
        const auto before = values (p);
        const auto presetsBefore = userPresets (p);
        // Counted after the edit and after the slots were filled, so the difference below belongs
        // to the paste. A paste that also stores a preset still adds a single entry.
        const auto entries = undoEntries (p);

        e.applyPastedState (pasted);

        if (row.applies)
        {
            EXPECT_EQ (text (p, thresholdParam), "-12.0");
            EXPECT_EQ (undoEntries (p), entries + 1);
        }
        else
        {
            EXPECT_EQ (differences (values (p), before), "");
            EXPECT_EQ (undoEntries (p), entries);
        }

        // The presets that were there before are taken out of the list, which leaves those made by
        // the paste. In the row with full slots this removes all the fillers and nothing must
        // remain.
        auto made = userPresets (p);
        for (auto& name : presetsBefore)
            made.removeString (name);
        EXPECT_EQ (made, row.presets);

        if (juce::String (row.message).isEmpty())
        {
            EXPECT_TRUE (prompts.asked.empty());
        }
        else
        {
            // One message for one paste, even where the values were applied and just the name was
            // refused. The assertion also guards the access to the first entry below.
            ASSERT_EQ (prompts.asked.size(), 1u);
            EXPECT_EQ (prompts.asked[0].title, "Paste State");
            EXPECT_TRUE (prompts.asked[0].message.contains (row.message)) << prompts.asked[0].message;
        }
    }
}

TEST_F (EditorCommands, UnreadableAndHugeValuesKeepOrClampAndOthersApply)
{
    Processor p;
    TestEditor e (p);
    setText (p, thresholdParam, "-21.0");
    setText (p, ratioParam, "3.0");
    setText (p, attackParam, "5.0");
    setText (p, makeUpParam, "1.0");

    // Each attribute is judged by itself. "nan" and "inf" are not usable numbers and leave the
    // former value; 1e300 and -1e300 are numbers and are limited to the maximum and minimum of the
    // range. The plain "120" in the same text is applied as usual.
    e.applyPastedState ("<VNXBrevastoCE thresholdParam=\"nan\" ratioParam=\"inf\" attackParam=\"1e300\""
                        " makeUpParam=\"-1e300\" releasePeakParam=\"120\"/>");

    EXPECT_EQ (text (p, thresholdParam), "-21.0");
    EXPECT_EQ (text (p, ratioParam), "3.0");
    EXPECT_EQ (p.getParam (attackParam).getValue(), p.getParam (attackParam).getMaximum());
    EXPECT_EQ (p.getParam (makeUpParam).getValue(), p.getParam (makeUpParam).getMinimum());
    EXPECT_EQ (text (p, releasePeakParam), "120");

    // One value that is not finite could spread through everything computed from it, so all
    // parameters are looked at, not just the five that were named in the text.
    for (int i = 0; i < numParameters; ++i)
        EXPECT_TRUE (std::isfinite (p.getParam (i).getValue())) << i;
}

// Undo and redo on the toolbar after a step that changes the current preset: the
// preset list, the selection and the values as before each step. A preset made
// by the step stays when it is undone.
TEST_F (EditorCommands, UndoAndRedoAfterANamedPasteOrAProgramChangeKeepThePresets)
{
    struct View
    {
        juce::StringArray presets;
        int current;
        std::map<juce::String, juce::String> values;

        bool operator== (const View& o) const
        {
            return presets == o.presets && current == o.current && values == o.values;
        }
    };
    auto view = [&] (VantrellLabsAudioProcessor& p) {
        return View { userPresets (p), p.getPresetManager().getCurrentPresetIndex(), values (p) };
    };

    Processor source;
    TestEditor from (source);
    setText (source, thresholdParam, "-31.0");
    setText (source, attackParam, "3.0");
    const auto code = SharePresetOverlay::buildShareCode (from.makeStateText(), "Warm Bus Two Lead Vocals");

    struct Row
    {
        const char* what;
        std::function<void (VantrellLabsAudioProcessor&, VantrellLabsEditor&)> step;
        juce::StringArray presetsAfter;
    };
    // Both steps move the selection away from the user preset. The paste also adds a preset, which
    // the expected list keeps after undo, while the program change adds none.
    const Row rows[] = {
        { "paste a share code with a name",
          [&] (auto&, auto& e) { e.applyPastedState (code); },
          { "Mine", "Warm Bus Two Lead Vocals" } },
        { "program change from the host", [] (auto& p, auto&) { p.setCurrentProgram (3); }, { "Mine" } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        freshDataFolder();
        Processor p;
        TestEditor e (p);
        setText (p, thresholdParam, "-12.0");
        // Slot 18 is where the first user preset goes in an empty data folder. The checks further
        // down use the number to tell whether "Mine" is selected.
        ASSERT_EQ (p.getPresetManager().createUserPreset ("Mine"), 18);
        // This edit is in the values but not in the stored preset. Undo therefore has to bring
        // back the values as they were, with the ratio of 4.0; loading "Mine" again would not be
        // enough.
        setText (p, ratioParam, "4.0"); // an edit of "Mine" not saved
        const auto before = view (p);

        row.step (p, e);
        const auto after = view (p);
        EXPECT_EQ (after.presets.joinIntoString ("|"), row.presetsAfter.joinIntoString ("|"));
        EXPECT_NE (after.current, 18);

        e.buttonClicked (&e.undoButton);
        // The preset list is compared with the one after the step, not before it: undo takes back
        // selection and values but leaves a pasted preset in its slot.
        EXPECT_EQ (userPresets (p).joinIntoString ("|"), row.presetsAfter.joinIntoString ("|"));
        EXPECT_EQ (p.getPresetManager().getCurrentPresetIndex(), 18);
        EXPECT_EQ (differences (values (p), before.values), "");

        e.buttonClicked (&e.redoButton);
        EXPECT_TRUE (view (p) == after);
        // The comparison of the whole view above gives just true or false; this one names the
        // parameters that differ.
        EXPECT_EQ (differences (values (p), after.values), "");
        EXPECT_TRUE (prompts.asked.empty());
    }
}

// The reported sequence through the editor: a named paste, a rename, the same
// name pasted again, then undo twice: the first preset keeps its own name, says
// so, and the settings file holds the names the presets show.
TEST_F (EditorCommands, UndoOfARenameToATakenNameKeepsTheNameAndSaysSo)
{
    // Its dialogs open windows.
    VNX_SKIP_WITHOUT_DISPLAY();

    Processor source, p;
    TestEditor from (source), e (p);
    setText (source, thresholdParam, "-31.0");
    const auto text = from.makeStateText();

    e.applyPastedState (SharePresetOverlay::buildShareCode (text, "Mine"));
    auto* rename = new OverwriteUserPresetOverlay ("OVERWRITE USER PRESET", e.presetManager);
    // The result name is set directly and the command is sent by hand, which stands for typing a
    // name and confirming it. The dialog has to be open at that moment, because the command reads
    // the name from it.
    rename->resultName = "Other";
    e.openDialog (rename);
    e.actionListenerCallback ("overwriteUserPresetOverlay_add");
    e.closeDialog();
    // After the rename "Mine" is free again, so this paste makes a second preset and the list
    // reads "Other", "Mine".
    e.applyPastedState (SharePresetOverlay::buildShareCode (text, "Mine"));
    ASSERT_EQ (userPresets (p), juce::StringArray ({ "Other", "Mine" }));
    ASSERT_TRUE (prompts.asked.empty());

    e.buttonClicked (&e.undoButton); // the second paste
    // Undoing the second paste left its preset "Mine" in place, so the first preset cannot take
    // that name back. It stays "Other", and one message says so.
    e.buttonClicked (&e.undoButton); // the rename
    EXPECT_EQ (userPresets (p), juce::StringArray ({ "Other", "Mine" }));
    ASSERT_EQ (prompts.asked.size(), 1u);
    EXPECT_EQ (prompts.asked[0].message, "The preset \"Other\" keeps its name: another preset is named \"Mine\" now.");
    EXPECT_EQ (presetsAgreeWithTheFile (p.getPresetManager(), *ParameterTable::createParameterList()), "");

    // The step kept the name: its redo and undo change no name.
    e.buttonClicked (&e.redoButton);
    e.buttonClicked (&e.undoButton);
    EXPECT_EQ (userPresets (p), juce::StringArray ({ "Other", "Mine" }));
    // Still the one message from before: going over the same step again neither renames a preset
    // nor repeats the notice.
    EXPECT_EQ (prompts.asked.size(), 1u);
}

// Random editing sessions through the editor's commands: after every step, and
// after every undo and redo, the values, the selection, the A/B states and the
// preset names are those of the history position, and the settings file (as a
// new instance reads it) holds every stored preset under its name.
TEST_F (EditorCommands, RandomEditingSessionsGiveBackEveryStep)
{
    // Its dialogs open windows.
    VNX_SKIP_WITHOUT_DISPLAY();

    // The settings file is written thousands of times: in memory where the
    // system has such a folder, so that the writes' flushes cost no disk time.
    const juce::File shm ("/dev/shm");
    // The random part of the name keeps test runs that share the machine out of each other's
    // folders. Without such a folder in the system, the sessions use the fixture's own.
    const auto base = shm.isDirectory() ? shm.getChildFile ("vnx_editor_sessions_" + juce::Uuid().toString()) : folder;

    Processor source;
    TestEditor from (source);

    std::vector<int> editable;
    // Parameters that make no undo entries are left out, because every step of a session is
    // compared with a position in the history.
    for (int i = 0; i < numParameters; ++i)
        if ((source.getParam (i).getFlags() & Parameter::notUndoable) == 0)
            editable.push_back (i);

    const int sessions = 100;
    int failed = 0;
    juce::StringArray first;

    // The seed is the session's number, so a failure names the run to look at. The same seed gives
    // the same choices as long as the same standard library is used, since the way a distribution
    // turns random bits into numbers is left to the library.
    for (unsigned seed = 1; seed <= (unsigned) sessions; ++seed)
    {
        const auto data = base.getChildFile (juce::String (seed));
        data.createDirectory();
        ParamList::setDataFolderOverride (data);
        ConfigStore::releaseCache();

        std::mt19937 rng (seed);
        // Gives a number from 0 to n - 1, each equally likely; n must be at least 1.
        const auto pick = [&rng] (int n) { return std::uniform_int_distribution<int> (0, n - 1) (rng); };
        const auto anyName = [&]
        {
            // Few names on purpose, so that they clash often. "Mine" and "mine" differ in letter
            // case alone, which tries the rule that case does not make a name free.
            static const char* const names[] = { "Mine", "mine", "Other", "Lead", "X" };
            return juce::String (names[pick (5)]);
        };

        // Declared outside the inner block so that it survives the processor and the editor, which
        // are gone before the next session switches to another folder.
        juce::String failure;
        {
            Processor p;
            TestEditor e (p);
            auto& m = p.getPresetManager();
            // The model starts from the state before any command and is told of each step later.
            // It is the yardstick for what undo and redo have to bring back.
            SessionModel model (stepState (m));
            int pendingUndos = 0;

            const auto storedUserPreset = [&]
            {
                const juce::ScopedLock sl (m.getLock());
                const auto& pm = m.getParamManager();
                // True when the selected slot is a user slot with a stored preset, which is the
                // condition for overwriting and deleting.
                return pm.isUserSlot (pm.currentIndex) && pm.workingRecords[(size_t) pm.currentIndex].saved;
            };
            const auto dialogCommand = [&] (WindowOverlay* dialog, const char* command)
            {
                // The dialog passes to the editor, which removes it again at the end. The command
                // has to come between opening and closing, as it is ignored without its dialog.
                e.openDialog (dialog);
                e.actionListenerCallback (command);
                e.closeDialog();
            };

            // One command through the editor; its name for the report.
            const auto command = [&]() -> juce::String
            {
                // The numbers 0 to 20 weigh the commands: edits take three of the 21, undo three,
                // pastes two, and each of the others one. The default branch is number 20, redo.
                switch (pick (21))
                {
                    case 0:
                    case 1:
                    case 2:
                        // Sets one of the eleven positions from 0.0 to 1.0 in steps of 0.1. With
                        // so few of them, a value is now and then set to what it already was, so
                        // steps without a change are covered too.
                        p.setParameterFromUi (editable[(size_t) pick ((int) editable.size())],
                                              (float) pick (11) / 10.0f);
                        return "edit";
                    case 3:
                    {
                        const auto i = editable[(size_t) pick ((int) editable.size())];
                        // The change is bracketed by the start and end of a gesture, as when a
                        // user drags a control, in contrast to the plain edit above.
                        m.beginGesture (i);
                        p.setParameterFromUi (i, (float) pick (11) / 10.0f);
                        m.endGesture (i);
                        return "gesture";
                    }
                    case 4:
                        // Ids of the box start at 1 while slots start at 0, because the box uses
                        // id 0 for no selection. The range covers the factory presets.
                        e.presetBox.setSelectedId (1 + pick (m.getParamManager().numFactory),
                                                   juce::dontSendNotification);
                        e.comboBoxChanged (&e.presetBox);
                        return "preset box";
                    case 5:
                    {
                        // Collects the slots that hold a preset: the factory slots and the stored
                        // user presets. The inner block gives the lock back before the program
                        // change is made, so the manager is not called with the lock held from
                        // outside.
                        std::vector<int> slots;
                        {
                            const juce::ScopedLock sl (m.getLock());
                            const auto& pm = m.getParamManager();
                            for (int i = 0; i < pm.getNumSlots(); ++i)
                                if (! pm.isUserSlot (i) || pm.workingRecords[(size_t) i].saved)
                                    slots.push_back (i);
                        }
                        p.setCurrentProgram (slots[(size_t) pick ((int) slots.size())]);
                        return "host program change";
                    }
                    case 6:
                        e.buttonClicked (pick (2) ? &e.previousPresetButton : &e.nextPresetButton);
                        return "previous/next";
                    case 7:
                        // The button of the state that is shown is the one that switches: State A
                        // leads to B and State B leads to A.
                        e.buttonClicked (m.getParamManager().bActive ? &e.stateBButton : &e.stateAButton);
                        return "A/B switch";
                    case 8:
                        e.buttonClicked (pick (2) ? &e.copyAToBButton : &e.copyBToAButton);
                        return "A/B copy";
                    case 9:
                        e.handleMenuResult (PresetComboBox::resetToOriginal, nullptr);
                        return "revert";
                    case 10:
                    {
                        const auto name = anyName();
                        // The dialog would keep its button disabled for a taken name. As the
                        // result name is set by hand here, the same condition is checked first; a
                        // refused name leaves a step without a change, which the model still has
                        // to confirm.
                        if (m.presetNameExists (name, true) || m.findFreeUserPresetSlot() < 0)
                            return "save as new refused";
                        auto* d = new AddUserPresetOverlay ("CREATE USER PRESET", e.presetManager);
                        d->resultName = name;
                        dialogCommand (d, "addUserPresetOverlay_add");
                        return "save as new";
                    }
                    case 11:
                    case 12:
                    {
                        // Three edits on the source make the pasted text differ from the last one.
                        // The source lives through all the sessions, so the rest of its values
                        // come from earlier pastes and earlier seeds. About half of the pastes
                        // carry a name.
                        for (int i = 0; i < 3; ++i)
                            source.setParameterFromUi (editable[(size_t) pick ((int) editable.size())],
                                                       (float) pick (11) / 10.0f);
                        const auto text = from.makeStateText();
                        e.applyPastedState (pick (2) ? SharePresetOverlay::buildShareCode (text, anyName()) : text);
                        return "paste";
                    }
                    case 13:
                    {
                        if (! storedUserPreset())
                            return "no overwrite";
                        const auto slot = m.getCurrentPresetIndex();
                        const auto name = anyName();
                        // Keeping the exact name is a plain overwrite and passes. A different name
                        // that exists already is refused before the dialog is opened, as its own
                        // button would do.
                        if (name != m.getPresetName (slot) && m.presetNameExists (name, true))
                            return "rename refused";
                        auto* d = new OverwriteUserPresetOverlay ("OVERWRITE USER PRESET", e.presetManager);
                        d->resultName = name;
                        dialogCommand (d, "overwriteUserPresetOverlay_add");
                        return "overwrite/rename";
                    }
                    case 14:
                    {
                        if (! storedUserPreset())
                            return "no delete";
                        const auto slot = m.getCurrentPresetIndex();
                        dialogCommand (new DeleteUserPresetOverlay ("DELETE USER PRESET", m.getPresetName (slot), slot),
                                       "deleteUserPresetOverlay_delete");
                        return "delete";
                    }
                    case 15:
                        dialogCommand (new OverwriteDefaultPresetOverlay ("OVERWRITE DEFAULT PRESET"),
                                       "overwriteDefaultPresetOverlay_overwrite");
                        return "save default";
                    case 16:
                        dialogCommand (new RevertDefaultPresetOverlay ("REVERT DEFAULT PRESET"),
                                       "revertDefaultPresetOverlay_revert");
                        return "revert default";
                    case 17:
                    case 18:
                    case 19:
                        // Often several undo steps in a row.
                        pendingUndos = pick (4);
                        // The number drawn just above says how many more undos may follow in the
                        // next steps. With 3 drawn, this undo can be followed by three others,
                        // which reaches back over several entries in a way that single undos
                        // between new edits rarely would.
                        if (! m.canUndo())
                            return "no undo";
                        e.buttonClicked (&e.undoButton);
                        return "undo";
                    default:
                        if (! m.canRedo())
                            return "no redo";
                        e.buttonClicked (&e.redoButton);
                        return "redo";
                }
            };

            // Between 30 and 60 steps.
            const int steps = 30 + pick (31);

            for (int n = 0; n < steps && failure.isEmpty(); ++n)
            {
                // Positions and state are recorded on both sides of each step, so the model can
                // tell a step that added an entry from one that moved through the history or did
                // nothing.
                const auto before = historyPositions (m);
                const auto was = stepState (m);
                // The counter goes down at each step, also below zero, which does no harm: just
                // values above zero count, and the next undo command sets it anew. If there is
                // nothing left to undo, an ordinary command is run in that step.
                const auto undoNow = pendingUndos-- > 0 && m.canUndo();
                if (undoNow)
                    e.buttonClicked (&e.undoButton);
                const auto what = undoNow ? juce::String ("undo") : command();
                const auto where = "step " + juce::String (n) + " (" + what + "): ";

                // The settings file is compared only when the model had no complaint, so the
                // report names the first thing that went wrong. The loop ends with the first
                // failure, since later steps would build on a wrong state.
                if (const auto d = model.step (what, before, historyPositions (m), was, stepState (m)); d.isNotEmpty())
                    failure = where + d;
                else if (const auto f = presetsAgreeWithTheFile (m, *ParameterTable::createParameterList());
                         f.isNotEmpty())
                    failure = where + f;
            }
        }

        // All failed sessions are counted, but the report keeps the text of the first eight.
        if (failure.isNotEmpty() && ++failed <= 8)
            first.add ("seed " + juce::String (seed) + ", " + failure);
        prompts.asked.clear();
    }

    // The data folder is set back before the temporary one is deleted. If the fixture's own folder
    // was the base, it is left for the fixture.
    ParamList::setDataFolderOverride (folder);
    if (base != folder)
        base.deleteRecursively();
    EXPECT_EQ (failed, 0) << "of " << sessions << " sessions\n" << first.joinIntoString ("\n");
}

//==============================================================================
// Toolbar, preset box and keys

TEST_F (EditorCommands, ToolbarButtons)
{
    struct Row
    {
        const char* name;
        std::function<void (VantrellLabsAudioProcessor&)> setUp;
        // A pointer to a member, because the table is written before any editor exists; it is
        // applied to the editor of each row further down.
        juce::ToggleButton VantrellLabsEditor::*button;
        std::function<bool (VantrellLabsAudioProcessor&)> check;
        bool valuesToHost; // flushMetaParameters ran with something to report
        bool hostChanged; // applyChangesAndNotifyHost ran
    };

    auto threshold = [] (VantrellLabsAudioProcessor& p) { return p.getParam (thresholdParam).getText(); };
    auto current = [] (VantrellLabsAudioProcessor& p) { return p.getPresetManager().getCurrentPresetIndex(); };
    auto bActive = [] (VantrellLabsAudioProcessor& p)
    {
        const juce::ScopedLock sl (p.getPresetManager().getLock());
        return p.getPresetManager().getParamManager().bActive;
    };

    // Each row states what the button must do and what the host must hear of it. A button with
    // nothing to do reports nothing. Undo, redo and a new preset report values and a change, while
    // switching and copying between A and B report at most values.
    const Row rows[] = {
        { "undo with nothing to undo",
          nullptr,
          &VantrellLabsEditor::undoButton,
          [&] (auto& p) { return threshold (p) == "0.0"; },
          false,
          false },
        { "undo",
          [&] (auto& p) { setText (p, thresholdParam, "-9.0"); },
          &VantrellLabsEditor::undoButton,
          [&] (auto& p) { return threshold (p) == "0.0"; },
          true,
          true },
        { "redo with nothing to redo",
          [&] (auto& p) { setText (p, thresholdParam, "-9.0"); },
          &VantrellLabsEditor::redoButton,
          [&] (auto& p) { return threshold (p) == "-9.0"; },
          false,
          false },
        { "redo",
          [&] (auto& p)
          {
              setText (p, thresholdParam, "-9.0");
              p.getPresetManager().undo();
          },
          &VantrellLabsEditor::redoButton,
          [&] (auto& p) { return threshold (p) == "-9.0"; },
          true,
          true },
        { "previous at the first preset",
          nullptr,
          &VantrellLabsEditor::previousPresetButton,
          [&] (auto& p) { return current (p) == 0; },
          false,
          false },
        { "next",
          nullptr,
          &VantrellLabsEditor::nextPresetButton,
          [&] (auto& p) { return current (p) == 1; },
          true,
          true },
        { "State A shown: selects B",
          [&] (auto& p) { setText (p, thresholdParam, "-9.0"); },
          &VantrellLabsEditor::stateAButton,
          [&] (auto& p) { return bActive (p); },
          false,
          false },
        { "State B shown: selects A",
          [&] (auto& p)
          {
              // After the copy just B is edited to -9.0, while A keeps 0.0. Going back to A
              // therefore changes the threshold, and the host has to be told its value.
              p.getPresetManager().copyAToB(); // A and B apart
              p.getPresetManager().selectStateB();
              setText (p, thresholdParam, "-9.0");
          },
          &VantrellLabsEditor::stateBButton,
          [&] (auto& p) { return ! bActive (p) && threshold (p) == "0.0"; },
          true,
          false },
        { "copy A to B",
          [&] (auto& p) { setText (p, thresholdParam, "-9.0"); },
          &VantrellLabsEditor::copyAToBButton,
          [&] (auto& p)
          {
              // The check switches to B while the host recorder is still listening. The button has
              // just made B equal to A, so the switch brings no new value and the row can still
              // expect none.
              p.getPresetManager().selectStateB();
              return threshold (p) == "-9.0";
          },
          false,
          false },
        { "copy B to A",
          [&] (auto& p)
          {
              // Leaves B at -9.0 and A at 0.0, with A selected. The button then has to bring -9.0
              // into the state that is shown, which is why a value goes to the host.
              p.getPresetManager().copyAToB();
              p.getPresetManager().selectStateB();
              setText (p, thresholdParam, "-9.0");
              p.getPresetManager().selectStateA();
          },
          &VantrellLabsEditor::copyBToAButton,
          [&] (auto& p) { return threshold (p) == "-9.0"; },
          true,
          false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        freshDataFolder();
        Processor p;
        TestEditor e (p);
        // Rows with nullptr have an empty function, which must not be called.
        if (row.setUp)
            row.setUp (p);
        p.flushMetaParameters(); // the set-up's own reports are not the button's

        HostRecorder host (p);
        e.buttonClicked (&(e.*row.button));

        // The check runs before the events are read, so whatever a check does to the processor
        // would count as the button's doing.
        EXPECT_TRUE (row.check (p));
        // Looks for events that begin with "value ", whatever the parameter number behind it.
        const bool values =
            std::any_of (host.events.begin(), host.events.end(), [] (auto& ev) { return ev.rfind ("value ", 0) == 0; });
        EXPECT_EQ (values, row.valuesToHost);
        EXPECT_EQ (host.count ("changed") > 0, row.hostChanged);
    }

    // The edition button opens the product page, nothing else.
    Processor p;
    TestEditor e (p);
    e.buttonClicked (&e.editionButton);
    EXPECT_EQ (launcher.opened, juce::StringArray ({ WebAddresses::productPage }));
}

TEST_F (EditorCommands, PresetBoxSelectsAndTellsTheHost)
{
    Processor p;
    TestEditor e (p);
    HostRecorder host (p);

    // Without a notification the box does not call the editor, so the call on the next line is the
    // one and only. Id 3 stands for slot 2.
    e.presetBox.setSelectedId (3, juce::dontSendNotification);
    e.comboBoxChanged (&e.presetBox);
    EXPECT_EQ (p.getPresetManager().getCurrentPresetIndex(), 2);
    EXPECT_GE (host.count ("changed"), 1);

    host.events.clear();
    // Id 0 means that no entry is selected. The editor must take it for nothing to do: the preset
    // stays and the host hears nothing.
    e.presetBox.setSelectedId (0, juce::dontSendNotification);
    e.comboBoxChanged (&e.presetBox);
    EXPECT_EQ (p.getPresetManager().getCurrentPresetIndex(), 2);
    EXPECT_TRUE (host.events.empty());
}

TEST_F (EditorCommands, CommandKeysCopyAndPaste)
{
    Processor p;
    TestEditor e (p);
    const auto command = juce::ModifierKeys::commandModifier;

    struct Row
    {
        const char* name;
        juce::KeyPress key;
        bool handled;
        const char* clipboardAfter; // "state" when the state text was copied
    };

    // Key presses as the X11 peer delivers them: the code is lower case unless Shift is held.
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;
    const Row rows[] = {
        { "command c", juce::KeyPress ('c', command, 3), true, "state" },
        { "command shift C", juce::KeyPress ('C', command | shift, 3), true, "state" },
        { "command alt c", juce::KeyPress ('c', command | alt, 3), true, "state" },
        { "c alone", juce::KeyPress ('c', {}, 'c'), false, "old" },
        { "shift C", juce::KeyPress ('C', shift, 'C'), false, "old" },
        { "command x", juce::KeyPress ('x', command, 0x18), false, "old" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A known text shows whether a copy took place, since a key that is not handled has to
        // leave it in place.
        clipboard.text = "old";
        EXPECT_EQ (e.keyPressed (row.key, &e), row.handled);
        EXPECT_EQ (clipboard.text, juce::String (row.clipboardAfter) == "state" ? e.makeStateText() : "old");
    }

    // One attribute is enough for a state text; the parameters it does not name need not be given.
    clipboard.text = "<VNXBrevastoCE thresholdParam=\"-7.0\"/>";
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('v', command, 0x16), &e));
    EXPECT_EQ (text (p, thresholdParam), "-7.0");

    clipboard.text = "<VNXBrevastoCE thresholdParam=\"-9.0\"/>";
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('V', command | shift, 0x16), &e));
    EXPECT_EQ (text (p, thresholdParam), "-9.0");
}

//==============================================================================
// Dialog commands

TEST_F (EditorCommands, DialogCommandsActOnlyWithTheirDialogOpen)
{
    // Its dialogs and boxes open windows.
    VNX_SKIP_WITHOUT_DISPLAY();

    // Every command is tried three times: without a dialog, with the one it belongs to and with a
    // foreign one. It may act in the second case alone.
    enum class Dialog
    {
        none,
        own,
        other
    };

    struct Row
    {
        const char* command;
        std::function<WindowOverlay*(VantrellLabsEditor&)> own;
        std::function<void (VantrellLabsAudioProcessor&)> setUp;
        std::function<bool (VantrellLabsAudioProcessor&, VantrellLabsEditor&)> acted;
    };

    auto userPresetSelected = [&] (VantrellLabsAudioProcessor& p)
    {
        auto& m = p.getPresetManager();
        const auto slot = m.createUserPreset ("Mine");
        m.selectPreset (slot);
    };

    // The dialogs are made with their result already filled in, because no button is clicked. For
    // a command to count as acting, its effect has to be visible in the presets or the values.
    const Row rows[] = {
        { "addUserPresetOverlay_add",
          [] (VantrellLabsEditor& e)
          {
              auto* d = new AddUserPresetOverlay ("CREATE USER PRESET", e.presetManager);
              d->resultName = "Fresh";
              return d;
          },
          nullptr,
          [&] (auto& p, auto&) { return userPresets (p).contains ("Fresh"); } },
        { "overwriteUserPresetOverlay_add",
          [] (VantrellLabsEditor& e)
          {
              auto* d = new OverwriteUserPresetOverlay ("OVERWRITE USER PRESET", e.presetManager);
              d->resultName = "Renamed";
              return d;
          },
          userPresetSelected,
          [&] (auto& p, auto&) { return userPresets (p).contains ("Renamed"); } },
        { "deleteUserPresetOverlay_delete",
          [] (VantrellLabsEditor& e)
          {
              // Read when the dialog is made, after the row's preparation has selected the preset.
              const auto index = e.presetManager->getCurrentPresetIndex();
              return new DeleteUserPresetOverlay ("DELETE USER PRESET", "Mine", index);
          },
          userPresetSelected,
          [&] (auto& p, auto&) { return userPresets (p).isEmpty(); } },
        { "revertDefaultPresetOverlay_revert",
          [] (VantrellLabsEditor&) { return new RevertDefaultPresetOverlay ("REVERT DEFAULT PRESET"); },
          [&] (auto& p)
          {
              // Stores -9.0 as the default and loads it, so the threshold reads 0.0 again only if
              // the revert took place.
              setText (p, thresholdParam, "-9.0");
              p.getPresetManager().saveDefaultPreset();
              p.getPresetManager().selectPreset (0);
          },
          [&] (auto& p, auto&) { return text (p, thresholdParam) == "0.0"; } },
        { "overwriteDefaultPresetOverlay_overwrite",
          [] (VantrellLabsEditor&) { return new OverwriteDefaultPresetOverlay ("OVERWRITE DEFAULT PRESET"); },
          [&] (auto& p) { setText (p, thresholdParam, "-9.0"); },
          [&] (auto& p, auto&)
          {
              const juce::ScopedLock sl (p.getPresetManager().getLock());
              // Slot 0 holds the default state. Adding 9 to the expected -9.0 gives 0, with a
              // little room for how the number was stored.
              return std::abs (p.getPresetManager().getParamManager().workingRecords[0].valueAt (thresholdParam) + 9.0)
                     < 1e-3;
          } },
    };

    for (const auto& row : rows)
        for (auto dialog : { Dialog::none, Dialog::own, Dialog::other })
        {
            SCOPED_TRACE (juce::String (row.command) + " with dialog " + juce::String ((int) dialog));
            freshDataFolder();
            Processor p;
            TestEditor e (p);
            prompts.asked.clear();

            // The preparation comes before the dialog, since the overwrite and delete dialogs take
            // the selected preset when they are made.
            if (row.setUp)
                row.setUp (p);

            if (dialog == Dialog::own)
                e.openDialog (row.own (e));
            else if (dialog == Dialog::other)
                e.openDialog (new EditInstanceNameOverlay ("RENAME INSTANCE", &p));

            e.actionListenerCallback (row.command);
            // In the two other cases the command has to be ignored without a message, as the next
            // line checks.
            EXPECT_EQ (row.acted (p, e), dialog == Dialog::own);
            EXPECT_TRUE (prompts.asked.empty());
            e.closeDialog();
        }
}

TEST_F (EditorCommands, PresetCommandsActOnlyOnThePresetTheDialogNamed)
{
    // Its dialogs and boxes open windows.
    VNX_SKIP_WITHOUT_DISPLAY();

    Processor p;
    TestEditor e (p);
    auto& m = p.getPresetManager();
    const auto first = m.createUserPreset ("First");
    const auto second = m.createUserPreset ("Second");
    m.selectPreset (first);

    // The dialogs open for "First"; meanwhile the host selects "Second".
    e.openDialog (new DeleteUserPresetOverlay ("DELETE USER PRESET", "First", first));
    m.selectPreset (second);
    // The command still has its dialog, but the selection has moved on since. Deleting whatever is
    // selected now would remove "Second", a preset the question did not name, so nothing is
    // deleted and a message explains it.
    e.actionListenerCallback ("deleteUserPresetOverlay_delete");
    EXPECT_EQ (userPresets (p), juce::StringArray ({ "First", "Second" }));
    ASSERT_EQ (prompts.asked.size(), 1u);
    EXPECT_TRUE (prompts.asked[0].message.contains ("no longer selected"));

    m.selectPreset (first);
    auto* overwrite = new OverwriteUserPresetOverlay ("OVERWRITE USER PRESET", e.presetManager);
    overwrite->resultName = "Changed";
    // Opening this dialog replaces the delete dialog, which the test left open. The same rule is
    // then tried for overwriting.
    e.openDialog (overwrite);
    m.selectPreset (second);
    e.actionListenerCallback ("overwriteUserPresetOverlay_add");
    EXPECT_EQ (userPresets (p), juce::StringArray ({ "First", "Second" }));
    EXPECT_EQ (prompts.asked.size(), 2u);

    // Same name: saved without rename or host notice.
    m.selectPreset (first);
    // An edit that is not saved yet, so that the cleared modified flag at the end proves the save.
    setText (p, thresholdParam, "-14.0");
    overwrite = new OverwriteUserPresetOverlay ("OVERWRITE USER PRESET", e.presetManager);
    overwrite->resultName = "First";
    e.openDialog (overwrite);
    HostRecorder host (p);
    e.actionListenerCallback ("overwriteUserPresetOverlay_add");
    EXPECT_EQ (host.count ("changed"), 0);
    EXPECT_FALSE (p.getPresetManager().presetModified.load());
}

TEST_F (EditorCommands, CreateWithAllSlotsTakenShowsTheNotice)
{
    // Its dialogs and boxes open windows.
    VNX_SKIP_WITHOUT_DISPLAY();

    Processor p;
    TestEditor e (p);
    auto* add = new AddUserPresetOverlay ("CREATE USER PRESET", e.presetManager);
    add->resultName = "Late";
    e.openDialog (add);

    // Another instance takes the last slots while the dialog is open.
    while (p.getPresetManager().createUserPreset ("Filler " + juce::String (userPresets (p).size())) >= 0)
    {
    }

    e.actionListenerCallback ("addUserPresetOverlay_add");
    EXPECT_FALSE (userPresets (p).contains ("Late"));
    // The notice has taken the place of the create dialog in the slot.
    EXPECT_NE (dynamic_cast<CannotCreatePresetOverlay*> (e.dialogContent), nullptr);
    EXPECT_EQ (e.dialogContent->title, "ALL USER PRESET SLOTS IN USE");
}

TEST_F (EditorCommands, PresetSavesThatWouldPassTheSettingsCapAreRefusedWithANotice)
{
    // Its dialogs open windows.
    VNX_SKIP_WITHOUT_DISPLAY();

    const auto cap = OutsideText::settingsFile.maxBytes;
    // A function and not a fixed path, because each new data folder moves the file.
    const auto file = [] { return juce::File (ParamList::makeDataPath (ConfigStore::productSettingsFileName)); };

    // A settings file as the plug-in leaves it, with the user preset "Mine",
    // padded to margin bytes under the cap.
    const auto makeFile = [&] (juce::int64 margin)
    {
        freshDataFolder();
        Processor p;
        p.getPresetManager().createUserPreset ("Mine");
        auto root = SettingsFile::parse (file());
        ASSERT_NE (root, nullptr);
        auto* padding = root->createNewChildElement ("notes");
        padding->setAttribute ("text", "x");
        juce::MemoryOutputStream text;
        root->writeTo (text, configTextFormat);
        // The file is measured with a padding of one "x", which the + 1 makes up for. If it has
        // 10,000 bytes and the margin is 100, the new padding has cap - 100 - 10,000 + 1
        // characters; in place of the one "x" that gives cap - 100 bytes. This holds because "x"
        // takes one byte and is written as it is.
        padding->setAttribute (
            "text", juce::String::repeatedString ("x", (int) (cap - margin - (juce::int64) text.getDataSize() + 1)));
        ASSERT_TRUE (SettingsFile::write (*root, file()).wasOk());
        // Confirms the arithmetic on the file itself. It also shows that the measuring above used
        // the same text format as the real writing, else the sizes would differ.
        ASSERT_EQ (file().getSize(), cap - margin);
        ConfigStore::releaseCache();
    };

    // What the next instance finds, and that nothing was moved aside.
    const auto expectNextInstanceFinds = [&] (const juce::StringArray& presets)
    {
        // The cached settings are dropped first, so the new instance has to read the file and
        // cannot pass on what the last one held in memory.
        ConfigStore::releaseCache();
        Processor next;
        EXPECT_EQ (userPresets (next), presets);
        EXPECT_EQ (file().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 2)
            << "the settings file and global.conf, no backup";
    };

    // 3 KiB under the cap a new preset fits, and the file stays readable.
    makeFile (3 * 1024);
    {
        Processor p;
        TestEditor e (p);
        setText (p, thresholdParam, "-14.0");
        prompts.asked.clear();
        auto* add = new AddUserPresetOverlay ("CREATE USER PRESET", e.presetManager);
        add->resultName = "Second";
        e.openDialog (add);
        e.actionListenerCallback ("addUserPresetOverlay_add");
        // The message after the check is evaluated on failure alone, so front() is not called on
        // an empty list.
        EXPECT_TRUE (prompts.asked.empty()) << prompts.asked.front().message;
        EXPECT_LE (file().getSize(), cap);
    }
    expectNextInstanceFinds ({ "Mine", "Second" });

    // 100 bytes under the cap every save that adds to the file is refused with
    // a notice and leaves the file as it was. One session, in this order.
    struct Row
    {
        const char* what;
        std::function<void (TestEditor&)> save;
        const char* notice;
    };

    const Row rows[] = {
        { "overwrite under a longer name",
          [] (TestEditor& e)
          {
              auto* d = new OverwriteUserPresetOverlay ("OVERWRITE USER PRESET", e.presetManager);
              d->resultName = "Mine, renamed";
              e.openDialog (d);
              e.actionListenerCallback ("overwriteUserPresetOverlay_add");
          },
          "The preset could not be saved: the settings file would grow past 16 MiB" },
        { "create",
          [] (TestEditor& e)
          {
              auto* add = new AddUserPresetOverlay ("CREATE USER PRESET", e.presetManager);
              add->resultName = "Second";
              e.openDialog (add);
              e.actionListenerCallback ("addUserPresetOverlay_add");
          },
          "The preset could not be saved: the settings file would grow past 16 MiB" },
        { "paste a share code",
          [] (TestEditor& e)
          { e.applyPastedState ("<VNXBrevastoCE _preset_name=\"Third\" thresholdParam=\"-12.0\"/>"); },
          "its user preset could not be saved: the settings file would grow past 16 MiB" },
        { "save as default",
          [] (TestEditor& e)
          {
              e.openDialog (new OverwriteDefaultPresetOverlay ("OVERWRITE DEFAULT PRESET"));
              e.actionListenerCallback ("overwriteDefaultPresetOverlay_overwrite");
          },
          "The default state could not be saved: the settings file would grow past 16 MiB" },
    };

    makeFile (100);
    {
        Processor p;
        TestEditor e (p);
        // The first user slot follows the factory slots and holds "Mine", the preset that the
        // overwrite row needs to be selected.
        p.getPresetManager().selectPreset (p.getPresetManager().getParamManager().numFactory);
        setText (p, thresholdParam, "-14.0");
        juce::MemoryBlock before;
        // The bytes are compared after each row, so a refused save must not have rewritten the
        // file in any way, not even with the same presets in it.
        file().loadFileAsData (before);

        for (const auto& r : rows)
        {
            SCOPED_TRACE (r.what);
            prompts.asked.clear();
            r.save (e);
            e.closeDialog();

            ASSERT_EQ (prompts.asked.size(), 1u);
            // Compares pointers, not texts. That works because r refers to an element of rows, so
            // the third row has the very same pointer as rows[2].
            EXPECT_EQ (prompts.asked[0].title, r.what == rows[2].what ? "Paste State" : "User Preset");
            EXPECT_TRUE (prompts.asked[0].message.contains (r.notice)) << prompts.asked[0].message;
            juce::MemoryBlock after;
            file().loadFileAsData (after);
            EXPECT_TRUE (after == before);
        }
    }
    expectNextInstanceFinds ({ "Mine" });
}

TEST_F (EditorCommands, BannerAndUpdateCommands)
{
    Processor p;
    TestEditor e (p);
    e.actionListenerCallback ("updateNotificationBanner_download");
    EXPECT_EQ (launcher.opened, juce::StringArray ({ WebAddresses::productPage }));

    // Unknown and dialog-less commands do nothing.
    for (auto* command :
         { "ReductionMeterDisplay_change", "editInstanceNamerOverlay_rename", "", "addUserPresetOverlay_Add" })
        e.actionListenerCallback (command);
    // The names in the list are close to real commands, the last one with a capital "Add" where
    // the real one has "add". Commands are compared exactly, so none of them acts.
    EXPECT_TRUE (userPresets (p).isEmpty());
    EXPECT_EQ (launcher.opened.size(), 1);
}

//==============================================================================
// Menu results

TEST_F (EditorCommands, MenuResults)
{
    // Its dialogs and boxes open windows.
    VNX_SKIP_WITHOUT_DISPLAY();

    struct Row
    {
        int id;
        const char* dialogTitle; // the dialog that opens, empty for none
        float scale; // the scale afterwards
    };

    // Covers each id of the menu that neither changes the values nor reaches the clipboard, along
    // with ids beyond and between them, such as 0, 10, 23 and -1, which have to do nothing. Ids 20
    // to 22 stand for the three scales.
    const Row rows[] = {
        { 0, "", 1.0f },
        { 2, "CREATE USER PRESET", 1.0f },
        { 3, "", 1.0f }, // no stored user preset selected: a message instead
        { 4, "", 1.0f },
        { 7, "SHARE PRESET", 1.0f },
        { 8, "OVERWRITE DEFAULT PRESET", 1.0f },
        { 9, "REVERT DEFAULT PRESET", 1.0f },
        { 10, "", 1.0f },
        { 20, "", 1.0f },
        { 21, "", 1.25f },
        { 22, "", 1.5f },
        { 23, "", 1.0f },
        { 98, "", 1.0f },
        { 99, "RENAME INSTANCE", 1.0f },
        { 100, "", 1.0f },
        { -1, "", 1.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        freshDataFolder();
        Processor p;
        TestEditor e (p);
        const auto before = e.makeStateText();
        VantrellLabsEditor::menuResultCallback (row.id, &e);

        EXPECT_EQ (e.dialogContent != nullptr ? e.dialogContent->title : juce::String(), row.dialogTitle);
        EXPECT_EQ (e.uiScale, row.scale);
        // Opening a dialog or changing the scale is no edit, so the state text stays the same in
        // every row.
        EXPECT_EQ (e.makeStateText(), before);
        e.closeDialog();
    }

    // A result for a deleted editor, or for something else, goes nowhere.
    juce::Component other;
    VantrellLabsEditor::menuResultCallback (22, &other);
    VantrellLabsEditor::menuResultCallback (22, nullptr);
}

TEST_F (EditorCommands, MenuResultsOnPresetsAndState)
{
    // Its dialogs and boxes open windows.
    VNX_SKIP_WITHOUT_DISPLAY();

    Processor p;
    TestEditor e (p);
    auto& m = p.getPresetManager();

    // 1: back to the stored values, host told.
    setText (p, thresholdParam, "-9.0");
    HostRecorder host (p);
    VantrellLabsEditor::menuResultCallback (1, &e);
    EXPECT_EQ (text (p, thresholdParam), "0.0");
    EXPECT_GE (host.count ("changed"), 1);

    // 5 and 6 go through the clipboard.
    setText (p, thresholdParam, "-8.0");
    VantrellLabsEditor::menuResultCallback (5, &e);
    EXPECT_EQ (clipboard.text, e.makeStateText());
    // Moved away between copy and paste, so that the return to -8.0 can come from the clipboard
    // alone.
    setText (p, thresholdParam, "-3.0");
    VantrellLabsEditor::menuResultCallback (6, &e);
    EXPECT_EQ (text (p, thresholdParam), "-8.0");

    // 7: the share dialog holds the state text.
    VantrellLabsEditor::menuResultCallback (7, &e);
    auto* share = dynamic_cast<SharePresetOverlay*> (e.dialogContent);
    ASSERT_NE (share, nullptr);
    EXPECT_EQ (share->code, e.makeStateText());

    // 3 and 4 with a stored user preset selected: the dialogs for it.
    m.selectPreset (m.createUserPreset ("Mine"));
    VantrellLabsEditor::menuResultCallback (3, &e);
    auto* overwrite = dynamic_cast<OverwriteUserPresetOverlay*> (e.dialogContent);
    ASSERT_NE (overwrite, nullptr);
    EXPECT_EQ (overwrite->nameEditor.getText(), "Mine");
    EXPECT_TRUE (overwrite->confirmButton.isEnabled());

    // Opened while the overwrite dialog is still there; the new dialog takes its place in the
    // slot.
    VantrellLabsEditor::menuResultCallback (4, &e);
    auto* del = dynamic_cast<DeleteUserPresetOverlay*> (e.dialogContent);
    ASSERT_NE (del, nullptr);
    EXPECT_EQ (del->presetName, "Mine");
    EXPECT_EQ (del->presetIndex, m.getCurrentPresetIndex());

    // 2 with every user slot taken: the notice with its one button.
    while (m.createUserPreset ("Filler " + juce::String (userPresets (p).size())) >= 0)
    {
    }
    VantrellLabsEditor::menuResultCallback (2, &e);
    auto* notice = dynamic_cast<CannotCreatePresetOverlay*> (e.dialogContent);
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->okButton.getButtonText(), "Ok");
    EXPECT_EQ (notice->confirmButton, nullptr);

    // 99: the rename dialog holds the instance name; its button starts disabled.
    VantrellLabsEditor::menuResultCallback (99, &e);
    auto* rename = dynamic_cast<EditInstanceNameOverlay*> (e.dialogContent);
    ASSERT_NE (rename, nullptr);
    EXPECT_EQ (rename->nameEditor.getText(), p.getInstanceName());
    EXPECT_FALSE (rename->confirmButton.isEnabled());
    e.closeDialog();
}

TEST_F (EditorCommands, ContextMenuItems)
{
    Processor p;
    TestEditor e (p);
    juce::PopupMenu given;
    given.addItem (500, "Given first");

    // The tick has to follow the scale, with one item ticked at a time.
    for (auto [scale, tickedId] : { std::pair { 1.0f, 20 }, std::pair { 1.25f, 21 }, std::pair { 1.5f, 22 } })
    {
        SCOPED_TRACE (scale);
        e.setScale (scale);
        const auto menu = e.buildContextMenu (given);

        juce::StringArray items;
        juce::Array<int> ticked;
        // Writes the menu as one line: "-" for a separator, the text in brackets for a heading,
        // otherwise the id and the text. A single comparison then covers the order, the ids and
        // the wording, and the entries given by the caller have to come first.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            items.add (item.isSeparator ? "-"
                                        : (item.isSectionHeader ? "[" + item.text + "]"
                                                                : juce::String (item.itemID) + " " + item.text));
            EXPECT_TRUE (item.isEnabled || item.isSeparator || item.isSectionHeader);
            if (item.isTicked)
                ticked.add (item.itemID);
        }

        EXPECT_EQ (items.joinIntoString ("|"),
                   "500 Given first|[User Interface Scale]|20 100%|21 125%|22 150%|-|99 Instance: "
                       + p.getInstanceName() + "|-|5 Copy State (Ctrl+C)|6 Paste State (Ctrl+V)|7 Share State...");
        EXPECT_EQ (ticked, juce::Array<int> ({ tickedId }));
    }
}

//==============================================================================
// Through a real window under Xvfb

namespace
{
/** The product editor on the desktop, with the helpers to reach it as a user does. */
class EditorWindow : public EditorCommands
{
protected:
    void SetUp() override
    {
        // A skip or a failed assertion in SetUp keeps the test body from running, so the tests
        // below can rely on an editor that is on screen.
        if (! editorTestsHaveDisplay)
            GTEST_SKIP() << "no X display";

        editor.reset (processor.createEditor());
        editor->addToDesktop (0);
        editor->setVisible (true);
        // Waits until the curtain has left the editor. Before that, it could lie where the tests
        // look for free background.
        ASSERT_TRUE (pumpUntil ([this] { return base().curtain.getParentComponent() == nullptr; }));
    }

    void TearDown() override
    {
        // The editor goes while the processor and the fakes still exist, and messages that are
        // still queued get a moment to be delivered.
        editor = nullptr;
        pump (50);
    }

    VantrellLabsEditor& base() { return dynamic_cast<VantrellLabsEditor&> (*editor); }

    /** A point of the editor's own background (no child there). */
    juce::Point<float> backgroundPoint()
    {
        // Walks from the bottom left in steps of seven pixels, along each row and then upwards.
        // getComponentAt returns the editor itself where none of its children lies, and such a
        // point is taken.
        for (int y = editor->getHeight() - 3; y > 0; y -= 7)
            for (int x = 3; x < editor->getWidth(); x += 7)
                if (editor->getComponentAt (x, y) == editor.get())
                    return { (float) x, (float) y };
        ADD_FAILURE() << "no background point: " << typeid (*editor->getComponentAt (300, 200)).name();
        return {};
    }

    void press (juce::Point<float> pos, juce::ModifierKeys button, juce::ModifierKeys held = {})
    {
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        // Keyboard modifiers reach mouse events through the global state, as the X peer sets it.
        juce::ModifierKeys::currentModifiers = held;
        // Move, press and release, as in a real click, with the held keys in each event and the
        // button in the press alone. The global modifiers are reset at the end, so that a held
        // Ctrl does not carry over into later events.
        const auto t = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, held, 0.0f, 0.0f, t);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                pos,
                                held.withFlags (button.getRawFlags()),
                                juce::MouseInputSource::defaultPressure,
                                0.0f,
                                t + 1);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, held, 0.0f, 0.0f, t + 2);
        juce::ModifierKeys::currentModifiers = {};
    }

    /** The popup menu window on screen, if any. */
    static juce::Component* menuWindow()
    {
        // JUCE keeps the class of its menu windows private, so the window is recognised by its
        // type name among the visible windows of the desktop.
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i);
                c != nullptr && c->isVisible() && juce::String (typeid (*c).name()).contains ("MenuWindow"))
                return c;
        return nullptr;
    }

    static void keyToMenu (int keyCode)
    {
        // Does nothing when no menu is open, which can happen if the menu closed between two keys;
        // the caller then notices that its choice had no effect.
        if (auto* m = menuWindow())
            if (auto* peer = m->getPeer())
                peer->handleKeyPress (juce::KeyPress (keyCode));
        pump (30);
    }

    // Declared before the editor, so the processor is destroyed after it.
    Processor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

TEST_F (EditorWindow, RightOrControlClickOpensTheMenuAndAChoiceRunsIt)
{
    const auto at = backgroundPoint();

    // The number of Down keys picks the item: the heading is passed over, so three lead to 150%
    // and two to 125%. The second row starts from the 150% of the first, so both choices have to
    // change the scale to succeed.
    for (auto [name, button, held, keys, scale] :
         { std::tuple { "control click, 150%",
                        juce::ModifierKeys::leftButtonModifier,
                        juce::ModifierKeys (juce::ModifierKeys::ctrlModifier),
                        3,
                        1.5f },
           std::tuple {
               "right click, 125%", juce::ModifierKeys::rightButtonModifier, juce::ModifierKeys(), 2, 1.25f } })
    {
        SCOPED_TRACE (name);

        // Other programs on a shared X server can take the focus, which closes
        // a menu before it is used: a few attempts, each through the real path.
        bool chosen = false;

        for (int attempt = 0; attempt < 3 && ! chosen; ++attempt)
        {
            press (at, juce::ModifierKeys (button), held);
            if (! pumpUntil ([] { return menuWindow() != nullptr; }, 3000))
                continue;

            pump (300); // the menu ignores input in its first moments
            if (auto* m = menuWindow())
                guitest::saveArtefact (guitest::snapshot (*m),
                                       "contextMenu_" + juce::String (juce::roundToInt (base().uiScale * 100.0f)));

            for (int i = 0; i < keys; ++i)
                keyToMenu (juce::KeyPress::downKey);
            keyToMenu (juce::KeyPress::returnKey);

            // The scale tells that the choice was carried out. Both values can be held exactly in
            // a float, so comparing with == is sound. The menu then gets time to close before the
            // next attempt or row.
            chosen = pumpUntil ([&] { return base().uiScale == scale; }, 3000);
            pumpUntil ([] { return menuWindow() == nullptr; }, 3000);
        }

        EXPECT_TRUE (chosen);
        EXPECT_EQ (menuWindow(), nullptr);
    }

    // A left click alone opens nothing.
    press (backgroundPoint(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    pump (200);
    EXPECT_EQ (menuWindow(), nullptr);
}

TEST_F (EditorWindow, AMenuOpenWhenItsEditorGoesGivesNoResult)
{
    press (backgroundPoint(), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    ASSERT_TRUE (pumpUntil ([] { return menuWindow() != nullptr; }, 3000));
    pump (300);
    // Puts the highlight on an item, so a choice is under way when the editor is destroyed.
    keyToMenu (juce::KeyPress::downKey);

    // The state belongs to the processor, which stays alive, so a second editor has to give the
    // same text as the first.
    const auto state = base().makeStateText();
    editor = nullptr;
    pump (300);
    EXPECT_EQ (menuWindow(), nullptr);

    // A choice that arrives after the editor went reaches nothing.
    juce::PopupMenu menu;
    menu.addItem (22, "150%");
    auto other = std::make_unique<juce::Component>();
    VantrellLabsEditor::menuResultCallback (22, other.get());

    editor.reset (processor.createEditor());
    EXPECT_EQ (base().makeStateText(), state);
    // A scale of 1.0 shows that nothing from the interrupted menu was applied later.
    EXPECT_EQ (base().uiScale, 1.0f);
}

TEST_F (EditorWindow, ControlCAndControlVThroughTheWindow)
{
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    // The peer gives keys to the component with the focus, so the editor has to have it before any
    // key is sent.
    editor->grabKeyboardFocus();
    pump (30);

    // As the X11 peer delivers them: Ctrl+C is 'c' with character 3, Ctrl+Shift+C is 'C'.
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;

    struct Row
    {
        const char* name;
        juce::KeyPress key;
        bool copies;
    };

    const Row copyRows[] = {
        { "ctrl c", juce::KeyPress ('c', ctrl, 3), true },
        { "ctrl shift C", juce::KeyPress ('C', ctrl | shift, 3), true },
        { "c alone", juce::KeyPress ('c', {}, 'c'), false },
    };

    for (const auto& row : copyRows)
    {
        SCOPED_TRACE (row.name);
        setText (processor, thresholdParam, "-17.0");
        clipboard.text = "old";
        // In contrast to the direct calls of the tests above, the key takes the way through the
        // window here, so the route from the peer to the editor is covered too.
        peer->handleKeyPress (row.key);
        EXPECT_EQ (clipboard.text, row.copies ? base().makeStateText() : juce::String ("old"));
        EXPECT_EQ (text (processor, thresholdParam), "-17.0");
    }

    clipboard.text = "<VNXBrevastoCE thresholdParam=\"-17.0\"/>";
    // Set apart from the text in the clipboard, so that the return to -17.0 proves the paste.
    // Afterwards the clipboard must still hold the same text.
    setText (processor, thresholdParam, "-2.0");
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('v', ctrl, 0x16)));
    EXPECT_EQ (text (processor, thresholdParam), "-17.0");
    EXPECT_EQ (clipboard.text, "<VNXBrevastoCE thresholdParam=\"-17.0\"/>");
}
