#pragma once

#include <algorithm>
#include <cstdint>

namespace vnx::engine
{

// A linear crossfade from a first signal (position 0) to a second one (position length), one step
// per host frame towards its target.
struct LinearRamp
{
    int32_t length = 1;
    int32_t position = 0;

    bool resting (bool target) const { return position == (target ? length : 0); }
    void settle (bool target) { position = target ? length : 0; }
    // A new length; a ramp at its end stays there.
    void resize (int32_t frames)
    {
        position = position == length ? frames : std::min (position, frames);
        length = frames;
    }
    // Steps one frame and returns the second signal's share, exactly 0 and 1 at the ends.
    inline double step (bool target)
    {
        if (target ? position < length : position > 0)
            position += target ? 1 : -1;
        return position == length ? 1.0 : (double) position / (double) length;
    }
    // A share eased in and out (the same at 0, 1/2 and 1, level at both ends): a fade by it turns
    // no corner where it starts or ends.
    static inline double eased (double share) { return share * share * (3.0 - 2.0 * share); }
    // A share whose first `lead` (of the whole) comes in on a curve level at 0 that meets the line
    // where the lead ends, in place and in slope: a fade by it turns no corner where it starts and
    // plays the line from there on.
    static inline double easedStart (double share, double lead)
    {
        if (share >= lead)
            return share;
        const double t = share / lead;
        return lead * t * t * (2.0 - t);
    }
    static inline double mix (double first, double second, double share)
    {
        if (share == 0.0)
            return first;
        if (share == 1.0)
            return second;
        return first * (1.0 - share) + second * share;
    }
};

} // namespace vnx::engine
