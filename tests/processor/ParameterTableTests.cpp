/*
 * Checks the built parameter table against a hand-written copy, so that an accidental change to an
 * id, range, text or flag shows up as a failure. The position of a row is its parameter index, so
 * both lists must keep the same order. createParameterList gives a ParamManager, which holds the
 * parameters and the preset slots. Further tests check the scaling laws at known points, the slots
 * of a new manager, and a state written to XML by one manager and read back by another.
 */
#include "processor/ParameterTable.h"
#include "params/ValueLaws.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Short names that keep the rows readable; a row combines them with |, and 0 means no flag.
constexpr juce::uint32 inv = Parameter::inverted, noUndo = Parameter::notUndoable, noRecall = Parameter::notRecalled,
                       noStore = Parameter::notStored, reset = Parameter::inResetGroup, bypass = Parameter::hostBypass;

struct Row
{
    const char* id;
    const char* name;
    const char* type;
    const char* unit;
    int decimals;
    double minimum, maximum, defaultValue;
    const char* minText;
    const char* centreText;
    const char* maxText;
    // Compared as a whole, so an extra flag fails just as a missing one does.
    juce::uint32 flags;
};

// Texts are getTextForValue at the minimum, the centre and the maximum.
const Row rows[] = {
    { "thresholdParam", "Threshold", "Parameter", "dB", 1, -50.0, 0.0, 0.0, "-50.0", "-25.0", "0.0", inv | reset },
    { "peakCrestParam", "Peak Crest", "Parameter", "dB", 1, -6.0, 16.0, 3.0, "Peak", "5.0", "RMS", 0 },
    { "softKneeParam", "Soft Knee", "Parameter", "dB", 1, 0.0, 16.0, 1.0, "0.0", "8.0", "16.0", 0 },
    { "maxGRParam", "Max GR", "Parameter", "dB", 1, 0.1, 30.0, 12.0, "0.1", "15.1", "30.0", 0 },
    { "maxGROnParam", "Max GR Enabled", "DiscreteParameter", "", 0, 0.0, 1.0, 0.0, "Off", "On", "On", 0 },
    { "ratioParam", "Ratio", "RatioParameter", ":1", 1, 1.1, 7.0, 2.0, "1.1", "4.1", "7.0", 0 },
    { "attackParam", "Attack", "PowerTimeParameter", "ms", 2, 0.02, 250.0, 10.0, "0.02", "125", "250", 0 },
    { "releasePeakParam", "Release Peak", "LogTimeParameter", "ms", 2, 10.0, 2000.0, 80.0, "10", "1005", "2000", 0 },
    { "releaseRMSParam", "Release RMS", "LogTimeParameter", "ms", 2, 20.0, 2000.0, 220.0, "20", "1010", "2000", 0 },
    { "inertiaParam", "Inertia", "DiscreteParameter", "", 0, 0.0, 2.0, 0.0, "Off", "Intertia", "Inv Inertia", 0 },
    { "makeUpParam", "Makeup", "SplitDecibelParameter", "dB", 1, -60.0, 18.0, 0.0, "-60.0", "-21.0", "18.0", reset },
    { "dryMixParam", "Dry Mix", "DecibelParameter", "dB", 1, -60.0, 0.0, -60.0, "off", "-30.0", "0.0", reset },
    { "dryWetParam", "Dry Wet", "Parameter", "%", 1, 0.0, 100.0, 100.0, "0.0", "50.0", "100.0", inv | reset },
    { "dryMixModeParam",
      "Dry Mix Mode",
      "DiscreteParameter",
      "",
      0,
      0.0,
      1.0,
      0.0,
      "Dry Mix",
      "Dry Wet",
      "Dry Wet",
      0 },
    { "outGainParam", "Out Gain", "DecibelParameter", "dB", 1, -20.0, 20.0, 0.0, "-20.0", "0.0", "20.0", reset },
    { "keyHPFrequencyParam", "SC HP Freq", "FrequencyParameter", "Hz", 0, 25.0, 500.0, 90.0, "25", "263", "500", 0 },
    { "keyHPSlopeParam", "SC HP Slope", "DecibelParameter", "dB/oct", 1, 0.0, 18.0, 6.0, "Flat", "9.0", "18.0", 0 },
    { "keyStereoDiffParam", "SC Stereo Diff", "Parameter", "%", 0, 0.0, 100.0, 60.0, "0", "50", "100", 0 },
    { "keyStereoLinkParam",
      "Stereo Link Mode",
      "DiscreteParameter",
      "",
      0,
      0.0,
      1.0,
      0.0,
      "Basic",
      "Advanced",
      "Advanced",
      0 },
    { "keyStereoBalanceParam", "SC Stereo Bal", "Parameter", "", 1, -100.0, 100.0, 0.0, "Left", "Center", "Right", 0 },
    { "fdrVisibleParam", "FDR Visible", "BooleanParameter", "", 0, 0.0, 1.0, 0.0, "Off", "On", "On", noUndo },
    { "fdrActiveParam", "FDR Active", "BooleanParameter", "", 0, 0.0, 1.0, 0.0, "Off", "On", "On", 0 },
    { "fdrTypeParam", "FDR Type", "DiscreteParameter", "", 0, 0.0, 4.0, 2.0, "Shelf A", "Bell A", "EL Curve", 0 },
    { "fdrFrequencyParam", "FDR Freq", "FrequencyParameter", "Hz", 0, 50.0, 10000.0, 1000.0, "50", "5000", "10000", 0 },
    { "fdrAmountParam", "FDR Amount", "Parameter", "%", 0, -100.0, 100.0, 0.0, "-100", "0", "100", 0 },
    { "yingParam", "Yin Active", "BooleanParameter", "", 0, 0.0, 1.0, 0.0, "Off", "On", "On", 0 },
    { "yangParam", "Yang Active", "BooleanParameter", "", 0, 0.0, 1.0, 0.0, "Off", "On", "On", 0 },
    { "deltaParam", "Delta", "BooleanParameter", "", 0, 0.0, 1.0, 0.0, "Off", "On", "On", noUndo },
    { "bypassParam", "Bypass", "BooleanParameter", "", 0, 0.0, 1.0, 0.0, "Off", "On", "On", noUndo },
    { "equalLoudParam", "Equal loud.", "BooleanParameter", "", 0, 0.0, 1.0, 0.0, "Off", "On", "On", noUndo | noStore },
    { "qualityParam", "Quality", "DiscreteParameter", "", 0, 0.0, 3.0, 1.0, "Eco", "Insane", "Live", noRecall },
    { "modeParam", "Mode", "DiscreteParameter", "", 0, 0.0, 5.0, 1.0, "Mono", "Diff", "Right", 0 },
    { "grDispScaleParam", "GR Disp Scale", "DiscreteParameter", "", 0, 0.0, 6.0, 0.0, "0", "3", "6", noUndo },
    { "grDispModeParam",
      "GR Disp Mode",
      "DiscreteParameter",
      "",
      0,
      0.0,
      1.0,
      0.0,
      "Gain Reduction",
      "Total Gain",
      "Total Gain",
      noUndo },
    { "sidechainModeParam",
      "Sidechain Mode",
      "DiscreteParameter",
      "",
      0,
      0.0,
      1.0,
      0.0,
      "INT SC",
      "EXT SC",
      "EXT SC",
      0 },
    { "MasterBypass",
      "MasterBypass",
      "BooleanParameter",
      "",
      0,
      0.0,
      1.0,
      0.0,
      "Off",
      "On",
      "On",
      noUndo | noStore | bypass },
};

// The loops below use one index for both lists. A parameter added without its row stops the build
// here, while a wrong order shows up in the id check at run time.
static_assert (std::size (rows) == ParameterTable::numParameters);

struct ParameterTableTest : ::testing::Test
{
    // The test framework makes a new fixture object for each test, so changes to this manager do
    // not reach the next test.
    std::unique_ptr<ParamManager> m = ParameterTable::createParameterList();
};
} // namespace

TEST_F (ParameterTableTest, EveryRowHasItsIdNameLawRangeDefaultTextsAndFlags)
{
    // An assertion rather than an expectation, because the loop would otherwise go on with a list
    // of the wrong length.
    ASSERT_EQ (m->size(), 36);

    for (int i = 0; i < 36; ++i)
    {
        const auto& r = rows[i];
        const auto& p = m->getParam (i);
        SCOPED_TRACE (r.id);

        EXPECT_EQ (p.getId(), r.id);
        EXPECT_FALSE (p.hasAltId());
        EXPECT_EQ (p.getName(), r.name);
        EXPECT_EQ (p.getTypeName(), r.type);
        EXPECT_EQ (p.getUnit(), r.unit);
        EXPECT_EQ (p.getDecimals(), r.decimals);
        EXPECT_DOUBLE_EQ (p.getMinimum(), r.minimum);
        EXPECT_DOUBLE_EQ (p.getMaximum(), r.maximum);
        // The constructor default, as the empty user slots keep it (the live
        // value and default come from the factory "Default" preset).
        EXPECT_DOUBLE_EQ (m->storedRecords[18].values[(size_t) i], r.defaultValue);
        EXPECT_EQ (p.getTextForValue (p.getMinimum()), r.minText);
        // The centre is the middle of the value range, not of the knob's travel. Attack gives
        // (0.02 + 250) / 2 = 125.01, shown as "125", although half travel is about 15.6 ms. An
        // on/off parameter has its centre at 0.5, which reads as "On".
        EXPECT_EQ (p.getTextForValue (p.getCentre()), r.centreText);
        EXPECT_EQ (p.getTextForValue (p.getMaximum()), r.maxText);
        EXPECT_EQ (p.getFlags(), r.flags);
    }
}

TEST_F (ParameterTableTest, LawSettingsAndTextsThatMustMatchExactly)
{
    using namespace ParameterTable;

    // Ratio unit without a blank; makeup split at 0 dB; attack exponent 4.
    EXPECT_EQ (m->getParam (ratioParam).getTextWithUnitForValue (2.0), "2.0:1");
    // On a straight scale from -60 to 18, 0 dB would sit at 60 / 78 = 0.769; the split law puts it
    // at the middle of the travel.
    EXPECT_FLOAT_EQ (m->getParam (makeUpParam).getNormalised(), 0.5f);
    // 0.02 + 249.98 * 0.5^4 = 0.02 + 15.62375 = 15.64375. The next line goes the other way with
    // the fourth root: (9.98 / 249.98)^(1/4) = 0.446999.
    EXPECT_NEAR (m->getParam (attackParam).toReal (0.5f), 15.64375, 1e-9);
    EXPECT_NEAR (m->getParam (attackParam).toNormalised (10.0), 0.446999, 1e-6);
    // A logarithmic law: ln (80 / 10) / ln (2000 / 10) = 2.0794 / 5.2983 = 0.392472.
    EXPECT_NEAR (m->getParam (releasePeakParam).getNormalised(), 0.392472, 1e-6);
    // Frequency follows the same kind of law: ln (90 / 25) / ln (500 / 25) = 0.427586.
    EXPECT_NEAR (m->getParam (keyHPFrequencyParam).toNormalised (90.0), 0.427586, 1e-6);

    // Choice and special texts read back without regard to case.
    double v = 0.0;
    EXPECT_TRUE (m->getParam (inertiaParam).parseValue ("intertia", v));
    EXPECT_EQ (v, 1.0);
    // Special texts stand for an end of the range, so "rms" must give the maximum, 16, and "OFF"
    // below the minimum, -60.
    EXPECT_TRUE (m->getParam (peakCrestParam).parseValue ("rms", v));
    EXPECT_EQ (v, 16.0);
    EXPECT_TRUE (m->getParam (dryMixParam).parseValue ("OFF", v));
    EXPECT_EQ (v, -60.0);

    for (int s = 0; s <= 6; ++s)
        EXPECT_EQ (m->getParam (grDispScaleParam).getTextForValue (s), juce::String (s));

    // Only MasterBypass is the host's bypass switch.
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ ((m->getParam (i).getFlags() & Parameter::hostBypass) != 0, i == MasterBypass) << i;
}

TEST_F (ParameterTableTest, ContinuousParametersHaveDefaultSnapLists)
{
    // Indices into the table, in the order of the rows. A parameter inserted in the middle shifts
    // every later number here.
    const std::set<int> continuous { 0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 14, 15, 16, 17, 19, 23, 24 };

    for (int i = 0; i < 36; ++i)
    {
        const auto& p = m->getParam (i);
        // Zero steps marks a continuous parameter. The two checks together demand that a parameter
        // has either steps or a snap list, not both and not neither.
        EXPECT_EQ (p.getNumSteps() == 0, continuous.count (i) == 1) << p.getId();
        EXPECT_EQ (p.getSnapValues().isEmpty(), continuous.count (i) == 0) << p.getId();
    }

    // Default list of a linear 0..100 parameter with 1 decimal: steps of 10 (inverted: from the maximum).
    EXPECT_EQ (m->getParam (ParameterTable::softKneeParam).getSnapValues().getFirst(), 0.0);
    EXPECT_EQ (m->getParam (ParameterTable::softKneeParam).getSnapValues().getLast(), 16.0);
}

TEST_F (ParameterTableTest, PresetRecordsHoldTheConstructorValues)
{
    // 18 factory slots and 20 user slots: slot 18 is USER001, and slot 37 is USER020 because 37 -
    // 18 + 1 = 20.
    EXPECT_EQ (m->getNumSlots(), 38);
    EXPECT_EQ (m->numFactory, 18);
    EXPECT_EQ (m->currentIndex, 0);
    EXPECT_TRUE (m->abLinked);
    EXPECT_FALSE (m->bActive);
    EXPECT_TRUE (m->presetChanged);
    EXPECT_EQ (m->workingRecords[0].name, "Default");
    EXPECT_EQ (m->workingRecords[1].name, "Mastering - Tight");
    EXPECT_EQ (m->workingRecords[18].name, "USER001");
    EXPECT_EQ (m->workingRecords[37].name, "USER020");

    // The first and the last user slot, which no factory preset has filled, so the values in them
    // come from the parameters' constructors.
    for (int slot : { 18, 37 })
        for (int i = 0; i < 36; ++i)
        {
            EXPECT_EQ (m->workingRecords[(size_t) slot].values[(size_t) i], rows[i].defaultValue) << slot << " " << i;
            EXPECT_EQ (m->storedRecords[(size_t) slot].defaults[(size_t) i], rows[i].defaultValue);
        }

    EXPECT_FALSE (m->workingRecords[18].saved);
    // Both comparisons must start out clean; a new manager would otherwise report an edit that
    // nobody made.
    EXPECT_TRUE (m->abStatesEqual());
    EXPECT_FALSE (m->isCurrentPresetModified());
}

TEST_F (ParameterTableTest, StateElementRoundTripForEveryParameter)
{
    // A second manager reads the state, so a value cannot come back right just because the writer
    // still holds it.
    auto other = ParameterTable::createParameterList();

    // Positions across the travel of every parameter; the text read back must
    // give the same text again, and the logical numbers the exact value.
    for (float pos : { 0.0f, 0.13f, 0.5f, 0.77f, 1.0f })
    {
        StateRecord r (36);

        for (int i = 0; i < 36; ++i)
            r.values[(size_t) i] = m->getParam (i).toReal (pos);

        juce::XmlElement e ("VNXBrevastoCE");
        // This also writes the logical child that the second half of the loop reads.
        m->stateRecordToXml (r, e, true);
        EXPECT_FALSE (e.hasAttribute ("MasterBypass"));
        EXPECT_FALSE (e.hasAttribute ("equalLoudParam"));
        // 36 parameters less the two with notStored, MasterBypass and equalLoudParam.
        EXPECT_EQ (e.getNumAttributes(), 34);

        // Goes through real XML text, so that the formatting and parsing of numbers are tested
        // along with the element.
        auto parsed = juce::XmlDocument::parse (e.toString (juce::XmlElement::TextFormat().singleLine()));
        ASSERT_NE (parsed, nullptr);

        StateRecord back (36);
        other->xmlToStateRecord (back, *parsed);

        for (int i = 0; i < 36; ++i)
        {
            const auto& p = m->getParam (i);

            // Nothing was written for these, so there is no value to compare.
            if ((p.getFlags() & Parameter::notStored) != 0)
                continue;

            // Texts are compared, not numbers: 2.08 comes back from its text as 2.1, which is a
            // different number but shows the same text.
            EXPECT_EQ (p.getTextForValue (back.values[(size_t) i]), p.getTextForValue (r.values[(size_t) i]))
                << p.getId() << " at " << pos;
        }

        // Without the texts, the logical child gives every value back exactly.
        for (int i = 0; i < 36; ++i)
            parsed->removeAttribute (m->getParam (i).getId());

        StateRecord exact (36);
        other->xmlToStateRecord (exact, *parsed);

        for (int i = 0; i < 36; ++i)
        {
            if ((m->getParam (i).getFlags() & Parameter::notStored) == 0)
            {
                // Exact equality is meant here: 2.08 must come back as 2.08, so a tolerance would
                // hide a loss of digits.
                EXPECT_EQ (exact.values[(size_t) i], r.values[(size_t) i]) << m->getParam (i).getId() << " at " << pos;
            }
        }
    }
}
