/*
 * Checks how each kind of parameter writes its value as text and reads text back, with and without
 * units. Two tables drive the work: textRows maps values to texts, parseRows maps texts to values,
 * and each row builds a fresh parameter through its factory. Further tests reuse the tables to
 * show that a refused text changes nothing, that texts settle after one round trip, and that a
 * decimal-comma locale has no effect on the results.
 */
#include "TestSupport.h"

#include <clocale>
#include <functional>

namespace
{
using Factory = std::function<std::unique_ptr<Parameter>()>;

Factory dbOff = []
{ return std::make_unique<DecibelParameter> ("dryMixParam", "Dry Mix", "dB", 1, "off", 0, -60.0, 0.0, -60.0); };
Factory balance = []
{
    return std::make_unique<Parameter> ("keyStereoBalanceParam", "", "", 1, "Left|Center|Right", 0, -100.0, 100.0, 0.0);
};
Factory percent = []
{ return std::make_unique<Parameter> ("keyStereoDiffParam", "", "%", 0, "", 0, 0.0, 100.0, 60.0); };
Factory peakCrest = []
{ return std::make_unique<Parameter> ("peakCrestParam", "", "dB", 1, "Peak|RMS", 0, -6.0, 16.0, 3.0); };
Factory slope = []
{ return std::make_unique<DecibelParameter> ("keyHPSlopeParam", "", "dB/oct", 1, "Flat|", 0, 0.0, 18.0, 6.0); };
Factory attack = []
{ return std::make_unique<PowerTimeParameter> ("attackParam", "Attack", "", 0.02, 250.0, 10.0, 4.0); };
Factory release = [] { return std::make_unique<LogTimeParameter> ("releasePeakParam", "", "", 10.0, 80.0); };
Factory time1000 = [] { return std::make_unique<TimeParameter> ("t", "", "", 0.0, 1000.0, 10.0); };
Factory ratio = [] { return std::make_unique<RatioParameter> ("ratioParam", "Ratio", 1.1); };
// The maximum of 5.0 is passed on purpose: a switch keeps to 0..1 whatever range it is given.
Factory onOff = []
{ return std::make_unique<BooleanParameter> ("fdrActiveParam", "", "", 0, "Off|On", 0, 0.0, 5.0, 0.0); };
Factory fdrType = []
{
    return std::make_unique<DiscreteParameter> (
        "fdrTypeParam", "", "", 0, 4, 2, "Shelf A|Shelf B|Bell A|Bell B|EL Curve", 0);
};
Factory scale = [] { return std::make_unique<DiscreteParameter> ("grDispScaleParam", "", "", 0, 6, 0, "", 0); };
Factory fdrFreq = []
{ return std::make_unique<FrequencyParameter> ("fdrFrequencyParam", "", "", 50.0, 10000.0, 1000.0); };
// The 500 Hz maximum matters to the "freq stays Hz" row: 20 taken as kHz would be 20000, far out
// of range, so it has to stay 20.
Factory keyFreq = []
{ return std::make_unique<FrequencyParameter> ("keyHPFrequencyParam", "", "", 25.0, 500.0, 90.0); };

// One value with its two expected texts. The round trip test uses only the value and checks the
// texts against each other.
struct TextRow
{
    const char* what;
    Factory* make;
    double value;
    const char* text;
    const char* withUnit;
};

// Special texts need the exact end of the range: -60.0 gives "off", while -59.96 only rounds to
// "-60.0". Decimals and units are likewise chosen from the value before rounding: 9.99 ms gives
// "10.0" but 10.0 gives "10", and 2500 Hz stays in Hz while 2500.4 turns into "2.5 kHz". Above
// that point the plain text is rounded to hundreds too, so 3456 gives "3500".
const TextRow textRows[] = {
    { "dB minimum", &dbOff, -60.0, "off", "off" },
    { "dB near minimum", &dbOff, -59.96, "-60.0", "-60.0 dB" },
    { "dB", &dbOff, -12.34, "-12.3", "-12.3 dB" },
    { "balance left", &balance, -100.0, "Left", "Left" },
    { "balance centre", &balance, 0.0, "Center", "Center" },
    { "balance right", &balance, 100.0, "Right", "Right" },
    { "balance number", &balance, 50.0, "50.0", "50.0" },
    { "percent rounds up", &percent, 59.5, "60", "60 %" },
    { "percent below", &percent, -0.5, "0", "0 %" },
    { "peak crest min", &peakCrest, -6.0, "Peak", "Peak" },
    { "peak crest max", &peakCrest, 16.0, "RMS", "RMS" },
    { "slope flat", &slope, 0.0, "Flat", "Flat" },
    { "slope max no text", &slope, 18.0, "18.0", "18.0 dB/oct" },
    { "attack min", &attack, 0.02, "0.02", "0.02 ms" },
    { "attack 9.99", &attack, 9.99, "10.0", "10.0 ms" },
    { "attack 10", &attack, 10.0, "10", "10 ms" },
    { "attack max", &attack, 250.0, "250", "250 ms" },
    { "time 5", &time1000, 5.0, "5.0", "5.0 ms" },
    { "release 80", &release, 80.0, "80", "80 ms" },
    { "release 500", &release, 500.0, "500", "500 ms" },
    { "release 501", &release, 501.0, "501", "0.5 sec" },
    { "release 550", &release, 550.0, "550", "0.6 sec" },
    { "release 600", &release, 600.0, "600", "0.6 sec" },
    { "release 2000", &release, 2000.0, "2000", "2.0 sec" },
    { "ratio", &ratio, 2.0, "2.0", "2.0:1" },
    { "ratio max", &ratio, 7.0, "7.0", "7.0:1" },
    { "bool below half", &onOff, 0.49, "Off", "Off" },
    { "bool half", &onOff, 0.5, "On", "On" },
    { "choice rounds down", &fdrType, 2.4, "Bell A", "Bell A" },
    { "choice rounds up", &fdrType, 2.5, "Bell B", "Bell B" },
    { "choice outside", &fdrType, 5.0, "", "" },
    { "no choice names", &scale, 2.6, "3", "3" },
    { "freq 90", &keyFreq, 90.0, "90", "90 Hz" },
    { "freq 1234.5", &fdrFreq, 1234.5, "1235", "1235 Hz" },
    { "freq 2500", &fdrFreq, 2500.0, "2500", "2500 Hz" },
    { "freq 2500.4", &fdrFreq, 2500.4, "2500", "2.5 kHz" },
    { "freq 2549", &fdrFreq, 2549.0, "2500", "2.5 kHz" },
    { "freq 3456", &fdrFreq, 3456.0, "3500", "3.5 kHz" },
    { "freq 10000", &fdrFreq, 10000.0, "10000", "10.0 kHz" },
};

// One text to read. withUnit selects parseValueWithUnit, which also guesses the unit of small bare
// numbers: "2" on the 50..10000 Hz parameter gives 2000 there but 2 through parseValue. For times,
// parseValue needs a separate token, so "2 SEC" gives 2000 ms and "2sec" gives 2.
struct ParseRow
{
    const char* what;
    Factory* make;
    bool withUnit;
    const char* text;
    bool ok;
    double value;
};

// A failed parse gives the current value (the constructor default here).
const ParseRow parseRows[] = {
    { "comma decimal", &dbOff, false, "-12,5 dB", true, -12.5 },
    { "unit glued", &dbOff, false, "-12dB", true, -12.0 },
    { "leading blanks", &dbOff, false, "  -3", true, -3.0 },
    { "special ignores case", &dbOff, false, "OFF", true, -60.0 },
    { "max text", &peakCrest, false, "rms", true, 16.0 },
    { "min text", &peakCrest, false, "peak", true, -6.0 },
    { "centre text", &balance, false, "center", true, 0.0 },
    { "empty", &balance, false, "", false, 0.0 },
    { "garbage", &balance, false, "abc", false, 0.0 },
    { "out of range kept", &percent, false, "250", true, 250.0 },
    { "seconds token", &time1000, false, "0,5 s", true, 500.0 },
    { "SEC token", &time1000, false, "2 SEC", true, 2000.0 },
    { "other token is ms", &time1000, false, "2 ms", true, 2.0 },
    { "glued sec is ms", &time1000, false, "2sec", true, 2.0 },
    { "small bare is sec", &release, true, "2sec", true, 2000.0 },
    { "too big stays", &release, true, "3000", true, 3000.0 },
    { "time garbage", &time1000, false, "x", false, 10.0 },
    { "ratio with :1", &ratio, false, "4:1", true, 4.0 },
    { "ratio comma", &ratio, false, "4,5", true, 4.5 },
    { "ratio clamps high", &ratio, false, "10", true, 7.0 },
    { "ratio clamps low", &ratio, false, "1:1", true, 1.1 },
    { "ratio 7:1", &ratio, true, "7:1", true, 7.0 },
    { "ratio below min", &ratio, false, "0.5", true, 1.1 },
    { "ratio garbage", &ratio, false, "abc", false, 2.0 },
    { "bool name", &onOff, false, "on", true, 1.0 },
    { "bool NAME", &onOff, false, "ON", true, 1.0 },
    { "bool comma number", &onOff, false, "0,7", true, 0.7 },
    { "choice name", &fdrType, false, "Bell A", true, 2.0 },
    { "choice any case", &fdrType, false, "bell a", true, 2.0 },
    { "choice number", &fdrType, false, "2", true, 2.0 },
    { "choice no comma", &fdrType, false, "2,5", true, 2.0 },
    { "choice garbage", &fdrType, false, "x", false, 2.0 },
    { "freq k", &fdrFreq, false, "1.5k", true, 1500.0 },
    { "freq kHz comma", &fdrFreq, false, "1,5 kHz", true, 1500.0 },
    { "freq K", &fdrFreq, false, "2K", true, 2000.0 },
    { "freq bare small unit", &fdrFreq, true, "2", true, 2000.0 },
    { "freq bare small", &fdrFreq, false, "2", true, 2.0 },
    { "freq stays Hz", &keyFreq, true, "20", true, 20.0 },
    { "freq garbage", &fdrFreq, false, "abc", false, 1000.0 },
};
} // namespace

TEST (ParameterTexts, ValueTextsWithAndWithoutUnit)
{
    for (auto& r : textRows)
    {
        auto p = (*r.make)();
        EXPECT_EQ (p->getTextForValue (r.value), r.text) << r.what;
        EXPECT_EQ (p->getTextWithUnitForValue (r.value), r.withUnit) << r.what;
    }
}

TEST (ParameterTexts, Parsing)
{
    for (auto& r : parseRows)
    {
        auto p = (*r.make)();
        // A start value that no row expects. It shows that a failed parse still writes the
        // parameter's current value to out instead of leaving it alone.
        double out = -12345.0;
        const bool ok = r.withUnit ? p->parseValueWithUnit (r.text, out) : p->parseValue (r.text, out);
        EXPECT_EQ (ok, r.ok) << r.what;
        EXPECT_NEAR (out, r.value, 1e-9) << r.what;
    }
}

TEST (ParameterTexts, FailedParseLeavesParameterAndFlagsUnchanged)
{
    for (auto& r : parseRows)
    {
        // Only the refused texts matter here; accepted ones are meant to change the value.
        if (r.ok)
            continue;

        auto p = (*r.make)();
        const auto value = p->getValue();
        // The position is compared as well as the value, since a refused text may move neither.
        const auto position = p->getNormalised();
        EXPECT_FALSE (p->setFromText (r.text)) << r.what;
        EXPECT_EQ (p->getValue(), value) << r.what;
        EXPECT_EQ (p->getNormalised(), position) << r.what;
        // The parameter is new and has had no other change, so any flag here would come from the
        // refused text.
        EXPECT_EQ (p->getChangeFlags(), 0u) << r.what;
    }
}

// Uses three parameters: p writes the first text, q reads it and writes the settled text, and
// again must reproduce both that text and q's value. For example, -59.96 dB is written as "-60.0",
// which q reads as the minimum and writes as "off"; from then on "off" stays "off".
TEST (ParameterTexts, TextRoundTripThroughCurrentValue)
{
    // Values travel as texts: after one trip through its text a value keeps
    // its text (a value just above a special-text minimum may round onto it once).
    for (auto& r : textRows)
    {
        auto p = (*r.make)();
        p->setValue (true, r.value);
        const auto text = p->getText();

        // An empty text cannot make the trip, because parsing refuses it.
        if (text.isEmpty())
            continue;

        auto q = (*r.make)();
        ASSERT_TRUE (q->setFromText (text)) << r.what << ": " << text;
        const auto settled = q->getText();

        auto again = (*r.make)();
        ASSERT_TRUE (again->setFromText (settled)) << r.what << ": " << settled;
        EXPECT_EQ (again->getText(), settled) << r.what;
        // Exact equality is right here, because both values were read from texts that stand for
        // the same setting.
        EXPECT_EQ (again->getValue(), q->getValue()) << r.what;
    }
}

TEST (ParameterTexts, GetBoolValueOfStoredFraction)
{
    // Whatever range and decimals it is given, a switch is 0..1 with 0 decimals.
    BooleanParameter p ("fdrActiveParam", "", "", 2, "Off|On", 0, 0.0, 5.0, 0.0);
    EXPECT_EQ (p.getMaximum(), 1.0);
    EXPECT_EQ (p.getDecimals(), 0);
    ASSERT_TRUE (p.setFromText ("0,7"));
    // The fraction itself is kept. Only getBoolValue and getProcessValue turn it into a switch
    // state, which is on from 0.5 upwards.
    EXPECT_NEAR (p.getValue(), 0.7, 1e-6);
    EXPECT_TRUE (p.getBoolValue());
    EXPECT_EQ (p.getProcessValue(), 1.0);
}

//==============================================================================
namespace
{
// Builds a decimal-comma locale into a temporary folder (glibc reads LOCPATH
// on every setlocale call). Empty string when the machine cannot make one.
juce::String makeCommaLocale (const juce::File& folder)
{
    // The directory carries the locale's name because glibc looks for that name below LOCPATH.
    const auto out = folder.getChildFile ("de_DE.UTF-8");
    juce::ChildProcess proc;

    // Fails when localedef is not installed, in which case the test is skipped.
    if (! proc.start (juce::StringArray { "localedef", "-i", "de_DE", "-f", "UTF-8", out.getFullPathName() }))
        return {};

    proc.waitForProcessToFinish (60000);

    // Success is judged by the output directory, not by the exit code or by whether the wait ran
    // out.
    if (! out.isDirectory())
        return {};

    // Stays set for the whole process until ScopedNumericLocale's destructor removes it, so a
    // caller that gets a name must create that object next.
    setenv ("LOCPATH", folder.getFullPathName().toRawUTF8(), 1);
    return "de_DE.UTF-8";
}

// Switches every locale category for one scope. Check ok before relying on the switch; the
// destructor restores the old locale either way.
struct ScopedNumericLocale
{
    explicit ScopedNumericLocale (const char* name)
    {
        // With a null name setlocale only reports the current locale. The result is copied into a
        // string because the next setlocale call may overwrite the buffer it points to.
        old = std::setlocale (LC_ALL, nullptr);
        ok = std::setlocale (LC_ALL, name) != nullptr;
    }

    ~ScopedNumericLocale()
    {
        std::setlocale (LC_ALL, old.c_str());
        unsetenv ("LOCPATH");
    }

    std::string old;
    bool ok = false;
};
} // namespace

TEST (ParameterTexts, NumberTextsIgnoreTheProcessLocale)
{
    // Declared before the locale object and so destroyed after it: the old locale is back in force
    // before the folder with the locale files is deleted.
    TempDataFolder temp;
    const auto name = makeCommaLocale (temp.root);

    if (name.isEmpty())
        GTEST_SKIP() << "no decimal-comma locale can be made here";

    ScopedNumericLocale locale (name.toRawUTF8());

    if (! locale.ok)
        GTEST_SKIP() << "setlocale refused " << name;

    // snprintf follows the process locale, so "1,5" proves that the switch took effect. Without
    // this check the rest could pass under a decimal-point locale and prove nothing.
    char buffer[32];
    std::snprintf (buffer, sizeof (buffer), "%.1f", 1.5);
    ASSERT_STREQ (buffer, "1,5") << "the locale is not in force";

    // The same tables must give the same results as in the default locale, including the rows that
    // read a comma as the decimal sign.
    for (auto& r : textRows)
    {
        auto p = (*r.make)();
        EXPECT_EQ (p->getTextForValue (r.value), r.text) << r.what;
        EXPECT_EQ (p->getTextWithUnitForValue (r.value), r.withUnit) << r.what;
    }

    for (auto& r : parseRows)
    {
        auto p = (*r.make)();
        double out = 0.0;
        const bool ok = r.withUnit ? p->parseValueWithUnit (r.text, out) : p->parseValue (r.text, out);
        EXPECT_EQ (ok, r.ok) << r.what;
        EXPECT_NEAR (out, r.value, 1e-9) << r.what;
    }

    // Dots still read as decimal points, and step lists keep their values.
    auto p = dbOff();
    double out = 0.0;
    EXPECT_TRUE (p->parseValue ("-12.5", out));
    EXPECT_EQ (out, -12.5);
    // The L suffix steps by value on this dB law, so 0.5 from -1.5 to 0 gives exactly four points.
    ASSERT_TRUE (p->setSnapList (":-1.5:0:0.5L"));
    EXPECT_EQ (p->getSnapValues(), (juce::Array<double> { -1.5, -1.0, -0.5, 0.0 }));
    // The comma separates list entries, so a number written as "-1,5" would read back as two
    // entries.
    EXPECT_EQ (p->getSnapListText(), "-1.5,-1.0,-0.5,0.0");
}
