#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vnx::engine::test
{

constexpr double twoPi = 6.283185307179586;

inline std::vector<double> sine (double freq, double rate, size_t n, double amplitude = 1.0, double phase = 0.0)
{
    std::vector<double> v (n);
    for (size_t i = 0; i < n; ++i)
        v[i] = amplitude * std::sin (twoPi * freq * (double) i / rate + phase);
    return v;
}

// Amplitude of the component at freq over x[start, end) (quadrature correlation).
inline double amplitudeAt (const std::vector<double>& x, double freq, double rate, size_t start, size_t end)
{
    double s = 0.0, c = 0.0;
    for (size_t i = start; i < end; ++i)
    {
        const double ph = twoPi * freq * (double) i / rate;
        s += x[i] * std::sin (ph);
        c += x[i] * std::cos (ph);
    }
    const double n = (double) (end - start);
    return 2.0 * std::sqrt (s * s + c * c) / n;
}

// The same with a Hann window, for weak components next to strong ones.
inline double amplitudeAtHann (const std::vector<double>& x, double freq, double rate, size_t start, size_t end)
{
    double s = 0.0, c = 0.0, wsum = 0.0;
    const double n = (double) (end - start);
    for (size_t i = start; i < end; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (twoPi * (double) (i - start) / n);
        const double ph = twoPi * freq * (double) i / rate;
        s += w * x[i] * std::sin (ph);
        c += w * x[i] * std::cos (ph);
        wsum += w;
    }
    return 2.0 * std::sqrt (s * s + c * c) / wsum;
}

inline double toDb (double gain) { return 20.0 * std::log10 (gain); }

// 89 block sizes from 1 to 32 frames, the same for the same seed.
inline std::vector<int> randomSizes (unsigned seed)
{
    std::mt19937 rng (seed);
    std::vector<int> sizes (89);
    for (auto& s : sizes)
        s = 1 + (int) (rng() % 32);
    return sizes;
}

// How near an output stands to where it should: the RMS of their difference over the RMS of the
// target, in dB, summed sample by sample.
struct Landing
{
    double difference = 0.0, target = 0.0;
    void add (double out, double wanted)
    {
        difference += (out - wanted) * (out - wanted);
        target += wanted * wanted;
    }
    double db() const { return 10.0 * std::log10 ((difference + 1.0e-300) / (target + 1.0e-300)); }
};

// A change has landed when over the last stretch of a run the output stands this near the steady
// output of the new setting: the bound from below that goes with a bound of the change's steps
// from above (a change that never lands passes those).
constexpr double landedDb = -40.0;
constexpr double landingSeconds = 0.02;

// The landing over the last landingSeconds of each of the `channels` runs the vectors hold one
// after the other.
inline double
    landingDb (const std::vector<double>& out, const std::vector<double>& target, double rate, size_t channels = 1)
{
    Landing l;
    const size_t lane = out.size() / channels, from = lane - (size_t) (landingSeconds * rate);
    for (size_t c = 0; c < channels; ++c)
        for (size_t i = c * lane + from; i < (c + 1) * lane; ++i)
            l.add (out[i], target[i]);
    return l.db();
}

// Rows measured and printed but not asserted, in one place for every table (a row's name starts
// with, or for the control jumps holds, one of these).
//
// Rows that land later than the tables' runs allow (not asserted on landing). Both change the
// gain computer alone, which keeps its physical attack and release: the output moves to the new
// steady output at the new settings' own times.
// - Inv Inertia switched on under deep reduction: the reduction bends toward 6 x |slope| dB and
//   the peak path releases there at up to five times its release time (about 420 ms; the class
//   test holds it over 600 ms);
// - Threshold from -50 to 0 dB: the release from 30 dB of reduction at the default release times.
inline bool landsLate (const std::string& row)
{
    for (const char* late : { "inertiaMode", "Threshold -50.0 dB to 0.0 dB" })
        if (row.rfind (late, 0) == 0 || row.find (std::string (": ") + late) != std::string::npos)
            return true;
    return false;
}

// Control jumps whose output leaves the band or steps today (not asserted at all): Bypass switched
// on holds the loudness the processed output had then, which a run bypassed from the start never
// measured (neither landing nor the lower bound apply).
inline bool leavesTheBand (const std::string& row)
{
    for (const char* known : { "Bypass Off to On" })
        if (row.find (known) != std::string::npos)
            return true;
    return false;
}

// Deterministic white noise in [-1, 1).
struct Noise
{
    uint64_t state = 0x9e3779b97f4a7c15ull;
    double next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (double) (state >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }
};

} // namespace vnx::engine::test
