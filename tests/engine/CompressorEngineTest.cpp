/*
 * Feeds sines, noise and impulses into compressor engines, mostly frame by frame, and compares the
 * output with closed-form gains, with a second engine run in parallel or with filter formulas kept
 * here. An engine is built for a rate and quality, given a curve, then driven through whichever
 * tick suits its current processing rate; steady gains are read from the end of a run, once the
 * detector has settled. Many tests set or read engine fields directly through internals(), so they
 * depend on those fields as well as on the setters. State carries over from one run to the next on
 * the same engine until reset(), and several tests rely on that.
 */
#include "engine/CompressorEngine.h"
#include "engine/EngineTestAccess.h"

#include "engine/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace vnx::engine;
using namespace vnx::engine::test;

namespace
{
// Output dB per input dB above the threshold. The two branches meet at 0.5 for ratio 2, and the
// second falls to 0 at ratio 7, which is full limiting. Ratio 4 gives 1.4 / 4 - 0.2 = 0.15, so
// each dB over the threshold is reduced by 0.85 dB, not by the 0.75 dB of a plain 1 / ratio.
double slopeForRatio (double ratio) { return ratio < 2.0 ? 1.0 / ratio : 1.4 / ratio - 0.2; }
// How far below its peak a steady sine reads on the detector's RMS path, in dB. This is lower than
// the textbook -3.01 dB, so the expected gains below must use this figure: a 0 dBFS sine against a
// -20 dB threshold counts as 15.49 dB over.
constexpr double sineRmsOffset = -4.5099;
// Indexed by the quality number, so valid for 0 to 3 only. The rate table below also tries quality
// 7 and therefore prints the number instead.
const char* qualityNames[] = { "Eco", "Precise", "Insane", "Live" };

// Writes the quality into the engine before prepare(), so the rates and the detector are laid out
// for it from the start and no switch with its fades is involved. The reset() then gives every
// test a chain that starts from rest.
std::unique_ptr<CompressorEngine> makeEngine (double rate, int quality)
{
    auto e = std::make_unique<CompressorEngine>();
    internals (*e).quality = quality;
    e->prepare (rate);
    e->reset();
    return e;
}

// Sets a curve together with a slow detector. The peak path reads a sine at its peak minus
// peakCrest, so the default of 16 dB puts it well under the RMS reading of -4.51 dB and the RMS
// path alone decides a steady gain. Tests that need the peak path pass a small crest, and those
// that need other times set them after this call, which would overwrite them.
void setCurve (CompressorEngine& e, double threshold, double knee, double ratio, double peakCrest = 16.0)
{
    e.setThreshold (threshold);
    e.setSoftKnee (knee);
    e.setRatio (ratio, slopeForRatio (ratio));
    internals (e).detector.peakCrest = peakCrest;
    e.setAttack (1.0);
    e.setReleasePeak (1000.0);
    e.setReleaseRms (200.0);
}

// One frame through the tick the block loop would choose.
void stereoFrame (CompressorEngine& e, double& l, double& r, double kl = 0.0, double kr = 0.0)
{
    double g;
    // Asked again for each frame, because the answer can change in the middle of a run: during a
    // quality switch the old chain keeps its rate until it has faded out, and the new one may run
    // at another.
    if (e.runsAtDoubledRate())
        e.processStereoOversampled (&l, &r, &g, kl, kr);
    else
        e.processStereo (&l, &r, &g, kl, kr);
}

// The companion is the channel that is not compressed. It comes back delayed by the same latency
// as x, or as zero while delta is on, so callers must pass a variable they can afford to have
// overwritten.
void monoFrame (CompressorEngine& e, double& x, double& companion, double key = 0.0)
{
    double g;
    if (e.runsAtDoubledRate())
        e.processMonoOversampled (&x, &companion, &g, key);
    else
        e.processMono (&x, &companion, &g, key);
}

// Output amplitude in dB relative to the input for a steady sine through the stereo tick.
double sineGainDb (CompressorEngine& e, double freq, double amplitude, bool mono = false)
{
    const double rate = internals (e).hostRate;
    // Of the 1.5 s the last 0.2 s is measured, which leaves 1.3 s for the 200 ms RMS release of
    // setCurve to settle. At 48 kHz that is frames 62400 to 72000. The engine is not reset here,
    // so a second call goes on from the state the first one left, which the loudness tests use to
    // let slow values settle further.
    const size_t n = (size_t) (rate * 1.5);
    auto x = sine (freq, rate, n, amplitude);
    std::vector<double> y (n);
    for (size_t i = 0; i < n; ++i)
    {
        // In the mono case the companion is fed silence and its output is dropped; in the stereo
        // case both channels carry the same sine, so reading the left one is enough.
        double l = x[i], r = x[i], c = 0.0;
        if (mono)
            monoFrame (e, l, c);
        else
            stereoFrame (e, l, r);
        y[i] = l;
    }
    const size_t window = (size_t) (rate * 0.2);
    return toDb (amplitudeAt (y, freq, rate, n - window, n) / amplitude);
}

// Rates on both sides of 70 kHz, the point from which the engine stops doubling its processing
// rate.
constexpr double allRates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 };
} // namespace

// Pins the rates that prepare() derives from host rate and quality. An engine that has not been
// prepared must already stand as Precise at 44.1 kHz, so that its latency can be reported early.
TEST (CompressorEngine, RatesAndLatencyPerQuality)
{
    {
        CompressorEngine fresh; // the detector follows the engine's initial settings: no reduction
        EXPECT_EQ (internals (fresh).detector.gainSlope, 0.0);
        EXPECT_EQ (internals (fresh).detector.limitKnee, 0.05);
        EXPECT_EQ (internals (fresh).hostRate, 44100.0);
        EXPECT_EQ (internals (fresh).processingRate, 88200.0);
        EXPECT_EQ (fresh.latencySamples(), 184);
        EXPECT_NEAR (loudnessGate, 0.001, 1e-15);
        EXPECT_NEAR (fdrLevelGate, 0.0001, 1e-16);
        EXPECT_NEAR (dbToGainFactor, 0.1151292546497023, 1e-16);
    }
    // The rows at 69999 and 70000 Hz straddle the limit: below it the processing rate is twice the
    // host's with 184 frames of latency, from it on the host rate is used with 8 frames. Live
    // stays at the host rate with no latency at all. The detector runs at 2 times the processing
    // rate in the doubled Eco rows, 4 times in Precise and Live and 8 times in Insane. Quality 7
    // must give Eco's figures.
    struct Case
    {
        double host;
        int quality;
        double processing, detector;
        int latency;
    } cases[] = {
        { 44100.0, 1, 88200.0, 352800.0, 184 }, { 44100.0, 3, 44100.0, 176400.0, 0 },
        { 44100.0, 0, 88200.0, 176400.0, 184 }, { 69999.0, 2, 139998.0, 8 * 139998.0, 184 },
        { 70000.0, 1, 70000.0, 280000.0, 8 },   { 96000.0, 2, 96000.0, 768000.0, 8 },
        { 48000.0, 7, 96000.0, 192000.0, 184 },
    };
    for (const auto& c : cases)
    {
        auto e = makeEngine (c.host, c.quality);
        EXPECT_EQ (internals (*e).processingRate, c.processing) << c.host << " q" << c.quality;
        EXPECT_EQ (internals (*e).detector.detectorRate, c.detector) << c.host << " q" << c.quality;
        EXPECT_EQ (e->latencySamples(), c.latency) << c.host << " q" << c.quality;
        EXPECT_EQ (e->runsAtDoubledRate(), c.latency == 184);
    }
}

// Sends one impulse through each path and expects it back at frame 10 plus the reported latency,
// which is 194 on the doubled path, and nothing anywhere else. With dry/wet at one half, a dry
// path out of line with the wet one would show as two impulses of 0.25 instead of one of 0.5.
TEST (CompressorEngine, ImpulseLatencyForEveryPathAndOutputMode)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int q = 0; q < 4; ++q)
            for (int mode = 0; mode < 3; ++mode) // normal, dry/wet, bypass
            {
                auto e = makeEngine (rate, q);
                // The 0.5 impulse peaks at -6 dB, under the 0 dB threshold, so the gain stays at 1
                // and only delay and filtering are seen.
                setCurve (*e, 0.0, 0.0, 2.0);
                if (mode == 1)
                {
                    internals (*e).dryMixMode = 1;
                    internals (*e).dryWet = 0.5;
                }
                e->setBypass (mode == 2);
                const int latency = e->latencySamples();
                auto m = makeEngine (rate, q);
                setCurve (*m, 0.0, 0.0, 2.0);
                internals (*m).dryMixMode = internals (*e).dryMixMode;
                internals (*m).dryWet = internals (*e).dryWet;
                m->setBypass (mode == 2);
                for (int n = 0; n < 400; ++n)
                {
                    const double in = n == 10 ? 0.5 : 0.0;
                    double l = in, r = -in;
                    stereoFrame (*e, l, r);
                    // The companion's impulse comes ten frames after the main one, so a mix-up of
                    // the two channels would land on the wrong frame.
                    double x = in, companion = n == 20 ? 0.25 : 0.0;
                    monoFrame (*m, x, companion);
                    const double expected = n == 10 + latency ? 0.5 : 0.0;
                    ASSERT_NEAR (l, expected, 1e-3) << rate << " " << qualityNames[q] << " mode " << mode << " n " << n;
                    ASSERT_NEAR (r, -expected, 1e-3);
                    ASSERT_NEAR (x, expected, 1e-3) << "mono " << rate << " " << qualityNames[q] << " n " << n;
                    // Compared exactly, unlike the main signal with its tolerance of 1e-3: the
                    // companion must be purely delayed, without passing through the resampling
                    // filters.
                    ASSERT_EQ (companion, n == 20 + latency ? 0.25 : 0.0) << "companion " << n;
                }
            }
}

// Runs two engines on the same noise that differ only in the delta switch. If delta is the
// compressed signal minus the dry one, then normal minus delta leaves the dry input, delayed by
// the latency; during the first latency frames the difference must be zero.
TEST (CompressorEngine, DeltaOutputIsTheCompressedMinusTheAlignedDry)
{
    for (double rate : { 44100.0, 96000.0 })
        for (int q = 0; q < 4; ++q)
        {
            auto normal = makeEngine (rate, q);
            auto delta = makeEngine (rate, q);
            for (auto* e : { normal.get(), delta.get() })
            {
                // With a crest of 0 dB and the short times that follow, the gain moves quickly all
                // through the run, so the identity is tested on a changing gain and not just on a
                // settled one.
                setCurve (*e, -30.0, 0.0, 4.0, 0.0);
                e->setAttack (0.5);
                e->setReleasePeak (20.0);
            }
            internals (*delta).delta = true;
            const int latency = normal->latencySamples();
            Noise noise;
            std::vector<double> in (6000), in2 (6000);
            for (size_t n = 0; n < in.size(); ++n)
            {
                in[n] = 0.8 * noise.next();
                in2[n] = 0.8 * noise.next();
            }
            double maxDelta = 0.0;
            for (size_t n = 0; n < in.size(); ++n)
            {
                double a = in[n], b = in2[n], c = in[n], d = in2[n];
                stereoFrame (*normal, a, b);
                stereoFrame (*delta, c, d);
                const bool late = n >= (size_t) latency;
                ASSERT_NEAR (a - c, late ? in[n - (size_t) latency] : 0.0, 1e-9) << qualityNames[q] << " " << n;
                ASSERT_NEAR (b - d, late ? in2[n - (size_t) latency] : 0.0, 1e-9);
                maxDelta = std::max (maxDelta, std::abs (c));
            }
            // Without any reduction the delta would be zero and the checks above would hold
            // trivially; a peak above 0.1 rules that out.
            EXPECT_GT (maxDelta, 0.1) << "compression took place";

            // the mono tick returns a zero companion while delta is on
            double x = 0.5, companion = 0.25;
            monoFrame (*delta, x, companion);
            EXPECT_EQ (companion, 0.0);
        }
}

// Separates the duties of the two calls: prepare() may recompute coefficients but must leave delay
// lines and filter states as they are, while reset() is what clears them.
TEST (CompressorEngine, PrepareKeepsStatesAndTheHighRateRingStaysIdle)
{
    auto e = makeEngine (44100.0, 1);
    setCurve (*e, -30.0, 0.0, 4.0);
    Noise noise;
    for (int i = 0; i < 1000; ++i)
    {
        double l = noise.next(), r = noise.next();
        stereoFrame (*e, l, r);
    }
    const double ringValue = internals (*e).latencyRing.left[10];
    const double keyState = internals (*e).detector.running.key.mid.sections[0].y1;
    const auto index = internals (*e).lookaheadRing.index;
    e->prepare (44100.0);
    EXPECT_EQ (internals (*e).latencyRing.left[10], ringValue);
    EXPECT_EQ (internals (*e).detector.running.key.mid.sections[0].y1, keyState);
    EXPECT_EQ (internals (*e).lookaheadRing.index, index);
    // At 44.1 kHz the chain runs doubled and delays through latencyRing, so the other ring must
    // not be written or advanced by any of the 1000 frames.
    for (double v : internals (*e).latencyRingHighRate.left)
        EXPECT_EQ (v, 0.0);
    EXPECT_EQ (internals (*e).latencyRingHighRate.index, 0);
    e->reset();
    EXPECT_EQ (internals (*e).latencyRing.left[10], 0.0);
    EXPECT_EQ (internals (*e).lookaheadRing.index, 0);
}

// Checks where each gain sits in the chain. The detector gain is (-4.51 + 20) * -0.5 = -7.75 dB,
// or 0.41 linear, and 6 dB of makeup brings it to about 0.82.
TEST (CompressorEngine, StaticCompressionAndMixThroughTheChain)
{
    const double detectorDb = (0.0 + sineRmsOffset + 20.0) * -0.5; // 0 dBFS sine, -20 dB, 2:1, RMS only
    const double g = std::pow (10.0, detectorDb / 20.0);
    const double makeup = std::pow (10.0, 6.0 / 20.0), out = std::pow (10.0, -3.0 / 20.0), dryMix = 0.25;
    // Expected gains per output setting. Dry mix adds the dry signal on top of the full wet one,
    // 0.82 + 0.25 = 1.07, while dry/wet crossfades, 0.5 * 0.82 + 0.5 = 0.91. A dryWet of 1 is all
    // dry: makeup then has no effect, but the output gain still applies. Adding wet and dry as
    // plain numbers is valid only because both paths arrive in line.
    struct Case
    {
        const char* name;
        int dryMixMode;
        double makeupGain, dryMixGain, dryWet, outGain;
        double expectedLinear;
    } cases[] = {
        { "plain", 0, 1.0, 0.0, 0.0, 1.0, g },
        { "makeup and output gain", 0, makeup, 0.0, 0.0, out, g * makeup * out },
        { "dry mix", 0, makeup, dryMix, 0.0, 1.0, g * makeup + dryMix },
        { "dry/wet half", 1, makeup, 0.0, 0.5, 1.0, 0.5 * g * makeup + 0.5 },
        { "dry/wet all dry", 1, makeup, 0.0, 1.0, out, out },
        { "dry/wet all wet", 1, makeup, 0.0, 0.0, 1.0, g * makeup },
    };
    for (int q = 0; q < 4; ++q)
        for (bool mono : { false, true })
            for (const auto& c : cases)
            {
                auto e = makeEngine (48000.0, q);
                setCurve (*e, -20.0, 0.0, 2.0);
                internals (*e).dryMixMode = c.dryMixMode;
                internals (*e).makeupGain = c.makeupGain;
                internals (*e).dryMixGain = c.dryMixGain;
                internals (*e).dryWet = c.dryWet;
                internals (*e).outGain = c.outGain;
                EXPECT_NEAR (sineGainDb (*e, 1000.0, 1.0, mono), toDb (c.expectedLinear), 0.15)
                    << c.name << " " << qualityNames[q] << " mono " << mono;
            }
}

// One formula must hold on either path, since resampling may not alter the level the detector
// sees. For a sine of 0.5 the level is -6.02 - 4.51 = -10.53 dB, which is 19.47 dB over the
// threshold; with a slope of 0.267 at ratio 3 the gain is -14.28 dB.
TEST (CompressorEngine, DoubledAndHostRatePathsShareTheStaticCurve)
{
    // Precise at 48 kHz runs doubled; at 96 kHz and in Live it runs at the host rate
    const double expected = (toDb (0.5) + sineRmsOffset + 30.0) * -(1.0 - slopeForRatio (3.0));
    for (auto [rate, q] : { std::pair { 48000.0, 1 }, { 96000.0, 1 }, { 48000.0, 3 }, { 44100.0, 0 }, { 88200.0, 2 } })
    {
        auto e = makeEngine (rate, q);
        setCurve (*e, -30.0, 0.0, 3.0);
        EXPECT_NEAR (sineGainDb (*e, 997.0, 0.5), expected, 0.15) << rate << " " << qualityNames[q];
    }
}

TEST (CompressorEngine, DoubledRateOutputHasNoAliasedSidebands)
{
    // A 21 kHz tone gain-modulated by a key gated at about 1 kHz has sidebands above 22.05 kHz; at the
    // host rate they would fold back between the legitimate ones. The doubled-rate path removes them
    // before decimating; the host-rate (Live) path shows them.
    const double rate = 44100.0;
    // The key flips every 22 frames, so its period is 44 frames and the gate runs at 1002.3 Hz.
    const double gate = rate / 44.0;
    // Returns the loudest folded sideband in dB for a quality, after confirming that the true one
    // at 21000 - 1002 = 19998 Hz is there, so that a low result cannot come from a gain that did
    // not move.
    auto measure = [&] (int quality)
    {
        auto e = makeEngine (rate, quality);
        // A crest of -6 dB lifts the peak path above the RMS path, and with the fast attack and
        // release below it lets the gain follow the key within each half period.
        setCurve (*e, -40.0, 0.0, 7.0, -6.0);
        e->setAttack (0.02);
        e->setReleasePeak (10.0);
        e->setKeyHighPass (20.0, 1.0);
        internals (*e).externalKey = true;
        const size_t n = (size_t) rate * 2;
        // Only the second half of the two seconds is analysed, which keeps the start-up out of the
        // spectrum.
        auto x = sine (21000.0, rate, n, 0.5);
        std::vector<double> y (n);
        for (size_t i = 0; i < n; ++i)
        {
            const double key = (i / 22) % 2 ? 1.0 : 0.0;
            double l = x[i], r = x[i];
            stereoFrame (*e, l, r, key, key);
            y[i] = l;
        }
        EXPECT_GT (toDb (amplitudeAtHann (y, 21000.0 - gate, rate, n / 2, n)), -80.0) << "modulation sideband present";
        double worst = -300.0;
        // Starts at the second sideband because the first, at 22002 Hz, is still below the 22050
        // Hz limit and belongs in the output. The second, at 23004.5 Hz, would fold to 21095.5 Hz
        // and the fifth to about 18089 Hz.
        for (int m = 2; m <= 5; ++m)
            worst = std::max (worst, toDb (amplitudeAtHann (y, rate - (21000.0 + m * gate), rate, n / 2, n)));
        return worst;
    };
    // Live serves as the counterexample: its folded products must be measurable, or the low
    // readings of the other qualities would prove nothing.
    const double live = measure (3);
    EXPECT_GT (live, -80.0);
    for (int q : { 0, 1, 2 })
    {
        const double doubled = measure (q);
        EXPECT_LT (doubled, -90.0) << qualityNames[q];
        EXPECT_LT (doubled, live - 30.0) << qualityNames[q];
    }
}

// While audio is compressed the engine tracks the loudness ratio of output to input; bypass then
// plays the dry signal at that ratio, here about -5 dB or 0.56, so switching it does not change
// the loudness. The ratio must stay frozen for as long as bypass is on.
TEST (CompressorEngine, BypassMatchesFrozenLoudness)
{
    auto e = makeEngine (48000.0, 1);
    setCurve (*e, -10.0 + sineRmsOffset, 0.0, 2.0); // 0 dBFS sine: 10 dB over at 2:1, about -5 dB
    const double compressed = sineGainDb (*e, 1000.0, 1.0);
    EXPECT_NEAR (compressed, -5.0, 0.2);
    sineGainDb (*e, 1000.0, 1.0); // let the 0.1 Hz loudness settle further
    const double ratio = internals (*e).loudnessRatio;
    EXPECT_NEAR (toDb (ratio), -5.0, 0.5);
    e->setBypass (true);
    internals (*e).outGain = 4.0; // no effect while bypassed
    const double bypassed = sineGainDb (*e, 1000.0, 1.0);
    EXPECT_NEAR (bypassed, toDb (ratio), 0.05);
    EXPECT_EQ (internals (*e).loudnessRatio, ratio);
    // With bypass off a reset returns the ratio to 1, as the meter test shows. Doing so here would
    // make the bypassed signal jump in level.
    e->reset(); // a reset while bypassed keeps the ratio
    EXPECT_EQ (internals (*e).loudnessRatio, ratio);
}

// Bypass switched back on while its crossfade back runs, after Out Gain moved under it: the held
// gain, taken anew, glides there instead of stepping, and then holds the new output gain.
TEST (CompressorEngine, BypassBackOnMidCrossfadeGlidesTheHeldGain)
{
    for (double rate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto e = makeEngine (rate, 1);
        setCurve (*e, -20.0, 0.0, 4.0);
        const size_t n = (size_t) (0.9 * rate);
        const auto x = sine (220.0, rate, n, 0.5);
        std::vector<double> y (n);
        const auto at = [rate] (double seconds) { return (size_t) (seconds * rate); };
        for (size_t i = 0; i < n; ++i)
        {
            // The order of events matters: Out Gain is halved while the first bypass holds its old
            // gain, then bypass is released and engaged again halfway through the ramp, when the
            // output lies between the held gain and the compressed signal.
            if (i == at (0.5))
                e->setBypass (true);
            if (i == at (0.6))
                e->setOutGain (0.5);
            if (i == at (0.7))
                e->setBypass (false);
            if (i == at (0.7) + (size_t) e->bypassRampFrames() / 2)
                e->setBypass (true);
            double r = x[i];
            y[i] = x[i];
            stereoFrame (*e, y[i], r);
        }
        double worst = 0.0, sine = 0.0;
        // Second differences reveal a step in the gain. For this sine they stay near 0.0004 at 48
        // kHz, so the limit of ten times that is exceeded by a jump of about 0.004 between
        // neighbouring samples. Measuring starts at 0.4 s, clear of the detector's start-up.
        for (size_t i = at (0.4); i + 1 < n; ++i)
        {
            worst = std::max (worst, std::abs (y[i + 1] - 2.0 * y[i] + y[i - 1]));
            sine = std::max (sine, std::abs (x[i + 1] - 2.0 * x[i] + x[i - 1]));
        }
        RecordProperty ("second difference ratio at " + std::to_string ((int) rate) + " Hz",
                        std::to_string (worst / sine));
        EXPECT_LE (worst / sine, 10.0);
        // Reads the last 0.1 s, after the ramp has ended. The held gain must be the output gain in
        // force when bypass came back on, times the frozen loudness ratio.
        const double held = amplitudeAt (y, 220.0, rate, at (0.8), n) / 0.5;
        EXPECT_NEAR (held, 0.5 * internals (*e).loudnessRatio, 1.0e-3);
    }
}

// Checks the ratio that the frequency-dependent curve gives at single frequencies, without running
// audio, and then the derived values that setFdr leaves behind for each type.
TEST (CompressorEngine, FdrRatioCurvesPerType)
{
    auto e = makeEngine (44100.0, 1); // processing at 88200 Hz
    e->setRatio (4.0, slopeForRatio (4.0));
    e->setFdr (true, 0, 1000.0, 1.0);
    struct Point
    {
        // Shelf A at full positive amount moves the lows nearly to 1.001 and lets the ratio climb
        // back toward 4 above the corner. The climb is gradual: at 20 kHz it has reached only
        // 3.59.
        double f, expected, tolerance;
    } shelfA[] = { { 20.0, 1.002, 0.002 },
                   { 100.0, 1.02, 0.01 },
                   { 1000.0, 1.57, 0.03 },
                   { 2000.0, 1.94, 0.03 },
                   { 20000.0, 3.59, 0.03 } };
    for (const auto& p : shelfA)
        EXPECT_NEAR (e->fdrRatioAt (p.f, internals (*e).processingRate), p.expected, p.tolerance) << p.f;

    // A negative amount swaps the two sides: the band keeps ratio 4 and the rest is moved toward
    // 1.
    e->setFdr (true, 0, 1000.0, -1.0);
    EXPECT_NEAR (e->fdrRatioAt (20.0, internals (*e).processingRate), 4.0, 0.02);
    EXPECT_LT (e->fdrRatioAt (20000.0, internals (*e).processingRate), 1.2);

    // Amount 0 must be exactly neutral, with exponent and normalisation at 1, so that an active
    // but unused curve leaves the gain alone.
    e->setFdr (true, 0, 1000.0, 0.0);
    EXPECT_EQ (internals (*e).fdrExponent, 1.0);
    EXPECT_EQ (internals (*e).fdrNormalisation, 1.0);
    EXPECT_NEAR (e->fdrRatioAt (300.0, internals (*e).processingRate), 4.0, 1e-12);

    // in the band (H = 2) the ratio moves to 1.001, far from it stays 4; EL Curve peaks at its three bands
    const double R = 4.0, Rp = 1.001;
    // Here m is the filter's magnitude minus 1, from 0 outside the band to 1 inside it. The ratio
    // is interpolated through its reciprocal: m = 0 gives 4, m = 1 gives 1.001, and m = 0.5 gives
    // 4 / 2.498 = 1.60, not the midpoint 2.5.
    auto ratioForH = [&] (double m) { return R / (m * (R / Rp - 1.0) + 1.0); };
    // The far frequencies must stay below 44.1 kHz, half of the processing rate, and lie where
    // each band has little effect. Type 4 has a wider tolerance because its peak is a product of
    // three overlapping bells and not exactly 2.
    struct TypeCase
    {
        int type;
        double inBand, expectedIn, farAway;
    } types[] = { { 0, 20.0, ratioForH (1.0), 30000.0 },
                  { 1, 20.0, ratioForH (1.0), 30000.0 },
                  { 2, 1000.0, ratioForH (1.0), 20.0 },
                  { 3, 1000.0, ratioForH (1.0), 20.0 },
                  { 4, 2282.093799, 1.0, 43000.0 } }; // the three EL bells overlap near 2.3 kHz
    for (const auto& t : types)
    {
        e->setFdr (true, t.type, 1000.0, 1.0);
        EXPECT_EQ (internals (*e).fdrSectionCount, t.type == 4 ? 3 : 1);
        EXPECT_NEAR (e->fdrRatioAt (t.inBand, internals (*e).processingRate), t.expectedIn, t.type == 4 ? 0.1 : 0.02)
            << t.type;
        EXPECT_GT (e->fdrRatioAt (t.farAway, internals (*e).processingRate), 3.0) << t.type;
        EXPECT_TRUE (internals (*e).fdrCurveChanged);
        EXPECT_GT (internals (*e).fdrNormalisation, 0.0);
    }
}

// A band changed while the FDR plays, between EL Curve's three sections and another type's one:
// the storage stays, and the sections in use hold what those of an engine that ran the new band
// all along hold (not the old band's states, nor zeros where sections were added).
TEST (CompressorEngine, FdrSectionSwitchKeepsStorageAndStartsWhereTheNewBandStands)
{
    auto e = makeEngine (48000.0, 1), steady = makeEngine (48000.0, 1);
    for (auto* x : { e.get(), steady.get() })
    {
        setCurve (*x, -40.0, 0.0, 4.0, 0.0);
        x->setFdr (true, 4, 1000.0, 0.5);
    }
    // Kept to show at the end that changing the number of sections neither moves nor reallocates
    // their storage while audio runs.
    const auto* storage = internals (*e).fdrSections.data();
    Noise noise;
    const auto run = [&] (int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            const double l = noise.next(), r = noise.next();
            double el = l, er = r, sl = l, sr = r;
            stereoFrame (*e, el, er);
            stereoFrame (*steady, sl, sr);
        }
    };
    run (2000);
    // The third section must have been running; otherwise the later comparison would not show that
    // its state was brought up to date.
    EXPECT_NE (internals (*e).fdrSections[2].y1l, 0.0);
    // For the next 100 frames one section is in use, so the other two would fall behind the signal
    // unless the engine brings them to where they should stand when type 4 returns.
    e->setFdr (true, 2, 1000.0, 0.5);
    EXPECT_EQ (internals (*e).fdrSectionCount, 1);
    run (100);
    e->setFdr (true, 4, 1000.0, 0.5);
    EXPECT_EQ (internals (*e).fdrSectionCount, 3);
    for (size_t k = 0; k < 3; ++k)
    {
        const auto &a = internals (*e).fdrSections[k], &b = internals (*steady).fdrSections[k];
        SCOPED_TRACE (k);
        EXPECT_NE (b.y1l, 0.0);
        // The allowed error is 0.1 % of the reference plus 0.0001, so states close to zero are not
        // held to a vanishing tolerance.
        for (const auto& [x, y] :
             { std::pair { a.x1l, b.x1l }, { a.x2r, b.x2r }, { a.y1l, b.y1l }, { a.y1r, b.y1r }, { a.y2l, b.y2l } })
            EXPECT_NEAR (x, y, 1.0e-3 * (std::abs (y) + 0.1));
    }
    EXPECT_EQ (internals (*e).fdrSections.data(), storage);
}

// Confirms that the curve also acts on audio. With the band off the gain would be 25.49 * -0.85 =
// -21.7 dB; in the band the dB value is scaled by fdrExponent, and well above the shelf most of it
// returns.
TEST (CompressorEngine, FdrMovesTheGainInsideTheBand)
{
    // Shelf A at 1 kHz with amount 1: low frequencies are compressed with the exponent e, highs fully
    for (int q : { 1, 3 })
    {
        auto e = makeEngine (48000.0, q);
        setCurve (*e, -30.0, 0.0, 4.0);
        e->setFdr (true, 0, 1000.0, 1.0);
        const double detectorDb = (0.0 + sineRmsOffset + 30.0) * -(1.0 - slopeForRatio (4.0));
        EXPECT_NEAR (sineGainDb (*e, 40.0, 1.0), detectorDb * internals (*e).fdrExponent, 0.3) << qualityNames[q];
        // the shelf is broad: at 15 kHz most, not all, of the reduction is left
        const double high = sineGainDb (*e, 15000.0, 1.0);
        EXPECT_NEAR (high, detectorDb, 2.5) << qualityNames[q];
        EXPECT_LT (high, 0.8 * detectorDb);
        EXPECT_NEAR (toDb (internals (*e).fdrGainRatio), high, 0.3);
        EXPECT_NEAR (internals (*e).fdrGainMeter.value,
                     internals (*e).fdrGainRatio,
                     0.02 * internals (*e).fdrGainRatio); // the meter follows it
    }
}

// Checks the resting value of each meter, then its reading on a steady sine. The gain meters for
// peak and RMS rest at 0 dB, the level meters at -70 dB, and the meter of the frequency-dependent
// gain, which is linear, at 1.
TEST (CompressorEngine, LoudnessAndMetersOnSteadySignals)
{
    auto e = makeEngine (48000.0, 1);
    EXPECT_EQ (internals (*e).fdrGainMeter.value, 1.0);
    EXPECT_EQ (internals (*e).peakGainMeter.value, 0.0);
    EXPECT_EQ (internals (*e).rmsGainMeter.value, 0.0);
    EXPECT_EQ (internals (*e).peakLevelMeter.value, -70.0);
    EXPECT_EQ (internals (*e).rmsLevelMeter.value, -70.0);

    setCurve (*e, -20.0, 0.0, 2.0, 4.0);
    internals (*e).makeupGain = 2.0;
    // A sine of 0.05 is at -26 dB, so nothing is compressed and the loudness ratio must equal the
    // makeup gain of 2. It takes two runs because the loudness is averaged very slowly.
    sineGainDb (*e, 1000.0, 0.05); // below threshold: the mix is twice the dry
    sineGainDb (*e, 1000.0, 0.05);
    EXPECT_NEAR (internals (*e).loudnessRatio, 2.0, 0.02);

    sineGainDb (*e, 1000.0, 1.0);
    EXPECT_NEAR (internals (*e).peakLevelMeter.value, 0.0 - 4.0, 0.3); // peaks minus the peak crest
    EXPECT_NEAR (internals (*e).rmsLevelMeter.value, 0.0 + sineRmsOffset, 0.2);
    // (-4.51 + 20) * -0.5 = -7.75 dB: this meter shows the detector's own reduction, without the
    // makeup gain of 2.
    EXPECT_NEAR (internals (*e).rmsGainMeter.value, (sineRmsOffset + 20.0) * -0.5, 0.2);
    EXPECT_LT (internals (*e).peakGainMeter.value, -3.0);
    EXPECT_NEAR (internals (*e).fdrGainMeter.value, 1.0, 1e-12); // FDR off: stays put

    e->reset();
    EXPECT_EQ (internals (*e).peakLevelMeter.value, -70.0);
    EXPECT_EQ (internals (*e).rmsGainMeter.value, 0.0);
    EXPECT_EQ (internals (*e).loudnessRatio, 1.0);
}

TEST (CompressorEngine, MeterAttackIsFastAndReleaseSlow)
{
    MeterSmoother m;
    m.design (48000.0);
    m.rest (-70.0);
    int attackFrames = 0;
    // Counts the frames to 90 % of the way from -70 to 0 dB, which is -7 dB. The limit of 144
    // frames is 3 ms at 48 kHz.
    while (m.value < -70.0 + 0.9 * 70.0)
    {
        m.update (0.0, false);
        ++attackFrames;
    }
    EXPECT_LT (attackFrames, 48 * 3); // a few milliseconds
    for (int i = 0; i < 48000; ++i)
        m.update (0.0, false);
    int releaseFrames = 0;
    // A one-pole smoother covers 63.2 % of its way in one time constant, so the count until -44.2
    // dB, divided by the rate, is the release time constant itself: 0.3 s within 10 %.
    while (m.value > -0.632 * 70.0) // one time constant from 0 toward -70
    {
        m.update (-70.0, false);
        ++releaseFrames;
    }
    EXPECT_NEAR (releaseFrames / 48000.0, 0.3, 0.03);
}

// An engine used at 44.1 kHz and moved to 48 kHz must match, bit for bit, one that began there.
// This requires prepare() to recompute everything that depends on the rate, reset() to clear every
// state that affects the output, and the settings to survive both, since they are not applied
// again.
TEST (CompressorEngine, PrepareThenResetEqualsAFreshEngine)
{
    for (int q = 0; q < 4; ++q)
    {
        auto used = makeEngine (44100.0, q);
        auto fresh = makeEngine (48000.0, q);
        for (auto* e : { used.get(), fresh.get() })
        {
            setCurve (*e, -25.0, 3.0, 3.0, 2.0);
            e->setFdr (true, 4, 500.0, 0.5);
        }
        Noise noise;
        for (int i = 0; i < 5000; ++i)
        {
            double l = noise.next(), r = noise.next();
            stereoFrame (*used, l, r);
        }
        used->prepare (48000.0);
        used->reset();
        for (int i = 0; i < 3000; ++i)
        {
            const double a = noise.next(), b = noise.next();
            double l1 = a, r1 = b, l2 = a, r2 = b;
            stereoFrame (*used, l1, r1);
            stereoFrame (*fresh, l2, r2);
            ASSERT_EQ (l1, l2) << qualityNames[q] << " " << i;
            ASSERT_EQ (r1, r2);
        }
    }
}

// A rate that is zero, negative or not finite must be refused with false and change nothing. The
// host rate and one key filter coefficient stand as witnesses, as a half-done prepare() could
// alter either.
TEST (CompressorEngine, BadSampleRatesKeepTheLastGoodPreparation)
{
    auto e = makeEngine (48000.0, 1);
    const double shelfB0 = internals (*e).detector.running.key.mid.sections[0].b0;
    for (double bad : { 0.0, -44100.0, std::nan (""), (double) INFINITY, (double) -INFINITY })
    {
        EXPECT_FALSE (e->prepare (bad));
        EXPECT_EQ (internals (*e).hostRate, 48000.0);
        EXPECT_EQ (internals (*e).detector.running.key.mid.sections[0].b0, shelfB0);
    }
    // Positive and finite, so it is accepted, but raised to the minimum rate. The run that follows
    // shows that the filters stay finite when designed for that extreme.
    EXPECT_TRUE (e->prepare (1e-300)); // clamped to the minimum rate
    EXPECT_EQ (internals (*e).hostRate, CompressorEngine::minimumRate);
    e->reset();
    Noise noise;
    for (int i = 0; i < 2000; ++i)
    {
        double l = noise.next(), r = noise.next();
        stereoFrame (*e, l, r);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r));
    }
}

// Puts the extreme settings together at each rate and quality and requires finite, bounded output,
// first under loud noise and then in silence, where recursive states decay.
TEST (CompressorEngine, RobustAtEveryRateQualityAndParameterCorner)
{
    struct Corner
    {
        const char* name;
        double ratio, attackMs, releaseMs, maxGr;
        bool maxGrOn;
        int inertia;
    } corners[] = {
        { "limiting, fastest attack", 7.0, 0.02, 10.0, 60.0, false, 0 },
        { "max GR on", 7.0, 0.02, 2000.0, 3.0, true, 0 },
        { "slowest", 1.1, 250.0, 2000.0, 60.0, false, 1 },
        { "inv inertia", 7.0, 0.02, 10.0, 60.0, true, 2 },
    };
    for (double rate : allRates)
        for (int q = 0; q < 4; ++q)
            for (const auto& c : corners)
            {
                auto e = makeEngine (rate, q);
                setCurve (*e, -60.0, 12.0, c.ratio, 3.0);
                e->setAttack (c.attackMs);
                e->setReleasePeak (c.releaseMs);
                e->setReleaseRms (c.releaseMs);
                e->setMaxGainReduction (c.maxGr);
                internals (*e).detector.maxGainReductionOn = c.maxGrOn;
                internals (*e).detector.inertiaMode = c.inertia;
                internals (*e).detector.yinActive = internals (*e).detector.yangActive = true;
                e->setKeyHighPass (500.0, 8.0);
                e->setFdr (true, 4, 1000.0, -1.0);
                internals (*e).makeupGain = 4.0;
                Noise noise;
                const size_t n = (size_t) (rate * 0.05);
                for (size_t i = 0; i < 2 * n; ++i)
                {
                    const double s = i < n ? noise.next() : 0.0; // full-scale noise, then silence
                    // The right channel is the inverted left, so the key has no mid part and the
                    // side path is what gets exercised. Both ticks run on one engine in turn, so
                    // their shared states must also cope with the alternation.
                    double l = s, r = -s, x = s, comp = s;
                    stereoFrame (*e, l, r);
                    monoFrame (*e, x, comp);
                    ASSERT_TRUE (std::isfinite (l) && std::isfinite (r) && std::isfinite (x) && std::isfinite (comp))
                        << rate << " " << qualityNames[q] << " " << c.name;
                    // Makeup alone accounts for a factor of 4; the rest of the margin is for
                    // filter overshoot and fast gain changes. The check is for runaway output, not
                    // for accuracy.
                    ASSERT_LT (std::max ({ std::abs (l), std::abs (r), std::abs (x) }), 20.0)
                        << rate << " " << qualityNames[q] << " " << c.name;
                }
                // A smoothed value that has become NaN stays NaN through its own feedback and need
                // not show in the audio, so these are checked separately.
                for (double m : { internals (*e).loudnessRatio,
                                  internals (*e).fdrGainRatio,
                                  internals (*e).peakGainMeter.value,
                                  internals (*e).rmsLevelMeter.value })
                    ASSERT_TRUE (std::isfinite (m));
            }
}

TEST (CompressorEngine, ExternalKeyAndBalance)
{
    auto e = makeEngine (48000.0, 1);
    setCurve (*e, -30.0, 0.0, 4.0);
    // internal key: the key arguments have no effect
    EXPECT_NEAR (sineGainDb (*e, 1000.0, 0.01), 0.0, 0.05);
    // At 0.01 the main signal lies at -40 dB, below the threshold, and the run above showed no
    // reduction. Any reduction from here on must therefore come from the key.
    internals (*e).externalKey = true;
    const double rate = internals (*e).hostRate;
    auto key = sine (300.0, rate, (size_t) (rate * 1.5));
    auto x = sine (1000.0, rate, key.size(), 0.01);
    std::vector<double> y (x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        double l = x[i], r = x[i];
        stereoFrame (*e, l, r, key[i], key[i]);
        y[i] = l;
    }
    const double keyedDb = toDb (amplitudeAt (y, 1000.0, rate, y.size() - 9600, y.size()) / 0.01);
    EXPECT_LT (keyedDb, -10.0); // loud side chain compresses the quiet main signal

    // with a one-channel side chain the right key argument has no effect (doubled-rate tick)
    auto one = makeEngine (rate, 1), two = makeEngine (rate, 1);
    for (auto* t : { one.get(), two.get() })
    {
        setCurve (*t, -30.0, 0.0, 4.0);
        internals (*t).externalKey = true;
        internals (*t).sidechainMono = true;
    }
    for (size_t i = 0; i < 4000; ++i)
    {
        double l1 = x[i], r1 = x[i], l2 = x[i], r2 = x[i];
        stereoFrame (*one, l1, r1, key[i], 0.0);
        // The second engine's right key is three times louder and inverted. If the one-channel
        // setting let any of it through, the detector level would differ and the exact comparison
        // would fail.
        stereoFrame (*two, l2, r2, key[i], -key[i] * 3.0);
        ASSERT_EQ (l1, l2);
        ASSERT_EQ (r1, r2);
    }
    // without the external key no key resampler moves
    internals (*e).externalKey = false;
    // The positions advance when a key resampler takes in samples. They must stand still for all
    // 500 frames although non-zero keys are passed, as the internal key does not use them.
    const uint32_t keyPosition = internals (*e).keyUp.history.position,
                   monoKeyPosition = internals (*e).monoKeyUp.history.position;
    for (size_t i = 0; i < 500; ++i)
    {
        double l = x[i], r = x[i];
        stereoFrame (*e, l, r, 1.0, 1.0);
    }
    EXPECT_EQ (internals (*e).keyUp.history.position, keyPosition);
    EXPECT_EQ (internals (*e).monoKeyUp.history.position, monoKeyPosition);

    // Position 0 listens to the left key alone and position 1 to the right alone; the weight of
    // the other side must be exactly zero so that none of it leaks into the detector.
    e->setKeyBalance (0.0); // left key only
    EXPECT_EQ (internals (*e).detector.settings.keyBalanceLeft, 1.0);
    EXPECT_EQ (internals (*e).detector.settings.keyBalanceRight, 0.0);
    e->setKeyBalance (1.0);
    EXPECT_EQ (internals (*e).detector.settings.keyBalanceLeft, 0.0);
    EXPECT_EQ (internals (*e).detector.settings.keyBalanceRight, 1.0);
}

TEST (CompressorEngine, StereoKeyPathMidSideDiffAndBalance)
{
    // Steady 700 Hz key against a 500 Hz, 12 dB per octave key high-pass: the side cascade sits an
    // octave higher, so mid and side reach the detector at different levels. RMS path only, hard knee.
    const double threshold = -40.0, ratio = 4.0, keyHz = 700.0, keyAmp = 0.5;
    // For the key (1, 0) with diff 0.5, before filtering and balance, mid is 0.5 and side 0.25, so
    // left becomes 0.75 and right 0.25. The key (1, -1) with diff 0 loses both parts and must
    // cause no reduction.
    struct Case
    {
        double aL, aR, diff, balance; // key = (aL, aR) x sine; balance is the normalised position
    } cases[] = {
        { 1.0, 1.0, 0.0, 0.5 }, { 1.0, -1.0, 0.0, 0.5 }, { 1.0, -1.0, 1.0, 0.5 }, { 1.0, 0.0, 1.0, 0.0 },
        { 1.0, 0.0, 1.0, 1.0 }, { 0.0, 1.0, 1.0, 0.25 }, { 1.0, 0.0, 0.5, 0.75 }, { 0.3, -1.0, 0.7, 0.6 },
    };
    for (auto [rate, q] : { std::pair { 48000.0, 3 }, { 48000.0, 1 }, { 96000.0, 0 } })
        for (const auto& c : cases)
        {
            auto e = makeEngine (rate, q);
            setCurve (*e, threshold, 0.0, ratio, 16.0);
            e->setKeyHighPass (500.0, 4.0);
            e->setKeyStereoDiff (c.diff);
            e->setKeyBalance (c.balance);
            internals (*e).externalKey = true;

            // expected key amplitude per channel: the side cascade is designed an octave above the mid one
            ShelfCascade midDesign, sideDesign;
            midDesign.design (500.0 / internals (*e).processingRate, 4.0);
            // The detector filters at the processing rate, so frequencies are normalised by that
            // and not by the host rate. The side corner lies at 1000 Hz and the mid corner at 500
            // Hz, with the 700 Hz key between them.
            sideDesign.design (2.0 * 500.0 / internals (*e).processingRate, 4.0);
            const double f = keyHz / internals (*e).processingRate;
            // Both responses are kept complex, because the two cascades shift the phase by
            // different amounts; adding their magnitudes would give wrong levels for left and
            // right.
            const auto hm = midDesign.responseAt (f), hs = sideDesign.responseAt (f);
            const auto mid = hm * (0.5 * (c.aL + c.aR)), side = hs * (0.5 * (c.aL - c.aR) * c.diff);
            const double ampL = std::abs ((mid + side) * internals (*e).detector.settings.keyBalanceLeft) * keyAmp;
            const double ampR = std::abs ((mid - side) * internals (*e).detector.settings.keyBalanceRight) * keyAmp;
            // The louder of the two channels drives the detector. The balance weights are read
            // back from the engine, so this test covers how they are applied and not how they
            // follow from the position.
            const double level = toDb (std::max (ampL, ampR)) + sineRmsOffset;
            // Below the threshold the product turns positive, and the limit at 0 dB keeps it from
            // being read as a boost.
            const double expected = std::min (0.0, (level - threshold) * (slopeForRatio (ratio) - 1.0));

            const size_t n = (size_t) (rate * 1.2), from = n - (size_t) (rate * 0.2);
            auto key = sine (keyHz, rate, n, keyAmp);
            double sum = 0.0;
            for (size_t i = 0; i < n; ++i)
            {
                double l = 0.01, r = 0.01, g = 1.0;
                // Calls the ticks directly instead of through stereoFrame, which discards the
                // gain: here the applied gain itself is measured. Its dB values are averaged over
                // the last 0.2 s to even out ripple from the key.
                if (e->runsAtDoubledRate())
                    e->processStereoOversampled (&l, &r, &g, c.aL * key[i], c.aR * key[i]);
                else
                    e->processStereo (&l, &r, &g, c.aL * key[i], c.aR * key[i]);
                if (i >= from)
                    sum += toDb (g);
            }
            EXPECT_NEAR (sum / (double) (n - from), expected, 0.15)
                << rate << " " << qualityNames[q] << " key (" << c.aL << ", " << c.aR << ") diff " << c.diff
                << " balance " << c.balance;
        }
}

TEST (CompressorEngine, FdrBandAtOrAboveNyquistFallsBack)
{
    // At the lowest rate a band whose frequency reaches half the processing rate lies beyond the
    // signal: a shelf becomes the constant gain 2 (everything is below its corner, |H - 1| = 1, the
    // ratio is moved everywhere), a bell a pass-through (nothing is in its band, H = 1, the ratio
    // stays R everywhere).
    auto e = makeEngine (CompressorEngine::minimumRate, 3); // Live: processing at the host rate
    ASSERT_EQ (internals (*e).processingRate, CompressorEngine::minimumRate);
    e->setRatio (4.0, slopeForRatio (4.0));
    // A positive amount of 0.6 moves the ratio 60 % of the way from 4 to 1.001: 0.4 * 2.999 +
    // 1.001 = 2.2006.
    const double moved = (1.0 - 0.6) * (4.0 - 1.001) + 1.001;
    for (int type = 0; type < 4; ++type)
    {
        // The coefficients expected below assume that 600 Hz reaches half the processing rate, so
        // they depend on a minimum rate of 1200 Hz or less.
        e->setFdr (true, type, 600.0, 0.6);
        const auto& s = internals (*e).fdrSections[0];
        EXPECT_EQ (s.b0, type < 2 ? 2.0 : 1.0) << type;
        EXPECT_EQ (s.b1, 0.0);
        EXPECT_EQ (s.b2, 0.0);
        EXPECT_EQ (s.a1, 0.0);
        EXPECT_EQ (s.a2, 0.0);
        const double expected = type < 2 ? moved : 4.0;
        for (double hz : { 20.0, 100.0, 450.0 })
            EXPECT_NEAR (e->fdrRatioAt (hz, internals (*e).processingRate), expected, 1e-12) << type << " " << hz;
        // The normalisation compares the reductions of the moved and the full ratio, using plain 1
        // / ratio: (1 / 2.2006 - 1) / (1 / 4 - 1) = 0.727. With a bell passing through, nothing is
        // moved and it stays at 1.
        EXPECT_NEAR (internals (*e).fdrNormalisation, type < 2 ? (1.0 / moved - 1.0) / (1.0 / 4.0 - 1.0) : 1.0, 1e-12);

        // negative amount: the band keeps R and the rest gets R'
        e->setFdr (true, type, 600.0, -0.6);
        EXPECT_NEAR (e->fdrRatioAt (100.0, internals (*e).processingRate), type < 2 ? 4.0 : moved, 1e-12) << type;
    }

    // EL Curve: the two upper bells (2.3 and 11 kHz) pass through, the 108 Hz bell stays
    e->setFdr (true, 4, 600.0, 0.6);
    const auto& el = internals (*e).fdrSections;
    EXPECT_GT (el[0].b0, 1.0);
    for (size_t i : { 1, 2 })
    {
        EXPECT_EQ (el[i].b0, 1.0) << i;
        EXPECT_EQ (el[i].b1, 0.0);
        EXPECT_EQ (el[i].b2, 0.0);
        EXPECT_EQ (el[i].a1, 0.0);
        EXPECT_EQ (el[i].a2, 0.0);
    }
    EXPECT_LT (e->fdrRatioAt (108.140856, internals (*e).processingRate), 3.5);
    EXPECT_NEAR (e->fdrRatioAt (450.0, internals (*e).processingRate), 4.0, 0.3);
}

namespace
{
// The band filter as it was designed before a peaking section at or above half the processing rate
// became a pass-through (it was all zero then): the golden for every case without such a section.
void designPeakBefore (StereoBiquadSection& s, double v, double q, double A)
{
    s.a0 = 1.0;
    if (v >= 0.5)
    {
        s.b0 = s.b1 = s.b2 = s.a1 = s.a2 = 0.0;
        return;
    }
    const double w = 2.0 * pi * v;
    const double c = std::cos (w);
    const double alpha = std::sin (w) / q;
    // Everything is divided by D to make the leading coefficient 1. The feedback terms a1 and a2
    // carry the opposite sign of the usual notation, so they are added when filtering. The gain is
    // 1 far from the centre and A squared at it, so an A of sqrt(2) gives the factor 2 that marks
    // the inside of a band.
    const double D = 1.0 + alpha / A;
    s.b0 = (1.0 + alpha * A) / D;
    s.b1 = -2.0 * c / D;
    s.b2 = (1.0 - alpha * A) / D;
    s.a1 = 2.0 * c / D;
    s.a2 = -(1.0 - alpha / A) / D;
}

void designShelfBefore (StereoBiquadSection& s, double v, double q)
{
    s.a0 = 1.0;
    if (v >= 0.5)
    {
        // With the corner at or beyond the end of the spectrum, every frequency is below it, so
        // the shelf reduces to its low-frequency gain of 2.
        s.b0 = 2.0;
        s.b1 = s.b2 = s.a1 = s.a2 = 0.0;
        return;
    }
    // A low shelf with gain A squared = 2 at the bottom and 1 at the top. The constant in sq is 2
    // * sqrt(A) worked out for this A, so the two must be changed together. The feedback terms
    // again have their signs turned round.
    const double A = std::sqrt (2.0);
    const double w = 2.0 * pi * v;
    const double c = std::cos (w);
    const double alpha = std::sin (w) / q;
    const double sq = 2.378414230005442 * alpha;
    const double a0 = (A + 1.0) + (A - 1.0) * c + sq;
    s.b0 = A * ((A + 1.0) - (A - 1.0) * c + sq) / a0;
    s.b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c) / a0;
    s.b2 = A * ((A + 1.0) - (A - 1.0) * c - sq) / a0;
    s.a1 = 2.0 * ((A - 1.0) + (A + 1.0) * c) / a0;
    s.a2 = -((A + 1.0) + (A - 1.0) * c - sq) / a0;
}

// One bell of type 4: its centre in Hz, its width parameter and the square root of its linear peak
// gain, as designPeakBefore expects them.
struct ElBand
{
    double frequency, q, A;
};
constexpr ElBand elBands[3] = { { 108.140856, 0.762206, 1.1858777340012756 },
                                { 2282.093799, 0.200046, 1.3912257185661858 },
                                { 11078.565177, 0.527178, 1.027227336084861 } };

// Overwrites just the filter coefficients, leaving the exponent, normalisation and section count
// as setFdr made them. It must therefore run after setFdr, which would otherwise replace these
// sections again. Types 0 and 1 are shelves, 2 and 3 single bells, and 4 uses all three sections.
void designFdrBefore (CompressorEngine& e, int type, double frequency)
{
    auto& sections = internals (e).fdrSections;
    const double rate = internals (e).processingRate;
    if (type < 2)
        designShelfBefore (sections[0], frequency / rate, type == 0 ? 0.76 : 1.26);
    else if (type < 4)
        designPeakBefore (sections[0], frequency / rate, type == 2 ? 0.36 : 1.6, std::sqrt (2.0));
    else
        for (size_t i = 0; i < 3; ++i)
            designPeakBefore (sections[i], elBands[i].frequency / rate, elBands[i].q, elBands[i].A);
}

// A peaking section of the type lies at or above half the processing rate.
bool bellAtOrAboveHalfRate (int type, double frequency, double rate)
{
    // Shelves fall through to false, because their formulas already cover a corner at or above
    // half the rate. At a processing rate of 16 kHz both a 10 kHz bell and the top bell of type 4,
    // at 11078 Hz, make this true.
    if (type == 2 || type == 3)
        return frequency / rate >= 0.5;
    if (type == 4)
        for (const auto& b : elBands)
            if (b.frequency / rate >= 0.5)
                return true;
    return false;
}

// The stereo block path over a copy of x on both channels; returns the left output.
std::vector<double> runBlocks (CompressorEngine& e, const std::vector<double>& x)
{
    std::vector<double> left = x, right = x;
    for (size_t start = 0; start < x.size(); start += CompressorEngine::maxBlockFrames)
    {
        // The last block is cut to what remains, since the engine takes at most maxBlockFrames at
        // a time and the length need not be a multiple of that.
        const int n = (int) std::min<size_t> (CompressorEngine::maxBlockFrames, x.size() - start);
        e.processBlockStereo (left.data() + start, right.data() + start, nullptr, nullptr, n);
    }
    return left;
}
} // namespace

TEST (CompressorEngine, FdrNeverBoostsOrInvertsAtAnyRate)
{
    // A steady 1 kHz sine at -6 dBFS, threshold -30 dB, ratio 4, FDR on: every type, amount and
    // frequency at every rate and quality. The output is never louder than the input and never
    // inverted; a bell whose band lies at or above half the processing rate changes nothing in its
    // band, so the ratio is the one the display shows at every frequency (R, or R' with a negative
    // amount); with no such bell the output is bit for bit what the former design gave.
    const double rates[] = { 8000.0, 11025.0, 16000.0, 22050.0, 44100.0, 96000.0 };
    const double amounts[] = { -1.0, -0.5, 0.5, 1.0 };
    const double frequencies[] = { 1000.0, 10000.0 };
    for (double rate : rates)
        for (int q = 0; q < 4; ++q)
        {
            auto e = makeEngine (rate, q);
            auto former = makeEngine (rate, q);
            const double processingRate = internals (*e).processingRate;
            const size_t latency = (size_t) e->latencySamples();
            // 0.2 s settles the gain to within 0.001 dB; the last 0.1 s is measured
            const size_t n = (size_t) (0.2 * rate), from = n - (size_t) (0.1 * rate);
            const auto x = sine (1000.0, rate, n, 0.5);

            // Output over latency-delayed input in dB, and their correlation.
            const auto measure = [&] (const std::vector<double>& y, double& correlation)
            {
                double yy = 0.0, xx = 0.0, xy = 0.0;
                // The measured output is compared with the input shifted by the latency. Even at 8
                // kHz the window starts at frame 800, so subtracting 184 stays within the signal.
                // A positive correlation means that the polarity was kept.
                for (size_t i = from; i < n; ++i)
                {
                    yy += y[i] * y[i];
                    xx += x[i - latency] * x[i - latency];
                    xy += y[i] * x[i - latency];
                }
                correlation = xy / std::sqrt (xx * yy);
                return 10.0 * std::log10 (yy / xx);
            };

            e->reset();
            setCurve (*e, -30.0, 0.0, 4.0);
            double correlation = 0.0;
            // The reference with the band off, theoretically 19.47 * -0.85 = -16.5 dB. Later gains
            // are scaled from this measured value, which cancels small errors common to both runs.
            const double offDb = measure (runBlocks (*e, x), correlation);
            ASSERT_LT (offDb, -15.0) << rate << " " << qualityNames[q];

            for (int type = 0; type < 5; ++type)
                for (double amount : amounts)
                    for (double frequency : frequencies)
                    {
                        SCOPED_TRACE (testing::Message() << rate << " Hz " << qualityNames[q] << " type " << type
                                                         << " amount " << amount << " at " << frequency << " Hz");
                        e->reset();
                        setCurve (*e, -30.0, 0.0, 4.0);
                        e->setFdr (true, type, frequency, amount);
                        const auto y = runBlocks (*e, x);
                        const double gainDb = measure (y, correlation);
                        EXPECT_LE (gainDb, 0.0);
                        EXPECT_GT (correlation, 0.0);

                        // Here the kept formulas cannot serve as a reference, as they give silence
                        // for such a bell. Type 4 gets only the general checks, because its lower
                        // bells may still shape the curve.
                        if (bellAtOrAboveHalfRate (type, frequency, processingRate))
                        {
                            if (type < 4)
                            {
                                const double r = e->fdrRatioAt (1000.0);
                                for (double hz : { 50.0, 1000.0, 0.45 * processingRate })
                                    EXPECT_EQ (e->fdrRatioAt (hz), r) << hz;
                                // For amount -0.5 the moved ratio is 0.5 * 2.999 + 1.001 = 2.5005.
                                // The reduction then shrinks by (1 - 1 / 2.5005) / 0.75 = 0.80,
                                // from about -16.5 to -13.2 dB.
                                EXPECT_NEAR (r, amount > 0.0 ? 4.0 : (1.0 - std::abs (amount)) * 2.999 + 1.001, 1e-12);
                                EXPECT_NEAR (gainDb, offDb * (1.0 - 1.0 / r) / (1.0 - 1.0 / 4.0), 0.01);
                            }
                        }
                        else
                        {
                            // The reference engine gets the same reset and settings in the same
                            // order, so the filter design is the one thing that could make the two
                            // outputs differ in a single bit.
                            former->reset();
                            setCurve (*former, -30.0, 0.0, 4.0);
                            former->setFdr (true, type, frequency, amount);
                            designFdrBefore (*former, type, frequency);
                            const auto golden = runBlocks (*former, x);
                            EXPECT_EQ (std::memcmp (y.data(), golden.data(), n * sizeof (double)), 0);
                        }
                    }
        }
}

// How a quality switch runs: at once right after a reset; while audio runs, the new quality and its
// latency are reported at once while the chain restarts only once the output rests on the bridge;
// a reset completes a switch under way; and a switch back before the restart leaves the chain
// untouched, so once the ramp is back the output is that of an engine never switched.
TEST (CompressorEngine, QualitySwitchRunsAtOnceOnlyAfterAReset)
{
    const double rate = 48000.0;
    const auto x = sine (220.0, rate, (size_t) rate, 0.5);
    const auto compressing = [] (CompressorEngine& e) { setCurve (e, -20.0, 0.0, 4.0); };

    {
        auto e = makeEngine (rate, 1);
        // No audio has passed since the reset, so there is nothing to fade and the new rate
        // applies at once. Asking again for the quality already set returns false.
        EXPECT_TRUE (e->setQuality (3));
        EXPECT_FALSE (e->switchingQuality());
        EXPECT_EQ (e->processingSampleRate(), rate);
        EXPECT_FALSE (e->setQuality (3));
    }
    {
        auto e = makeEngine (rate, 1);
        compressing (*e);
        size_t i = 0;
        for (; i < 4800; ++i)
        {
            double l = x[i], r = x[i];
            stereoFrame (*e, l, r);
        }
        EXPECT_TRUE (e->setQuality (3));
        // The requested quality and its latency are reported before the old chain has stopped, so
        // a caller must not infer from them which tick to use; runsAtDoubledRate() tells that.
        EXPECT_EQ (e->qualityMode(), 3);
        EXPECT_EQ (e->latencySamples(), 0);
        EXPECT_TRUE (e->switchingQuality());
        EXPECT_TRUE (e->runsAtDoubledRate()); // the old chain fades out first
        const int ramp = e->bypassRampFrames();
        for (int k = 0; k < ramp; ++k, ++i)
        {
            double l = x[i], r = x[i];
            stereoFrame (*e, l, r);
        }
        // After exactly one ramp the new chain has taken over, but the switch still counts as
        // under way until the output has left the bridge.
        EXPECT_FALSE (e->runsAtDoubledRate());
        EXPECT_TRUE (e->switchingQuality());
        e->reset();
        EXPECT_FALSE (e->switchingQuality());
        EXPECT_EQ (e->qualityMode(), 3);

        // reset() completes a switch that has not restarted the chain yet
        for (int k = 0; k < 100; ++k, ++i)
        {
            double l = x[i], r = x[i];
            stereoFrame (*e, l, r);
        }
        EXPECT_TRUE (e->setQuality (2));
        e->reset();
        EXPECT_FALSE (e->switchingQuality());
        EXPECT_TRUE (e->runsAtDoubledRate());
        // Insane at 48 kHz processes at 96 kHz with a detector eight times faster, hence 16 times
        // the host rate. This shows that reset() rebuilt the detector too and did not merely clear
        // the flag.
        EXPECT_EQ (internals (*e).detector.detectorRate, 16.0 * rate);
    }
    {
        auto switched = makeEngine (rate, 1), never = makeEngine (rate, 1);
        compressing (*switched);
        compressing (*never);
        const int ramp = switched->bypassRampFrames();
        double worst = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            if (i == 4800)
            {
                EXPECT_TRUE (switched->setQuality (2));
            }
            // Switching back at half the ramp means the old chain has neither stopped nor been
            // cleared, so its states still match those of the engine beside it.
            if (i == 4800 + (size_t) ramp / 2)
            {
                EXPECT_TRUE (switched->setQuality (1));
            }
            double a = x[i], b = x[i], c = x[i], d = x[i];
            stereoFrame (*switched, a, b);
            stereoFrame (*never, c, d);
            // The fade back from the halfway point takes the other half of the ramp, so from here
            // on the bridge must contribute nothing and the outputs must be equal to the last bit.
            if (i >= 4800 + (size_t) ramp)
                worst = std::max ({ worst, std::abs (a - c), std::abs (b - d) });
        }
        EXPECT_FALSE (switched->switchingQuality());
        EXPECT_EQ (worst, 0.0);
    }
}
