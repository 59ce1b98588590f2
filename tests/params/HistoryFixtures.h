#pragma once

#include "TestSupport.h"
#include "params/ConfigStore.h"
#include "params/PresetHistoryManager.h"

#include <atomic>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

// A millisecond counter the tests move by hand.
struct FakeClock
{
    std::atomic<juce::uint32> now { 100000 };

    UndoHistory::Clock function()
    {
        return [this] { return now.load(); };
    }
    void advance (juce::uint32 ms) { now += ms; }
};

namespace HistoryParams
{
enum
{
    gain,
    crest,
    type,
    freq,
    yin,
    quality,
    meter,
    numParams,
    hostSwitch = numParams // only in a list made with the host's bypass
};
}

// A small product-like list: continuous controls with units, a choice, a switch,
// a notRecalled and a notUndoable parameter, and on request the host's bypass last.
// Factory slots 1 to 17 differ in gain (-2 dB per slot) and are named "Factory N".
inline std::unique_ptr<ParamManager> makeHistoryParams (bool withHostBypass = false)
{
    using namespace HistoryParams;
    auto m = std::make_unique<ParamManager> (withHostBypass ? numParams + 1 : numParams);
    m->setParam (gain, std::make_unique<Parameter> ("gainParam", "Gain", "dB", 1, "", 0, -50.0, 0.0, 0.0));
    m->setParam (crest, std::make_unique<Parameter> ("crestParam", "Crest", "dB", 1, "Peak|RMS", 0, -6.0, 16.0, 3.0));
    m->setParam (type,
                 std::make_unique<DiscreteParameter> (
                     "typeParam", "Type", "", 0, 4, 2, "Shelf A|Shelf B|Bell A|Bell B|EL Curve", 0));
    m->setParam (freq, std::make_unique<FrequencyParameter> ("freqParam", "Freq", "", 50.0, 10000.0, 1000.0));
    m->setParam (yin, std::make_unique<BooleanParameter> ("yinParam", "Yin", "", 0, "Off|On", 0, 0.0, 1.0, 0.0));
    m->setParam (quality,
                 std::make_unique<DiscreteParameter> (
                     "qualityParam", "Quality", "", 0, 3, 1, "Eco|Precise|Insane|Live", Parameter::notRecalled));
    m->setParam (meter,
                 std::make_unique<Parameter> (
                     "meterParam", "Meter", "", 0, "", Parameter::notUndoable | Parameter::notStored, 0.0, 1.0, 0.0));
    if (withHostBypass)
        m->setParam (
            hostSwitch,
            std::make_unique<BooleanParameter> ("hostParam",
                                                "Host Bypass",
                                                "",
                                                0,
                                                "Off|On",
                                                Parameter::notUndoable | Parameter::notStored | Parameter::hostBypass,
                                                0.0,
                                                1.0,
                                                0.0));
    m->nameAndFillRecords();

    for (int slot = 1; slot < m->numFactory; ++slot)
    {
        auto& r = m->workingRecords[(size_t) slot];
        r.name = "Factory " + juce::String (slot);
        r.values[gain] = -2.0 * slot;
    }

    m->settleRecords (false);
    return m;
}

// Everything undo and redo have to bring back.
struct Snapshot
{
    std::vector<double> values;
    int current = 0;
    bool bActive = false;
    bool abLinked = true;
    juce::String currentName;
    std::vector<double> inactive; // the comparison state that is not live, when unlinked

    bool operator== (const Snapshot& o) const
    {
        return values == o.values && current == o.current && bActive == o.bActive && abLinked == o.abLinked
               && currentName == o.currentName && inactive == o.inactive;
    }

    bool operator!= (const Snapshot& o) const { return ! operator== (o); }
};

inline std::ostream& operator<< (std::ostream& os, const Snapshot& s)
{
    os << "slot " << s.current << " \"" << s.currentName << "\" " << (s.bActive ? "B" : "A")
       << (s.abLinked ? " linked" : "") << " values";
    os.precision (17);
    for (auto v : s.values)
        os << ' ' << v;
    os << " inactive";
    for (auto v : s.inactive)
        os << ' ' << v;
    return os;
}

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
// parameters) reads it, holds every stored preset under its working name; and the
// current preset shows as modified where it differs from what the file holds
// (values as their display texts, which the file keeps).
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

    const auto current = pm.currentIndex;
    const auto& stored = fresh.workingRecords[(size_t) current];
    juce::String differs;
    if (pm.workingRecords[(size_t) current].name != stored.name)
        differs << " name";
    for (int i = 0; i < pm.size(); ++i)
    {
        const auto& p = pm.getParam (i);
        if ((p.getFlags() & Parameter::notStored) == 0
            && p.getTextForValue (p.getValue()) != p.getTextForValue (stored.valueAt (i)))
            differs << " " << p.getId();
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
    // something, other texts for the rest): what went wrong, empty when nothing did.
    juce::String step (const juce::String& what,
                       std::pair<int, int> before,
                       std::pair<int, int> after,
                       const StepState& was,
                       const StepState& now,
                       bool allowKeptNames = true)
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
                return stepDifference (now, *then, allowKeptNames);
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

// A temporary data folder, a fresh settings cache and a manager on a fake clock.
struct HistoryTest : ::testing::Test
{
    HistoryTest() { ConfigStore::releaseCache(); }
    ~HistoryTest() override { ConfigStore::releaseCache(); }

    std::unique_ptr<PresetHistoryManager> makeManager (bool withHostBypass = false)
    {
        return std::make_unique<PresetHistoryManager> (
            makeHistoryParams (withHostBypass), ConfigStore::productSettingsFileName, clock.function());
    }

    Parameter& param (int i) { return m->getParamManager().getParam (i); }
    ParamManager& pm() { return m->getParamManager(); }
    double value (int i) { return param (i).getValue(); }

    // Sets a parameter by its real value through the recorded setter.
    void set (int i, double v) { m->setParameterNormalised (i, param (i).toNormalised (v)); }

    Snapshot snapshot()
    {
        const juce::ScopedLock sl (m->getLock());
        Snapshot s;
        for (int i = 0; i < pm().size(); ++i)
            s.values.push_back (value (i));
        s.current = pm().currentIndex;
        s.bActive = pm().bActive;
        s.abLinked = pm().abLinked;
        s.currentName = pm().workingRecords[(size_t) s.current].name;
        if (! s.abLinked)
            s.inactive = (s.bActive ? pm().recordA : pm().recordB).values;
        return s;
    }

    TempDataFolder temp;
    FakeClock clock;
    std::unique_ptr<PresetHistoryManager> m = makeManager();
};
