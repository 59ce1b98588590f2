/*
 * Drives the level detector directly, without the rest of the engine, and checks its gains and
 * inner state against figures worked out by hand or against a second detector. Curve and time
 * settings are written straight into the detector's fields through the test access, a synthetic
 * key runs through it sample by sample or in blocks, and the gains are read back in dB. The
 * detector rate is set before the times, since the smoothing coefficients are derived from both.
 * Later tests compare two detectors fed the same keys, either bit for bit or within a stated gap
 * in dB.
 */
#include "engine/LevelDetector.h"
#include "engine/EngineTestAccess.h"

#include "engine/TestSignals.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vnx::engine;
using namespace vnx::engine::test;

namespace
{
// A one-pole smoother with time constant tau covers 1 - 10^-0.5, about 68.4 %, of a step in ln(10)
// / 2 = 1.1513 tau. Dividing a time in ms by this factor gives the tau to store: 10 ms becomes
// 8.686, and the smoother then passes the 68.4 % point after 10 ms.
constexpr double timeUnit = 1.151292546497023; // ms per stored time unit

// Output dB per input dB above the threshold. The two branches meet at ratio 2, where both give
// 0.5; ratio 4 gives 0.35 - 0.2 = 0.15, and ratio 7 gives 0, which is full limiting.
double slopeForRatio (double ratio) { return ratio < 2.0 ? 1.0 / ratio : 1.4 / ratio - 0.2; }

// The static curve in dB, apart from the ratio. The tests fill it by position, so the order of the
// members is part of its use. The knee is a half width: threshold -10 with knee 6 bends from -16
// to -4 dB.
struct Curve
{
    double threshold = 0.0, knee = 0.0, ratio = 2.0;
    double maxGr = 60.0;
    bool maxGrOn = false;
};

// Writes the curve into the detector's fields without recomputing any time constant, so it can be
// called before or after setTimes.
void applyCurve (LevelDetector& d, const Curve& c)
{
    // Gain change per dB above the threshold, so it is zero or negative: -0.5 for ratio 2, -0.85
    // for ratio 4 and -1 for ratio 7.
    internals (d).gainSlope = slopeForRatio (c.ratio) - 1.0;
    internals (d).knee = c.knee;
    internals (d).maxGainReduction = c.maxGr;
    internals (d).maxGainReductionOn = c.maxGrOn;
    // The knee of the gain reduction limit follows the curve's knee but does not exceed the limit
    // itself, and it stays at 0.05 or more, so a hard knee does not make it zero.
    internals (d).limitKnee = std::max (std::min (c.maxGr, c.knee), 0.05);
    internals (d).kneeStart = c.threshold - c.knee;
}

// Takes milliseconds and stores them in time units. The fields alone change nothing in the
// coefficients, so the update has to come last. An attack of 1 ms is stored as 0.869, which is
// below 1 and so selects the fast attack, while 2 ms is stored as 1.737 and stays with the slow
// one.
void setTimes (LevelDetector& d, double attackMs, double releasePeakMs, double releaseRmsMs)
{
    internals (d).attackTime = attackMs / timeUnit;
    internals (d).releasePeakTime = releasePeakMs / timeUnit;
    internals (d).releaseRmsTime = releaseRmsMs / timeUnit;
    d.updateTimeConstants();
}

// Indexed by the quality number, in the same order as the rate factors and the switch in Rig.
const char* qualityNames[] = { "Eco", "Precise", "Insane", "Live" };

// One detector driven by one quality variant at a processing rate.
struct Rig
{
    LevelDetector d;
    int quality;
    bool stereo;
    double rate;

    // Sets the rate before the reset, and leaves curve and times at the detector's own defaults
    // until a test writes them.
    Rig (int q, bool st, double processingRate) : quality (q), stereo (st), rate (processingRate)
    {
        // Detector samples per processed key for each quality. At a processing rate of 96 kHz,
        // Precise runs its detector at 384 kHz and Insane at 768 kHz.
        static const int factors[] = { 2, 4, 8, 4 };
        d.setDetectorRate (processingRate * factors[q]);
        d.reset();
    }

    // Feeds one key per channel and returns the linear gain of that call. A mono rig ignores the
    // right key.
    double step (double l, double r)
    {
        double g = 0.0;
        // Quality and channel count are folded into one index: Precise in stereo is 1 * 2 + 1 = 3.
        // The default branch takes 7, Live in stereo.
        switch (quality * 2 + (stereo ? 1 : 0))
        {
            case 0:
                d.processMonoEco (&g, l);
                break;
            case 1:
                d.processStereoEco (&g, l, r);
                break;
            case 2:
                d.processMonoPrecise (&g, l);
                break;
            case 3:
                d.processStereoPrecise (&g, l, r);
                break;
            case 4:
                d.processMonoInsane (&g, l);
                break;
            case 5:
                d.processStereoInsane (&g, l, r);
                break;
            case 6:
                d.processMonoLive (&g, l);
                break;
            default:
                d.processStereoLive (&g, l, r);
                break;
        }
        return g;
    }

    // Runs a signal (same on both channels unless right is given) and returns the gains.
    std::vector<double> run (const std::vector<double>& left, const std::vector<double>* right = nullptr)
    {
        // State carries over from earlier calls, so a second run continues where the first one
        // stopped. A right signal has to be at least as long as the left one.
        std::vector<double> g (left.size());
        for (size_t i = 0; i < left.size(); ++i)
            g[i] = step (left[i], right ? (*right)[i] : left[i]);
        return g;
    }
};

// Averages the dB values, not the linear gains, so ripple in the gain is weighted as the expected
// dB figures assume. `from` has to lie below the size, or the division has no samples to divide
// by.
double meanDb (const std::vector<double>& g, size_t from)
{
    double s = 0.0;
    for (size_t i = from; i < g.size(); ++i)
        s += toDb (g[i]);
    return s / (double) (g.size() - from);
}

// First index at or after start where pred holds.
size_t firstWhere (const std::vector<double>& g, size_t start, const std::function<bool (double)>& pred)
{
    for (size_t i = start; i < g.size(); ++i)
        if (pred (g[i]))
            return i;
    // No match gives the size, which the timing tests turn into a time far too long, so a gain
    // that never gets there fails the comparison instead of reading past the end.
    return g.size();
}

// A plain mean square of a sine would lie 3.01 dB below its peak. The expected values below use
// this lower figure, so a sine at 0 dB counts as -4.51 dB in the RMS path.
constexpr double sineRmsOffset = -4.5099; // 10 log10(0.354): RMS level of a sine below its peak
} // namespace

// Checks the values derived from the rate and from the times, at two rates and on both sides of
// the border between slow and fast attack.
TEST (LevelDetector, TimeConstantsAndRateValues)
{
    LevelDetector d;
    d.setDetectorRate (352800.0);
    // The crossfade scales run inversely to the rate: half the rate doubles them, from 16 to 32
    // and from 8 to 16.
    EXPECT_DOUBLE_EQ (internals (d).peakCrossfadeScale, 16.0);
    EXPECT_DOUBLE_EQ (internals (d).rmsCrossfadeScale, 8.0);
    d.setDetectorRate (176400.0);
    EXPECT_DOUBLE_EQ (internals (d).peakCrossfadeScale, 32.0);
    EXPECT_DOUBLE_EQ (internals (d).rmsCrossfadeScale, 16.0);
    // With a1 fed back with a plus sign, the gain at DC is (b0 + b1) / (1 - a1), so this equality
    // means that a constant mean square passes unchanged.
    EXPECT_NEAR (internals (d).meanSquareAverager.b0 + internals (d).meanSquareAverager.b1,
                 1.0 - internals (d).meanSquareAverager.a1,
                 1e-15);
    // complementary split: low + high = input
    EXPECT_DOUBLE_EQ (internals (d).bandSplitLow.b0 + internals (d).bandSplitHigh.b0, 1.0);
    // The summed numerators have to equal the shared denominator, 1 - a1 z^-1. Then the two bands
    // add up to the input at every frequency, not just at DC.
    EXPECT_NEAR (internals (d).bandSplitLow.b1 + internals (d).bandSplitHigh.b1, -internals (d).bandSplitLow.a1, 1e-15);

    // Exactly one time unit, so the stored attack is 1.0: the border itself still belongs to the
    // slow attack, and 0.999 just below it is fast.
    setTimes (d, timeUnit, 20.0, 40.0);
    EXPECT_FALSE (internals (d).fastAttack);
    EXPECT_NEAR (internals (d).attackCoef, std::exp (-1000.0 / (1.0 * 176400.0)), 1e-15);
    // The slow RMS release runs with twice the time constant of the release that was set.
    EXPECT_NEAR (internals (d).rmsReleaseSlowCoef, std::exp (-1000.0 / (2.0 * 40.0 / timeUnit * 176400.0)), 1e-15);
    setTimes (d, 0.999 * timeUnit, 20.0, 40.0);
    EXPECT_TRUE (internals (d).fastAttack);
    // The fast attack stores a cutoff as a fraction of the detector rate, not a decay factor, so
    // the two kinds of attack coefficient cannot be exchanged. Here it is 1 / (2 pi * 0.999 ms *
    // 176400), about 0.0009.
    EXPECT_NEAR (internals (d).attackCoef, 1.0 / (2.0 * pi * (0.999 / 1000.0) * 176400.0), 1e-12);
    internals (d).attackTime = 0.005; // at or below 0.01 with slow smoothing: coefficient 0
    internals (d).releasePeakTime = 5.0;
    d.updateTimeConstants();
    EXPECT_TRUE (internals (d).fastAttack);
    // An attack of 2 units goes back to the slow smoothers, where the tiny RMS release can be
    // seen. The plain formula exp(-1000 / (0.005 * 176400)) would give about 0.32, so an exact 0
    // shows that times this short are handled as a case of their own.
    internals (d).attackTime = 2.0;
    internals (d).releaseRmsTime = 0.005;
    d.updateTimeConstants();
    EXPECT_EQ (internals (d).rmsReleaseCoef, 0.0);
}

// Checks the bend that holds the gain reduction at a maximum M with knee L. Arguments and results
// are negative dB.
TEST (LevelDetector, SoftLimitShape)
{
    const double M = 10.0, L = 2.0;
    // The bend begins at L - M = -8, so -7.9 has to come back exactly as it went in.
    EXPECT_EQ (softLimit (-7.9, M, L), -7.9);
    EXPECT_NEAR (softLimit (-30.0, M, 0.0), -M, 0.01); // a zero knee acts as the minimum 0.05
    // The end of the bend: -8 - 5.187452781 * 2 = -18.375 dB in, and just past the maximum,
    // -10.000145 dB, out.
    EXPECT_NEAR (softLimit (L - M - 5.187452781 * L, M, L), -M - 0.0000724 * L, 1e-6);
    // Beyond the bend the curve is not flat: one more dB of input still adds about 0.00033 dB of
    // reduction. The limit is therefore passed by a small amount, which the loop below allows for
    // with 0.03 dB.
    const double a = softLimit (-40.0, M, L), b = softLimit (-41.0, M, L);
    EXPECT_NEAR (a - b, 0.0003297531093614757, 1e-9);
    // From 0 down to -60 dB the result may not rise again, so a louder key never gives less
    // reduction.
    double prev = 0.0;
    for (double x = 0.0; x > -60.0; x -= 0.25)
    {
        const double y = softLimit (x, M, L);
        EXPECT_LE (y, prev + 1e-12);
        EXPECT_GT (y, -M - 0.03);
        prev = y;
    }
}

// Static gain on steady 1 kHz sines (Precise, mono, 96 kHz processing rate).
TEST (LevelDetector, StaticCurveOnSines)
{
    // Expected gains are worked out from the level each path sees. At amplitude 0 dB, threshold
    // -20 and ratio 2, the RMS path sees -4.51 dB and gives 15.49 * -0.5 = -7.75 dB. The peak path
    // sees the sine's peak and gives 20 * -0.5 = -10 dB. Where both paths run, the deeper one is
    // expected: Peak Crest 8 leaves the peak 12 dB above the threshold and the RMS 15.49. The knee
    // cases subtract the offset from the amplitude, so their RMS level falls on a round number.
    struct Case
    {
        const char* name;
        Curve curve;
        double peakCrest;
        int inertia;
        double amplitudeDb;
        double expectedDb;
        double tolerance;
    } cases[] = {
        { "below threshold", { 0.0, 0.0, 4.0 }, 16.0, 0, -6.0, 0.0, 0.01 },
        { "hard knee 2:1", { -20.0, 0.0, 2.0 }, 16.0, 0, 0.0, (0.0 + sineRmsOffset + 20.0) * -0.5, 0.05 },
        { "hard knee 4:1", { -20.0, 0.0, 4.0 }, 16.0, 0, -6.0, (-6.0 + sineRmsOffset + 20.0) * -0.85, 0.05 },
        { "knee centre", { -10.0, 6.0, 2.0 }, 16.0, 0, -10.0 - sineRmsOffset, 1.5 * -0.5, 0.05 },
        { "above knee", { -10.0, 6.0, 2.0 }, 16.0, 0, -2.0 - sineRmsOffset, 8.0 * -0.5, 0.05 },
        { "limiting", { -40.0, 0.0, 7.0 }, 16.0, 0, 0.0, (0.0 + sineRmsOffset + 40.0) * -1.0, 0.05 },
        { "max GR", { -40.0, 0.0, 7.0, 10.0, true }, 16.0, 0, 0.0, -10.0, 0.01 },
        { "max GR wide knee", { -40.0, 3.0, 7.0, 10.0, true }, 16.0, 0, 0.0, -10.0, 0.01 },
        { "inertia bends toward 16", { -40.0, 0.0, 7.0, 10.0, true }, 16.0, 1, 0.0, -15.72, 0.1 },
        { "inv inertia bends toward 6|slope|", { -40.0, 0.0, 7.0 }, 16.0, 2, 0.0, -6.0, 0.02 },
        { "peak only", { -20.0, 0.0, 2.0 }, -6.0, 0, 0.0, 20.0 * -0.5, 0.3 },
        { "peak crest 8 leaves RMS deeper", { -20.0, 0.0, 2.0 }, 8.0, 0, 0.0, (sineRmsOffset + 20.0) * -0.5, 0.1 },
        { "peak crest -3 weakens RMS", { -20.0, 0.0, 2.0 }, -3.0, 0, 0.0, 20.0 * -0.5, 0.3 },
    };
    // At this rate the 9600 samples averaged at the end are 0.1 s, or 100 whole periods of the 1
    // kHz tone, after 1.4 s of settling.
    const double rate = 96000.0;
    for (const auto& c : cases)
    {
        Rig rig (1, false, rate);
        applyCurve (rig.d, c.curve);
        internals (rig.d).peakCrest = c.peakCrest;
        internals (rig.d).inertiaMode = c.inertia;
        setTimes (rig.d, 1.0, 1000.0, 200.0);
        const auto g = rig.run (sine (1000.0, rate, (size_t) (rate * 1.5), std::pow (10.0, c.amplitudeDb / 20.0)));
        EXPECT_NEAR (meanDb (g, g.size() - 9600), c.expectedDb, c.tolerance) << c.name;
        // Peak Crest 16 and -6 are the ends of the range, where one path is switched off
        // altogether. Its gain has to be exactly 0, since a small remainder would show that it
        // still runs.
        if (c.peakCrest == 16.0)
        {
            EXPECT_EQ (internals (rig.d).peakPathGain, 0.0) << c.name;
        }
        if (c.peakCrest == -6.0)
        {
            EXPECT_EQ (internals (rig.d).rmsPathGain, 0.0) << c.name;
        }
    }
}

// Peak Crest lowers one of the two levels: positive values take it off the peak, negative ones
// take it off the RMS. With a DC key at -6.02 dB, a setting of 5 reads -11.02 dB on the peak,
// while -2 leaves the peak alone.
TEST (LevelDetector, LevelsAndPeakCrestShift)
{
    const double rate = 96000.0;
    for (double pc : { -6.0, -2.0, 0.0, 5.0, 16.0 })
    {
        Rig rig (1, false, rate);
        internals (rig.d).peakCrest = pc;
        rig.run (std::vector<double> ((size_t) (rate * 0.2), 0.5)); // DC: steady peak level
        const double p = toDb (0.5);
        EXPECT_NEAR (internals (rig.d).peakLevel, pc < 0.0 ? p : p - pc, 1e-3) << pc;
        // The crest factor is taken from the levels before the shift. For a negative setting the
        // shift is therefore undone on the RMS level first, and crest factor plus RMS gives the
        // plain peak level again.
        EXPECT_NEAR (internals (rig.d).crestFactor
                         + (pc < 0.0 ? internals (rig.d).rmsLevel - pc : internals (rig.d).rmsLevel),
                     p,
                     1e-3)
            << pc;
    }
}

// Times the gain's response to a key that starts or stops, with one path running at a time.
TEST (LevelDetector, AttackAndReleaseTimesOnSteps)
{
    struct Case
    {
        const char* name;
        double peakCrest;
        bool release;
        double attackMs, releasePeakMs, releaseRmsMs;
        // The RMS attack is expected later than the setting: 1.3 * 10 + 6 * 1.1513 = 19.9 ms. The
        // other cases are expected at the set time itself.
        double expectedMs;
    } cases[] = {
        { "peak attack", -6.0, false, 10.0, 200.0, 200.0, 10.0 },
        { "peak attack short", -6.0, false, 2.0, 200.0, 200.0, 2.0 },
        { "peak release", -6.0, true, 1.0, 100.0, 200.0, 100.0 },
        { "rms attack", 16.0, false, 10.0, 200.0, 200.0, 1.3 * 10.0 + 6.0 * timeUnit },
        { "rms release", 16.0, true, 1.0, 200.0, 150.0, 150.0 },
    };
    const double rate = 88200.0;
    const size_t n0 = 2000;
    for (const auto& c : cases)
    {
        Rig rig (1, false, rate);
        applyCurve (rig.d, { -20.0, 0.0, 7.0 });
        internals (rig.d).peakCrest = c.peakCrest;
        setTimes (rig.d, c.attackMs, c.releasePeakMs, c.releaseRmsMs);
        // A release needs a second of key first, so that it starts from a settled reduction. An
        // attack is measured from the first key on.
        const size_t settle = c.release ? (size_t) (rate * 1.0) : 0;
        // DC for the peak path; a 1 kHz sine for the RMS path (the quadrature pair is band-limited)
        std::vector<double> key (n0 + settle + (size_t) (rate * 1.0), 0.0);
        const size_t end = c.release ? n0 + settle : key.size();
        for (size_t i = n0; i < end; ++i)
            key[i] = c.peakCrest < 0.0 ? 1.0 : std::sin (twoPi * 1000.0 * (double) (i - n0) / rate);
        const auto g = rig.run (key);
        const double finalDb = c.release ? 0.0 : toDb (g.back());
        const double startDb = c.release ? toDb (g[n0 + settle - 1]) : 0.0;
        // The point where 68.4 % of the way is covered, in dB. A release from -20 dB to 0 is timed
        // at -20 * 0.316 = -6.32 dB, an attack from 0 to -20 dB at -13.68 dB.
        const double target = startDb + (finalDb - startDb) * (1.0 - std::pow (10.0, -0.5));
        // Time counts from the moment the gain can first react, so the fixed delay does not enter
        // the measured attack or release.
        const size_t edge = n0 + settle + 16; // key-to-gain delay
        const size_t hit =
            firstWhere (g, edge, [&] (double v) { return c.release ? toDb (v) > target : toDb (v) < target; });
        const double ms = 1000.0 * (double) (hit - edge) / rate;
        EXPECT_NEAR (ms, c.expectedMs, 0.05 * c.expectedMs + 0.1) << c.name;
    }
}

// Compares times as ratios to the run with inertia off, so only the change that the mode makes
// counts, not the absolute speed.
TEST (LevelDetector, InertiaModesChangeTiming)
{
    const double rate = 88200.0;
    // Half a second of silence, 1.5 s at full scale and 3 s of silence again. With threshold -30
    // and ratio 7 the plain curve settles at 30 dB of reduction. The release is timed from each
    // mode's own settled gain, since the modes settle at different depths.
    auto measure = [&] (int inertia, bool release)
    {
        Rig rig (1, false, rate);
        applyCurve (rig.d, { -30.0, 0.0, 7.0 });
        internals (rig.d).peakCrest = -6.0;
        internals (rig.d).inertiaMode = inertia;
        setTimes (rig.d, 10.0, 100.0, 100.0);
        const size_t n0 = (size_t) (rate * 0.5), n1 = n0 + (size_t) (rate * 1.5);
        std::vector<double> key (n1 + (size_t) (rate * 3.0), 0.0);
        for (size_t i = n0; i < n1; ++i)
            key[i] = 1.0;
        const auto g = rig.run (key);
        if (! release) // time to the first 2 dB of reduction
            return (double) (firstWhere (g, n0, [] (double v) { return toDb (v) < -2.0; }) - n0);
        const double start = toDb (g[n1 - 1]);
        return (double) (firstWhere (g, n1, [&] (double v) { return toDb (v) > 0.316 * start; }) - n1);
    };
    // Both references are taken with inertia off, under the same attack and release settings as
    // the runs they are divided into.
    const double attackOff = measure (0, false), releaseOff = measure (0, true);
    EXPECT_GT (measure (1, false) / attackOff, 4.0); // slow attack with no reduction
    EXPECT_NEAR (measure (1, true) / releaseOff, 0.5, 0.1); // half the release with deep reduction
    // Inv Inertia bends the reduction toward 6 dB, and its release lengthens up to five times with it
    const double invRatio = measure (2, true) / releaseOff;
    EXPECT_GT (invRatio, 3.5);
    EXPECT_LE (invRatio, 5.0);
}

// Yin and Yang act on the key before the level is taken, so their effect is read from the peak
// level and the gains are ignored.
TEST (LevelDetector, YinAndYangConditionTheKey)
{
    LevelDetector d;
    d.setDetectorRate (352800.0);
    // Runs 80000 detector samples, two per call, from a fresh reset. The maximum over the run is
    // for sparse pulses, whose level has fallen again by the end; a constant key is read at its
    // end.
    auto peakAfter = [&] (bool yin, bool yang, const std::function<double (int)>& key, bool maxOverRun)
    {
        d.reset();
        internals (d).yinActive = yin;
        internals (d).yangActive = yang;
        double best = -200.0;
        for (int i = 0; i < 40000; ++i)
        {
            double k[2] = { key (2 * i), key (2 * i + 1) }, g[2];
            d.detectMono (g, k, 2);
            best = std::max (best, internals (d).peakLevel);
        }
        return maxOverRun ? best : internals (d).peakLevel;
    };
    auto dc = [] (double v) { return [v] (int) { return v; }; };
    EXPECT_NEAR (peakAfter (false, false, dc (0.5), false), toDb (0.5), 1e-6);
    // Reads the state that the call just above left behind, so it has to follow directly a run
    // with both switches off.
    EXPECT_EQ (internals (d).bandSplitLow.x1[0], 0.0); // split filters do not advance with both off
    EXPECT_LT (peakAfter (false, true, dc (0.5), false), -100.0); // positive low band removed
    EXPECT_NEAR (peakAfter (false, true, dc (-0.5), false), toDb (0.5), 0.01);
    // A single negative sample in every 1000 lies almost wholly in the high band, so the factor
    // 0.7 shows as -3.1 dB on its level.
    auto pulses = [] (int i) { return i % 1000 == 999 ? -1.0 : 0.0; };
    const double plain = peakAfter (false, false, pulses, true);
    EXPECT_NEAR (peakAfter (true, false, pulses, true) - plain, toDb (0.7), 0.05); // negative high band x 0.7
}

// The left channel carries a full-scale sine and the right one nothing, which is where the two
// link modes differ most.
TEST (LevelDetector, StereoLinkBasicAndAdvancedOnUnequalChannels)
{
    const double rate = 96000.0;
    auto run = [&] (bool advanced, double pc, int quality)
    {
        Rig rig (quality, true, rate);
        applyCurve (rig.d, { -40.0, 0.0, 2.0 });
        internals (rig.d).peakCrest = pc;
        internals (rig.d).stereoLinkAdvanced = advanced;
        setTimes (rig.d, 1.0, 1000.0, 200.0);
        const auto left = sine (1000.0, rate, (size_t) (rate * 1.0));
        const std::vector<double> right (left.size(), 0.0);
        const auto g = rig.run (left, &right);
        // With the advanced link each channel keeps a peak gain of its own, so the silent side has
        // to stay at rest while the loud one compresses.
        if (advanced && pc == -6.0)
        {
            EXPECT_GT (internals (rig.d).peakPathGainRight, -0.01); // silent channel: no peak reduction
        }
        return meanDb (g, g.size() - 9600);
    };
    for (int q : { 0, 1, 3 })
    {
        // RMS only: the basic link takes the louder channel, the advanced one the mid signal
        EXPECT_NEAR (run (false, 16.0, q), (sineRmsOffset + 40.0) * -0.5, 0.1) << qualityNames[q];
        // With one channel silent, the mid signal is half of the other, 6.02 dB lower. At ratio 2
        // that is 3.01 dB less reduction, so the difference of the two runs is positive.
        EXPECT_NEAR (run (true, 16.0, q) - run (false, 16.0, q), 0.5 * 6.0206, 0.1) << qualityNames[q];
        // peak only: the loud channel decides in both
        EXPECT_NEAR (run (true, -6.0, q), run (false, -6.0, q), 0.2) << qualityNames[q];
    }
}

// Each quality, in mono and in stereo with the same key on both channels, has to settle at the
// gain of Precise in mono.
TEST (LevelDetector, AllVariantsShareTheStaticCurve)
{
    const double rate = 96000.0;
    for (double pc : { 16.0, 0.0, -6.0 })
    {
        double db[4][2];
        for (int q = 0; q < 4; ++q)
            for (int stereo = 0; stereo < 2; ++stereo)
            {
                Rig rig (q, stereo == 1, rate);
                applyCurve (rig.d, { -30.0, 6.0, 3.0 });
                internals (rig.d).peakCrest = pc;
                setTimes (rig.d, 1.0, 1000.0, 200.0);
                const auto g = rig.run (sine (997.0, rate, (size_t) (rate * 1.2), 0.7));
                db[q][stereo] = meanDb (g, g.size() - 9600);
            }
        // Makes sure that the reference really compresses. Without it, variants that all did
        // nothing would agree as well.
        EXPECT_LT (db[1][0], -5.0);
        for (int q = 0; q < 4; ++q)
            for (int stereo = 0; stereo < 2; ++stereo)
                EXPECT_NEAR (db[q][stereo], db[1][0], 0.25) << qualityNames[q] << " stereo " << stereo << " pc " << pc;
    }
}

// The threshold lies at half the step's amplitude and ratio 7 turns all above it into reduction,
// so the gain ends near -6.02 dB. The delay is read where it passes half of that, about -3.01 dB.
// Other tests take these 16 samples off their times, so a new delay has to be changed there too.
TEST (LevelDetector, KeyToGainDelayIs16Samples)
{
    const double rate = 96000.0;
    for (int q : { 0, 1, 2 })
        for (bool stereo : { false, true })
        {
            Rig rig (q, stereo, rate);
            applyCurve (rig.d, { -6.0206, 0.0, 7.0 });
            internals (rig.d).peakCrest = -6.0;
            // Written past setTimes, so the update on the next line is needed for the coefficient
            // to follow.
            internals (rig.d).attackTime = 1e-9; // cutoff far above 0.5: unsmoothed attack
            rig.d.updateTimeConstants();
            const size_t n0 = 500;
            std::vector<double> key (1000, 0.0);
            std::fill (key.begin() + (long) n0, key.end(), 1.0);
            const auto g = rig.run (key);
            const double half = 0.5 * toDb (g.back());
            const size_t hit = firstWhere (g, 0, [&] (double v) { return toDb (v) < half; });
            EXPECT_NEAR ((double) hit, (double) (n0 + 16), 1.0) << qualityNames[q] << " stereo " << stereo;
        }
}

// A reset clears the running state but has to leave curve and coefficients as they are, so a
// caller need not set them again.
TEST (LevelDetector, ResetGivesRestStateAndKeepsSettings)
{
    const double rate = 96000.0;
    for (int q = 0; q < 4; ++q)
        for (bool stereo : { false, true })
        {
            Rig rig (q, stereo, rate);
            applyCurve (rig.d, { -30.0, 2.0, 4.0 });
            rig.run (sine (440.0, rate, 20000));
            const double slope = internals (rig.d).gainSlope, coef = internals (rig.d).attackCoef;
            rig.d.reset();
            // At rest the path gains stand at -60, not at 0, and still the first gains after the
            // reset have to be unity. These fields are therefore not to be read as the gain
            // applied at that moment.
            EXPECT_EQ (internals (rig.d).peakPathGain, -60.0);
            EXPECT_EQ (internals (rig.d).peakPathGainRight, -60.0);
            EXPECT_EQ (internals (rig.d).peakSmoothed, 0.0);
            EXPECT_EQ (internals (rig.d).rmsSmoothed, 0.0);
            EXPECT_EQ (internals (rig.d).gainSlope, slope);
            EXPECT_EQ (internals (rig.d).attackCoef, coef);
            // silence after a reset: unity gain from the first call, no transient
            for (int i = 0; i < 300; ++i)
                ASSERT_NEAR (rig.step (0.0, 0.0), 1.0, 2e-5) << qualityNames[q] << " " << i;
        }
}

// Takes all qualities, both channel counts and the three inertia modes through extreme keys. Each
// gain has to be finite, above zero and not noticeably above unity.
TEST (LevelDetector, RobustOnHardSignals)
{
    const double rate = 48000.0;
    Noise noise;
    // The order matters below: odd indices, the square wave and DC, run with Yin and Yang on, and
    // indices 0 and 3 are the steady keys that have to settle. The noise is one running sequence,
    // so each rig gets a different stretch of it.
    const std::function<double (size_t)> signals[] = {
        [] (size_t) { return 0.0; },
        [] (size_t i) { return (i / 24) % 2 ? 1.0 : -1.0; }, // full-scale square
        [] (size_t i) { return i % 2 ? 1e-310 : -1e-310; }, // denormal range
        [] (size_t) { return 1.0; }, // DC
        [&] (size_t) { return noise.next(); },
    };
    for (int q = 0; q < 4; ++q)
        for (bool stereo : { false, true })
            for (size_t s = 0; s < std::size (signals); ++s)
                for (int inertia : { 0, 1, 2 })
                {
                    Rig rig (q, stereo, rate);
                    applyCurve (rig.d, { -50.0, 12.0, 7.0, 20.0, true });
                    internals (rig.d).inertiaMode = inertia;
                    internals (rig.d).yinActive = internals (rig.d).yangActive = (s % 2) == 1;
                    internals (rig.d).stereoLinkAdvanced = inertia == 1;
                    std::vector<double> key (9600);
                    for (size_t i = 0; i < key.size(); ++i)
                        key[i] = signals[s](i);
                    const auto g = rig.run (key);
                    for (double v : g)
                        ASSERT_TRUE (std::isfinite (v) && v > 0.0 && v < 1.001)
                            << qualityNames[q] << " stereo " << stereo << " signal " << s << " value " << v;
                    // Silence and DC give the detector nothing to follow, so after 0.2 s the gain
                    // may not drift by more than 0.001 within the last 100 samples.
                    if (s == 0 || s == 3)
                    {
                        EXPECT_NEAR (g.back(), g[g.size() - 100], 1e-3) << "settles " << s;
                    }
                }
}

// Pins the Live filters to their passband edges, 18 kHz for the key and 15 kHz for the gain at
// 176.4 kHz.
TEST (LevelDetector, LiveFiltersAreTheStatedChebyshevDesigns)
{
    LevelDetector d;
    // 0.10204 is 18000 / 176400, so this is the cotangent of the key filter's edge, the scale
    // factor that a bilinear transform uses.
    EXPECT_NEAR (1.0 / std::tan (pi * 0.10204081632653061), 3.011840671637218, 1e-12);
    ASSERT_EQ (internals (d).liveKeyFilter.count, 4);
    ASSERT_EQ (internals (d).liveGainFilter.count, 4);
    ASSERT_EQ (internals (d).liveStereoKeyFilter.size(), 4u);
    // Gain in dB of the sections in series at frequency f, given in cycles per sample: the complex
    // responses multiply.
    auto magDb = [] (const BiquadCascade& c, double f)
    {
        std::complex<double> h (1.0, 0.0);
        for (const auto& s : c.sections)
            h *= s.responseAt (f);
        return toDb (std::abs (h));
    };
    // The stereo key filter holds its own set of coefficients. They have to be the mono ones
    // exactly, or the same key would get a different gain in mono and stereo.
    for (size_t i = 0; i < 4; ++i)
    {
        const auto& m = internals (d).liveKeyFilter.sections[i];
        const auto& s = internals (d).liveStereoKeyFilter[i];
        EXPECT_EQ (s.b0, m.b0);
        EXPECT_EQ (s.b1, m.b1);
        EXPECT_EQ (s.b2, m.b2);
        EXPECT_EQ (s.a1, m.a1);
        EXPECT_EQ (s.a2, m.a2);
    }
    EXPECT_NEAR (magDb (internals (d).liveKeyFilter, 18000.0 / 176400.0), 0.0, 1e-6);
    EXPECT_NEAR (magDb (internals (d).liveGainFilter, 15000.0 / 176400.0), 0.0, 1e-6);
    // A quarter of the rate is 44.1 kHz at 176.4 kHz, well beyond the edge, where the key has to
    // be 60 dB down.
    EXPECT_LT (magDb (internals (d).liveKeyFilter, 0.25), -60.0);
}

// Checks the in-place exponential by its relative error, with three values per call so that the
// count is not a multiple of a vector's width.
TEST (LevelDetector, VectorExpMatchesStdExp)
{
    Noise noise;
    double worst = 0.0;
    for (int t = 0; t < 200000; ++t)
    {
        // The first value covers almost the whole range of a double: exp(700) is still finite and
        // exp(-700) still a normal number, so the relative error stays meaningful. The second
        // value stays close to 0, and the third is negative or zero.
        double x[3] = { 700.0 * noise.next(), 0.1 * noise.next(), -30.0 * std::abs (noise.next()) };
        double y[3] = { x[0], x[1], x[2] };
        expInPlace (y, 3);
        for (int j = 0; j < 3; ++j)
            worst = std::max (worst, std::abs (y[j] - std::exp (x[j])) / std::exp (x[j]));
    }
    EXPECT_LT (worst, 4.5e-16); // within two units in the last place
    double unity[2] = { 0.0, -0.0 };
    expInPlace (unity, 2);
    EXPECT_EQ (unity[0], 1.0); // no reduction stays exactly unity gain
    EXPECT_EQ (unity[1], 1.0);
}

// The level kernels of every instruction set against the scalar levels (bit for bit) and against
// the same formulas on std::log (within two units in the last place), on ragged lengths.
TEST (LevelDetector, LevelKernelsMatchScalarLevelsAndStdLog)
{
    struct Range
    {
        const char* name;
        double low, high; // magnitudes, spread log-uniformly
    };
    const Range ranges[] = {
        { "belowFloor", 1e-12, 1e-8 }, { "nearFloor", 0.9e-8, 1.1e-8 },
        { "audio", 1e-8, 4.0 },        { "nearOne", 0.999, 1.001 },
        { "loud", 1.0, 1e6 },
    };
    const double edgeValues[] = { 0.0, -0.0, 1e-8, 1.0, -1.0, 0.5, 2.0, 1e-300, 4.9e-324, 0.7071067811865476 };
    // References for the two level formulas with their floors. The floors fit the formulas: an
    // amplitude of 1e-8 is -160 dB, and a mean square of 1e-8 is -80 dB. The RMS formula takes
    // half the factor because its argument is already a square.
    const auto stdPeakDb = [] (double x)
    {
        const double a = std::abs (x);
        return a < 1e-8 ? -160.0 : std::log (a) * levelDbFactor;
    };
    const auto stdRmsDb = [] (double m) { return m < 1e-8 ? -80.0 : std::log (m) * levelDbFactor * 0.5; };

    for (KernelSet set : { KernelSet::sse2, KernelSet::avx2, KernelSet::avx512 })
    {
        // Instruction sets that this machine does not offer are passed over, so a run covers only
        // those it has.
        if (! FirKernels::available (set))
            continue;
        const FirKernels& k = FirKernels::of (set);
        for (const Range& range : ranges)
        {
            SCOPED_TRACE (range.name);
            Noise noise;
            double worst = 0.0;
            // Lengths below, at and just past whole vectors, so that both the vector loop and the
            // remaining values are compared.
            for (int n : { 1, 2, 3, 7, 64, 257 })
            {
                std::vector<double> x ((size_t) n), m ((size_t) n), p ((size_t) n), r ((size_t) n);
                for (int t = 0; t < 200; ++t)
                {
                    for (int i = 0; i < n; ++i)
                    {
                        const double u = 0.5 * (noise.next() + 1.0);
                        // Spreads the magnitudes evenly in dB: u = 0.5 gives the geometric middle,
                        // 2e-4 for the range from 1e-8 to 4. An even spread on the linear scale
                        // would leave the quiet end almost untested.
                        m[(size_t) i] = range.low * std::pow (range.high / range.low, u);
                        x[(size_t) i] = noise.next() < 0.0 ? -m[(size_t) i] : m[(size_t) i];
                    }
                    // In the first pass the edge values replace the random ones, as many as the
                    // length holds: zeros of both signs, the floor, unity and a denormal. The mean
                    // squares take their magnitudes, since a mean square is not negative.
                    if (t == 0)
                        for (int i = 0; i < n && i < 10; ++i)
                            x[(size_t) i] = edgeValues[i], m[(size_t) i] = std::abs (edgeValues[i]);
                    k.peakDbs (x.data(), p.data(), n);
                    k.rmsDbs (m.data(), r.data(), n);
                    for (int i = 0; i < n; ++i)
                    {
                        // Bit equality, not closeness: which instruction set runs, or where in the
                        // block a value falls, may not change a level.
                        ASSERT_EQ (p[(size_t) i], peakDb (x[(size_t) i])) << x[(size_t) i];
                        ASSERT_EQ (r[(size_t) i], rmsDb (m[(size_t) i])) << m[(size_t) i];
                        const double sp = stdPeakDb (x[(size_t) i]), sr = stdRmsDb (m[(size_t) i]);
                        // An input of 1 or -1 has level 0, for which no relative error exists, so
                        // the result has to be exactly 0 there.
                        if (sp != 0.0)
                            worst = std::max (worst, std::abs (p[(size_t) i] - sp) / std::abs (sp));
                        else
                            EXPECT_EQ (p[(size_t) i], 0.0);
                        if (sr != 0.0)
                            worst = std::max (worst, std::abs (r[(size_t) i] - sr) / std::abs (sr));
                        else
                            EXPECT_EQ (r[(size_t) i], 0.0);
                    }
                }
            }
            EXPECT_LT (worst, 4.5e-16);
        }
    }
}

// Priming after a new routing: a detector whose levels and smoothers stood for other keys (a
// tone 8 dB quieter; in stereo the new left tone on the right channel) is primed from the last
// 255 host frames of the new keys (a 150 Hz tone at 0 dBFS and its partner a third of a turn
// later, 44.1 kHz doubled, Precise) and runs on: from 10 ms on (a restart's warm-up under the
// bridge lasts longer) its gains stay within 0.5 dB of a detector that ran the new keys all
// along, for each core, with Peak Crest at 0 and below, under slow attacks; with two keys per
// frame, and with frames longer than half a block.
namespace
{
// Compares a primed detector with one that ran the new keys for half a second. A block is the
// largest whole number of frames that fits: with 64 keys at most, 64 for 2 keys per frame and 48
// for 48.
void primingStartsWhereASteadyRunStands (int perFrame)
{
    constexpr double processingRate = 88200.0;
    const int block = LevelDetector::maxBlockSamples / perFrame * perFrame, primed = 255 * perFrame;
    // The lead is cut to whole blocks, 44096 keys for blocks of 64, so both detectors change over
    // at a block's start. It also has to be longer than the keys primed from, which are read
    // backwards from its end.
    const int lead = (int) (0.5 * processingRate) / block * block, after = (int) (0.05 * processingRate);
    const int settle = (int) (0.01 * processingRate);
    std::vector<double> left ((size_t) (lead + after)), right (left.size()), quiet (left.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
        const double w = 2.0 * pi * 150.0 * (double) i / processingRate;
        left[i] = std::sin (w);
        right[i] = std::sin (w + 2.0 * pi / 3.0);
        // A factor of 0.4 is -7.96 dB, the quieter tone that the detector knew before the change.
        quiet[i] = 0.4 * left[i];
    }
    struct Core
    {
        const char* name;
        bool stereo, linked;
    };
    for (const Core core :
         { Core { "mono", false, false }, Core { "basic", true, false }, Core { "linked", true, true } })
        for (double crest : { -3.0, 0.0 })
            for (double attack : { 3.0, 10.0 })
            {
                SCOPED_TRACE (std::string (core.name) + ", Peak Crest " + std::to_string (crest) + " dB, Attack "
                              + std::to_string (attack) + " ms");
                // Each detector is built in the same way, so a gap between two of them comes from
                // their keys and the priming alone. The rate factor 4 belongs to Precise, quality
                // 1 in the calls below.
                const auto make = [&]
                {
                    auto d = std::make_unique<LevelDetector>();
                    d->setDetectorRate (processingRate * 4);
                    applyCurve (*d, Curve { -20.0, 0.0, 4.0 });
                    internals (*d).peakCrest = crest;
                    internals (*d).stereoLinkAdvanced = core.linked;
                    setTimes (*d, attack, 20.0, 40.0);
                    d->reset();
                    return d;
                };
                // the keys from `from` up to `to` in blocks; the gains in dB
                const auto run = [&] (LevelDetector& d, std::vector<double> l, std::vector<double> r, int from, int to)
                {
                    // The keys arrive by value, so whatever a block call does to its buffers does
                    // not reach the next run.
                    std::vector<double> db;
                    double g[LevelDetector::maxBlockSamples];
                    for (int i = from; i < to; i += block)
                    {
                        const int m = std::min (block, to - i);
                        if (core.stereo)
                            d.processBlockStereo (1, g, l.data() + i, r.data() + i, m, perFrame);
                        else
                            d.processBlockMono (1, g, l.data() + i, m, perFrame);
                        for (int k = 0; k < m; ++k)
                            db.push_back (toDb (g[k]));
                    }
                    return db;
                };
                // The steady detector plays the lead first and its gains there are dropped. The
                // second call goes on from that state and gives the reference.
                auto steady = make();
                run (*steady, left, right, 0, lead);
                const auto expected = run (*steady, left, right, lead, lead + after);

                // the largest gap from the steady gains after the settling time, primed or not
                const auto gap = [&] (bool prime)
                {
                    // The old keys play up to the change, then the quality's resources are reset,
                    // and the priming reads the new keys that end right where the run goes on. Any
                    // other order would prime from the wrong state or leave a hole in the keys.
                    auto d = make();
                    run (*d, quiet, left, 0, lead);
                    d->resetQualityResources();
                    if (prime && core.stereo)
                        d->primeStereo (1, left.data() + lead - primed, right.data() + lead - primed, primed, perFrame);
                    else if (prime)
                        d->primeMono (1, left.data() + lead - primed, primed, perFrame);
                    const auto actual = run (*d, left, right, lead, lead + after);
                    double worst = 0.0;
                    for (size_t k = (size_t) settle; k < actual.size(); ++k)
                        worst = std::max (worst, std::abs (actual[k] - expected[k]));
                    return worst;
                };
                // The same run without priming, kept to show that the old state makes a difference
                // and printed beside a failure.
                const double unprimed = gap (false);
                if (attack > 5.0)
                {
                    // the fixture's detector stands elsewhere (blocks of 48 end elsewhere)
                    EXPECT_GT (unprimed, perFrame == 2 ? 0.4 : 0.35);
                }
                EXPECT_LE (gap (true), 0.5) << "unprimed " << unprimed;
            }
}

} // namespace

// 2 keys per frame match a doubled host rate. 48 let just one frame fit into a block.
TEST (LevelDetector, PrimingFromTheNewKeysStartsWhereASteadyRunStands)
{
    for (int perFrame : { 2, 48 })
    {
        SCOPED_TRACE (std::to_string (perFrame) + " keys per frame");
        primingStartsWhereASteadyRunStands (perFrame);
    }
}

// The block forms take up to maxBlockSamples keys: one call over 64 keys gives the gains and every
// whole frame's meter levels of two calls over 32, for each quality and core, one and two keys per
// frame, under compression, in an idle stretch (levels below the threshold) and with a change of
// the settings under way.
TEST (LevelDetector, OneBlockOfSixtyFourKeysIsTwoOfThirtyTwo)
{
    // The signals are 4096 keys long: the first 2048 go to both detectors in blocks of 32, so the
    // comparison starts from equal and settled states.
    constexpr int m = LevelDetector::maxBlockSamples;
    const auto loud = sine (150.0, 88200.0, 4096), right = sine (210.0, 88200.0, 4096, 0.7);
    struct Signal
    {
        const char* name;
        // A gain of 0.001 puts the keys 60 dB lower, far below the threshold of -20 dB.
        double gain;
        bool change;
    };
    for (int q = 0; q < 4; ++q)
        for (const char* core : { "mono", "basic", "linked" })
            for (int perFrame : { 1, 2 })
                for (const Signal signal : { Signal { "loud", 1.0, false },
                                             Signal { "idle", 0.001, false },
                                             Signal { "changing", 1.0, true } })
                {
                    SCOPED_TRACE (std::string (qualityNames[q]) + " " + core + " " + std::to_string (perFrame)
                                  + " per frame, " + signal.name);
                    const bool stereo = std::string (core) != "mono";
                    Rig whole (q, stereo, 88200.0), halves (q, stereo, 88200.0);
                    for (Rig* rig : { &whole, &halves })
                    {
                        applyCurve (rig->d, { -20.0, 0.0, 4.0 });
                        internals (rig->d).stereoLinkAdvanced = std::string (core) == "linked";
                        setTimes (rig->d, 1.0, 20.0, 40.0);
                        rig->d.reset();
                    }
                    std::vector<double> l (loud.size()), r (loud.size());
                    for (size_t i = 0; i < l.size(); ++i)
                        l[i] = signal.gain * loud[i], r[i] = signal.gain * right[i];
                    // the same keys into both, in blocks of 32 and then in blocks of 64 or 32
                    const auto run = [&] (LevelDetector& d, int at, int n, double* gains)
                    {
                        // Each call gets its own copy of the keys, so both detectors see the same
                        // input even if a block call writes to its buffers.
                        std::vector<double> kl (l.begin() + at, l.begin() + at + n),
                            kr (r.begin() + at, r.begin() + at + n);
                        if (stereo)
                            d.processBlockStereo (q, gains, kl.data(), kr.data(), n, perFrame);
                        else
                            d.processBlockMono (q, gains, kl.data(), n, perFrame);
                    };
                    double scratch[m];
                    for (int at = 0; at < 2048; at += 32)
                    {
                        run (whole.d, at, 32, scratch);
                        run (halves.d, at, 32, scratch);
                    }
                    for (int at = 2048; at + m <= 4096; at += m)
                    {
                        // Both detectors get the new setting at the same key, after four compared
                        // blocks and before either has run the fifth, so the change is under way
                        // in the blocks that follow.
                        if (signal.change && at == 2048 + 4 * m)
                            for (Rig* rig : { &whole, &halves })
                                internals (rig->d).kneeStart = -30.0;
                        double a[m], b[m];
                        run (whole.d, at, m, a);
                        const auto levels = internals (whole.d).frameLevels;
                        run (halves.d, at, m / 2, b);
                        // Has to be a copy, because the second call overwrites the frame levels of
                        // the first.
                        auto expected = internals (halves.d).frameLevels;
                        run (halves.d, at + m / 2, m / 2, b + m / 2);
                        const auto& second = internals (halves.d).frameLevels;
                        // With 2 keys per frame, each half has 16 frames, and frame f of the
                        // second half belongs at place 16 + f of the whole block.
                        const int framesPerHalf = m / 2 / perFrame;
                        for (int f = 0; f < framesPerHalf; ++f)
                        {
                            expected.peakPathGain[framesPerHalf + f] = second.peakPathGain[f];
                            expected.rmsPathGain[framesPerHalf + f] = second.rmsPathGain[f];
                            expected.peakLevel[framesPerHalf + f] = second.peakLevel[f];
                            expected.rmsLevel[framesPerHalf + f] = second.rmsLevel[f];
                        }
                        for (int i = 0; i < m; ++i)
                            ASSERT_EQ (a[i], b[i]) << "key " << at + i;
                        for (int f = 0; f < m / perFrame; ++f)
                        {
                            ASSERT_EQ (levels.peakPathGain[f], expected.peakPathGain[f]) << "frame " << f;
                            ASSERT_EQ (levels.rmsPathGain[f], expected.rmsPathGain[f]) << "frame " << f;
                            ASSERT_EQ (levels.peakLevel[f], expected.peakLevel[f]) << "frame " << f;
                            ASSERT_EQ (levels.rmsLevel[f], expected.rmsLevel[f]) << "frame " << f;
                        }
                    }
                }
}

// A program primes its new detection over the keys held: the levels run from rest over them, and
// a fast attack's peak path with them, while slow smoothers settle on the levels. Over keys all
// held since a reset the levels and a fast peak path therefore end where a detector on the new
// settings from that reset stands after the same keys, bit for bit, and a path the new settings
// do not run stands at 0 dB in both. For each core, a slow and a fast attack, both paths, RMS
// alone and Peak alone, Eco and Precise.
TEST (LevelDetector, APrimedProgramEndsItsLevelsAndFastPeakPathsAsARunFromRest)
{
    // 2048 keys in blocks of 32, played in full by both detectors before the settings of one of
    // them change.
    constexpr int block = 32, blocks = 64, perFrame = 2;
    const auto left = sine (97.0, 88200.0, blocks * block, 0.8), right = sine (1530.0, 88200.0, left.size(), 0.5);
    std::vector<double> l (left.size()), r (left.size());
    for (size_t i = 0; i < l.size(); ++i) // a beat between the channels moves the levels
    {
        const double swell = 0.6 + 0.4 * std::sin ((double) i * 0.004);
        // Both tones go into both channels with opposite swells, the left one between 0.2 and 1
        // and the right one between 1.4 and 0.6. The mono core, which hears only the left channel,
        // gets moving levels as well.
        l[i] = swell * left[i] + 0.3 * right[i];
        r[i] = (1.6 - swell) * right[i] - 0.2 * left[i];
    }
    struct Row
    {
        const char* core;
        double attackMs, peakCrest;
        int inertia;
    };
    // Peak Crest 3 runs both paths, 20 lies past the end of the range where the peak path is off,
    // and -10 past the end where the RMS path is off. Attack 0.5 ms is 0.43 time units and fast,
    // 10 ms is 8.69 and slow.
    const Row rows[] = {
        { "mono", 10.0, 3.0, 0 },   { "mono", 0.5, 3.0, 0 },      { "mono", 0.5, 20.0, 0 },
        { "mono", 0.5, -10.0, 0 },  { "mono", 0.5, 3.0, 1 },      { "mono", 10.0, 3.0, 1 },
        { "basic", 10.0, 3.0, 0 },  { "basic", 0.5, 3.0, 0 },     { "basic", 10.0, 20.0, 0 },
        { "basic", 0.5, -10.0, 0 }, { "linked", 10.0, 3.0, 0 },   { "linked", 0.5, 3.0, 0 },
        { "linked", 0.5, 20.0, 0 }, { "linked", 10.0, -10.0, 0 }, { "linked", 0.5, -10.0, 0 },
    };
    for (int q : { 0, 1 })
        for (const Row& row : rows)
        {
            SCOPED_TRACE (std::string (qualityNames[q]) + " " + row.core + ", attack " + std::to_string (row.attackMs)
                          + " ms, Peak Crest " + std::to_string (row.peakCrest) + ", Inertia "
                          + std::to_string (row.inertia));
            const bool stereo = std::string (row.core) != "mono";
            const bool fast = row.attackMs < 1.0;
            Rig primed (q, stereo, 88200.0), fresh (q, stereo, 88200.0);
            // written as parameter application writes them: taken at the next sub-sample
            const auto newSettings = [&] (LevelDetector& d)
            {
                applyCurve (d, { -24.0, 2.0, 6.0 });
                internals (d).peakCrest = row.peakCrest;
                internals (d).inertiaMode = row.inertia;
                internals (d).attackTime = row.attackMs / timeUnit;
                internals (d).releasePeakTime = 30.0 / timeUnit;
                internals (d).releaseRmsTime = 60.0 / timeUnit;
            };
            for (Rig* rig : { &primed, &fresh })
            {
                internals (rig->d).stereoLinkAdvanced = std::string (row.core) == "linked";
                applyCurve (rig->d, { -12.0, 0.0, 2.0 });
                setTimes (rig->d, 5.0, 80.0, 120.0);
                rig->d.setChangeRamp (256);
                rig->d.reset();
            }
            // The fresh detector gets the new settings before its first key, so it never runs a
            // key on the old ones.
            newSettings (fresh.d);
            fresh.d.updateTimeConstants();
            const auto run = [&] (LevelDetector& d, int at)
            {
                double gains[block];
                std::vector<double> kl (l.begin() + at, l.begin() + at + block),
                    kr (r.begin() + at, r.begin() + at + block);
                if (stereo)
                    d.processBlockStereo (q, gains, kl.data(), kr.data(), block, perFrame);
                else
                    d.processBlockMono (q, gains, kl.data(), block, perFrame);
            };
            for (int b = 0; b < blocks; ++b)
            {
                run (primed.d, b * block);
                run (fresh.d, b * block);
            }
            // the program takes effect at once: its detection stands as the priming leaves it
            newSettings (primed.d);
            // The priming is asked for before the update that takes up the new settings. By then
            // the keys have all been played on the old ones.
            primed.d.primeNextChange (1.0);
            primed.d.updateTimeConstants();

            const auto p = internals (primed.d), f = internals (fresh.d);
            // The levels depend on the keys and Peak Crest, not on the attack, so they have to
            // match exactly in every row.
            EXPECT_EQ (p.peakLevel, f.peakLevel);
            EXPECT_EQ (p.rmsLevel, f.rmsLevel);
            EXPECT_EQ (p.crestFactor, f.crestFactor);
            if (row.peakCrest >= 16.0)
            {
                EXPECT_EQ (p.peakPathGain, 0.0);
                EXPECT_EQ (f.peakPathGain, 0.0);
                if (std::string (row.core) == "linked")
                {
                    EXPECT_EQ (p.peakPathGainRight, 0.0);
                    EXPECT_EQ (f.peakPathGainRight, 0.0);
                }
            }
            else if (fast)
            {
                EXPECT_EQ (p.peakSmoothed, f.peakSmoothed);
                EXPECT_EQ (p.peakPathGain, f.peakPathGain);
                // Two paths that both stood at 0 would match too, so the gain also has to show
                // real reduction.
                EXPECT_LT (p.peakPathGain, -0.5); // the keys are above the threshold: it compresses
                if (std::string (row.core) == "linked")
                {
                    EXPECT_EQ (p.peakPathGainRight, f.peakPathGainRight);
                }
            }
            else
            {
                // settled where the keys hold it: compressing, short of the deepest a level gives
                EXPECT_LT (p.peakPathGain, -0.5);
                // A slow path settles on the levels instead of following the keys from rest, so it
                // has no exact counterpart in the fresh detector and is held to a range. The lower
                // bound also tells a settled path from one left at its rest value of -60.
                EXPECT_GT (p.peakPathGain, -30.0);
            }
            if (row.peakCrest <= -6.0)
            {
                EXPECT_EQ (p.rmsPathGain, 0.0);
                EXPECT_EQ (f.rmsPathGain, 0.0);
            }
            else
            {
                // With the RMS path running, the primed gain is likewise held to a range, since
                // only its level is expected to match exactly.
                EXPECT_LT (p.rmsPathGain, -0.5);
                EXPECT_GT (p.rmsPathGain, -30.0);
            }
        }
}
