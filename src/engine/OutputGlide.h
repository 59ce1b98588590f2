#pragma once

#include "engine/LinearRamp.h"

#include <array>

namespace vnx::engine
{

// The output's controls as numbers that move smoothly: the gains, and for each switch between two
// outputs (Dry Wet mode, delta listening, the frequency-dependent ratio) the share of the second.
// When a target changes every control moves on in a straight line from where the last frame left
// it, all along one ramp counted in host frames. The FDR acts before the down-sampler, the others
// at the output stage: those follow the ramp `lag` frames later (the down-sampler's delay), so
// that all reach the output in step with a change of the compressor's gain made with them.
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
    LinearRamp ramp; // its position runs on to length + lag, where every control stands on its target
    int32_t lag = 0;

    bool moving() const { return ramp.position < ramp.length + lag; }
    // The FDR's share of the targets in the i-th frame from the next one on, exactly 1 at the end.
    inline double shareAt (int i) const { return shareOf (ramp.position + 1 + i); }
    // The output stage's share in that frame.
    inline double stageShareAt (int i) const { return shareOf (ramp.position + 1 + i - lag); }
    inline double value (int k, double share) const
    {
        return from[(size_t) k] == to[(size_t) k] ? to[(size_t) k]
                                                  : LinearRamp::mix (from[(size_t) k], to[(size_t) k], share);
    }
    void advance (int frames) { ramp.position = std::min (ramp.position + frames, ramp.length + lag); }
    // A new length; a glide at its end stays there.
    void resize (int32_t frames)
    {
        ramp.position = moving() ? std::min (ramp.position, frames + lag) : frames + lag;
        ramp.length = frames;
    }
    void land (const Values& targets)
    {
        from = to = targets;
        ramp.position = ramp.length + lag;
    }
    // A control whose output plays no part takes its target at once.
    void jump (int k, double target) { from[(size_t) k] = to[(size_t) k] = target; }
    void retarget (const Values& targets)
    {
        if (targets == to)
            return;
        restartFromHere();
        to = targets;
    }
    // A new lag; a glide under way goes on from where each control stands.
    void setLag (int32_t frames)
    {
        if (frames == lag)
            return;
        if (moving())
            restartFromHere();
        else
            ramp.position = ramp.length + frames;
        lag = frames;
    }

private:
    inline double shareOf (int32_t p) const
    {
        if (p <= 0)
            return 0.0;
        return p >= ramp.length ? 1.0 : (double) p / (double) ramp.length;
    }
    void restartFromHere()
    {
        const double fdr = shareOf (ramp.position), stage = shareOf (ramp.position - lag);
        for (int k = 0; k < count; ++k)
            from[(size_t) k] = value (k, k == fdrOn || k == fdrShape ? fdr : stage);
        ramp.position = 0;
    }
};

} // namespace vnx::engine
