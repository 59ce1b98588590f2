#pragma once

#include "engine/DspCommon.h"

#include <complex>
#include <vector>

namespace vnx::engine
{

// Second-order section: b normalised, a0 = 1, a1/a2 stored negated:
// y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2
struct BiquadSection
{
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;

    inline double process (double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 + a1 * y1 + a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    void clearState() { x1 = x2 = y1 = y2 = 0.0; }
    void setPassThrough()
    {
        b0 = 1.0;
        b1 = b2 = a1 = a2 = 0.0;
        a0 = 1.0;
    }
    void copyCoefficients (const BiquadSection& other)
    {
        b0 = other.b0;
        b1 = other.b1;
        b2 = other.b2;
        a0 = other.a0;
        a1 = other.a1;
        a2 = other.a2;
    }

    // H at z = exp(j 2 pi f), f in cycles per sample.
    std::complex<double> responseAt (double normalisedFrequency) const;
};

// Two channels, shared coefficients.
struct StereoBiquadSection
{
    double x1l = 0.0, x1r = 0.0, x2l = 0.0, x2r = 0.0, y1l = 0.0, y1r = 0.0, y2l = 0.0, y2r = 0.0;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;

    inline void process (double& left, double& right)
    {
        const double yl = b0 * left + b1 * x1l + b2 * x2l + a1 * y1l + a2 * y2l;
        const double yr = b0 * right + b1 * x1r + b2 * x2r + a1 * y1r + a2 * y2r;
        x2l = x1l;
        x2r = x1r;
        x1l = left;
        x1r = right;
        y2l = y1l;
        y2r = y1r;
        y1l = yl;
        y1r = yr;
        left = yl;
        right = yr;
    }

    void clearState() { x1l = x1r = x2l = x2r = y1l = y1r = y2l = y2r = 0.0; }
    void setPassThrough()
    {
        b0 = 1.0;
        b1 = b2 = a1 = a2 = 0.0;
        a0 = 1.0;
    }
    void copyCoefficients (const BiquadSection& s)
    {
        b0 = s.b0;
        b1 = s.b1;
        b2 = s.b2;
        a0 = s.a0;
        a1 = s.a1;
        a2 = s.a2;
    }
    BiquadSection coefficients() const
    {
        BiquadSection s;
        s.b0 = b0;
        s.b1 = b1;
        s.b2 = b2;
        s.a0 = a0;
        s.a1 = a1;
        s.a2 = a2;
        return s;
    }
};

// y = b0 x + b1 x1 + a1 y1
struct OnePoleSection
{
    double b0 = 0.0, b1 = 0.0, a1 = 0.0;
    double x1 = 0.0, y1 = 0.0;

    inline double process (double x)
    {
        const double y = b0 * x + b1 * x1 + a1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }
    void clearState() { x1 = y1 = 0.0; }
};

// Analog prototype m2 s^2 + m1 s + m0 over d2 s^2 + d1 s + d0.
struct AnalogSection
{
    double m2 = 0.0, m1 = 0.0, m0 = 0.0, d2 = 0.0, d1 = 0.0, d0 = 0.0;
};

// Chebyshev type I prototype of order 2n, 0.01 dB ripple, unity DC gain per section.
std::vector<AnalogSection> chebyshevPoles (int n);

// Bilinear transform of an analog section with the pre-warp constant K.
void bilinearSection (const AnalogSection& p, double K, BiquadSection& out);

struct BiquadCascade
{
    BiquadCascade() : sections (1) {}

    int32_t count = 1;
    std::vector<BiquadSection> sections;

    // Sizing allocates: construction or preparation only.
    void resize (int32_t newCount);
    void designChebyshevLowpass (double normalisedCutoff);
    void clearState()
    {
        for (auto& s : sections)
            s.clearState();
    }
    inline double process (double x)
    {
        for (int32_t i = 0; i < count; ++i)
            x = sections[(size_t) i].process (x);
        return x;
    }
};

// Key high-pass: four low shelves plus a high-pass giving an adjustable slope per octave.
struct ShelfCascade
{
    static constexpr int numSections = 5;
    BiquadSection sections[numSections];
    bool curveChanged = false;

    void design (double normalisedFrequency, double slopeGain);
    void clearState()
    {
        for (auto& s : sections)
            s.clearState();
    }
    inline double process (double x)
    {
        for (auto& s : sections)
            x = s.process (x);
        return x;
    }
    std::complex<double> responseAt (double normalisedFrequency) const;
};

// Loudness estimate: level smoothing, power smoothing, weighting shelf, weighting high-pass.
struct LoudnessWeightingFilter
{
    BiquadSection sections[4];

    void design (double sampleRate);
    void clearState()
    {
        for (auto& s : sections)
            s.clearState();
    }
    // Runs 2, 3, square, 1, square root, 0.
    inline double process (double x)
    {
        double v = sections[3].process (sections[2].process (x));
        double p = sections[1].process (v * v);
        p = p > 0.0 ? std::sqrt (p) : 0.0;
        return sections[0].process (p);
    }
};

// Second-order Butterworth low-pass at the given normalised frequency, pass-through at or above 0.5.
void designButterworthLowpass (BiquadSection& s, double normalisedFrequency);

// ---- cascades over a block as a wavefront

// One section of a cascade in a wavefront: its coefficients and its own state.
struct WaveSection
{
    double b0, b1, b2, a1, a2;
    double x1, x2, y1, y2;

    void load (const BiquadSection& s)
    {
        b0 = s.b0, b1 = s.b1, b2 = s.b2, a1 = s.a1, a2 = s.a2;
        x1 = s.x1, x2 = s.x2, y1 = s.y1, y2 = s.y2;
    }
    void store (BiquadSection& s) const { s.x1 = x1, s.x2 = x2, s.y1 = y1, s.y2 = y2; }
    void loadLeft (const StereoBiquadSection& s)
    {
        b0 = s.b0, b1 = s.b1, b2 = s.b2, a1 = s.a1, a2 = s.a2;
        x1 = s.x1l, x2 = s.x2l, y1 = s.y1l, y2 = s.y2l;
    }
    void loadRight (const StereoBiquadSection& s)
    {
        b0 = s.b0, b1 = s.b1, b2 = s.b2, a1 = s.a1, a2 = s.a2;
        x1 = s.x1r, x2 = s.x2r, y1 = s.y1r, y2 = s.y2r;
    }
    void storeLeft (StereoBiquadSection& s) const { s.x1l = x1, s.x2l = x2, s.y1l = y1, s.y2l = y2; }
    void storeRight (StereoBiquadSection& s) const { s.x1r = x1, s.x2r = x2, s.y1r = y1, s.y2r = y2; }
};

// K cascades of S sections, each over its own signal x[k][0..n) in place. At step t section s
// works on sample t - s, so the K x S recursions run side by side instead of one after another;
// every section sees its samples in order with the arithmetic of BiquadSection::process.
template <int K, int S>
inline void runWavefront (WaveSection (&w)[K][S], double* const (&x)[K], int n)
{
    for (int t = 0; t < n + S - 1; ++t)
    {
#pragma GCC unroll 8
        for (int s = S - 1; s >= 0; --s)
        {
            const int i = t - s;
            if (i < 0 || i >= n)
                continue;
#pragma GCC unroll 4
            for (int k = 0; k < K; ++k)
            {
                WaveSection& q = w[k][s];
                const double in = x[k][i];
                const double y = q.b0 * in + q.b1 * q.x1 + q.b2 * q.x2 + q.a1 * q.y1 + q.a2 * q.y2;
                q.x2 = q.x1;
                q.x1 = in;
                q.y2 = q.y1;
                q.y1 = y;
                x[k][i] = y;
            }
        }
    }
}

#if defined(__SSE2__)
// Two cascades of S sections as the two SSE2 lanes of one wavefront: lane k runs w[k][.] over
// x[k][0..n) in place, each lane with the arithmetic of BiquadSection::process.
template <int S>
inline void runWavefrontPair (WaveSection (&w)[2][S], double* const (&x)[2], int n)
{
    constexpr int chunk = 64;
    __m128d b0[S], b1[S], b2[S], a1[S], a2[S], x1[S], x2[S], y1[S], y2[S];
    for (int k = 0; k < S; ++k)
    {
        const WaveSection& p = w[0][k];
        const WaveSection& q = w[1][k];
        b0[k] = _mm_set_pd (q.b0, p.b0);
        b1[k] = _mm_set_pd (q.b1, p.b1);
        b2[k] = _mm_set_pd (q.b2, p.b2);
        a1[k] = _mm_set_pd (q.a1, p.a1);
        a2[k] = _mm_set_pd (q.a2, p.a2);
        x1[k] = _mm_set_pd (q.x1, p.x1);
        x2[k] = _mm_set_pd (q.x2, p.x2);
        y1[k] = _mm_set_pd (q.y1, p.y1);
        y2[k] = _mm_set_pd (q.y2, p.y2);
    }
    for (int start = 0; start < n; start += chunk)
    {
        const int m = n - start < chunk ? n - start : chunk;
        alignas (16) double buf[2 * chunk];
        for (int i = 0; i < m; ++i)
        {
            buf[2 * i] = x[0][start + i];
            buf[2 * i + 1] = x[1][start + i];
        }
        for (int t = 0; t < m + S - 1; ++t)
        {
#pragma GCC unroll 8
            for (int k = S - 1; k >= 0; --k)
            {
                const int i = t - k;
                if (i < 0 || i >= m)
                    continue;
                const __m128d in = _mm_load_pd (buf + 2 * i);
                const __m128d y =
                    _mm_add_pd (_mm_add_pd (_mm_add_pd (_mm_add_pd (_mm_mul_pd (b0[k], in), _mm_mul_pd (b1[k], x1[k])),
                                                        _mm_mul_pd (b2[k], x2[k])),
                                            _mm_mul_pd (a1[k], y1[k])),
                                _mm_mul_pd (a2[k], y2[k]));
                x2[k] = x1[k];
                x1[k] = in;
                y2[k] = y1[k];
                y1[k] = y;
                _mm_store_pd (buf + 2 * i, y);
            }
        }
        for (int i = 0; i < m; ++i)
        {
            x[0][start + i] = buf[2 * i];
            x[1][start + i] = buf[2 * i + 1];
        }
    }
    for (int k = 0; k < S; ++k)
    {
        alignas (16) double v[2];
        _mm_store_pd (v, x1[k]), w[0][k].x1 = v[0], w[1][k].x1 = v[1];
        _mm_store_pd (v, x2[k]), w[0][k].x2 = v[0], w[1][k].x2 = v[1];
        _mm_store_pd (v, y1[k]), w[0][k].y1 = v[0], w[1][k].y1 = v[1];
        _mm_store_pd (v, y2[k]), w[0][k].y2 = v[0], w[1][k].y2 = v[1];
    }
}
#else
template <int S>
inline void runWavefrontPair (WaveSection (&w)[2][S], double* const (&x)[2], int n)
{
    runWavefront<2, S> (w, x, n);
}
#endif

// Two cascades of the same length over their own signals, as the two lanes of one wavefront.
template <typename Cascade>
inline void runPairedCascades (Cascade& first, Cascade& second, double* x0, double* x1, int n)
{
    constexpr int S = Cascade::numSections;
    WaveSection w[2][S];
    for (int k = 0; k < S; ++k)
    {
        w[0][k].load (first.sections[k]);
        w[1][k].load (second.sections[k]);
    }
    runWavefrontPair<S> (w, { x0, x1 }, n);
    for (int k = 0; k < S; ++k)
    {
        w[0][k].store (first.sections[k]);
        w[1][k].store (second.sections[k]);
    }
}

// Cascades over a block as one wavefront (their sections' states are loaded and stored back).
template <int K, typename Cascade>
inline void runCascades (Cascade* const (&cascades)[K], double* const (&x)[K], int n)
{
    constexpr int S = Cascade::numSections;
    WaveSection w[K][S];
    for (int k = 0; k < K; ++k)
        for (int s = 0; s < S; ++s)
            w[k][s].load (cascades[k]->sections[s]);
    runWavefront<K, S> (w, x, n);
    for (int k = 0; k < K; ++k)
        for (int s = 0; s < S; ++s)
            w[k][s].store (cascades[k]->sections[s]);
}

} // namespace vnx::engine
