/*
 * Tests single parameters apart from any list or file: ids and texts, full and limited ranges,
 * change flags, rounding, step sizes, and how odd input is held off. A value can be set as a real
 * number, as a position from 0 to 1 or as text, and the tests often set one form and read another
 * to pin down the conversion. Changes raise flags that stay set until a consumer clears them, so a
 * test that expects none either starts with a new parameter or clears them all first.
 */
#include "TestSupport.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
} // namespace

// The first bar ends the id and all that follows is the alternative id, further bars included:
// "a|b|c" gives "a" and "b|c". A parameter made without a name shows the whole id text, bar and
// all.
TEST (ParameterModel, IdentifierSplitsAtFirstBar)
{
    struct Row
    {
        const char* idText;
        const char* name;
        const char* id;
        const char* altId;
        const char* expectedName;
    };
    const Row rows[] = {
        { "thresholdParam", "Threshold", "thresholdParam", "", "Threshold" },
        { "newId|oldId", "", "newId", "oldId", "newId|oldId" },
        { "|alt", "", "", "alt", "|alt" },
        { "a|b|c", "N", "a", "b|c", "N" },
    };

    for (auto& r : rows)
    {
        Parameter p (r.idText, r.name, "", 1, "", 0, 0.0, 1.0, 0.0);
        EXPECT_EQ (p.getId(), r.id) << r.idText;
        EXPECT_EQ (p.getAltId(), r.altId) << r.idText;
        EXPECT_EQ (p.hasAltId(), juce::String (r.altId).isNotEmpty()) << r.idText;
        EXPECT_EQ (p.getName(), r.expectedName) << r.idText;
        EXPECT_EQ (p.getTypeName(), "Parameter");
    }
}

// The default is kept as given, 15 in a range of 0 to 10, while the value that starts from it
// reads as 10 and sits at position 1. Construction raises no change flags.
TEST (ParameterModel, DefaultOutsideRangeIsKeptButValueIsClamped)
{
    Parameter p ("p", "", "", 1, "", 0, 0.0, 10.0, 15.0);
    EXPECT_EQ (p.getDefault(), 15.0);
    EXPECT_EQ (p.getResetValue(), 15.0);
    EXPECT_EQ (p.getValue(), 10.0);
    EXPECT_FLOAT_EQ (p.getNormalised(), 1.0f);
    EXPECT_EQ (p.getChangeFlags(), 0u);
}

// The number of tokens decides where they go: one is the minimum, two are minimum and maximum,
// three put the centre between them. Four fill none of the three but stay in the token list.
// "Flat|" counts as two tokens, with no text for the maximum.
TEST (ParameterModel, SpecialTextTokenCountsFillMinimumCentreMaximum)
{
    struct Row
    {
        const char* texts;
        const char* mn;
        const char* centre;
        const char* mx;
        int tokens;
    };
    const Row rows[] = {
        { "off", "off", "", "", 1 },    { "Peak|RMS", "Peak", "", "RMS", 2 },
        { "Flat|", "Flat", "", "", 2 }, { "Left|Center|Right", "Left", "Center", "Right", 3 },
        { "a|b|c|d", "", "", "", 4 },   { "", "", "", "", 0 },
    };

    for (auto& r : rows)
    {
        Parameter p ("p", "", "", 1, r.texts, 0, -1.0, 1.0, 0.0);
        EXPECT_EQ (p.getMinimumText(), r.mn) << r.texts;
        EXPECT_EQ (p.getCentreText(), r.centre) << r.texts;
        EXPECT_EQ (p.getMaximumText(), r.mx) << r.texts;
        EXPECT_EQ (p.getSpecialTexts().size(), r.tokens) << r.texts;
    }
}

TEST (ParameterModel, InvertedLinearLawRunsFromMaximumAndClampsInsideLimitedRange)
{
    Parameter p ("thresholdParam", "Threshold", "dB", 1, "", Parameter::inverted, -50.0, 0.0, 0.0);
    EXPECT_EQ (p.toReal (0.0f), 0.0);
    EXPECT_EQ (p.toReal (1.0f), -50.0);
    // Measured down from the maximum: -10 lies 10 below 0 in a span of 50, which gives 0.2.
    EXPECT_FLOAT_EQ (p.toNormalised (-10.0), 0.2f);
    EXPECT_FLOAT_EQ (p.getNormalised(), 0.0f);

    // The value stood at 0, above the new upper limit of -10, so it has to move, and the move is
    // reported to the consumers along with the new limits.
    p.setLimitedRange (-40.0, -10.0, -20.0, 1);
    EXPECT_TRUE (p.hasChangeFlags (Parameter::limitedRangeChanged));
    EXPECT_TRUE (p.hasChangeFlags (Parameter::changedForDsp)); // value moved from 0 to -10
    EXPECT_EQ (p.getValue(), -10.0);
    EXPECT_FLOAT_EQ (p.getNormalised(), p.toNormalised (-10.0));

    // Position 1 stands for -50 in the full range. The limit holds the value at -40, and the
    // stored position follows it to 0.8, still measured on the full range.
    p.setNormalised (true, Parameter::allConsumers, 1.0f);
    EXPECT_EQ (p.getValue(), -40.0);
    EXPECT_FLOAT_EQ (p.getNormalised(), p.toNormalised (-40.0));
}

// An unforced set reports a change only when the value differs; a forced one reports to each
// consumer regardless. The flags are separate bits, so one consumer clearing its own does not hide
// the change from the others.
TEST (ParameterModel, ChangeFlagsPerConsumer)
{
    DiscreteParameter d ("modeParam", "Mode", "", 0, 5, 1, "Mono|Stereo|Sum|Diff|Left|Right", 0);

    // Unforced, same integer: position stored, nobody told.
    d.setNormalised (false, Parameter::allConsumers, d.toNormalised (1.3));
    // The position moves to 0.26, which is 1.3 of 5, but the choice is still 1, so there is
    // nothing to report.
    EXPECT_FLOAT_EQ (d.getNormalised(), d.toNormalised (1.3));
    EXPECT_EQ (d.getChangeFlags(), 0u);

    d.setNormalised (true, Parameter::allConsumers, d.toNormalised (1.3));
    EXPECT_EQ (d.getChangeFlags(), (juce::uint32) Parameter::allConsumers);

    // Each consumer clears only its own bit.
    EXPECT_TRUE (d.consumeChangeFlags (Parameter::changedForEditor));
    EXPECT_FALSE (d.consumeChangeFlags (Parameter::changedForEditor));
    EXPECT_TRUE (d.hasChangeFlags (Parameter::changedForDsp));
    EXPECT_TRUE (d.consumeChangeFlags (Parameter::changedForDsp));
    EXPECT_FALSE (d.hasChangeFlags (Parameter::changedForDsp));
    EXPECT_TRUE (d.hasChangeFlags (Parameter::changedForHost));

    Parameter p ("p", "", "", 1, "", 0, 0.0, 10.0, 5.0);
    p.setValue (false, 5.0);
    EXPECT_EQ (p.getChangeFlags(), 0u);
    p.setValue (true, 5.0);
    EXPECT_EQ (p.getChangeFlags(), (juce::uint32) Parameter::allConsumers);

    // Values outside the range are stored as given and clamped by readers.
    p.setValue (false, 12.0);
    EXPECT_EQ (p.getValue(), 10.0);
    EXPECT_TRUE (p.isAtMaximum());

    p.consumeChangeFlags (0xffffffffu);
    p.setDefault (5.0);
    EXPECT_EQ (p.getChangeFlags(), 0u);
    p.setDefault (7.0);
    EXPECT_EQ (p.getChangeFlags(), (juce::uint32) Parameter::defaultChanged);
    // The reset value stays at the default given on construction; setDefault() does not move it.
    EXPECT_EQ (p.getResetValue(), 5.0);
}

TEST (ParameterModel, RangeChangesKeepValueOrPosition)
{
    Parameter p ("p", "", "", 1, "", 0, 0.0, 10.0, 5.0);

    // The last argument chooses what survives the change. True keeps the value: 5 in 0 to 20 moves
    // to position 0.25.
    p.setRange (0.0, 20.0, 2.0, 1, true);
    EXPECT_EQ (p.getValue(), 5.0);
    EXPECT_FLOAT_EQ (p.getNormalised(), 0.25f);
    EXPECT_TRUE (p.hasChangeFlags (Parameter::rangeChanged | Parameter::changedForDsp));
    EXPECT_EQ (p.getDefault(), 2.0);

    // False keeps the position: 0.25 of 0 to 40 turns the value from 5 into 10.
    p.setRange (0.0, 40.0, 2.0, 1, false);
    EXPECT_FLOAT_EQ (p.getNormalised(), 0.25f);
    EXPECT_EQ (p.getValue(), 10.0);

    // Empty, reversed and non-finite ranges are refused.
    p.consumeChangeFlags (0xffffffffu);
    // A refused range leaves the old one in place and raises no flags, which is why the maximum is
    // still 40.
    p.setRange (5.0, 5.0, 5.0, 1, true);
    p.setRange (10.0, 0.0, 5.0, 1, true);
    p.setRange (0.0, infinity, 5.0, 1, true);
    EXPECT_EQ (p.getMaximum(), 40.0);
    EXPECT_EQ (p.getChangeFlags(), 0u);
}

// Halves go up, not away from zero: 1.25 becomes floor(12.5 + 0.5) / 10 = 1.3, and -1.25 becomes
// floor(-12.5 + 0.5) / 10 = -1.2. With noRounding both functions return their input, whatever
// number of decimals is asked for.
TEST (ParameterModel, RoundingIsFloorOfHalfUp)
{
    Parameter p ("p", "", "", 1, "", 0, -10.0, 10.0, 0.0);
    Parameter unrounded ("p", "", "", 1, "", Parameter::noRounding, -10.0, 10.0, 0.0);

    EXPECT_DOUBLE_EQ (p.roundToDecimals (1.25), 1.3);
    EXPECT_DOUBLE_EQ (p.roundToDecimals (-1.25), -1.2);
    EXPECT_DOUBLE_EQ (p.roundToGivenDecimals (1.234, 2), 1.23);
    EXPECT_EQ (unrounded.roundToDecimals (1.25), 1.25);
    EXPECT_EQ (unrounded.roundToGivenDecimals (1.25, 0), 1.25);
}

TEST (ParameterModel, NiceIntervalIsOneTwoFiveStep)
{
    struct Row
    {
        double mn, mx;
        int decimals;
        float expected;
    };
    // The result is a fraction of the range. The steps behind these rows are 2, 1, 0.5, 1 and 0.2;
    // without decimals the step does not go below 1, so 0 to 1 is a single step.
    const Row rows[] = {
        { 0.0, 100.0, 1, 0.02f },
        { -50.0, 0.0, 1, 0.02f },
        { 0.1, 30.0, 1, (float) (0.5 / 29.9) },
        { 0.0, 1.0, 0, 1.0f },
        { 0.0, 16.0, 1, (float) (0.2 / 16.0) },
    };

    for (auto& r : rows)
        EXPECT_FLOAT_EQ (linear (r.mn, r.mx, r.decimals)->getNiceInterval (false), r.expected) << r.mn << ".." << r.mx;

    // Limited: the step of the limited range, as a fraction of the full range.
    auto p = linear (0.0, 100.0, 1);
    // The range 0 to 50 has a step of 1, and the result is still divided by the full 100.
    p->setLimitedRange (0.0, 50.0, 0.0, 1);
    EXPECT_FLOAT_EQ (p->getNiceInterval (true), 1.0f / 100.0f);
}

TEST (ParameterModel, EmptyOrReversedRangesNeverHang)
{
    // Constructors expect minimum < maximum; when they do not get it, nothing
    // may loop forever or store a non-finite value.
    for (auto [mn, mx] : { std::pair { 5.0, 5.0 }, std::pair { 10.0, 0.0 } })
    {
        Parameter p ("p", "", "", 1, "", 0, mn, mx, mn);
        EXPECT_EQ (p.getNiceInterval (false), 0.0f);
        EXPECT_TRUE (std::isfinite (p.toNormalised (3.0)));
        // A step of 0 would never reach the end of the range, so the list has to stay empty.
        p.buildDefaultSnapList();
        EXPECT_TRUE (p.getSnapValues().isEmpty());
        p.setNormalised (true, Parameter::allConsumers, 0.5f);
        EXPECT_TRUE (std::isfinite (p.getValue()));
    }

    auto p = linear (0.0, 100.0, 1);
    // A limited range may shrink to a single value, and its step is then 0.
    p->setLimitedRange (40.0, 40.0, 40.0, 1);
    EXPECT_EQ (p->getNiceInterval (true), 0.0f);
}

TEST (ParameterModel, NonFiniteInputNeverReachesTheStoredValue)
{
    // One parameter of each kind, because each converts between value and position by its own law
    // and has to hold off bad input there.
    auto makeAll = []
    {
        std::vector<std::unique_ptr<Parameter>> v;
        v.push_back (linear (-50.0, 0.0, 1, "", Parameter::inverted));
        v.push_back (std::make_unique<PowerTimeParameter> ("a", "", "", 0.02, 250.0, 10.0, 4.0));
        v.push_back (std::make_unique<LogTimeParameter> ("r", "", "", 10.0, 80.0));
        v.push_back (std::make_unique<RatioParameter> ("q", "", 1.1));
        v.push_back (std::make_unique<MakeupParameter> ("m", "", "dB", 1, "", 0, -60.0, 18.0, 0.0, 0.0));
        v.push_back (std::make_unique<BooleanParameter> ("b", "", "", 0, "Off|On", 0, 0.0, 1.0, 0.0));
        v.push_back (std::make_unique<DiscreteParameter> ("d", "", "", 0, 4, 2, "", 0));
        v.push_back (std::make_unique<FrequencyParameter> ("f", "", "", 50.0, 10000.0, 1000.0));
        return v;
    };

    for (auto& p : makeAll())
    {
        const auto type = p->getTypeName();
        const double before = p->getValue();
        const float beforePos = p->getNormalised();

        // NaN compares unequal to everything, so a plain "has it changed" test would let it
        // through. Even a forced set must leave value, position and flags alone.
        p->setValue (true, notANumber);
        p->setNormalised (true, Parameter::allConsumers, (float) notANumber);
        EXPECT_EQ (p->getValue(), before) << type;
        EXPECT_EQ (p->getNormalised(), beforePos) << type;
        EXPECT_EQ (p->getChangeFlags(), 0u) << type;

        // "1e999" is a well-formed number but too large for a double, so it has to fail like the
        // spelled-out infinities.
        for (auto text : { "nan", "NaN", "inf", "-inf", "infinity", "1e999", "-1e999", "1e999 ms" })
        {
            EXPECT_FALSE (p->setFromText (text)) << type << " " << text;
            EXPECT_FALSE (p->setFromText (juce::String (text).toUpperCase())) << type << " " << text;
        }

        EXPECT_EQ (p->getValue(), before) << type;
        EXPECT_EQ (p->getChangeFlags(), 0u) << type;

        EXPECT_TRUE (std::isfinite (p->toNormalised (notANumber))) << type;
        EXPECT_TRUE (std::isfinite (p->toReal ((float) notANumber))) << type;

        // Infinity, unlike NaN, has a direction, so it is taken as a value far outside the range
        // and ends at the limit on that side.
        p->setValue (true, infinity);
        EXPECT_EQ (p->getValue(), p->getMaximum()) << type;
        p->setValue (true, -infinity);
        EXPECT_EQ (p->getValue(), p->getMinimum()) << type;

        p->setNormalised (true, Parameter::allConsumers, std::numeric_limits<float>::infinity());
        EXPECT_TRUE (std::isfinite (p->getValue())) << type;
        EXPECT_TRUE (std::isfinite (p->getNormalised())) << type;

        p->setDefault (notANumber);
        p->setDefaultNormalised ((float) notANumber);
        EXPECT_TRUE (std::isfinite (p->getDefault())) << type;
    }
}

TEST (ParameterModel, UnitScalingThatOverflowsIsAFailedParse)
{
    FrequencyParameter f ("f", "", "", 50.0, 10000.0, 1000.0);
    TimeParameter t ("t", "", "", 0.0, 1000.0, 10.0);
    double out = 0.0;

    // 1e306 still fits a double, but the factor of 1000 for "k" takes it past the largest one,
    // about 1.8e308. The call then reports failure and gives the parameter's own value.
    EXPECT_FALSE (f.parseValue ("1e306k", out));
    EXPECT_EQ (out, 1000.0);
    EXPECT_FALSE (t.parseValue ("1e306 s", out));
    EXPECT_EQ (out, 10.0);
}

TEST (ParameterModel, SetFromTextStoresClampedPosition)
{
    auto p = linear (0.0, 100.0, 1);
    EXPECT_TRUE (p->setFromText ("200"));
    EXPECT_FLOAT_EQ (p->getNormalised(), 1.0f);
    EXPECT_EQ (p->getValue(), 100.0);
    EXPECT_EQ (p->getChangeFlags(), (juce::uint32) Parameter::allConsumers);

    p->consumeChangeFlags (0xffffffffu);
    // Starts outside 0 to 1 so that the write made by the failing call can be seen.
    float pos = -1.0f;
    EXPECT_FALSE (p->parseNormalised ("abc", pos));
    EXPECT_FLOAT_EQ (pos, 1.0f); // position of the current value
    EXPECT_FALSE (p->setFromText ("abc"));
    EXPECT_FALSE (p->setFromText (""));
    EXPECT_EQ (p->getChangeFlags(), 0u);
    EXPECT_EQ (p->getValue(), 100.0);
}

// The placeholder that lists return for a bad index is a complete parameter with the range 0 to 1,
// so callers can read it without a check.
TEST (ParameterModel, InvalidParameterIsThePlaceholder)
{
    EXPECT_EQ (InvalidParameter.getId(), "invalid");
    EXPECT_EQ (InvalidParameter.getName(), "invalid");
    EXPECT_EQ (InvalidParameter.getMinimum(), 0.0);
    EXPECT_EQ (InvalidParameter.getMaximum(), 1.0);
    EXPECT_TRUE (InvalidParameter.isMaximum (1.0));
    EXPECT_FALSE (InvalidParameter.isMaximum (0.5));
}
