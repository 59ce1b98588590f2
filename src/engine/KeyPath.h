#pragma once

#include "engine/FilterSections.h"

namespace vnx::engine
{

// The side-chain key's way to the detector at the processing rate: the key high-pass (a cascade
// for the mid signal and one an octave higher for the side signal) and the stereo mix (the side's
// share and the two channels' gains). The detector's settings say how; each instance of the
// detector runs its own path.
struct KeyPath
{
    // The shape of the mix: the side signal's share (0..1) and the key channels' gains.
    struct Mix
    {
        double stereoDiff = 0.0;
        double balanceLeft = 1.0, balanceRight = 1.0;
    };

    ShelfCascade mid, side;

    // The largest run of processing samples the block forms take.
    static constexpr int maxBlockSamples = 64;

    // Designs both cascades for a corner (Hz) and a slope gain at a processing rate; states stay.
    void design (double frequencyHz, double slopeGain, double rate)
    {
        const double f = frequencyHz / rate;
        mid.design (f, slopeGain);
        side.design (2.0 * f, slopeGain);
    }
    void clearState()
    {
        mid.clearState();
        side.clearState();
    }

    // One processing-rate key frame, in place.
    inline void stereo (double& left, double& right, const Mix& x)
    {
        const double m = mid.process ((left + right) * 0.5);
        const double s = side.process ((left - right) * 0.5) * x.stereoDiff;
        left = (m + s) * x.balanceLeft;
        right = (m - s) * x.balanceRight;
    }
    inline double mono (double x) { return mid.process (x); }

    // n (up to maxBlockSamples) processing-rate samples in place, the same arithmetic as stereo()
    // and mono() on each.
    inline void stereoBlock (double* left, double* right, int n, const Mix& x)
    {
        for (int j = 0; j < n; ++j)
        {
            const double l = left[j], r = right[j];
            left[j] = (l + r) * 0.5;
            right[j] = (l - r) * 0.5;
        }
        runPairedCascades (mid, side, left, right, n);
        for (int j = 0; j < n; ++j)
        {
            const double m = left[j];
            const double s = right[j] * x.stereoDiff;
            left[j] = (m + s) * x.balanceLeft;
            right[j] = (m - s) * x.balanceRight;
        }
    }
    inline void monoBlock (double* x, int n) { runCascades<1> ({ &mid }, { x }, n); }

    // The filters as a key would move them, for a key that is not used (priming): n mid and side
    // samples, or one-channel key samples, overwritten.
    inline void primeMidSideBlock (double* m, double* s, int n) { runPairedCascades (mid, side, m, s, n); }
    inline void primeMonoBlock (double* x, int n) { runCascades<1> ({ &mid }, { x }, n); }
};

} // namespace vnx::engine
