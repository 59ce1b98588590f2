// What a quality switch's or a restart's bridge plays besides the dry signal at the compressor's
// gain: the part of the dry signal in the frequency-dependent ratio's band, so that the bridge's
// gain moves inside or outside the band as the processed output's does.
#pragma once

#include "engine/FilterSections.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vnx::engine
{

// Designs the frequency-dependent ratio's band filter H (gain 2 in the band) for a type and a
// frequency into sections that run at `rate` and respond as the design at `designRate` does;
// returns the number of sections in use, or 0 for a type outside 0..4 (the sections are left as
// they are).
int32_t designFdrBand (std::array<StereoBiquadSection, 3>& sections,
                       int32_t type,
                       double frequencyHz,
                       double rate,
                       double designRate);

// The dry signal's part in the band, (H - 1) d, for the newest `size` frames of a dry history, by
// age as the history gives them. It runs only while a bridge may play: restart() filters those
// frames again, push() each frame pushed to the history after it.
template <int32_t size>
struct BridgeBand
{
    std::array<StereoBiquadSection, 3> sections;
    int32_t count = 1;
    std::array<double, size> left {}, right {};
    int32_t newest = 0;

    // The band at a rate as designed at another; a section added to those in use starts from rest.
    void design (int32_t type, double frequencyHz, double rate, double designRate)
    {
        const int32_t n = designFdrBand (sections, type, frequencyHz, rate, designRate);
        if (n == 0)
            return;
        for (int32_t i = count; i < n; ++i)
            sections[(size_t) i].clearState();
        count = n;
    }

    // The filter from rest over the history's newest `size` frames, the oldest first.
    template <typename History>
    void restart (const History& history)
    {
        static_assert (History::size >= size, "the band spans part of the history");
        for (auto& s : sections)
            s.clearState();
        for (int32_t age = size - 1; age >= 0; --age)
        {
            newest = (newest + 1) & (size - 1);
            store (history.leftAt (age), history.rightAt (age));
        }
    }

    inline void push (double a, double b)
    {
        newest = (newest + 1) & (size - 1);
        store (a, b);
    }

    // Every pair (a, b), stored and in the filter's state, becomes (aa a + ab b, ba a + bb b).
    void remap (double aa, double ab, double ba, double bb)
    {
        const auto turn = [=] (double& a, double& b)
        {
            const double x = a, y = b;
            a = aa * x + ab * y;
            b = ba * x + bb * y;
        };
        for (size_t i = 0; i < (size_t) size; ++i)
            turn (left[i], right[i]);
        for (auto& s : sections)
        {
            turn (s.x1l, s.x1r);
            turn (s.x2l, s.x2r);
            turn (s.y1l, s.y1r);
            turn (s.y2l, s.y2r);
        }
    }

    inline double leftAt (int32_t age) const { return left[(size_t) ((newest - age) & (size - 1))]; }
    inline double rightAt (int32_t age) const { return right[(size_t) ((newest - age) & (size - 1))]; }

private:
    inline void store (double a, double b)
    {
        double l = a, r = b;
        for (int32_t i = 0; i < count; ++i)
            sections[(size_t) i].process (l, r);
        left[(size_t) newest] = l - a;
        right[(size_t) newest] = r - b;
    }
};

// The bridge's gain through two one-pole low-passes in a row, so that a step of the detector's
// gain (a fast attack catching the restarted chain's first peaks) reaches the output rounded; it
// starts on the first gain it is given.
struct BridgeGainSmoother
{
    static constexpr double seconds = 0.0003;
    double pole = 0.0, first = 1.0, second = 1.0;
    bool started = false;

    void design (double rate) { design (rate, seconds); }
    // over another time constant
    void design (double rate, double overSeconds) { pole = std::exp (-1.0 / (overSeconds * rate)); }
    void start() { started = false; }
    // starts from g rather than the first gain stepped
    void startAt (double g)
    {
        first = second = g;
        started = true;
    }
    inline double step (double g) { return step (g, pole); }
    // with another pole for this step
    inline double step (double g, double p)
    {
        if (! started)
        {
            first = second = g;
            started = true;
        }
        first = g + p * (first - g);
        second = first + p * (second - first);
        return second;
    }
};

// The gains of a bridge compressed by g with the frequency-dependent ratio on by the share `on`
// with an exponent: the dry signal at `dry` and its band part at `band`. As the ratio does to the
// processed output, a positive amount gives g outside the band and g^e in it, a negative one g^e
// outside and g in it.
struct BridgeGains
{
    double dry, band;
};

inline BridgeGains fdrBridgeGains (double g, double on, double exponent, bool negativeAmount)
{
    if (on == 0.0)
        return { g, 0.0 };
    const double p = std::pow (std::max (g, 0.0), exponent);
    const double dry = negativeAmount ? p : g;
    const double band = negativeAmount ? g - p : p - g;
    return { on == 1.0 ? dry : g + (dry - g) * on, band * on };
}

// The FDR's state as a departing band plays it: its share of the output, and its shape (the glide's
// form: 1 - e, negative for a negative amount) or, when the amount was changing sign, the two
// shapes whose outputs crossfade and the second one's share.
struct FdrShapes
{
    double on = 0.0, from = 0.0, to = 0.0, share = 0.0;

    bool crossesSign() const { return (from < 0.0 && to > 0.0) || (from > 0.0 && to < 0.0); }
    // The shape where a glide between the two stands, when they do not cross the sign.
    double shape() const { return from == to ? to : from + (to - from) * share; }
};

// fdrBridgeGains for a departing band's shapes.
inline BridgeGains fdrBridgeGains (double g, const FdrShapes& d)
{
    if (! d.crossesSign())
        return fdrBridgeGains (g, d.on, 1.0 - std::abs (d.shape()), d.shape() < 0.0);
    const auto f = fdrBridgeGains (g, d.on, 1.0 - std::abs (d.from), d.from < 0.0);
    const auto t = fdrBridgeGains (g, d.on, 1.0 - std::abs (d.to), d.to < 0.0);
    return { f.dry + (t.dry - f.dry) * d.share, f.band + (t.band - f.band) * d.share };
}

} // namespace vnx::engine
