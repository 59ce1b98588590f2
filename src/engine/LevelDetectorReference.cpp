// The detector's per-sample quality variants, the reference of its block path; only tests and
// benchmarks link them (library vnx_engine_reference).
#include "engine/LevelDetector.h"

namespace vnx::engine
{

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
