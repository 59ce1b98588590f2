/*
 * Turns values, positions and typed text into one stored word and back again. Writers end in
 * storeValue or storePosition, which write the word first and raise the change flags second.
 * Readers go through loadRawValue or loadRawPosition, and getValue and getNormalised then clamp
 * the result to the limited range. The two halves are joined by toReal and toNormalised, which
 * depend on minimum and maximum, so the range has to be set before anything is clamped or
 * converted.
 */
#include "params/Parameter.h"
#include "params/NumberText.h"

#include <cmath>
#include <cstring>

// The audio thread reads these without taking any lock.
static_assert (std::atomic<juce::uint64>::is_always_lock_free && std::atomic<juce::uint32>::is_always_lock_free);

Parameter InvalidParameter ("invalid", {}, {}, 0, {}, 0, 0.0, 1.0, 0.0);

// Scales range / parts into 1..10, picks the nearest of 1, 2, 5 and 10, then scales back. For
// range 100 and 12 parts, s is 8.33 and e is 0; 5 beats 2, 10 beats 5, and the step is 10. The
// comparisons are strict, so a tie keeps the smaller candidate: 3.5 gives 2.
double niceStepForRange (double range, double parts)
{
    if (! (parts > 0.0) || ! std::isfinite (range) || ! std::isfinite (parts))
        return 0.0;

    double s = std::abs (range) / parts;

    // Zero or infinity must not reach the loops below: multiplying or dividing by ten never
    // changes them, so the loops would not end.
    if (! (s > 0.0) || ! std::isfinite (s))
        return 0.0;

    int e = 0;

    while (s >= 10.0)
    {
        ++e;
        s /= 10.0;
    }
    while (s < 1.0)
    {
        --e;
        s *= 10.0;
    }

    double c = std::abs (s - 2.0) < std::abs (s - 1.0) ? 2.0 : 1.0;

    if (std::abs (s - 5.0) < std::abs (s - c))
        c = 5.0;

    if (std::abs (s - 10.0) < std::abs (s - c))
        c = 10.0;

    return c * std::pow (10.0, e);
}

Parameter::Parameter (const juce::String& idSpec,
                      const juce::String& nameToUse,
                      const juce::String& unitToUse,
                      int numDecimals,
                      const juce::String& specialTextSpec,
                      juce::uint32 flagsToUse,
                      double minimumToUse,
                      double maximumToUse,
                      double defaultToUse)
{
    // Comes first because clampToRange below reads minimum and maximum; it also opens the limited
    // range to the full one.
    Parameter::setRangeRaw (minimumToUse, maximumToUse);
    centre = (minimumToUse + maximumToUse) * 0.5;
    typeName = "Parameter";

    const int bar = idSpec.indexOfChar ('|');

    if (bar >= 0)
    {
        id = idSpec.substring (0, bar);
        altId = idSpec.substring (bar + 1);
    }
    else
    {
        id = idSpec;
    }

    name = nameToUse.isNotEmpty() ? nameToUse : idSpec;
    unit = unitToUse;

    defaultValue = resetValue = defaultToUse;
    // Mask 0 stores the start value without telling a consumer of a change. The stored value is
    // clamped, while defaultValue and resetValue keep the number as given.
    storeValue (clampToRange (defaultToUse), 0);
    decimals = numDecimals;
    flags = flagsToUse;

    if (specialTextSpec.isNotEmpty())
    {
        // A bar inside double quotes does not split a text. Four or more texts stay in
        // specialTexts alone and set no minimum, centre or maximum text.
        specialTexts.addTokens (specialTextSpec, "|", "\"");

        switch (specialTexts.size())
        {
            case 1:
                minimumText = specialTexts[0];
                break;
            case 2:
                minimumText = specialTexts[0];
                maximumText = specialTexts[1];
                break;
            case 3:
                minimumText = specialTexts[0];
                centreText = specialTexts[1];
                maximumText = specialTexts[2];
                break;
            default:
                break;
        }
    }
}

Parameter::~Parameter() = default;

double Parameter::clampToRange (double v) const
{
    // The negated comparison also catches NaN, which ends up at the minimum.
    if (! (v >= minimum))
        return minimum;

    return v > maximum ? maximum : v;
}

// Clamps in position space. With range 0..10 and limits 2..5 the bounds are 0.2 and 0.5; inverted
// they come out as 0.8 and 0.5, so they are swapped to keep low below high.
float Parameter::getNormalised() const
{
    float low = toNormalised (limitedMinimum);
    float high = toNormalised (limitedMaximum);

    if (hasFlag (inverted))
        std::swap (low, high);

    float p = loadRawPosition();

    if (! (p >= low))
        p = low;

    return p > high ? high : p;
}

// Copies the bits through memcpy, because reading a float or double through a pointer to another
// type is undefined behaviour.
template <typename To, typename From>
static To parameterBitsAs (From from) noexcept
{
    static_assert (sizeof (To) == sizeof (From));
    To to;
    std::memcpy (&to, &from, sizeof (To));
    return to;
}

// The word is written before the flags, so a consumer that sees its flag also finds this value or
// a later one. The value must not be a NaN that carries positionTag, or it would be read back as a
// position.
void Parameter::storeValue (double v, juce::uint32 mask)
{
    valueWord.store (parameterBitsAs<juce::uint64> (v));
    setChangeFlags (mask);
}

void Parameter::storePosition (float p, juce::uint32 mask)
{
    valueWord.store ((positionTag << 32) | parameterBitsAs<juce::uint32> (p));
    setChangeFlags (mask);
}

double Parameter::loadRawValue() const
{
    // Loaded once: testing the tag on one load and decoding another could mix two writes.
    const auto word = valueWord.load();

    if (holdsPosition (word))
        return toReal (parameterBitsAs<float> ((juce::uint32) word));

    return parameterBitsAs<double> (word);
}

float Parameter::loadRawPosition() const
{
    const auto word = valueWord.load();

    if (holdsPosition (word))
        return parameterBitsAs<float> ((juce::uint32) word);

    return toNormalised (parameterBitsAs<double> (word));
}

void Parameter::setNormalised (bool force, juce::uint32 mask, float p)
{
    if (std::isnan (p))
        return;

    if (std::isinf (p))
        p = p > 0.0f ? 1.0f : 0.0f;

    const double v = toReal (p);

    if (! std::isfinite (v))
        return;

    if (! force)
    {
        // Both halves are compared, because a stored double can share its float position with p
        // and still differ from toReal (p); the position then has to be stored.
        if (p == loadRawPosition() && v == loadRawValue())
            return;

        // For a stepped parameter a move within the same whole step is stored, but no consumer is
        // told.
        if (getNumSteps() != 0 && getIntValue() == roundHalfUpToInt (v))
            mask = 0;
    }

    storePosition (p, mask);
}

float Parameter::getNiceInterval (bool limited) const
{
    const double full = maximum - minimum;
    const double r = limited ? limitedMaximum - limitedMinimum : full;

    if (! (r > 0.0) || ! (full > 0.0) || ! std::isfinite (r))
        return 0.0f;

    // Counts the steps the decimals can show and halves them to 90 or fewer. Range 0..100 with 1
    // decimal gives 1000, halved to 62.5; 100 / 62.5 is 1.6, the nice step is 2 and the result is
    // 0.02.
    double n = std::pow (10.0, decimals) * r;

    while (n > 90.0)
        n *= 0.5;

    const double step = niceStepForRange (r, n);

    if (! (step > 0.0))
        return 0.0f;

    auto result = (float) (1.0 / (r / step));

    // Rescales from a fraction of the limited range to a fraction of the full one, which is what a
    // control moves in.
    if (limited)
        result = (float) (result * (r / full));

    return result;
}

double Parameter::roundToDecimals (double x) const { return roundToGivenDecimals (x, decimals); }

double Parameter::roundToGivenDecimals (double x, int numDecimals) const
{
    if (hasFlag (noRounding))
        return x;

    const double scale = std::pow (10.0, numDecimals);
    // Rounds halves upwards, also below zero: with 1 decimal 1.25 becomes 1.3 and -1.25 becomes
    // -1.2.
    return std::floor (x * scale + 0.5) / scale;
}

// Keeps either the value or the position. At 5 in 0..10, a change to 0..20 leaves 5 (position
// 0.25) with keepValue, and otherwise position 0.5, which is now 10.
void Parameter::setRange (double newMinimum, double newMaximum, double newDefault, int newDecimals, bool keepValue)
{
    if (! std::isfinite (newMinimum) || ! std::isfinite (newMaximum) || ! std::isfinite (newDefault)
        || ! (newMaximum > newMinimum))
        return;

    if (newMinimum == minimum && newMaximum == maximum && newDecimals == decimals && newDefault == resetValue)
        return;

    if (keepValue)
    {
        // Read before the range changes: when the word holds a position, the same word would give
        // another value afterwards.
        const double kept = loadRawValue();
        setRangeRaw (newMinimum, newMaximum);
        decimals = newDecimals;
        storeValue (kept, allConsumers);
    }
    else
    {
        const float p = getNormalised();
        setRangeRaw (newMinimum, newMaximum);
        decimals = newDecimals;
        setNormalised (true, allConsumers, p);
    }

    defaultValue = resetValue = newDefault;
    setChangeFlags (rangeChanged);
}

// Narrows what getValue and getNormalised report, but leaves the stored word alone. A stored 8
// reads as 5 under limits 0..5 and as 8 again once the limits are back at 0..10. An infinite bound
// leaves its side at the full range.
void Parameter::setLimitedRange (double low, double high, double newResetValue, int newDecimals)
{
    if (std::isnan (low) || std::isnan (high) || ! std::isfinite (newResetValue))
        return;

    const double oldValue = getValue();
    const float oldPosition = getNormalised();

    limitedMinimum = std::max (minimum, low);
    limitedMaximum = std::min (maximum, high);

    if (limitedMaximum < limitedMinimum)
        limitedMaximum = limitedMinimum;

    resetValue = newResetValue;
    decimals = newDecimals;
    setChangeFlags (limitedRangeChanged);

    // Consumers are told only if the clamped reading moved; limits that do not touch the current
    // value raise just limitedRangeChanged.
    if (getValue() != oldValue || getNormalised() != oldPosition)
        setChangeFlags (allConsumers);
}

void Parameter::setRangeRaw (double newMinimum, double newMaximum)
{
    minimum = limitedMinimum = newMinimum;
    maximum = limitedMaximum = newMaximum;
}

void Parameter::setValue (bool force, double v)
{
    if (std::isnan (v))
        return;

    if (std::isinf (v))
        v = v > 0.0 ? maximum : minimum;

    const float p = toNormalised (v);

    if (! force && v == loadRawValue() && p == loadRawPosition())
        return;

    storeValue (v, allConsumers);
}

double Parameter::getProcessValue() const { return roundToDecimals (getValue()); }
int Parameter::getIntValue() const { return roundHalfUpToInt (getValue()); }
bool Parameter::getBoolValue() const { return getValue() >= 0.5; }

double Parameter::getValue() const
{
    double v = loadRawValue();

    if (! (v >= limitedMinimum))
        v = limitedMinimum;

    return v > limitedMaximum ? limitedMaximum : v;
}

// Compared with the full range, not the limited one: while limitedMinimum lies above minimum this
// is false even at the lowest reachable value.
bool Parameter::isAtMinimum() const { return minimum >= getValue(); }
bool Parameter::isAtMaximum() const { return getValue() >= maximum; }

void Parameter::setDefaultNormalised (float position)
{
    if (std::isnan (position))
        return;

    setDefault (toReal (position));
}

// Leaves resetValue as it is; setRange sets both.
void Parameter::setDefault (double d)
{
    if (! std::isfinite (d))
        return;

    if (d != defaultValue)
    {
        defaultValue = d;
        setChangeFlags (defaultChanged);
    }
}

int Parameter::getMinimumInt() const { return roundHalfUpToInt (minimum); }
int Parameter::getMaximumInt() const { return roundHalfUpToInt (maximum); }
int Parameter::getDefaultInt() const { return roundHalfUpToInt (defaultValue); }

juce::String Parameter::getText() const { return getTextForValue (getValue()); }
juce::String Parameter::getTextWithUnit() const { return getTextWithUnitForValue (getValue()); }

bool Parameter::setFromText (const juce::String& text)
{
    double v = 0.0;

    if (! parseValue (text, v) || std::isnan (v))
        return false;

    // The parsed value itself, clamped to the range: a trip through the
    // single-precision position would lose digits of large values.
    setValue (true, clampToRange (v));
    return true;
}

double Parameter::toReal (float position) const
{
    double p = position;

    if (hasFlag (inverted))
        p = 1.0 - p;

    // The ends return minimum and maximum themselves, since the sum below could miss the maximum
    // by a rounding error. NaN gives the minimum.
    if (! (p > 0.0))
        return minimum;

    if (p >= 1.0)
        return maximum;

    return minimum + p * (maximum - minimum);
}

float Parameter::toNormalised (double v) const
{
    const double range = maximum - minimum;

    // An empty range would divide by zero; every value then sits at position 0.
    if (! (range > 0.0))
        return 0.0f;

    double p = (clampToRange (v) - minimum) / range;

    if (hasFlag (inverted))
        p = 1.0 - p;

    return (float) p;
}

juce::String Parameter::getTextForNormalised (float position) const { return getTextForValue (toReal (position)); }

juce::String Parameter::getTextWithUnitForNormalised (float position) const
{
    return getTextWithUnitForValue (toReal (position));
}

// Special texts win over numbers, the ends first. The ends match at or beyond the range, the
// centre just on exact equality.
juce::String Parameter::getTextForValue (double v) const
{
    if (v <= minimum && minimumText.isNotEmpty())
        return minimumText;

    if (v >= maximum && maximumText.isNotEmpty())
        return maximumText;

    if (v == centre && centreText.isNotEmpty())
        return centreText;

    if (decimals > 0)
        return NumberText::formatFixed (roundToDecimals (v), decimals);

    return NumberText::formatWhole (std::floor (v + 0.5));
}

juce::String Parameter::getTextWithUnitForValue (double v) const
{
    if (unit.isEmpty())
        return getTextForValue (v);

    // A text that stands for an end of the range is shown without the unit.
    if ((v <= minimum && minimumText.isNotEmpty()) || (v >= maximum && maximumText.isNotEmpty()))
        return getTextForValue (v);

    return getTextForValue (v) + " " + unit;
}

bool Parameter::parseSpecialText (const juce::String& text, double& result, bool withCentre) const
{
    if (minimumText.isNotEmpty() && text.equalsIgnoreCase (minimumText))
    {
        result = minimum;
        return true;
    }

    if (maximumText.isNotEmpty() && text.equalsIgnoreCase (maximumText))
    {
        result = maximum;
        return true;
    }

    if (withCentre && centreText.isNotEmpty() && text.equalsIgnoreCase (centreText))
    {
        result = centre;
        return true;
    }

    return false;
}

// Tries a number first, with a comma taken as the decimal point, so "0,5" reads as 0.5; special
// texts come second. The number is not clamped here. The result starts as the current value, which
// parseNormalised relies on when nothing matches.
bool Parameter::parseValue (const juce::String& text, double& result) const
{
    result = getValue();
    double number = 0.0;

    if (NumberText::read (text.replaceCharacter (',', '.'), number))
    {
        result = number;
        return true;
    }

    return parseSpecialText (text, result, true);
}

bool Parameter::parseValueWithUnit (const juce::String& text, double& result) const
{
    return parseValue (text, result);
}

bool Parameter::parseNormalised (const juce::String& text, float& position) const
{
    double v = 0.0;
    const bool ok = parseValue (text, v);
    position = toNormalised (v);
    return ok;
}

bool Parameter::parseNormalisedWithUnit (const juce::String& text, float& position) const
{
    double v = 0.0;
    const bool ok = parseValueWithUnit (text, v);
    position = toNormalised (v);
    return ok;
}

bool Parameter::hasChangeFlags (juce::uint32 mask) const { return (changeFlags.load() & mask) != 0; }

// Clears and tests in one atomic step, so a flag raised in between is not lost, and bits outside
// the mask stay for their own consumers. Consume first and read the value afterwards: a later
// write then raises the flag again.
bool Parameter::consumeChangeFlags (juce::uint32 mask) { return (changeFlags.fetch_and (~mask) & mask) != 0; }

void Parameter::setChangeFlags (juce::uint32 mask) { changeFlags.fetch_or (mask); }
