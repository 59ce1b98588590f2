#pragma once

#include "engine/LinearRamp.h"

#include <array>

namespace vnx::engine
{

// The output's controls as numbers that move smoothly: the gains, and for each switch between two
// outputs (Dry Wet mode, delta listening, the frequency-dependent ratio) the share of the second.
// When a target changes every control moves on in a straight line from where the last frame left
// it, all along one ramp counted in host frames.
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
    LinearRamp ramp; // at its end once every control stands on its target

    bool moving() const { return ramp.position < ramp.length; }
    // The share of the targets in the i-th frame from the next one on, exactly 1 at the end.
    inline double shareAt (int i) const
    {
        const int32_t p = std::min (ramp.position + 1 + i, ramp.length);
        return p == ramp.length ? 1.0 : (double) p / (double) ramp.length;
    }
    inline double value (int k, double share) const
    {
        return from[(size_t) k] == to[(size_t) k] ? to[(size_t) k]
                                                  : LinearRamp::mix (from[(size_t) k], to[(size_t) k], share);
    }
    void advance (int frames) { ramp.position = std::min (ramp.position + frames, ramp.length); }
    void land (const Values& targets)
    {
        from = to = targets;
        ramp.settle (true);
    }
    // A control whose output plays no part takes its target at once.
    void jump (int k, double target) { from[(size_t) k] = to[(size_t) k] = target; }
    void retarget (const Values& targets)
    {
        if (targets == to)
            return;
        const double s = ramp.position == ramp.length ? 1.0 : (double) ramp.position / (double) ramp.length;
        for (int k = 0; k < count; ++k)
            from[(size_t) k] = value (k, s);
        to = targets;
        ramp.position = 0;
    }
};

} // namespace vnx::engine
