/*
 * Checks how a parameter turns a step list text into snap values, and how such lists are loaded
 * from and saved to a store. The table tests build a fresh parameter per row, apply one text or
 * the default list, and compare the outcome through expectValues. Refused texts must leave the
 * earlier list in place. The seam tests replace the settings file with MapStore and check which
 * source wins on loading and which entries saving may add.
 */
#include "TestSupport.h"
#include "params/StepListStore.h"

#include <cmath>
#include <functional>
#include <map>

namespace
{
using Factory = std::function<std::unique_ptr<Parameter>()>;

// Rows and loops point at these factories and call them for a new parameter, so a snap list set in
// one case cannot leak into the next.
Factory thresholdLin = [] { return linear (-50.0, 0.0, 1); };
Factory zeroTo16 = [] { return linear (0.0, 16.0, 1); };
Factory zeroTo100 = [] { return linear (0.0, 100.0, 1); };
Factory balance = [] { return linear (-100.0, 100.0, 1, "Left|Center|Right"); };
Factory zeroTo1 = [] { return linear (0.0, 1.0, 2); };
Factory outGain = []
{ return std::make_unique<DecibelParameter> ("outGainParam", "", "dB", 1, "", 0, -20.0, 20.0, 0.0); };
Factory ratio = [] { return std::make_unique<RatioParameter> ("ratioParam", "", 1.1); };
Factory attack = [] { return std::make_unique<PowerTimeParameter> ("attackParam", "", "", 0.02, 250.0, 10.0, 4.0); };
Factory fdrFreq = []
{ return std::make_unique<FrequencyParameter> ("fdrFrequencyParam", "", "", 50.0, 10000.0, 1000.0); };

// Both ends are included when the running sum lands on them, which holds for the whole-number
// steps used here: range (0.0, 5.0, 1.0) gives the six values 0 to 5. The step must be above zero
// or the loop would not end.
juce::Array<double> range (double from, double to, double step)
{
    juce::Array<double> a;

    for (double v = from; v <= to; v += step)
        a.add (v);

    return a;
}

// The size check comes first because the loop indexes both arrays. A mismatch leaves only this
// helper, not the calling test, so the remaining rows still run.
void expectValues (const juce::Array<double>& actual,
                   const juce::Array<double>& expected,
                   double tolerance,
                   const char* what)
{
    ASSERT_EQ (actual.size(), expected.size()) << what;

    for (int i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], tolerance) << what << " [" << i << "]";
}

// One accepted text and the list it must give. A tolerance of 0 demands exact equality.
struct ListRow
{
    const char* what;
    Factory* make;
    const char* text;
    juce::Array<double> expected;
    double tolerance;
};
} // namespace

TEST (StepLists, CommaAndColonForms)
{
    // A leading colon means from, to and step. A plain step advances by value on a linear law, S
    // counts steps and leaves out the upper end (":0:1:10S" stops at 0.9), and L forces value
    // steps on a non-linear law. Unreadable bounds fall back to the range ends, and a zero step or
    // count to a default. In the comma form "1.2,1.3" gains both ends, 1.1 and 7.0, but
    // "x,4,,nan,8" over 0..16 gains only the 16.
    const ListRow rows[] = {
        { "colon empty bounds", &thresholdLin, ":::1.0", range (-50.0, 0.0, 1.0), 0.0 },
        { "colon 0..16", &zeroTo16, ":::1.0", range (0.0, 16.0, 1.0), 0.0 },
        { "colon 0..100 by 2", &zeroTo100, ":0:100:2.0", range (0.0, 100.0, 2.0), 0.0 },
        { "colon -100..100 by 5", &balance, ":-100.0:100.0:5.0", range (-100.0, 100.0, 5.0), 0.0 },
        { "colon special bounds", &balance, ":Left:Center:50", { -100.0, -50.0, 0.0 }, 0.0 },
        { "colon count steps", &zeroTo1, ":0:1:10S", { 0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9 }, 1e-6 },
        { "colon L on non-linear", &outGain, ":-2:2:1L", { -2.0, -1.0, 0.0, 1.0, 2.0 }, 0.0 },
        { "colon zero step", &zeroTo16, ":0:5:0", range (0.0, 5.0, 1.0), 0.0 },
        { "colon zero count", &zeroTo1, ":0:1:0S", { 0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9 }, 1e-6 },
        { "colon bad bounds", &zeroTo16, ":x:y:4", { 0.0, 4.0, 8.0, 12.0, 16.0 }, 0.0 },
        { "colon low above high", &zeroTo16, ":10:5:1", {}, 0.0 },
        { "colon single point", &zeroTo1, ":0.5:0.5:5S", { 0.5 }, 1e-6 },
        { "comma ratio", &ratio, "1.1,1.2,7.0", { 1.1, 1.2, 7.0 }, 0.0 },
        { "comma adds ends", &ratio, "1.2,1.3", { 1.1, 1.2, 1.3, 7.0 }, 0.0 },
        { "comma keeps order", &attack, "0.02,0.01,0.02,0.05", { 0.02, 0.01, 0.02, 0.05, 250.0 }, 0.0 },
        { "comma frequency",
          &fdrFreq,
          "50,85,165,250,421,717,1220,2079,3500,6000",
          { 50, 85, 165, 250, 421, 717, 1220, 2079, 3500, 6000, 10000 },
          0.0 },
        { "comma special texts", &balance, "Left,-50,Center", { -100.0, -50.0, 0.0, 100.0 }, 0.0 },
        { "comma skips garbage", &zeroTo16, "x,4,,nan,8", { 4.0, 8.0, 16.0 }, 0.0 },
        { "comma nothing reads", &zeroTo16, "a,b", { 16.0 }, 0.0 },
        { "comma nothing, max 0", &thresholdLin, "a,b", {}, 0.0 },
    };

    for (auto& r : rows)
    {
        auto p = (*r.make)();
        // Even a text that yields an empty list, such as ":10:5:1", must be accepted; an empty
        // result is not a refusal.
        ASSERT_TRUE (p->setSnapList (r.text)) << r.what;
        expectValues (p->getSnapValues(), r.expected, r.tolerance, r.what);
    }
}

TEST (StepLists, PositionStepsOnNonLinearLaw)
{
    // ":::1.0" on a dB law steps positions by 1/40 in single precision.
    auto p = outGain();
    ASSERT_TRUE (p->setSnapList (":::1.0"));
    const auto& v = p->getSnapValues();
    // The range spans 40 dB, so a step of 1.0 is 1/40 of the travel, and 40 steps make 41 points.
    ASSERT_EQ (v.size(), 41);
    EXPECT_EQ (v[0], -20.0);

    for (int i = 0; i < v.size(); ++i)
        EXPECT_NEAR (v[i], -20.0 + i, 2e-5) << i;

    // Accumulated rounding leaves the last point slightly below the maximum, so comparing it with
    // 20.0 exactly would fail.
    EXPECT_LT (v.getLast(), 20.0);
}

TEST (StepLists, DefaultLists)
{
    // Holds the factory by value, unlike ListRow, because the inverted row supplies its own inline
    // lambda.
    struct Row
    {
        const char* what;
        Factory make;
        juce::Array<double> expected;
    };
    // The inverted list runs from 100 down to 0 with the minimum in front and the maximum behind,
    // so 0 and 100 each appear twice. Duplicates are expected to stay.
    const Row rows[] = {
        { "linear 0..100", zeroTo100, range (0.0, 100.0, 10.0) },
        { "inverted 0..100",
          [] { return linear (0.0, 100.0, 1, "", Parameter::inverted); },
          { 0, 100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0, 100 } },
        { "threshold", thresholdLin, range (-50.0, 0.0, 5.0) },
    };

    for (auto& r : rows)
    {
        auto p = r.make();
        p->buildDefaultSnapList();
        expectValues (p->getSnapValues(), r.expected, 1e-9, r.what);
    }

    // Every law's default list is bounded and finite.
    for (auto* make : { &outGain, &ratio, &attack, &fdrFreq, &balance })
    {
        auto p = (*make)();
        p->buildDefaultSnapList();
        EXPECT_GT (p->getSnapValues().size(), 2) << p->getTypeName();
        EXPECT_LT (p->getSnapValues().size(), 40) << p->getTypeName();

        for (auto v : p->getSnapValues())
            EXPECT_TRUE (std::isfinite (v));
    }
}

TEST (StepLists, RefusedListsKeepTheCurrentList)
{
    // Lists a user may write into the settings file that would never end,
    // exhaust memory or produce non-finite values.
    const char* bad[] = {
        ":nan:10:1", ":0:inf:1",  ":0:1e999:1", ":-1e999::1",      ":0:10:inf",   ":0:10:1e999L", ":0:10:-1",
        ":0:10:-1L", ":0:10:-3S", ":0:10:1e-9", ":0:10:0.000001L", ":0:1:20000S", ":::1e-12",
    };

    // One linear and one dB law, because a plain step moves by value on the first and by position
    // on the second.
    for (auto* make : { &zeroTo16, &outGain })
    {
        auto p = (*make)();
        ASSERT_TRUE (p->setSnapList (":0:4:1L"));
        // This has to be a copy. A reference would follow the parameter's own list, and the
        // comparison below would then hold whatever setSnapList did.
        const auto before = p->getSnapValues();

        for (auto* text : bad)
        {
            EXPECT_FALSE (p->setSnapList (text)) << p->getTypeName() << " " << text;
            EXPECT_EQ (p->getSnapValues(), before) << text;
        }
    }

    // Value steps over a bound far outside the range.
    EXPECT_FALSE (zeroTo16()->setSnapList (":0:100000:1"));

    // A position step that cannot move at the range end gives the one point.
    auto p = outGain();
    EXPECT_TRUE (p->setSnapList (":20:20:1"));
    EXPECT_EQ (p->getSnapValues(), (juce::Array<double> { 20.0 }));

    // Exactly at the limit is still fine.
    auto q = linear (0.0, 10000.0, 0);
    // Both ends count, so 0 to 9999 in steps of 1 makes 10000 values.
    ASSERT_TRUE (q->setSnapList (":0:9999:1"));
    EXPECT_EQ (q->getSnapValues().size(), Parameter::maxSnapValues);
}

TEST (StepLists, SnapListTextRoundTrips)
{
    for (auto* make : { &zeroTo100, &outGain, &ratio, &attack, &fdrFreq, &balance })
    {
        auto p = (*make)();
        p->buildDefaultSnapList();
        const auto text = p->getSnapListText();

        auto q = (*make)();
        ASSERT_TRUE (q->setSnapList (text)) << text;
        // Compares texts, not values: writing a list, reading it and writing it again must change
        // nothing.
        EXPECT_EQ (q->getSnapListText(), text);
    }
}

//==============================================================================
namespace
{
// Stands in for the settings file's "snap" section.
struct MapStore : StepListStore
{
    // Leaves text untouched when the key is unknown. An entry with an empty text still counts as
    // found.
    bool findStepList (const juce::String& key, juce::String& text) const override
    {
        auto it = entries.find (key);

        if (it == entries.end())
            return false;

        text = it->second;
        return true;
    }

    // Replaces an existing entry without asking, so keeping a user's list is up to saveStepLists,
    // and a needless write would show in the entries.
    void storeStepList (const juce::String& key, const juce::String& text) override { entries[key] = text; }

    std::map<juce::String, juce::String> entries;
};
} // namespace

TEST (StepListSeam, LoadPrefersAUsableStoredList)
{
    MapStore store;
    store.entries["dryWetParam"] = ":0:100:10.0";
    store.entries["outGainParam"] = ":0:10:-1"; // refused: falls back to the built-in list
    const juce::String builtIn = ":0:100:50";

    struct Row
    {
        const char* id;
        bool useStored;
        const StepListStore* store;
        juce::Array<double> expected;
    };
    // The stored list wins only when useStored is true, a store is given, and its entry exists and
    // is accepted. Each of the last four rows breaks one of these conditions and gets the built-in
    // 0, 50, 100.
    const Row rows[] = {
        { "dryWetParam", true, &store, range (0.0, 100.0, 10.0) },
        { "dryWetParam", false, &store, { 0.0, 50.0, 100.0 } },
        { "outGainParam", true, &store, { 0.0, 50.0, 100.0 } },
        { "missingParam", true, &store, { 0.0, 50.0, 100.0 } },
        { "dryWetParam", true, nullptr, { 0.0, 50.0, 100.0 } },
    };

    for (auto& r : rows)
    {
        Parameter p (r.id, "", "%", 1, "", 0, 0.0, 100.0, 0.0);
        loadStepList (p, builtIn, r.store, r.useStored);
        expectValues (p.getSnapValues(), r.expected, 0.0, r.id);
    }

    // The refused entry stays for the user to mend.
    EXPECT_EQ (store.entries["outGainParam"], ":0:10:-1");
}

TEST (StepListSeam, SaveAddsOnlyMissingLists)
{
    ParamList list (4);
    list.setParam (0, std::make_unique<Parameter> ("dryWetParam", "", "%", 1, "", 0, 0.0, 100.0, 0.0));
    list.setParam (1, std::make_unique<DiscreteParameter> ("modeParam", "", "", 0, 5, 1, "", 0));
    list.setParam (2, std::make_unique<FrequencyParameter> ("newFreq|oldFreq", "", "", 50.0, 10000.0, 1000.0));
    list.setParam (3, std::make_unique<RatioParameter> ("ratioParam", "", 1.1));

    for (int i = 0; i < list.size(); ++i)
        if (list.getParam (i).getNumSteps() == 0)
            list.getParam (i).buildDefaultSnapList();

    // Replaces the default list just built, so the saved text below shows that the current list is
    // written, not the default one.
    loadStepList (list.getParam (3), "1.1,1.2,1.5,2.0,4.0,7.0", nullptr, false);

    MapStore store;
    store.entries["oldFreq"] = "100,1000"; // stored under the alternative id

    // Two of four are added: modeParam has steps and needs no list, and the frequency parameter
    // already has an entry under oldFreq.
    EXPECT_EQ (saveStepLists (list, store), 2);
    // Absent keys are checked with count() because operator[] would insert an empty entry, which
    // the second saveStepLists call would then find in the store.
    EXPECT_EQ (store.entries.count ("modeParam"), 0u); // stepped: no list
    EXPECT_EQ (store.entries.count ("newFreq"), 0u);
    EXPECT_EQ (store.entries["dryWetParam"], "0.0,10.0,20.0,30.0,40.0,50.0,60.0,70.0,80.0,90.0,100.0");
    EXPECT_EQ (store.entries["ratioParam"], "1.1,1.2,1.5,2.0,4.0,7.0");

    // Nothing left to add the second time; what was written reads back the same.
    EXPECT_EQ (saveStepLists (list, store), 0);

    // A second parameter with the same id and range, so the values compared have come through the
    // stored text.
    Parameter again ("dryWetParam", "", "%", 1, "", 0, 0.0, 100.0, 0.0);
    loadStepList (again, "", &store, true);
    EXPECT_EQ (again.getSnapValues(), list.getParam (0).getSnapValues());
}
