/*
 * Filters and mixes the detector's key, and moves from one group of settings to another without a
 * jump. set() records the wanted settings and marks them pending; the next sample or block starts
 * the change, which copies the running path to the departing one and redesigns the running one.
 * The block forms here split their samples where a crossfade ends, so that a waiting change can
 * begin inside the same block.
 */
#include "engine/KeyPath.h"

#include <algorithm>
#include <cassert>

namespace vnx::engine
{

void KeyPath::Instance::design (double r)
{
    const double f = settings.highPassFrequency / r;
    mid.design (f, settings.highPassSlopeGain);
    side.design (2.0 * f, settings.highPassSlopeGain);
}

void KeyPath::prepare (double processingRate, int32_t rampSamples)
{
    rate = processingRate;
    changeLength = std::max<int32_t> (rampSamples, 0);
    changeLeft = 0;
    takeSettings();
    displayCurve.design (wanted.highPassFrequency / rate, wanted.highPassSlopeGain);
}

// The departing path keeps its states: with changeLeft at 0 it does not run, and the next
// crossfade overwrites it.
void KeyPath::clearState()
{
    running.clearState();
    changeLeft = 0;
    if (changePending)
        takeSettings();
}

void KeyPath::reset()
{
    clearState();
    changesAtOnce = true;
}

void KeyPath::set (const Settings& s)
{
    const bool highPass =
        s.highPassFrequency != wanted.highPassFrequency || s.highPassSlopeGain != wanted.highPassSlopeGain;
    wanted = s;
    // Going back to the running settings before a change has started cancels it.
    changePending = wanted != running.settings;
    if (highPass)
        displayCurve.design (wanted.highPassFrequency / rate, wanted.highPassSlopeGain);
}

void KeyPath::takeSettings()
{
    running.settings = wanted;
    running.design (rate);
    changePending = false;
}

// The running path goes on as the departing one; the new settings' filters start from rest (the
// old states under new coefficients would ring far longer than the crossfade).
void KeyPath::startChange()
{
    if (! changesAtOnce && changeLength > 0)
    {
        departing = running;
        changeLeft = changeLength;
        running.clearState();
    }
    takeSettings();
}

// Both paths run over the samples up to the crossfade's end, or the block's; the running one alone
// from there.
void KeyPath::changingStereoBlock (double* left, double* right, int n)
{
    assert (n >= 0 && n <= maxBlockSamples);
    for (int i = 0; i < n;)
    {
        if (! beginChange())
        {
            running.stereoBlock (left + i, right + i, n - i);
            return;
        }
        // With 10 samples of a crossfade left and n = 64, the first round runs both paths over 10
        // samples; the second starts at sample 10 and asks again whether a change is due.
        const int m = std::min (n - i, (int) changeLeft);
        alignas (16) double l[maxBlockSamples], r[maxBlockSamples];
        std::copy (left + i, left + i + m, l);
        std::copy (right + i, right + i + m, r);
        departing.stereoBlock (l, r, m);
        running.stereoBlock (left + i, right + i, m);
        for (int k = 0; k < m; ++k)
        {
            // One call for both channels: stepShare() counts changeLeft down by one each time.
            const double s = stepShare();
            left[i + k] = mix (l[k], left[i + k], s);
            right[i + k] = mix (r[k], right[i + k], s);
        }
        i += m;
    }
}

void KeyPath::changingMonoBlock (double* x, int n)
{
    assert (n >= 0 && n <= maxBlockSamples);
    for (int i = 0; i < n;)
    {
        if (! beginChange())
        {
            running.monoBlock (x + i, n - i);
            return;
        }
        const int m = std::min (n - i, (int) changeLeft);
        alignas (16) double d[maxBlockSamples];
        std::copy (x + i, x + i + m, d);
        departing.monoBlock (d, m);
        running.monoBlock (x + i, m);
        // Called once a sample, in order, because stepShare() also advances the crossfade.
        for (int k = 0; k < m; ++k)
            x[i + k] = mix (d[k], x[i + k], stepShare());
        i += m;
    }
}

} // namespace vnx::engine
