/*
 * These tests check the laws that turn a parameter's position from 0 to 1 into a real value and
 * back, and the rounded or converted value handed to processing. Factories build a fresh parameter
 * for each row, so no row sees a value set by another. Tables feed positions and values through
 * toReal, toNormalised, setValue and getProcessValue and compare the results with fixed numbers.
 * Other tests cover the ends of the range, the join of two-part laws and what a constructor fills
 * in by itself.
 */
#include "TestSupport.h"

#include <cmath>
#include <functional>

namespace
{
using Factory = std::function<std::unique_ptr<Parameter>()>;

// The last argument is the exponent: value = 0.02 + 249.98 * p^4, so position 0.5 gives 0.02 +
// 249.98 * 0.0625 = 15.64375.
Factory attack = [] { return std::make_unique<PowerTimeParameter> ("attackParam", "", "", 0.02, 250.0, 10.0, 4.0); };
// Runs logarithmically up to 2000, a maximum the class supplies: position 0.5 gives 10 * 200^0.5 =
// 141.42.
Factory release = [] { return std::make_unique<LogTimeParameter> ("releasePeakParam", "", "", 10.0, 80.0); };
Factory releaseR = [] { return std::make_unique<LogTimeParameter> ("releaseRMSParam", "", "", 20.0, 220.0); };
Factory ratio = [] { return std::make_unique<RatioParameter> ("ratioParam", "", 1.1); };
Factory ratio1 = [] { return std::make_unique<RatioParameter> ("r", "", 1.0); };
// Two straight halves that meet at 0 dB in the middle: -60 to 0 below position 0.5 and 0 to 18
// above it.
Factory split = [] { return std::make_unique<SplitDecibelParameter> ("s", "", "dB", 1, "", 0, -60.0, 18.0, 0.0, 0.0); };
// Takes the same range as the split law but bends the lower half: value = -60 * (1 - sqrt (2p)),
// so position 0.125 gives -30 and 0.25 gives -17.57. The upper half stays straight.
Factory makeup = []
{ return std::make_unique<MakeupParameter> ("makeUpParam", "", "dB", 1, "", 0, -60.0, 18.0, 0.0, 0.0); };
Factory fdrFreq = []
{ return std::make_unique<FrequencyParameter> ("fdrFrequencyParam", "", "", 50.0, 10000.0, 1000.0); };
Factory keyFreq = []
{ return std::make_unique<FrequencyParameter> ("keyHPFrequencyParam", "", "", 25.0, 500.0, 90.0); };
// With the inverted flag position 0 is the maximum, so 0.25 gives 100 * (1 - 0.25) = 75.
Factory dryWet = []
{ return std::make_unique<Parameter> ("dryWetParam", "", "%", 1, "", Parameter::inverted, 0.0, 100.0, 100.0); };

// position -> value (toReal) and value -> position (toNormalised) pairs.
struct LawRow
{
    const char* what;
    // Points to one of the factories above, so a row needs no copy of it.
    Factory* make;
    float position;
    double value;
    // Zero demands an exact match, used at range ends, split points and the ratio of 2.0. Rows
    // whose position is written with six digits need a wider tolerance.
    double tolerance;
    // False for ratio rows such as 0.25 to 1.4, where only the direction from position to value is
    // checked.
    bool bothWays;
};

const LawRow lawRows[] = {
    { "power 0", &attack, 0.0f, 0.02, 0.0, true },
    { "power 0.25", &attack, 0.25f, 0.996484375, 1e-9, true },
    { "power 0.5", &attack, 0.5f, 15.64375, 1e-9, true },
    { "power 0.75", &attack, 0.75f, 79.115234375, 1e-9, true },
    { "power 1", &attack, 1.0f, 250.0, 0.0, true },
    { "power 10 ms", &attack, 0.446999f, 10.0, 1e-4, true },
    { "log 0.5", &release, 0.5f, 141.421356237, 1e-6, true },
    { "log 80 ms", &release, 0.392472f, 80.0, 1e-3, true },
    { "log min", &releaseR, 0.0f, 20.0, 0.0, true },
    { "log max", &releaseR, 1.0f, 2000.0, 0.0, true },
    { "log 220 ms", &releaseR, 0.520696f, 220.0, 1e-3, true },
    { "ratio 0.25", &ratio, 0.25f, 1.4, 1e-12, false },
    { "ratio 0.5", &ratio, 0.5f, 2.0, 0.0, true },
    { "ratio 0.75", &ratio, 0.75f, 3.1, 1e-12, false },
    { "ratio 0.9", &ratio, 0.9f, 4.7, 1e-12, false },
    { "ratio 4.0", &ratio, 0.85f, 4.0, 1e-12, true },
    { "ratio min", &ratio, 0.0f, 1.1, 0.0, true },
    { "ratio max", &ratio, 1.0f, 7.0, 0.0, true },
    { "ratio min 1, 2.0", &ratio1, 0.5f, 2.0, 0.0, true },
    { "ratio min 1, 4.0", &ratio1, 0.85f, 4.0, 1e-12, true },
    { "ratio min 1, s = p", &ratio1, 0.2f, 1.3, 1e-12, false },
    { "split 0.25", &split, 0.25f, -30.0, 1e-9, true },
    { "split 0.5", &split, 0.5f, 0.0, 0.0, true },
    { "split 0.75", &split, 0.75f, 9.0, 1e-9, true },
    { "makeup 0.125", &makeup, 0.125f, -30.0, 1e-9, true },
    { "makeup 0.25", &makeup, 0.25f, -17.5736, 1e-4, true },
    { "makeup 0.5", &makeup, 0.5f, 0.0, 0.0, true },
    { "makeup 0.75", &makeup, 0.75f, 9.0, 1e-9, true },
    { "freq 0.5", &fdrFreq, 0.5f, 707.106781, 1e-4, true },
    { "freq 1000 Hz", &fdrFreq, 0.565412f, 1000.0, 1e-2, true },
    { "freq 90 Hz", &keyFreq, 0.427586f, 90.0, 1e-3, true },
    { "inverted 0", &dryWet, 0.0f, 100.0, 0.0, true },
    { "inverted 0.25", &dryWet, 0.25f, 75.0, 1e-9, true },
    { "inverted 1", &dryWet, 1.0f, 0.0, 0.0, true },
};
} // namespace

TEST (ValueLaws, PositionsAndValues)
{
    for (auto& r : lawRows)
    {
        auto p = (*r.make)();
        EXPECT_NEAR (p->toReal (r.position), r.value, r.tolerance) << r.what;

        if (r.bothWays)
        {
            // The wider 2e-6 covers the positions that the table gives with six digits only.
            EXPECT_NEAR (p->toNormalised (r.value), r.position, 2e-6) << r.what;
        }
    }
}

TEST (ValueLaws, EndsAndOutsideValues)
{
    // The factories left out, releaseR, ratio1 and keyFreq, use classes that are already in this
    // list.
    const Factory* all[] = { &attack, &release, &ratio, &split, &makeup, &fdrFreq, &dryWet };

    for (auto* make : all)
    {
        auto p = (*make)();
        const auto type = p->getTypeName();
        const bool inv = (p->getFlags() & Parameter::inverted) != 0;

        // The ends must be hit exactly, without rounding error. The inverted parameter swaps them,
        // so its minimum is at position 1.
        EXPECT_EQ (p->toReal (inv ? 1.0f : 0.0f), p->getMinimum()) << type;
        EXPECT_EQ (p->toReal (inv ? 0.0f : 1.0f), p->getMaximum()) << type;
        // Positions outside 0 to 1 are held at the nearest end instead of being extrapolated.
        EXPECT_EQ (p->toReal (inv ? 1.5f : -0.5f), p->getMinimum()) << type;
        EXPECT_EQ (p->toReal (inv ? -0.5f : 1.5f), p->getMaximum()) << type;
        EXPECT_FLOAT_EQ (p->toNormalised (p->getMinimum() - 1.0), inv ? 1.0f : 0.0f) << type;
        // Doubling and adding 1 lands above the maximum for each range here, for example 18 * 2 +
        // 1 = 37 on the split law.
        EXPECT_FLOAT_EQ (p->toNormalised (p->getMaximum() * 2.0 + 1.0), inv ? 0.0f : 1.0f) << type;
    }
}

TEST (ValueLaws, SplitLawsAreContinuousAtTheSplit)
{
    for (auto* make : { &split, &makeup })
    {
        auto p = (*make)();
        // Just below the middle the lower half applies. Both laws are then within about 0.00002 dB
        // of zero, so a jump at the join would exceed the tolerance.
        EXPECT_NEAR (p->toReal (0.4999999f), 0.0, 1e-3) << p->getTypeName();
        EXPECT_EQ (p->toReal (0.5f), 0.0);
    }

    // Halfway between minimum and split sits at 0.125 on the makeup law.
    EXPECT_FLOAT_EQ (makeup()->toNormalised (-30.0), 0.125f);
    // The makeup law reports the type name of the split law, so code that looks at the name alone
    // cannot tell the two apart.
    EXPECT_EQ (makeup()->getTypeName(), "SplitDecibelParameter");

    // A default below the split gets the makeup law's position.
    MakeupParameter low ("m", "", "dB", 1, "", 0, -60.0, 18.0, -30.0, 0.0);
    // The straight split law would put -30 at 0.25. Getting 0.125 shows that the constructor used
    // the makeup law for the initial position.
    EXPECT_FLOAT_EQ (low.getNormalised(), 0.125f);
}

TEST (ValueLaws, ConstructionSetsTypeUnitDecimalsAndPosition)
{
    struct Row
    {
        Factory* make;
        const char* type;
        const char* unit;
        int decimals;
        bool linear;
    };
    // The time, ratio and frequency factories pass no unit and no decimals, so those values come
    // from the classes. The other two types receive theirs as arguments.
    const Row rows[] = {
        { &attack, "PowerTimeParameter", "ms", 2, false },  { &release, "LogTimeParameter", "ms", 2, false },
        { &ratio, "RatioParameter", ":1", 1, false },       { &split, "SplitDecibelParameter", "dB", 1, false },
        { &fdrFreq, "FrequencyParameter", "Hz", 0, false }, { &dryWet, "Parameter", "%", 1, true },
    };

    for (auto& r : rows)
    {
        auto p = (*r.make)();
        EXPECT_EQ (p->getTypeName(), r.type);
        EXPECT_EQ (p->getUnit(), r.unit) << r.type;
        EXPECT_EQ (p->getDecimals(), r.decimals) << r.type;
        EXPECT_EQ (p->isLinearScale(), r.linear) << r.type;
        // The stored position is the subclass law's position of the value.
        EXPECT_FLOAT_EQ (p->getNormalised(), p->toNormalised (p->getValue())) << r.type;
    }

    LogTimeParameter log ("r", "", "", 10.0, 80.0);
    EXPECT_EQ (log.getMaximum(), 2000.0);
    // Only the minimum is passed in. The maximum of 7 and the default of 2 come from the class.
    RatioParameter r ("r", "", 1.1);
    EXPECT_EQ (r.getMaximum(), 7.0);
    EXPECT_EQ (r.getDefault(), 2.0);
    EXPECT_TRUE (r.getSpecialTexts().isEmpty());
    // The text list is split at the bars into one text per step, three for the range 0 to 2, and
    // none of them ends up as a minimum, centre or maximum text.
    DiscreteParameter d ("d", "", "", 0, 2, 0, "Off|Intertia|Inv Inertia", 0);
    EXPECT_EQ (d.getNumSteps(), 3);
    EXPECT_TRUE (d.getMinimumText().isEmpty() && d.getCentreText().isEmpty() && d.getMaximumText().isEmpty());
    EXPECT_EQ (d.getSpecialTexts().size(), 3);
    BooleanParameter b ("b", "", "", 0, "Off|On", 0, 0.0, 1.0, 0.0);
    EXPECT_EQ (b.getNumSteps(), 2);
}

TEST (ValueLaws, ProcessValues)
{
    struct Row
    {
        const char* what;
        // Held by value, unlike in the tables above, because many rows write their factory in
        // place.
        Factory make;
        double value;
        double process;
    };
    // Rounding gets coarser as times grow: 0.125 becomes 0.13, 5.55 becomes 5.6 and 15.64 becomes
    // 16. Frequencies go to whole hertz at 1234.5 but to hundreds at 2549 and 3456. Decibels are
    // rounded to their decimals and then turned into gain, so -0.04 counts as 0 dB and gives 1.0,
    // while -60 gives 10^(-60/20) = 0.001. The discrete value 2.6 passes through unrounded.
    const Row rows[] = {
        { "time 0.125", [] { return std::make_unique<TimeParameter> ("t", "", "", 0.0, 1000.0, 0.0); }, 0.125, 0.13 },
        { "time 5.55", [] { return std::make_unique<TimeParameter> ("t", "", "", 0.0, 1000.0, 0.0); }, 5.55, 5.6 },
        { "time 15.64", [] { return std::make_unique<TimeParameter> ("t", "", "", 0.0, 1000.0, 0.0); }, 15.64, 16.0 },
        { "dB -60",
          [] { return std::make_unique<DecibelParameter> ("d", "", "dB", 1, "off", 0, -60.0, 0.0, 0.0); },
          -60.0,
          0.001 },
        { "dB 0",
          [] { return std::make_unique<DecibelParameter> ("d", "", "dB", 1, "off", 0, -60.0, 0.0, 0.0); },
          0.0,
          1.0 },
        { "dB -0.04",
          [] { return std::make_unique<DecibelParameter> ("d", "", "dB", 1, "off", 0, -60.0, 0.0, 0.0); },
          -0.04,
          1.0 },
        { "makeup 6 dB", makeup, 6.0, std::pow (10.0, 6.0 / 20.0) },
        { "freq 2500.4", fdrFreq, 2500.4, 2500.0 },
        { "freq 2549", fdrFreq, 2549.0, 2500.0 },
        { "freq 1234.5", fdrFreq, 1234.5, 1235.0 },
        { "freq 3456", fdrFreq, 3456.0, 3500.0 },
        { "ratio", ratio, 3.14, 3.1 },
        { "discrete", [] { return std::make_unique<DiscreteParameter> ("d", "", "", 0, 6, 0, "", 0); }, 2.6, 2.6 },
        { "linear", dryWet, 33.333, 33.3 },
    };

    for (auto& r : rows)
    {
        auto p = r.make();
        p->setValue (true, r.value);
        EXPECT_NEAR (p->getProcessValue(), r.process, 1e-12) << r.what;
    }

    // Set by the default alone, without setValue: 20 dB gives 10^(20/20) = 10.
    DecibelParameter level ("d", "", "dB", 1, "", 0, -60.0, 20.0, 20.0);
    EXPECT_DOUBLE_EQ (level.getProcessValue(), 10.0);
}
