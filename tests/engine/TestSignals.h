#pragma once

#include <cmath>
#include <cstdint>
#include <random>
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
