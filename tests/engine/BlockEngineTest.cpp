// The block path against the per-frame ticks (the oracle): identical outputs, companions and
// meters for every quality, rate, stereo link and a table of settings; and the same results
// whatever the block sizes.
#include "engine/CompressorEngine.h"
#include "engine/EngineTestAccess.h"

#include "engine/TestSignals.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <xmmintrin.h>

using namespace vnx::engine;
using namespace vnx::engine::test;

namespace
{
// Indexed by the quality number 0 to 3, for traces and for the names of parameterized tests.
// GoogleTest accepts only letters, digits and underscores in those names, so a new entry must keep
// to them.
const char* const qualityNames[] = { "Eco", "Precise", "Insane", "Live" };

// 0.25 s of noise at -12 dBFS with a burst at +6 dBFS from 0.1 s to 0.14 s; the key is another noise.
struct Input
{
    std::vector<double> left, right, keyLeft, keyRight;

    explicit Input (double rate)
    {
        // 11025 frames at 44.1 kHz, 12000 at 48 kHz and 24000 at 96 kHz. In blocks of 32 the last
        // two divide evenly into 375 and 750, while 44.1 kHz gives 344 blocks and a rest of 17
        // frames, so that rate also covers a short last block.
        const size_t n = (size_t) (0.25 * rate);
        Noise noise;
        for (auto* v : { &left, &right, &keyLeft, &keyRight })
            v->resize (n);
        for (size_t i = 0; i < n; ++i)
        {
            const double t = (double) i / rate;
            const double level = t >= 0.1 && t < 0.14 ? 2.0 : 0.25;
            left[i] = level * noise.next();
            // Dividing left by level gives back the raw noise value, so right is 0.6 of the same
            // noise plus 0.4 of a fresh value, at the same level. The channels are related but not
            // equal, which gives the stereo link two different levels to work on.
            right[i] = level * (0.6 * left[i] / level + 0.4 * noise.next());
            // The key has its loud stretch from 0.05 s to 0.2 s, earlier and longer than the burst
            // of the input. A path that listened to the wrong one of the two would start its gain
            // reduction at other frames.
            keyLeft[i] = (t >= 0.05 && t < 0.2 ? 0.9 : 0.05) * noise.next();
            keyRight[i] = 0.5 * noise.next();
        }
    }
};

// Silence, noise at -12 dBFS RMS, a burst at +6 dBFS RMS, noise again: with the threshold at 0 dB
// the detector goes idle, leaves idle for the burst and settles back.
Input idleSequence (double rate)
{
    // Supplies the vectors at the right length and the key signals, which stay as they are; the
    // loop below replaces the two input channels.
    Input in (rate);
    Noise noise;
    // Uniform noise between -p and p has an RMS of p divided by the square root of 3. So 0.4352
    // gives 0.251, about -12 dB, and 3.4641 gives 2.0, about +6 dB.
    const double quiet = 0.4352, loud = 3.4641; // uniform noise peaks for -12 and +6 dBFS RMS
    for (size_t i = 0; i < in.left.size(); ++i)
    {
        const double t = (double) i / rate;
        const double level = t < 0.03 ? 0.0 : (t >= 0.1 && t < 0.12 ? loud : quiet);
        in.left[i] = level * noise.next();
        in.right[i] = level * noise.next();
    }
    return in;
}

// Selects the engine call and the meaning of the second channel. With stereo it is the right
// input. With sumDiff it is a second input signal handed to the mono call as the companion. With
// mono there is no second input: the companion is a value carried from frame to frame, and it is
// recorded as output b.
enum class Path
{
    stereo,
    mono,
    sumDiff
};

// One row of the settings table. The name serves as the key for setting() and as a part of the
// test name, so it must be unique and keep to letters, digits and underscores. makeEngine calls
// apply after prepare() and before reset().
struct Setting
{
    const char* name;
    Path path;
    std::function<void (CompressorEngine&)> apply;
};

// The common base of the table: every row but idle starts from it, and the other rows change
// single controls after the call, so the order inside their lambdas matters. The second argument
// of setRatio is 1.4 / 4.0 - 0.2 = 0.15. The crest and the makeup gain are written straight into
// the engine's members instead of through setters.
void compressing (CompressorEngine& e)
{
    e.setThreshold (-30.0);
    e.setSoftKnee (6.0);
    e.setRatio (4.0, 1.4 / 4.0 - 0.2);
    internals (e).detector.peakCrest = 3.0;
    e.setAttack (5.0);
    e.setReleasePeak (80.0);
    e.setReleaseRms (150.0);
    e.setKeyHighPass (80.0, 2.0);
    internals (e).makeupGain = 2.0;
}

// The parameterized cases and the tests keep pointers to these rows, so the table has to live as
// long as the program. It holds 11 stereo rows, 2 mono rows and 1 sumDiff row; a row added here
// joins the oracle test by itself, at each rate and quality.
const Setting settings[] = {
    { "idle", Path::stereo, [] (CompressorEngine& e) { e.setRatio (4.0, 1.4 / 4.0 - 0.2); } },
    { "compressing", Path::stereo, compressing },
    { "fastAttack",
      Path::stereo,
      [] (CompressorEngine& e)
      {
          compressing (e);
          e.setAttack (0.5);
      } },
    { "inertia1",
      Path::stereo,
      [] (CompressorEngine& e)
      {
          compressing (e);
          internals (e).detector.inertiaMode = 1;
      } },
    { "inertia2",
      Path::stereo,
      [] (CompressorEngine& e)
      {
          compressing (e);
          internals (e).detector.inertiaMode = 2;
      } },
    { "maxGR",
      Path::stereo,
      [] (CompressorEngine& e)
      {
          compressing (e);
          internals (e).detector.maxGainReductionOn = true;
          e.setMaxGainReduction (4.0);
      } },
    { "fdr",
      Path::stereo,
      [] (CompressorEngine& e)
      {
          compressing (e);
          e.setFdr (true, 4, 1000.0, 0.6);
      } },
    { "externalKey",
      Path::stereo,
      [] (CompressorEngine& e)
      {
          compressing (e);
          internals (e).externalKey = true;
      } },
    { "externalMonoKey",
      Path::stereo,
      [] (CompressorEngine& e)
      {
          compressing (e);
          internals (e).externalKey = true;
          internals (e).sidechainMono = true;
      } },
    { "yinYangDeltaMix",
      Path::stereo,
      [] (CompressorEngine& e)
      {
          compressing (e);
          internals (e).detector.yinActive = internals (e).detector.yangActive = true;
          internals (e).delta = true;
          internals (e).dryMixMode = 1;
          internals (e).dryWet = 0.3;
      } },
    { "bypassMix",
      Path::stereo,
      [] (CompressorEngine& e)
      {
          compressing (e);
          e.setDryMix (0.5);
          e.setBypass (true);
      } },
    { "mono", Path::mono, compressing },
    { "monoFdrKey",
      Path::mono,
      [] (CompressorEngine& e)
      {
          compressing (e);
          e.setFdr (true, 0, 300.0, -0.5);
          internals (e).externalKey = true;
      } },
    { "sumDiff",
      Path::sumDiff,
      [] (CompressorEngine& e)
      {
          compressing (e);
          e.setAttack (0.2);
      } },
};

// A linear search by name. It returns null for an unknown name and the tests use the result
// without a check, so a row must not be renamed without changing the tests that ask for it.
const Setting* setting (const std::string& name)
{
    for (const auto& s : settings)
        if (name == s.name)
            return &s;
    return nullptr;
}

// The result of one run. a and b hold one value per frame; meters holds the readings one after
// another, seven values each, so a full run at 48 kHz has 375 * 7 = 2625 of them.
struct Outputs
{
    std::vector<double> a, b;
    std::vector<double> meters; // after every block of 32
};

// Both run functions store the values in this order, so an index into meters can be traced back. A
// first difference at 16 means reading 16 / 7 = 2, the third one, and value 16 % 7 = 2, which is
// rmsGainMeter.
std::vector<double> meterValues (const CompressorEngine& e)
{
    return { internals (e).fdrGainMeter.value,   internals (e).peakGainMeter.value, internals (e).rmsGainMeter.value,
             internals (e).peakLevelMeter.value, internals (e).rmsLevelMeter.value, internals (e).loudnessRatio,
             internals (e).fdrGainRatio };
}

std::unique_ptr<CompressorEngine> makeEngine (double rate, int quality, bool advanced, const Setting& s)
{
    auto e = std::make_unique<CompressorEngine>();
    // Written directly before prepare(), so the engine starts on this quality. The tests that want
    // a switch with its warm-up and ramp call setQuality() on a prepared engine instead.
    internals (*e).quality = quality;
    e->prepare (rate);
    internals (*e).detector.stereoLinkAdvanced = advanced;
    s.apply (*e);
    // Comes after the settings so that their glides land on the targets and the run starts from a
    // settled state. Two engines made with the same arguments therefore begin alike, which each
    // comparison depends on.
    e->reset();
    return e;
}

// Called before the frame at every multiple of 32 (the ticks) or block start (the blocks), to
// change controls between blocks.
using BlockStart = std::function<void (size_t frame, CompressorEngine&)>;

// The ticks, one per frame, as the processor called them.
Outputs runTicks (CompressorEngine& e, const Input& in, Path path, const BlockStart& atBlockStart = {})
{
    Outputs out;
    const size_t n = in.left.size();
    out.a.resize (n);
    out.b.resize (n);
    // pass is the companion of the mono path. It lives outside the loop because each frame gets
    // the value that the frame before left in it, starting from 0.
    double pass = 0.0, g;
    for (size_t i = 0; i < n; ++i)
    {
        if (atBlockStart && i % 32 == 0)
            atBlockStart (i, e);
        const bool doubled = e.runsAtDoubledRate(); // a quality switch may change it between frames
        double l = in.left[i], r = in.right[i];
        if (path == Path::stereo)
        {
            if (doubled)
                e.processStereoOversampled (&l, &r, &g, in.keyLeft[i], in.keyRight[i]);
            else
                e.processStereo (&l, &r, &g, in.keyLeft[i], in.keyRight[i]);
        }
        else
        {
            // In the mono path the input's right channel is left out: the engine works on pass,
            // which is copied to r afterwards so that it is recorded. In sumDiff the engine
            // changes r itself, in place.
            double* companion = path == Path::mono ? &pass : &r;
            if (path == Path::mono)
                r = 0.0;
            if (doubled)
                e.processMonoOversampled (&l, companion, &g, in.keyLeft[i]);
            else
                e.processMono (&l, companion, &g, in.keyLeft[i]);
            if (path == Path::mono)
                r = pass;
        }
        out.a[i] = l;
        out.b[i] = r;
        // A reading is due after each 32nd frame and once more at the end if frames are left over.
        // At 44.1 kHz the last two readings come after frames 11008 and 11025, the same places
        // where runBlocks takes them with blocks of 32.
        if ((i + 1) % 32 == 0 || i + 1 == n)
        {
            const auto m = meterValues (e);
            out.meters.insert (out.meters.end(), m.begin(), m.end());
        }
    }
    return out;
}

// The block path over consecutive blocks of the given sizes (cycled); with `align`, a block also
// ends at every multiple of it, so that changes made there fall on the same frames for any sizes.
Outputs runBlocks (CompressorEngine& e,
                   const Input& in,
                   Path path,
                   const std::vector<int>& sizes,
                   const BlockStart& atBlockStart = {},
                   size_t align = 0)
{
    Outputs out;
    const size_t n = in.left.size();
    // The block calls work in place, so the outputs start as copies of the inputs and are
    // overwritten block by block.
    out.a = in.left;
    out.b = in.right;
    double pass = 0.0;
    size_t start = 0, nextMeter = 32;
    for (size_t k = 0; start < n; ++k)
    {
        size_t end = std::min<size_t> (start + (size_t) sizes[k % sizes.size()], n);
        // Moves the end back to the next multiple of align if the block would cross it. With sizes
        // 7, 32, 13 and align 32 the blocks end at 7, 32, 45, 52, 64: the second is cut from 32 to
        // 25 frames and the fifth from 32 to 12.
        if (align > 0)
            end = std::min (end, (start / align + 1) * align);
        const int len = (int) (end - start);
        if (atBlockStart)
            atBlockStart (start, e);
        double* a = out.a.data() + start;
        double* b = out.b.data() + start;
        if (path == Path::stereo)
            e.processBlockStereo (a, b, in.keyLeft.data() + start, in.keyRight.data() + start, len);
        else if (path == Path::sumDiff)
            e.processBlockMono (a, b, in.keyLeft.data() + start, len, false);
        else
        {
            // The block form of the carried companion: the first frame gets the value that the
            // last frame of the previous block left, as in the ticks. Without this hand-over the
            // second output would depend on where the blocks begin.
            b[0] = pass;
            e.processBlockMono (a, b, in.keyLeft.data() + start, len, true);
            pass = b[len - 1];
        }
        start += (size_t) len;
        // A reading is taken when a block ends exactly at the next due frame. Blocks of 7 without
        // align end at 28 and 35, miss 32, and nextMeter then stays at 32, so only the reading at
        // the end of the run remains. Meters can therefore be compared with the ticks only if
        // blocks end at every multiple of 32, by their size or through align.
        if (start == nextMeter || start == n)
        {
            const auto m = meterValues (e);
            out.meters.insert (out.meters.end(), m.begin(), m.end());
            nextMeter += 32;
        }
    }
    return out;
}

// First index where two runs differ bit for bit, or -1.
long firstDifference (const std::vector<double>& x, const std::vector<double>& y)
{
    // Runs of different length count as different from the start, so a missing meter reading shows
    // up as index 0 and not as -1.
    if (x.size() != y.size())
        return 0;
    // Values are compared without tolerance. NaN is unequal even to itself, so two NaNs at the
    // same index need the separate test to count as equal.
    for (size_t i = 0; i < x.size(); ++i)
        if (! (x[i] == y[i] || (std::isnan (x[i]) && std::isnan (y[i]))))
            return (long) i;
    return -1;
}

// Flush-to-zero and denormals-are-zero, as the processor runs the engine.
struct ScopedFlushToZero
{
    // The member initializer runs before the constructor body, so saved holds the control register
    // as it was and the destructor can restore it. The register belongs to the thread; a test
    // keeps this object alive while both of its engines run, so that very small values are treated
    // alike in both.
    unsigned saved = _mm_getcsr();
    ScopedFlushToZero() { _mm_setcsr (saved | 0x8040); }
    ~ScopedFlushToZero() { _mm_setcsr (saved); }
};

// One combination for the oracle test. setting points into the static table and is not owned, so
// copies of a case stay valid.
struct OracleCase
{
    int quality;
    double rate;
    bool advanced;
    const Setting* setting;
};

// Builds names such as Eco_44100_Basic_idle. The rate is cut to an integer because a decimal point
// is not allowed in a test name. The four parts together have to be unique, since GoogleTest
// rejects two cases with the same name.
std::string describe (const OracleCase& c)
{
    return std::string (qualityNames[c.quality]) + "_" + std::to_string ((int) c.rate) + "_"
           + (c.advanced ? "Advanced" : "Basic") + "_" + c.setting->name;
}

void PrintTo (const OracleCase& c, std::ostream* os) { *os << describe (c); }

std::string caseName (const testing::TestParamInfo<OracleCase>& info) { return describe (info.param); }

// Each quality and rate gets the 14 rows with the basic link and the 11 stereo rows with the
// advanced one: 4 * 3 * (14 + 11) = 300 cases.
std::vector<OracleCase> oracleCases()
{
    std::vector<OracleCase> cases;
    for (int q = 0; q < 4; ++q)
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            for (bool advanced : { false, true })
                for (const auto& s : settings)
                    if (s.path == Path::stereo || ! advanced) // the link matters to the stereo core only
                        cases.push_back ({ q, rate, advanced, &s });
    return cases;
}

class BlockOracle : public testing::TestWithParam<OracleCase>
{
};
} // namespace

TEST_P (BlockOracle, EqualsTheTicksBitForBit)
{
    const auto& c = GetParam();
    // Set before the engines are made and held to the end of the test, so that preparing,
    // resetting and both runs happen in the same floating-point mode.
    const ScopedFlushToZero ftz;
    const Input in (c.rate);
    // The engines share the input but no state. Each is run once, since a run leaves history
    // behind that would change a second one.
    auto oracle = makeEngine (c.rate, c.quality, c.advanced, *c.setting);
    auto block = makeEngine (c.rate, c.quality, c.advanced, *c.setting);

    const auto expected = runTicks (*oracle, in, c.setting->path);
    const auto actual = runBlocks (*block, in, c.setting->path, { 32 });
    EXPECT_EQ (firstDifference (expected.a, actual.a), -1);
    EXPECT_EQ (firstDifference (expected.b, actual.b), -1);
    EXPECT_EQ (firstDifference (expected.meters, actual.meters), -1);
}

// With caseName a single case can be picked by a filter, for example
// QualityRateLinkSetting/BlockOracle.EqualsTheTicksBitForBit/Live_48000_Basic_mono.
INSTANTIATE_TEST_SUITE_P (QualityRateLinkSetting, BlockOracle, testing::ValuesIn (oracleCases()), caseName);

// Here blocks of 32 are the reference instead of the ticks; the oracle test links those blocks to
// the ticks. The meters are left out because runBlocks is called without align, so blocks of 7 or
// of ragged sizes do not end at each due reading.
TEST (BlockEngine, BlockSizesDoNotChangeTheResult)
{
    const ScopedFlushToZero ftz;
    // The C++ standard fixes the sequence of mt19937, so a seed gives the same block sizes on each
    // run and platform and a failure can be repeated.
    std::mt19937 rng (7);
    std::vector<int> ragged (97);
    // The remainder is 0 to 31, so the sizes are 1 to 32: no block is empty, which would keep
    // runBlocks from moving on, and none is longer than the 32 frames used as the reference.
    for (auto& s : ragged)
        s = 1 + (int) (rng() % 32);

    for (int q = 0; q < 4; ++q)
        for (const Setting* s : { setting ("compressing"), setting ("fdr"), setting ("mono") })
        {
            SCOPED_TRACE (std::string (qualityNames[q]) + " " + s->name);
            const Input in (48000.0);
            auto reference = makeEngine (48000.0, q, true, *s);
            const auto expected = runBlocks (*reference, in, s->path, { 32 });
            for (const auto& sizes : { std::vector<int> { 1 }, std::vector<int> { 7 }, ragged })
            {
                auto e = makeEngine (48000.0, q, true, *s);
                const auto actual = runBlocks (*e, in, s->path, sizes);
                EXPECT_EQ (firstDifference (expected.a, actual.a), -1) << sizes.size();
                EXPECT_EQ (firstDifference (expected.b, actual.b), -1) << sizes.size();
            }
        }
}

TEST (BlockEngine, IdleEntryAndExitFollowTheTicks)
{
    const ScopedFlushToZero ftz;
    for (double peakCrest : { 3.0, -3.0, 16.0, -8.0 }) // both paths, RMS weighted, RMS alone, peak alone
    {
        // Built here and not in the table because it depends on peakCrest, which is captured by
        // value. The signal lies 12 dB below the threshold of 0 dB outside the burst and 6 dB
        // above it within the burst, so the detector has a reason to leave idle and to return.
        const Setting atZeroDb { "thresholdZero",
                                 Path::stereo,
                                 [peakCrest] (CompressorEngine& e)
                                 {
                                     e.setThreshold (0.0);
                                     e.setSoftKnee (1.0);
                                     e.setRatio (4.0, 1.4 / 4.0 - 0.2);
                                     e.setAttack (10.0);
                                     e.setReleasePeak (80.0);
                                     e.setReleaseRms (220.0);
                                     internals (e).detector.peakCrest = peakCrest;
                                 } };
        for (int q = 0; q < 4; ++q)
            for (double rate : { 44100.0, 96000.0 })
                for (bool advanced : { false, true })
                    for (Path path : { Path::stereo, Path::mono })
                    {
                        SCOPED_TRACE (std::string (qualityNames[q]) + " " + std::to_string ((int) rate)
                                      + (advanced ? " Advanced" : " Basic") + (path == Path::mono ? " mono" : " stereo")
                                      + " crest " + std::to_string (peakCrest));
                        const Input in = idleSequence (rate);
                        auto oracle = makeEngine (rate, q, advanced, atZeroDb);
                        auto block = makeEngine (rate, q, advanced, atZeroDb);
                        const auto expected = runTicks (*oracle, in, path);
                        const auto actual = runBlocks (*block, in, path, { 32 });
                        EXPECT_EQ (firstDifference (expected.a, actual.a), -1);
                        EXPECT_EQ (firstDifference (expected.b, actual.b), -1);
                        EXPECT_EQ (firstDifference (expected.meters, actual.meters), -1);
                    }
    }
}

// Both bypass crossfades, switched between blocks (the host's every 11 blocks, so that it turns
// back mid-crossfade at 48 kHz and above; the internal one every 29), follow the ticks bit for bit;
// a crossfade reaches its end exactly.
TEST (BlockEngine, BypassCrossfadesFollowTheTicks)
{
    const ScopedFlushToZero ftz;
    // Keeps no state of its own: each toggle reads the current value from the engine, so the same
    // lambda can drive both engines. At block 0 both switches flip at once, and they meet again at
    // block 11 * 29 = 319, within the 375 blocks of the 48 kHz run. Host bypass flips each 352
    // frames, about 7.3 ms at 48 kHz and 3.7 ms at 96 kHz.
    const auto toggle = [] (size_t frame, CompressorEngine& e)
    {
        const size_t block = frame / 32;
        if (block % 11 == 0)
            e.setHostBypass (! e.hostBypassed());
        if (block % 29 == 0)
            e.setBypass (! e.settings().bypass);
    };
    for (int q = 0; q < 4; ++q)
        for (double rate : { 48000.0, 96000.0 })
            for (const Setting* s : { setting ("compressing"),
                                      setting ("yinYangDeltaMix"),
                                      setting ("mono"),
                                      setting ("monoFdrKey"),
                                      setting ("sumDiff") })
            {
                SCOPED_TRACE (std::string (qualityNames[q]) + " " + std::to_string ((int) rate) + " " + s->name);
                const Input in (rate);
                auto oracle = makeEngine (rate, q, false, *s);
                auto block = makeEngine (rate, q, false, *s);
                // The ramp is a whole number of frames, the duration times the rate rounded to the
                // nearest; the toggle intervals above are chosen relative to this length.
                EXPECT_EQ (block->bypassRampFrames(), (int) (CompressorEngine::bypassRampSeconds * rate + 0.5));
                const auto expected = runTicks (*oracle, in, s->path, toggle);
                const auto actual = runBlocks (*block, in, s->path, { 32 }, toggle);
                EXPECT_EQ (firstDifference (expected.a, actual.a), -1);
                EXPECT_EQ (firstDifference (expected.b, actual.b), -1);
                EXPECT_EQ (firstDifference (expected.meters, actual.meters), -1);
            }
}

// Quality switches between blocks follow the ticks bit for bit, the chain's restart falling
// inside a block: a switch, a change of target before the restart, a switch during the warm-up,
// one back to the running quality mid-ramp, and host bypass across a switch.
TEST (BlockEngine, QualitySwitchesFollowTheTicks)
{
    const ScopedFlushToZero ftz;
    for (int q = 0; q < 4; ++q)
    {
        // The targets are relative to q, so each starting quality meets real changes. For q = 2
        // they are 3 at block 10, 0 at 14, 1 at 45, 2 at 100, 3 at 106 and 2 again at 112. The
        // last request always returns to q, which is checked after the run.
        const auto schedule = [q] (size_t frame, CompressorEngine& e)
        {
            switch (frame / 32)
            {
                case 10:
                    e.setQuality ((q + 1) % 4);
                    break;
                case 14:
                    e.setQuality ((q + 2) % 4);
                    break;
                case 45:
                    e.setQuality ((q + 3) % 4);
                    break;
                case 90:
                    e.setHostBypass (true);
                    break;
                case 100:
                    e.setQuality (q);
                    break;
                case 106:
                    e.setQuality ((q + 1) % 4);
                    break;
                case 112:
                    e.setQuality (q);
                    break;
                case 150:
                    e.setHostBypass (false);
                    break;
                default:
                    break;
            }
        };
        for (double rate : { 48000.0, 96000.0 })
            for (const Setting* s : { setting ("compressing"),
                                      setting ("yinYangDeltaMix"),
                                      setting ("mono"),
                                      setting ("monoFdrKey"),
                                      setting ("sumDiff") })
            {
                SCOPED_TRACE (std::string (qualityNames[q]) + " " + std::to_string ((int) rate) + " " + s->name);
                const Input in (rate);
                auto oracle = makeEngine (rate, q, false, *s);
                // Both engines get this call, so host bypass is off until block 90 and the
                // schedule's call there is a real change.
                oracle->setHostBypass (false);
                const auto expected = runTicks (*oracle, in, s->path, schedule);
                // Shows that the run was long enough for the last switch to finish. At 48 kHz
                // there are 263 blocks after block 112, about 175 ms. If a switch were still under
                // way, its end would not have been compared.
                EXPECT_FALSE (oracle->switchingQuality());
                EXPECT_EQ (oracle->qualityMode(), q);
                // With blocks of 16 the schedule is called twice for one case: frames 320 and 336
                // both divide to 10. The second call asks for the same value again, and the run
                // has to match the ticks all the same, so a repeated request must not start the
                // switch anew.
                for (int size : { 32, 16 })
                {
                    SCOPED_TRACE (size);
                    auto block = makeEngine (rate, q, false, *s);
                    block->setHostBypass (false);
                    const auto actual = runBlocks (*block, in, s->path, { size }, schedule);
                    EXPECT_EQ (firstDifference (expected.a, actual.a), -1);
                    EXPECT_EQ (firstDifference (expected.b, actual.b), -1);
                    EXPECT_EQ (firstDifference (expected.meters, actual.meters), -1);
                }
            }
    }
}

// Restarts on the running quality follow the ticks bit for bit, the restart falling inside a
// block: one alone, one dropped before it runs, one asked for during a quality switch (the
// companion joins the bridge over its own ramp), one with a quality switch, one under host
// bypass, and the dry history remapped at a block start while the bridge plays it; keyed by the
// input or by an external key (whose longer history primes the detector at the host rate); the
// ratio and the quality changed while the detector catches up with the history after a restart,
// the FDR's band changed while a bridge plays, and blocks of ragged sizes.
TEST (BlockEngine, RestartsFollowTheTicks)
{
    const ScopedFlushToZero ftz;
    for (int q = 0; q < 4; ++q)
    {
        const auto schedule = [q] (size_t frame, CompressorEngine& e)
        {
            // Some runs here start blocks at frames such as 336, which also divides to 10. Without
            // this test they would ask for a second restart where the ticks ask once, and the two
            // runs would no longer be comparable.
            if (frame % 32 != 0)
                return;
            switch (frame / 32)
            {
                case 10:
                    EngineTestAccess::requestRestart (e);
                    break;
                case 12: // the FDR's band while the bridge plays (a program)
                    e.setFdr (true, 3, 1500.0, -0.69);
                    break;
                case 18:
                    EngineTestAccess::remapDryHistory (e, 0.5, 0.5, 0.5, -0.5);
                    break;
                case 28: // while the detector catches up after the restart (48 kHz, then 96 kHz)
                case 44:
                    // In both cases the second argument is 1 - 1 / ratio: 0.5 for a ratio of 2 and
                    // 0.875 for a ratio of 8. The two cases share one statement, so the block
                    // number is looked at again to tell them apart.
                    e.setRatio (frame / 32 == 28 ? 2.0 : 8.0, frame / 32 == 28 ? 0.5 : 0.875);
                    break;
                case 29: // another quality while it catches up (48 kHz), and back (96 kHz)
                    e.setQuality ((q + 2) % 4);
                    break;
                case 42:
                    e.setQuality (q);
                    break;
                case 50:
                    EngineTestAccess::requestRestart (e);
                    break;
                case 52:
                    // Two blocks, 64 frames, after the request of block 50. The comparison holds
                    // only if both paths still have that restart pending here and both drop it.
                    EngineTestAccess::cancelRestart (e);
                    break;
                case 80:
                    e.setQuality ((q + 1) % 4);
                    break;
                case 82:
                    EngineTestAccess::requestRestart (e);
                    break;
                case 86: // and during a quality switch's warm-up
                    e.setFdr (true, 2, 800.0, 1.0);
                    break;
                case 130:
                    // Quality and restart are asked for in the same block, in contrast to blocks
                    // 80 and 82, where the restart comes 64 frames after the switch. This call
                    // also brings the engine back to the quality it was made with.
                    e.setQuality (q);
                    EngineTestAccess::requestRestart (e);
                    break;
                case 170:
                    e.setHostBypass (true);
                    EngineTestAccess::requestRestart (e);
                    break;
                case 200:
                    e.setHostBypass (false);
                    break;
                default:
                    break;
            }
        };
        for (double rate : { 48000.0, 96000.0 })
            for (const Setting* s : { setting ("compressing"),
                                      setting ("yinYangDeltaMix"),
                                      setting ("mono"),
                                      setting ("sumDiff"),
                                      setting ("externalKey"),
                                      setting ("monoFdrKey") })
            {
                SCOPED_TRACE (std::string (qualityNames[q]) + " " + std::to_string ((int) rate) + " " + s->name);
                const Input in (rate);
                auto oracle = makeEngine (rate, q, false, *s);
                oracle->setHostBypass (false);
                const auto expected = runTicks (*oracle, in, s->path, schedule);
                // These two checks make sure that the schedule ran out within the input: a switch
                // or restart still open at the end would mean that its last part was not compared.
                EXPECT_FALSE (oracle->switchingQuality());
                EXPECT_FALSE (EngineTestAccess::restartPending (*oracle));
                for (const std::vector<int>& sizes : { std::vector<int> { 32 }, { 16 }, { 7, 32, 13 } })
                {
                    SCOPED_TRACE (sizes.size() == 1 ? std::to_string (sizes[0]) : "ragged");
                    auto block = makeEngine (rate, q, false, *s);
                    block->setHostBypass (false);
                    // The align of 32 makes each multiple of 32 a block start for any list of
                    // sizes. The schedule acts at those frames only, so without it the list 7, 32,
                    // 13 would skip controls that the ticks change, and meter readings would be
                    // missing.
                    const auto actual = runBlocks (*block, in, s->path, sizes, schedule, 32);
                    EXPECT_EQ (firstDifference (expected.a, actual.a), -1);
                    EXPECT_EQ (firstDifference (expected.b, actual.b), -1);
                    EXPECT_EQ (firstDifference (expected.meters, actual.meters), -1);
                }
            }
    }
}

// The output's controls changed between blocks, some again while they glide (a gain, delta back
// off, the FDR's amount across zero, its band while its exponent glides and again while the old
// band fades out, bypass back on after Out Gain moved under it, a quality switch whose bridge
// plays while gains glide): the blocks follow the ticks bit for bit, and
// blocks of 1, 7 and ragged sizes give the same output as 32.
TEST (BlockEngine, OutputGlidesFollowTheTicks)
{
    const ScopedFlushToZero ftz;
    const auto schedule = [] (size_t frame, CompressorEngine& e)
    {
        if (frame % 32 != 0)
            return;
        switch (frame / 32)
        {
            case 10:
                e.setMakeup (1.5);
                break;
            case 12:
                e.setOutGain (0.7);
                // Picks a target that differs from the running quality for each start: 1 becomes
                // 2, and 0, 2 and 3 become 1. A fixed target would be no switch at all for one of
                // the four.
                e.setQuality (e.qualityMode() == 1 ? 2 : 1);
                break;
            case 30:
                e.setDelta (true);
                break;
            case 33:
                e.setDelta (false);
                e.setMakeup (1.0);
                break;
            case 50:
                e.setDryWet (0.4);
                e.setDryMixMode (1);
                break;
            case 60:
                e.setDryMix (0.3);
                break;
            case 72:
                e.setDryMixMode (0);
                break;
            case 90:
                e.setFdr (true, 2, 1000.0, -0.6);
                break;
            case 95:
                // Five blocks after the amount was sent to -0.6, which is 160 frames or about 3.3
                // ms at 48 kHz, so the new target of the opposite sign arrives soon after the
                // first.
                e.setFdr (true, 2, 1000.0, 0.5);
                break;
            case 110:
                e.setRatio (2.0, 0.5);
                break;
            case 112:
                e.setFdr (true, 4, 400.0, 0.5);
                break;
            case 116:
                e.setFdr (true, 0, 2500.0, -0.3);
                break;
            case 125:
                e.setFdr (false, 2, 1000.0, 0.5);
                break;
            case 140:
                e.setBypass (true);
                break;
            case 160:
                // Changed while bypass is on. The switch back at block 170 and the new bypass at
                // 176 then have to deal with an output gain other than the one of block 140.
                e.setOutGain (0.4);
                break;
            case 170:
                e.setBypass (false);
                break;
            case 176:
                e.setBypass (true);
                e.setDelta (true);
                break;
            case 200:
                e.setBypass (false);
                break;
            default:
                break;
        }
    };
    std::mt19937 rng (11);
    std::vector<int> ragged (61);
    for (auto& size : ragged)
        size = 1 + (int) (rng() % 32);

    for (int q = 0; q < 4; ++q)
        for (double rate : { 48000.0, 96000.0 })
            for (const Setting* s : { setting ("compressing"), setting ("mono"), setting ("sumDiff") })
            {
                SCOPED_TRACE (std::string (qualityNames[q]) + " " + std::to_string ((int) rate) + " " + s->name);
                const Input in (rate);
                auto oracle = makeEngine (rate, q, false, *s);
                const auto expected = runTicks (*oracle, in, s->path, schedule);
                for (const auto& sizes :
                     { std::vector<int> { 32 }, std::vector<int> { 1 }, std::vector<int> { 7 }, ragged })
                {
                    SCOPED_TRACE (sizes.size() == 1 ? sizes[0] : 0);
                    auto block = makeEngine (rate, q, false, *s);
                    const auto actual = runBlocks (*block, in, s->path, sizes, schedule, 32);
                    EXPECT_EQ (firstDifference (expected.a, actual.a), -1);
                    EXPECT_EQ (firstDifference (expected.b, actual.b), -1);
                    // Meters are part of the comparison for blocks of 32; for the other sizes this
                    // test looks at the two outputs.
                    if (sizes[0] == 32)
                    {
                        EXPECT_EQ (firstDifference (expected.meters, actual.meters), -1);
                    }
                }
            }
}

// A reset lands every glide on its target: controls changed while audio ran and reset mid-glide
// give the output of an engine that had them from the start; right after a reset a change takes
// effect at once.
TEST (BlockEngine, AResetLandsEveryGlide)
{
    const ScopedFlushToZero ftz;
    const Input in (48000.0);
    // Applied to both engines, but at different moments: to the fresh one before any audio, to the
    // other after a full run, where the same calls start glides.
    const auto change = [] (CompressorEngine& e)
    {
        e.setMakeup (1.5);
        e.setOutGain (0.5);
        e.setDryMix (0.25);
        e.setDelta (true);
        e.setFdr (true, 0, 300.0, -0.5);
    };
    for (int q = 0; q < 4; ++q)
    {
        SCOPED_TRACE (qualityNames[q]);
        // The reference: the controls are set after the reset in makeEngine and before the first
        // frame, so there is nothing to glide from.
        auto fresh = makeEngine (48000.0, q, false, *setting ("compressing"));
        change (*fresh);
        const auto expected = runBlocks (*fresh, in, Path::stereo, { 32 });

        auto moved = makeEngine (48000.0, q, false, *setting ("compressing"));
        runBlocks (*moved, in, Path::stereo, { 32 });
        change (*moved);
        // The rate given here sets only the length of the signal; the engine keeps running at 48
        // kHz, so 250 frames are about 5.2 ms.
        const Input shortInput (1000.0); // 250 frames: mid-glide
        runBlocks (*moved, shortInput, Path::stereo, { 32 });
        // The output afterwards must equal that of an engine that has played nothing, so the reset
        // has to clear the audio history of the two earlier runs as well as end the glides.
        moved->reset();
        const auto actual = runBlocks (*moved, in, Path::stereo, { 32 });
        EXPECT_EQ (firstDifference (expected.a, actual.a), -1);
        EXPECT_EQ (firstDifference (expected.b, actual.b), -1);
    }
}

// Attack changes between blocks, into the fast-attack range, within it and out again: the
// cutoff-driven smoothers take over from the coefficient form identically in both paths.
TEST (BlockEngine, AttackChangesAcrossTheFastRangeFollowTheTicks)
{
    const ScopedFlushToZero ftz;
    const double attacks[] = { 10.0, 0.5, 0.02, 1.2, 0.9, 30.0 };
    const auto schedule = [&attacks] (size_t frame, CompressorEngine& e)
    {
        // Acts on each seventh block, 224 frames or about 4.7 ms. The 12000 frames hold 54 such
        // points, so the list of 6 attacks is gone through 9 times, starting with 10.0 at frame 0.
        // The step from the last entry back to the first, 30.0 to 10.0, occurs too.
        if (frame % (32 * 7) == 0)
            e.setAttack (attacks[(frame / (32 * 7)) % 6]);
    };
    for (int q : { 0, 1, 3 })
        for (bool advanced : { false, true })
            for (const Setting* s : { setting ("compressing"), setting ("mono") })
            {
                // The link mode matters to the stereo core only, so a mono run with the advanced
                // link would repeat the basic one.
                if (advanced && s->path != Path::stereo)
                    continue;
                SCOPED_TRACE (std::string (qualityNames[q]) + (advanced ? " Advanced " : " Basic ") + s->name);
                const Input in (48000.0);
                auto oracle = makeEngine (48000.0, q, advanced, *s);
                auto block = makeEngine (48000.0, q, advanced, *s);
                const auto expected = runTicks (*oracle, in, s->path, schedule);
                const auto actual = runBlocks (*block, in, s->path, { 32 }, schedule);
                EXPECT_EQ (firstDifference (expected.a, actual.a), -1);
                EXPECT_EQ (firstDifference (expected.b, actual.b), -1);
                EXPECT_EQ (firstDifference (expected.meters, actual.meters), -1);
            }
}

// Changes of the gain computer crossfade over the output ramp in the detector: at a slow and a fast
// attack, one alone, several in one block, one arriving while another crossfades (it waits for
// that one's end), attack flips into and out of the fast range mid-crossfade, and the key's
// conditioning and the stereo core switched; blocks of 1, 7, 32 and ragged sizes follow the ticks
// bit for bit, meters included.
TEST (BlockEngine, GainComputerChangesFollowTheTicks)
{
    const ScopedFlushToZero ftz;
    const auto schedule = [] (size_t frame, CompressorEngine& e)
    {
        if (frame % 32 != 0)
            return;
        switch (frame / 32)
        {
            case 8:
                e.setThreshold (-40.0);
                break;
            case 30:
                e.setAttack (0.02);
                break;
            case 45:
                // The three calls of this block belong together, and the crest change follows two
                // blocks later, 64 frames or about 1.3 ms at 48 kHz, to arrive while they still
                // crossfade. Moving block 47 further away would turn it into a change on its own.
                e.setThreshold (-25.0);
                e.setRatio (7.0, 0.0);
                e.setSoftKnee (0.0);
                break;
            case 47:
                e.setPeakCrest (-2.0);
                break;
            case 49:
                // The attack leaves the fast range here and enters it again two blocks later,
                // close behind the changes of blocks 45 and 47, so that the flips fall into
                // running crossfades.
                e.setAttack (10.0);
                break;
            case 51:
                e.setAttack (0.05);
                e.setMaxGainReduction (6.0);
                e.setMaxGainReductionOn (true);
                break;
            case 80:
                e.setReleasePeak (5.0);
                e.setReleaseRms (300.0);
                break;
            case 81:
                e.setThreshold (-10.0);
                e.setPeakCrest (16.0);
                break;
            case 120:
                e.setInertia (1);
                e.setThreshold (-35.0);
                break;
            case 140:
                e.setPeakCrest (-6.0);
                e.setAttack (30.0);
                break;
            case 170:
                e.setYin (true);
                e.setAttack (0.02);
                break;
            case 200:
                e.setYang (true);
                // Flips the mode instead of setting it, because the engines start with either
                // value and a fixed one would be no change for half of them. Block 260 flips it
                // back. That block starts at frame 8320, so even the shortest run, with 11025
                // frames, gets there.
                e.setStereoLinkAdvanced (! internals (e).detector.stereoLinkAdvanced);
                break;
            case 202:
                e.setThreshold (-30.0);
                break;
            case 260:
                e.setYin (false);
                e.setStereoLinkAdvanced (! internals (e).detector.stereoLinkAdvanced);
                break;
            default:
                break;
        }
    };
    std::mt19937 rng (13);
    std::vector<int> ragged (53);
    for (auto& size : ragged)
        size = 1 + (int) (rng() % 32);

    for (int q = 0; q < 4; ++q)
        for (double rate : { 44100.0, 48000.0, 96000.0 }) // at 44.1 kHz crossfades end inside blocks
            for (bool advanced : { false, true })
                for (const Setting* s : { setting ("compressing"), setting ("mono"), setting ("sumDiff") })
                {
                    if (advanced && s->path != Path::stereo)
                        continue;
                    SCOPED_TRACE (std::string (qualityNames[q]) + " " + std::to_string ((int) rate)
                                  + (advanced ? " Advanced " : " Basic ") + s->name);
                    const Input in (rate);
                    auto oracle = makeEngine (rate, q, advanced, *s);
                    const auto expected = runTicks (*oracle, in, s->path, schedule);
                    for (const auto& sizes :
                         { std::vector<int> { 32 }, std::vector<int> { 1 }, std::vector<int> { 7 }, ragged })
                    {
                        // Shows the block size for the three fixed lists and 0 for the ragged one,
                        // which has no single size to name.
                        SCOPED_TRACE (sizes.size() == 1 ? sizes[0] : 0);
                        auto block = makeEngine (rate, q, advanced, *s);
                        // The meters can be compared for any list of sizes because align makes a
                        // block end at each multiple of 32, where a reading is due.
                        const auto actual = runBlocks (*block, in, s->path, sizes, schedule, 32);
                        EXPECT_EQ (firstDifference (expected.a, actual.a), -1);
                        EXPECT_EQ (firstDifference (expected.b, actual.b), -1);
                        EXPECT_EQ (firstDifference (expected.meters, actual.meters), -1);
                    }
                }
}

// Changes of the key path crossfade from a departing copy of it: one alone, two in one block, one
// arriving while another crossfades (it waits for that one's end), a quality switch while one
// crossfades (it ends at the restart), with the key from the main input and from the side chain;
// blocks of 1, 7, 32 and ragged sizes follow the ticks bit for bit, meters included.
TEST (BlockEngine, KeyPathChangesFollowTheTicks)
{
    const ScopedFlushToZero ftz;
    const auto schedule = [] (size_t frame, CompressorEngine& e)
    {
        if (frame % 32 != 0)
            return;
        switch (frame / 32)
        {
            case 8:
                e.setKeyHighPass (500.0, 4.0);
                break;
            case 12:
                e.setKeyStereoDiff (1.0);
                break;
            case 30:
                e.setKeyBalance (0.2);
                e.setKeyHighPass (40.0, 1.0);
                break;
            case 58:
                // Followed two blocks later by the quality switch. The distance has to stay short:
                // the switch is meant to find this filter change still crossfading.
                e.setKeyHighPass (200.0, 8.0);
                break;
            case 60:
                // Moves two steps on, so 0 and 2 change places, as do 1 and 3; the target thus
                // differs from the running quality for every start. Unlike in the quality test the
                // engine is not brought back, and the key changes of block 100 come after the
                // switch.
                e.setQuality ((e.qualityMode() + 2) % 4);
                break;
            case 100:
                // Two controls in one block again, this time 40 blocks after the quality switch,
                // so the key path is also changed on the new quality.
                e.setKeyStereoDiff (0.3);
                e.setKeyBalance (0.9);
                break;
            default:
                break;
        }
    };
    std::mt19937 rng (17);
    std::vector<int> ragged (53);
    for (auto& size : ragged)
        size = 1 + (int) (rng() % 32);

    for (int q = 0; q < 4; ++q)
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            for (bool advanced : { false, true })
                for (const Setting* s :
                     { setting ("fastAttack"), setting ("externalKey"), setting ("mono"), setting ("sumDiff") })
                {
                    if (advanced && s->path != Path::stereo)
                        continue;
                    SCOPED_TRACE (std::string (qualityNames[q]) + " " + std::to_string ((int) rate)
                                  + (advanced ? " Advanced " : " Basic ") + s->name);
                    const Input in (rate);
                    auto oracle = makeEngine (rate, q, advanced, *s);
                    const auto expected = runTicks (*oracle, in, s->path, schedule);
                    for (const auto& sizes :
                         { std::vector<int> { 32 }, std::vector<int> { 1 }, std::vector<int> { 7 }, ragged })
                    {
                        SCOPED_TRACE (sizes.size() == 1 ? sizes[0] : 0);
                        auto block = makeEngine (rate, q, advanced, *s);
                        const auto actual = runBlocks (*block, in, s->path, sizes, schedule, 32);
                        EXPECT_EQ (firstDifference (expected.a, actual.a), -1);
                        EXPECT_EQ (firstDifference (expected.b, actual.b), -1);
                        EXPECT_EQ (firstDifference (expected.meters, actual.meters), -1);
                    }
                }
}

// Runs the same blocks with each kernel set the machine offers and compares with the SSE2 run.
// Exact equality is required, so a faster kernel has to add and round in a way that gives the same
// bits and not just a close result.
TEST (BlockEngine, EveryKernelSetGivesTheSameOutput)
{
    const ScopedFlushToZero ftz;
    const Input in (44100.0);
    for (int q = 0; q < 4; ++q)
        for (const Setting* s : { setting ("compressing"), setting ("externalKey"), setting ("mono") })
        {
            SCOPED_TRACE (std::string (qualityNames[q]) + " " + s->name);
            auto reference = makeEngine (44100.0, q, true, *s);
            reference->setKernelSet (KernelSet::sse2);
            // Makes sure that the engine took the set it was given. If it had kept another one,
            // the comparison below could be between two runs of the same kernels.
            ASSERT_EQ (reference->kernelSet(), KernelSet::sse2);
            // Alternates blocks of 32 and 7 frames, so the kernels get full blocks as well as
            // short, odd ones that start at shifting positions.
            const auto expected = runBlocks (*reference, in, s->path, { 32, 7 });
            for (KernelSet set : { KernelSet::avx2, KernelSet::avx512 })
            {
                // A set that the processor lacks must not be run, so it is skipped. On a machine
                // without AVX2 and AVX-512 the reference run is the only one.
                if (! FirKernels::available (set))
                    continue;
                auto e = makeEngine (44100.0, q, true, *s);
                e->setKernelSet (set);
                ASSERT_EQ (e->kernelSet(), set);
                const auto actual = runBlocks (*e, in, s->path, { 32, 7 });
                EXPECT_EQ (firstDifference (expected.a, actual.a), -1);
                EXPECT_EQ (firstDifference (expected.b, actual.b), -1);
            }
        }
}

namespace
{
// The reference for the settings struct: every control through its own setter, in the order the
// processor applied its parameters.
void applyBySetters (CompressorEngine& e, const CompressorEngine::Settings& s)
{
    // The 26 calls cover the 31 fields listed in fieldsOf; setRatio and setKeyHighPass take two
    // each and setFdr four. A new field in the struct needs a call here too, or the reference
    // would keep the old value for it.
    e.setThreshold (s.thresholdDb);
    e.setPeakCrest (s.peakCrestDb);
    e.setSoftKnee (s.softKneeDb);
    e.setMaxGainReduction (s.maxGainReductionDb);
    e.setMaxGainReductionOn (s.maxGainReductionOn);
    e.setRatio (s.ratio, s.slope);
    e.setAttack (s.attackMs);
    e.setReleasePeak (s.releasePeakMs);
    e.setReleaseRms (s.releaseRmsMs);
    e.setInertia (s.inertia);
    e.setMakeup (s.makeupGain);
    e.setDryMix (s.dryMixGain);
    e.setDryWet (s.dryWet);
    e.setDryMixMode (s.dryMixMode);
    e.setOutGain (s.outGain);
    e.setKeyHighPass (s.keyHPFrequency, s.keyHPSlopeGain);
    e.setKeyStereoDiff (s.keyStereoDiff);
    e.setStereoLinkAdvanced (s.stereoLinkAdvanced);
    e.setKeyBalance (s.keyBalance);
    e.setFdr (s.fdrActive, s.fdrType, s.fdrFrequency, s.fdrAmount);
    e.setYin (s.yin);
    e.setYang (s.yang);
    e.setDelta (s.delta);
    // Has to come after setOutGain. Switching bypass on captures the output gain of that moment,
    // so in the reverse order the bypassed row would keep the gain from before instead of 0.5.
    e.setBypass (s.bypass);
    e.setExternalKey (s.externalKey);
    e.setSidechainMono (s.sidechainMono);
}

// The struct form of the compressing row, with the same threshold, knee, ratio, times, crest and
// makeup gain. It differs in the key filter's frequency and in the advanced link. Fields not named
// here keep the defaults of the struct.
CompressorEngine::Settings compressingSettings()
{
    CompressorEngine::Settings s;
    s.thresholdDb = -30.0;
    s.peakCrestDb = 3.0;
    s.softKneeDb = 6.0;
    s.ratio = 4.0;
    s.slope = 1.4 / 4.0 - 0.2;
    s.attackMs = 5.0;
    s.releasePeakMs = 80.0;
    s.releaseRmsMs = 150.0;
    s.makeupGain = 2.0;
    s.keyHPFrequency = 123.4; // not a float: the engine rounds it
    s.keyHPSlopeGain = 2.0;
    s.stereoLinkAdvanced = true;
    return s;
}

// Copies the fields into a tuple so that two settings can be compared with ==. The list is kept by
// hand: a field that is missing here would be left out of the comparison without any message.
auto fieldsOf (const CompressorEngine::Settings& s)
{
    return std::make_tuple (s.thresholdDb,
                            s.peakCrestDb,
                            s.softKneeDb,
                            s.maxGainReductionDb,
                            s.maxGainReductionOn,
                            s.ratio,
                            s.slope,
                            s.attackMs,
                            s.releasePeakMs,
                            s.releaseRmsMs,
                            s.inertia,
                            s.makeupGain,
                            s.dryMixGain,
                            s.dryWet,
                            s.dryMixMode,
                            s.outGain,
                            s.keyHPFrequency,
                            s.keyHPSlopeGain,
                            s.keyStereoDiff,
                            s.stereoLinkAdvanced,
                            s.keyBalance,
                            s.fdrActive,
                            s.fdrType,
                            s.fdrFrequency,
                            s.fdrAmount,
                            s.yin,
                            s.yang,
                            s.delta,
                            s.bypass,
                            s.externalKey,
                            s.sidechainMono);
}
} // namespace

// One call with the struct equals the setters, from a fresh engine and from one that already
// runs other settings: the same recorded settings and bit-identical outputs and meters.
TEST (EngineSettings, ApplyingTheStructEqualsTheSetters)
{
    const ScopedFlushToZero ftz;
    using Settings = CompressorEngine::Settings;
    // change edits a copy of compressingSettings() in place, so a row lists what differs from it.
    // The defaults row replaces the whole struct, and the compressing row leaves it as it is.
    struct Row
    {
        const char* name;
        Path path;
        std::function<void (Settings&)> change;
    };
    const Row rows[] = {
        { "defaults", Path::stereo, [] (Settings& s) { s = Settings {}; } },
        { "compressing", Path::stereo, [] (Settings&) {} },
        { "maxGrInertiaBalance",
          Path::stereo,
          [] (Settings& s)
          {
              s.maxGainReductionOn = true;
              s.maxGainReductionDb = 4.0;
              s.inertia = 2;
              s.keyBalance = 0.3;
              s.keyStereoDiff = 0.4;
          } },
        { "fdrMixOutput",
          Path::stereo,
          [] (Settings& s)
          {
              s.fdrActive = true;
              s.fdrType = 4;
              s.fdrFrequency = 1000.0;
              s.fdrAmount = 0.6;
              s.dryMixGain = 0.5;
              s.dryWet = 0.3;
              s.dryMixMode = 1;
              s.outGain = 0.7;
              s.yin = s.yang = s.delta = true;
          } },
        { "bypassed", Path::stereo, [] (Settings& s) { s.outGain = 0.5, s.bypass = true; } },
        { "externalMonoKey",
          Path::mono,
          [] (Settings& s)
          {
              s.externalKey = s.sidechainMono = true;
              s.fdrActive = true;
              s.fdrFrequency = 300.0;
              s.fdrAmount = -0.5;
          } },
    };
    const Input in (48000.0);
    for (int q = 0; q < 4; ++q)
        for (const Row& row : rows)
            for (bool fromOther : { false, true })
            {
                SCOPED_TRACE (std::string (qualityNames[q]) + " " + row.name + (fromOther ? " after others" : ""));
                Settings s = compressingSettings();
                row.change (s);
                CompressorEngine bySetters, byStruct;
                for (CompressorEngine* e : { &bySetters, &byStruct })
                {
                    internals (*e).quality = q;
                    e->prepare (48000.0);
                    if (fromOther)
                    {
                        // Both engines get these other settings through the setters, so they start
                        // alike. Threshold, FDR, dry/wet and attack then differ from the rows, and
                        // applySettings has to notice values that go back to normal as well as new
                        // ones.
                        Settings other = compressingSettings();
                        other.thresholdDb = -10.0;
                        other.fdrActive = true;
                        other.dryWet = 0.5;
                        other.attackMs = 1.0;
                        applyBySetters (*e, other);
                    }
                }
                applyBySetters (bySetters, s);
                byStruct.applySettings (s);
                // Ends the glides in both engines before they are compared; after other settings
                // the controls would otherwise still be on their way.
                bySetters.reset();
                byStruct.reset();
                EXPECT_TRUE (fieldsOf (bySetters.settings()) == fieldsOf (byStruct.settings()));
                // Checks against the struct passed in and not just between the engines, so a field
                // that both ways dropped would be found. The frequency is returned as given,
                // 123.4, while the detector works with the nearest float, about 123.4000015, which
                // the next check covers.
                EXPECT_TRUE (fieldsOf (byStruct.settings()) == fieldsOf (s));
                EXPECT_EQ (internals (byStruct).detector.settings.keyHighPassFrequency,
                           (double) (float) s.keyHPFrequency);
                // This gain is captured when bypass goes on and is not a field of the settings, so
                // the comparison of the fields cannot show a difference in it.
                EXPECT_EQ (internals (byStruct).bypassOutGain, internals (bySetters).bypassOutGain);
                const auto expected = runBlocks (bySetters, in, row.path, { 32 });
                const auto actual = runBlocks (byStruct, in, row.path, { 32 });
                EXPECT_EQ (firstDifference (expected.a, actual.a), -1);
                EXPECT_EQ (firstDifference (expected.b, actual.b), -1);
                EXPECT_EQ (firstDifference (expected.meters, actual.meters), -1);
            }
}

// Controls that did not change are not applied again: no curve is redrawn, and the bypassed output
// gain stays the one captured when bypass was switched on.
TEST (EngineSettings, UnchangedControlsAreNotAppliedAgain)
{
    CompressorEngine e;
    e.prepare (44100.0);
    auto s = compressingSettings();
    s.fdrActive = true;
    s.outGain = 0.5;
    s.bypass = true;
    e.applySettings (s);
    EXPECT_EQ (internals (e).bypassOutGain, 0.5);
    // Clears the flags by hand after the first call, so that a flag found set later can only come
    // from the calls that follow.
    internals (e).fdrCurveChanged = internals (e).keyCurve.curveChanged = false;

    e.applySettings (s);
    EXPECT_FALSE (internals (e).fdrCurveChanged);
    EXPECT_FALSE (internals (e).keyCurve.curveChanged);

    s.outGain = 2.0;
    e.applySettings (s);
    // The new gain is stored for the time after bypass, while the captured one stays at 0.5, so a
    // bypassed signal does not jump when the control moves.
    EXPECT_EQ (internals (e).outGain, 2.0);
    EXPECT_EQ (internals (e).bypassOutGain, 0.5);
    EXPECT_FALSE (internals (e).fdrCurveChanged);

    // A change of one FDR control must raise the flag of the FDR curve and leave that of the key
    // curve alone, which shows that the controls are compared by group and not as one whole.
    s.fdrAmount = 0.25;
    e.applySettings (s);
    EXPECT_TRUE (internals (e).fdrCurveChanged);
    EXPECT_FALSE (internals (e).keyCurve.curveChanged);
}

// A routing asked for, its restart dropped before it runs, then asked for again: the lanes reach
// it, every routed segment runs at least one frame, and nothing waits afterwards.
TEST (BlockEngine, ARoutingAskedForAgainAfterADroppedRestartTakesEffect)
{
    const ScopedFlushToZero ftz;
    CompressorEngine e;
    e.prepare (48000.0);
    e.reset();
    std::vector<double> l (32, 0.25), r (32, -0.25);
    // Plays blocks of 32 frames on the same two buffers, each cut into the segments that the
    // engine allows. routeSegment gets the frames left in the block and says how many may run
    // before it has to be asked again. The output values are not looked at; the test is about the
    // state that the engine reaches.
    const auto runBlocks = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
            for (int start = 0; start < 32;)
            {
                const int n = e.routeSegment (32 - start);
                // A segment of 0 frames would leave start where it is and the loop would not end,
                // so the check stops it at once.
                ASSERT_GT (n, 0);
                // Null stands for the two key signals, because this engine was not switched to an
                // external key.
                e.processBlockStereo (l.data() + start, r.data() + start, nullptr, nullptr, n);
                start += n;
            }
    };
    runBlocks (1);
    e.setRoute (routes::sum);
    runBlocks (2);
    EngineTestAccess::cancelRestart (e);
    runBlocks (2);
    // Asks for the same route as before the restart was dropped. A setter that compared only with
    // the last route asked for would take this for a repeat and do nothing, and the route would
    // not be reached.
    e.setRoute (routes::sum);
    // 100 blocks are 3200 frames, about 67 ms at 48 kHz, which gives the restart and its ramp time
    // to finish before the state is checked.
    runBlocks (100);
    EXPECT_EQ (e.routeFrames().route, routes::sum);
    EXPECT_FALSE (EngineTestAccess::restartPending (e));
    EXPECT_FALSE (e.switchingQuality());
}
