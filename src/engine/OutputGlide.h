#pragma once

#include "engine/LinearRamp.h"
#include "engine/OutputRule.h"

#include <algorithm>
#include <array>
#include <limits>

namespace vnx::engine
{

// The output's controls as numbers that move smoothly: the gains, and for each switch between two
// outputs (Dry Wet mode, delta listening, the frequency-dependent ratio) the share of the second.
// When a target changes every control moves on in a straight line from where the last frame left
// it, all along one ramp counted in host frames. The FDR acts after the gain decimator and before
// the down-sampler, the others at the output stage: they follow the ramp `fdrLag` and `lag` frames
// late (the decimator's delay, and the down-sampler's on top), so that all meet a change of the
// compressor's gain made with them. Delta listening's share follows it `deltaLag` frames late, the
// whole latency: its two outputs partly cancel, so its crossfade starts with the input that met
// the change, as one between the two outputs does (earlier, it dips deeper than that).
// While the output gain moves together with the makeup or the dry signal's gain (the mode's and
// delta listening's shares at rest), those move as their products with the output gain do, so that
// the output moves in a straight line from the old controls' output to the new ones'.
struct OutputGlide
{
    enum Control
    {
        makeup,
        outGain,
        dryMix,
        dryWet,
        bypassedGain,
        wetMode,
        delta,
        fdrOn,
        fdrShape, // the FDR's exponent e as (1 - e), negative for a negative amount
        count
    };
    using Values = std::array<double, count>;

    Values from {}, to {};
    bool scaled = false; // the gains glide as products with the output gain
    LinearRamp ramp; // its position runs on to length + span, where every control stands on its target
    int32_t lag = 0;
    int32_t fdrLag = 0; // the FDR's: the gain decimator's delay (at most lag)
    int32_t deltaLag = 0; // delta listening's: the latency (at least lag)
    int32_t span = 0; // the larger lag
    // Frames the ramp waits before it starts (a program's, so that it starts with the input that
    // met the change); delta listening's share, which waits for that input anyway, does not.
    int32_t held = 0;
    // A program's ramp moves the output in a straight line: the gain-change signal's and the dry
    // signal's gains at the output (of the old controls and the new ones) crossfade.
    bool straight = false;
    double changeFrom = 0.0, changeTo = 0.0, dryFrom = 0.0, dryTo = 0.0;
    // Where such a ramp's FDR on share stands as the caller plays it (not at the ramp's share), for
    // a glide that goes on from here; -1: at the ramp's share. Set before each retarget or setLag.
    double straightFdrOn = -1.0;
    // A ramp left for another target while a crossfade of the compressor's gain runs with it: the
    // output stage plays on along it for the frames its lag owes the gains made for it (up to
    // position trailEnd of the new ramp, at the left ramp's position plus its shift), and the new
    // ramp starts from where the left one gets to by then.
    bool trailOnRetarget = false; // set around a retarget that leaves such a trail
    static constexpr int32_t noTrail = std::numeric_limits<int32_t>::min();
    int32_t trailEnd = noTrail;
    struct Left
    {
        Values from {}, to {};
        bool scaled = false, straight = false;
        double changeFrom = 0.0, changeTo = 0.0, dryFrom = 0.0, dryTo = 0.0;
        int32_t shift = 0;
    } left;
    // A change of the FDR's band crossfades the old band's output to the new one's over a ramp of
    // its own, on the FDR's lag; its position runs on to length + fdrLag.
    int32_t bandPosition = 0;

    bool moving() const { return ramp.position < ramp.length + span || bandMoving(); }
    bool bandMoving() const { return bandPosition < ramp.length + fdrLag; }
    // The new band's share in the i-th frame from the next one on.
    inline double bandShareAt (int i) const { return shareOf (bandPosition + 1 + i - fdrLag); }
    // An FDR control where it stands before the next frame.
    double fdrNow (int k) const { return value (k, shareOf (ramp.position - fdrLag)); }
    // The FDR's share of the targets before the next frame.
    double fdrShareNow() const { return shareOf (ramp.position - fdrLag); }
    void startBand() { bandPosition = 0; }
    // The band crossfade just started holds the departing bands for `frames` first.
    void holdBand (int32_t frames) { bandPosition = -std::max<int32_t> (frames, 0); }
    void endBand() { bandPosition = ramp.length + fdrLag; }
    // The FDR's share of the targets in the i-th frame from the next one on, exactly 1 at the end.
    inline double shareAt (int i) const { return shareOf (ramp.position + 1 + i - fdrLag); }
    // The output stage's share in that frame, and delta listening's.
    inline double stageShareAt (int i) const { return shareOf (ramp.position + 1 + i - lag); }
    inline double deltaShareAt (int i) const { return shareOf (ramp.position + held + 1 + i - deltaLag); }
    inline double value (int k, double share) const { return valueOf (from, to, k, share); }
    // An output stage control at the stage's share.
    inline double stageValue (int k, double share) const { return stageValueOf (from, to, scaled, k, share); }
    static inline double valueOf (const Values& from, const Values& to, int k, double share)
    {
        return from[(size_t) k] == to[(size_t) k] ? to[(size_t) k]
                                                  : LinearRamp::mix (from[(size_t) k], to[(size_t) k], share);
    }
    static inline double stageValueOf (const Values& from, const Values& to, bool scaled, int k, double share)
    {
        if (! scaled || (k != makeup && k != dryMix && k != dryWet) || share == 0.0 || share == 1.0)
            return valueOf (from, to, k, share);
        const double gain = valueOf (from, to, outGain, share);
        if (gain == 0.0)
            return valueOf (from, to, k, share);
        const auto product = [&] (double f, double t) { return LinearRamp::mix (f, t, share) / gain; };
        const auto f = [&from] (int c) { return from[(size_t) c]; };
        const auto t = [&to] (int c) { return to[(size_t) c]; };
        if (k != makeup || to[delta] == 1.0 || to[wetMode] == 0.0)
            return product (f (k) * f (outGain), t (k) * t (outGain));
        // Dry Wet: the processed part's gain as the output rule gives it, over the wet share
        const double wet = outputRule::wetGain (1.0, stageValueOf (from, to, scaled, dryWet, share));
        if (! (wet > 0.0))
            return valueOf (from, to, k, share);
        return product (outputRule::wetGain (f (makeup) * f (outGain), f (dryWet)),
                        outputRule::wetGain (t (makeup) * t (outGain), t (dryWet)))
               / wet;
    }
    void advance (int frames)
    {
        ramp.position = std::min (ramp.position + frames, ramp.length + span);
        if (ramp.position == ramp.length + span)
        {
            held = 0;
            straight = false;
        }
        bandPosition = std::min (bandPosition + frames, ramp.length + fdrLag);
    }
    // A new length; a glide at its end stays there.
    void resize (int32_t frames)
    {
        trailEnd = noTrail;
        ramp.position = ramp.position < ramp.length + span ? std::min (ramp.position, frames + span) : frames + span;
        bandPosition = bandMoving() ? std::min (bandPosition, frames + fdrLag) : frames + fdrLag;
        ramp.length = frames;
    }
    void land (const Values& targets)
    {
        trailEnd = noTrail;
        from = to = targets;
        scaled = false;
        held = 0;
        straight = false;
        ramp.position = ramp.length + span;
        endBand();
    }
    // A control whose output plays no part takes its target at once.
    void jump (int k, double target)
    {
        from[(size_t) k] = to[(size_t) k] = target;
        scaled = scales();
    }
    void retarget (const Values& targets)
    {
        if (targets == to)
            return;
        restartFromHere (trailOnRetarget);
        to = targets;
        scaled = scales();
    }
    // A program's ramp that has just started moves the output in a straight line, after waiting
    // `frames` (and a band crossfade started with it too) so that delta listening's share, which
    // keeps its schedule, moves with the others; not when they would not meet.
    void startProgram (int32_t frames)
    {
        if (ramp.position != 0 || held != 0 || frames != deltaLag - lag)
            return;
        held = frames;
        trailEnd = noTrail;
        ramp.position = -frames;
        if (bandPosition == 0)
            bandPosition = -frames;
        straight = true;
        const auto gains = [] (const Values& v, double& change, double& dry)
        {
            const OutputFrame f { v[makeup], v[outGain], v[dryMix], v[dryWet], v[bypassedGain], v[wetMode], v[delta] };
            dry = outputRule::gainOf (f, 1.0);
            change = dry - outputRule::gainOf (f, 0.0);
        };
        gains (from, changeFrom, dryFrom);
        gains (to, changeTo, dryTo);
    }
    // A straight ramp's frame: controls whose output rule gives the two gains where the ramp
    // stands, with delta listening's share as it stands (which silences a mono tick's companion).
    inline OutputFrame straightFrame (double share, double deltaShare) const
    {
        return lineFrame (LinearRamp::mix (changeFrom, changeTo, share),
                          LinearRamp::mix (dryFrom, dryTo, share),
                          value (bypassedGain, share),
                          deltaShare);
    }
    // The i-th frame from the next one on still plays a left ramp (see trailEnd).
    inline bool trails (int i) const { return ramp.position + 1 + i <= trailEnd; }
    OutputFrame trailFrame (int i, double deltaShare) const
    {
        const double s = shareOf (left.shift + ramp.position + 1 + i - lag);
        if (left.straight)
            return lineFrame (LinearRamp::mix (left.changeFrom, left.changeTo, s),
                              LinearRamp::mix (left.dryFrom, left.dryTo, s),
                              valueOf (left.from, left.to, bypassedGain, s),
                              deltaShare);
        const auto stage = [&] (int k) { return stageValueOf (left.from, left.to, left.scaled, k, s); };
        return {
            stage (makeup), valueOf (left.from, left.to, outGain, s),      stage (dryMix),
            stage (dryWet), valueOf (left.from, left.to, bypassedGain, s), valueOf (left.from, left.to, wetMode, s),
            deltaShare
        };
    }
    // New lags; a glide under way goes on from where each control stands, the output stage's on
    // its schedule (a crossfade of the compressor's gain made with it weighs that in). A straight
    // ramp starts over from where it stands, unless `keepStraight` and its stage's share can stay.
    void setLag (int32_t frames, int32_t fdrFrames, int32_t deltaFrames, bool keepStraight = false)
    {
        if (frames == lag && fdrFrames == fdrLag && deltaFrames == deltaLag)
            return;
        trailEnd = noTrail;
        const bool kept = straight && keepStraight && ramp.position < ramp.length + span
                          && keepStageSchedule (frames, fdrFrames, deltaFrames);
        if (! kept)
        {
            if (straight) // a straight ramp's shares would part: the controls go on from where it stands
                restartFromHere();
            if (ramp.position >= ramp.length + span)
                ramp.position = ramp.length + std::max (frames, deltaFrames);
            else if (! keepStageSchedule (frames, fdrFrames, deltaFrames))
                restartFromHere();
        }
        if (! bandMoving())
            bandPosition = ramp.length + fdrFrames;
        lag = frames;
        fdrLag = fdrFrames;
        deltaLag = deltaFrames;
        span = std::max (frames, deltaFrames);
    }

private:
    inline double shareOf (int32_t p) const
    {
        if (p <= 0)
            return 0.0;
        return p >= ramp.length ? 1.0 : (double) p / (double) ramp.length;
    }
    // The position moves by the output stage's change of lag, so that its share stays. False when
    // the position would fall before the ramp's start, or the share of delta listening or of a
    // moving FDR control would move (a new quality's lags differ by more than the down-sampler's).
    bool keepStageSchedule (int32_t frames, int32_t fdrFrames, int32_t deltaFrames)
    {
        const int32_t p = ramp.position + frames - lag;
        if (p < 0)
            return false;
        if (from[delta] != to[delta] && shareOf (p + held - deltaFrames) != shareOf (ramp.position + held - deltaLag))
            return false;
        if ((from[fdrOn] != to[fdrOn] || from[fdrShape] != to[fdrShape])
            && shareOf (p - fdrFrames) != shareOf (ramp.position - fdrLag))
            return false;
        ramp.position = p;
        return true;
    }
    static OutputFrame lineFrame (double change, double dry, double bypassed, double deltaShare)
    {
        OutputFrame f { change, 1.0, 0.0, 0.0, bypassed, 0.0, deltaShare };
        if (deltaShare < 1.0)
            f.dryMix = dry / (1.0 - deltaShare) - change;
        return f;
    }
    // trail: the output stage plays on along the ramp for the frames its lag owes it, and the
    // controls go on from where the ramp gets to by then (see trailEnd)
    void restartFromHere (bool trail = false)
    {
        trail = trail && lag > 0 && ramp.position > 0 && ramp.position < ramp.length + lag && ramp.position >= trailEnd;
        if (trail)
        {
            left = { from, to, scaled, straight, changeFrom, changeTo, dryFrom, dryTo, ramp.position };
            trailEnd = lag;
        }
        else if (ramp.position != 0)
            trailEnd = noTrail;
        const double fdr = shareOf (ramp.position - fdrLag),
                     stage = shareOf (trail ? ramp.position : ramp.position - lag);
        Values here;
        for (int k = 0; k < count; ++k)
            here[(size_t) k] = k == fdrOn || k == fdrShape ? value (k, fdr) : stageValue (k, stage);
        here[delta] = value (delta, shareOf (ramp.position + held - deltaLag));
        if (straight && straightFdrOn >= 0.0)
            here[fdrOn] = straightFdrOn;
        if (straight)
        {
            // where the straight line stands, as controls at rest
            const OutputFrame f = straightFrame (stage, here[delta]);
            here[makeup] = f.makeup;
            here[outGain] = f.outGain;
            here[dryMix] = f.dryMix;
            here[dryWet] = f.dryWet;
            here[wetMode] = f.wetMode;
        }
        from = here;
        ramp.position = 0;
        held = 0;
        straight = false;
    }
    // The output gain moves with a gain it multiplies while the mode and delta listening rest.
    bool scales() const
    {
        const auto moves = [this] (int k) { return from[(size_t) k] != to[(size_t) k]; };
        if (moves (wetMode) || moves (delta))
            return false;
        const bool dryWetMode = to[wetMode] == 1.0 && to[delta] == 0.0;
        const int dryGain = dryWetMode ? dryWet : dryMix;
        return (moves (outGain) && (moves (makeup) || moves (dryGain)))
               || (dryWetMode && moves (makeup) && moves (dryWet));
    }
};

} // namespace vnx::engine
