/*
 * Keeps undo and redo steps in one ring of reused slots, with cursor dividing what can be undone
 * from what can be redone. A push writes at the cursor and cuts off the redo side; a parameter
 * change first tries to join the newest entry by time and control. For an undo the owner reads
 * newest, applies it and passes the inverse to stepBackStoring, and a redo mirrors this through
 * atCursor and storeAtCursorAndAdvance. lastPush remembers what a push replaced, until another
 * step makes that memory stale.
 */
#include "params/UndoHistory.h"

#include <cmath>
#include <utility>

// At least two slots are kept because begin equal to cursor means empty, so one slot has to stay
// free.
UndoHistory::UndoHistory (int numParameters, Clock c, int slots)
    : entries ((size_t) juce::jmax (2, slots)),
      capacity (juce::jmax (2, slots)),
      numParams (juce::jmax (0, numParameters)),
      clock (std::move (c))
{
}

juce::uint32 UndoHistory::now() const { return clock ? clock() : juce::Time::getMillisecondCounter(); }

HistoryEntry UndoHistory::makeEntry (int kind) const
{
    HistoryEntry e;
    e.kind = kind;
    e.timeMs = now();
    return e;
}

void UndoHistory::push (const HistoryEntry& entry)
{
    lastPush.valid = true;
    lastPush.end = end;
    lastPush.cursor = cursor;
    lastPush.begin = begin;

    end = cursor;
    auto& slot = entries[(size_t) end];
    // The swap keeps the replaced entry for popLast without copying it. entry must not refer to
    // this slot, which changes before entry is copied.
    std::swap (lastPush.overwritten, slot);
    slot = entry;

    end = next (end);
    cursor = end;

    // A full ring gives up its oldest entry: with 4 slots, begin 0 and cursor 3, the cursor wraps
    // to 0 and begin moves to 1.
    if (cursor == begin)
        begin = next (begin);
}

void UndoHistory::pushParameterValue (int index, float normalised, double real)
{
    auto e = makeEntry (HistoryEntry::parameterValue);
    e.paramIndex = index;
    e.value = normalised;
    e.realValue = real;
    push (e);
}

void UndoHistory::pushPresetChange (int previousSlot)
{
    auto e = makeEntry (HistoryEntry::presetChange);
    e.presetIndex = previousSlot;
    push (e);
}

void UndoHistory::pushPresetValues (const juce::String& name,
                                    const std::vector<double>& values,
                                    const StateRecord::AttributeMap& extraAttributes)
{
    auto e = makeEntry (HistoryEntry::presetValues);
    e.name = name;
    e.values = values;
    e.extraAttributes = extraAttributes;
    push (e);
}

void UndoHistory::pushABSwitch (bool previousBActive)
{
    auto e = makeEntry (HistoryEntry::abSwitch);
    e.bActive = previousBActive;
    push (e);
}

void UndoHistory::popLast()
{
    // A join keeps lastPush valid, so this also takes back a push that later changes joined.
    if (lastPush.valid && cursor == end && end == next (lastPush.cursor))
    {
        std::swap (entries[(size_t) lastPush.cursor], lastPush.overwritten);
        end = lastPush.end;
        cursor = lastPush.cursor;
        begin = lastPush.begin;
        lastPush = {};
        return;
    }

    lastPush.valid = false;

    // The newest entry is the one before the cursor; what could be redone goes with it.
    end = cursor;

    if (end == begin)
        return;

    end = previous (end);
    cursor = end;
}

bool UndoHistory::recordParameterChange (int index, float present, double real)
{
    if (isEmpty())
    {
        pushParameterValue (index, present, real);
        return true;
    }

    auto& e = newestSlot();

    if (e.kind != HistoryEntry::parameterValue && e.kind != HistoryEntry::severalParameters)
    {
        pushParameterValue (index, present, real);
        return true;
    }

    const auto t = now();
    // Unsigned subtraction stays right when the counter wraps: 4294967290 to 4 gives 10.
    const juce::uint32 dt = t - e.timeMs;

    // A join is a new edit too: what could be redone no longer follows it.
    const auto join = [this, t] (HistoryEntry& joined)
    {
        // The window restarts at each join, so a long drag stays one entry as long as its changes
        // keep coming in time.
        joined.timeMs = t;
        end = cursor;
        return false;
    };

    if (dt <= joinWindowMs)
    {
        if (e.kind == HistoryEntry::parameterValue)
        {
            // The stored value is left alone: it dates from before the first change, which is
            // where an undo has to return.
            if (e.paramIndex == index)
                return join (e);

            // A quick change of another control: the entry now holds both.
            e.paramValues.clear();
            e.paramRealValues.clear();
            e.paramValues[e.paramIndex] = e.value;

            if (! std::isnan (e.realValue))
                e.paramRealValues[e.paramIndex] = e.realValue;

            e.paramIndex = 0;
            e.value = 0.0f;
            e.realValue = std::numeric_limits<double>::quiet_NaN();
            e.kind = HistoryEntry::severalParameters;
        }

        // The first value recorded for a control stays.
        if (e.paramValues.emplace (index, present).second && ! std::isnan (real))
            e.paramRealValues[index] = real;

        return join (e);
    }

    if (dt <= continueWindowMs)
    {
        const bool sameControl =
            e.kind == HistoryEntry::severalParameters ? e.paramValues.count (index) != 0 : e.paramIndex == index;

        if (sameControl)
            return join (e);
    }

    pushParameterValue (index, present, real);
    return true;
}

const HistoryEntry& UndoHistory::newest() const { return entries[(size_t) previous (cursor)]; }

const HistoryEntry& UndoHistory::atCursor() const { return entries[(size_t) cursor]; }

void UndoHistory::stepBackStoring (HistoryEntry inverse)
{
    if (! canUndo())
        return;

    // An undo followed by a redo restores the indices popLast compares, so they alone would not
    // show that the slot has changed.
    lastPush.valid = false;
    cursor = previous (cursor);
    // The undone entry's slot takes the inverse, where a redo will find it at the cursor.
    entries[(size_t) cursor] = std::move (inverse);
}

void UndoHistory::storeAtCursorAndAdvance (HistoryEntry inverse)
{
    if (! canRedo())
        return;

    lastPush.valid = false;
    entries[(size_t) cursor] = std::move (inverse);
    cursor = next (cursor);
}

int UndoHistory::cleanForDeletedPreset (int deleted)
{
    lastPush = {};
    end = cursor;

    int returnSlot = -1;
    const auto neutralise = [] (HistoryEntry& e) { e.kind = HistoryEntry::emptyEntry; };

    // The slot an entry was made on, when the entry says: a preset change holds
    // the slot it left; a values or name entry may hold its own slot (a preset
    // made from it became current after it, with no preset change between).
    const auto madeOn = [] (const HistoryEntry& e)
    {
        if (e.kind == HistoryEntry::presetChange)
            return e.presetIndex;

        if (e.kind == HistoryEntry::presetValues || e.kind == HistoryEntry::presetName)
            return e.slot;

        return -1;
    };

    // Newest to oldest, following which slot was current when each entry was made.
    int current = deleted;

    // Deleting slot 5 with, oldest first, a value on slot 2, a change from 2 and a value on 5: the
    // last is neutralised, the change sets current and returnSlot to 2, and the first value stays.
    for (int pos = cursor; pos != begin;)
    {
        pos = previous (pos);
        auto& e = entries[(size_t) pos];

        if (const auto slot = madeOn (e); slot >= 0 || e.kind == HistoryEntry::presetChange)
        {
            current = slot;

            if (returnSlot < 0 && current != deleted)
                returnSlot = current;
        }

        switch (e.kind)
        {
            case HistoryEntry::parameterValue:
            case HistoryEntry::presetValues:
            case HistoryEntry::presetName:
            case HistoryEntry::severalParameters:
            case HistoryEntry::presetChange:
                if (current == deleted)
                    neutralise (e);
                break;

            // Entries of the other kinds stay, whichever slot was current.
            default:
                break;
        }
    }

    // Preset changes that would select the slot already current at that point.
    current = deleted;

    for (int pos = cursor; pos != begin;)
    {
        pos = previous (pos);
        auto& e = entries[(size_t) pos];

        if (e.kind != HistoryEntry::presetChange)
        {
            if (const auto slot = madeOn (e); slot >= 0)
                current = slot;

            continue;
        }

        // Going 2, 5, 2, 5 and deleting 5 leaves two changes that return to 2; the older one is
        // neutralised here.
        if (e.presetIndex == current)
            neutralise (e);
        else
            current = e.presetIndex;
    }

    // At most capacity - 1 entries survive, so the rebuilt ring keeps its free slot.
    std::vector<HistoryEntry> fresh ((size_t) capacity);
    int n = 0;

    for (int pos = begin; pos != cursor; pos = next (pos))
    {
        auto& e = entries[(size_t) pos];

        if (e.kind != HistoryEntry::emptyEntry)
            fresh[(size_t) n++] = std::move (e);
    }

    // A final change back to returnSlot is dropped, since the return value already reports that
    // slot.
    if (n > 0 && fresh[(size_t) n - 1].kind == HistoryEntry::presetChange
        && fresh[(size_t) n - 1].presetIndex == returnSlot)
    {
        fresh[(size_t) --n] = HistoryEntry();
    }

    entries.swap (fresh);
    begin = 0;
    end = cursor = n;
    return returnSlot;
}
