#pragma once

#include "TestSupport.h"
#include "params/ConfigStore.h"
#include "params/PresetHistoryManager.h"

#include <atomic>
#include <memory>

// A millisecond counter the tests move by hand.
struct FakeClock
{
    std::atomic<juce::uint32> now { 100000 };

    UndoHistory::Clock function()           { return [this] { return now.load(); }; }
    void advance (juce::uint32 ms)          { now += ms; }
};

namespace HistoryParams
{
    enum { gain, crest, type, freq, yin, quality, meter, numParams };
}

// A small product-like list: continuous controls with units, a choice, a switch,
// a notRecalled and a notUndoable parameter. Factory slots 1 to 17 differ in gain
// (-2 dB per slot) and are named "Factory N".
inline std::unique_ptr<ParamManager> makeHistoryParams()
{
    using namespace HistoryParams;
    auto m = std::make_unique<ParamManager> (numParams);
    m->setParam (gain, std::make_unique<Parameter> ("gainParam", "Gain", "dB", 1, "", 0, -50.0, 0.0, 0.0));
    m->setParam (crest, std::make_unique<Parameter> ("crestParam", "Crest", "dB", 1, "Peak|RMS", 0, -6.0, 16.0, 3.0));
    m->setParam (type, std::make_unique<DiscreteParameter> ("typeParam", "Type", "", 0, 4, 2, "Shelf A|Shelf B|Bell A|Bell B|EL Curve", 0));
    m->setParam (freq, std::make_unique<FrequencyParameter> ("freqParam", "Freq", "", 50.0, 10000.0, 1000.0));
    m->setParam (yin, std::make_unique<BooleanParameter> ("yinParam", "Yin", "", 0, "Off|On", 0, 0.0, 1.0, 0.0));
    m->setParam (quality, std::make_unique<DiscreteParameter> ("qualityParam", "Quality", "", 0, 3, 1, "Eco|Precise|Insane|Live", Parameter::notRecalled));
    m->setParam (meter, std::make_unique<Parameter> ("meterParam", "Meter", "", 0, "", Parameter::notUndoable | Parameter::notStored, 0.0, 1.0, 0.0));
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

// A temporary data folder, a fresh settings cache and a manager on a fake clock.
struct HistoryTest : ::testing::Test
{
    HistoryTest()           { ConfigStore::releaseCache(); }
    ~HistoryTest() override { ConfigStore::releaseCache(); }

    std::unique_ptr<PresetHistoryManager> makeManager()
    {
        return std::make_unique<PresetHistoryManager> (makeHistoryParams(), ConfigStore::productSettingsFileName,
                                                       clock.function());
    }

    Parameter& param (int i)                { return m->getParamManager().getParam (i); }
    ParamManager& pm()                      { return m->getParamManager(); }
    double value (int i)                    { return param (i).getValue(); }

    // Sets a parameter by its real value through the recorded setter.
    void set (int i, double v)              { m->setParameterNormalised (i, param (i).toNormalised (v)); }

    TempDataFolder temp;
    FakeClock clock;
    std::unique_ptr<PresetHistoryManager> m = makeManager();
};
