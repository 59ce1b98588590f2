#pragma once

// Editing sessions checked step by step: the state undo and redo must give
// back at each history position, and the presets against the settings file.

#include "params/PresetHistoryManager.h"

#include <optional>
#include <utility>
#include <vector>

// Everything undo and redo give back at one history position: the values, the
// selection, the A/B states and every stored preset's name.
struct StepState
{
    std::vector<double> values, inactive;
    int current = 0;
    bool bActive = false, abLinked = true;
    juce::StringArray names; // empty for a user slot that holds no preset
};

inline StepState stepState (PresetHistoryManager& m)
{
    const juce::ScopedLock sl (m.getLock());
    auto& pm = m.getParamManager();
    StepState s;
    for (int i = 0; i < pm.size(); ++i)
        s.values.push_back (pm.getParam (i).getValue());
    s.current = pm.currentIndex;
    s.bActive = pm.bActive;
    s.abLinked = pm.abLinked;
    if (! s.abLinked)
        s.inactive = (s.bActive ? pm.recordA : pm.recordB).values;
    for (int i = 0; i < pm.getNumSlots(); ++i)
    {
        const auto& r = pm.workingRecords[(size_t) i];
        s.names.add (pm.isUserSlot (i) && ! r.saved ? juce::String() : r.name);
    }
    return s;
}

// The first name of then that now lacks, empty when none. Where another preset
// holds the earlier name now, the preset may keep its own (names stay unique).
inline juce::String changedName (const StepState& now, const StepState& then, bool allowKept)
{
    for (int i = 0; i < then.names.size(); ++i)
    {
        if (then.names[i].isEmpty() || now.names[i] == then.names[i])
            continue;
        bool taken = false;
        for (int j = 0; j < now.names.size(); ++j)
            taken = taken || (j != i && now.names[j].equalsIgnoreCase (then.names[i]));
        if (! (taken && allowKept))
            return "slot " + juce::String (i) + " named \"" + now.names[i] + "\" not \"" + then.names[i] + "\"";
    }
    return {};
}

// Why now differs from an earlier state, empty when it does not.
inline juce::String stepDifference (const StepState& now, const StepState& then, bool allowKeptNames = true)
{
    for (size_t i = 0; i < then.values.size(); ++i)
        if (now.values[i] != then.values[i])
            return "value " + juce::String ((int) i) + " " + juce::String (now.values[i], 9) + " not "
                   + juce::String (then.values[i], 9);
    if (now.current != then.current)
        return "current slot " + juce::String (now.current) + " not " + juce::String (then.current);
    if (now.bActive != then.bActive || now.abLinked != then.abLinked)
        return "A/B selection";
    for (size_t i = 0; i < then.inactive.size() && i < now.inactive.size(); ++i)
        if (now.inactive[i] != then.inactive[i])
            return "inactive state's value " + juce::String ((int) i) + " " + juce::String (now.inactive[i], 9)
                   + " not " + juce::String (then.inactive[i], 9);
    return changedName (now, then, allowKeptNames);
}

// Preset names stay unique; the settings file, as fresh (a new list of the same
// parameters) reads it, holds every stored preset under its working name; and a
// current user preset shows as modified where it differs from what the file
// holds (values as their display texts, which the file keeps).
inline juce::String presetsAgreeWithTheFile (PresetHistoryManager& m, ParamManager& fresh)
{
    const juce::ScopedLock sl (m.getLock());
    auto& pm = m.getParamManager();
    fresh.loadPresetsFromFile (m.fileName);

    for (int i = 0; i < pm.getNumSlots(); ++i)
        for (int j = i + 1; j < pm.getNumSlots(); ++j)
            if (pm.workingRecords[(size_t) i].name.equalsIgnoreCase (pm.workingRecords[(size_t) j].name))
                return "two presets named \"" + pm.workingRecords[(size_t) i].name + "\"";

    for (int i = 0; i < pm.getNumSlots(); ++i)
    {
        if (! pm.isUserSlot (i) && i != 0)
            continue;
        const auto& here = pm.workingRecords[(size_t) i];
        const auto& there = fresh.workingRecords[(size_t) i];
        if (pm.isUserSlot (i) && here.saved != there.saved)
            return "slot " + juce::String (i) + (here.saved ? " not in the file" : " in the file");
        if (there.saved && here.name != there.name)
            return "slot " + juce::String (i) + " named \"" + here.name + "\", in the file \"" + there.name + "\"";
    }

    // A stored user preset shows as modified where it differs from the file.
    const auto current = pm.currentIndex;
    const auto& stored = fresh.workingRecords[(size_t) current];
    if (! pm.isUserSlot (current) || ! stored.saved)
        return {};
    juce::String differs;
    if (pm.workingRecords[(size_t) current].name != stored.name)
        differs << " name";
    for (int i = 0; i < pm.size(); ++i)
    {
        const auto& p = pm.getParam (i);
        if ((p.getFlags() & Parameter::notStored) == 0
            && p.getTextForValue (p.getValue()) != p.getTextForValue (stored.valueAt (i)))
            differs << " " << p.getId() << " " << p.getTextForValue (p.getValue()) << " (file "
                    << p.getTextForValue (stored.valueAt (i)) << ")";
    }
    if (differs.isNotEmpty() && ! (m.presetModified.load() && pm.isCurrentPresetModified()))
        return "the current preset differs from the file but is not shown as modified:" + differs;
    return {};
}

// Undo and redo positions: how many steps each can take.
inline std::pair<int, int> historyPositions (PresetHistoryManager& m)
{
    const juce::ScopedLock sl (m.getLock());
    return { m.getHistory().numUndoable(), m.getHistory().numRedoable() };
}

// The state of each history position of an editing session, kept as the
// session goes: a step that records pushes its state, one that joins the newest
// entry or records nothing replaces it, and undo and redo must land on the
// state of the position they reach.
struct SessionModel
{
    // None where a delete rebuilt the history.
    std::vector<std::optional<StepState>> states;

    explicit SessionModel (const StepState& start) : states (1, start) {}

    // After a command (what: "undo", "redo" or "delete" for those that did
    // something, other texts for the rest): what went wrong, empty when nothing
    // did. A name another preset holds now need not come back.
    juce::String step (const juce::String& what,
                       std::pair<int, int> before,
                       std::pair<int, int> after,
                       const StepState& was,
                       const StepState& now)
    {
        const auto [undoable, redoable] = before;
        const auto [nowUndoable, nowRedoable] = after;

        if (what == "undo" || what == "redo")
        {
            const auto back = what == "undo";
            if (nowUndoable != undoable + (back ? -1 : 1) || nowRedoable != redoable + (back ? 1 : -1))
                return "history positions";
            if (nowUndoable >= (int) states.size())
                return "no state for the position";
            if (const auto& then = states[(size_t) nowUndoable])
                if (const auto d = stepDifference (now, *then); d.isNotEmpty())
                    return d;
            // From here on the position holds what the step gave (a name it kept,
            // a position a delete left unknown).
            states[(size_t) nowUndoable] = now;
            return {};
        }

        if (what == "delete")
        {
            // The history was rebuilt without the deleted preset's entries.
            states.assign ((size_t) nowUndoable, std::nullopt);
            states.push_back (now);
            return {};
        }

        if (nowUndoable == undoable + 1 && nowRedoable == 0)
        {
            states.resize ((size_t) undoable + 1);
            states.push_back (now);
            return {};
        }

        if (nowUndoable == undoable && nowRedoable == redoable && redoable > 0)
        {
            // Nothing recorded and redo kept: nothing redo could bring back changed.
            if (const auto d = stepDifference (now, was, false); d.isNotEmpty())
                return "redo kept after a change (" + d + ")";
            states[(size_t) undoable] = now;
            return {};
        }

        if (nowUndoable == undoable && nowRedoable == 0)
        {
            // A join into the newest entry, or a step that records nothing.
            states.resize ((size_t) undoable + 1);
            states[(size_t) undoable] = now;
            return {};
        }

        return "history positions";
    }
};
