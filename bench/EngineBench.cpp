// Detector cost per processing-rate call with hand-set curves; and the engine's
// cost per host frame with the plug-in's effective settings: the product
// processor applies its parameters (Advanced link and the factory "Default"
// preset, or threshold -30 dB and ratio 4:1 for the compressing load), and the
// benchmark then drives that engine directly, through the per-frame ticks or
// the block path, in the processor's 32-frame segments.
#include "engine/LevelDetector.h"
#include "engine/EngineTestAccess.h"
#include "processor/VantrellLabsBrevastoCEAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>
#include <xmmintrin.h>

using namespace vnx::engine;

namespace
{
constexpr double hostRate = 48000.0;
// Must stay a multiple of CompressorEngine::maxBlockFrames: the block path in BM_Engine hands over
// full segments only, so a remainder would run past the end of its buffers. With 32-frame
// segments, 512 frames make 16 calls.
constexpr int blockFrames = 512;
// Indexed by the benchmarks' quality argument and also parsed as the quality parameter's text, so
// both the order and the spelling matter.
const char* const qualityNames[] = { "Eco", "Precise", "Insane", "Live" };

// White noise at -12 dBFS RMS.
std::vector<double> noise (size_t n, uint64_t seed)
{
    std::vector<double> x (n);
    uint64_t s = seed;
    for (auto& v : x)
    {
        // A xorshift step, which maps zero to zero: the seed must not be 0, or the samples would
        // all be the same constant.
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        // The top 53 bits, divided by 2^52, give 0 to just under 2, and subtracting 1 centres that
        // on zero. A uniform signal of peak 1 has an RMS of 1/sqrt(3), so a peak of 0.4352 gives
        // about 0.251, or -12 dB.
        v = ((double) (s >> 11) * (2.0 / 9007199254740992.0) - 1.0) * 0.4352; // sqrt(3) * 10^(-12/20)
    }
    return x;
}

// Parses the text to a normalised position and hands it to all of the parameter's consumers. Text
// that does not parse leaves the parameter as it was, without a message.
void setText (VantrellLabsBrevastoCEAudioProcessor& p, int index, const char* text)
{
    auto& param = p.getParam (index);
    float position = 0.0f;
    if (param.parseNormalised (text, position))
        param.setNormalised (true, Parameter::allConsumers, position);
}

// A 220 Hz sine with a little noise. The seed is fixed, so two calls of the same length get
// identical noise and differ only in the phase of their sine.
std::vector<double> testSignal (size_t n, double phase)
{
    std::vector<double> x (n);
    uint64_t s = 0x2545f4914f6cdd1dull;
    for (size_t i = 0; i < n; ++i)
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        const double noise = (double) (s >> 11) * (2.0 / 9007199254740992.0) - 1.0;
        x[i] = 0.5 * std::sin (6.283185307179586 * 220.0 * (double) i / hostRate + phase) + 0.1 * noise;
    }
    return x;
}

// The curve and the attack time are written straight into the detector's internals, so
// updateTimeConstants() and reset() come last, once every field is in place.
void configure (LevelDetector& d, int quality, double processingRate)
{
    // Detector rate as a multiple of the processing rate, by quality. At a 48 kHz host, Eco gets
    // 96000 * 2 = 192 kHz, Precise 384 kHz, Insane 768 kHz, and Live, which is not doubled, 48000
    // * 4 = 192 kHz.
    static const int factors[] = { 2, 4, 8, 4 };
    d.setDetectorRate (processingRate * factors[quality]);
    internals (d).kneeStart = -36.0;
    internals (d).knee = 6.0;
    // Works out to -0.85.
    internals (d).gainSlope = 1.4 / 4.0 - 0.2 - 1.0;
    internals (d).limitKnee = 6.0;
    internals (d).peakCrest = 3.0;
    internals (d).attackTime = 5.0 / 1.151292546497023;
    d.updateTimeConstants();
    d.reset();
}

// Detector cost per host frame at 48 kHz: two processing-rate calls per frame
// (doubled rate) in Eco, Precise and Insane, one in Live.
void BM_Detector (benchmark::State& state)
{
    const int quality = (int) state.range (0);
    const bool stereo = state.range (1) != 0;
    const int callsPerFrame = quality == 3 ? 1 : 2;
    LevelDetector d;
    configure (d, quality, hostRate * callsPerFrame);
    // Twice the block length, because the doubled qualities read 1024 samples per iteration; Live
    // reads only the first 512.
    const auto left = testSignal (blockFrames * 2, 0.0);
    const auto right = testSignal (blockFrames * 2, 1.0);
    double sink = 0.0;

    for (auto _ : state)
    {
        const size_t calls = blockFrames * (size_t) callsPerFrame;
        double g = 0.0;
        // Chosen once per iteration, outside the sample loops, so the choice adds no branch to
        // each call. Quality 2 in stereo, for example, gives 2 * 2 + 1 = 5, processStereoInsane;
        // the default case is 7, Live in stereo.
        switch (quality * 2 + (stereo ? 1 : 0))
        {
            case 0:
                for (size_t i = 0; i < calls; ++i)
                {
                    d.processMonoEco (&g, left[i]);
                    sink += g;
                }
                break;
            case 1:
                for (size_t i = 0; i < calls; ++i)
                {
                    d.processStereoEco (&g, left[i], right[i]);
                    sink += g;
                }
                break;
            case 2:
                for (size_t i = 0; i < calls; ++i)
                {
                    d.processMonoPrecise (&g, left[i]);
                    sink += g;
                }
                break;
            case 3:
                for (size_t i = 0; i < calls; ++i)
                {
                    d.processStereoPrecise (&g, left[i], right[i]);
                    sink += g;
                }
                break;
            case 4:
                for (size_t i = 0; i < calls; ++i)
                {
                    d.processMonoInsane (&g, left[i]);
                    sink += g;
                }
                break;
            case 5:
                for (size_t i = 0; i < calls; ++i)
                {
                    d.processStereoInsane (&g, left[i], right[i]);
                    sink += g;
                }
                break;
            case 6:
                for (size_t i = 0; i < calls; ++i)
                {
                    d.processMonoLive (&g, left[i]);
                    sink += g;
                }
                break;
            default:
                for (size_t i = 0; i < calls; ++i)
                {
                    d.processStereoLive (&g, left[i], right[i]);
                    sink += g;
                }
                break;
        }
        // Makes the summed gains observable, so the compiler cannot drop the detector calls as
        // dead code.
        benchmark::DoNotOptimize (sink);
    }
    // Inverted rate: time per host frame, not per detector call. An iteration of 10.24 us shows as
    // 10.24 / 512 = 20 ns, and in the doubled qualities that covers both calls.
    state.counters["per_frame"] = benchmark::Counter (
        (double) blockFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    static const char* names[] = { "Eco", "Precise", "Insane", "Live" };
    state.SetLabel (std::string (names[quality]) + (stereo ? " stereo" : " mono") + " @48k");
}

// Indexed by the engine's KernelSet value, so the order must follow that enumeration.
const char* const kernelSetNames[] = { "SSE2", "AVX2", "AVX-512" };

// quality, load (0 idle, 1 compressing), path (0 ticks, 1 block), kernel set of the block path
// (-1: the one prepare() chooses)
void BM_Engine (benchmark::State& state)
{
    const int quality = (int) state.range (0);
    const bool compressing = state.range (1) != 0;
    const bool block = state.range (2) != 0;
    const int forcedSet = state.range (3) < 0 ? -1 : (int) state.range (3);

    VantrellLabsBrevastoCEAudioProcessor processor;
    setText (processor, ParameterTable::qualityParam, qualityNames[quality]);
    setText (processor, ParameterTable::keyStereoLinkParam, "Advanced");
    // The idle load leaves threshold and ratio at the values a new processor has.
    if (compressing)
    {
        setText (processor, ParameterTable::thresholdParam, "-30");
        setText (processor, ParameterTable::ratioParam, "4");
    }
    processor.setRateAndBufferSizeDetails (hostRate, blockFrames);
    processor.prepareToPlay (hostRate, blockFrames);
    // The benchmark drives the processor's own engine, with the settings it applied.
    auto& e = const_cast<CompressorEngine&> (processor.getEngine());
    if (forcedSet >= 0)
    {
        // Leaves before the control register below is changed, so there is nothing to restore on
        // this path.
        if (! FirKernels::available ((KernelSet) forcedSet))
        {
            state.SkipWithError ("kernel set not available");
            return;
        }
        // Has to follow prepareToPlay(), since preparing picks a kernel set itself and would
        // replace the forced one.
        e.setKernelSet ((KernelSet) forcedSet);
    }

    const unsigned savedCsr = _mm_getcsr();
    // OR-ing the two bits in keeps the rounding mode and exception masks. Without them, denormal
    // values in decaying filter states could slow the arithmetic and distort the timing.
    _mm_setcsr (savedCsr | 0x8040); // flush-to-zero and denormals-are-zero, as the block loop does

    const auto left = noise (blockFrames, 0x2545f4914f6cdd1dull);
    const auto right = noise (blockFrames, 0x9e3779b97f4a7c15ull);
    std::vector<double> l (blockFrames), r (blockFrames);
    const bool doubled = e.runsAtDoubledRate();

    for (auto _ : state)
    {
        // The block path works in place, so the input is restored for each iteration; otherwise
        // the engine would process its own output again and again. The tick path reads the
        // originals and does not need the copy, but pays for it too, which keeps the two
        // comparable.
        l = left;
        r = right;
        if (block)
        {
            for (int start = 0; start < blockFrames; start += CompressorEngine::maxBlockFrames)
                e.processBlockStereo (l.data() + start,
                                      r.data() + start,
                                      l.data() + start,
                                      r.data() + start,
                                      CompressorEngine::maxBlockFrames);
        }
        else
        {
            double g;
            for (int i = 0; i < blockFrames; ++i)
            {
                // The tick must match the rate the engine was prepared for. The gain written to g
                // is not used.
                if (doubled)
                    e.processStereoOversampled (
                        &l[(size_t) i], &r[(size_t) i], &g, left[(size_t) i], right[(size_t) i]);
                else
                    e.processStereo (&l[(size_t) i], &r[(size_t) i], &g, left[(size_t) i], right[(size_t) i]);
            }
        }
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
    }
    // Gives the thread its floating-point mode back, so later benchmarks do not inherit this one.
    _mm_setcsr (savedCsr);

    state.counters["ns_per_frame"] = benchmark::Counter (
        (double) blockFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Seconds of audio per second of processing: an iteration holds 512 / 48000 = 10.67 ms, so one
    // that takes 0.1 ms scores about 107.
    state.counters["rt_factor"] =
        benchmark::Counter ((double) blockFrames / hostRate, benchmark::Counter::kIsIterationInvariantRate);
    // Names the kernel set the engine reports, which also shows what was chosen when none was
    // forced.
    state.SetLabel (std::string (qualityNames[quality]) + (compressing ? " compressing" : " idle")
                    + (block ? " block" : " ticks") + " @48k stereo " + kernelSetNames[(int) e.kernelSet()]);
}
} // namespace

// Four qualities, each in mono and stereo: eight runs.
BENCHMARK (BM_Detector)->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } });
BENCHMARK (BM_Engine)->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 }, { 0, 1 }, { -1 } });
// The block path with each kernel set forced in turn.
BENCHMARK (BM_Engine)->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 }, { 1 }, { 0, 1, 2 } });

int main (int argc, char** argv)
{
    // Must outlive the benchmark runs, because BM_Engine creates a JUCE processor in each of them.
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
