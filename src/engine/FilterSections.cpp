/*
 * Derives biquad coefficients from a corner frequency and gain, and evaluates the complex response
 * of the finished sections. The Chebyshev path first builds analog pole pairs, then maps each pair
 * to one digital section; the shelves, high-passes and second-order low-passes are written in
 * closed form. Frequencies are in cycles per sample, so 0.5 is Nyquist, and feedback coefficients
 * are stored negated. The design functions replace coefficients and leave the x and y histories
 * alone, so a redesign carries on from the running state unless clearState is called.
 */
#include "engine/FilterSections.h"

#include <algorithm>

namespace vnx::engine
{

std::complex<double> BiquadSection::responseAt (double f) const
{
    const double w = -2.0 * pi * f;
    const std::complex<double> z1 (std::cos (w), std::sin (w));
    const std::complex<double> z2 = z1 * z1;
    std::complex<double> n = b0 + b1 * z1 + b2 * z2;
    std::complex<double> d = 1.0 - a1 * z1 - a2 * z2;
    // A pole sitting on this frequency makes the quotient unusable. When the numerator vanishes
    // there too, the ratio of the derivatives with respect to z1 gives its limit.
    if (std::hypot (d.real(), d.imag()) <= 1e-09)
    {
        n = b1 + 2.0 * b2 * z1;
        d = -a1 - 2.0 * a2 * z1;
    }
    return n / d;
}

std::vector<AnalogSection> chebyshevPoles (int n)
{
    std::vector<AnalogSection> result ((size_t) std::max (n, 0));
    // The constant is 1/epsilon for 0.01 dB ripple: 10 log10(1 + 1/20.8277^2) is about 0.01. The
    // divisor 2n is the filter order, as each section holds two poles.
    const double v = std::asinh (20.827738086151747) / (2.0 * n);
    for (int k = 1; k <= n; ++k)
    {
        // Each k yields one conjugate pair sigma +/- j omega in the left half-plane; for n = 2 the
        // angles are pi/8 and 3pi/8.
        const double theta = (2.0 * k - 1.0) * (pi / 2.0) / (2.0 * n);
        const double sigma = -std::sin (theta) * std::sinh (v);
        const double omega = std::cos (theta) * std::cosh (v);
        const double p = omega * omega + sigma * sigma;
        auto& s = result[(size_t) (k - 1)];
        s.m2 = 0.0;
        s.m1 = 0.0;
        // Equal m0 and d0 set the DC gain to 1, so the passband ripple rises above unity instead
        // of dipping below it.
        s.m0 = p;
        s.d2 = 1.0;
        s.d1 = -2.0 * sigma;
        s.d0 = p;
    }
    return result;
}

void bilinearSection (const AnalogSection& p, double K, BiquadSection& s)
{
    // Substitutes s = K (1 - z^-1) / (1 + z^-1) and divides by D to make a0 equal 1.
    const double K2 = K * K;
    const double D = p.d2 * K2 + p.d1 * K + p.d0;
    s.b0 = (p.m0 + p.m2 * K2 + p.m1 * K) / D;
    s.b1 = 2.0 * (p.m0 - p.m2 * K2) / D;
    s.b2 = (p.m2 * K2 - p.m1 * K + p.m0) / D;
    s.a0 = 1.0;
    s.a1 = -2.0 * (p.d0 - p.d2 * K2) / D;
    s.a2 = -(p.d2 * K2 - p.d1 * K + p.d0) / D;
}

void BiquadCascade::resize (int32_t newCount)
{
    newCount = std::max<int32_t> (newCount, 0);
    sections.resize ((size_t) newCount); // appended sections are pass-through with zero states
    count = newCount;
}

void BiquadCascade::designChebyshevLowpass (double fc)
{
    const auto poles = chebyshevPoles (count);
    // This K places the prototype's band edge of 1 rad/s exactly on fc; at fc = 0.25 it is 1.
    const double K = (2.0 * pi * fc < pi) ? 1.0 / std::tan (pi * fc) : 0.0;
    for (int32_t i = 0; i < count; ++i)
        bilinearSection (poles[(size_t) i], K, sections[(size_t) i]);
}

std::complex<double> ShelfCascade::responseAt (double f) const
{
    std::complex<double> h (1.0, 0.0);
    for (const auto& s : sections)
        h *= s.responseAt (f);
    return h;
}

void ShelfCascade::design (double f, double g)
{
    // Corner of the staircase
    const double invSqrt2 = 1.0 / std::sqrt (2.0);
    double d1 = 1.0;
    double d2 = invSqrt2;
    // For g > 1, d1 works out to sqrt(2) whatever g is. Up to g = 2 it cancels d2 and fc equals f;
    // at g = 4, q is 0.5, d2 about 0.841 and fc about 0.841 f. The test also keeps log(g) = 0 out
    // of the divisor.
    if (g > 1.0)
    {
        const double q = std::log (2.0) / std::log (g);
        d1 = std::pow (std::sqrt (g), q);
        if (g > 2.0)
            d2 = std::pow (invSqrt2, q);
    }
    const double fc = f / d1 / d2;

    // Four low shelves, gain 1/g below each corner
    for (int i = 0; i < 4; ++i)
    {
        auto& s = sections[i];
        // Corners fall an octave apart at fc, fc/2, fc/4 and fc/8, so the gain drops by about a
        // factor g per octave going down.
        const double v = fc / double (1 << i);
        s.a0 = 1.0;
        // With the corner at or above Nyquist the whole band lies below it, so the shelf reduces
        // to a flat gain of 1/g.
        if (v >= 0.5)
        {
            s.b0 = 1.0 / g;
            s.b1 = s.b2 = s.a1 = s.a2 = 0.0;
            continue;
        }
        // A is the square root of the shelf gain, because the formulas below reach A squared at
        // DC.
        const double A = std::sqrt (1.0 / g);
        const double w = 2.0 * pi * v;
        const double c = std::cos (w);
        const double alpha = std::sin (w) / std::sqrt (2.0);
        const double sq = 2.0 * std::sqrt (A) * alpha;
        const double a0 = (A + 1.0) + (A - 1.0) * c + sq;
        s.b0 = A * ((A + 1.0) - (A - 1.0) * c + sq) / a0;
        s.b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c) / a0;
        s.b2 = A * ((A + 1.0) - (A - 1.0) * c - sq) / a0;
        s.a1 = 2.0 * ((A - 1.0) + (A + 1.0) * c) / a0;
        s.a2 = -((A + 1.0) + (A - 1.0) * c - sq) / a0;
    }

    // High-pass continuing the slope below the shelves
    auto& hp = sections[4];
    hp.a0 = 1.0;
    if (g <= 1.0)
    {
        hp.setPassThrough();
    }
    else
    {
        static const double threeDbGain = std::exp (dbToGainFactor * 3.0);
        // p scales fc to the high-pass corner through a fitted polynomial in g, with a separate
        // cubic below 3 dB (g about 1.4125).
        double p;
        if (g >= threeDbGain)
        {
            const double g2 = g * g, g3 = g2 * g, g4 = g3 * g, g5 = g4 * g, g6 = g5 * g, g7 = g6 * g;
            p = -6.885015e-06 * g7 + 0.0002152339 * g6 - 0.002672 * g5 + 0.016627 * g4 - 0.053945 * g3 + 0.085607 * g2
                - 0.03612 * g + 2.634065e-06;
        }
        else
        {
            p = 0.022715 * g * g * g - 0.068241 * g * g + 0.065797 * g;
        }
        // The floor keeps the corner above zero, where both poles would land on the unit circle at
        // z = 1.
        const double v = std::max (2.2675736961451247e-06, fc * p);
        if (v <= 0.5)
        {
            const double w = 2.0 * pi * v;
            const double c = std::cos (w);
            const double s = std::sin (w);
            // Q is 0.5 here, which gives two equal real poles and no resonance.
            hp.b0 = hp.b2 = (1.0 + c) / (2.0 * (1.0 + s));
            hp.b1 = -(1.0 + c) / (1.0 + s);
            hp.a1 = 2.0 * c / (1.0 + s);
            hp.a2 = -(1.0 - s) / (1.0 + s);
        }
        else
        {
            // A corner above Nyquist leaves no passband, so the section outputs silence.
            hp.b0 = hp.b1 = hp.b2 = hp.a1 = hp.a2 = 0.0;
        }
    }
    // Raised on every call, even with unchanged arguments; clearState does not lower it.
    curveChanged = true;
}

// kOverQ is 1/Q, which multiplies K in the denominator: 2.0 means Q = 0.5. At v = 0.25 with
// Butterworth Q, K is 1, D about 3.414 and b0 about 0.293.
static void designSecondOrderLowpass (BiquadSection& s, double v, double kOverQ)
{
    if (v >= 0.5)
    {
        s.setPassThrough();
        return;
    }
    const double K = 1.0 / std::tan (pi * v);
    const double K2 = K * K;
    const double D = K2 + K * kOverQ + 1.0;
    s.b0 = s.b2 = 1.0 / D;
    s.b1 = 2.0 / D;
    s.a0 = 1.0;
    s.a1 = 2.0 * (K2 - 1.0) / D;
    s.a2 = -(K2 - K * kOverQ + 1.0) / D;
}

void designButterworthLowpass (BiquadSection& s, double v)
{
    designSecondOrderLowpass (s, v, 1.0 / 0.7071067811865476);
}

// Section indices do not follow the signal order, so each design must stay at the index that
// process() expects. fs is in Hz and must be positive; at 48000 the shelf corner becomes 0.03125.
void LoudnessWeightingFilter::design (double fs)
{
    // 0: level smoothing, 0.1 Hz, Q 0.5
    designSecondOrderLowpass (sections[0], 0.1 / fs, 2.0);
    // 1: power smoothing, 20 Hz Butterworth
    designButterworthLowpass (sections[1], 20.0 / fs);

    // 2: high shelf 1500 Hz, +4 dB
    {
        auto& s = sections[2];
        const double v = 1500.0 / fs;
        if (v >= 0.5)
        {
            // A high shelf lifts only what lies above its corner, so with none of the band there
            // it becomes unity.
            s.setPassThrough();
        }
        else
        {
            // Square root of the 4 dB gain (about 1.585), so A is about 1.259 and the shelf tops
            // out at A squared.
            const double A = std::sqrt (std::exp (4.0 * dbToGainFactor));
            const double w = 2.0 * pi * v;
            const double c = std::cos (w);
            const double alpha = std::sin (w) / std::sqrt (2.0);
            const double sq = 2.0 * std::sqrt (A) * alpha;
            const double a0 = (A + 1.0) - (A - 1.0) * c + sq;
            s.a0 = 1.0;
            s.b0 = A * ((A + 1.0) + (A - 1.0) * c + sq) / a0;
            s.b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c) / a0;
            s.b2 = A * ((A + 1.0) + (A - 1.0) * c - sq) / a0;
            s.a1 = -2.0 * ((A - 1.0) - (A + 1.0) * c) / a0;
            s.a2 = -((A + 1.0) - (A - 1.0) * c - sq) / a0;
        }
    }

    // 3: high-pass 45 Hz, Q 0.5; pass-through when 45 Hz is not below Nyquist
    {
        auto& s = sections[3];
        const double v = 45.0 / fs;
        if (v < 0.5)
        {
            const double w = 2.0 * pi * v;
            const double c = std::cos (w);
            const double sn = std::sin (w);
            s.a0 = 1.0;
            s.b0 = s.b2 = (1.0 + c) / (2.0 * (1.0 + sn));
            s.b1 = -(1.0 + c) / (1.0 + sn);
            s.a1 = 2.0 * c / (1.0 + sn);
            s.a2 = -(1.0 - sn) / (1.0 + sn);
        }
        else
        {
            s.setPassThrough();
        }
    }
}

} // namespace vnx::engine
