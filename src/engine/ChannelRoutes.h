#pragma once

#include "engine/LinearRamp.h"

#include <cstdint>

namespace vnx::engine
{

// The channel modes: which two lanes the engine carries for a left and right input, and how the
// output is rebuilt from them.
namespace routes
{
    enum : int32_t
    {
        mono = 0,
        stereo,
        sum,
        diff,
        left,
        right,
        count
    };

    inline bool valid (int32_t route) { return route >= 0 && route < count; }

    // The lanes (main, other) from the left and right input.
    inline void lanesOf (int32_t route, double l, double r, double& a, double& b) noexcept
    {
        switch (route)
        {
            case sum:
                a = (l + r) * 0.5;
                b = (l - r) * 0.5;
                break;
            case diff:
                a = (l - r) * 0.5;
                b = (l + r) * 0.5;
                break;
            case right:
                a = r;
                b = l;
                break;
            default: // mono, stereo, left
                a = l;
                b = r;
                break;
        }
    }

    // The input rebuilt from its lanes.
    inline void inputsOf (int32_t route, double a, double b, double& l, double& r) noexcept
    {
        switch (route)
        {
            case sum:
                l = a + b;
                r = a - b;
                break;
            case diff:
                l = b + a;
                r = b - a;
                break;
            case right:
                l = b;
                r = a;
                break;
            default:
                l = a;
                r = b;
                break;
        }
    }

    // The output rule of a routing: the input rebuilt from its lanes, except that mono plays its
    // main lane on both sides.
    inline void outputsOf (int32_t route, double a, double b, double& l, double& r) noexcept
    {
        if (route == mono)
            l = r = a;
        else
            inputsOf (route, a, b, l, r);
    }

    // A frame of the fade from one routing's output to another's, while the lanes carry the
    // bridge of routing `to` (the dry signal at one gain on both): routing `from`'s bridge is the
    // same signal in its own lanes.
    inline void fadeOutputs (int32_t from, int32_t to, double a, double b, double share, double& l, double& r) noexcept
    {
        double inL, inR, x, y, fromL, fromR, toL, toR;
        inputsOf (to, a, b, inL, inR);
        lanesOf (from, inL, inR, x, y);
        outputsOf (from, x, y, fromL, fromR);
        outputsOf (to, a, b, toL, toR);
        l = LinearRamp::mix (fromL, toL, share);
        r = LinearRamp::mix (fromR, toR, share);
    }
} // namespace routes

} // namespace vnx::engine
