// The detector's per-sample arithmetic, shared by its block path (LevelDetector.cpp) and the
// per-frame reference (LevelDetectorReference.cpp) so that both compile the same code.
#pragma once

#include "engine/LevelDetector.h"

#include <algorithm>

namespace vnx::engine
{
namespace detector_core
{
    // Turns peak and RMS levels in dB into gains and carries a change of settings from one
    // detector instance to the next. combinedGain and linkedGain offset the levels, pass them
    // through a feed step, which finds a target gain and its coefficients, and a chain step, which
    // smooths towards that target, and then merge the two paths. The smoothed gains stay in the
    // instance and steer the next sub-sample, so calls must follow the order of the signal.
    // runChanging drives this through callbacks, levels first, then smoothing, then conversion to
    // linear, and crossfades from the departing instance while a change is under way.
    constexpr double gainFromDbFactor = 0.11512925464970228; // ln 10 / 20

    // A fifth-order smoothstep whose first and second derivatives vanish at both ends, so
    // crossfades built on it start and stop without a kink. Inputs outside 0 to 1 are clamped;
    // 0.25 gives about 0.104 and 0.5 gives 0.5.
    inline double blendWeight (double t)
    {
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        return t * t * t * (t * (6.0 * t - 15.0) + 10.0);
    }

    // Returns a for t at or below 0 and b for t at or above 1, so callers may pass an unclamped t.
    inline double blend (double a, double b, double t) { return a + (b - a) * blendWeight (t); }

    // [7/6] Pade approximant of tanh
    inline double saturate (double x)
    {
        // Close to tanh for moderate x, with saturate (1) about 0.7616, but the quotient tends to
        // x / 28 for very large x instead of levelling off at 1.
        const double x2 = x * x;
        const double x4 = x2 * x2;
        const double x6 = x4 * x2;
        return x * (x6 + 378.0 * x4 + 17325.0 * x2 + 135135.0) / (28.0 * x6 + 3150.0 * x4 + 62370.0 * x2 + 135135.0);
    }

    // The soft knee spans kneeStart to kneeStart + 2K, and above it the result is the excess over
    // the knee's centre. With kneeStart -20 and K 5, a level of -15 gives v = 0 and 1.25, and -10
    // gives v = 5 and 5.
    inline double kneeCurve (double level, double kneeStart, double K)
    {
        const double v = level - kneeStart - K;
        if (v < -K)
            return 0.0;
        // The parabola meets both neighbours: it is 0 at v = -K and K at v = K. With K = 0 this
        // branch cannot be reached, so the division by K does not happen and the knee is hard.
        if (v < K)
            return K * 0.25 + v * 0.5 + v * v / (4.0 * K);
        return v;
    }

    // dB from a running instance's linear gain g to a crossfade's c
    inline double crossfadeShift (double c, double g)
    {
        // A zero gain has no finite logarithm, so either gain at zero yields no shift. For c = 0.5
        // and g = 1 the result is about -6.02 dB.
        return c > 0.0 && g > 0.0 ? (std::log (c) - std::log (g)) / gainFromDbFactor : 0.0;
    }
    // A smooth minimum of two dB gains. From a difference of 0.125 dB upwards the weight is 0 and
    // the lower gain is returned exactly; towards equal gains the weight nears 0.5, the average,
    // which rounds off the corner where the paths cross.
    inline double mergeGains (double peak, double rms)
    {
        const double d = std::abs (peak - rms);
        return std::min (peak, rms) + d * blendWeight (0.5 - 4.0 * d);
    }
} // namespace detector_core

using namespace detector_core;

// Splits the key into two bands, shapes one polarity of each and sums them again. Both filters run
// on every call, whichever setting is active, so their states stay in step with the signal.
VNX_ALWAYS_INLINE double LevelDetector::conditionKey (Instance& in, double x, int ch)
{
    double low = in.bandSplitLow.process (x, ch);
    double high = in.bandSplitHigh.process (x, ch);
    if (in.settings.yangActive && low > 0.0)
        low = 0.0;
    if (in.settings.yinActive && high < 0.0)
        high *= 0.7;
    return low + high;
}

// The peak path's work that does not depend on its smoother: the gain computer, the release and
// attack values; release is the recursion's release coefficient, or the cutoff with fast attack.
VNX_ALWAYS_INLINE LevelDetector::PathStep LevelDetector::peakFeed (const Instance& in,
                                                                   double P,
                                                                   double crest,
                                                                   double controlGain,
                                                                   bool controlledByOwnGain) const
{
    const DetectorSettings& c = in.settings;
    double g = kneeCurve (P, c.kneeStart, c.knee) * c.gainSlope;
    // The release time, in milliseconds, is releasePeakTime up to a crest of 4 dB and 10 ms from 6
    // dB on; a crest of 5 lies halfway.
    double rt = blend (c.releasePeakTime, 10.0, (crest - 4.0) * 0.5);
    double at = in.attackCoef;

    if (c.inertiaMode == 2)
    {
        // With its own gain as control, g = 0 gives t = 1 and five times the release, and g = -4
        // gives half of it. An outside control gain runs the other way: 0 gives half and -4 five
        // times. This must read g before the saturation below alters it.
        const double t = controlledByOwnGain ? 1.0 + g * 0.25 : -controlGain * 0.25;
        rt *= 0.5 + 4.5 * blendWeight (t);
        const double scale = 6.0 * c.gainSlope;
        // The curve bends towards a limit of 6 times the slope; a slope of 0 would divide by zero,
        // and its gain is 0 anyway.
        g = scale != 0.0 ? scale * saturate (g / scale) : 0.0;
    }
    else if (c.inertiaMode == 1)
    {
        const double t = controlledByOwnGain ? 1.0 + g * 0.25 : 1.0 + controlGain * 0.25;
        at = blend (in.inertiaAttackFastCoef, in.inertiaAttackSlowCoef, t);
        rt *= 0.5 + 4.5 * blendWeight (t);
        g = 16.0 * saturate (g / 16.0);
    }
    else if (c.maxGainReductionOn)
    {
        // The reduction limit applies just when neither inertia mode is chosen, as those modes
        // saturate the gain themselves.
        g = softLimit (g, c.maxGainReduction, c.limitKnee);
    }

    if (! in.fastAttack)
    {
        // u is the reciprocal of the release in sub-samples, and the expression is the
        // second-order series of exp (-u), which spares an exp per sub-sample. For 10 ms at 100
        // kHz, u = 0.001 and the coefficient is 0.9990005.
        const double u = 1000.0 / (rt * detectorRate);
        return { g, 1.0 - u * (1.0 - u * 0.5), at };
    }
    // Here the release becomes a one-pole cutoff as a fraction of the detector rate. peakChain
    // blends it with the attack value, so both must be in the same unit.
    return { g, 1.0 / (2.0 * pi * (rt / 1000.0) * detectorRate), at };
}

// The peak path's recursion: the smoother moves towards the gain with a crossfaded coefficient.
VNX_ALWAYS_INLINE double
    LevelDetector::peakChain (const Instance& in, const PathStep& step, double& smoothed, CutoffSmoother& filter) const
{
    // The distance is taken from the previous output. At w = -0.5 or less the attack value applies
    // alone, at 0.5 or more the release value, and at w = 0 their midpoint, so there is no hard
    // switch between them.
    const double w = (step.g - smoothed) * peakCrossfadeScale;
    if (! in.fastAttack)
    {
        const double c = blend (step.release, step.at, 0.5 - w);
        smoothed = step.g + c * (smoothed - step.g);
    }
    else
    {
        // The filter keeps its own state, yet its output must still be stored in smoothed, from
        // which the next call measures its distance.
        smoothed = filter.process (step.g, blend (step.release, step.at, 0.5 - w));
    }
    return smoothed;
}

// The RMS counterpart of peakFeed: it blends coefficients prepared in the instance instead of
// deriving them from a time, and it depends on neither crest nor control gain.
VNX_ALWAYS_INLINE LevelDetector::PathStep LevelDetector::rmsFeed (const Instance& in, double R) const
{
    const DetectorSettings& c = in.settings;
    double g = kneeCurve (R, c.kneeStart, c.knee) * c.gainSlope;
    double at = in.rmsAttackCoef;
    double rl = in.rmsReleaseCoef;

    if (c.inertiaMode == 2)
    {
        // Without reduction the normal release applies; at g = -2 or below the slow one does. g
        // must still be unsaturated here.
        rl = blend (in.rmsReleaseSlowCoef, in.rmsReleaseCoef, 1.0 + g * 0.5);
        const double scale = 6.0 * c.gainSlope;
        g = scale != 0.0 ? scale * saturate (g / scale) : 0.0;
    }
    else if (c.inertiaMode == 1)
    {
        at = blend (in.inertiaRmsAttackFastCoef, in.inertiaRmsAttackSlowCoef, 1.0 + g * 0.25);
        rl = blend (in.inertiaRmsReleaseFastCoef, in.rmsReleaseSlowCoef, 1.0 + g * 0.5);
        g = 16.0 * saturate (g / 16.0);
    }
    else if (c.maxGainReductionOn)
    {
        g = softLimit (g, c.maxGainReduction, c.limitKnee);
    }
    return { g, rl, at };
}

// Uses the crossfade rule of peakChain with its own scale; c is a recursion coefficient or the
// filter's parameter, depending on fastAttack.
VNX_ALWAYS_INLINE double
    LevelDetector::rmsChain (const Instance& in, const PathStep& step, double& smoothed, CutoffSmoother& filter) const
{
    const double w = (step.g - smoothed) * rmsCrossfadeScale;
    const double c = blend (step.release, step.at, 0.5 - w);
    if (! in.fastAttack)
        smoothed = step.g + c * (smoothed - step.g);
    else
        smoothed = filter.process (step.g, c);
    return smoothed;
}

// Returns dB, whereas linkedGain returns a natural logarithm, so the caller has to scale this
// result before exponentiating.
VNX_ALWAYS_INLINE double
    LevelDetector::combinedGain (Instance& in, double p, double r, double controlGain, bool controlledByOwnGain)
{
    const double pc = in.settings.peakCrest;
    // The crest is taken before peakCrest shifts a level. With p = -10, r = -14 and peakCrest 3,
    // the crest is 4, P is -13 and R stays -14.
    in.crestFactor = p - r;

    double P = p, R = r;
    if (pc < 0.0)
        R = r + pc;
    else
        P = p - pc;
    in.peakLevel = P;
    in.rmsLevel = R;

    // Between -6 and 16 both paths run; outside that range one is skipped, and its smoother keeps
    // its last value.
    if (pc < 16.0)
        in.peakPathGain = peakChain (
            in, peakFeed (in, P, in.crestFactor, controlGain, controlledByOwnGain), in.peakSmoothed, in.peakFilter);
    if (pc > -6.0)
        in.rmsPathGain = rmsChain (in, rmsFeed (in, R), in.rmsSmoothed, in.rmsFilter);

    if (pc <= -6.0)
    {
        in.rmsPathGain = 0.0;
        return in.peakPathGain;
    }
    if (pc >= 16.0)
    {
        in.peakPathGain = 0.0;
        return in.rmsPathGain;
    }
    return mergeGains (in.peakPathGain, in.rmsPathGain);
}

// Gives both channels one gain from two peak paths and a shared RMS path. The peak paths keep
// separate smoothers, while the stored crest and peak level are the left channel's.
VNX_ALWAYS_INLINE double LevelDetector::linkedGain (Instance& in, double pl, double pr, double r)
{
    const double pc = in.settings.peakCrest;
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
    in.peakLevel = PL;
    in.crestFactor = crestLeft;
    in.rmsLevel = R;

    if (pc < 16.0)
    {
        in.peakPathGain = peakChain (in, peakFeed (in, PL, crestLeft, 0.0, true), in.peakSmoothed, in.peakFilter);
        in.peakPathGainRight =
            peakChain (in, peakFeed (in, PR, crestRight, 0.0, true), in.peakSmoothedRight, in.peakFilterRight);
    }
    if (pc > -6.0)
        in.rmsPathGain = rmsChain (in, rmsFeed (in, R), in.rmsSmoothed, in.rmsFilter);

    double gl, gr;
    if (pc <= -6.0)
    {
        in.rmsPathGain = 0.0;
        gl = in.peakPathGain;
        gr = in.peakPathGainRight;
    }
    else if (pc >= 16.0)
    {
        gl = gr = in.rmsPathGain;
        in.peakPathGain = in.peakPathGainRight = 0.0;
    }
    else
    {
        gl = mergeGains (in.peakPathGain, in.rmsPathGain);
        gr = mergeGains (in.peakPathGainRight, in.rmsPathGain);
    }
    // The lower gain wins, so the channel needing more reduction sets it for both; the factor
    // makes it ready for exp.
    return std::min (gl, gr) * gainFromDbFactor;
}

// ---- changes of the settings

template <typename LevelsPass, typename SmoothPass, typename Exps, typename InForce>
VNX_ALWAYS_INLINE void LevelDetector::runChanging (double* gains,
                                                   double* departingGains,
                                                   int n,
                                                   LevelsPass&& levels,
                                                   SmoothPass&& smooth,
                                                   Exps&& exps,
                                                   InForce&& inForce)
{
    int i = 0;
    while (i < n)
    {
        // A change waits until the crossfade in progress is over, so at most two instances run at
        // once.
        if (changeLeft == 0 && running.settings != settings)
            beginChange();
        if (changeLeft == 0)
        {
            levels (running, 0, i, n - i);
            smooth (running, 0, gains, i, n - i);
            exps (gains + i, n - i);
            // The steady path leaves departingGains untouched and does not call inForce, so
            // callers must preset whatever inForce would set.
            return;
        }
        // A block may hold the end of a crossfade: with n = 8 and changeLeft = 3, this pass covers
        // 3 sub-samples and the next one the other 5.
        const int m = std::min (n - i, (int) changeLeft);
        levels (running, 0, i, m);
        // the departing instance reads the running one's levels while both shape them alike
        const int set = departing.settings.sameLevels (running.settings) ? 0 : 1;
        if (set != 0)
            levels (departing, set, i, m);
        smooth (departing, set, departingGains, i, m);
        smooth (running, 0, gains, i, m);
        exps (departingGains + i, m);
        exps (gains + i, m);
        const double length = (double) changeLength;
        const int32_t done = changeLength - changeLeft; // negative while the crossfade holds
        const double ratio = changeOutputRatio, from = changeFrom;
        if (changeLead > 0 || from != 1.0)
        {
            // the controls' glide began changeLead sub-samples before this crossfade; the dry
            // signal's gain moves with them, the crossfade's share of it less what they moved
            const double dry = changeDry, dryFrom = changeDryFrom;
            for (int k = 0; k < m; ++k)
            {
                // Counting from k + 1 makes the last sub-sample land on exactly 1; with a length
                // of 4 the steps are 0.25, 0.5, 0.75 and 1.
                const double s = std::max (0.0, (double) (done + k + 1) / length);
                const double u = std::min (1.0, (double) (done + k + 1 + changeLead) / length);
                const double g = gains[i + k];
                // The numerator crossfades the outputs and takes off the dry part; the divisor
                // removes the level the gliding controls add by themselves. The clamp keeps the
                // gain from going negative when the dry part is larger.
                if (s != 1.0)
                    gains[i + k] = std::max (
                        0.0,
                        (departingGains[i + k] * (1.0 - s) + g * s * ratio + dry * s - (dryFrom + (dry - dryFrom) * u))
                            / (from + (ratio - from) * u));
                departingGains[i + k] = g;
            }
        }
        else
            for (int k = 0; k < m; ++k)
            {
                double s = std::max (0.0, (double) (done + k + 1) / length);
                // With a ratio of 3, s = 0.5 becomes 1.5 / 2 = 0.75.
                if (ratio != 1.0 && s != 1.0) // the new instance's share of the output, not of the gain
                    s = s * ratio / ((1.0 - s) + s * ratio);
                const double g = gains[i + k];
                gains[i + k] = s == 1.0 ? g : departingGains[i + k] * (1.0 - s) + g * s;
                departingGains[i + k] = g;
            }
        if (primeWaits())
        {
            // a primed change waits while the controls glide: the gains undo the glide meanwhile
            const double waitRatio = primeOutputRatio, waitFrom = primeFrom;
            const double dry = primeDry, dryFrom = primeDryFrom;
            for (int k = 0; k < m; ++k)
            {
                const double u = std::min (1.0, (double) (primeWaited + k + 1) / length);
                // the crossfade's gains stand for its own controls' glide, the wait's for the glide as it runs
                const double own = changeControlsAt (k + 1) / ratio, ownDry = changeDryOffTarget (k + 1);
                gains[i + k] = std::max (0.0, gains[i + k] * own + ownDry - (dryFrom + (dry - dryFrom) * u))
                               / (waitFrom + (waitRatio - waitFrom) * u);
            }
        }
        // The count is read above before it advances here, and the cap keeps it from growing
        // during a long wait.
        if (primeChange)
            primeWaited = std::min (primeWaited + m, changeLength);
        inForce (i, m); // departingGains holds the running instance's own gains now
        changeLeft -= m;
        i += m;
        // If other settings are already pending, the next pass begins that change instead.
        if (changeLeft == 0 && primeWaits() && running.settings == settings)
            carryWaitOn();
    }
}

} // namespace vnx::engine
