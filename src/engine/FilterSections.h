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

    inline double process(double x)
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
    void copyCoefficients(const BiquadSection& other)
    {
        b0 = other.b0;
        b1 = other.b1;
        b2 = other.b2;
        a0 = other.a0;
        a1 = other.a1;
        a2 = other.a2;
    }

    // H at z = exp(j 2 pi f), f in cycles per sample.
    std::complex<double> responseAt(double normalisedFrequency) const;
};

// Two channels, shared coefficients.
struct StereoBiquadSection
{
    double x1l = 0.0, x1r = 0.0, x2l = 0.0, x2r = 0.0, y1l = 0.0, y1r = 0.0, y2l = 0.0, y2r = 0.0;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;

    inline void process(double& left, double& right)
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
    void copyCoefficients(const BiquadSection& s)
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

    inline double process(double x)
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
std::vector<AnalogSection> chebyshevPoles(int n);

// Bilinear transform of an analog section with the pre-warp constant K.
void bilinearSection(const AnalogSection& p, double K, BiquadSection& out);

struct BiquadCascade
{
    BiquadCascade() : sections(1) {}

    int32_t count = 1;
    std::vector<BiquadSection> sections;

    // Sizing allocates: construction or preparation only.
    void resize(int32_t newCount);
    void designChebyshevLowpass(double normalisedCutoff);
    void clearState()
    {
        for (auto& s : sections)
            s.clearState();
    }
    inline double process(double x)
    {
        for (int32_t i = 0; i < count; ++i)
            x = sections[(size_t) i].process(x);
        return x;
    }
};

// Key high-pass: four low shelves plus a high-pass giving an adjustable slope per octave.
struct ShelfCascade
{
    static constexpr int numSections = 5;
    BiquadSection sections[numSections];
    bool curveChanged = false;

    void design(double normalisedFrequency, double slopeGain);
    void clearState()
    {
        for (auto& s : sections)
            s.clearState();
    }
    inline double process(double x)
    {
        for (auto& s : sections)
            x = s.process(x);
        return x;
    }
    std::complex<double> responseAt(double normalisedFrequency) const;
};

// Loudness estimate: level smoothing, power smoothing, weighting shelf, weighting high-pass.
struct LoudnessWeightingFilter
{
    BiquadSection sections[4];

    void design(double sampleRate);
    void clearState()
    {
        for (auto& s : sections)
            s.clearState();
    }
    // Runs 2, 3, square, 1, square root, 0.
    inline double process(double x)
    {
        double v = sections[3].process(sections[2].process(x));
        double p = sections[1].process(v * v);
        p = p > 0.0 ? std::sqrt(p) : 0.0;
        return sections[0].process(p);
    }
};

// Second-order Butterworth low-pass at the given normalised frequency, pass-through at or above 0.5.
void designButterworthLowpass(BiquadSection& s, double normalisedFrequency);

} // namespace vnx::engine
