// The detector's per-sample quality variants, the reference of its block path; only tests and
// benchmarks link them (library vnx_engine_reference).
#include "engine/LevelDetectorCore.h"

namespace vnx::engine
{

// ---- per-sample cores

void LevelDetector::detectMono (double* gains, const double* keys, int n)
{
    double A[8], B[8], p[8], r[8], departing[8];
    allpassPairProcess (quadraturePair, keys, A, B, n);
    const bool conditioning = yinActive || yangActive;

    for (int i = 0; i < n; ++i)
    {
        double x = keys[i];
        if (conditioning)
            x = conditionKey (x, 0);

        p[i] = peakDb (x);
        r[i] = rmsDb (meanSquareAverager.process ((A[i] * A[i] + B[i] * B[i]) * 0.354));
    }
    runChanging (
        gains,
        departing,
        n,
        [&] (double* out, int start, int count)
        {
            for (int i = start; i < start + count; ++i)
                out[i] = combinedGain (p[i], r[i], peakPathGain, false) * gainFromDbFactor;
        },
        [] (double* x, int count) { expInPlace (x, count); }); // dB to linear, two at a time
    changesAtOnce = false;
}

void LevelDetector::detectStereoBasic (double* gains, const double* frames, int n)
{
    double left[8] = {}, right[8] = {}, AL[8], BL[8], AR[8], BR[8], p[8], r[8], departing[8];
    for (int i = 0; i < n; ++i)
    {
        left[i] = frames[2 * i];
        right[i] = frames[2 * i + 1];
    }
    allpassPairProcess (stereoQuadraturePair[0], left, AL, BL, n);
    allpassPairProcess (stereoQuadraturePair[1], right, AR, BR, n);
    const bool conditioning = yinActive || yangActive;

    for (int i = 0; i < n; ++i)
    {
        double xl = left[i], xr = right[i];
        if (conditioning)
        {
            xl = conditionKey (xl, 0);
            xr = conditionKey (xr, 1);
        }
        p[i] = peakDb (std::max (std::abs (xl), std::abs (xr)));
        const double ml = (AL[i] * AL[i] + BL[i] * BL[i]) * 0.354;
        const double mr = (AR[i] * AR[i] + BR[i] * BR[i]) * 0.354;
        r[i] = rmsDb (meanSquareAverager.process (std::max (ml, mr)));
    }
    runChanging (
        gains,
        departing,
        n,
        [&] (double* out, int start, int count)
        {
            for (int i = start; i < start + count; ++i)
                out[i] = combinedGain (p[i], r[i], 0.0, true) * gainFromDbFactor;
        },
        [] (double* x, int count) { expInPlace (x, count); }); // dB to linear, two at a time
    changesAtOnce = false;
}

void LevelDetector::detectStereoLinked (double* gains, const double* frames, int n)
{
    double mid[8] = {}, A[8], B[8], pl[8], pr[8], r[8], departing[8];
    for (int i = 0; i < n; ++i)
        mid[i] = (frames[2 * i] + frames[2 * i + 1]) * 0.5;
    allpassPairProcess (quadraturePair, mid, A, B, n);
    const bool conditioning = yinActive || yangActive;

    for (int i = 0; i < n; ++i)
    {
        double xl = frames[2 * i], xr = frames[2 * i + 1];
        if (conditioning)
        {
            xl = conditionKey (xl, 0);
            xr = conditionKey (xr, 1);
        }
        pl[i] = peakDb (xl);
        pr[i] = peakDb (xr);
        r[i] = rmsDb (meanSquareAverager.process ((A[i] * A[i] + B[i] * B[i]) * 0.354));
    }
    runChanging (
        gains,
        departing,
        n,
        [&] (double* out, int start, int count)
        {
            for (int i = start; i < start + count; ++i)
                out[i] = linkedGain (pl[i], pr[i], r[i]);
        },
        [] (double* x, int count) { expInPlace (x, count); }); // dB to linear, two at a time
    changesAtOnce = false;
}

void LevelDetector::detectStereo (double* gains, const double* frames, int n)
{
    if (stereoLinkAdvanced)
        detectStereoLinked (gains, frames, n);
    else
        detectStereoBasic (gains, frames, n);
}

// ---- quality variants

void LevelDetector::processMonoEco (double* gainOut, double key)
{
    double sub[2], g[2];
    ecoInterpolator.processMono (key, sub);
    detectMono (g, sub, 2);
    *gainOut = ecoGainFilter.process (g[0], g[1]);
    gainOnesRun = 0; // the block path recounts from here
}

void LevelDetector::processStereoEco (double* gainOut, double keyLeft, double keyRight)
{
    double frames[4], g[2];
    ecoInterpolator.processStereo (keyLeft, keyRight, frames);
    detectStereo (g, frames, 2);
    *gainOut = ecoGainFilter.process (g[0], g[1]);
    gainOnesRun = 0; // the block path recounts from here
}

void LevelDetector::processMonoPrecise (double* gainOut, double key)
{
    double sub[4], g[4];
    interpolator4x->process (key, sub);
    detectMono (g, sub, 4);
    *gainOut = gainFilter4x.processBlock (g);
    gainOnesRun = 0; // the block path recounts from here
}

void LevelDetector::processStereoPrecise (double* gainOut, double keyLeft, double keyRight)
{
    double frames[8] = {}, g[4];
    stereoInterpolator4x->process (keyLeft, keyRight, frames);
    detectStereo (g, frames, 4);
    *gainOut = gainFilter4x.processBlock (g);
    gainOnesRun = 0; // the block path recounts from here
}

void LevelDetector::processMonoInsane (double* gainOut, double key)
{
    double sub[8], g[8];
    interpolator8x->process (key, sub);
    detectMono (g, sub, 8);
    *gainOut = gainFilter8x.processBlock (g);
    gainOnesRun = 0; // the block path recounts from here
}

void LevelDetector::processStereoInsane (double* gainOut, double keyLeft, double keyRight)
{
    double frames[16] = {}, g[8];
    stereoInterpolator8x->process (keyLeft, keyRight, frames);
    detectStereo (g, frames, 8);
    *gainOut = gainFilter8x.processBlock (g);
    gainOnesRun = 0; // the block path recounts from here
}

void LevelDetector::processMonoLive (double* gainOut, double key)
{
    double sub[4], g[4];
    sub[0] = liveKeyFilter.process (4.0 * key);
    for (int k = 1; k < 4; ++k)
        sub[k] = liveKeyFilter.process (0.0);
    detectMono (g, sub, 4);
    const double out = liveGainFilter.process (g[0]);
    for (int k = 1; k < 4; ++k)
        liveGainFilter.process (g[k]);
    *gainOut = out;
}

void LevelDetector::processStereoLive (double* gainOut, double keyLeft, double keyRight)
{
    double frames[8], g[4];
    for (int k = 0; k < 4; ++k)
    {
        double l = k == 0 ? 4.0 * keyLeft : 0.0;
        double r = k == 0 ? 4.0 * keyRight : 0.0;
        for (auto& s : liveStereoKeyFilter)
            s.process (l, r);
        frames[2 * k] = l;
        frames[2 * k + 1] = r;
    }
    detectStereo (g, frames, 4);
    const double out = liveGainFilter.process (g[0]);
    for (int k = 1; k < 4; ++k)
        liveGainFilter.process (g[k]);
    *gainOut = out;
}

} // namespace vnx::engine
