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

    // The key's two lanes for a routing from the side chain's channels. With two channels the
    // one-lane routings key from their sum (the second lane, their difference, keeps the side
    // chain whole), Left and Stereo from the channels as they are, Right from them swapped; one
    // channel keys both lanes; without a side chain (count 0) the key is the input, in its lanes.
    inline void keysOf (int32_t route, int32_t channels, double s0, double s1, double& a, double& b) noexcept
    {
        if (channels == 0)
        {
            lanesOf (route, s0, s1, a, b);
            return;
        }
        if (channels == 1)
        {
            a = b = s0;
            return;
        }
        switch (route)
        {
            case stereo:
            case left:
                a = s0;
                b = s1;
                break;
            case right:
                a = s1;
                b = s0;
                break;
            default:
                a = s0 + s1;
                b = s0 - s1;
                break;
        }
    }

    // The side chain's channels rebuilt from a routing's key lanes (keysOf() undone).
    inline void sidechainOf (int32_t route, int32_t channels, double a, double b, double& s0, double& s1) noexcept
    {
        if (channels == 0)
        {
            inputsOf (route, a, b, s0, s1);
            return;
        }
        if (channels == 1)
        {
            s0 = s1 = a;
            return;
        }
        switch (route)
        {
            case stereo:
            case left:
                s0 = a;
                s1 = b;
                break;
            case right:
                s0 = b;
                s1 = a;
                break;
            default:
                s0 = (a + b) * 0.5;
                s1 = (a - b) * 0.5;
                break;
        }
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
