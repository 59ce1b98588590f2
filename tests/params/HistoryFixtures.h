#pragma once

#include "TestSupport.h"
#include "params/ConfigStore.h"
#include "params/HistorySession.h"
#include "params/PresetHistoryManager.h"

#include <atomic>
#include <memory>
#include <ostream>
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
