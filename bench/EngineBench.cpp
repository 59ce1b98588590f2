#include "engine/CompressorEngine.h"
#include "engine/LevelDetector.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <xmmintrin.h>
#include <vector>

using namespace vnx::engine;

namespace
{
constexpr double hostRate = 48000.0;
constexpr size_t blockFrames = 512;

std::vector<double> testSignal(size_t n, double phase)
{
    std::vector<double> x(n);
    uint64_t s = 0x2545f4914f6cdd1dull;
    for (size_t i = 0; i < n; ++i)
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        const double noise = (double) (s >> 11) * (2.0 / 9007199254740992.0) - 1.0;
        x[i] = 0.5 * std::sin(6.283185307179586 * 220.0 * (double) i / hostRate + phase) + 0.1 * noise;
    }
    return x;
}

void configure(LevelDetector& d, int quality, double processingRate)
{
    static const int factors[] = { 2, 4, 8, 4 };
    d.setDetectorRate(processingRate * factors[quality]);
    d.kneeStart = -36.0;
    d.knee = 6.0;
    d.gainSlope = 1.4 / 4.0 - 0.2 - 1.0;
    d.limitKnee = 6.0;
    d.peakCrest = 3.0;
    d.attackTime = 5.0 / 1.151292546497023;
    d.updateTimeConstants();
    d.reset();
}

// Detector cost per host frame at 48 kHz: two processing-rate calls per frame
// (doubled rate) in Eco, Precise and Insane, one in Live.
void BM_Detector(benchmark::State& state)
{
    const int quality = (int) state.range(0);
    const bool stereo = state.range(1) != 0;
    const int callsPerFrame = quality == 3 ? 1 : 2;
    LevelDetector d;
    configure(d, quality, hostRate * callsPerFrame);
    const auto left = testSignal(blockFrames * 2, 0.0);
    const auto right = testSignal(blockFrames * 2, 1.0);
    double sink = 0.0;

    for (auto _ : state)
    {
        const size_t calls = blockFrames * (size_t) callsPerFrame;
        double g = 0.0;
        switch (quality * 2 + (stereo ? 1 : 0))
        {
            case 0: for (size_t i = 0; i < calls; ++i) { d.processMonoEco(&g, left[i]); sink += g; } break;
            case 1: for (size_t i = 0; i < calls; ++i) { d.processStereoEco(&g, left[i], right[i]); sink += g; } break;
            case 2: for (size_t i = 0; i < calls; ++i) { d.processMonoPrecise(&g, left[i]); sink += g; } break;
            case 3: for (size_t i = 0; i < calls; ++i) { d.processStereoPrecise(&g, left[i], right[i]); sink += g; } break;
            case 4: for (size_t i = 0; i < calls; ++i) { d.processMonoInsane(&g, left[i]); sink += g; } break;
            case 5: for (size_t i = 0; i < calls; ++i) { d.processStereoInsane(&g, left[i], right[i]); sink += g; } break;
            case 6: for (size_t i = 0; i < calls; ++i) { d.processMonoLive(&g, left[i]); sink += g; } break;
            default: for (size_t i = 0; i < calls; ++i) { d.processStereoLive(&g, left[i], right[i]); sink += g; } break;
        }
        benchmark::DoNotOptimize(sink);
    }
    state.counters["per_frame"] = benchmark::Counter((double) blockFrames,
                                                     benchmark::Counter::kIsIterationInvariantRate
                                                         | benchmark::Counter::kInvert);
    static const char* names[] = { "Eco", "Precise", "Insane", "Live" };
    state.SetLabel(std::string(names[quality]) + (stereo ? " stereo" : " mono") + " @48k");
}
} // namespace

BENCHMARK(BM_Detector)->ArgsProduct({ { 0, 1, 2, 3 }, { 0, 1 } });

namespace
{
// Whole engine per host frame: quality, host rate, stereo, external side chain.
void BM_Engine(benchmark::State& state)
{
    const int quality = (int) state.range(0);
    const double rate = (double) state.range(1);
    const bool stereo = state.range(2) != 0;
    const bool sidechain = state.range(3) != 0;

    const unsigned savedCsr = _mm_getcsr();
    _mm_setcsr(savedCsr | 0x8040); // flush-to-zero and denormals-are-zero, as the block loop does

    auto e = std::make_unique<CompressorEngine>();
    e->quality = quality;
    e->prepare(rate);
    e->reset();
    e->setThreshold(-24.0);
    e->setSoftKnee(6.0);
    e->setRatio(4.0, 1.4 / 4.0 - 0.2);
    e->setAttack(5.0);
    e->setReleasePeak(80.0);
    e->setReleaseRms(150.0);
    e->detector.peakCrest = 3.0;
    e->setKeyHighPass(80.0, 2.0);
    e->externalKey = sidechain;
    e->makeupGain = 2.0;

    const auto left = testSignal(blockFrames, 0.0);
    const auto right = testSignal(blockFrames, 1.0);
    const auto keyLeft = testSignal(blockFrames, 2.0);
    const auto keyRight = testSignal(blockFrames, 3.0);
    std::vector<double> outL(blockFrames), outR(blockFrames);
    const bool doubled = e->runsAtDoubledRate();

    for (auto _ : state)
    {
        double g;
        for (size_t i = 0; i < blockFrames; ++i)
        {
            double l = left[i], r = right[i];
            if (stereo)
            {
                if (doubled)
                    e->processStereoOversampled(&l, &r, &g, keyLeft[i], keyRight[i]);
                else
                    e->processStereo(&l, &r, &g, keyLeft[i], keyRight[i]);
            }
            else
            {
                double companion = 0.0;
                if (doubled)
                    e->processMonoOversampled(&l, &companion, &g, keyLeft[i]);
                else
                    e->processMono(&l, &companion, &g, keyLeft[i]);
            }
            outL[i] = l;
            outR[i] = r;
        }
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
    }
    _mm_setcsr(savedCsr);

    state.counters["per_frame"] = benchmark::Counter((double) blockFrames,
                                                     benchmark::Counter::kIsIterationInvariantRate
                                                         | benchmark::Counter::kInvert);
    // real-time factor: audio seconds processed per CPU second
    state.counters["rt_factor"] = benchmark::Counter((double) blockFrames / rate,
                                                     benchmark::Counter::kIsIterationInvariantRate);
    static const char* names[] = { "Eco", "Precise", "Insane", "Live" };
    state.SetLabel(std::string(names[quality]) + (stereo ? " stereo" : " mono") + (sidechain ? " SC" : "") + " @"
                   + std::to_string((int) rate));
}
} // namespace

BENCHMARK(BM_Engine)->ArgsProduct({ { 0, 1, 2, 3 }, { 44100, 48000, 96000 }, { 0, 1 }, { 0, 1 } });

BENCHMARK_MAIN();
