// The detector's per-sample quality variants, the reference of its block path; only tests and
// benchmarks link them (library vnx_engine_reference).
#include "engine/LevelDetectorCore.h"

namespace vnx::engine
{

// ---- per-sample cores

void LevelDetector::detectMono (double* gains, const double* keys, int n)
{
    double A[8], B[8];
    allpassPairProcess (quadraturePair, keys, A, B, n);
    const bool conditioning = yinActive || yangActive;

    for (int i = 0; i < n; ++i)
    {
        double x = keys[i];
        if (conditioning)
            x = conditionKey (x, 0);

        const double p = peakDb (x);
        const double m = meanSquareAverager.process ((A[i] * A[i] + B[i] * B[i]) * 0.354);
        const double r = rmsDb (m);
        gains[i] = combinedGain (p, r, peakPathGain, false) * gainFromDbFactor;
    }
    expInPlace (gains, n); // dB to linear, two at a time
}

void LevelDetector::detectStereoBasic (double* gains, const double* frames, int n)
{
    double left[8] = {}, right[8] = {}, AL[8], BL[8], AR[8], BR[8];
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
        const double p = peakDb (std::max (std::abs (xl), std::abs (xr)));
        const double ml = (AL[i] * AL[i] + BL[i] * BL[i]) * 0.354;
        const double mr = (AR[i] * AR[i] + BR[i] * BR[i]) * 0.354;
        const double r = rmsDb (meanSquareAverager.process (std::max (ml, mr)));
        gains[i] = combinedGain (p, r, 0.0, true) * gainFromDbFactor;
    }
    expInPlace (gains, n); // dB to linear, two at a time
}

void LevelDetector::detectStereoLinked (double* gains, const double* frames, int n)
{
    double mid[8] = {}, A[8], B[8];
    for (int i = 0; i < n; ++i)
        mid[i] = (frames[2 * i] + frames[2 * i + 1]) * 0.5;
    allpassPairProcess (quadraturePair, mid, A, B, n);
    const double pc = peakCrest;
    const bool conditioning = yinActive || yangActive;

    for (int i = 0; i < n; ++i)
    {
        double xl = frames[2 * i], xr = frames[2 * i + 1];
        if (conditioning)
        {
            xl = conditionKey (xl, 0);
            xr = conditionKey (xr, 1);
        }
        const double pl = peakDb (xl);
        const double pr = peakDb (xr);
        const double r = rmsDb (meanSquareAverager.process ((A[i] * A[i] + B[i] * B[i]) * 0.354));
        const double crestLeft = pl - r;
        const double crestRight = pr - r;

        double PL = pl, PR = pr, R = r;
        if (pc < 0.0)
            R = r + pc;
        else
        {
            PL = pl - pc;
            PR = pr - pc;
        }
        peakLevel = PL;
        crestFactor = crestLeft;
        rmsLevel = R;

        if (pc < 16.0)
        {
            peakPathGain = peakPath (PL, crestLeft, 0.0, true, peakSmoothed, peakFilter);
            peakPathGainRight = peakPath (PR, crestRight, 0.0, true, peakSmoothedRight, peakFilterRight);
        }
        if (pc > -6.0)
            rmsPathGain = rmsPath (R);

        double gl, gr;
        if (pc <= -6.0)
        {
            rmsPathGain = 0.0;
            gl = peakPathGain;
            gr = peakPathGainRight;
        }
        else if (pc >= 16.0)
        {
            gl = gr = rmsPathGain;
            peakPathGain = peakPathGainRight = 0.0;
        }
        else
        {
            gl = mergeGains (peakPathGain, rmsPathGain);
            gr = mergeGains (peakPathGainRight, rmsPathGain);
        }
        gains[i] = std::min (gl, gr) * gainFromDbFactor;
    }
    expInPlace (gains, n); // dB to linear, two at a time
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
