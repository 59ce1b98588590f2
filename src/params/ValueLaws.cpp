/*
 * Implements the laws that turn a control position from 0 to 1 into a parameter value and back,
 * and the texts shown for and read from that value. Each toReal here has a toNormalised as its
 * inverse, and pins both ends of the travel to exactly minimum and maximum. A constructor whose
 * class changes the law stores any constants first and then calls recomputeNormalised, because
 * virtual calls made while a base is being constructed do not reach the derived law. Each parser
 * starts by writing the current value to result. Display and process values switch precision at
 * the same limits, so these must be changed together.
 */
#include "params/ValueLaws.h"
#include "params/NumberText.h"

#include <cmath>

namespace
{
// gain = exp (dB * dbToGainFactor), i.e. ln (10) / 20; the same constant as the engine's.
constexpr double dbToGainFactor = 0.1151292546497023;

// Raised to lo first, then lowered to hi; NaN gives lo.
double clampNaNSafe (double v, double lo, double hi)
{
    // The negated test is also true for NaN, which a plain v < lo would let through.
    if (! (v >= lo))
        v = lo;

    // hi is applied last, so it wins when the bounds are crossed: v 5 with lo 10 and hi 3 gives 3.
    return v > hi ? hi : v;
}

// A scaled number that overflowed is a failed parse.
bool finiteOrCurrent (double& result, double current)
{
    if (std::isfinite (result))
        return true;

    // Callers have already overwritten result with the overflowed number, so the current value is
    // put back before failure is reported.
    result = current;
    return false;
}

// A zero-width part of a range makes the inverse laws divide by zero; the NaN or infinity that
// follows becomes position 0 instead of spreading.
float finitePosition (double p) { return std::isfinite (p) ? (float) p : 0.0f; }
} // namespace

//==============================================================================
TimeParameter::TimeParameter (const juce::String& idSpec,
                              const juce::String& nameToUse,
                              const juce::String& specialTextSpec,
                              double minimumToUse,
                              double maximumToUse,
                              double defaultToUse)
    : Parameter (idSpec, nameToUse, "ms", 2, specialTextSpec, 0, minimumToUse, maximumToUse, defaultToUse)
{
    typeName = "TimeParameter";
}

TimeParameter::~TimeParameter() = default;

double TimeParameter::getProcessValue() const
{
    const double v = getValue();
    // Two decimals below 1 ms, one below 10 ms, none above: 0.123 gives 0.12, 3.46 gives 3.5 and
    // 47.6 gives 48. formatTime picks its decimals in the same way, so the processed time agrees
    // with the displayed one.
    return roundToGivenDecimals (v, v < 1.0 ? 2 : (v < 10.0 ? 1 : 0));
}

juce::String TimeParameter::formatTime (double v, bool unitSwitch) const
{
    // The end texts replace the number altogether, so they are tested before any rounding or unit
    // choice.
    if (v <= minimum && minimumText.isNotEmpty())
        return minimumText;

    if (v >= maximum && maximumText.isNotEmpty())
        return maximumText;

    // Chosen from the unrounded value, so 9.96 still gets one decimal and is rounded to 10.0.
    const int d = v < 1.0 ? 2 : (v < 10.0 ? 1 : 0);

    // Without the unit switch the number stays in milliseconds at any size, because no unit
    // follows that could tell the reader otherwise.
    if (! unitSwitch)
        return NumberText::formatFixed (roundToGivenDecimals (v, d), d);

    // Seconds with one decimal: 1200 gives 1.2. Exactly 500 stays in milliseconds.
    if (v > 500.0)
        return NumberText::formatFixed (roundToGivenDecimals (v / 1000.0, 1), 1);

    if (d > 0)
        return NumberText::formatFixed (roundToGivenDecimals (v, d), d);

    // Whole milliseconds, halves rounded up: 12.5 gives 13.
    return NumberText::formatWhole (std::floor (v + 0.5));
}

juce::String TimeParameter::getTextForValue (double v) const { return formatTime (v, false); }

juce::String TimeParameter::getTextWithUnitForValue (double v) const
{
    if (unit.isEmpty())
        return getTextForValue (v);

    // An end text stands alone; falling through to the last line would append a unit to it.
    if ((minimumText.isNotEmpty() && isMinimum (v)) || (maximumText.isNotEmpty() && isMaximum (v)))
        return formatTime (v, true);

    // The 500 limit has to equal the one in formatTime, which has already divided the number by
    // 1000 above it. 1200 becomes "1.2 sec"; with different limits a number in seconds could be
    // labelled "ms".
    return formatTime (v, true) + " " + (v > 500.0 ? "sec" : "ms");
}

bool TimeParameter::parseTime (const juce::String& text, double& result, bool withUnit) const
{
    // Set first so that result holds a usable value on the paths that find no number.
    result = getValue();
    double number = 0.0;

    // A decimal comma is accepted: "1,5" is read as 1.5.
    if (NumberText::read (text.replaceCharacter (',', '.'), number))
    {
        juce::StringArray tokens;
        // The unit counts only as a token of its own, split off by a space: "2 sec" gives the
        // tokens "2" and "sec".
        tokens.addTokens (text.trim(), " ", "\"");
        tokens.removeEmptyStrings (true);

        if (tokens.size() >= 2)
        {
            const auto& second = tokens[1];
            const bool seconds = second.equalsIgnoreCase ("s") || second.equalsIgnoreCase ("sec");
            // "2 s" gives 2000. A second token other than "s" or "sec" leaves the number in
            // milliseconds.
            result = seconds ? number * 1000.0 : number;
        }
        else if (withUnit && number < minimum && number * 1000.0 >= minimum && number * 1000.0 <= maximum)
        {
            // A bare number too small for the range is taken as seconds if that makes it fit. With
            // a range of 20 to 5000, "3" becomes 3000, while "25" is already in range and stays
            // 25.
            result = number * 1000.0;
        }
        else
        {
            // No clamping happens here: a number outside the range is passed on to the caller as
            // it is.
            result = number;
        }

        // Scaling by 1000 can overflow a finite number: 1e306 seconds becomes infinite and is
        // rejected here.
        return finiteOrCurrent (result, getValue());
    }

    // Text that is not a number may still be one of the special texts, such as the name of an end
    // of the range.
    return parseSpecialText (text, result, false);
}

bool TimeParameter::parseValue (const juce::String& text, double& result) const
{
    // Plain entry never guesses seconds from the size of the number, though an explicit "s" or
    // "sec" is still honoured.
    return parseTime (text, result, false);
}

bool TimeParameter::parseValueWithUnit (const juce::String& text, double& result) const
{
    return parseTime (text, result, true);
}

//==============================================================================
PowerTimeParameter::PowerTimeParameter (const juce::String& idSpec,
                                        const juce::String& nameToUse,
                                        const juce::String& specialTextSpec,
                                        double minimumToUse,
                                        double maximumToUse,
                                        double defaultToUse,
                                        double exponentToUse)
    : TimeParameter (idSpec, nameToUse, specialTextSpec, minimumToUse, maximumToUse, defaultToUse)
{
    typeName = "PowerTimeParameter";
    // toNormalised raises to 1 / exponent, so zero, negative, infinite and NaN exponents are
    // replaced by 1, which makes the law a straight line.
    exponent = (std::isfinite (exponentToUse) && exponentToUse > 0.0) ? exponentToUse : 1.0;
    decimals = 2;
    setRangeRaw (minimumToUse, maximumToUse);
    // Must follow the exponent assignment: any position worked out during the base constructors
    // used the inherited law, not this one.
    recomputeNormalised();
}

PowerTimeParameter::~PowerTimeParameter() = default;

double PowerTimeParameter::toReal (float position) const
{
    const double p = position;

    // Written as a negation so that a NaN position also lands on the minimum.
    if (! (p > 0.0))
        return minimum;

    // Returning maximum itself avoids a rounding error from pow at the top of the travel.
    if (p >= 1.0)
        return maximum;

    // With 0 to 1000 and exponent 2, position 0.5 gives 1000 * 0.25 = 250.
    return minimum + (maximum - minimum) * std::pow (p, exponent);
}

float PowerTimeParameter::toNormalised (double v) const
{
    // An empty or reversed range has no usable inverse, and an empty one would divide by zero.
    if (! (maximum > minimum))
        return 0.0f;

    // Clamping keeps the base of pow within 0 to 1; a negative base with a fractional exponent
    // would give NaN. With 0 to 1000 and exponent 2, value 250 gives the square root of 0.25,
    // position 0.5.
    const double c = clampNaNSafe (v, minimum, maximum);
    return finitePosition (std::pow ((c - minimum) / (maximum - minimum), 1.0 / exponent));
}

//==============================================================================
LogTimeParameter::LogTimeParameter (const juce::String& idSpec,
                                    const juce::String& nameToUse,
                                    const juce::String& specialTextSpec,
                                    double minimumToUse,
                                    double defaultToUse)
    : TimeParameter (idSpec, nameToUse, specialTextSpec, minimumToUse, 2000.0, defaultToUse)
{
    typeName = "LogTimeParameter";
    // Fills the cached logs. The base constructor could not do so: its virtual calls do not reach
    // this override, and the log fields get their initial 0 only after it returns.
    LogTimeParameter::setRangeRaw (minimumToUse, 2000.0);
    // Reads the logs through toNormalised, so it has to come after setRangeRaw.
    recomputeNormalised();
}

LogTimeParameter::~LogTimeParameter() = default;

void LogTimeParameter::setRangeRaw (double newMinimum, double newMaximum)
{
    // The logs are stored before the base is told of the range, so a conversion made from within
    // the base call would find them up to date.
    logMinimum = std::log (newMinimum);
    logMaximum = std::log (newMaximum);
    TimeParameter::setRangeRaw (newMinimum, newMaximum);
}

double LogTimeParameter::toReal (float position) const
{
    const double p = position;

    if (! (p > 0.0))
        return minimum;

    if (p >= 1.0)
        return maximum;

    // Equal steps of travel multiply the time by equal factors: with 20 to 2000, position 0.5
    // gives 200, ten times the minimum and a tenth of the maximum.
    const double v = std::exp (logMinimum + p * (logMaximum - logMinimum));
    // A minimum of 0 has the log minus infinity, so the sum above turns into NaN; the minimum is
    // returned in its place.
    return std::isfinite (v) ? v : minimum;
}

float LogTimeParameter::toNormalised (double v) const
{
    // The log law needs a positive minimum, and the division below needs a range that is not
    // empty.
    if (! (minimum > 0.0) || ! (maximum > minimum))
        return 0.0f;

    // Keeps the argument of log at or above the positive minimum. With 20 to 2000, value 200 gives
    // ln 10 / ln 100, position 0.5.
    const double c = clampNaNSafe (v, minimum, maximum);
    return finitePosition ((std::log (c) - logMinimum) / (logMaximum - logMinimum));
}

//==============================================================================
RatioParameter::RatioParameter (const juce::String& idSpec, const juce::String& nameToUse, double minimumToUse)
    : Parameter (idSpec, nameToUse, ":1", 1, {}, 0, minimumToUse, 7.0, 2.0)
{
    typeName = "RatioParameter";
    // The base constructors know nothing of the slope law, so the position of the default is
    // worked out again here.
    recomputeNormalised();
}

RatioParameter::~RatioParameter() = default;

double RatioParameter::toReal (float position) const
{
    const double p = position;

    if (! (p > 0.0))
        return minimum;

    if (p >= 1.0)
        return maximum;

    double s;

    if (p < 0.5)
    {
        // a is the slope at the minimum, and the slope climbs from it to 0.5 at the centre. With
        // minimum 1, a is 0 and position 0.25 gives slope 0.25, a ratio of 1 / 0.75 = 1.33.
        const double a = 1.0 - 1.0 / minimum;
        s = a + (0.5 - a) * 2.0 * p;
    }
    else
    {
        // The upper half climbs from 0.5 to the slope of the maximum. With maximum 7, position
        // 0.75 gives slope 0.679 and ratio 3.11.
        s = 0.5 + ((1.0 - 1.0 / maximum) - 0.5) * 2.0 * (p - 0.5);
    }

    const double ratio = 1.0 / (1.0 - s);
    // The ratio is rounded to the parameter's decimals, so a round trip may shift the position
    // slightly: 0.25 gives 1.3, and 1.3 maps back to 0.231.
    return std::isfinite (ratio) ? roundToDecimals (ratio) : minimum;
}

float RatioParameter::toNormalised (double v) const
{
    const double c = clampNaNSafe (v, minimum, maximum);
    double p;

    // 2.0 is the ratio whose slope is 0.5, the value at the centre of the travel; toReal changes
    // halves at the matching position.
    if (c < 2.0)
    {
        // With minimum 1 the start slope is 0 and the general formula below shrinks to the slope
        // itself.
        if (minimum == 1.0)
        {
            p = 1.0 - 1.0 / c;
        }
        else
        {
            const double a = 1.0 - 1.0 / minimum;
            // The part of the way from slope a to 0.5, scaled to half the travel. With minimum
            // 1.25, a is 0.2 and ratio 1.6 has slope 0.375, giving 0.175 / 0.3 * 0.5 = 0.29.
            p = ((1.0 - 1.0 / c) - a) / (0.5 - a) * 0.5;
        }
    }
    else
    {
        // 0.5 - 1 / c is how far the slope lies above the centre. With maximum 7, ratio 3.5 gives
        // 0.5 + 0.214 / 0.714 = 0.8.
        p = 0.5 + (0.5 - 1.0 / c) / (2.0 * (0.5 - 1.0 / maximum));
    }

    return finitePosition (p);
}

// The unit follows without a space, as in "2.0:1".
juce::String RatioParameter::getTextWithUnitForValue (double v) const { return getTextForValue (v) + unit; }

bool RatioParameter::parseValue (const juce::String& text, double& result) const
{
    result = getValue();
    // ":1" has to go before the lone colon; the other way round, "4:1" would turn into "41".
    const auto cleaned = text.replace (":1", "").replace (":", "").replaceCharacter (',', '.');
    double number = 0.0;

    if (! NumberText::read (cleaned, number))
        return false;

    // Unlike the time and frequency parsers, this one clamps: "12:1" succeeds with the maximum, 7.
    result = clampNaNSafe (number, minimum, maximum);
    return true;
}

//==============================================================================
DecibelParameter::DecibelParameter (const juce::String& idSpec,
                                    const juce::String& nameToUse,
                                    const juce::String& unitToUse,
                                    int numDecimals,
                                    const juce::String& specialTextSpec,
                                    juce::uint32 flagsToUse,
                                    double minimumToUse,
                                    double maximumToUse,
                                    double defaultToUse)
    : Parameter (idSpec,
                 nameToUse,
                 unitToUse,
                 numDecimals,
                 specialTextSpec,
                 flagsToUse,
                 minimumToUse,
                 maximumToUse,
                 defaultToUse)
{
    typeName = "DecibelParameter";
}

DecibelParameter::~DecibelParameter() = default;

// Rounding comes before the conversion, so the gain belongs to the rounded level and not to the
// raw one. -20 dB gives exp (-2.3026) = 0.1, and 0 dB gives 1.
double DecibelParameter::getProcessValue() const { return std::exp (roundToDecimals (getValue()) * dbToGainFactor); }

//==============================================================================
SplitDecibelParameter::SplitDecibelParameter (const juce::String& idSpec,
                                              const juce::String& nameToUse,
                                              const juce::String& unitToUse,
                                              int numDecimals,
                                              const juce::String& specialTextSpec,
                                              juce::uint32 flagsToUse,
                                              double minimumToUse,
                                              double maximumToUse,
                                              double defaultToUse,
                                              double split)
    : DecibelParameter (idSpec,
                        nameToUse,
                        unitToUse,
                        numDecimals,
                        specialTextSpec,
                        flagsToUse,
                        minimumToUse,
                        maximumToUse,
                        defaultToUse)
{
    typeName = "SplitDecibelParameter";
    splitValue = split;
    // Needs splitValue, which was not yet set while the base constructors ran.
    recomputeNormalised();
}

SplitDecibelParameter::~SplitDecibelParameter() = default;

double SplitDecibelParameter::toReal (float position) const
{
    const double p = position;

    if (! (p > 0.0))
        return minimum;

    if (p >= 1.0)
        return maximum;

    // With -60 to 12 split at 0, position 0.25 gives -60 + 60 * 0.5 = -30.
    if (p < 0.5)
        return minimum + (splitValue - minimum) * 2.0 * p;

    // The upper half starts exactly at the split, so the two lines meet at position 0.5. With the
    // same range, 0.75 gives 6.
    return splitValue + (maximum - splitValue) * (2.0 * p - 1.0);
}

float SplitDecibelParameter::toNormalised (double v) const
{
    const double c = clampNaNSafe (v, minimum, maximum);

    // With the split at the minimum no clamped value lies below it, so this division by zero is
    // never reached. In the -60 to 12 example, -30 gives 30 / 120 = 0.25.
    if (c < splitValue)
        return finitePosition ((c - minimum) / (2.0 * (splitValue - minimum)));

    // The 0.5 added is the travel used up by the lower half: 6 in the same example gives 6 / 24 +
    // 0.5 = 0.75.
    return finitePosition ((c - splitValue) / (2.0 * (maximum - splitValue)) + 0.5);
}

//==============================================================================
MakeupParameter::MakeupParameter (const juce::String& idSpec,
                                  const juce::String& nameToUse,
                                  const juce::String& unitToUse,
                                  int numDecimals,
                                  const juce::String& specialTextSpec,
                                  juce::uint32 flagsToUse,
                                  double minimumToUse,
                                  double maximumToUse,
                                  double defaultToUse,
                                  double split)
    : SplitDecibelParameter (idSpec,
                             nameToUse,
                             unitToUse,
                             numDecimals,
                             specialTextSpec,
                             flagsToUse,
                             minimumToUse,
                             maximumToUse,
                             defaultToUse,
                             split)
{
    // Both laws keep their own copy of the split; the two conversions of this class read only this
    // one.
    makeupSplit = split;
    // The split law's position only matches this law at or above the split.
    recomputeNormalised();
}

MakeupParameter::~MakeupParameter() = default;

double MakeupParameter::toReal (float position) const
{
    const double p = position;

    if (! (p > 0.0))
        return minimum;

    if (p >= 1.0)
        return maximum;

    // The square root climbs fast at the bottom: with -60 to 12 split at 0, position 0.125 already
    // gives -30, which the split law reaches only at 0.25.
    if (p < 0.5)
        return minimum + (makeupSplit - minimum) * std::sqrt (2.0 * p);

    // The same straight line as the split law's upper half.
    return makeupSplit + (maximum - makeupSplit) * (2.0 * p - 1.0);
}

float MakeupParameter::toNormalised (double v) const
{
    const double c = clampNaNSafe (v, minimum, maximum);

    if (c < makeupSplit)
    {
        // t is the part of the lower range covered, and squaring it undoes the square root: -30 in
        // the -60 to 0 half gives t 0.5 and position 0.125. At the split t would be 1 and the
        // position 0.5, so the halves join.
        const double t = (c - minimum) / (makeupSplit - minimum);
        return finitePosition (t * t / 2.0);
    }

    return finitePosition ((c - makeupSplit) / (2.0 * (maximum - makeupSplit)) + 0.5);
}

//==============================================================================
BooleanParameter::BooleanParameter (const juce::String& idSpec,
                                    const juce::String& nameToUse,
                                    const juce::String& unitToUse,
                                    int,
                                    const juce::String& specialTextSpec,
                                    juce::uint32 flagsToUse,
                                    double,
                                    double,
                                    double defaultToUse)
    : Parameter (idSpec, nameToUse, unitToUse, 0, specialTextSpec, flagsToUse, 0.0, 1.0, defaultToUse)
{
    typeName = "BooleanParameter";
}

BooleanParameter::~BooleanParameter() = default;

// Ignores the range it is given, so a later range change cannot move the two states away from 0
// and 1.
void BooleanParameter::setRangeRaw (double, double) { Parameter::setRangeRaw (0.0, 1.0); }

// Exactly 0.5 counts as the upper state. No number is formatted here; the texts are the only
// output.
juce::String BooleanParameter::getTextForValue (double v) const { return v < 0.5 ? minimumText : maximumText; }

//==============================================================================
DiscreteParameter::DiscreteParameter (const juce::String& idSpec,
                                      const juce::String& nameToUse,
                                      const juce::String& unitToUse,
                                      int minimumToUse,
                                      int maximumToUse,
                                      int defaultToUse,
                                      const juce::String& specialTextSpec,
                                      juce::uint32 flagsToUse)
    : Parameter (idSpec,
                 nameToUse,
                 unitToUse,
                 0,
                 specialTextSpec,
                 flagsToUse,
                 (double) minimumToUse,
                 (double) maximumToUse,
                 (double) defaultToUse)
{
    typeName = "DiscreteParameter";
    // The base receives the same text spec, so any end or centre texts it took from it are
    // dropped; here the tokens serve only as choice names.
    minimumText.clear();
    maximumText.clear();
    centreText.clear();
}

DiscreteParameter::~DiscreteParameter() = default;

// Both ends count as steps: 1 to 4 gives 4.
int DiscreteParameter::getNumSteps() const { return roundHalfUpToInt (std::floor (maximum - minimum + 1.0)); }

void DiscreteParameter::setRangeRaw (double newMinimum, double newMaximum)
{
    Parameter::setRangeRaw (newMinimum, newMaximum);
}

// The value is passed on as it is, with no rounding to a whole step.
double DiscreteParameter::getProcessValue() const { return getValue(); }

juce::String DiscreteParameter::getTextForValue (double v) const
{
    if (specialTexts.isEmpty())
        return NumberText::formatWhole (std::floor (v + 0.5));

    // The token index is the distance from the minimum, rounded: with minimum 1, value 2.4 gives
    // floor (1.9) = 1, the second token.
    const double i = std::floor (v - minimum + 0.5);

    // Tested as a double because casting a huge value or NaN to int is undefined. A step without a
    // name gives an empty text.
    if (! (i >= 0.0) || i >= (double) specialTexts.size())
        return {};

    return specialTexts[(int) i];
}

bool DiscreteParameter::parseValue (const juce::String& text, double& result) const
{
    result = getValue();
    double number = 0.0;
    bool ok = false;

    // The number is the value itself, not an index, and is not clamped to the range.
    if (NumberText::read (text, number))
    {
        result = number;
        ok = true;
    }

    for (int i = 0; i < specialTexts.size(); ++i)
    {
        // Names are tried after the number and overrule it: with minimum 0 and the names "4" and
        // "8", the text "8" gives step 1, not 8. The search runs to the end, so of two equal names
        // the later one wins.
        if (text.equalsIgnoreCase (specialTexts[i]))
        {
            result = minimum + i;
            ok = true;
        }
    }

    return ok;
}

//==============================================================================
FrequencyParameter::FrequencyParameter (const juce::String& idSpec,
                                        const juce::String& nameToUse,
                                        const juce::String& specialTextSpec,
                                        double minimumToUse,
                                        double maximumToUse,
                                        double defaultToUse)
    : Parameter (idSpec, nameToUse, "Hz", 0, specialTextSpec, 0, minimumToUse, maximumToUse, defaultToUse)
{
    typeName = "FrequencyParameter";
    // Fills the logs that recomputeNormalised needs; as in LogTimeParameter, the base constructor
    // cannot reach this override.
    FrequencyParameter::setRangeRaw (minimumToUse, maximumToUse);
    recomputeNormalised();
}

FrequencyParameter::~FrequencyParameter() = default;

void FrequencyParameter::setRangeRaw (double newMinimum, double newMaximum)
{
    // Stored ahead of the base call so that both conversions already match the new range if the
    // base uses them.
    logMinimum = std::log (newMinimum);
    logMaximum = std::log (newMaximum);
    Parameter::setRangeRaw (newMinimum, newMaximum);
}

double FrequencyParameter::getProcessValue() const
{
    const double v = getValue();

    // Whole hertz up to and including 2500, the same limit at which the text changes to kHz.
    if (v <= 2500.0)
        return roundToGivenDecimals (v, 0);

    // Above the limit the value moves in steps of 100 Hz, the precision of the kHz text: 3456
    // gives 3.5 kHz, processed as 3500.
    return roundToGivenDecimals (v / 1000.0, 1) * 1000.0;
}

double FrequencyParameter::toReal (float position) const
{
    const double p = position;

    if (! (p > 0.0))
        return minimum;

    if (p >= 1.0)
        return maximum;

    // With 20 to 20000, position 0.5 gives about 632, the geometric mean of the two ends.
    const double v = std::exp (logMinimum + p * (logMaximum - logMinimum));
    return std::isfinite (v) ? v : minimum;
}

float FrequencyParameter::toNormalised (double v) const
{
    // Outside these conditions the logs are not finite or the division has no width, so position 0
    // is returned.
    if (! (minimum > 0.0) || ! (maximum > minimum))
        return 0.0f;

    const double c = clampNaNSafe (v, minimum, maximum);
    return finitePosition ((std::log (c) - logMinimum) / (logMaximum - logMinimum));
}

juce::String FrequencyParameter::formatFrequency (double v, bool withUnit) const
{
    // End texts take priority over the number, with or without a unit.
    if (v <= minimum && minimumText.isNotEmpty())
        return minimumText;

    if (v >= maximum && maximumText.isNotEmpty())
        return maximumText;

    if (v <= 2500.0)
        return NumberText::formatWhole (std::floor (v + 0.5));

    // Rounded in kHz for both forms, so they show the same frequency: 3456 gives "3.5" with a unit
    // and "3500" without.
    const double kHz = roundToGivenDecimals (v / 1000.0, 1);

    if (withUnit)
        return NumberText::formatFixed (kHz, 1);

    return NumberText::formatWhole (std::floor (kHz * 1000.0 + 0.5));
}

juce::String FrequencyParameter::getTextForValue (double v) const { return formatFrequency (v, false); }

juce::String FrequencyParameter::getTextWithUnitForValue (double v) const
{
    // The same end tests as in formatFrequency, repeated so that no unit is added to an end text.
    if (unit.isEmpty() || (v <= minimum && minimumText.isNotEmpty()) || (v >= maximum && maximumText.isNotEmpty()))
        return formatFrequency (v, true);

    // The limit must match the one in formatFrequency, which has already divided by 1000 above it:
    // 3456 becomes "3.5 kHz".
    return formatFrequency (v, true) + " " + (v > 2500.0 ? "kHz" : "Hz");
}

bool FrequencyParameter::parseFrequency (const juce::String& text, double& result, bool withUnit) const
{
    result = getValue();
    double number = 0.0;

    if (NumberText::read (text.replaceCharacter (',', '.'), number))
    {
        // A "k" anywhere in the text means kHz, so "2.5k" and "2.5 kHz" both give 2500. Without
        // it, entry with a unit takes a number below the range as kHz if that fits: with 20 to
        // 20000, "5" becomes 5000 and "50" stays 50.
        if (text.containsIgnoreCase ("k"))
            result = number * 1000.0;
        else if (withUnit && number < minimum && number * 1000.0 >= minimum && number * 1000.0 <= maximum)
            result = number * 1000.0;
        else
            result = number;

        // Multiplying by 1000 may overflow; the current value is then restored and the parse
        // fails.
        return finiteOrCurrent (result, getValue());
    }

    return parseSpecialText (text, result, false);
}

bool FrequencyParameter::parseValue (const juce::String& text, double& result) const
{
    return parseFrequency (text, result, false);
}

bool FrequencyParameter::parseValueWithUnit (const juce::String& text, double& result) const
{
    return parseFrequency (text, result, true);
}
