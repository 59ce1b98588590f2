/*
 * Checks what a freshly built parameter list holds after its factory presets are loaded, and how
 * the preset reader treats odd or broken text. The first half compares all 38 preset slots with
 * tables written out here: slots 0 to 17 against the bank, slots 18 to 37 against the constructor
 * values. The second half passes small documents straight to FactoryBank::loadPresetDocument and
 * inspects the records it leaves behind. Both halves rely on a stored and a working copy per slot,
 * and on slot 0 also reaching the live parameters and the A and B records. Where another slot has
 * to reach the parameters, makeCurrent comes first and revertToStoredPreset second.
 */
#include "processor/FactoryBank.h"
#include "processor/ParameterTable.h"
#include "processor/EmbeddedResources.h"
#include "params/ValueLaws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace ParameterTable;

namespace
{
// The "Default" preset, in parameter order.
const double defaultPreset[numParameters] = {
    0.0, 3.0,   1.0, 12.0, 0,   2.0, 6.0, 80,  220, 0, // threshold .. inertia
    0.0, -60.0, 0.0, 0,    0.0, 150, 3.0, 100, 1,   0.0, // makeup .. SC stereo balance
    0,   0,     2,   1000, 0,   0,   0,   0,   0,   0, // FDR visible .. equal loudness
    1,   1,     0,   0,    0,   0 // quality .. MasterBypass
};

// The values the constructors set.
const double constructorDefaults[numParameters] = { 0.0,   3.0, 1.0, 12.0, 0,   2.0, 10.0, 80,  220, 0, 0.0, -60.0,
                                                    100.0, 0,   0.0, 90,   6.0, 60,  0,    0.0, 0,   0, 2,   1000,
                                                    0,     0,   0,   0,    0,   0,   1,    1,   0,   0, 0,   0 };

// One expected factory preset, written as a difference list so that the table shows just the
// values that set it apart. A parameter missing from the list is expected to equal "Default", not
// the constructor value.
struct FactoryPreset
{
    const char* name;
    // Each pair is a parameter index and its plain value, in the parameter's own unit or as a
    // choice number, not normalised.
    std::vector<std::pair<int, double>> differs; // from "Default"
};

// Choices: inertia 1 "Intertia", 2 "Inv Inertia"; FDR type 0 "Shelf A", 1 "Shelf B",
// 3 "Bell B"; quality 2 "Insane"; peak crest "Peak" -6, "RMS" 16.
const FactoryPreset bank[] = {
    { "Default", {} },
    { "Mastering - Tight",
      { { thresholdParam, -25 },
        { peakCrestParam, 4 },
        { softKneeParam, 2.5 },
        { attackParam, 7 },
        { releasePeakParam, 60 },
        { releaseRMSParam, 200 },
        { outGainParam, 2 },
        { keyHPFrequencyParam, 200 },
        { keyHPSlopeParam, 4 },
        { keyStereoDiffParam, 40 } } },
    { "Mastering - Smooth",
      { { thresholdParam, -25 },
        { peakCrestParam, 6 },
        { softKneeParam, 4 },
        { attackParam, 7 },
        { releasePeakParam, 60 },
        { releaseRMSParam, 400 },
        { outGainParam, 2 },
        { keyHPFrequencyParam, 100 },
        { keyHPSlopeParam, 6 },
        { keyStereoDiffParam, 0 } } },
    { "Mastering - Warm",
      { { thresholdParam, -25 },
        { peakCrestParam, 4 },
        { softKneeParam, 6 },
        { attackParam, 7 },
        { releasePeakParam, 60 },
        { releaseRMSParam, 400 },
        { outGainParam, 2 },
        { keyHPFrequencyParam, 200 },
        { keyStereoDiffParam, 0 },
        { fdrActiveParam, 1 },
        { fdrTypeParam, 0 },
        { fdrFrequencyParam, 131 },
        { fdrAmountParam, 81 },
        { yingParam, 1 } } },
    { "Mastering - Upward inertia",
      { { thresholdParam, -30 },
        { softKneeParam, 6.7 },
        { attackParam, 2.5 },
        { releasePeakParam, 50 },
        { releaseRMSParam, 502 },
        { inertiaParam, 2 },
        { makeUpParam, 2 },
        { dryWetParam, 100 },
        { keyHPFrequencyParam, 500 } } },
    { "Mastering - Optical illusion",
      { { thresholdParam, -20 },
        { peakCrestParam, 6 },
        { softKneeParam, 8 },
        { attackParam, 5 },
        { releasePeakParam, 50 },
        { releaseRMSParam, 502 },
        { inertiaParam, 1 },
        { makeUpParam, 2 },
        { dryWetParam, 100 },
        { keyHPFrequencyParam, 92 },
        { keyHPSlopeParam, 5.4 },
        { keyStereoDiffParam, 0 },
        { fdrActiveParam, 1 },
        { fdrTypeParam, 1 },
        { fdrFrequencyParam, 110 },
        { fdrAmountParam, 40 },
        { yingParam, 1 },
        { grDispScaleParam, 1 } } },
    { "Mastering - Forward",
      { { thresholdParam, -18 },
        { peakCrestParam, 1 },
        { softKneeParam, 1.5 },
        { ratioParam, 1.7 },
        { attackParam, 12 },
        { releasePeakParam, 70 },
        { releaseRMSParam, 165 },
        { makeUpParam, 1.5 },
        { keyHPFrequencyParam, 90 },
        { fdrTypeParam, 3 },
        { fdrFrequencyParam, 445 },
        { grDispScaleParam, 1 } } },
    { "Mastering - Juicy",
      { { thresholdParam, -24 },
        { ratioParam, 4 },
        { attackParam, 10 },
        { releasePeakParam, 50 },
        { releaseRMSParam, 150 },
        { dryMixParam, -24 },
        { keyHPFrequencyParam, 320 },
        { fdrActiveParam, 1 },
        { fdrTypeParam, 3 },
        { fdrFrequencyParam, 800 },
        { fdrAmountParam, -69 },
        { qualityParam, 2 },
        { grDispScaleParam, 1 } } },
    { "Drum Bus - Deep Control",
      { { thresholdParam, -25 },
        { peakCrestParam, 1 },
        { softKneeParam, 3 },
        { ratioParam, 4 },
        { attackParam, 1 },
        { releasePeakParam, 40 },
        { releaseRMSParam, 200 },
        { outGainParam, 4 },
        { keyHPFrequencyParam, 80 },
        { keyHPSlopeParam, 9 },
        { fdrActiveParam, 1 },
        { fdrFrequencyParam, 1029 },
        { fdrAmountParam, 71 } } },
    { "Drum Bus - Smasher",
      { { thresholdParam, -25 },
        { peakCrestParam, -6 },
        { ratioParam, 4 },
        { attackParam, 0.5 },
        { releasePeakParam, 50 },
        { releaseRMSParam, 200 },
        { outGainParam, 6 },
        { keyHPFrequencyParam, 25 },
        { keyHPSlopeParam, 18 },
        { keyStereoDiffParam, 0 },
        { yangParam, 1 } } },
    { "Drum Bus - Ger:Bra 2014",
      { { thresholdParam, -20 },
        { peakCrestParam, -2 },
        { ratioParam, 7 },
        { attackParam, 0.02 },
        { releasePeakParam, 30 },
        { releaseRMSParam, 2 },
        { outGainParam, 6 },
        { keyHPFrequencyParam, 50 },
        { keyHPSlopeParam, 18 },
        { keyStereoDiffParam, 0 },
        { fdrActiveParam, 1 },
        { fdrTypeParam, 0 },
        { fdrFrequencyParam, 286 },
        { fdrAmountParam, 82 } } },
    { "Vocal Bus - Tight",
      { { thresholdParam, -25 },
        { peakCrestParam, 4 },
        { softKneeParam, 2 },
        { ratioParam, 2.5 },
        { attackParam, 1 },
        { releasePeakParam, 20 },
        { releaseRMSParam, 180 },
        { outGainParam, 3 },
        { keyHPFrequencyParam, 250 },
        { fdrTypeParam, 0 },
        { yingParam, 1 } } },
    { "Vocal Bus - Warm",
      { { thresholdParam, -25 },
        { peakCrestParam, 16 },
        { softKneeParam, 6 },
        { attackParam, 0.02 },
        { releasePeakParam, 20 },
        { releaseRMSParam, 250 },
        { outGainParam, 4 },
        { keyHPFrequencyParam, 200 },
        { keyHPSlopeParam, 5 },
        { keyStereoDiffParam, 80 },
        { fdrActiveParam, 1 },
        { fdrFrequencyParam, 300 },
        { fdrAmountParam, 75 },
        { yingParam, 1 },
        { yangParam, 1 } } },
    { "Vocal Bus - Sibilance control",
      { { thresholdParam, -25 },
        { peakCrestParam, 2 },
        { softKneeParam, 6 },
        { attackParam, 2 },
        { releasePeakParam, 50 },
        { releaseRMSParam, 200 },
        { outGainParam, 2 },
        { keyHPFrequencyParam, 500 },
        { keyStereoDiffParam, 80 },
        { fdrActiveParam, 1 },
        { fdrTypeParam, 3 },
        { fdrFrequencyParam, 4005 },
        { fdrAmountParam, -60 } } },
    { "Creative - Pump up",
      { { thresholdParam, -35 },
        { peakCrestParam, -6 },
        { softKneeParam, 0 },
        { ratioParam, 4 },
        { attackParam, 30 },
        { releasePeakParam, 35 },
        { releaseRMSParam, 30 },
        { dryMixParam, -10 },
        { keyHPFrequencyParam, 110 },
        { keyHPSlopeParam, 4 },
        { keyStereoDiffParam, 60 },
        { yingParam, 1 } } },
    { "Creative - Glue",
      { { thresholdParam, -28 },
        { peakCrestParam, -0.1 },
        { softKneeParam, 4 },
        { ratioParam, 1.8 },
        { attackParam, 30 },
        { releasePeakParam, 40 },
        { releaseRMSParam, 60 },
        { keyHPFrequencyParam, 160 },
        { keyStereoDiffParam, 60 },
        { yingParam, 1 } } },
    { "Creative - Limiter",
      { { thresholdParam, -24 },
        { peakCrestParam, 5 },
        { softKneeParam, 8 },
        { ratioParam, 7 },
        { attackParam, 0.02 },
        { releasePeakParam, 30 },
        { releaseRMSParam, 100 },
        { makeUpParam, 3 },
        { dryMixParam, -7 },
        { outGainParam, -4.4 },
        { keyHPFrequencyParam, 160 },
        { keyHPSlopeParam, 12 },
        { fdrActiveParam, 1 },
        { fdrTypeParam, 3 },
        { fdrFrequencyParam, 1500 },
        { fdrAmountParam, 100 },
        { yingParam, 1 },
        { yangParam, 1 },
        { qualityParam, 2 } } },
    { "Creative - Drama",
      { { thresholdParam, -32 },
        { peakCrestParam, 16 },
        { softKneeParam, 16 },
        { ratioParam, 7 },
        { attackParam, 0.02 },
        { releasePeakParam, 10 },
        { releaseRMSParam, 20 },
        { makeUpParam, 3 },
        { outGainParam, -4.4 },
        { keyHPFrequencyParam, 160 },
        { keyHPSlopeParam, 12 },
        { fdrVisibleParam, 1 },
        { fdrActiveParam, 1 },
        { fdrTypeParam, 3 },
        { fdrFrequencyParam, 1500 },
        { fdrAmountParam, 100 },
        { deltaParam, 1 },
        { qualityParam, 2 } } },
};

// Position in the array is the slot number, and the loops and user slot numbering below are
// written with a literal 18. Adding or removing a preset stops the build here until those places
// are brought into line.
static_assert (std::size (bank) == 18);

// Builds the full value row for a preset by copying "Default" and overwriting the listed indices.
// For "Mastering - Tight" the attack goes from 6 to 7 and the key high-pass frequency from 150 to
// 200, while the stereo link mode is not listed and stays 1. If an index were listed twice, the
// later pair would win.
std::vector<double> expectedValues (const FactoryPreset& preset)
{
    std::vector<double> v (std::begin (defaultPreset), std::end (defaultPreset));

    for (auto& [index, value] : preset.differs)
        v[(size_t) index] = value;

    return v;
}

// GoogleTest constructs a new fixture object for each test, so every test here gets its own newly
// created list and may change parameters without affecting the others.
struct FreshList : ::testing::Test
{
    std::unique_ptr<ParamManager> m = createParameterList();
};
} // namespace

TEST_F (FreshList, FactoryRecordsHoldTheBank)
{
    // Entry and record are paired by position, so two presets swapped in the bank fail just as a
    // wrong value does.
    for (int slot = 0; slot < 18; ++slot)
    {
        const auto& preset = bank[slot];
        // Adds the preset name to any failure in this pass; the value checks below print just the
        // parameter id.
        SCOPED_TRACE (preset.name);
        const auto& working = m->workingRecords[(size_t) slot];
        const auto& stored = m->storedRecords[(size_t) slot];
        const auto expected = expectedValues (preset);

        EXPECT_EQ (working.name, preset.name);
        EXPECT_EQ (stored.name, preset.name);
        // Loaded factory slots count as saved, whereas the user slots checked further down do not.
        // A new list must also show no edits and no partly filled preset.
        EXPECT_TRUE (working.saved);
        EXPECT_FALSE (working.modified);
        EXPECT_FALSE (working.partial);

        for (int i = 0; i < numParameters; ++i)
        {
            const auto id = m->getParam (i).getId();
            // Compares with a tolerance of a few units in the last place, since one side was
            // loaded and the other is a literal such as 6.7 or -0.1. The two checks after it are
            // exact, because defaults and the stored copy must match the working values.
            EXPECT_DOUBLE_EQ (working.values[(size_t) i], expected[(size_t) i]) << id;
            EXPECT_EQ (working.defaults[(size_t) i], working.values[(size_t) i]) << id;
            EXPECT_EQ (stored.values[(size_t) i], working.values[(size_t) i]) << id;
            // The presence flag must be set for each parameter, which agrees with partial being
            // false above.
            EXPECT_TRUE (working.present[(size_t) i]) << id;
        }
    }
}

TEST_F (FreshList, OutOfRangePresetValueIsKeptAndClampedWhenApplied)
{
    // "Drum Bus - Ger:Bra 2014" stores a Release RMS below the parameter's minimum of 20.
    EXPECT_EQ (m->workingRecords[10].values[releaseRMSParam], 2.0);

    // The revert works on the current preset, so slot 10 has to be selected first. It then brings
    // the stored values to the parameters, where 2 becomes the minimum of 20 while the record
    // checked above held the raw 2.
    m->makeCurrent (10);
    m->revertToStoredPreset();

    EXPECT_EQ (m->getParam (releaseRMSParam).getValue(), 20.0);
    // Two in-range values from the same preset show that its other settings arrive unchanged
    // beside the clamped one; choice 0 reads back as "Shelf A".
    EXPECT_EQ (m->getParam (thresholdParam).getValue(), -20.0);
    EXPECT_EQ (m->getParam (fdrTypeParam).getText(), "Shelf A");
}

// Slot 0 must be in effect right after creation: as value, as default, in both A/B records, and as
// the state that a revert restores.
TEST_F (FreshList, HoldsTheDefaultPresetAsValueAndDefault)
{
    struct Effective
    {
        int index;
        double value;
        const char* text;
    };
    // These six are exactly the parameters for which "Default" and the constructors disagree, for
    // example attack 6 against 10. A list that was built but never received the preset would fail
    // on each of them. The texts also pin the display form: one decimal for 6.0, none for 150, and
    // a choice name for the link mode.
    const Effective changed[] = {
        { attackParam, 6.0, "6.0" },     { dryWetParam, 0.0, "0.0" },          { keyHPFrequencyParam, 150.0, "150" },
        { keyHPSlopeParam, 3.0, "3.0" }, { keyStereoDiffParam, 100.0, "100" }, { keyStereoLinkParam, 1.0, "Advanced" },
    };

    for (auto& c : changed)
    {
        const auto& p = m->getParam (c.index);
        EXPECT_EQ (p.getValue(), c.value) << p.getId();
        // The default has to move along with the value. Otherwise resetting a parameter to its
        // default would bring back the constructor's number, such as 10 for attack.
        EXPECT_EQ (p.getDefault(), c.value) << p.getId();
        EXPECT_EQ (p.getText(), juce::String (c.text)) << p.getId();
    }

    for (int i = 0; i < numParameters; ++i)
    {
        const auto& p = m->getParam (i);
        EXPECT_DOUBLE_EQ (p.getValue(), defaultPreset[i]) << p.getId();
        EXPECT_EQ (p.getDefault(), p.getValue()) << p.getId();
        // The normalised value must belong to the new plain value; one left over from construction
        // would differ for the six parameters above.
        EXPECT_EQ (p.getNormalised(), p.toNormalised (p.getValue())) << p.getId();
        // A and B both start as copies of the applied preset, which is why abStatesEqual can be
        // expected to hold below.
        EXPECT_EQ (m->recordA.values[(size_t) i], p.getValue()) << p.getId();
        EXPECT_EQ (m->recordB.values[(size_t) i], p.getValue()) << p.getId();
    }

    EXPECT_EQ (m->currentIndex, 0);
    EXPECT_EQ (m->workingRecords[0].name, "Default");
    // Loading replaces slot names, and this flag reports it. The test on text that does not parse
    // expects the flag to stay false.
    EXPECT_TRUE (m->namesChanged);
    EXPECT_TRUE (m->abStatesEqual());
    EXPECT_FALSE (m->isCurrentPresetModified());

    // The stored "Default" is what a revert returns to.
    m->getParam (attackParam).setValue (true, 100.0);
    // Two parameters are moved whose preset and constructor values differ, so the checks after the
    // revert can tell which of the two came back.
    m->getParam (keyStereoLinkParam).setValue (true, 0.0);
    EXPECT_TRUE (m->isCurrentPresetModified());
    m->revertToStoredPreset();
    // 6.0 is the value from the stored preset; 10.0 here would mean the revert had gone back to
    // the constructor default.
    EXPECT_EQ (m->getParam (attackParam).getValue(), 6.0);
    EXPECT_EQ (m->getParam (keyStereoLinkParam).getValue(), 1.0);
}

// Applying "Default" changes the parameters' own defaults, but the user slots must keep what the
// constructors set. Attack is therefore 10 in these records although the live parameter shows 6.
TEST_F (FreshList, UserSlotsHoldTheConstructorDefaults)
{
    for (int slot = 18; slot < 38; ++slot)
    {
        const auto& working = m->workingRecords[(size_t) slot];
        SCOPED_TRACE (slot);

        // User names count from 1, so slot 18 is USER001 and slot 37 is USER020.
        EXPECT_EQ (working.name, juce::String::formatted ("USER%03d", slot - 17));
        // The load must not mark a user slot as saved when no preset was placed in it.
        EXPECT_FALSE (working.saved);
        EXPECT_FALSE (working.modified);

        for (int i = 0; i < numParameters; ++i)
        {
            EXPECT_EQ (working.values[(size_t) i], constructorDefaults[i]) << m->getParam (i).getId();
            EXPECT_EQ (working.defaults[(size_t) i], constructorDefaults[i]) << m->getParam (i).getId();
            EXPECT_EQ (m->storedRecords[(size_t) slot].values[(size_t) i], constructorDefaults[i]);
        }
    }
}

//==============================================================================
// The reader over a small list with three of the product's ids.
namespace
{
// A store of three parameters, small enough for documents to be written inline. The ids are what
// the reader matches against attribute names, so they must be spelled as in the test documents.
struct SmallStore : ::testing::Test
{
    SmallStore()
    {
        m.setParam (0, std::make_unique<Parameter> ("thresholdParam", "Threshold", "dB", 1, "", 0, -50.0, 0.0, 0.0));
        m.setParam (1, std::make_unique<Parameter> ("attackParam", "Attack", "ms", 2, "", 0, 0.02, 250.0, 10.0));
        m.setParam (2,
                    std::make_unique<DiscreteParameter> (
                        "keyStereoLinkParam", "Stereo Link Mode", "", 0, 1, 0, "Basic|Advanced", 0));
        // Comes after the three setParam calls because the records are filled with those
        // parameters' values. It also gives the slots their initial names, such as "Default",
        // PRST004 and USER002.
        m.nameAndFillRecords();
    }

    // Both helpers read the working record, not the live parameter, so they show a value as it was
    // read, before any clamping.
    double value (int slot, int i) const { return m.workingRecords[(size_t) slot].values[(size_t) i]; }
    juce::String name (int slot) const { return m.workingRecords[(size_t) slot].name; }

    ParamManager m { 3 };
    // Starts at a number that no count can be, so a loader that failed to write its result could
    // not pass the checks for 0 or 6.
    int numRead = -1;
};
} // namespace

TEST_F (SmallStore, PresetsArePlacedByNumberOrByPosition)
{
    // Running numbers start at 1 and map to the slot below: "First" is 1, "Second" 2, "User" uses
    // up 3 although its own number places it elsewhere, so "Bare" is 4 and lands in slot 3.
    // Explicit numbers work alike, " 3xyz" giving slot 2, while 1000 to 1019 map to slots 18 to
    // 37. The deleted entry and the numbers 5000, 0 and -3 are passed over. Element names are
    // matched without regard to case.
    const char* doc =
        "<presets>\r\n"
        "  <other _Name_=\"not a preset\"/>\r\n"
        "  <preset _Name_=\"First\"><VantrellLabs thresholdParam=\"-10.0\"/></preset>\r\n"
        "  <preset _Name_=\"Gone\" _Deleted_=\"yes\"><VantrellLabs thresholdParam=\"-11.0\"/></preset>\r\n"
        "  <PRESET _Name_=\"Second\"><vantrelllabs attackParam=\"20\"/></PRESET>\r\n"
        "  <preset _Name_=\"User\" _No_=\"1000\"><VantrellLabs thresholdParam=\"-12.0\"/></preset>\r\n"
        "  <preset _Name_=\"Far\" _No_=\"5000\" thresholdParam=\"-1\"/>\r\n"
        "  <preset _Name_=\"Zero\" _No_=\"0\" thresholdParam=\"-2\"/>\r\n"
        "  <preset _Name_=\"Negative\" _No_=\" -3\" thresholdParam=\"-3\"/>\r\n"
        "  <preset _Name_=\"Bare\" thresholdParam=\"-13.0\" keyStereoLinkParam=\"advanced\"/>\r\n"
        "  <preset _No_=\" 3xyz\"><VantrellLabs/></preset>\r\n"
        "  <preset _Name_=\"Last user\" _No_=\"1019\"><VantrellLabs keyStereoLinkParam=\"Advanced\"/></preset>\r\n"
        "</presets>\r\n";

    ASSERT_TRUE (FactoryBank::loadPresetDocument (m, doc, numRead));
    // The six are "First", "Second", "User", "Bare", the unnamed preset and "Last user". Entries
    // that were passed over are not counted.
    EXPECT_EQ (numRead, 6);

    // Skipped elements do not advance the running number.
    EXPECT_EQ (name (0), "First");
    EXPECT_EQ (value (0, 0), -10.0);
    EXPECT_EQ (name (1), "Second");
    // "Second" gives no threshold, so it gets the constructor value 0.0 and not the -10 read for
    // the preset before it.
    EXPECT_EQ (value (1, 0), 0.0);
    EXPECT_EQ (value (1, 1), 20.0);
    EXPECT_EQ (name (3), "Bare"); // running number 4, read from the preset itself
    EXPECT_EQ (value (3, 0), -13.0);
    // The document spells the choice as "advanced", so choice names are matched without regard to
    // case as well.
    EXPECT_EQ (value (3, 2), 1.0);
    EXPECT_EQ (name (2), ""); // "_No_" read as atoi, no name
    // A preset with neither a name nor any values still occupies its slot and counts as saved. Its
    // attack of 10.0 comes from the constructor.
    EXPECT_TRUE (m.workingRecords[2].saved);
    EXPECT_EQ (value (2, 1), 10.0);
    EXPECT_EQ (name (18), "User");
    EXPECT_EQ (value (18, 0), -12.0);
    EXPECT_EQ (name (37), "Last user");
    EXPECT_EQ (value (37, 2), 1.0);

    // Untouched slots keep their names and the constructor values.
    EXPECT_EQ (name (4), "PRST004");
    EXPECT_FALSE (m.workingRecords[4].saved);
    EXPECT_EQ (name (19), "USER002");

    // Covers slots that were read and slots that were not: in both cases defaults, working values
    // and stored values agree and nothing is marked as modified.
    for (int slot = 0; slot < 38; ++slot)
    {
        const auto& r = m.workingRecords[(size_t) slot];
        EXPECT_FALSE (r.modified) << slot;
        EXPECT_EQ (r.defaults, r.values) << slot;
        EXPECT_EQ (m.storedRecords[(size_t) slot].values, r.values) << slot;

        // Each passed-over preset carries a threshold that no accepted one uses (those are -10,
        // -12 and -13), so finding one of these numbers shows which entry slipped through.
        for (double skipped : { -1.0, -2.0, -3.0, -11.0 })
            EXPECT_NE (r.values[0], skipped) << "a skipped preset was read into " << slot;
    }

    // Slot 0 is applied as value and default, and copied into A and B.
    EXPECT_TRUE (m.namesChanged);
    EXPECT_EQ (m.getParam (0).getValue(), -10.0);
    EXPECT_EQ (m.getParam (0).getDefault(), -10.0);
    // "First" leaves attack out, so its default stays at the constructor's 10.0 while the
    // threshold default follows the preset.
    EXPECT_EQ (m.getParam (1).getDefault(), 10.0);
    EXPECT_EQ (m.recordA.values[0], -10.0);
    EXPECT_EQ (m.recordB.values[0], -10.0);
}

// Loading is all or nothing for text that is not well formed: the call returns false, the count is
// 0, and names, records and parameters stay as they were built.
TEST_F (SmallStore, TextThatDoesNotParseKeepsTheConstructorState)
{
    const auto factory =
        juce::String::fromUTF8 (VnxBinaryData::factoryPresets_xml, VnxBinaryData::factoryPresets_xmlSize);

    // The third text holds one complete preset and lacks just the closing outer tag, so a reader
    // that stored presets while still parsing would be caught. The later ones cross two tags,
    // leave a quote open, cut the real factory document in half, and mix in control characters.
    const juce::String damaged[] = {
        {},
        "not xml at all",
        "<presets><preset _Name_=\"Open\"><VantrellLabs thresholdParam=\"-10\"/></preset>",
        "<presets><preset _Name_=\"Crossed\"><VantrellLabs thresholdParam=\"-10\"></preset></presets>",
        "<presets><preset _Name_=\"Bad\" thresholdParam=\"-10></preset></presets>",
        factory.substring (0, factory.length() / 2),
        juce::String::fromUTF8 ("\x01\x02<\xc3\xbf\x7f>"),
    };

    for (auto& text : damaged)
    {
        // Limits the label to 60 characters, since half of the factory document would swamp the
        // failure output.
        SCOPED_TRACE (text.substring (0, 60).toStdString());
        // Each text gets its own manager instead of the fixture's, so something wrongly stored by
        // one text cannot show up in the checks for the next.
        ParamManager fresh (3);
        fresh.setParam (0,
                        std::make_unique<Parameter> ("thresholdParam", "Threshold", "dB", 1, "", 0, -50.0, 0.0, 0.0));
        fresh.setParam (1, std::make_unique<Parameter> ("attackParam", "Attack", "ms", 2, "", 0, 0.02, 250.0, 10.0));
        fresh.setParam (2,
                        std::make_unique<DiscreteParameter> (
                            "keyStereoLinkParam", "Stereo Link Mode", "", 0, 1, 0, "Basic|Advanced", 0));
        fresh.nameAndFillRecords();

        EXPECT_FALSE (FactoryBank::loadPresetDocument (fresh, text, numRead));
        EXPECT_EQ (numRead, 0);
        // "Default" here is the name given by nameAndFillRecords, not one read from a document.
        EXPECT_EQ (fresh.workingRecords[0].name, "Default");
        EXPECT_EQ (fresh.workingRecords[1].name, "PRST001");
        EXPECT_FALSE (fresh.namesChanged);

        // The values given to the three constructors above: threshold 0.0, attack 10.0 and link
        // mode 0, which is "Basic".
        const double constructed[] = { 0.0, 10.0, 0.0 };

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (fresh.getParam (i).getValue(), constructed[i]);
            EXPECT_EQ (fresh.getParam (i).getDefault(), constructed[i]);
            EXPECT_EQ (fresh.workingRecords[1].values[(size_t) i], constructed[i]);
            EXPECT_EQ (fresh.recordA.values[(size_t) i], constructed[i]);
        }
    }
}

// A bad attribute does not reject its preset. All three presets are counted, and what must hold is
// that every stored value is finite and every applied value lies within its parameter's range.
TEST_F (SmallStore, UnreadableValuesNeverReachRecordsOrParameters)
{
    // "Odd" has text that is no number, a nan and an unknown choice name. "Huge" has an exponent
    // beyond the range of double, an infinity and an empty choice. "Far out" has readable numbers
    // that lie far outside the ranges.
    const char* doc =
        "<presets>"
        "<preset _Name_=\"Odd\"><VantrellLabs thresholdParam=\"abc\" attackParam=\"nan\" keyStereoLinkParam=\"Sideways\"/></preset>"
        "<preset _Name_=\"Huge\"><VantrellLabs thresholdParam=\"1e999\" attackParam=\"-inf\" keyStereoLinkParam=\"\"/></preset>"
        "<preset _Name_=\"Far out\"><VantrellLabs thresholdParam=\"-5000\" attackParam=\"1e9\" keyStereoLinkParam=\"7\"/></preset>"
        "</presets>";

    ASSERT_TRUE (FactoryBank::loadPresetDocument (m, doc, numRead));
    EXPECT_EQ (numRead, 3);
    EXPECT_EQ (name (0), "Odd");
    EXPECT_EQ (name (2), "Far out");

    // Asks just for finite numbers and leaves open which value replaces an unreadable one. An
    // infinity or nan in a record would later be applied to a parameter by a revert.
    for (int slot = 0; slot < 3; ++slot)
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE (std::isfinite (value (slot, i))) << slot << " " << i;

    // Out-of-range values stay in the record as read; the parameter clamps.
    EXPECT_EQ (value (2, 0), -5000.0);
    // Selecting and then reverting sends the record through the parameters, where the limits
    // apply: -5000 ends at -50, and 1e9 at 250.
    m.makeCurrent (2);
    m.revertToStoredPreset();
    EXPECT_EQ (m.getParam (0).getValue(), -50.0);
    EXPECT_EQ (m.getParam (1).getValue(), 250.0);
    // "7" is no choice name and lies beyond the last index, and the parameter ends on 1, the
    // higher of its two choices.
    EXPECT_EQ (m.getParam (2).getValue(), 1.0);
}
