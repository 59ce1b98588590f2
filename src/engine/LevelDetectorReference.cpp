// The detector's per-sample quality variants, the reference of its block path; only tests and
// benchmarks link them (library vnx_engine_reference).
#include "engine/Check.h"
#include "engine/LevelDetectorCore.h"

namespace vnx::engine
{

// ---- per-sample cores

// The levels of n sub-samples (frames interleaved when stereo), as the core of the instance reads
// them: the quadrature pair, key conditioning, mean square; peak and RMS levels in dB.
void LevelDetector::sampleLevels (Instance& in, Core core, const Levels& out, const double* keys, int n)
{
    // Conditioning shapes the peak level alone; the quadrature pair further down reads the
    // unconditioned keys, so the RMS level does not depend on it.
    const bool conditioning = in.settings.yinActive || in.settings.yangActive;
    if (core == Core::mono)
    {
        // The work arrays hold 8 entries, so n must not exceed 8 sub-samples.
        double A[8], B[8];
        allpassPairProcess (in.quadraturePair, keys, A, B, n);
        for (int i = 0; i < n; ++i)
        {
            double x = keys[i];
            if (conditioning)
                x = conditionKey (in, x, 0);
            out.pl[i] = peakDb (x);
            // The sum of squares of two signals in quadrature is the squared envelope, which
            // ripples far less than the square of the key itself and so needs less averaging.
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
        // Each channel has its own quadrature pair, because the filter states must not mix.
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
            // The louder channel sets the level. This core writes no pr, and combinedGain does not
            // need it.
            out.pl[i] = peakDb (std::max (std::abs (xl), std::abs (xr)));
            const double ml = (AL[i] * AL[i] + BL[i] * BL[i]) * 0.354;
            const double mr = (AR[i] * AR[i] + BR[i] * BR[i]) * 0.354;
            // The maximum is taken before averaging, so one averager follows whichever channel is
            // stronger at each sub-sample.
            out.r[i] = rmsDb (in.meanSquareAverager.process (std::max (ml, mr)));
        }
        return;
    }
    // The remaining core takes RMS from the mid signal and peaks from each channel: keys of 1.0
    // and 0.5 give a mid of 0.75, but separate pl and pr for linkedGain.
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

// Runs up to 8 sub-samples, the size of the local buffers, through the shared change logic. For
// stereo, keys holds 2 * n interleaved values, while gains receives n.
void LevelDetector::detectSamples (bool stereo, double* gains, const double* keys, int n)
{
    // Cleared first because a steady run does not reach the last callback.
    inForceShift = 0.0;
    double pl[2][8], pr[2][8], r[2][8], departingGains[8];
    // Set 0 belongs to the running instance; set 1 is filled just when the departing one needs
    // different levels.
    const Levels sets[2] = { { pl[0], pr[0], r[0] }, { pl[1], pr[1], r[1] } };
    runChanging (
        gains,
        departingGains,
        n,
        [&] (Instance& in, int set, int start, int count)
        {
            const Levels& l = sets[set];
            // runChanging may split the block, so outputs and keys are offset by start, and by
            // twice that for interleaved keys.
            sampleLevels (in,
                          coreOf (in, stereo),
                          { l.pl + start, l.pr + start, l.r + start },
                          keys + (stereo ? 2 * start : start),
                          count);
        },
        [&] (Instance& in, int set, double* out, int start, int count)
        {
            const Levels& l = sets[set];
            // The core is looked up per instance, as the two sides of a crossfade can differ in
            // the settings that choose it.
            const Core core = coreOf (in, stereo);
            for (int i = start; i < start + count; ++i)
                out[i] = core == Core::linked ? linkedGain (in, l.pl[i], l.pr[i], l.r[i])
                                              : combinedGain (in, l.pl[i], l.r[i], in.peakPathGain, core == Core::basic)
                                                    * gainFromDbFactor;
        },
        [] (double* x, int count) { expInPlace (x, count); }, // dB to linear, two at a time
        [&] (int start, int count)
        {
            // The piece that ends the block sets the shift, comparing the crossfaded gain with the
            // running instance's own, which departingGains holds by then. If the crossfade ends
            // earlier in the block, the shift stays 0.
            if (start + count == n)
                inForceShift = crossfadeShift (gains[n - 1], departingGains[n - 1]);
        });
    // Cleared after the run, so the flag lasts for one call at most.
    changesAtOnce = false;
}

void LevelDetector::detectMono (double* gains, const double* keys, int n) { detectSamples (false, gains, keys, n); }

void LevelDetector::detectStereo (double* gains, const double* frames, int n)
{
    detectSamples (true, gains, frames, n);
}

// One processing-rate key (frame) through each instance's key path and interpolators, then the
// cores: the per-sample form of the block path's changingBlock and steady blocks.
void LevelDetector::detectKeySample (int quality, bool stereo, double* gains, double keyLeft, double keyRight)
{
    // One key expands to this many sub-samples, and gains must have room for them all.
    const int factor = factorOf (quality);
    inForceShift = 0.0;
    keysQuality = quality;
    keysStereo = stereo;
    // 16 values hold 8 interleaved stereo frames, the largest expansion used here.
    double keys[2][16] = {}, pl[2][8], pr[2][8], r[2][8], departingGains[8];
    const Levels sets[2] = { { pl[0], pr[0], r[0] }, { pl[1], pr[1], r[1] } };
    runChanging (
        gains,
        departingGains,
        factor,
        [&] (Instance& in, int set, int start, int count)
        {
            // The interpolators turn out a whole key's sub-samples at once, so a crossfade has to
            // start and end on key boundaries.
            VNX_CHECK (start == 0 && count == factor, "one key's sub-samples at a time");
            double* sub = keys[set];
            // Fresh copies for each instance: the key path changes them in place, and the
            // departing instance must start from the same raw key as the running one.
            double l = keyLeft, rr = keyRight;
            if (keyPathOn && stereo)
                in.key.stereo (l, rr, in.settings.keyMix());
            else if (keyPathOn)
                l = in.key.mono (l);
            KeyInterpolators& up = in.up;
            switch (quality)
            {
                case 0:
                    if (stereo)
                        up.eco.processStereo (l, rr, sub);
                    else
                        up.eco.processMono (l, sub);
                    break;
                case 1:
                    if (stereo)
                        up.stereo4x->process (l, rr, sub);
                    else
                        up.mono4x->process (l, sub);
                    break;
                case 2:
                    if (stereo)
                        up.stereo8x->process (l, rr, sub);
                    else
                        up.mono8x->process (l, sub);
                    break;
                default:
                    for (int k = 0; k < 4; ++k)
                    {
                        // Zero stuffing: the key enters once, followed by three zeros, and the
                        // factor 4 keeps the average. A key of 0.5 goes in as 2, 0, 0, 0, and the
                        // filters smooth this into four sub-samples.
                        double a = k == 0 ? 4.0 * l : 0.0;
                        double b = k == 0 ? 4.0 * rr : 0.0;
                        if (stereo)
                        {
                            // The sections form a cascade, each working on the output of the one
                            // before.
                            for (auto& section : up.liveStereo)
                                section.process (a, b);
                            sub[2 * k] = a;
                            sub[2 * k + 1] = b;
                        }
                        else
                            sub[k] = up.live.process (a);
                    }
                    break;
            }
            sampleLevels (in, coreOf (in, stereo), sets[set], sub, count);
            // Stores the raw key, not the one shaped by the key path. The test for set 0 keeps a
            // crossfade with two level passes from storing it twice.
            if (set == 0)
                pushKeys (&keyLeft, stereo ? &keyRight : nullptr, 1);
        },
        [&] (Instance& in, int set, double* out, int start, int count)
        {
            const Levels& l = sets[set];
            const Core core = coreOf (in, stereo);
            // The combined core is handed the peak gain of the previous sub-sample as its control,
            // since the argument is read before the call updates it.
            for (int i = start; i < start + count; ++i)
                out[i] = core == Core::linked ? linkedGain (in, l.pl[i], l.pr[i], l.r[i])
                                              : combinedGain (in, l.pl[i], l.r[i], in.peakPathGain, core == Core::basic)
                                                    * gainFromDbFactor;
        },
        [] (double* x, int count) { expInPlace (x, count); },
        [&] (int start, int count)
        {
            if (start + count == factor)
                inForceShift = crossfadeShift (gains[factor - 1], departingGains[factor - 1]);
        });
    changesAtOnce = false;
}

// ---- quality variants

void LevelDetector::processMonoEco (double* gainOut, double key)
{
    // Two gains per key come back, and the filter reduces the pair to one at the processing rate.
    // The right key of 0.0 is a filler that mono does not use.
    double g[2];
    detectKeySample (0, false, g, key, 0.0);
    *gainOut = ecoGainFilter.process (g[0], g[1]);
    gainOnesRun = 0; // the block path recounts from here
}

void LevelDetector::processStereoEco (double* gainOut, double keyLeft, double keyRight)
{
    double g[2];
    detectKeySample (0, true, g, keyLeft, keyRight);
    *gainOut = ecoGainFilter.process (g[0], g[1]);
    gainOnesRun = 0; // the block path recounts from here
}

void LevelDetector::processMonoPrecise (double* gainOut, double key)
{
    // Four sub-samples per key, which the filter takes as one block to give a single gain.
    double g[4];
    detectKeySample (1, false, g, key, 0.0);
    *gainOut = gainFilter4x.processBlock (g);
    gainOnesRun = 0; // the block path recounts from here
}

void LevelDetector::processStereoPrecise (double* gainOut, double keyLeft, double keyRight)
{
    double g[4];
    detectKeySample (1, true, g, keyLeft, keyRight);
    *gainOut = gainFilter4x.processBlock (g);
    gainOnesRun = 0; // the block path recounts from here
}

void LevelDetector::processMonoInsane (double* gainOut, double key)
{
    // Eight sub-samples fill the local buffers of detectKeySample completely.
    double g[8];
    detectKeySample (2, false, g, key, 0.0);
    *gainOut = gainFilter8x.processBlock (g);
    gainOnesRun = 0; // the block path recounts from here
}

void LevelDetector::processStereoInsane (double* gainOut, double keyLeft, double keyRight)
{
    double g[8];
    detectKeySample (2, true, g, keyLeft, keyRight);
    *gainOut = gainFilter8x.processBlock (g);
    gainOnesRun = 0; // the block path recounts from here
}

void LevelDetector::processMonoLive (double* gainOut, double key)
{
    double g[4];
    detectKeySample (3, false, g, key, 0.0);
    // The output is taken after the first sub-sample, so it does not wait on the other three.
    const double out = liveGainFilter.process (g[0]);
    // The results are dropped, but the calls are needed: the filter has to see every sub-sample
    // for its state to be right at the next key.
    for (int k = 1; k < 4; ++k)
        liveGainFilter.process (g[k]);
    *gainOut = out;
}

void LevelDetector::processStereoLive (double* gainOut, double keyLeft, double keyRight)
{
    double g[4];
    detectKeySample (3, true, g, keyLeft, keyRight);
    // As in mono, the first result is the output and the rest advance the filter; one filter is
    // enough because both channels share a single gain.
    const double out = liveGainFilter.process (g[0]);
    for (int k = 1; k < 4; ++k)
        liveGainFilter.process (g[k]);
    *gainOut = out;
}

} // namespace vnx::engine
