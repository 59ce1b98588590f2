/*
 * Checks the filter designs in two ways: against known values of their frequency response (DC,
 * Nyquist, corners, slopes) and by running sines through them and measuring what comes out. The
 * second ties process() to responseAt(), so that a coefficient convention used differently in the
 * two shows up. Frequencies given to design(), apart from the loudness filter's, and to
 * responseAt() are fractions of the sample rate, with 0.5 as Nyquist. The loudness filter's
 * design() takes the rate itself.
 */
#include "engine/FilterSections.h"

#include "engine/TestSignals.h"

#include <gtest/gtest.h>

using namespace vnx::engine;
using namespace vnx::engine::test;

namespace
{
constexpr double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };

// Measures a filter's gain at one frequency by running one second of a sine through it in place
// and reading the amplitude over the second half only. The first half second lets the start-up
// transient die away, along with what an earlier sine left in the filter, as nothing is reset
// here. At 48000 Hz that is frames 24000 to 48000. The result is a gain only because the input
// sine has amplitude 1.
template <typename Filter>
double measuredGainDb (Filter& filter, double freq, double rate)
{
    const size_t settle = (size_t) (rate * 0.5);
    const size_t n = settle + (size_t) (rate * 0.5);
    auto x = sine (freq, rate, n);
    for (auto& v : x)
        v = filter.process (v);
    return toDb (amplitudeAt (x, freq, rate, settle, n));
}
} // namespace

TEST (BiquadSection, PassThroughRespondsWithUnity)
{
    BiquadSection s;
    for (double f : { 0.0, 0.1, 0.25, 0.4999 })
        EXPECT_NEAR (std::abs (s.responseAt (f) - std::complex<double> (1.0, 0.0)), 0.0, 1e-12);
}

TEST (ShelfCascade, FlatSlopeIsUnityEverywhere)
{
    // A slope gain of 1 has to leave the signal alone, so the last section, a high-pass for other
    // slopes, is expected to hold exact pass-through coefficients rather than nearly flat ones.
    ShelfCascade c;
    c.design (100.0 / 88200.0, 1.0);
    EXPECT_TRUE (c.curveChanged);
    EXPECT_EQ (c.sections[4].b0, 1.0);
    EXPECT_EQ (c.sections[4].a1, 0.0);
    for (double f : { 0.0, 1e-4, 1e-3, 0.01, 0.2, 0.49 })
        EXPECT_NEAR (std::abs (c.responseAt (f)), 1.0, 1e-9) << f;
}

TEST (ShelfCascade, ShelfGainAndCornerFollowSlope)
{
    const double f = 200.0 / 88200.0;
    struct Case
    {
        // A gain of 2 leaves the first shelf's corner at f, while 4 moves it down by a quarter
        // octave: 200 Hz times 2^-0.25 is about 168.2 Hz. At its corner the first shelf is then at
        // -3.01 dB of -6.02, and at -6.02 dB of -12.04.
        double slopeGain, expectedCorner;
    } cases[] = { { 2.0, f }, { 4.0, f * std::pow (2.0, -0.25) } };
    for (const auto& c : cases)
    {
        ShelfCascade cascade;
        cascade.design (f, c.slopeGain);
        const auto& s0 = cascade.sections[0];
        EXPECT_NEAR (std::abs (s0.responseAt (0.0)), 1.0 / c.slopeGain, 1e-9);
        EXPECT_NEAR (std::abs (s0.responseAt (0.5)), 1.0, 1e-3);
        // a cookbook shelf is at half its dB gain at its corner
        EXPECT_NEAR (toDb (std::abs (s0.responseAt (c.expectedCorner))), 0.5 * toDb (1.0 / c.slopeGain), 1e-6);
    }
}

TEST (ShelfCascade, StatedExamplesAt88200)
{
    // The figures show the slope: with gain 2 each octave down costs about 6 dB (-9 to -15), with
    // gain 4 about 12 dB (-15 to -27). The tolerance of 1 dB leaves room for the ripple of a slope
    // built from shelves.
    struct Case
    {
        double slopeGain, freq, expectedDb;
    } cases[] = {
        { 2.0, 100.0, -3.4 }, { 2.0, 50.0, -9.0 }, { 2.0, 25.0, -15.0 }, { 4.0, 50.0, -15.0 }, { 4.0, 25.0, -27.0 }
    };
    for (const auto& c : cases)
    {
        ShelfCascade cascade;
        cascade.design (100.0 / 88200.0, c.slopeGain);
        EXPECT_NEAR (toDb (std::abs (cascade.responseAt (c.freq / 88200.0))), c.expectedDb, 1.0)
            << c.slopeGain << " at " << c.freq;
    }
}

TEST (ShelfCascade, SlopePerOctaveBelowCorner)
{
    for (double g : { 2.0, 4.0, 8.0 })
    {
        ShelfCascade cascade;
        cascade.design (1000.0 / 96000.0, g);
        // the staircase octaves between f/8 and f/2
        for (double lo : { 125.0, 250.0 })
        {
            const double a = toDb (std::abs (cascade.responseAt (lo / 96000.0)));
            const double b = toDb (std::abs (cascade.responseAt (2.0 * lo / 96000.0)));
            // The rise over one octave should be the slope gain in dB: 6.02, 12.04 and 18.06 for
            // 2, 4 and 8. The octaves are 125 to 250 Hz and 250 to 500 Hz, clear of the bend at
            // the 1000 Hz corner.
            EXPECT_NEAR (b - a, toDb (g), 1.5) << g << " from " << lo;
        }
    }
}

TEST (ShelfCascade, ProcessedSinesMatchResponseAtAllRates)
{
    for (double rate : rates)
        for (double g : { 1.0, 2.0, 4.0, 7.94 })
            for (double freq : { 30.0, 100.0, 400.0, 5000.0 })
            {
                ShelfCascade cascade;
                cascade.design (120.0 / rate, g);
                const double expected = toDb (std::abs (cascade.responseAt (freq / rate)));
                EXPECT_NEAR (measuredGainDb (cascade, freq, rate), expected, 0.05)
                    << rate << " g " << g << " f " << freq;
            }
}

TEST (ShelfCascade, CornerAtOrAboveNyquistFallsBack)
{
    ShelfCascade cascade;
    cascade.design (0.6, 4.0);
    // Past Nyquist the first shelf turns into a plain gain of 1 / 4, the level it has below its
    // corner.
    EXPECT_DOUBLE_EQ (cascade.sections[0].b0, 0.25); // 0.6 itself is above 0.5
    // an output of exactly zero from the high-pass when its frequency passes 0.5
    cascade.design (40.0, 4.0);
    EXPECT_EQ (cascade.sections[4].b0, 0.0);
    EXPECT_EQ (cascade.process (1.0), 0.0);
}

TEST (LoudnessWeightingFilter, SectionGainsAt44100)
{
    LoudnessWeightingFilter w;
    w.design (44100.0);
    EXPECT_NEAR (std::abs (w.sections[2].responseAt (0.5)), std::pow (10.0, 4.0 / 20.0), 1e-9);
    EXPECT_NEAR (std::abs (w.sections[2].responseAt (0.0)), 1.0, 1e-9);
    // Evaluates the section at z = 1. The minus signs show that a1 and a2 are stored as the
    // factors added in the recursion, the opposite sign to the usual cookbook denominator.
    auto dcGain = [] (const BiquadSection& s) { return (s.b0 + s.b1 + s.b2) / (1.0 - s.a1 - s.a2); };
    EXPECT_NEAR (dcGain (w.sections[0]), 1.0, 1e-6);
    EXPECT_NEAR (dcGain (w.sections[1]), 1.0, 1e-9);
    EXPECT_NEAR (std::abs (w.sections[3].responseAt (0.0)), 0.0, 1e-9);
    EXPECT_NEAR (std::abs (w.sections[3].responseAt (45.0 / 44100.0)), 0.5, 1e-6); // Q 0.5 at its corner
    EXPECT_NEAR (toDb (std::abs (w.sections[1].responseAt (20.0 / 44100.0))), -3.0103, 1e-3);
}

TEST (LoudnessWeightingFilter, WeightingSectionsMatchOnSinesAtAllRates)
{
    for (double rate : rates)
    {
        LoudnessWeightingFilter w;
        w.design (rate);
        for (double freq : { 40.0, 200.0, 1500.0, 10000.0 })
        {
            // The whole filter ends in a level and not in a filtered signal, so the two weighting
            // sections are copied into a cascade of their own, where a sine's gain can be
            // measured.
            BiquadCascade pair;
            pair.resize (2);
            pair.sections[0].copyCoefficients (w.sections[2]);
            pair.sections[1].copyCoefficients (w.sections[3]);
            const double expected =
                toDb (std::abs (w.sections[2].responseAt (freq / rate) * w.sections[3].responseAt (freq / rate)));
            EXPECT_NEAR (measuredGainDb (pair, freq, rate), expected, 0.05) << rate << " " << freq;
        }
    }
}

TEST (LoudnessWeightingFilter, SteadySineGivesItsRmsAndTinyRatesStayFinite)
{
    const double rate = 48000.0;
    LoudnessWeightingFilter w;
    w.design (rate);
    // A full minute, so that the slow averaging settles before the last output is read. The
    // expected value is the weighted amplitude over the square root of 2.
    auto x = sine (1000.0, rate, (size_t) (rate * 60.0), 0.5);
    double out = 0.0;
    for (double v : x)
        out = w.process (v);
    const double weighted =
        0.5 * std::abs (w.sections[2].responseAt (1000.0 / rate) * w.sections[3].responseAt (1000.0 / rate));
    EXPECT_NEAR (out, weighted / std::sqrt (2.0), 0.01 * weighted);

    // At 80 Hz the 45 Hz corner lies at 0.5625 of the rate, beyond Nyquist. The alternating input
    // is a sine at Nyquist itself, and the output only has to stay finite.
    for (double tiny : { 80.0, 100.0, 1000.0 })
    {
        LoudnessWeightingFilter t;
        t.design (tiny);
        double y = 0.0;
        for (int i = 0; i < 10000; ++i)
            y = t.process (i % 2 ? 1.0 : -1.0);
        EXPECT_TRUE (std::isfinite (y)) << tiny;
    }
}

TEST (Chebyshev, PrototypeSectionsHaveUnityDcGain)
{
    for (int n : { 1, 2, 4 })
    {
        auto poles = chebyshevPoles (n);
        ASSERT_EQ ((int) poles.size(), n);
        for (const auto& p : poles)
        {
            // Equal constant terms above and below give a gain of exactly 1 at s = 0.
            EXPECT_EQ (p.m0, p.d0);
            EXPECT_EQ (p.d2, 1.0);
            EXPECT_GT (p.d1, 0.0); // left half-plane poles
        }
    }
}

TEST (Chebyshev, LowpassRippleAndCorner)
{
    for (double fc : { 0.08503401360544217, 0.10204081632653061, 0.25 })
    {
        // Four second-order sections make an eighth-order low-pass. With an even order and unity
        // at DC, the ripple lies wholly above 0 dB, up to 0.01 dB, and the response is back at 0
        // dB at fc. That is why the limits below are not symmetrical.
        BiquadCascade c;
        c.resize (4);
        c.designChebyshevLowpass (fc);
        auto mag = [&] (double f)
        {
            std::complex<double> h (1.0, 0.0);
            for (const auto& s : c.sections)
                h *= s.responseAt (f);
            return toDb (std::abs (h));
        };
        EXPECT_NEAR (mag (0.0), 0.0, 1e-9);
        double maxDb = -1.0, minDb = 1.0;
        for (int i = 0; i <= 400; ++i)
        {
            const double d = mag (fc * i / 400.0);
            maxDb = std::max (maxDb, d);
            minDb = std::min (minDb, d);
        }
        EXPECT_LE (maxDb, 0.0100001);
        EXPECT_GE (minDb, -1e-6);
        EXPECT_NEAR (mag (fc), 0.0, 1e-6); // pass band ends at fc
        // The cap matters for fc = 0.25, where twice fc would be Nyquist itself.
        EXPECT_LT (mag (std::min (2.0 * fc, 0.49)), -40.0);

        // the same on processed sines
        for (double f : { 0.5 * fc, 1.5 * fc })
            EXPECT_NEAR (measuredGainDb (c, f * 48000.0, 48000.0), mag (f), 0.05) << f;
    }
}
