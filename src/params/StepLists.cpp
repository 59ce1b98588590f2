/*
 * Builds a parameter's snap values from a generated default list, a comma list or a colon range,
 * and turns them back into text. The default list is itself written as comma text and sent through
 * setSnapList, so it meets the same parser as a given one. Parsing fills a separate array that
 * replaces snapValues only on success.
 */
#include "params/Parameter.h"
#include "params/NumberText.h"

#include <cmath>

void Parameter::buildDefaultSnapList()
{
    const double r = maximum - minimum;

    if (! (r > 0.0) || ! std::isfinite (r))
    {
        snapValues.clearQuick();
        return;
    }

    double n = std::pow (10.0, decimals) * r;

    // Starts from the number of smallest decimal steps in the range and halves it to 15 or fewer:
    // range 10 with 1 decimal goes 100, 50, 25, 12.5.
    while (n > 15.0)
        n *= 0.5;

    const double step = niceStepForRange (r, n);

    if (! (step > 0.0))
    {
        snapValues.clearQuick();
        return;
    }

    const double dp = 1.0 / (r / step);
    juce::StringArray texts;

    // Lets one text past the limit through, so that setSnapList refuses an over-long list instead
    // of taking a cut one.
    for (double p = 0.0; p <= 1.0 && texts.size() <= maxSnapValues; p += dp)
        texts.add (getTextForNormalised ((float) p));

    setSnapList (texts.joinIntoString (","));
}

bool Parameter::setSnapList (const juce::String& stepList)
{
    juce::Array<double> result;

    const bool ok =
        stepList.startsWithChar (':') ? parseColonStepList (stepList, result) : parseCommaStepList (stepList, result);
    if (! ok)
        return false;

    snapValues.swapWith (result);
    return true;
}

juce::String Parameter::getSnapListText() const
{
    juce::StringArray texts;

    for (auto v : snapValues)
        texts.add (getTextForValue (v));

    return texts.joinIntoString (",");
}

bool Parameter::parseCommaStepList (const juce::String& stepList, juce::Array<double>& result) const
{
    juce::StringArray tokens;
    tokens.addTokens (stepList, ",", "\"");

    if (tokens.size() > maxSnapValues)
        return false;

    for (int i = 0; i < tokens.size(); ++i)
    {
        double v = 0.0;

        if (! parseValue (tokens[i], v))
            continue;

        // With minimum 0 and maximum 20, "5,10" becomes 0, 5, 10, 20; the end values come on top
        // of the token limit.
        if (i == 0 && v != minimum)
            result.add (minimum);

        result.add (v);
    }

    const double last = result.isEmpty() ? 0.0 : result.getLast();

    if (last != maximum)
        result.add (maximum);

    return true;
}

bool Parameter::parseColonStepList (const juce::String& stepList, juce::Array<double>& result) const
{
    juce::StringArray fields;
    fields.addTokens (stepList.substring (1), ":", "");

    const juce::String lowField = fields[0], highField = fields[1], stepField = fields[2];

    for (auto& f : { lowField, highField, stepField })
        if (NumberText::readsNonFinite (f.replaceCharacter (',', '.')))
            return false;

    double low = limitedMinimum, high = limitedMaximum;

    if (lowField.isNotEmpty())
    {
        double v = 0.0;

        if (parseValue (lowField, v))
            low = v;
    }

    if (highField.isNotEmpty())
    {
        double v = 0.0;

        if (parseValue (highField, v))
            high = v;
    }

    enum class Mode
    {
        values,
        count,
        positions
    };
    Mode mode = isLinearScale() ? Mode::values : Mode::positions;
    double step = 1.0;
    int count = 10;

    if (stepField.isNotEmpty())
    {
        const auto last = stepField.getLastCharacter();

        if (last == 'S')
        {
            mode = Mode::count;
            const int n = NumberText::readInt (stepField);

            if (n < 0 || n > maxSnapValues)
                return false;

            if (n != 0)
                count = n;
        }
        else
        {
            if (last == 'L')
                mode = Mode::values;

            double v = 0.0;

            if (NumberText::read (stepField, v) && v != 0.0)
                step = v;

            // From here step is above zero, which the division and the loop below need; zero or
            // unreadable text kept 1.0.
            if (step < 0.0)
                return false;
        }
    }

    if (mode == Mode::values)
    {
        // A reversed range is accepted as an empty list, so setSnapList clears the snap values.
        if (! (low <= high))
            return true;

        if ((high - low) / step >= (double) maxSnapValues)
            return false;

        // The size test also ends the loop when v is so large that adding step no longer changes
        // it.
        for (double v = low; v <= high && result.size() < maxSnapValues; v += step)
            result.add (v);

        return true;
    }

    const float pLow = toNormalised (low);
    const float pHigh = toNormalised (high);

    if (! (pLow <= pHigh))
        return true;

    // A step is measured at the low end as a distance in position and then repeated, so on a
    // curved scale the value distances vary.
    const float dp = mode == Mode::count ? (pHigh - pLow) / (float) count : toNormalised (low + step) - pLow;

    if (! (dp > 0.0f))
    {
        // A single-point range gives one value; a wider one with no forward distance cannot be
        // walked.
        if (pLow != pHigh)
            return false;

        result.add (toReal (pLow));
        return true;
    }

    if ((pHigh - pLow) / dp >= (float) maxSnapValues)
        return false;

    for (float p = pLow; p <= pHigh && result.size() < maxSnapValues; p += dp)
        result.add (toReal (p));

    return true;
}
