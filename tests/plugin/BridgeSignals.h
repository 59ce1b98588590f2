#pragma once

// Signals and look-ups shared by the tests that change settings while the processor plays.
#include "plugin/PluginTestSupport.h"

#include <functional>
#include <iostream>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace plugintest
{
// A compressed signal whose channels differ: 220 Hz at -6 dBFS with the right channel a radian
// ahead, or pink noise at -12 dBFS RMS with the right channel partly its own.
inline juce::AudioBuffer<float> bridgeInput (bool pink, double rate, int frames)
{
    juce::AudioBuffer<float> audio (2, frames);
    if (! pink)
    {
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
                audio.setSample (
                    ch, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate + ch)));
        return audio;
    }
    juce::Random random (5);
    double b[2][7] = {};
    std::vector<double> v[2];
    double sum = 0.0;
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < frames; ++i)
        {
            auto& s = b[k];
            const double w = random.nextDouble() * 2.0 - 1.0;
            s[0] = 0.99886 * s[0] + w * 0.0555179;
            s[1] = 0.99332 * s[1] + w * 0.0750759;
            s[2] = 0.96900 * s[2] + w * 0.1538520;
            s[3] = 0.86650 * s[3] + w * 0.3104856;
            s[4] = 0.55000 * s[4] + w * 0.5329522;
            s[5] = -0.7616 * s[5] - w * 0.0168980;
            v[k].push_back (s[0] + s[1] + s[2] + s[3] + s[4] + s[5] + s[6] + w * 0.5362);
            s[6] = w * 0.115926;
            sum += v[k].back() * v[k].back();
        }
    const double scale = std::pow (10.0, -12.0 / 20.0) / std::sqrt (sum / (2.0 * frames));
    for (int i = 0; i < frames; ++i)
    {
        audio.setSample (0, i, (float) (v[0][(size_t) i] * scale));
        audio.setSample (1, i, (float) ((0.6 * v[0][(size_t) i] + 0.8 * v[1][(size_t) i]) * scale));
    }
    return audio;
}

// One crossfade of a chain of ideal crossfades: from frame `from` over the ramp, from where the
// chain stands to the steady output `to`, written up to frame `until` (past the ramp it is `to`
// itself, which a later crossfade of the chain starts from anyway).
struct ChainStep
{
    int from;
    const juce::AudioBuffer<float>* to;
    int until = std::numeric_limits<int>::max();
};

// The ideal output of settings changed one after another: `first`, then each step's crossfade of
// `ramp` frames (a switch's 10 ms) from what the chain plays at its frame, so that a change that
// meets another's crossfade starts from that crossfade rather than from a steady output.
inline juce::AudioBuffer<float>
    idealChain (const juce::AudioBuffer<float>& first, const std::vector<ChainStep>& steps, int ramp)
{
    auto chain = first;
    const int n = chain.getNumSamples();
    for (const auto& step : steps)
        for (int ch = 0; ch < 2; ++ch)
            for (int i = juce::jmax (0, step.from); i < juce::jmin (n, step.until); ++i)
            {
                const double s = juce::jmin (1.0, (i - step.from) / (double) ramp);
                const double c = chain.getSample (ch, i);
                chain.setSample (ch, i, (float) (c + (step.to->getSample (ch, i) - c) * s));
            }
    return chain;
}

// The index of a factory program by its name.
inline int programIndex (Processor& p, const juce::String& name)
{
    for (int i = 0; i < p.getNumPrograms(); ++i)
        if (p.getProgramName (i) == name)
            return i;
    ADD_FAILURE() << "no program " << name;
    return 0;
}
// The input with a side chain on channels 2 and 3 at `level`: 150 Hz or, with `noise`, white
// noise of the same power (seed 11), its two channels a third of a turn apart so that their sum
// is as loud as either.
inline juce::AudioBuffer<float>
    withExternalKey (const juce::AudioBuffer<float>& main, double rate, double level, bool noise)
{
    const int frames = main.getNumSamples();
    juce::AudioBuffer<float> input (4, frames);
    juce::Random random (11);
    for (int i = 0; i < frames; ++i)
    {
        double a, b;
        if (noise)
        {
            const double x = random.nextDouble() * 2.0 - 1.0, y = random.nextDouble() * 2.0 - 1.0;
            a = x * std::sqrt (3.0);
            b = (-0.5 * x + 0.8660254037844386 * y) * std::sqrt (3.0);
        }
        else
        {
            const double w = 2.0 * juce::MathConstants<double>::pi * 150.0 * i / rate;
            a = std::sin (w);
            b = std::sin (w + 2.0 * juce::MathConstants<double>::pi / 3.0);
        }
        input.setSample (0, i, main.getSample (0, i));
        input.setSample (1, i, main.getSample (1, i));
        input.setSample (2, i, (float) (level * a));
        input.setSample (3, i, (float) (level * b));
    }
    return input;
}

// Block sizes from 1 to 300 frames, drawn from a seed.
inline std::vector<int> raggedSizes (unsigned seed, size_t count)
{
    std::mt19937 rng (seed);
    std::vector<int> sizes (count);
    for (auto& size : sizes)
        size = 1 + (int) (rng() % 300);
    return sizes;
}

// A processor on a stereo bus without a side chain at a factory program, with a Quality and a
// Mode set over it where given.
inline std::unique_ptr<Processor>
    programProcessor (const juce::String& program, const char* quality = nullptr, const char* mode = nullptr)
{
    auto p = std::make_unique<Processor>();
    EXPECT_TRUE (p->setBusesLayout (makeLayout (Set::stereo(), Set::disabled())));
    p->setCurrentProgram (programIndex (*p, program));
    if (quality != nullptr)
        setText (*p, ParameterTable::qualityParam, quality);
    if (mode != nullptr)
        setText (*p, ParameterTable::modeParam, mode);
    return p;
}

inline void prepareFor (Processor& p, double rate, int block)
{
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);
}

// A change made on the processor before the block that starts at its frame.
struct FrameChange
{
    int frame;
    std::function<void (Processor&)> make;
};

// A program change at a frame or, with `byState`, a load of `state` there (the state is read
// when the change is made, so it must outlive the play).
inline FrameChange programAt (int frame, const juce::String& program, bool byState, const juce::MemoryBlock& state)
{
    return { frame,
             [program, byState, &state] (Processor& p)
             {
                 if (byState)
                     p.setStateInformation (state.getData(), (int) state.getSize());
                 else
                     p.setCurrentProgram (programIndex (p, program));
             } };
}

// A load of `state` at a frame (the state must outlive the play).
inline FrameChange stateAt (int frame, const juce::MemoryBlock& state) { return programAt (frame, {}, true, state); }

// The input played through a prepared processor in blocks of `sizes` (cycled), each cut short at
// the next change's frame; with `onGrid` the blocks keep to the grid of sizes[0] after a cut.
inline juce::AudioBuffer<float> playBlocks (Processor& p,
                                            const juce::AudioBuffer<float>& input,
                                            const std::vector<int>& sizes,
                                            const std::vector<FrameChange>& changes,
                                            bool onGrid)
{
    auto audio = input;
    const int frames = audio.getNumSamples();
    juce::MidiBuffer midi;
    int start = 0;
    for (size_t k = 0; start < frames; ++k)
    {
        int len = juce::jmin (onGrid ? sizes[0] - start % sizes[0] : sizes[k % sizes.size()], frames - start);
        for (const auto& change : changes)
        {
            if (change.frame == start)
                change.make (p);
            if (change.frame > start)
                len = juce::jmin (len, change.frame - start);
        }
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, len);
        p.processBlock (view, midi);
        start += len;
    }
    return audio;
}

// The input through a prepared processor in blocks of `block` frames on their grid, cut at the
// changes' frames.
inline juce::AudioBuffer<float> playOnGrid (Processor& p,
                                            const juce::AudioBuffer<float>& input,
                                            const std::vector<FrameChange>& changes = {},
                                            int block = 256)
{
    return playBlocks (p, input, { block }, changes, true);
}

// The input through a prepared processor in blocks of the sizes given (cycled), cut at the
// changes' frames.
inline juce::AudioBuffer<float> playInSizes (Processor& p,
                                             const juce::AudioBuffer<float>& input,
                                             const std::vector<int>& sizes,
                                             const std::vector<FrameChange>& changes)
{
    return playBlocks (p, input, sizes, changes, false);
}

// How many samples of two outputs differ.
inline int differingSamples (const juce::AudioBuffer<float>& x, const juce::AudioBuffer<float>& y)
{
    int differing = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < x.getNumSamples(); ++i)
            differing += x.getSample (ch, i) != y.getSample (ch, i) ? 1 : 0;
    return differing;
}

// The level in dB of both channels' RMS over `window` frames from `start`.
inline double windowLevelDb (const juce::AudioBuffer<float>& x, int start, int window)
{
    double sum = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = start; i < start + window; ++i)
            sum += (double) x.getSample (ch, i) * x.getSample (ch, i);
    return 10.0 * std::log10 (sum / (2.0 * window) + 1.0e-20);
}

// The level in dB of the deepest mix (1 - s) a + s b of two outputs over `window` frames from
// `start`: where a crossfade between them may dip on its own (outputs partly in opposite phase,
// or one delayed against the other).
inline double deepestMixDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start, int window)
{
    double aa = 0.0, bb = 0.0, ab = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = start; i < start + window; ++i)
        {
            const double x = a.getSample (ch, i), y = b.getSample (ch, i);
            aa += x * x, bb += y * y, ab += x * y;
        }
    const double s = juce::jlimit (0.0, 1.0, (aa - ab) / (aa + bb - 2.0 * ab + 1.0e-30));
    const double mix = (1.0 - s) * (1.0 - s) * aa + 2.0 * s * (1.0 - s) * ab + s * s * bb;
    return 10.0 * std::log10 (mix / (2.0 * window) + 1.0e-20);
}

// How far (dB) the output lies off a steady output over frames [from, to): the power of their
// difference over the steady output's.
inline double
    offSteadyDb (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& steady, int from, int to)
{
    double miss = 0.0, power = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = from; i < to; ++i)
        {
            const double y = steady.getSample (ch, i);
            miss += (out.getSample (ch, i) - y) * (out.getSample (ch, i) - y);
            power += y * y;
        }
    return 10.0 * std::log10 ((miss + 1.0e-30) / power);
}

using BufferList = std::vector<std::reference_wrapper<const juce::AudioBuffer<float>>>;
using BufferPairs = std::vector<std::pair<const juce::AudioBuffer<float>*, const juce::AudioBuffer<float>*>>;

// The output's level (windowLevelDb, a window every `hop` frames from `from` on, up to `to` or the
// end) against steady outputs: its largest excess over the loudest, and its largest shortfall
// under the quietest, under any of `floors` (ideal crossfades, whose own dips the output may
// follow) or under the deepest mix of any of `mixes` (two routings partly in opposite phase).
struct SteadyBand
{
    double over = -100.0, under = -100.0;

    SteadyBand (const juce::AudioBuffer<float>& out,
                const BufferList& steady,
                const BufferList& floors,
                int from,
                int window,
                int hop,
                int to = -1,
                const BufferPairs& mixes = {})
    {
        const int end = to < 0 ? out.getNumSamples() : juce::jmin (to, out.getNumSamples());
        for (int start = from; start + window <= end; start += hop)
        {
            double louder = -200.0, quieter = 200.0;
            for (const auto& x : steady)
            {
                const double level = windowLevelDb (x, start, window);
                louder = juce::jmax (louder, level), quieter = juce::jmin (quieter, level);
            }
            for (const auto& x : floors)
                quieter = juce::jmin (quieter, windowLevelDb (x, start, window));
            for (const auto& [a, b] : mixes)
                quieter = juce::jmin (quieter, deepestMixDb (*a, *b, start, window));
            const double y = windowLevelDb (out, start, window);
            over = juce::jmax (over, y - louder);
            under = juce::jmax (under, quieter - y);
        }
    }
};

// The chain of ideal crossfades through the steady outputs (steady[k + 1] from steps[k]), and a
// plain crossfade between each two neighbouring ones (steady[k] to steady[k + 1] at steps[k]).
inline std::vector<juce::AudioBuffer<float>>
    chainAndNeighbours (const BufferList& steady, const std::vector<ChainStep>& steps, int ramp)
{
    std::vector<juce::AudioBuffer<float>> ideals { idealChain (steady[0], steps, ramp) };
    for (size_t k = 0; k < steps.size(); ++k)
        ideals.push_back (idealChain (steady[k], { steps[k] }, ramp));
    return ideals;
}

// The output's largest second difference over the steepest of the ideals', from the yardstick's
// frame on.
inline double stepOverIdeals (const SteadyYardstick& m,
                              const juce::AudioBuffer<float>& out,
                              const std::vector<juce::AudioBuffer<float>>& ideals)
{
    double ideal = 0.0;
    for (const auto& x : ideals)
        ideal = juce::jmax (ideal, m.secondDifference (x));
    return m.secondDifference (out) / ideal;
}

// Settings changed one after another (steady[k + 1] from eventFrames[k]), measured from `at` on
// against the steady outputs they pass through, each ideal from its event plus the latency: the
// output's largest second difference over the steepest of the chain of ideal 10 ms crossfades and
// the plain ones between neighbouring settings, and its 5 ms level (every millisecond) against the
// band of the steady outputs and those ideals (SteadyBand).
struct ChainMeasure
{
    double step = 0.0, over = -100.0, under = -100.0;

    ChainMeasure (const juce::AudioBuffer<float>& out,
                  const BufferList& steady,
                  const std::vector<int>& eventFrames,
                  int latency,
                  double rate,
                  int at)
    {
        std::vector<ChainStep> steps;
        for (size_t k = 0; k < eventFrames.size(); ++k)
            steps.push_back ({ eventFrames[k] + latency, &steady[k + 1].get() });
        const auto ideals = chainAndNeighbours (steady, steps, (int) std::lround (0.01 * rate));
        step = stepOverIdeals ({ rate, at }, out, ideals);
        const SteadyBand band (out,
                               steady,
                               { ideals.begin(), ideals.end() },
                               at,
                               (int) std::lround (0.005 * rate),
                               (int) std::lround (0.001 * rate));
        over = band.over, under = band.under;
    }
};

// The worst figures over a table's rows: excess over the louder output (dB), shortfall under the
// quieter (dB) and step over the ideal crossfade.
struct WorstFigures
{
    double over = -100.0, under = -100.0, step = 0.0;

    void add (double rowOver, double rowUnder, double rowStep)
    {
        over = juce::jmax (over, rowOver);
        under = juce::jmax (under, rowUnder);
        step = juce::jmax (step, rowStep);
    }
};

// A row's figures, printed and held to the band: a step within 2.5 times the ideal crossfade's
// and over a tenth of it (the change lands), at most 0.5 dB over the louder steady output and at
// most 1 dB under the quieter.
inline void expectInBand (const juce::String& name, double step, double over, double under)
{
    std::cout << name << ": " << step << "x the ideal, " << over << " dB over, " << under << " dB under\n";
    EXPECT_LE (step, 2.5);
    EXPECT_GT (step, 0.1);
    EXPECT_LE (over, 0.5);
    EXPECT_LE (under, 1.0);
}

// A row's figures as the test's properties.
inline void recordFigures (const juce::String& name, double over, double under, double step)
{
    testing::Test::RecordProperty ((name + " over the louder dB").toStdString(), juce::String (over).toStdString());
    testing::Test::RecordProperty ((name + " under the quieter dB").toStdString(), juce::String (under).toStdString());
    testing::Test::RecordProperty ((name + " over the ideal crossfade").toStdString(),
                                   juce::String (step).toStdString());
}

// Every ordered pair of the six Modes: `steady` renders each Mode's steady output once, then
// `check` is called for each change with the steady outputs of the Modes it leaves and enters.
inline void forEachModeChange (
    const std::function<juce::AudioBuffer<float> (const char* mode)>& steady,
    const std::function<
        void (const char* from, const char* to, const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)>&
        check)
{
    const char* const modes[] = { "Mono", "Stereo", "Sum", "Diff", "Left", "Right" };
    std::vector<juce::AudioBuffer<float>> kept;
    for (const char* mode : modes)
        kept.push_back (steady (mode));
    for (size_t from = 0; from < std::size (modes); ++from)
        for (size_t to = 0; to < std::size (modes); ++to)
            if (from != to)
                check (modes[from], modes[to], kept[from], kept[to]);
}
} // namespace plugintest
