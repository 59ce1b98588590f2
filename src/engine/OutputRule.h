#pragma once

#include "engine/LinearRamp.h"

namespace vnx::engine
{

// One frame's output controls, where their glide stands (or where they rest): the gains, and the
// shares of the Dry Wet mode and of delta listening.
struct OutputFrame
{
    double makeup, outGain, dryMix, dryWet, bypassedGain, wetMode, delta;
};

// Where the ramps after the processed output stand in one frame: a transition's bridge (its share,
// the gain it plays the dry signal at, and for the mono ticks the companion's share in it), the
// internal bypass (its share and the gain it holds the dry signal at) and the host bypass.
struct FrameRamps
{
    double bridgeShare = 0.0, bridgeGain = 1.0, companionShare = 0.0;
    // the companion's own gain in the bridge where it differs from the main lane's (-1: none)
    double companionGain = -1.0;
    double bandGain = 0.0; // of the dry signal's part in the frequency-dependent ratio's band
    double bypassShare = 0.0, heldGain = 1.0;
    double hostShare = 0.0;

    /** Scales the bridge's gains by k: the main lane's, its band part's and the companion's own. */
    void scaleBridge (double k)
    {
        bridgeGain *= k;
        bandGain *= k;
        if (companionGain >= 0.0)
            companionGain *= k;
    }
};

// The output rule, frame by frame: the compressed sample mixed with the dry one, the processed
// output (or the delta signal), then the bridge, the internal bypass at the held gain and the host
// bypass, each crossfaded in by its share. Resting controls and ramps are the rule's special case:
// a share of exactly 0 or 1 plays one side. Stereo and mono lanes keep their own order of
// multiplication (Mono = true: the mono ticks').
namespace outputRule
{
    // The gain of the compressed sample in the Dry Wet mode: the makeup (or a gain it is part of)
    // times the processed share.
    inline double wetGain (double makeup, double dryWet) { return (1.0 - dryWet) * makeup; }

    // The mix of the compressed sample c and the dry one d: the Dry Mix mix crossfaded to the Dry
    // Wet one.
    template <bool Mono>
    inline double mix (const OutputFrame& v, double c, double d)
    {
        const double dryMixed = c * v.makeup + v.dryMix * d;
        if (v.wetMode == 0.0)
            return dryMixed;
        if constexpr (Mono)
            return LinearRamp::mix (dryMixed, c * (1.0 - v.dryWet) * v.makeup + v.dryWet * d, v.wetMode);
        const double wet = wetGain (v.makeup, v.dryWet);
        return LinearRamp::mix (dryMixed, c * wet + v.dryWet * d, v.wetMode);
    }

    // The processed output from the mix m and the gain-change signal w: the mix crossfaded to the
    // delta output.
    template <bool Mono>
    inline double processed (const OutputFrame& v, double m, double w)
    {
        const double out = m * v.outGain;
        if (v.delta == 0.0)
            return out;
        if constexpr (Mono)
            return LinearRamp::mix (out, w * v.outGain * v.makeup, v.delta);
        return LinearRamp::mix (out, w * (v.outGain * v.makeup), v.delta);
    }

    // What the processed output multiplies the dry signal by when the compressor's gain is g: the
    // rule is affine in g (at g = 1 the dry signal's gain, its slope the gain-change signal's).
    inline double gainOf (const OutputFrame& v, double g)
    {
        return processed<false> (v, mix<false> (v, g, 1.0), g - 1.0);
    }

    // The processed output o crossfaded to the bridge (d and its band part at their gains), to the
    // held dry signal d and to d itself.
    inline double output (double o, double d, double band, const FrameRamps& r)
    {
        const double bridge = r.bandGain == 0.0 ? d * r.bridgeGain : d * r.bridgeGain + band * r.bandGain;
        o = LinearRamp::mix (o, bridge, r.bridgeShare);
        o = LinearRamp::mix (o, d * r.heldGain, r.bypassShare);
        return LinearRamp::mix (o, d, r.hostShare);
    }

    // The mono ticks' companion c (a second signal handed back with the main lane's delay) and
    // its band part: it passes at unity, silent in delta listening and as it is through either
    // bypass; by the bridge's companion share it joins the bridge at the gain the main lane's
    // rule gives the dry signal, so that both lanes carry it at one gain (or at its own gain,
    // r.companionGain, where the bridge gives it one).
    inline double companion (const OutputFrame& v, double c, double band, const FrameRamps& r)
    {
        if (v.delta == 0.0 && r.companionShare == 0.0)
            return c;
        OutputFrame unity = v;
        unity.outGain = 1.0;
        FrameRamps passing = r;
        passing.bridgeShare = 0.0;
        passing.heldGain = 1.0;
        const double out = output (processed<true> (unity, c, 0.0), c, 0.0, passing);
        if (r.companionShare == 0.0)
            return out;
        FrameRamps bridged = r;
        bridged.bridgeShare = 1.0;
        if (r.companionGain >= 0.0)
            bridged.bridgeGain = r.companionGain;
        return LinearRamp::mix (out, output (0.0, c, band, bridged), r.companionShare);
    }
} // namespace outputRule

} // namespace vnx::engine
