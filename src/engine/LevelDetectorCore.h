// The detector's per-sample arithmetic, shared by its block path (LevelDetector.cpp) and the
// per-frame reference (LevelDetectorReference.cpp) so that both compile the same code.
#pragma once

#include "engine/LevelDetector.h"

#include <algorithm>

namespace vnx::engine
{
namespace detector_core
{
    constexpr double gainFromDbFactor = 0.11512925464970228; // ln 10 / 20

    inline double blendWeight (double t)
    {
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        return t * t * t * (t * (6.0 * t - 15.0) + 10.0);
    }

    inline double blend (double a, double b, double t) { return a + (b - a) * blendWeight (t); }

    // [7/6] Pade approximant of tanh
    inline double saturate (double x)
    {
        const double x2 = x * x;
        const double x4 = x2 * x2;
        const double x6 = x4 * x2;
        return x * (x6 + 378.0 * x4 + 17325.0 * x2 + 135135.0) / (28.0 * x6 + 3150.0 * x4 + 62370.0 * x2 + 135135.0);
    }

    inline double kneeCurve (double level, double kneeStart, double K)
    {
        const double v = level - kneeStart - K;
        if (v < -K)
            return 0.0;
        if (v < K)
            return K * 0.25 + v * 0.5 + v * v / (4.0 * K);
        return v;
    }

    inline double mergeGains (double peak, double rms)
    {
        const double d = std::abs (peak - rms);
        return std::min (peak, rms) + d * blendWeight (0.5 - 4.0 * d);
    }
} // namespace detector_core

using namespace detector_core;

VNX_ALWAYS_INLINE double LevelDetector::conditionKey (double x, int ch)
{
    double low = bandSplitLow.process (x, ch);
    double high = bandSplitHigh.process (x, ch);
    if (yangActive && low > 0.0)
        low = 0.0;
    if (yinActive && high < 0.0)
        high *= 0.7;
    return low + high;
}

// The peak path's work that does not depend on its smoother: the gain computer, the release and
// attack values; release is the recursion's release coefficient, or the cutoff with fast attack.
VNX_ALWAYS_INLINE LevelDetector::PathStep
    LevelDetector::peakFeed (double P, double crest, double controlGain, bool controlledByOwnGain) const
{
    double g = kneeCurve (P, kneeStart, knee) * gainSlope;
    double rt = blend (releasePeakTime, 10.0, (crest - 4.0) * 0.5);
    double at = attackCoef;

    if (inertiaMode == 2)
    {
        const double t = controlledByOwnGain ? 1.0 + g * 0.25 : -controlGain * 0.25;
        rt *= 0.5 + 4.5 * blendWeight (t);
        const double scale = 6.0 * gainSlope;
        g = scale != 0.0 ? scale * saturate (g / scale) : 0.0;
    }
    else if (inertiaMode == 1)
    {
        const double t = controlledByOwnGain ? 1.0 + g * 0.25 : 1.0 + controlGain * 0.25;
        at = blend (inertiaAttackFastCoef, inertiaAttackSlowCoef, t);
        rt *= 0.5 + 4.5 * blendWeight (t);
        g = 16.0 * saturate (g / 16.0);
    }
    else if (maxGainReductionOn)
    {
        g = softLimit (g, maxGainReduction, limitKnee);
    }

    if (! fastAttack)
    {
        const double u = 1000.0 / (rt * detectorRate);
        return { g, 1.0 - u * (1.0 - u * 0.5), at };
    }
    return { g, 1.0 / (2.0 * pi * (rt / 1000.0) * detectorRate), at };
}

// The peak path's recursion: the smoother moves towards the gain with a crossfaded coefficient.
VNX_ALWAYS_INLINE double LevelDetector::peakChain (const PathStep& step, double& smoothed, CutoffSmoother& filter) const
{
    const double w = (step.g - smoothed) * peakCrossfadeScale;
    if (! fastAttack)
    {
        const double c = blend (step.release, step.at, 0.5 - w);
        smoothed = step.g + c * (smoothed - step.g);
    }
    else
    {
        smoothed = filter.process (step.g, blend (step.release, step.at, 0.5 - w));
    }
    return smoothed;
}

VNX_ALWAYS_INLINE double LevelDetector::peakPath (double P,
                                                  double crest,
                                                  double controlGain,
                                                  bool controlledByOwnGain,
                                                  double& smoothed,
                                                  CutoffSmoother& filter)
{
    return peakChain (peakFeed (P, crest, controlGain, controlledByOwnGain), smoothed, filter);
}

VNX_ALWAYS_INLINE LevelDetector::PathStep LevelDetector::rmsFeed (double R) const
{
    double g = kneeCurve (R, kneeStart, knee) * gainSlope;
    double at = rmsAttackCoef;
    double rl = rmsReleaseCoef;

    if (inertiaMode == 2)
    {
        rl = blend (rmsReleaseSlowCoef, rmsReleaseCoef, 1.0 + g * 0.5);
        const double scale = 6.0 * gainSlope;
        g = scale != 0.0 ? scale * saturate (g / scale) : 0.0;
    }
    else if (inertiaMode == 1)
    {
        at = blend (inertiaRmsAttackFastCoef, inertiaRmsAttackSlowCoef, 1.0 + g * 0.25);
        rl = blend (inertiaRmsReleaseFastCoef, rmsReleaseSlowCoef, 1.0 + g * 0.5);
        g = 16.0 * saturate (g / 16.0);
    }
    else if (maxGainReductionOn)
    {
        g = softLimit (g, maxGainReduction, limitKnee);
    }
    return { g, rl, at };
}

VNX_ALWAYS_INLINE double LevelDetector::rmsChain (const PathStep& step, double& smoothed, CutoffSmoother& filter) const
{
    const double w = (step.g - smoothed) * rmsCrossfadeScale;
    const double c = blend (step.release, step.at, 0.5 - w);
    if (! fastAttack)
        smoothed = step.g + c * (smoothed - step.g);
    else
        smoothed = filter.process (step.g, c);
    return smoothed;
}

VNX_ALWAYS_INLINE double LevelDetector::rmsPath (double R) { return rmsChain (rmsFeed (R), rmsSmoothed, rmsFilter); }

VNX_ALWAYS_INLINE double LevelDetector::combinedGain (double p, double r, double controlGain, bool controlledByOwnGain)
{
    const double pc = peakCrest;
    crestFactor = p - r;

    double P = p, R = r;
    if (pc < 0.0)
        R = r + pc;
    else
        P = p - pc;
    peakLevel = P;
    rmsLevel = R;

    if (pc < 16.0)
        peakPathGain = peakPath (P, crestFactor, controlGain, controlledByOwnGain, peakSmoothed, peakFilter);
    if (pc > -6.0)
        rmsPathGain = rmsPath (R);

    if (pc <= -6.0)
    {
        rmsPathGain = 0.0;
        return peakPathGain;
    }
    if (pc >= 16.0)
    {
        peakPathGain = 0.0;
        return rmsPathGain;
    }
    return mergeGains (peakPathGain, rmsPathGain);
}

VNX_ALWAYS_INLINE double LevelDetector::linkedGain (double pl, double pr, double r)
{
    const double pc = peakCrest;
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
    return std::min (gl, gr) * gainFromDbFactor;
}

// ---- changes of the gain computer

inline bool LevelDetector::runningMatches() const
{
    const GainComputer& g = running;
    return g.kneeStart == kneeStart && g.gainSlope == gainSlope && g.knee == knee && g.peakCrest == peakCrest
           && g.attackTime == attackTime && g.releasePeakTime == releasePeakTime && g.releaseRmsTime == releaseRmsTime
           && g.limitKnee == limitKnee && g.maxGainReduction == maxGainReduction
           && g.maxGainReductionOn == maxGainReductionOn && g.inertiaMode == inertiaMode;
}

template <typename Pass, typename Exps>
VNX_ALWAYS_INLINE void LevelDetector::runChanging (double* gains, double* departing, int n, Pass&& pass, Exps&& exps)
{
    int i = 0;
    while (i < n)
    {
        if (changeLeft == 0 && ! runningMatches())
            beginChange();
        if (changeLeft == 0)
        {
            pass (gains, i, n - i);
            exps (gains + i, n - i);
            return;
        }
        const int m = std::min (n - i, (int) changeLeft);
        exchange (departingSettings);
        exchange (departingSmoothers);
        pass (departing, i, m);
        exchange (departingSmoothers);
        exchange (departingSettings);
        // a change that waits for this one: the smoothers keep the settings they run on until then
        const bool waiting = ! runningMatches();
        if (waiting)
            exchange (running);
        pass (gains, i, m);
        if (waiting)
            exchange (running);
        exps (departing + i, m);
        exps (gains + i, m);
        const double length = (double) changeLength;
        const int32_t done = changeLength - changeLeft;
        for (int k = 0; k < m; ++k)
        {
            const double s = (double) (done + k + 1) / length;
            gains[i + k] = s == 1.0 ? gains[i + k] : departing[i + k] * (1.0 - s) + gains[i + k] * s;
        }
        changeLeft -= m;
        i += m;
    }
}

} // namespace vnx::engine
