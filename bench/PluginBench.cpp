// Whole-plug-in processing through the product processor: stereo float blocks,
// every quality mode, processing or bypassed by the host. The "rtf" counter is the real-time factor (seconds of
// audio processed per second of processing).
#include "processor/VantrellLabsBrevastoCEAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
const char* const qualityNames[] = { "Eco", "Precise", "Insane", "Live" };

void processorBlocks (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const double rate = (double) state.range (1);
    const int quality = (int) state.range (2);
    const bool bypassed = state.range (3) != 0;

    VantrellLabsBrevastoCEAudioProcessor processor;
    processor.setBusesLayout (
        []
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::stereo());
            layout.inputBuses.add (juce::AudioChannelSet::disabled());
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
            return layout;
        }());

    auto& q = processor.getParam (ParameterTable::qualityParam);
    q.setNormalised (true, Parameter::allConsumers, q.toNormalised (quality));
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    // One second of a compressed test tone, fed block by block (the copy is part of the host's work).
    const int sourceLength = (int) rate / blockSize * blockSize;
    juce::AudioBuffer<float> source (2, sourceLength);
    for (int i = 0; i < sourceLength; ++i)
    {
        const float s =
            (float) (0.5 * std::sin (2.0 * 3.141592653589793 * 440.0 * i / rate) * (1.0 + std::sin (i * 1.0e-4)));
        source.setSample (0, i, s);
        source.setSample (1, i, 0.8f * s);
    }

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        audio.copyFrom (0, 0, source, 0, position, blockSize);
        audio.copyFrom (1, 0, source, 1, position, blockSize);
        position = (position + blockSize) % sourceLength;

        if (bypassed)
            processor.processBlockBypassed (audio, midi);
        else
            processor.processBlock (audio, midi);
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }

    state.SetLabel (std::string (qualityNames[quality]) + (bypassed ? " bypassed" : ""));
    state.counters["rtf"] =
        benchmark::Counter ((double) blockSize / rate, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK (processorBlocks)
    ->ArgNames ({ "block", "rate", "quality", "bypassed" })
    ->ArgsProduct ({ { 64, 256, 1024 }, { 44100, 48000 }, { 0, 1, 2, 3 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);

// A fixed number of blocks (400 of 256 frames at 48 kHz, every quality), for instruction counts
// per block under callgrind (--toggle-collect on the processor's processBlock).
BENCHMARK (processorBlocks)
    ->ArgNames ({ "block", "rate", "quality", "bypassed" })
    ->ArgsProduct ({ { 256 }, { 48000 }, { 0, 1, 2, 3 }, { 0 } })
    ->Iterations (400)
    ->Unit (benchmark::kMicrosecond);

// Blocks while the quality flips between two every 16 blocks (every 85 ms at 256 frames and 48 kHz):
// the crossfades, the chain's restart and the bridged stretch, averaged with the blocks between.
void qualitySwitching (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const double rate = 48000.0;
    const int first = (int) state.range (1), second = (int) state.range (2);

    VantrellLabsBrevastoCEAudioProcessor processor;
    auto& q = processor.getParam (ParameterTable::qualityParam);
    q.setNormalised (true, Parameter::allConsumers, q.toNormalised (first));
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> audio (processor.getTotalNumInputChannels(), blockSize);
    juce::MidiBuffer midi;
    int64_t frame = 0, blocks = 0;

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i, ++frame)
        {
            const float s = (float) (0.5 * std::sin (2.0 * 3.141592653589793 * 440.0 * (double) frame / rate));
            audio.setSample (0, i, s);
            audio.setSample (1, i, 0.8f * s);
        }
        if (blocks++ % 16 == 0)
            q.setNormalised (true, Parameter::allConsumers, q.toNormalised ((blocks / 16) % 2 == 0 ? first : second));
        processor.processBlock (audio, midi);
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }

    state.SetLabel (std::string (qualityNames[first]) + " <-> " + qualityNames[second]);
    state.counters["rtf"] =
        benchmark::Counter ((double) blockSize / rate, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK (qualitySwitching)
    ->ArgNames ({ "block", "from", "to" })
    ->ArgsProduct ({ { 256 }, { 1 }, { 0, 2, 3 } })
    ->Unit (benchmark::kMicrosecond);

// A limiter (Attack 0.02 ms, Threshold -20 dB, Ratio 7) on a 220 Hz sine at -6 dBFS, 256-frame
// blocks at 48 kHz: the threshold steady, or automated to -35 dB and back every block, so that
// the gain computer's crossfades run back to back. 400 blocks, for instruction counts.
void thresholdAutomation (benchmark::State& state)
{
    const int blockSize = 256;
    const double rate = 48000.0;
    const int quality = (int) state.range (0);
    const bool automated = state.range (1) != 0;

    VantrellLabsBrevastoCEAudioProcessor processor;
    const auto set = [&processor] (int i, double value)
    {
        auto& p = processor.getParam (i);
        p.setNormalised (true, Parameter::allConsumers, p.toNormalised (value));
    };
    set (ParameterTable::qualityParam, quality);
    set (ParameterTable::thresholdParam, -20.0);
    set (ParameterTable::ratioParam, 7.0);
    set (ParameterTable::attackParam, 0.02);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> audio (processor.getTotalNumInputChannels(), blockSize);
    juce::MidiBuffer midi;
    int64_t frame = 0, blocks = 0;

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i, ++frame)
        {
            const float s = (float) (0.5 * std::sin (2.0 * 3.141592653589793 * 220.0 * (double) frame / rate));
            audio.setSample (0, i, s);
            audio.setSample (1, i, s);
        }
        if (automated)
            set (ParameterTable::thresholdParam, blocks % 2 == 0 ? -35.0 : -20.0);
        ++blocks;
        processor.processBlock (audio, midi);
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }

    state.SetLabel (std::string (qualityNames[quality]) + (automated ? " automated" : " steady"));
    state.counters["rtf"] =
        benchmark::Counter ((double) blockSize / rate, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK (thresholdAutomation)
    ->ArgNames ({ "quality", "automated" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } })
    ->Iterations (400)
    ->Unit (benchmark::kMicrosecond);
// 32-frame blocks at 48 kHz (Precise) keyed by the input or by a loud external side chain while
// the channel mode flips between Mono and Stereo every 64 blocks: each flip restarts the chain,
// whose key path is primed before the next frame. 640 blocks, for instruction counts per block and
// per restart.
void modeSwitching (benchmark::State& state)
{
    const bool external = state.range (0) != 0;
    const int blockSize = 32;
    const double rate = 48000.0;
    VantrellLabsBrevastoCEAudioProcessor processor;
    processor.setBusesLayout (
        []
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::stereo());
            layout.inputBuses.add (juce::AudioChannelSet::stereo());
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
            return layout;
        }());
    const auto set = [&processor] (int i, double value)
    {
        auto& p = processor.getParam (i);
        p.setNormalised (true, Parameter::allConsumers, p.toNormalised (value));
    };
    set (ParameterTable::qualityParam, 1);
    set (ParameterTable::thresholdParam, -20.0);
    set (ParameterTable::ratioParam, 4.0);
    set (ParameterTable::sidechainModeParam, external ? 1 : 0);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> audio (processor.getTotalNumInputChannels(), blockSize);
    juce::MidiBuffer midi;
    int64_t frame = 0, blocks = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i, ++frame)
        {
            const double t = (double) frame / rate;
            const float s = (float) (0.25 * std::sin (2.0 * 3.141592653589793 * 220.0 * t));
            audio.setSample (0, i, s);
            audio.setSample (1, i, 0.8f * s);
            audio.setSample (2, i, (float) std::sin (2.0 * 3.141592653589793 * 110.0 * t));
            audio.setSample (3, i, (float) std::sin (2.0 * 3.141592653589793 * 150.0 * t));
        }
        if (blocks++ % 64 == 32)
            set (ParameterTable::modeParam, (blocks / 64) % 2 == 0 ? 0 : 1);
        processor.processBlock (audio, midi);
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
    state.counters["rtf"] =
        benchmark::Counter ((double) blockSize / rate, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK (modeSwitching)->ArgName ("external")->Arg (0)->Arg (1)->Iterations (640)->Unit (benchmark::kMicrosecond);

// 32-frame blocks at 48 or 192 kHz while the program flips between two factory programs every 64
// blocks (two with fast attacks, or two with slow ones): "worst" is the slowest block over the mean
// one (the block that takes a program's changes), for the cost of a program reaching the engine at
// once. 1280 blocks; under callgrind with --dump-after on the processor's processBlock, each
// block's instructions (a change lands in every 64th block from the 97th).
void programSwitching (benchmark::State& state)
{
    const int blockSize = 32;
    const double rate = (double) state.range (0);
    const bool slow = state.range (1) != 0;
    VantrellLabsBrevastoCEAudioProcessor processor;
    const auto programNamed = [&processor] (const juce::String& name)
    {
        for (int i = 0; i < processor.getNumPrograms(); ++i)
            if (processor.getProgramName (i) == name)
                return i;
        return 0;
    };
    const int programs[] = { programNamed (slow ? "Mastering - Tight" : "Creative - Limiter"),
                             programNamed (slow ? "Mastering - Smooth" : "Drum Bus - Smasher") };
    processor.setCurrentProgram (programs[0]);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> audio (processor.getTotalNumInputChannels(), blockSize);
    juce::MidiBuffer midi;
    int64_t frame = 0, blocks = 0;
    double worst = 0.0, total = 0.0;
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i, ++frame)
        {
            const float s = (float) (0.5 * std::sin (2.0 * 3.141592653589793 * 220.0 * (double) frame / rate));
            audio.setSample (0, i, s);
            audio.setSample (1, i, 0.8f * s);
        }
        if (blocks++ % 64 == 32)
            processor.setCurrentProgram (programs[(blocks / 64) % 2]);
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (audio, midi);
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        worst = blocks > 64 ? std::max (worst, seconds) : worst;
        total += seconds;
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
    state.counters["worst"] = worst / (total / (double) blocks);
    state.counters["rtf"] =
        benchmark::Counter ((double) blockSize / rate, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK (programSwitching)
    ->ArgNames ({ "rate", "slow" })
    ->ArgsProduct ({ { 48000, 192000 }, { 0, 1 } })
    ->Iterations (1280)
    ->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
