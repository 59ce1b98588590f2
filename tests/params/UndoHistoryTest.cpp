/*
 * These tests pin down how the undo history stores, merges and drops entries. The fixture joins a
 * history to a hand-driven clock, so time passes only when a test advances it. Pushes and recorded
 * control changes fill the ring, stepping back moves its cursor and turns undoable entries into
 * redo entries, and the tests then read both sides through the counts and the newest entry.
 * Reading a whole history means walking it backwards, which changes it, so that is done on a copy
 * or as the last use of the object.
 */
#include "HistoryFixtures.h"

#include <vector>

namespace
{
struct RingTest : ::testing::Test
{
    // Must stay declared before h, because members are built in declaration order and h takes its
    // time function from this clock.
    FakeClock clock;
    UndoHistory h { 8, clock.function() };

    // The entries that can be undone, oldest first.
    std::vector<HistoryEntry> undoable()
    {
        // Walks from the newest entry to the oldest and inserts each one at the front, so pushes
        // of 0, 1, 2 come back as 0, 1, 2. The blank entries stored while stepping back overwrite
        // cells of the copy only, so h keeps its cursor and its redo entries.
        std::vector<HistoryEntry> result;
        UndoHistory copy = h;
        while (copy.canUndo())
        {
            result.insert (result.begin(), copy.newest());
            copy.stepBackStoring (HistoryEntry());
        }
        return result;
    }
};
} // namespace

TEST_F (RingTest, HoldsCapacityMinusOneEntriesAndDropsTheOldest)
{
    for (int i = 0; i < 255; ++i)
        h.pushPresetChange (i);

    EXPECT_EQ (h.numUndoable(), 255);
    EXPECT_EQ (undoable().front().presetIndex, 0);

    // The 256th push finds 255 entries held, so entry 0 goes and the window becomes 1 to 255 with
    // the count unchanged.
    h.pushPresetChange (255);
    EXPECT_EQ (h.numUndoable(), 255);
    EXPECT_EQ (undoable().front().presetIndex, 1);
    EXPECT_EQ (undoable().back().presetIndex, 255);

    // Wrapping many times keeps the window.
    for (int i = 256; i < 1000; ++i)
        h.pushPresetChange (i);

    const auto entries = undoable();
    ASSERT_EQ (entries.size(), 255u);
    // After pushes of 0 to 999 the newest 255 remain: 999 - 254 = 745 is the oldest.
    EXPECT_EQ (entries.front().presetIndex, 745);
    EXPECT_EQ (entries.back().presetIndex, 999);
}

TEST_F (RingTest, PushDropsRedoAndPopLastRightAfterTakesThePushBack)
{
    for (int i = 0; i < 5; ++i)
        h.pushPresetChange (i);

    // Each step back needs an entry to leave in the cell it steps over, which is what a later redo
    // would apply. Two steps turn 5 undoable entries into 3 undoable and 2 redoable.
    h.stepBackStoring (h.makeEntry (HistoryEntry::presetChange));
    h.stepBackStoring (h.makeEntry (HistoryEntry::presetChange));
    ASSERT_EQ (h.numRedoable(), 2);

    // The push lands on the cell of the first redo entry and ends the redo range, giving 3 + 1 = 4
    // undoable entries.
    h.pushABSwitch (true);
    EXPECT_EQ (h.numRedoable(), 0);
    EXPECT_EQ (h.numUndoable(), 4);

    // Directly after a push, popLast restores what the push displaced: both redo entries return,
    // and the cell at the cursor holds a preset change again instead of the A/B switch.
    h.popLast();
    EXPECT_EQ (h.numUndoable(), 3);
    EXPECT_EQ (h.numRedoable(), 2);
    EXPECT_EQ (h.atCursor().kind, HistoryEntry::presetChange);

    // A popLast that does not follow a push removes the newest entry and the
    // redo entries; it never turns a redo entry into an undoable one.
    h.storeAtCursorAndAdvance (h.atCursor());
    // The redo step above moved one entry back over the cursor, so there are now 4 undoable and 1
    // redoable. As no push came last, the next popLast leaves entries 0, 1 and 2 and clears the
    // redo side.
    ASSERT_EQ (h.numRedoable(), 1);
    h.popLast();
    EXPECT_EQ (h.numUndoable(), 3);
    EXPECT_EQ (h.numRedoable(), 0);
    EXPECT_EQ (h.newest().presetIndex, 2);

    while (h.canUndo())
        h.popLast();
    // One call more than there are entries: popLast on an empty history has to leave it empty.
    h.popLast();
    EXPECT_TRUE (h.isEmpty());
}

TEST_F (RingTest, PopLastAfterAPushIntoAFullRingBringsTheOldestBack)
{
    for (int i = 0; i < 255; ++i)
        h.pushPresetChange (i);

    // A push into a full ring costs the oldest entry, so taking it back must restore both ends:
    // 1000 goes and 0 returns, giving 0 to 254 again.
    h.pushPresetChange (1000);
    ASSERT_EQ (undoable().front().presetIndex, 1);

    h.popLast();
    const auto entries = undoable();
    ASSERT_EQ (entries.size(), 255u);
    EXPECT_EQ (entries.front().presetIndex, 0);
    EXPECT_EQ (entries.back().presetIndex, 254);
}

// Recording of control changes: each step changes a control some ms after the
// previous step; the result is the list of entries (kind and the controls held).
TEST_F (RingTest, MergesQuickChangesByTheRules)
{
    struct Step
    {
        int param;
        // Counted from the previous step, not from the start of the case.
        juce::uint32 afterMs;
    };
    struct Expected
    {
        int kind;
        std::vector<int> params;
    };
    struct Case
    {
        const char* what;
        bool afterABSwitch;
        std::vector<Step> steps;
        std::vector<Expected> entries;
    };

    // In the expected lists kind 1 is a change of one control, 8 a merged entry and 4 an A/B
    // switch. Both limits are exclusive: 1000 ms for the same control and 50 ms for another. The
    // gap runs from the latest joined change, so four moves 900 ms apart span 3600 ms and still
    // make one entry. A merged entry accepts a control it already holds after 500 ms, but not a
    // new one.
    const Case cases[] = {
        { "one control, 200 ms apart", false, { { 1, 0 }, { 1, 200 } }, { { 1, { 1 } } } },
        { "one control, 1200 ms apart", false, { { 1, 0 }, { 1, 1200 } }, { { 1, { 1 } }, { 1, { 1 } } } },
        { "one control, exactly 1000 ms apart", false, { { 1, 0 }, { 1, 1000 } }, { { 1, { 1 } }, { 1, { 1 } } } },
        { "a slow continuous movement stays one entry",
          false,
          { { 1, 0 }, { 1, 900 }, { 1, 900 }, { 1, 900 }, { 1, 900 } },
          { { 1, { 1 } } } },
        { "another control 20 ms later", false, { { 1, 0 }, { 2, 20 } }, { { 8, { 1, 2 } } } },
        { "another control exactly 49 ms later", false, { { 1, 0 }, { 2, 49 } }, { { 8, { 1, 2 } } } },
        { "another control 50 ms later", false, { { 1, 0 }, { 2, 50 } }, { { 1, { 1 } }, { 1, { 2 } } } },
        { "three controls in quick succession",
          false,
          { { 1, 0 }, { 2, 10 }, { 3, 10 }, { 2, 10 } },
          { { 8, { 1, 2, 3 } } } },
        { "a merged entry continues for a control it holds",
          false,
          { { 1, 0 }, { 2, 10 }, { 2, 500 } },
          { { 8, { 1, 2 } } } },
        { "a merged entry does not continue for a new control",
          false,
          { { 1, 0 }, { 2, 10 }, { 3, 500 } },
          { { 8, { 1, 2 } }, { 1, { 3 } } } },
        { "a change 30 ms after an A/B switch opens an entry", true, { { 1, 30 } }, { { 4, {} }, { 1, { 1 } } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case gets its own history while the clock runs on from the case before, so only
        // differences in time may matter.
        UndoHistory history (8, clock.function());

        // The switch is the newest entry when the first change arrives. Even 30 ms later, inside
        // the 50 ms window, the change must not merge into it.
        if (c.afterABSwitch)
            history.pushABSwitch (false);

        for (auto& s : c.steps)
        {
            clock.advance (s.afterMs);
            // The value follows from the control number, 0.2 for control 2, so the check below can
            // recompute it from the entry alone.
            history.recordParameterChange (s.param, 0.1f * (float) s.param);
        }

        ASSERT_EQ (history.numUndoable(), (int) c.entries.size());
        UndoHistory copy = history;

        // Stepping back yields the newest entry first, so the expected list is read from its end.
        for (auto it = c.entries.rbegin(); it != c.entries.rend(); ++it)
        {
            const auto& e = copy.newest();
            EXPECT_EQ (e.kind, it->kind);

            if (e.kind == HistoryEntry::parameterValue)
            {
                EXPECT_EQ (std::vector<int> { e.paramIndex }, it->params);
            }

            if (e.kind == HistoryEntry::severalParameters)
            {
                std::vector<int> held;
                for (auto& iv : e.paramValues)
                {
                    held.push_back (iv.first);
                    EXPECT_FLOAT_EQ (iv.second, 0.1f * (float) iv.first); // first value recorded
                }
                // Compares order as well as content. In these rows the order of first touch and
                // ascending order are the same.
                EXPECT_EQ (held, it->params);
            }

            copy.stepBackStoring (HistoryEntry());
        }
    }
}

TEST_F (RingTest, JoinWindowWorksAcrossTheCounterWrap)
{
    // 32 ms before the 32-bit counter wraps. Advancing by 40 leaves it at 8, and only an unsigned
    // difference, 8 - 0xffffffe0 = 40, still falls inside the 50 ms window.
    clock.now = 0xffffffe0u;
    EXPECT_TRUE (h.recordParameterChange (1, 0.5f));
    clock.advance (40); // wraps past zero
    EXPECT_FALSE (h.recordParameterChange (2, 0.5f));
    EXPECT_EQ (h.newest().kind, HistoryEntry::severalParameters);
    EXPECT_EQ (h.newest().timeMs, clock.now.load());
}

TEST_F (RingTest, RecordingReportsOnlyPushes)
{
    EXPECT_TRUE (h.recordParameterChange (1, 0.5f));
    clock.advance (100);
    EXPECT_FALSE (h.recordParameterChange (1, 0.6f));
    // A join keeps the value of the first change and renews only the time, so the entry still
    // holds 0.5 while its window starts again.
    EXPECT_FLOAT_EQ (h.newest().value, 0.5f);
    EXPECT_EQ (h.newest().timeMs, clock.now.load());
    clock.advance (2000);
    EXPECT_TRUE (h.recordParameterChange (1, 0.7f));
}

// A change that joins the entry before the cursor is a new edit: whatever the
// join (same control within a second, another control within 50 ms, a kind 8
// entry), the entries that could have been redone go.
TEST_F (RingTest, AJoinDropsTheRedoEntries)
{
    struct Row
    {
        const char* what;
        int control;
        juce::uint32 after;
    };
    const Row rows[] = {
        { "same control 300 ms later", 1, 300 },
        { "same control 20 ms later", 1, 20 },
        { "another control 20 ms later", 2, 20 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        h = UndoHistory (8, clock.function());
        ASSERT_TRUE (h.recordParameterChange (1, 0.5f));
        clock.advance (10);
        h.pushABSwitch (false);
        // Undoing the switch puts the control's entry right before the cursor again, with one redo
        // entry behind it. That is the state in which a join could wrongly leave the redo entry
        // alive.
        h.stepBackStoring (h.makeEntry (HistoryEntry::abSwitch));
        ASSERT_TRUE (h.canRedo());

        clock.advance (row.after);
        // With the 10 ms from above, the gaps to the recorded entry are 310, 30 and 30 ms, all
        // inside their windows, so no row pushes a new entry.
        EXPECT_FALSE (h.recordParameterChange (row.control, 0.6f));
        EXPECT_EQ (h.numUndoable(), 1);
        EXPECT_FALSE (h.canRedo());
        // The same control leaves a single-control entry with its own value, while another control
        // turns it into a merged one whose values are looked up by control number. Either way
        // control 1 keeps its first value.
        EXPECT_FLOAT_EQ (row.control == 1 ? h.newest().value : h.newest().paramValues.at (1), 0.5f);
    }
}

// Cleaning after the deletion of the preset in slot 20 (entries oldest first;
// each kind 2 entry holds the slot that was current before it, a kind 3 or 7
// entry may hold the slot it was made on).
TEST_F (RingTest, CleaningForADeletedPresetKeepsTheEntriesOfOtherSlots)
{
    struct Item
    {
        int kind;
        // Stored as the preset index for kind 2 and as the parameter index for the other kinds.
        int value;
        // -1 stands for an entry that holds no slot.
        int slot = -1;

        bool operator== (const Item& o) const { return kind == o.kind && value == o.value && slot == o.slot; }
    };
    struct Case
    {
        const char* what;
        std::vector<Item> entries;
        int returnSlot;
        std::vector<Item> remaining;
    };

    // A kind 2 entry tells which slot was current before it, so ownership is worked out backwards
    // from the deleted slot 20. In the third row { 2, 5 } marks the move from 5 to 20: entries 11
    // and 3 after it belong to 20 and go, 10 before it belongs to 5 and stays, and 5 is the slot
    // to return to.
    const Case cases[] = {
        { "empty history", {}, -1, {} },
        { "only entries made on the deleted preset", { { 1, 0 }, { 3, 0 } }, -1, {} },
        { "selected from slot 5 after edits on both", { { 1, 10 }, { 2, 5 }, { 1, 11 }, { 3, 0 } }, 5, { { 1, 10 } } },
        { "selected from 5, which was selected from the deleted preset",
          { { 1, 10 }, { 2, 20 }, { 1, 11 }, { 2, 5 }, { 1, 12 }, { 3, 0 } },
          5,
          { { 1, 11 } } },
        { "A/B entries stay", { { 2, 3 }, { 4, 0 }, { 1, 1 }, { 3, 0 } }, 3, { { 2, 3 }, { 4, 0 } } },
        { "a change to the slot already current disappears",
          { { 1, 1 }, { 2, 7 }, { 1, 2 }, { 2, 20 }, { 2, 7 }, { 3, 0 } },
          7,
          { { 1, 1 } } },
        { "made from slot 5 by a step that holds its slot",
          { { 2, 0 }, { 7, 0, 5 }, { 1, 10 }, { 3, 0, 5 }, { 1, 11 }, { 3, 0, 20 } },
          5,
          { { 2, 0 }, { 7, 0, 5 }, { 1, 10 }, { 3, 0, 5 } } },
        { "entries of the deleted preset made before it was left",
          { { 3, 0, 20 }, { 2, 20 }, { 7, 0, 5 }, { 1, 12 }, { 2, 5 }, { 1, 13 } },
          5,
          { { 7, 0, 5 }, { 1, 12 } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        UndoHistory history (8, clock.function());

        // Start with a wrapped ring; empty entries are dropped by the cleaning.
        for (int i = 0; i < 300; ++i)
            history.push (history.makeEntry (HistoryEntry::emptyEntry));

        for (auto& item : c.entries)
        {
            auto e = history.makeEntry (item.kind);
            (item.kind == 2 ? e.presetIndex : e.paramIndex) = item.value;
            e.slot = item.slot;
            history.push (e);
        }

        // Has to follow the pushes of the items, since any later push would drop the redo entry
        // made here.
        history.pushABSwitch (false);
        history.stepBackStoring (HistoryEntry()); // a redo entry, dropped by the cleaning

        EXPECT_EQ (history.cleanForDeletedPreset (20), c.returnSlot);
        // The remaining entries start at index 0 again, although the pushes above ran past the 255
        // the ring can hold.
        EXPECT_EQ (history.getBegin(), 0);
        EXPECT_FALSE (history.canRedo());
        ASSERT_EQ (history.numUndoable(), (int) c.remaining.size());

        for (int i = (int) c.remaining.size(); --i >= 0;)
        {
            const auto& e = history.newest();
            // The extra parentheses keep the commas inside the braces from being read as separate
            // macro arguments.
            EXPECT_TRUE (
                (Item { e.kind, e.kind == 2 ? e.presetIndex : e.paramIndex, e.slot } == c.remaining[(size_t) i]))
                << "entry " << i << " kind " << e.kind;
            history.popLast();
        }
    }
}
