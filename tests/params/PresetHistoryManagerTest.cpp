/*
 * Tests the undo history together with presets, A/B states, pastes and the settings file, by
 * making the calls an editor or a host would make. Edits close in time join one history entry, so
 * the tests move a clock of their own to decide which edits belong together. The scripted tests
 * record a snapshot or view after each step, then walk back with undo and forward with redo and
 * compare. The random sessions at the end do the same with a model that follows the history, and
 * also compare the presets with those a new instance reads from the file.
 */
#include "HistoryFixtures.h"

#include <functional>
#include <optional>
#include <random>
#include <vector>

using namespace HistoryParams;

// Values set through the recorded setter travel as normalised floats.
#define EXPECT_VALUE(actual, expected) EXPECT_NEAR (actual, expected, 1.0e-4)

namespace
{
// Adds to the base fixture what the tests share: entry counts read under the manager's lock, edits
// kept apart in time, and a comparable picture of presets and states.
struct ManagerTest : HistoryTest
{
    int undoable()
    {
        const juce::ScopedLock sl (m->getLock());
        return m->getHistory().numUndoable();
    }
    int redoable()
    {
        const juce::ScopedLock sl (m->getLock());
        return m->getHistory().numRedoable();
    }

    // A change some time after the previous one, so that it opens its own entry.
    void setLater (int i, double v)
    {
        // The quick-edit tests join changes 10 or 20 ms apart; 5000 ms is long enough to keep this
        // one separate.
        clock.advance (5000);
        set (i, v);
    }

    // What the user sees of presets and states: the state, every slot's name (a
    // saved user slot marked with "*", "-" for an empty one) and whether the
    // current preset shows as modified.
    struct View
    {
        Snapshot state;
        juce::StringArray slots;
        bool modified = false;

        bool operator== (const View& o) const { return state == o.state && slots == o.slots && modified == o.modified; }

        bool operator!= (const View& o) const { return ! operator== (o); }

        // An earlier view as undo and redo bring it back: a user preset made since
        // stays (undo deletes no stored preset), and the modified mark follows the
        // stored presets, which undo does not change.
        bool isBackTo (const View& earlier) const
        {
            // Not symmetric: the receiver is the view now, the argument the one recorded earlier.
            // The modified mark is left out of the comparison on purpose.
            if (state != earlier.state || slots.size() != earlier.slots.size())
                return false;
            // A slot that was empty then may hold anything now, so "-" against "Mine*" passes. A
            // slot that was filled must show the same text, so "Mine*" against "Other*" fails.
            for (int i = 0; i < slots.size(); ++i)
                if (earlier.slots[i] != "-" && slots[i] != earlier.slots[i])
                    return false;
            return true;
        }
    };

    View view()
    {
        // One lock over the whole copy, so that the state, the slot names and the modified mark
        // belong to the same moment.
        const juce::ScopedLock sl (m->getLock());
        View v { snapshot(), {}, m->presetModified.load() };
        for (int i = 0; i < pm().getNumSlots(); ++i)
        {
            const auto& r = pm().workingRecords[(size_t) i];
            v.slots.add (! pm().isUserSlot (i) ? r.name : r.saved ? r.name + "*" : "-");
        }
        return v;
    }

    // While linked, the A and B records hold the live values.
    bool linkedStatesFollowTheLiveOne()
    {
        const juce::ScopedLock sl (m->getLock());
        // Once a copy has separated the two states they may differ from the live values, so there
        // is nothing to compare.
        if (! pm().abLinked)
            return true;
        for (int i = 0; i < pm().size(); ++i)
            if (pm().recordA.valueAt (i) != value (i) || pm().recordB.valueAt (i) != value (i))
                return false;
        return true;
    }

    // A share code pasted as the editor does: the values, then a user preset of its name.
    void pasteNamed (const juce::String& name, double gainValue)
    {
        juce::XmlElement code ("VNXBrevastoCE");
        code.setAttribute ("gainParam", gainValue);
        code.setAttribute ("freqParam", "440");
        // The paste comes first so that the new preset takes up the pasted values. The false in
        // the next call keeps the creation from adding a step of its own, so one undo takes back
        // both.
        m->pasteStateElement (code);
        m->createUserPreset (name, false);
    }
};

// Lets a failed comparison print the two views as readable text.
inline std::ostream& operator<< (std::ostream& os, const ManagerTest::View& v)
{
    return os << v.state << (v.modified ? " modified" : "") << " slots " << v.slots.joinIntoString ("|").toStdString();
}
} // namespace

TEST_F (ManagerTest, ConstructionSetsUpRampsHistoryAndReadsUserPresets)
{
    EXPECT_FALSE (m->canUndo());
    EXPECT_FALSE (m->canRedo());
    EXPECT_EQ (m->getHistory().getCapacity(), 256);
    EXPECT_EQ (m->getHistory().getNumParams(), numParams);
    EXPECT_EQ (m->sampleRate, 0.0);
    ASSERT_EQ (m->ramps.size(), (size_t) numParams);
    // A ramp lasts a tenth of a second: 4410 samples match 44100 Hz, which serves while no sample
    // rate has been set, and 96000 Hz gives 9600.
    EXPECT_EQ (m->ramps[0].length, 4410);
    EXPECT_DOUBLE_EQ (m->ramps[0].step, 1.0 / 4410);

    m->ramps[0].setRate (96000.0);
    EXPECT_EQ (m->ramps[0].length, 9600);
    EXPECT_DOUBLE_EQ (m->ramps[0].step, 1.0 / 9600);
    // A rate that is not a number is ignored and the last good one stays.
    m->ramps[0].setRate (std::nan (""));
    EXPECT_EQ (m->ramps[0].rate, 96000.0);

    // A user preset saved by one instance is there for the next one.
    set (gain, -12.0);
    // Slots 0 to 17 hold the factory presets, so the first user preset goes to 18.
    ASSERT_EQ (m->createUserPreset ("Mine"), 18);
    // The first instance is gone before the second is made, so the name has to come from what was
    // stored.
    m.reset();
    m = makeManager();
    EXPECT_EQ (m->getPresetName (18), "Mine");
    EXPECT_TRUE (pm().workingRecords[18].saved);
    EXPECT_FALSE (m->canUndo());
}

TEST_F (ManagerTest, GestureRecordsTheStartValueOnce)
{
    set (gain, -10.0);
    // Keeps the gesture from joining the edit before it.
    clock.advance (5000);

    m->beginGesture (gain);
    // The start of a gesture already counts as a history change, before the value has moved.
    EXPECT_TRUE (m->consumeHistoryChanged());
    for (double v : { -11.0, -15.0, -20.0 })
    {
        clock.advance (300);
        set (gain, v);
    }
    m->endGesture (gain);
    // One entry for the first edit and one for the whole gesture, however many values it went
    // through.
    EXPECT_EQ (undoable(), 2);

    EXPECT_TRUE (m->undo());
    // Back to the value at the start of the gesture, not to -11 or -15 on the way.
    EXPECT_VALUE (value (gain), -10.0);
    EXPECT_TRUE (m->undo());
    EXPECT_VALUE (value (gain), 0.0);
    EXPECT_TRUE (m->redo());
    EXPECT_TRUE (m->redo());
    EXPECT_VALUE (value (gain), -20.0);
}

TEST_F (ManagerTest, ClickWithoutMovementLeavesNoEntryAndKeepsRedo)
{
    setLater (gain, -10.0);
    setLater (crest, 5.0);
    ASSERT_TRUE (m->undo());
    ASSERT_EQ (redoable(), 1);
    m->consumeHistoryChanged();

    // Nothing moves between begin and end, so the entry opened for the gesture is dropped again.
    // The redo entry made by the undo above has to survive, or a mere click on a control would
    // lose it.
    m->beginGesture (crest);
    m->endGesture (crest);
    EXPECT_EQ (undoable(), 1);
    EXPECT_EQ (redoable(), 1);

    // A movement that comes back to the start also leaves no entry.
    m->beginGesture (gain);
    set (gain, -30.0);
    set (gain, -10.0);
    m->endGesture (gain);
    EXPECT_EQ (undoable(), 1);

    // Redo still works after the gesture that went to -30 and came back, so that one kept the redo
    // entry too.
    EXPECT_TRUE (m->redo());
    EXPECT_VALUE (value (crest), 5.0);
}

// The parameter takes its values both inside and outside a gesture, but neither way leaves an
// entry or flags a history change.
TEST_F (ManagerTest, NotUndoableParameterChangesWithoutEntries)
{
    m->beginGesture (meter);
    set (meter, 0.5);
    m->endGesture (meter);
    set (meter, 0.7);
    EXPECT_VALUE (value (meter), 0.7);
    EXPECT_EQ (undoable(), 0);
    EXPECT_FALSE (m->historyChanged.load());
}

TEST_F (ManagerTest, QuickChangesOfTwoControlsUndoAsOne)
{
    // The three changes are 20 ms apart and share one entry. It keeps the value each control had
    // before its first change, 0 for Gain and 3 for Crest; the second Gain edit must not replace
    // the 0 with -10.
    set (gain, -10.0);
    clock.advance (20);
    set (crest, 6.0);
    clock.advance (20);
    set (gain, -12.0);
    EXPECT_EQ (undoable(), 1);
    EXPECT_EQ (m->getUndoDescription(), "Change \"Gain\" to 0.0 dB and \"Crest\" to 3.0 dB");

    EXPECT_TRUE (m->undo());
    EXPECT_VALUE (value (gain), 0.0);
    EXPECT_VALUE (value (crest), 3.0);
    // After the undo the same entry holds the values it took away, so the redo text names -12 and
    // 6, the last values set.
    EXPECT_EQ (m->getRedoDescription(), "Change \"Gain\" to -12.0 dB and \"Crest\" to 6.0 dB");
    EXPECT_TRUE (m->redo());
    EXPECT_VALUE (value (gain), -12.0);
    EXPECT_VALUE (value (crest), 6.0);
    EXPECT_FALSE (m->redo());
}

TEST_F (ManagerTest, UndoBringsAPresetValueBackExactly)
{
    m->selectPreset (3);
    ASSERT_FALSE (m->presetModified.load());
    set (gain, -7.3);
    clock.advance (20);
    set (freq, 123.0);
    EXPECT_TRUE (m->presetModified.load());

    ASSERT_TRUE (m->undo());
    // Compared exactly and not within a tolerance: if -6.0 came back through a float position with
    // a small error, the preset would still show as modified.
    EXPECT_EQ (value (gain), -6.0);
    EXPECT_EQ (value (freq), 1000.0);
    EXPECT_FALSE (m->presetModified.load());

    ASSERT_TRUE (m->redo());
    // The edit itself was set as a float, so redo is held to float precision here.
    EXPECT_FLOAT_EQ ((float) value (freq), 123.0f);
    ASSERT_TRUE (m->undo());
    EXPECT_EQ (value (gain), -6.0);
}

// The undo text names the value undo goes back to, the redo text the value redo will set. With
// nothing to undo or redo the text is empty, and undo() returns false.
TEST_F (ManagerTest, RedoTipNamesTheValueRedoSets)
{
    set (gain, -24.0);
    EXPECT_EQ (m->getUndoDescription(), "Change \"Gain\" parameter value back to 0.0 dB");
    EXPECT_EQ (m->getRedoDescription(), "");
    m->undo();
    EXPECT_EQ (m->getUndoDescription(), "");
    EXPECT_EQ (m->getRedoDescription(), "Change \"Gain\" parameter value back to -24.0 dB");
    EXPECT_FALSE (m->undo());
}

// A scripted session of user operations; undo walks it back step by step to each
// earlier state exactly, redo walks it forward again.
TEST_F (ManagerTest, UndoAndRedoRestoreEveryEarlierStateExactly)
{
    // Each row has to add exactly one entry and change the snapshot. The rows build on one
    // another, so moving or removing one can turn a later row into a step that does nothing and
    // fails the count.
    const std::vector<std::pair<const char*, std::function<void()>>> script = {
        { "edit gain", [&] { setLater (gain, -7.5); } },
        { "edit type", [&] { setLater (type, 4.0); } },
        { "select slot 3", [&] { m->selectPreset (3); } },
        { "edit freq", [&] { setLater (freq, 2500.0); } },
        { "switch to B", [&] { m->selectStateB(); } },
        { "edit crest on B", [&] { setLater (crest, -2.0); } },
        { "copy B to A", [&] { m->copyBToA(); } },
        { "edit yin", [&] { setLater (yin, 1.0); } },
        { "switch to A", [&] { m->selectStateA(); } },
        { "copy A to B", [&] { m->copyAToB(); } },
        { "edit gain on A", [&] { setLater (gain, -33.0); } },
        { "rename the preset", [&] { m->renamePreset (3, "Renamed"); } },
        { "next preset", [&] { m->selectNextPreset(); } },
        { "two quick edits",
          [&]
          {
              // Two parameters 10 ms apart make one entry, so this row adds one like the others.
              setLater (gain, -1.0);
              clock.advance (10);
              set (type, 0.0);
          } },
        { "previous preset", [&] { m->selectPreviousPreset(); } },
        { "revert the preset", [&] { m->revertCurrentPreset(); } },
        { "switch to B", [&] { m->selectStateB(); } },
        { "copy A to B while B is live", [&] { m->copyAToB(); } },
        { "paste a state",
          [&]
          {
              juce::XmlElement pasted ("VNXBrevastoCE");
              pasted.setAttribute ("gainParam", "-12.5");
              pasted.setAttribute ("crestParam", "4.0");
              m->pasteStateElement (pasted);
          } },
    };

    // states[i] is the state after i steps and states[0] the start, so there is one more state
    // than there are steps.
    std::vector<Snapshot> states { snapshot() };

    for (auto& step : script)
    {
        SCOPED_TRACE (step.first);
        const auto before = undoable();
        step.second();
        EXPECT_EQ (undoable(), before + 1);
        states.push_back (snapshot());
        EXPECT_NE (states.back(), states[states.size() - 2]);
    }

    // Undoing step i - 1 must give states[i - 1], the state recorded before that step ran.
    for (size_t i = states.size() - 1; i > 0; --i)
    {
        SCOPED_TRACE (script[i - 1].first);
        ASSERT_TRUE (m->undo());
        EXPECT_EQ (snapshot(), states[i - 1]);
    }
    // Nothing may be left at this point; a further undo would mean that some step had added an
    // entry too many.
    EXPECT_FALSE (m->undo());

    for (size_t i = 1; i < states.size(); ++i)
    {
        SCOPED_TRACE (script[i - 1].first);
        ASSERT_TRUE (m->redo());
        EXPECT_EQ (snapshot(), states[i]);
    }
    EXPECT_FALSE (m->redo());
}

TEST_F (ManagerTest, UndoOfAPresetChangeBringsBackTheEditsOfTheEarlierSlot)
{
    m->selectPreset (2);
    setLater (freq, 300.0);
    // Selecting another slot leaves the unsaved 300 Hz on slot 2 behind. The entry for the preset
    // change has to carry that edit, since the stored preset does not have it.
    m->selectPreset (5);
    EXPECT_VALUE (value (gain), -10.0);
    EXPECT_VALUE (value (freq), 1000.0);
    EXPECT_EQ (m->getUndoDescription(), "Change the current preset back to \"Factory 2\"");

    ASSERT_TRUE (m->undo());
    EXPECT_EQ (pm().currentIndex, 2);
    EXPECT_VALUE (value (gain), -4.0);
    EXPECT_VALUE (value (freq), 300.0);
    EXPECT_TRUE (m->consumePresetChanged());
    // The preset shows as modified again because the 300 Hz edit is back.
    EXPECT_TRUE (m->presetModified.load());
}

TEST_F (ManagerTest, ABSwitchUndoSetsOnlyChangedParametersWithoutForce)
{
    m->copyAToB(); // unlinks A and B
    m->selectStateB();
    setLater (gain, -20.0);
    m->selectStateA();
    EXPECT_VALUE (value (gain), 0.0);

    // Clears the flags of all parameters, so those found after the undo were raised by it.
    for (int i = 0; i < numParams; ++i)
        param (i).consumeChangeFlags (Parameter::allConsumers);

    // A and B differ in Gain alone, 0 against -20. The undo sets values without force, so
    // parameters that already have the right value raise no flag.
    ASSERT_TRUE (m->undo());
    EXPECT_VALUE (value (gain), -20.0);
    EXPECT_TRUE (pm().bActive);
    EXPECT_TRUE (param (gain).hasChangeFlags (Parameter::changedForDsp));
    EXPECT_FALSE (param (crest).hasChangeFlags (Parameter::changedForDsp));
    EXPECT_FALSE (param (freq).hasChangeFlags (Parameter::changedForDsp));
}

TEST_F (ManagerTest, CopyWhileLinkedRecordsNoValuesAndLeavesEqualUnlinkedStates)
{
    set (gain, -5.0);
    m->copyAToB();
    {
        const juce::ScopedLock sl (m->getLock());
        const auto& e = m->getHistory().newest();
        EXPECT_EQ (e.kind, HistoryEntry::copyAToB);
        // The entry records that A and B were linked before the copy, which is what undo has to
        // restore.
        EXPECT_TRUE (e.abLinked);
        // While linked, both states equal the live values, so the copy overwrites nothing that
        // would need keeping.
        EXPECT_TRUE (e.values.empty());
    }
    EXPECT_FALSE (pm().abLinked);
    EXPECT_TRUE (m->abEqual.load());
    EXPECT_TRUE (pm().abStatesEqual());
    EXPECT_EQ (m->getUndoDescription(), "Revert A>B to initial state");

    ASSERT_TRUE (m->undo());
    EXPECT_TRUE (pm().abLinked);
}

TEST_F (ManagerTest, RedoOfACopyMadeWhileLinkedLeavesBothStatesAtTheLiveValues)
{
    m->selectPreset (3);
    setLater (gain, -10.0);
    m->copyBToA();
    const auto after = snapshot();

    // Walks the whole history back and forward again. The copy's entry holds no values, so redo
    // has to rebuild both states from the live ones.
    while (m->undo())
    {
    }
    while (m->redo())
    {
    }
    EXPECT_EQ (snapshot(), after);

    // The copy went from B to A, yet B must hold -10 as well, since both were linked to the live
    // values when it was made.
    m->selectStateB();
    EXPECT_VALUE (value (gain), -10.0);
    EXPECT_TRUE (m->abEqual.load());
}

// Operations that find nothing to do record nothing, keep the redo entries and
// do not flag a history change.
TEST_F (ManagerTest, NoOpOperationsRecordNothingAndKeepRedo)
{
    // Makes slot 18 the current and only saved user preset, which the rows for the current slot
    // and for "next" rely on.
    ASSERT_TRUE (m->createUserPreset ("Taken") == 18);
    setLater (gain, -3.0);
    setLater (crest, 4.0);
    ASSERT_TRUE (m->undo());
    // Two entries, with one more waiting as redo because of the undo above.
    const auto entries = undoable(); // the preset made and the first edit

    const std::vector<std::pair<const char*, std::function<void()>>> noOps = {
        { "select an invalid slot",
          [&]
          {
              // There are 38 slots, 0 to 37, so both indices miss.
              m->selectPreset (40);
              m->selectPreset (-1);
          } },
        { "select the current slot", [&] { m->selectPreset (18); } },
        { "next from the last saved user slot", [&] { EXPECT_FALSE (m->selectNextPreset()); } },
        { "rename to the same name", [&] { m->renamePreset (18, "Taken"); } },
        { "rename an invalid slot",
          [&]
          {
              m->renamePreset (38, "X");
              m->renamePreset (-1, "X");
          } },
        { "select the active state A", [&] { m->selectStateA(); } },
        { "invalid parameter indices",
          [&]
          {
              m->setParameterNormalised (-1, 0.5f);
              m->setParameterNormalised (numParams, 0.5f);
              // A gesture may be begun or ended with an index that does not exist, and the two
              // need not match.
              m->beginGesture (99);
              m->endGesture (-5);
          } },
        { "a NaN value", [&] { m->setParameterNormalised (gain, std::nanf ("")); } },
    };

    for (auto& op : noOps)
    {
        SCOPED_TRACE (op.first);
        const auto before = snapshot();
        // Clears the flag left by earlier work, so the check after the operation sees that
        // operation alone.
        m->consumeHistoryChanged();
        op.second();
        EXPECT_EQ (undoable(), entries);
        EXPECT_EQ (redoable(), 1);
        EXPECT_FALSE (m->consumeHistoryChanged());
        EXPECT_EQ (snapshot(), before);
    }

    // From slot 0 there is no previous preset; from 17 no next one without saved user slots.
    m->selectPreset (0);
    EXPECT_FALSE (m->selectPreviousPreset());
    EXPECT_EQ (pm().currentIndex, 0);
}

TEST_F (ManagerTest, RenameOfSlotZeroBeforeAnySelectionDoesNothing)
{
    // Slot 0 takes a new name only after it has been selected, as the second half of the test
    // does; the same call then works and can be undone.
    m->renamePreset (0, "Start");
    EXPECT_EQ (m->getPresetName (0), "Default");
    EXPECT_FALSE (m->canUndo());

    // Renaming a slot that is not the current one changes its name but cannot be undone.
    m->renamePreset (4, "Four");
    EXPECT_EQ (m->getPresetName (4), "Four");
    EXPECT_FALSE (m->canUndo()); // not the current slot: no entry
    EXPECT_TRUE (m->presetModified.load());

    m->selectPreset (0);
    m->renamePreset (0, "Start");
    EXPECT_EQ (m->getPresetName (0), "Start");
    EXPECT_EQ (m->getUndoDescription(), "Restore the preset name back to \"Default\"");
    ASSERT_TRUE (m->undo());
    EXPECT_EQ (m->getPresetName (0), "Default");
}

TEST_F (ManagerTest, PresetNamesAreRangeChecked)
{
    // 38 is the first index past the last slot. The smallest int would overflow if something were
    // subtracted from it before the check.
    for (int bad : { -1, 38, 1000, std::numeric_limits<int>::min() })
        EXPECT_EQ (m->getPresetName (bad), "N/A") << bad;

    {
        const juce::ScopedLock sl (m->getLock());
        // Removes the name directly in the record, to show that a slot without one reads like a
        // slot that does not exist.
        pm().workingRecords[7].name = {};
    }
    EXPECT_EQ (m->getPresetName (7), "N/A");
    EXPECT_EQ (m->getPresetName (18), "USER001");

    EXPECT_TRUE (m->presetNameExists ("Factory 3", false));
    EXPECT_FALSE (m->presetNameExists ("factory 3", false));
    EXPECT_TRUE (m->presetNameExists ("factory 3", true));
    EXPECT_TRUE (m->presetNameExists ("USER020", false)); // empty user slots count
    EXPECT_FALSE (m->presetNameExists ("Factory 30", true));
}

TEST_F (ManagerTest, HostParameterOrderIsCheckedAndMapsBothWays)
{
    EXPECT_EQ (m->getHostIndex (3), 3);
    EXPECT_EQ (m->getParameterIndexForHost (3), 3);

    // A valid order names each of the seven parameters exactly once. The rows are refused for
    // being empty, too short, too long, out of range at 7, holding 1 twice, and holding a negative
    // index.
    const std::vector<std::vector<int>> refused = {
        {},
        { 0, 1, 2 },
        { 6, 5, 4, 3, 2, 1, 0, 7 },
        { 6, 5, 4, 3, 2, 1, 7 },
        { 6, 5, 4, 3, 2, 1, 1 },
        { -1, 5, 4, 3, 2, 1, 0 },
    };
    for (auto& order : refused)
        EXPECT_FALSE (m->setHostParameterOrder (order));
    // A refused order is not taken over in part: the plain order stays in force.
    EXPECT_FALSE (m->isHostOrderActive());

    // In the reversed order index i goes to 6 - i, so 0 gives 6 and 4 gives 2. The way back uses
    // the same rule, hence 1 gives 5.
    ASSERT_TRUE (m->setHostParameterOrder ({ 6, 5, 4, 3, 2, 1, 0 }));
    EXPECT_TRUE (m->isHostOrderActive());
    EXPECT_EQ (m->getHostIndex (0), 6);
    EXPECT_EQ (m->getHostIndex (4), 2);
    EXPECT_EQ (m->getParameterIndexForHost (1), 5);

    for (int bad : { -1, (int) numParams, 1000 })
    {
        EXPECT_EQ (m->getHostIndex (bad), -1);
        EXPECT_EQ (m->getParameterIndexForHost (bad), -1);
    }
}

TEST_F (ManagerTest, DescriptionsOfEveryKind)
{
    // Builds an entry of the given kind and describes it without pushing it, so the history stays
    // empty and no case affects the next.
    const auto entry = [&] (int kind, std::function<void (HistoryEntry&)> fill)
    {
        const juce::ScopedLock sl (m->getLock());
        auto e = m->getHistory().makeEntry (kind);
        fill (e);
        return m->describeHistoryEntry (e);
    };

    // Sets the first n parameters to position 0, so the text shows each one's minimum, by its
    // special text where it has one.
    const auto severalOf = [&] (int n)
    {
        return entry (8,
                      [n] (HistoryEntry& e)
                      {
                          for (int i = 0; i < n; ++i)
                              e.paramValues[i] = 0.0f;
                      });
    };

    const auto attributes = [&] (std::vector<std::pair<const char*, juce::String>> list)
    {
        return entry (9,
                      [&] (HistoryEntry& e)
                      {
                          for (auto& a : list)
                              e.extraAttributes[a.first] = a.second;
                      });
    };

    // 40 characters. Texts are cut after 32 and marked with dots, and the case that passes exactly
    // 32 checks that such a text stays whole.
    const juce::String longText = "0123456789012345678901234567890123456789";

    // Long lists stop after six items: six are written out in full, and a seventh is replaced by
    // "<...>". Unknown indices read as "invalid" or "N/A", and unknown kinds give no text.
    const std::pair<juce::String, juce::String> cases[] = {
        { entry (1,
                 [] (HistoryEntry& e)
                 {
                     e.paramIndex = crest;
                     e.value = 0.0f;
                 }),
          "Change \"Crest\" parameter value back to Peak dB" },
        { entry (1,
                 [] (HistoryEntry& e)
                 {
                     e.paramIndex = type;
                     e.value = 1.0f;
                 }),
          "Change \"Type\" parameter value back to EL Curve" },
        { entry (1,
                 [] (HistoryEntry& e)
                 {
                     e.paramIndex = 99;
                     e.value = 0.0f;
                 }),
          "Change \"invalid\" parameter value back to 0" },
        { entry (2, [] (HistoryEntry& e) { e.presetIndex = 3; }), "Change the current preset back to \"Factory 3\"" },
        { entry (2, [] (HistoryEntry& e) { e.presetIndex = 77; }), "Change the current preset back to \"N/A\"" },
        { entry (3, [] (HistoryEntry& e) { e.name = "Vocal"; }), "Restore \"Vocal\" preset values" },
        { entry (4, [] (HistoryEntry& e) { e.bActive = false; }), "Restore A/B back to A" },
        { entry (4, [] (HistoryEntry& e) { e.bActive = true; }), "Restore A/B back to B" },
        { entry (5, [] (HistoryEntry& e) { e.abLinked = true; }), "Revert A>B to initial state" },
        { entry (5, [] (HistoryEntry& e) { e.abLinked = false; }), "Restore overwritten values by copy A>B operation" },
        { entry (6, [] (HistoryEntry& e) { e.abLinked = true; }), "Revert B>A to initial state" },
        { entry (6, [] (HistoryEntry& e) { e.abLinked = false; }), "Restore overwritten values by copy B>A operation" },
        { entry (7, [] (HistoryEntry& e) { e.name = "Old"; }), "Restore the preset name back to \"Old\"" },
        { severalOf (1), "Change \"Gain\" to -50.0 dB" },
        { severalOf (6),
          "Change \"Gain\" to -50.0 dB and \"Crest\" to Peak dB and \"Type\" to Shelf A"
          " and \"Freq\" to 50 Hz and \"Yin\" to Off and \"Quality\" to Eco" },
        { severalOf (7),
          "Change \"Gain\" to -50.0 dB and \"Crest\" to Peak dB and \"Type\" to Shelf A"
          " and \"Freq\" to 50 Hz and \"Yin\" to Off and \"Quality\" to Eco <...>" },
        { attributes ({ { "colour", "red" } }), "Set \"colour\" parameter value back to \"red\"" },
        { attributes ({ { "colour", "" }, { "size", "3" } }),
          "Remove \"colour\" parameter value and set \"size\" parameter value back to \"3\"" },
        { attributes ({ { "a", "x" }, { "b", "" } }),
          "Set \"a\" parameter value back to \"x\" and remove \"b\" parameter value" },
        { attributes ({ { "note", longText } }),
          "Set \"note\" parameter value back to \"01234567890123456789012345678901...\"" },
        { attributes ({ { "note", longText.substring (0, 32) } }),
          "Set \"note\" parameter value back to \"01234567890123456789012345678901\"" },
        { attributes ({ { "a", "1" }, { "b", "2" }, { "c", "3" }, { "d", "4" }, { "e", "5" }, { "f", "6" } }),
          "Set \"a\" parameter value back to \"1\" and set \"b\" parameter value back to \"2\""
          " and set \"c\" parameter value back to \"3\" and set \"d\" parameter value back to \"4\""
          " and set \"e\" parameter value back to \"5\" and set \"f\" parameter value back to \"6\"" },
        { attributes (
              { { "a", "1" }, { "b", "2" }, { "c", "3" }, { "d", "4" }, { "e", "5" }, { "f", "6" }, { "g", "7" } }),
          "Set \"a\" parameter value back to \"1\" and set \"b\" parameter value back to \"2\""
          " and set \"c\" parameter value back to \"3\" and set \"d\" parameter value back to \"4\""
          " and set \"e\" parameter value back to \"5\" and set \"f\" parameter value back to \"6\" <...>" },
        { entry (0, [] (HistoryEntry&) {}), "" },
        { entry (42, [] (HistoryEntry&) {}), "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (c.first, c.second);
}

TEST_F (ManagerTest, ExtraAttributeEntriesUndoAndRedo)
{
    {
        const juce::ScopedLock sl (m->getLock());
        pm().extraAttributes["colour"] = "red";
        // The entry takes the texts to go back to and is pushed before the present ones are
        // complete; "size" gets its 3 only afterwards.
        auto e = m->getHistory().makeEntry (HistoryEntry::extraAttributeTexts);
        e.extraAttributes["colour"] = "blue";
        e.extraAttributes["size"] = "";
        m->getHistory().push (e);
        pm().extraAttributes["size"] = "3";
    }

    // Undo puts the entry's texts in place and keeps the ones it replaced, which is how redo can
    // bring back both "red" and the "3" set after the push.
    ASSERT_TRUE (m->undo());
    EXPECT_EQ (pm().extraAttributes, (StateRecord::AttributeMap { { "colour", "blue" } }));
    ASSERT_TRUE (m->redo());
    EXPECT_EQ (pm().extraAttributes, (StateRecord::AttributeMap { { "colour", "red" }, { "size", "3" } }));
}

//==============================================================================
// Presets in the settings file

TEST_F (ManagerTest, RevertOfTheDefaultSlotFollowsTheSavedDefault)
{
    // Saving the default works on slot 0, so it is selected before the edit.
    m->selectPreset (0);
    set (gain, -6.0);
    ASSERT_TRUE (m->saveDefaultPreset());
    EXPECT_TRUE (pm().workingRecords[0].saved);
    EXPECT_FALSE (m->presetModified.load());

    setLater (gain, -40.0);
    // Revert goes to the default the user saved, -6, and not to the built-in 0.
    m->revertCurrentPreset();
    EXPECT_VALUE (value (gain), -6.0);
    EXPECT_FALSE (m->presetModified.load());
    EXPECT_EQ (m->getUndoDescription(), "Restore \"Default\" preset values");

    // Drops the saved default, so both this call and the revert after it end at the built-in
    // value.
    m->revertDefaultPreset();
    EXPECT_VALUE (value (gain), 0.0);
    EXPECT_FALSE (pm().workingRecords[0].saved);
    m->revertCurrentPreset();
    EXPECT_VALUE (value (gain), 0.0);

    // A new instance finds no saved default.
    m = makeManager();
    EXPECT_FALSE (pm().workingRecords[0].saved);
}

TEST_F (ManagerTest, UndoOfRevertingTheDefaultFromAnotherSlotReturnsToThatSlot)
{
    m->selectPreset (5);
    setLater (crest, 9.0);
    // Reverting the default also selects slot 0. Its entry therefore has to keep both the slot
    // that was left and the unsaved Crest edit on it.
    m->revertDefaultPreset();
    EXPECT_EQ (pm().currentIndex, 0);
    EXPECT_VALUE (value (crest), 3.0);

    ASSERT_TRUE (m->undo());
    EXPECT_EQ (pm().currentIndex, 5);
    EXPECT_VALUE (value (crest), 9.0);
    // Undoing a step that changed slots must not carry a name from one slot to the other.
    EXPECT_EQ (m->getPresetName (0), "Default");
    EXPECT_EQ (m->getPresetName (5), "Factory 5");
}

TEST_F (ManagerTest, NextAndPreviousSkipEmptyUserSlots)
{
    m->selectPreset (17);
    // No user preset is saved yet, so the empty user slots after 17 do not count as a next preset.
    EXPECT_FALSE (m->selectNextPreset());

    ASSERT_EQ (m->createUserPreset ("First"), 18);
    ASSERT_EQ (m->createUserPreset ("Second"), 19);
    m->selectPreset (18);
    m->deleteCurrentUserPreset();
    EXPECT_EQ (pm().currentIndex, 19); // the slot selected before
    EXPECT_FALSE (m->selectNextPreset());

    // Slot 18 is empty again after the deletion, so "next" goes from 17 straight to 19 and
    // "previous" comes straight back.
    m->selectPreset (17);
    EXPECT_TRUE (m->selectNextPreset());
    EXPECT_EQ (pm().currentIndex, 19);
    EXPECT_TRUE (m->selectPreviousPreset());
    EXPECT_EQ (pm().currentIndex, 17);
    // A freed slot is the first to be used again.
    EXPECT_EQ (m->findFreeUserPresetSlot(), 18);
}

TEST_F (ManagerTest, CreatedUserPresetIsCurrentSavedAndUnmodified)
{
    m->selectPreset (4);
    setLater (gain, -44.0);
    EXPECT_TRUE (m->presetModified.load());

    // The edit moves into the new preset: slot 18 takes the live -44 while slot 4 goes back to its
    // own -8.
    ASSERT_EQ (m->createUserPreset ("Loud"), 18);
    EXPECT_EQ (pm().currentIndex, 18);
    EXPECT_EQ (m->getPresetName (18), "Loud");
    EXPECT_VALUE (value (gain), -44.0);
    EXPECT_FALSE (m->presetModified.load());
    EXPECT_DOUBLE_EQ (pm().workingRecords[4].values[gain], -8.0); // the old slot dropped its edits

    set (gain, -45.0);
    EXPECT_TRUE (m->presetModified.load());
    ASSERT_TRUE (m->saveCurrentPreset());
    EXPECT_FALSE (m->presetModified.load());
}

TEST_F (ManagerTest, DeletingAUserPresetCleansItsEntriesAndReturnsToTheEarlierSlot)
{
    ASSERT_EQ (m->createUserPreset ("Doomed"), 18);
    m->selectPreset (5);
    setLater (crest, 10.0);
    m->selectPreset (18);
    setLater (freq, 4000.0);
    m->renamePreset (18, "Doomed too");
    // Six steps: making the preset, selecting 5, editing Crest, selecting 18, editing Freq and
    // renaming.
    EXPECT_EQ (undoable(), 6);

    // Entries that lead to slot 18 or change it can no longer be undone, because the preset they
    // belong to is gone. They are removed, and the slot before it becomes current.
    m->deleteCurrentUserPreset();
    EXPECT_EQ (pm().currentIndex, 5);
    EXPECT_VALUE (value (crest), 10.0);
    EXPECT_EQ (undoable(), 2); // the edit on slot 5 and the step back from making "Doomed"
    EXPECT_EQ (redoable(), 0);
    EXPECT_FALSE (pm().workingRecords[18].saved);
    // The slot gets its placeholder name back, so a later preset does not inherit "Doomed too".
    EXPECT_EQ (m->getPresetName (18), "USER001");
    EXPECT_EQ (m->findFreeUserPresetSlot(), 18);

    ASSERT_TRUE (m->undo());
    EXPECT_VALUE (value (crest), 3.0);
    EXPECT_EQ (pm().currentIndex, 5);
}

TEST_F (ManagerTest, DeletingWithAnEmptyHistoryGoesToSlotZero)
{
    ASSERT_EQ (m->createUserPreset ("Alone", false), 18); // made without a step, as by a paste
    m->deleteCurrentUserPreset();
    // No entry tells which slot was used before, so slot 0 is the one to fall back on.
    EXPECT_EQ (pm().currentIndex, 0);
    EXPECT_FALSE (m->canUndo());
    EXPECT_FALSE (m->canRedo());

    // Factory slots are not deleted.
    m->selectPreset (3);
    const auto before = undoable();
    // On a factory slot the call does nothing, and the history count stays as it was.
    m->deleteCurrentUserPreset();
    EXPECT_EQ (pm().currentIndex, 3);
    EXPECT_EQ (undoable(), before);
}

// Steps that change the current preset, and steps recorded before such a change:
// undo walks back to each earlier view exactly (names, saved presets, selection,
// values, A/B states), redo forward again; linked A/B states follow each step.
TEST_F (ManagerTest, UndoAndRedoAcrossPresetChangesKeepNamesSelectionAndValues)
{
    // As in the first script, each row has to add exactly one entry and change the view, even
    // where it makes several calls, as the named pastes do. The slot numbers rely on the order of
    // the rows: "Mine" takes 18, the first paste 19, "New" 20 and "Apart" 21.
    const std::vector<std::pair<const char*, std::function<void()>>> script = {
        { "edit gain", [&] { setLater (gain, -12.0); } },
        { "save as new user preset", [&] { ASSERT_EQ (m->createUserPreset ("Mine"), 18); } },
        { "edit crest", [&] { setLater (crest, 6.0); } },
        { "paste a share code with a name", [&] { pasteNamed ("Warm Bus Two Lead Vocals", -20.0); } },
        { "edit freq", [&] { setLater (freq, 2500.0); } },
        { "rename the current preset", [&] { m->renamePreset (19, "Warm Bus 2"); } },
        { "save as new user preset after the rename", [&] { ASSERT_EQ (m->createUserPreset ("New"), 20); } },
        { "select a factory preset", [&] { m->selectPreset (3); } },
        { "edit type", [&] { setLater (type, 0.0); } },
        { "rename the factory preset", [&] { m->renamePreset (3, "Three"); } },
        { "save as default state", [&] { ASSERT_TRUE (m->saveDefaultPreset()); } },
        { "paste without a name",
          [&]
          {
              juce::XmlElement code ("VNXBrevastoCE");
              code.setAttribute ("crestParam", "-4.0");
              m->pasteStateElement (code);
          } },
        { "select a user preset", [&] { m->selectPreset (18); } },
        { "copy A to B", [&] { m->copyAToB(); } },
        { "edit yin on A", [&] { setLater (yin, 1.0); } },
        { "save as new user preset with A and B apart", [&] { ASSERT_EQ (m->createUserPreset ("Apart"), 21); } },
        { "switch to B", [&] { m->selectStateB(); } },
        { "paste a share code with a name into B", [&] { pasteNamed ("On B", -30.0); } },
        { "edit gain on B", [&] { setLater (gain, -2.0); } },
        { "revert", [&] { m->revertCurrentPreset(); } },
    };

    // views[i] is the view after i steps, with the start at index 0.
    std::vector<View> views { view() };

    for (auto& step : script)
    {
        SCOPED_TRACE (step.first);
        const auto before = undoable();
        step.second();
        EXPECT_EQ (undoable(), before + 1);
        views.push_back (view());
        EXPECT_NE (views.back(), views[views.size() - 2]);
    }

    for (size_t i = views.size() - 1; i > 0; --i)
    {
        SCOPED_TRACE (juce::String ("undo ") + script[i - 1].first);
        ASSERT_TRUE (m->undo());
        // isBackTo() and not ==, because presets made later in the script are still stored while
        // undo walks past the steps that made them.
        EXPECT_TRUE (view().isBackTo (views[i - 1])) << view() << "\n" << views[i - 1];
        // Checked after each step, since a step that sets the live values but not the linked A and
        // B records would otherwise show only at the next A/B switch.
        EXPECT_TRUE (linkedStatesFollowTheLiveOne());
    }
    EXPECT_FALSE (m->undo());

    for (size_t i = 1; i < views.size(); ++i)
    {
        SCOPED_TRACE (juce::String ("redo ") + script[i - 1].first);
        ASSERT_TRUE (m->redo());
        // On the way forward the presets of later steps are still in their slots as well, so the
        // looser comparison is needed here too.
        EXPECT_TRUE (view().isBackTo (views[i])) << view() << "\n" << views[i];
        EXPECT_TRUE (linkedStatesFollowTheLiveOne());
    }
    EXPECT_FALSE (m->redo());
}

// The user's report: a share code pasted over the user preset "Mine", then undo.
TEST_F (ManagerTest, UndoOfANamedPasteReturnsToThePresetBeforeItUnderItsOwnName)
{
    ASSERT_EQ (m->createUserPreset ("Mine"), 18);
    setLater (crest, 5.0);
    // Taken after the Crest edit, so undo has to bring back an edited "Mine" and not the preset as
    // it was saved.
    const auto before = view();

    pasteNamed ("Warm Bus Two Lead Vocals", -20.0);
    EXPECT_EQ (pm().currentIndex, 19);
    // Names the preset that undo returns to, not the one the paste created.
    EXPECT_EQ (m->getUndoDescription(), "Restore \"Mine\" preset values");

    ASSERT_TRUE (m->undo());
    EXPECT_TRUE (view().isBackTo (before)) << view();
    EXPECT_TRUE (m->presetModified.load()); // the edit of "Mine" is back
    EXPECT_EQ (m->getPresetName (19), "Warm Bus Two Lead Vocals");
    EXPECT_TRUE (pm().workingRecords[19].saved); // undo deletes no stored preset
    EXPECT_TRUE (linkedStatesFollowTheLiveOne());
    EXPECT_EQ (m->getRedoDescription(), "Restore \"Warm Bus Two Lead Vocals\" preset values");

    ASSERT_TRUE (m->redo());
    EXPECT_EQ (pm().currentIndex, 19);
    EXPECT_VALUE (value (gain), -20.0);
    EXPECT_EQ (m->getPresetName (18), "Mine");
}

// An unreadable host state returns to slot 0 and leaves the history: its steps
// still belong to the preset they were made on.
TEST_F (ManagerTest, StepsBeforeAnUnreadableHostStateRenameNoOtherPreset)
{
    m->selectPreset (3);
    m->renamePreset (3, "Three");
    juce::XmlElement code ("VNXBrevastoCE");
    code.setAttribute ("gainParam", "-20.0");
    m->pasteStateElement (code);
    // Brings back slot 0 without adding an entry, so the newest entry is still the paste made on
    // slot 3.
    m->restoreConstructedState();
    EXPECT_EQ (pm().currentIndex, 0);
    const auto restored = view();

    // The current slot is 0 at this point. Undo has to go by the slot the entry was made on, or it
    // would put the name "Three" on slot 0.
    ASSERT_TRUE (m->undo()); // the paste
    EXPECT_EQ (pm().currentIndex, 3);
    EXPECT_VALUE (value (gain), -6.0);
    EXPECT_EQ (m->getPresetName (3), "Three");
    ASSERT_TRUE (m->undo()); // the rename
    EXPECT_EQ (m->getPresetName (3), "Factory 3");
    EXPECT_EQ (m->getPresetName (0), "Default");
    ASSERT_TRUE (m->redo());
    ASSERT_TRUE (m->redo());
    // Undo kept the state it left, so after two redos the manager is on slot 0 again, as the host
    // restore had put it.
    EXPECT_EQ (view(), restored);
}

// Deleting a user preset made by Save As or by a paste returns to the preset it
// was made from and keeps that preset's steps: undo goes on from there.
TEST_F (ManagerTest, DeletingAPresetMadeFromAnotherReturnsToIt)
{
    struct Row
    {
        const char* what;
        std::function<void()> make; // from slot 5 with an edit, makes and selects the preset to delete
    };
    const Row rows[] = {
        { "save as", [&] { m->createUserPreset ("Made", true); } },
        { "named paste", [&] { pasteNamed ("Made", -25.0); } },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // A new manager gives each row an empty history. The row before deleted its preset, so
        // slot 18 is free again.
        m = makeManager();
        m->selectPreset (5);
        const auto onFive = view();
        setLater (crest, 9.0);
        const auto edited = view();

        row.make();
        ASSERT_EQ (m->getPresetName (18), "Made");
        setLater (gain, -1.0);
        m->deleteCurrentUserPreset();
        EXPECT_EQ (pm().currentIndex, 5);
        EXPECT_EQ (m->getPresetName (18), "USER001");
        const auto deleted = view();

        // The first undo takes back the step that made the preset, the second the Crest edit
        // itself. The Gain edit made on the deleted preset must not turn up between them.
        ASSERT_TRUE (m->undo());
        EXPECT_EQ (view(), edited);
        ASSERT_TRUE (m->undo());
        EXPECT_EQ (view(), onFive);
        ASSERT_TRUE (m->redo());
        ASSERT_TRUE (m->redo());
        EXPECT_EQ (view(), deleted);
        // The steps on the deleted preset must not come back through redo either.
        EXPECT_FALSE (m->redo());
    }
}

//==============================================================================
// Host state

TEST_F (ManagerTest, StateElementRoundTripRecordsNothing)
{
    set (gain, -17.5);
    set (type, 1.0);
    juce::XmlElement saved ("VNXBrevastoCE");
    m->writeCurrentState (saved);
    EXPECT_EQ (saved.getStringAttribute ("gainParam"), "-17.5");
    // The meter value is left out of the saved state, and the element has no children here, just
    // one attribute for each stored parameter.
    EXPECT_FALSE (saved.hasAttribute ("meterParam"));
    EXPECT_EQ (saved.getNumChildElements(), 0);

    m->restoreConstructedState();
    EXPECT_VALUE (value (gain), 0.0);
    // Counted after the edits above, so what follows shows that loading a host state adds nothing.
    const auto entries = undoable();

    juce::XmlElement partial ("VNXBrevastoCE");
    partial.setAttribute ("crestParam", "7.0");
    // An element that names a single parameter changes that one and leaves the rest at their
    // present values.
    m->applyStateElement (partial);
    EXPECT_VALUE (value (crest), 7.0);
    EXPECT_VALUE (value (gain), 0.0); // not in the element: kept
    EXPECT_DOUBLE_EQ (param (gain).getDefault(), 0.0);

    m->applyStateElement (saved);
    EXPECT_VALUE (value (gain), -17.5);
    EXPECT_VALUE (value (type), 1.0);
    EXPECT_EQ (undoable(), entries);
}

// The host's bypass is set by the host alone: with it on, no preset, A/B, history or
// state operation turns it off, and it marks neither the preset modified nor A and B apart.
TEST_F (ManagerTest, HostBypassOutlastsEveryPresetHistoryAndStateStep)
{
    const auto pasted = []
    {
        juce::XmlElement e ("VNXBrevastoCE");
        e.setAttribute ("gainParam", "-12.5");
        return e;
    };

    // The switch is turned on between the two functions, so whatever before() recorded holds it as
    // off. A step in after() that restored all parameters would turn it off again.
    struct Case
    {
        const char* name;
        std::function<void()> before; // with the host's bypass still off
        std::function<void()> after;
    };
    const Case cases[] = {
        { "select a preset", [] {}, [&] { m->selectPreset (3); } },
        { "next preset", [] {}, [&] { m->selectNextPreset(); } },
        { "revert", [&] { setLater (gain, -9.0); }, [&] { m->revertCurrentPreset(); } },
        { "revert the default", [&] { m->selectPreset (2); }, [&] { m->revertDefaultPreset(); } },
        { "switch to B", [&] { m->copyAToB(); }, [&] { m->selectStateB(); } },
        { "copy A to B while B is live",
          [&]
          {
              m->copyAToB();
              m->selectStateB();
              setLater (gain, -9.0);
          },
          [&] { m->copyAToB(); } },
        { "undo a preset change", [&] { m->selectPreset (3); }, [&] { m->undo(); } },
        { "redo a preset change",
          [&]
          {
              m->selectPreset (3);
              m->undo();
          },
          [&] { m->redo(); } },
        { "undo an A/B switch",
          [&]
          {
              m->copyAToB();
              m->selectStateB();
          },
          [&] { m->undo(); } },
        { "undo a revert",
          [&]
          {
              setLater (gain, -9.0);
              m->revertCurrentPreset();
          },
          [&] { m->undo(); } },
        { "undo a copy onto the live B",
          [&]
          {
              m->copyAToB();
              m->selectStateB();
              setLater (gain, -9.0);
              m->copyAToB();
          },
          [&] { m->undo(); } },
        { "paste", [] {}, [&] { m->pasteStateElement (pasted()); } },
        { "undo a paste", [&] { m->pasteStateElement (pasted()); }, [&] { m->undo(); } },
        { "host state", [] {}, [&] { m->applyStateElement (pasted()); } },
        { "unreadable host state", [] {}, [&] { m->restoreConstructedState(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new manager for each case, made with the extra host switch parameter that the other
        // tests do without.
        m = makeManager (true);
        c.before();
        // As the host's parameter sets it: no history entry.
        param (hostSwitch).setNormalised (true, Parameter::changedForDsp | Parameter::changedForEditor, 1.0f);
        c.after();
        EXPECT_EQ (value (hostSwitch), 1.0);
    }

    // The host's switch alone neither modifies the preset nor sets A and B apart.
    m = makeManager (true);
    // The copy separates A and B, so the comparison below is between two independent records.
    m->copyAToB();
    param (hostSwitch).setNormalised (true, Parameter::changedForDsp | Parameter::changedForEditor, 1.0f);
    const juce::ScopedLock sl (m->getLock());
    EXPECT_FALSE (pm().isCurrentPresetModified());
    EXPECT_TRUE (pm().abStatesEqual());
}

// The reported sequences: an undo never gives a preset a name another one
// holds, a restored name is the one the settings file holds, and an edit that
// joins an older entry ends the redo chain.
TEST_F (ManagerTest, ReportedUndoSequencesKeepNamesUniqueStoredAndRedoEnded)
{
    // The overwrite dialog: rename, then save.
    const auto rename = [&] (const juce::String& name)
    {
        m->renamePreset (m->getCurrentPresetIndex(), name);
        m->saveCurrentPreset();
    };
    // A failed assert leaves just this lambda, so the remaining steps of the row still run and the
    // failure is reported with the row's name.
    const auto undo = [&] { ASSERT_TRUE (m->undo()); };
    // The notice names both sides: the preset that could not get its old name back, and the name
    // another preset has taken since.
    const juce::String kept ("The preset \"Other\" keeps its name: another preset is named \"Mine\" now.");

    struct Row
    {
        const char* what;
        std::function<void()> steps;
        const char* name18;
        const char* name19;
        bool redoLeft;
        juce::String notice;
    };
    const Row rows[] = {
        { "paste \"Mine\", rename to \"Other\", paste \"Mine\", undo, undo",
          [&]
          {
              // The first "Mine" goes to slot 18 and becomes "Other", the second goes to 19. The
              // second undo would rename 18 to "Mine" again, but 19 holds that name, so 18 keeps
              // "Other" and the notice says why.
              pasteNamed ("Mine", -20.0);
              rename ("Other");
              pasteNamed ("Mine", -30.0);
              undo();
              undo();
          },
          "Other*",
          "Mine*",
          true,
          kept },
        { "save as \"Mine\", rename to \"Other\", save as \"Mine\", undo, undo",
          [&]
          {
              // The same clash by way of Save As. The extra edit is a step of its own, so a third
              // undo is needed to reach the rename.
              m->createUserPreset ("Mine");
              rename ("Other");
              setLater (gain, -5.0);
              m->createUserPreset ("Mine");
              undo();
              undo();
              undo();
          },
          "Other*",
          "Mine*",
          true,
          kept },
        { "save as \"User 1\", rename to \"Mine\", undo, paste \"X\"",
          [&]
          {
              // Undo gives slot 18 its old name back, and the paste then ends the redo chain, so
              // the name "Mine" cannot return.
              m->createUserPreset ("User 1");
              rename ("Mine");
              undo();
              pasteNamed ("X", -20.0);
          },
          "User 1*",
          "X*",
          false,
          {} },
        { "edit, switch to B, undo, edit the same control within a second",
          [&]
          {
              // The last edit comes 300 ms after the first and touches the same control, so it
              // joins that older entry and no new one is pushed. It must end the redo chain all
              // the same, or redo could switch to B over the new value.
              setLater (gain, -10.0);
              clock.advance (100);
              m->selectStateB();
              clock.advance (100);
              undo();
              clock.advance (100);
              set (gain, -20.0);
          },
          "-",
          "-",
          false,
          {} },
        { "save as, edit, rename, undo, edit the same control within a second",
          [&]
          {
              // The same joining of edits, with a rename as the step that was undone in between.
              m->createUserPreset ("User 1");
              setLater (gain, -10.0);
              clock.advance (100);
              rename ("Mine");
              clock.advance (100);
              undo();
              clock.advance (100);
              set (gain, -20.0);
          },
          "User 1*",
          "-",
          false,
          {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Removes the stored presets of the row before, so the first preset goes to slot 18 again.
        temp.file (ConfigStore::productSettingsFileName).deleteFile();
        m = makeManager();
        row.steps();

        const auto v = view();
        EXPECT_EQ (v.slots[18], row.name18);
        EXPECT_EQ (v.slots[19], row.name19);
        EXPECT_EQ (m->canRedo(), row.redoLeft);
        EXPECT_EQ (m->getNameNotice(), row.notice);
        // The result is a text that describes the first difference, so an empty one means that the
        // file and the manager agree. The new parameter set does not share the manager's records.
        EXPECT_EQ (presetsAgreeWithTheFile (*m, *makeHistoryParams()), "");

        // Redo changes nothing it should not: the edit or the kept name stays.
        const auto values = snapshot().values;
        while (m->redo())
        {
        }
        // With the redo chain ended, the loop above has nothing to do and the last edit must still
        // stand. Where redo was left, the values may change, and just the match with the file is
        // checked.
        if (! row.redoLeft)
        {
            EXPECT_EQ (snapshot().values, values);
        }
        EXPECT_EQ (presetsAgreeWithTheFile (*m, *makeHistoryParams()), "");

        // A new instance reads the names the presets had.
        const auto names = view().slots;
        // Reads the slots again in a new instance, which knows the names from the file and has no
        // history to correct them.
        m = makeManager();
        EXPECT_EQ (view().slots, names);
    }
}

//==============================================================================
// Random editing sessions

namespace
{
// Drives the manager as the editor's commands do, with undo and redo between
// them, and checks every step against the history position it belongs to.
struct Session : ManagerTest
{
    // Seeded at the start of each session, so a reported seed can be run again by itself.
    std::mt19937 rng;
    // Undo steps still to be made before the next command is drawn.
    int pendingUndos = 0;

    // Gives a number from 0 to n - 1, so n has to be at least 1.
    int pick (int n) { return std::uniform_int_distribution<int> (0, n - 1) (rng); }

    // The naming rule of the preset dialogs and the paste.
    bool nameFree (const juce::String& name) { return ! m->presetNameExists (name, true); }

    bool currentIsStoredUserPreset()
    {
        const juce::ScopedLock sl (m->getLock());
        return pm().isUserSlot (pm().currentIndex) && pm().workingRecords[(size_t) pm().currentIndex].saved;
    }

    juce::String anyName()
    {
        // A small set, two of them differing only in case, so that presets often ask for a name
        // that is taken. The check ignores case, so "mine" is refused while "Mine" exists.
        static const char* const names[] = { "Mine", "mine", "Other", "X" };
        return names[pick (4)];
    }

    void paste (bool named)
    {
        juce::XmlElement code ("VNXBrevastoCE");
        // Gain falls between -49 and 0 and Freq between 100 and 5000, in whole steps.
        code.setAttribute ("gainParam", juce::String (-pick (50)) + ".0");
        code.setAttribute ("freqParam", juce::String (100 * (1 + pick (50))));
        m->pasteStateElement (code);
        // When the name is taken the paste stays without one, and its values are still in place.
        if (const auto name = anyName(); named && nameFree (name))
            m->createUserPreset (name, false);
    }

    // One command; its name for the report.
    const char* command()
    {
        // The meter is left out because its changes are not recorded.
        static const int editable[] = { gain, crest, type, freq, yin, quality };
        const auto edit = [&]
        {
            const auto i = editable[pick (6)];
            // Positions in tenths, so an edit now and then sets the value that is already there
            // and must not count as a step.
            m->setParameterNormalised (i, (float) pick (11) / 10.0f);
        };

        // Renames and new presets weigh more, so that names meet.
        auto c = pick (24);
        // Of the draws 20 to 23, 22 becomes a Save As, 23 a named paste, and 20 and 21 an
        // overwrite. The overwrite thus has three chances in 24, the other two have two each.
        if (c >= 20)
            c = c == 22 ? 9 : c == 23 ? 11 : 12;

        switch (c)
        {
            case 0:
            case 1:
            case 2:
                edit();
                return "edit";
            case 3:
            {
                const auto i = editable[pick (6)];
                m->beginGesture (i);
                m->setParameterNormalised (i, (float) pick (11) / 10.0f);
                m->endGesture (i);
                return "gesture";
            }
            case 4:
            {
                // The preset box, or the host's program change: a factory slot or a stored user preset.
                std::vector<int> slots;
                // Factory slots are in the list whether saved or not, so it is never empty and
                // pick() gets a valid count.
                for (int i = 0; i < pm().getNumSlots(); ++i)
                    if (! pm().isUserSlot (i) || pm().workingRecords[(size_t) i].saved)
                        slots.push_back (i);
                m->selectPreset (slots[(size_t) pick ((int) slots.size())]);
                return "select preset";
            }
            case 5:
                pick (2) ? m->selectNextPreset() : m->selectPreviousPreset();
                return "next/previous";
            case 6:
                pick (2) ? m->selectStateA() : m->selectStateB();
                return "A/B switch";
            case 7:
                pick (2) ? m->copyAToB() : m->copyBToA();
                return "A/B copy";
            case 8:
                m->revertCurrentPreset();
                return "revert";
            case 9:
                // With a taken name nothing is done but the label is the same; the model then sees
                // a step that changed nothing.
                if (const auto name = anyName(); nameFree (name))
                    m->createUserPreset (name);
                return "save as new";
            case 10:
                paste (false);
                return "paste";
            case 11:
                paste (true);
                return "named paste";
            case 12:
                // The overwrite dialog: a rename to a free name, then the save.
                if (currentIsStoredUserPreset())
                {
                    const auto name = anyName();
                    const auto slot = m->getCurrentPresetIndex();
                    // Saving under the present name is allowed. A change of case alone is refused,
                    // because the check ignores case and finds the preset itself.
                    if (name != m->getPresetName (slot) && ! nameFree (name))
                        return "rename refused";
                    if (name != m->getPresetName (slot))
                        m->renamePreset (slot, name);
                    m->saveCurrentPreset();
                }
                return "overwrite/rename";
            case 13:
                // Deleting applies to stored user presets, so on another slot the command reports
                // that it did nothing.
                if (! currentIsStoredUserPreset())
                    return "no delete";
                m->deleteCurrentUserPreset();
                return "delete";
            case 14:
                m->saveDefaultPreset();
                return "save default";
            case 15:
                m->revertDefaultPreset();
                return "revert default";
            case 16:
            case 17:
            case 18:
                // Often several undo steps in a row.
                pendingUndos = pick (4);
                // The first undo is made here; up to three more follow, as run() takes them from
                // pendingUndos before it draws a new command.
                return m->undo() ? "undo" : "no undo";
            default:
                // Reached by 19 alone, since the draws above it were mapped to other cases.
                return m->redo() ? "redo" : "no redo";
        }
    }

    // Sessions write the settings file thousands of times: in memory where the
    // system has such a folder, so that the writes' flushes cost no disk time.
    Session()
    {
        if (const juce::File shm ("/dev/shm"); shm.isDirectory())
        {
            // The random part of the name keeps test programs that run at the same time out of
            // each other's folder.
            folder = shm.getChildFile ("vnx_sessions_" + juce::Uuid().toString());
            folder.createDirectory();
            ParamList::setDataFolderOverride (folder);
        }
    }

    ~Session() override
    {
        // The manager goes first, while the folder it works in still exists and the override still
        // points there.
        m.reset();
        if (folder != juce::File())
        {
            // Points back to the base fixture's own folder, so that the rest of the teardown does
            // not meet a path that has been deleted.
            ParamList::setDataFolderOverride (temp.dataFolder());
            folder.deleteRecursively();
        }
    }

    juce::File settingsFile() const
    {
        return (folder != juce::File() ? folder : temp.dataFolder())
            .getChildFile (ConfigStore::productSettingsFileName);
    }

    // Stays unset where the system has no such memory folder; the sessions then use the base
    // fixture's temporary one.
    juce::File folder;

    // Runs one session; the first step that went wrong, empty when none did.
    juce::String run (unsigned seed)
    {
        // The order matters: the file and the cached copy of it both have to be gone before the
        // manager is made, or presets of the session before would be read in.
        settingsFile().deleteFile();
        ConfigStore::releaseCache();
        m = makeManager();
        rng.seed (seed);
        pendingUndos = 0;
        // The model starts from the state of the new manager and is told about each step after
        // that.
        SessionModel model (stepState (*m));
        // Between 30 and 60 steps.
        const int steps = 30 + pick (31);

        for (int n = 0; n < steps; ++n)
        {
            // Quick steps join edits into the newest entry.
            static const juce::uint32 gaps[] = { 5, 30, 300, 900, 3000 };
            clock.advance (gaps[pick (5)]);

            // Positions and state are copied before the command runs, because the model compares
            // them with those after it.
            const auto before = historyPositions (*m);
            const auto was = stepState (*m);
            // The count is lowered before command() runs, so a number that command() sets is kept
            // in full. Below zero it has no effect, as the test is for more than 0.
            const juce::String what = pendingUndos-- > 0 ? (m->undo() ? "undo" : "no undo") : command();
            const auto where = "step " + juce::String (n) + " (" + what + "): ";

            // The model gets the label too, since the right outcome depends on whether the step
            // was an edit, an undo or a redo.
            if (const auto d = model.step (what, before, historyPositions (*m), was, stepState (*m)); d.isNotEmpty())
                return where + d;

            // The presets as a new instance reads them from the file.
            if (const auto d = presetsAgreeWithTheFile (*m, *makeHistoryParams()); d.isNotEmpty())
                return where + d;
        }

        return {};
    }
};
} // namespace

TEST_F (Session, RandomEditingSessionsGiveBackEveryStep)
{
    int failed = 0;
    juce::StringArray first;

    for (unsigned seed = 1; seed <= 400; ++seed)
    {
        if (const auto f = run (seed); f.isNotEmpty())
        {
            ++failed;
            // Keeps the first eight reports, enough to find a cause without flooding the output
            // when many sessions fail alike.
            if (first.size() < 8)
                first.add ("seed " + juce::String (seed) + ", " + f);
        }
    }

    EXPECT_EQ (failed, 0) << "of 400 sessions\n" << first.joinIntoString ("\n");
}

//==============================================================================
// Configuration store through the manager

TEST_F (ManagerTest, ConfigurationCallsReachTheSettingsFile)
{
    juce::String out;
    // A key that was never set is reported through the return value, not through the text.
    EXPECT_FALSE (m->getConfigValue ("rendering", "always_highest_quality", {}, out));
    EXPECT_TRUE (m->setConfigValue ("rendering", "always_highest_quality", "no"));
    EXPECT_TRUE (m->getConfigValue ("rendering", "always_highest_quality", {}, out));
    EXPECT_EQ (out, "no");

    // Start, end and step: -50 to 0 by 10 gives the six values -50, -40, -30, -20, -10 and 0.
    m->loadSnapList (gain, ":-50:0:10", true);
    EXPECT_EQ (param (gain).getSnapValues().size(), 6);
    m->loadSnapList (99, ":0:1:0.5", true); // ignored
    EXPECT_TRUE (m->saveSnapLists());

    // Read as plain XML and not through the manager, so the check covers what is really in the
    // file, with the list stored under the parameter's id.
    auto doc = juce::XmlDocument::parse (temp.file (ConfigStore::productSettingsFileName));
    ASSERT_NE (doc, nullptr);
    ASSERT_NE (doc->getChildByName ("snap"), nullptr);
    EXPECT_TRUE (doc->getChildByName ("snap")->hasAttribute ("gainParam"));
}
