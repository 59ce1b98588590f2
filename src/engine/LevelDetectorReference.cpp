// The detector's per-sample quality variants, the reference of its block path; only tests and
// benchmarks link them (library vnx_engine_reference).
#include "engine/LevelDetectorCore.h"

namespace vnx::engine
{

// ---- per-sample cores

// The levels of n sub-samples (frames interleaved when stereo), as the core of the instance reads
// them: the quadrature pair, key conditioning, mean square; peak and RMS levels in dB.
void LevelDetector::sampleLevels (Instance& in, Core core, const Levels& out, const double* keys, int n)
{
    const bool conditioning = in.settings.yinActive || in.settings.yangActive;
    if (core == Core::mono)
    {
        double A[8], B[8];
        allpassPairProcess (in.quadraturePair, keys, A, B, n);
        for (int i = 0; i < n; ++i)
        {
            double x = keys[i];
            if (conditioning)
                x = conditionKey (in, x, 0);
            out.pl[i] = peakDb (x);
            out.r[i] = rmsDb (in.meanSquareAverager.process ((A[i] * A[i] + B[i] * B[i]) * 0.354));
        }
        return;
    }
    double left[8] = {}, right[8] = {};
    for (int i = 0; i < n; ++i)
    {
        left[i] = keys[2 * i];
        right[i] = keys[2 * i + 1];
    }
    if (core == Core::basic)
    {
        double AL[8], BL[8], AR[8], BR[8];
        allpassPairProcess (in.stereoQuadraturePair[0], left, AL, BL, n);
        allpassPairProcess (in.stereoQuadraturePair[1], right, AR, BR, n);
        for (int i = 0; i < n; ++i)
        {
            double xl = left[i], xr = right[i];
            if (conditioning)
            {
                xl = conditionKey (in, xl, 0);
                xr = conditionKey (in, xr, 1);
            }
            out.pl[i] = peakDb (std::max (std::abs (xl), std::abs (xr)));
            const double ml = (AL[i] * AL[i] + BL[i] * BL[i]) * 0.354;
            const double mr = (AR[i] * AR[i] + BR[i] * BR[i]) * 0.354;
            out.r[i] = rmsDb (in.meanSquareAverager.process (std::max (ml, mr)));
        }
        return;
    }
    double mid[8] = {}, A[8], B[8];
    for (int i = 0; i < n; ++i)
        mid[i] = (left[i] + right[i]) * 0.5;
    allpassPairProcess (in.quadraturePair, mid, A, B, n);
    for (int i = 0; i < n; ++i)
    {
        double xl = left[i], xr = right[i];
        if (conditioning)
        {
            xl = conditionKey (in, xl, 0);
            xr = conditionKey (in, xr, 1);
        }
        out.pl[i] = peakDb (xl);
        out.pr[i] = peakDb (xr);
        out.r[i] = rmsDb (in.meanSquareAverager.process ((A[i] * A[i] + B[i] * B[i]) * 0.354));
    }
}

void LevelDetector::detectSamples (bool stereo, double* gains, const double* keys, int n)
{
    double pl[2][8], pr[2][8], r[2][8], departingGains[8];
    const Levels sets[2] = { { pl[0], pr[0], r[0] }, { pl[1], pr[1], r[1] } };
    runChanging (
        gains,
        departingGains,
        n,
        [&] (Instance& in, int set, int start, int count)
        {
            const Levels& l = sets[set];
            sampleLevels (in,
                          coreOf (in, stereo),
                          { l.pl + start, l.pr + start, l.r + start },
                          keys + (stereo ? 2 * start : start),
                          count);
        },
        [&] (Instance& in, int set, double* out, int start, int count)
        {
            const Levels& l = sets[set];
            const Core core = coreOf (in, stereo);
            for (int i = start; i < start + count; ++i)
                out[i] = core == Core::linked ? linkedGain (in, l.pl[i], l.pr[i], l.r[i])
                                              : combinedGain (in, l.pl[i], l.r[i], in.peakPathGain, core == Core::basic)
                                                    * gainFromDbFactor;
        },
        [] (double* x, int count) { expInPlace (x, count); }); // dB to linear, two at a time
    changesAtOnce = false;
}

void LevelDetector::detectMono (double* gains, const double* keys, int n) { detectSamples (false, gains, keys, n); }

void LevelDetector::detectStereo (double* gains, const double* frames, int n)
{
    detectSamples (true, gains, frames, n);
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
