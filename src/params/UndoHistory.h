#pragma once

#include "params/StateRecord.h"

#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <vector>

// One step back: what a user-visible change overwrote. Plain value type.
struct HistoryEntry
{
    enum Kind
    {
        emptyEntry = 0, // empty or neutralised slot
        parameterValue = 1, // paramIndex, value
        presetChange = 2, // presetIndex (the slot current before)
        presetValues = 3, // name, values, extraAttributes
        abSwitch = 4, // bActive before the switch
        copyAToB = 5, // abLinked; B's values and attributes when not linked
        copyBToA = 6, // abLinked; A's values and attributes when not linked
        presetName = 7, // name (the old one)
        severalParameters = 8, // paramValues
        extraAttributeTexts = 9 // extraAttributes (empty text: absent)
    };

    juce::String name;
    int paramIndex = 0;
    float value = 0.0f;
    // Kind 1: the real value that goes with value (NaN when not known); applying
    // an entry sets it, so that a value from a preset comes back exactly.
    double realValue = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> values;
    int presetIndex = 0;
    // Kinds 3 and 7: the slot that was current when the entry was made, which its
    // name and values belong to; -1 when not known (the current slot then).
    int slot = -1;
    // Kind 3: the working record of slot recordSlot as it was, put back (saved mark
    // aside) when the entry is applied; -1 for none. Making a preset from a slot,
    // saving or reverting the default state change such a record beyond the live values.
    int recordSlot = -1;
    std::optional<StateRecord> record;
    bool bActive = false;
    bool abLinked = false;
    // Kinds 5 and 6 made by an undo or redo that links the states: the copy's
    // source state as it was while not live (empty when it was live), which the
    // linking overwrites.
    std::vector<double> sourceValues;
    StateRecord::AttributeMap sourceAttributes;
    std::map<int, float> paramValues;
    // Kind 8: the real values that go with paramValues (where known).
    std::map<int, double> paramRealValues;
    StateRecord::AttributeMap extraAttributes;
    int kind = emptyEntry;
    juce::uint32 timeMs = 0;
};

// The undo/redo ring: a fixed number of slots (one always free), reused in place.
// Entries from begin up to end are valid; those before cursor can be undone,
// those from cursor on redone. No lock: the owner serialises every call.
class UndoHistory
{
public:
    // Milliseconds of a wrapping 32-bit counter (juce::Time::getMillisecondCounter by default).
    using Clock = std::function<juce::uint32()>;

    static constexpr int defaultCapacity = 256;

    explicit UndoHistory (int numParams, Clock clock = {}, int capacity = defaultCapacity);

    juce::uint32 now() const;

    // An empty entry of the kind, stamped now.
    HistoryEntry makeEntry (int kind) const;

    // Stores a copy as the newest entry; the redo entries are dropped and, when
    // the ring is full, the oldest entry.
    void push (const HistoryEntry& entry);

    void pushParameterValue (int index, float normalised, double real = std::numeric_limits<double>::quiet_NaN());
    void pushPresetChange (int previousSlot);
    void pushPresetValues (const juce::String& name,
                           const std::vector<double>& values,
                           const StateRecord::AttributeMap& extraAttributes);
    void pushABSwitch (bool previousBActive);

    // Removes the newest entry. Right after a push it takes back that push as a
    // whole: the redo entries and the oldest entry it dropped return. Otherwise
    // the redo entries are dropped with it.
    void popLast();

    // Records a change of parameter index whose value before the change is
    // present (normalised; real as the real value): a new entry, or a join into
    // the newest one when the change comes quickly enough after it. Either way
    // the redo entries are dropped. True when an entry was pushed.
    bool recordParameterChange (int index, float present, double real = std::numeric_limits<double>::quiet_NaN());

    // Undo and redo steps on the ring (the owner applies the entries).
    const HistoryEntry& newest() const; // requires canUndo()
    const HistoryEntry& atCursor() const; // requires canRedo()
    void stepBackStoring (HistoryEntry inverse);
    void storeAtCursorAndAdvance (HistoryEntry inverse);

    // Removes the entries that belong to the deleted preset in slot deleted (the
    // current one) and the redo entries, and compacts the ring. An entry belongs
    // to the slot it holds (a preset change, a values or name entry with a slot)
    // or else to that of the next newer one that holds one (the deleted slot when
    // none does). Returns the slot that
    // was current before the deleted preset was selected or made, or -1.
    int cleanForDeletedPreset (int deleted);

    bool isEmpty() const { return cursor == begin; }
    bool canUndo() const { return cursor != begin; }
    bool canRedo() const { return cursor != end; }
    int numUndoable() const { return distance (begin, cursor); }
    int numRedoable() const { return distance (cursor, end); }

    int getCapacity() const { return capacity; }
    int getNumParams() const { return numParams; }
    int getBegin() const { return begin; }
    int getEnd() const { return end; }
    int getCursor() const { return cursor; }

    // Merge windows of recordParameterChange, in ms.
    static constexpr juce::uint32 joinWindowMs = 49;
    static constexpr juce::uint32 continueWindowMs = 999;

private:
    int next (int pos) const { return pos + 1 == capacity ? 0 : pos + 1; }
    int previous (int pos) const { return pos == 0 ? capacity - 1 : pos - 1; }
    int distance (int from, int to) const { return (to - from + capacity) % capacity; }
    HistoryEntry& newestSlot() { return entries[(size_t) previous (cursor)]; }

    std::vector<HistoryEntry> entries;
    int capacity;
    int numParams;
    int end = 0, cursor = 0, begin = 0;
    Clock clock;

    // What the last push replaced, so that a popLast right after it can take it back.
    struct PushRecord
    {
        bool valid = false;
        int end = 0, cursor = 0, begin = 0;
        HistoryEntry overwritten;
    };
    PushRecord lastPush;
};
