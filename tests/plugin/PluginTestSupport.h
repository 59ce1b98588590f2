#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>

// The JUCE message system for the whole test program (the plug-in hosts need a
// message thread).
class JuceTestEnvironment : public testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

inline testing::Environment* const juceTestEnvironment = testing::AddGlobalTestEnvironment (new JuceTestEnvironment);

#include "processor/VantrellLabsBrevastoCEAudioProcessor.h"

#include "engine/TestSignals.h"

#include <cmath>
#include <vector>

namespace plugintest
{
using Processor = VantrellLabsBrevastoCEAudioProcessor;
using Set = juce::AudioChannelSet;

// A data folder of the test's own while in scope, for tests that change the
// settings files other tests read at the same time.
class ScopedDataFolder
{
public:
    ScopedDataFolder()
    {
        folder.createDirectory();
        ParamList::setDataFolderOverride (folder);
    }

    ~ScopedDataFolder()
    {
        ParamList::setDataFolderOverride (juce::File());
        folder.deleteRecursively();
    }

private:
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("vnx-plugin-test-" + juce::Uuid().toString());
};

// A layout of the processor: main input/output and side chain.
inline juce::AudioProcessor::BusesLayout makeLayout (const Set& main, const Set& sidechain)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (main);
    layout.inputBuses.add (sidechain);
    layout.outputBuses.add (main);
    return layout;
}

// Sets own parameter i from its text; fails the test when the text does not parse.
inline void setText (Processor& p, int i, const juce::String& text)
{
    float position = 0.0f;
    ASSERT_TRUE (p.getParam (i).parseNormalised (text, position)) << i << ": " << text;
    p.getParam (i).setNormalised (true, Parameter::allConsumers, position);
}

// Settings under which the compressor leaves a quiet signal untouched.
inline void setTransparent (Processor& p)
{
    using namespace ParameterTable;
    setText (p, thresholdParam, "0.0");
    setText (p, makeUpParam, "0.0");
    setText (p, dryMixParam, "off");
    setText (p, dryMixModeParam, "Dry Mix");
    setText (p, outGainParam, "0.0");
    setText (p, fdrActiveParam, "Off");
    setText (p, deltaParam, "Off");
    setText (p, bypassParam, "Off");
    setText (p, sidechainModeParam, "INT SC");
}

// The processor's own block road on a float buffer.
inline void run (Processor& p, juce::AudioBuffer<float>& audio, int blockSize, bool bypassed = false)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int len = juce::jmin (blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, len);
        if (bypassed)
            p.processBlockBypassed (view, midi);
        else
            p.processBlock (view, midi);
    }
}

// Deterministic test signal: two sines and a slow envelope, different per channel.
inline void fillSignal (juce::AudioBuffer<float>& audio,
                        double rate,
                        float level,
                        int firstChannel = 0,
                        int numChannels = 2,
                        double seed = 0.0)
{
    for (int c = firstChannel; c < firstChannel + numChannels && c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const double t = i / rate;
            const double env = 0.55 + 0.45 * std::sin (2.0 * juce::MathConstants<double>::pi * 3.0 * t + seed);
            const double s = std::sin (2.0 * juce::MathConstants<double>::pi * (440.0 + 110.0 * c + 50.0 * seed) * t)
                             + 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * (3100.0 - 200.0 * c) * t);
            audio.setSample (c, i, (float) (level * env * s / 1.4));
        }
}

// A bypass switch toggled 20 times at block starts over a compressed 220 Hz sine at -6 dBFS
// (512-frame blocks): 0.5 s of processing to settle, then the switch alternates every 6 blocks,
// except for one long bypassed stretch (toggles 19 and 20, 24 blocks apart).
struct BypassToggles
{
    static constexpr int block = 512;
    static constexpr int toggles = 20;
    static constexpr int gapBlocks = 6;
    static constexpr int longBlocks = 24;

    explicit BypassToggles (double sampleRate) : rate (sampleRate), settleBlocks ((int) std::ceil (0.5 * rate / block))
    {
        for (int b = 0; b < settleBlocks; ++b)
            bypassed.push_back (false);
        for (int t = 0; t < toggles; ++t)
        {
            const bool on = t % 2 == 0;
            if (t == toggles - 2)
                longStart = (int) bypassed.size() * block;
            for (int b = 0; b < (t == toggles - 2 ? longBlocks : gapBlocks); ++b)
                bypassed.push_back (on);
        }
        input.setSize (2, (int) bypassed.size() * block);
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const auto s = (float) (dryPeak * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate));
            input.setSample (0, i, s);
            input.setSample (1, i, s);
        }
        for (int i = 1; i + 1 < input.getNumSamples(); ++i)
            sineSecondDifference = juce::jmax (sineSecondDifference, secondDifference (input, 0, i));
    }

    int numBlocks() const { return (int) bypassed.size(); }

    static double secondDifference (const juce::AudioBuffer<float>& a, int ch, int i)
    {
        return std::abs ((double) a.getSample (ch, i + 1) - 2.0 * a.getSample (ch, i) + a.getSample (ch, i - 1));
    }

    // The output's peak after the returns from bypass (up to the next toggle) over the dry peak,
    // and its largest second difference from the first toggle on over the clean sine's.
    struct Result
    {
        double peakOverDry = 0.0, secondDifferenceRatio = 0.0;
    };
    Result measure (const juce::AudioBuffer<float>& output) const
    {
        Result r;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = settleBlocks * block; i + 1 < output.getNumSamples(); ++i)
            {
                if (! bypassed[(size_t) (i / block)])
                    r.peakOverDry = juce::jmax (r.peakOverDry, std::abs ((double) output.getSample (ch, i)) / dryPeak);
                r.secondDifferenceRatio =
                    juce::jmax (r.secondDifferenceRatio, secondDifference (output, ch, i) / sineSecondDifference);
            }
        return r;
    }

    // Largest difference, in the processed stretches once 20 ms have passed since the return from
    // bypass, between the output and that of the same instance never bypassed.
    float processedError (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& neverBypassed) const
    {
        float error = 0.0f;
        int returned = 0;
        for (int b = settleBlocks; b < numBlocks(); ++b)
        {
            if (bypassed[(size_t) b])
                continue;
            if (bypassed[(size_t) b - 1])
                returned = b * block;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = juce::jmax (b * block, returned + (int) (0.02 * rate)); i < (b + 1) * block; ++i)
                    error = juce::jmax (error, std::abs (output.getSample (ch, i) - neverBypassed.getSample (ch, i)));
        }
        return error;
    }

    // Largest difference over the long bypassed stretch, once a 20 ms crossfade and the latency
    // have passed, between the output and the input delayed by the latency.
    float longStretchError (const juce::AudioBuffer<float>& output, int latency) const
    {
        float error = 0.0f;
        const int from = longStart + (int) (0.02 * rate) + latency;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = from; i < longStart + longBlocks * block; ++i)
                error = juce::jmax (error, std::abs (output.getSample (ch, i) - input.getSample (ch, i - latency)));
        return error;
    }

    const double rate;
    const double dryPeak = std::pow (10.0, -6.0 / 20.0);
    const int settleBlocks;
    int longStart = 0;
    std::vector<bool> bypassed;
    juce::AudioBuffer<float> input;
    double sineSecondDifference = 0.0;
};

// A Quality or Mode switch at a block start over a compressed 220 Hz sine at -6 dBFS (256-frame
// blocks): 0.5 s on the first setting, then 0.3 s (or the time given) on the second. The right
// channel's sine may lead the left one's by a phase, so that the channels differ.
struct QualitySwitch
{
    static constexpr int block = 256;

    explicit QualitySwitch (double sampleRate, double rightPhase = 0.0, double secondsAfter = 0.3)
        : rate (sampleRate),
          switchBlock ((int) std::ceil (0.5 * rate / block)),
          numBlocks (switchBlock + (int) std::ceil (secondsAfter * rate / block))
    {
        input.setSize (2, numBlocks * block);
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const double w = 2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate;
            input.setSample (0, i, (float) (dryPeak * std::sin (w)));
            input.setSample (1, i, (float) (dryPeak * std::sin (w + rightPhase)));
        }
        for (int i = 1; i + 1 < input.getNumSamples(); ++i)
            sineSecondDifference = juce::jmax (sineSecondDifference, BypassToggles::secondDifference (input, 0, i));
    }

    // From a block before the switch to the end: the largest second difference over the clean
    // sine's, the peak over the dry peak and the longest run of frames that are exactly zero.
    struct Result
    {
        double secondDifferenceRatio = 0.0, peakOverDry = 0.0;
        int longestZeroRun = 0;
    };
    Result measure (const juce::AudioBuffer<float>& output) const
    {
        Result r;
        int run = 0;
        for (int i = (switchBlock - 1) * block; i + 1 < output.getNumSamples(); ++i)
        {
            const bool zero = output.getSample (0, i) == 0.0f && output.getSample (1, i) == 0.0f;
            run = zero ? run + 1 : 0;
            r.longestZeroRun = juce::jmax (r.longestZeroRun, run);
            for (int ch = 0; ch < 2; ++ch)
            {
                r.peakOverDry = juce::jmax (r.peakOverDry, std::abs ((double) output.getSample (ch, i)) / dryPeak);
                r.secondDifferenceRatio = juce::jmax (
                    r.secondDifferenceRatio, BypassToggles::secondDifference (output, ch, i) / sineSecondDifference);
            }
        }
        return r;
    }

    // Largest difference, from a block before the switch to the end, between the output and the
    // input delayed by the latency.
    float delayedInputError (const juce::AudioBuffer<float>& output, int latency) const
    {
        float error = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = (switchBlock - 1) * block; i < output.getNumSamples(); ++i)
                error = juce::jmax (error, std::abs (output.getSample (ch, i) - input.getSample (ch, i - latency)));
        return error;
    }

    // How far in dB the output's level leaves the span between the levels of instances that ran
    // the old and the new quality throughout, over windows of one period of the sine from the
    // switch to the end.
    double levelDeviationDb (const juce::AudioBuffer<float>& output,
                             const juce::AudioBuffer<float>& oldQuality,
                             const juce::AudioBuffer<float>& newQuality) const
    {
        const int window = (int) std::ceil (rate / 220.0);
        const auto peak = [window] (const juce::AudioBuffer<float>& a, int start)
        {
            double p = 0.0;
            for (int i = start; i < start + window; ++i)
                p = juce::jmax (p, std::abs ((double) a.getSample (0, i)));
            return 20.0 * std::log10 (p);
        };
        double worst = 0.0;
        for (int start = switchBlock * block; start + window <= output.getNumSamples(); start += window)
        {
            const double level = peak (output, start), a = peak (oldQuality, start), b = peak (newQuality, start);
            worst = juce::jmax (worst, juce::jmin (a, b) - level, level - juce::jmax (a, b));
        }
        return worst;
    }

    // The largest magnitude on either channel after the switch: an instance's steady peak.
    double steadyPeak (const juce::AudioBuffer<float>& output) const
    {
        double p = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = switchBlock * block; i < output.getNumSamples(); ++i)
                p = juce::jmax (p, std::abs ((double) output.getSample (ch, i)));
        return p;
    }

    // Largest difference, from 250 ms (or the time given) after the switch to the end, between the
    // output and that of an instance that ran the new setting throughout.
    float settledError (const juce::AudioBuffer<float>& output,
                        const juce::AudioBuffer<float>& newQuality,
                        double secondsAfter = 0.25) const
    {
        float error = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = switchBlock * block + (int) (secondsAfter * rate); i < output.getNumSamples(); ++i)
                error = juce::jmax (error, std::abs (output.getSample (ch, i) - newQuality.getSample (ch, i)));
        return error;
    }

    const double rate;
    const double dryPeak = std::pow (10.0, -6.0 / 20.0);
    const int switchBlock, numBlocks;
    juce::AudioBuffer<float> input;
    double sineSecondDifference = 0.0;
};

// A setting changed at a block start and changed back 300 ms later over a compressed 220 Hz sine
// at -6 dBFS (256-frame blocks): 0.5 s on the first setting, 0.3 s on the second one, then the
// time given on the first one again.
struct ChangeAndBackSine
{
    static constexpr int block = 256;

    ChangeAndBackSine (double sampleRate, double secondsAfterBack)
        : rate (sampleRate),
          changeBlock ((int) std::ceil (0.5 * rate / block)),
          backBlock (changeBlock + (int) std::ceil (0.3 * rate / block)),
          numBlocks (backBlock + (int) std::ceil (secondsAfterBack * rate / block))
    {
        input.setSize (2, numBlocks * block);
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const auto s = (float) (dryPeak * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate));
            input.setSample (0, i, s);
            input.setSample (1, i, s);
        }
        for (int i = 1; i + 1 < input.getNumSamples(); ++i)
            sineSecondDifference = juce::jmax (sineSecondDifference, BypassToggles::secondDifference (input, 0, i));
    }

    // From a block before the change to the end: the largest second difference over the clean
    // sine's, and the peak over the steady peak given.
    struct Result
    {
        double secondDifferenceRatio = 0.0, peakOverSteady = 0.0;
    };
    Result measureAgainst (const juce::AudioBuffer<float>& output, double steady) const
    {
        Result r;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = (changeBlock - 1) * block; i + 1 < output.getNumSamples(); ++i)
            {
                r.peakOverSteady = juce::jmax (r.peakOverSteady, std::abs ((double) output.getSample (ch, i)) / steady);
                r.secondDifferenceRatio = juce::jmax (
                    r.secondDifferenceRatio, BypassToggles::secondDifference (output, ch, i) / sineSecondDifference);
            }
        return r;
    }

    // The largest magnitude on either channel of frames [from, to).
    static double peak (const juce::AudioBuffer<float>& a, int from, int to)
    {
        double p = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = from; i < to; ++i)
                p = juce::jmax (p, std::abs ((double) a.getSample (ch, i)));
        return p;
    }

    // Largest difference on either channel of frames [from, to) between the output and a reference.
    static float
        error (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& reference, int from, int to)
    {
        float e = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = from; i < to; ++i)
                e = juce::jmax (e, std::abs (output.getSample (ch, i) - reference.getSample (ch, i)));
        return e;
    }

    const double rate;
    const double dryPeak = std::pow (10.0, -6.0 / 20.0);
    const int changeBlock, backBlock, numBlocks;
    juce::AudioBuffer<float> input;
    double sineSecondDifference = 0.0;
};

// An output control changed at a block start over a compressed 220 Hz sine at -6 dBFS (Threshold
// -20 dB, Ratio 4, 256-frame blocks): 0.5 s on the row's first values, 0.3 s on its second ones,
// then 0.2 s on the first ones again.
struct ControlChange : ChangeAndBackSine
{
    struct Value
    {
        int param;
        const char* text;
    };
    struct Row
    {
        const char* name;
        std::vector<Value> first, second;
    };

    // The controls and values of the table, each row's first values set on top of the compressing
    // base.
    static const std::vector<Row>& rows()
    {
        using namespace ParameterTable;
        static const std::vector<Row> table {
            { "Delta off to on", { { deltaParam, "Off" } }, { { deltaParam, "On" } } },
            { "Delta off to on under Bypass",
              { { bypassParam, "On" }, { deltaParam, "Off" } },
              { { deltaParam, "On" } } },
            { "Makeup 0 to +6 dB", { { makeUpParam, "0.0" } }, { { makeUpParam, "6.0" } } },
            { "Out Gain 0 to -6 dB", { { outGainParam, "0.0" } }, { { outGainParam, "-6.0" } } },
            { "Dry Wet 0 to 50 % in Dry Wet mode",
              { { dryMixModeParam, "Dry Wet" }, { dryWetParam, "0.0" } },
              { { dryWetParam, "50.0" } } },
            { "Dry Mix -50 to -6 dB", { { dryMixParam, "-50.0" } }, { { dryMixParam, "-6.0" } } },
            { "Dry Mix Mode Dry Mix to Dry Wet",
              { { dryMixParam, "-6.0" }, { dryWetParam, "50.0" }, { dryMixModeParam, "Dry Mix" } },
              { { dryMixModeParam, "Dry Wet" } } },
            { "Makeup 0 to +12 dB with Out Gain 0 to -12 dB",
              { { makeUpParam, "0.0" }, { outGainParam, "0.0" } },
              { { makeUpParam, "12.0" }, { outGainParam, "-12.0" } } },
            { "Dry Mix -50 to -6 dB with Out Gain 0 to -6 dB",
              { { dryMixParam, "-50.0" }, { outGainParam, "0.0" } },
              { { dryMixParam, "-6.0" }, { outGainParam, "-6.0" } } },
            { "Makeup, Dry Wet 0 to 50 % and Out Gain in Dry Wet mode",
              { { dryMixModeParam, "Dry Wet" },
                { dryWetParam, "0.0" },
                { makeUpParam, "0.0" },
                { outGainParam, "0.0" } },
              { { dryWetParam, "50.0" }, { makeUpParam, "6.0" }, { outGainParam, "-6.0" } } },
            { "FDR Active off to on at Amount -100 %",
              { { fdrAmountParam, "-100" }, { fdrActiveParam, "Off" } },
              { { fdrActiveParam, "On" } } },
            { "FDR Amount 0 to -100 %",
              { { fdrActiveParam, "On" }, { fdrAmountParam, "0" } },
              { { fdrAmountParam, "-100" } } },
        };
        return table;
    }

    // Every control of the table at its neutral value, and the compressing base.
    static const std::vector<Value>& base()
    {
        using namespace ParameterTable;
        static const std::vector<Value> values {
            { deltaParam, "Off" },          { bypassParam, "Off" },    { makeUpParam, "0.0" },
            { outGainParam, "0.0" },        { dryMixParam, "off" },    { dryWetParam, "100.0" },
            { dryMixModeParam, "Dry Mix" }, { fdrActiveParam, "Off" }, { fdrAmountParam, "0" },
            { thresholdParam, "-20.0" },    { ratioParam, "4.0" },
        };
        return values;
    }

    explicit ControlChange (double sampleRate)
        : ChangeAndBackSine (sampleRate, 0.2), ramp ((int) std::lround (0.01 * rate))
    {
    }

    // The values a row sets before block b: a run that changes sets the first values at the start,
    // the second ones at the change and the first ones again at the change back; one that keeps
    // a setting sets it at the start only.
    enum class Run
    {
        changing,
        keepsFirst,
        keepsSecond
    };
    std::vector<Value> valuesAt (const Row& row, Run run, int b) const
    {
        if (b == 0)
        {
            auto values = base();
            values.insert (values.end(), row.first.begin(), row.first.end());
            if (run == Run::keepsSecond)
                values.insert (values.end(), row.second.begin(), row.second.end());
            return values;
        }
        if (run == Run::changing && b == changeBlock)
            return row.second;
        if (run == Run::changing && b == backBlock)
            return row.first;
        return {};
    }

    // From a block before the change to the end: the largest second difference over the clean
    // sine's, and the peak over the louder of the peaks of the runs that keep either setting.
    Result measure (const juce::AudioBuffer<float>& output,
                    const juce::AudioBuffer<float>& keptFirst,
                    const juce::AudioBuffer<float>& keptSecond) const
    {
        const int from = (changeBlock - 1) * block;
        return measureAgainst (output,
                               juce::jmax (peak (keptFirst, from, keptFirst.getNumSamples()),
                                           peak (keptSecond, from, keptSecond.getNumSamples())));
    }

    // Largest difference, from `after` frames past the change to the change back and from `after`
    // frames past the change back to the end, between the output and the run that kept the
    // setting in force.
    float settledError (const juce::AudioBuffer<float>& output,
                        const juce::AudioBuffer<float>& keptFirst,
                        const juce::AudioBuffer<float>& keptSecond,
                        int after) const
    {
        return juce::jmax (error (output, keptSecond, changeBlock * block + after, backBlock * block),
                           error (output, keptFirst, backBlock * block + after, numBlocks * block));
    }

    const int ramp; // frames of the engine's crossfades
    static constexpr int downSampling = 176; // host frames the 2x down-sampler's filter spans
};

// A host sweep of one control over a compressed 220 Hz sine at -6 dBFS (Threshold -20 dB, Ratio
// 4): 0.3 s at the start value, then the value moves linearly to the end value over 1 s, set
// before every block.
struct ControlSweep
{
    static constexpr double settleSeconds = 0.3, sweepSeconds = 1.0;

    ControlSweep (double sampleRate, int blockSize)
        : rate (sampleRate), block (blockSize), settleFrames ((int) (settleSeconds * rate))
    {
        const int n = settleFrames + (int) (sweepSeconds * rate);
        input.setSize (2, n);
        for (int i = 0; i < n; ++i)
        {
            const auto s = (float) (dryPeak * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate));
            input.setSample (0, i, s);
            input.setSample (1, i, s);
        }
        for (int i = 1; i + 1 < n; ++i)
            sineSecondDifference = juce::jmax (sineSecondDifference, BypassToggles::secondDifference (input, 0, i));
    }

    // The value in force for the block that starts at frame `start`, from `from` to `to`.
    double valueAt (int start, double from, double to) const
    {
        const double t = juce::jlimit (0.0, 1.0, (start - settleFrames) / (sweepSeconds * rate));
        return from + (to - from) * t;
    }

    // The output's largest second difference over the sweep, over the clean sine's.
    double secondDifferenceRatio (const juce::AudioBuffer<float>& output) const
    {
        double worst = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = settleFrames; i + 1 < output.getNumSamples(); ++i)
                worst = juce::jmax (worst, BypassToggles::secondDifference (output, ch, i) / sineSecondDifference);
        return worst;
    }

    const double rate;
    const int block, settleFrames;
    const double dryPeak = std::pow (10.0, -6.0 / 20.0);
    juce::AudioBuffer<float> input;
    double sineSecondDifference = 0.0;
};

// A control changed at a block start and changed back 300 ms later over a compressed 220 Hz sine
// at -6 dBFS (256-frame blocks): 0.5 s to settle, the change, 0.3 s, the change back, 0.3 s.
struct ChangeAndBack : ChangeAndBackSine
{
    explicit ChangeAndBack (double sampleRate) : ChangeAndBackSine (sampleRate, 0.3) {}

    // The value in force at block b: 0 before the change and after the change back, else 1.
    int valueAt (int b) const { return b >= changeBlock && b < backBlock ? 1 : 0; }

    // From a block before the change to the end: the largest second difference over the clean
    // sine's, and the peak over the larger of the two values' steady peaks (the 100 ms before the
    // change of this output and of one that had the new value throughout).
    Result measure (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& newValue) const
    {
        const int change = changeBlock * block, from = change - (int) (0.1 * rate);
        return measureAgainst (output, juce::jmax (peak (output, from, change), peak (newValue, from, change)));
    }

    // Largest difference over the last 50 ms before the change back and before the end, between
    // the output and outputs that had the value in force there throughout.
    float settledError (const juce::AudioBuffer<float>& output,
                        const juce::AudioBuffer<float>& oldValue,
                        const juce::AudioBuffer<float>& newValue) const
    {
        const int tail = (int) (0.05 * rate), back = backBlock * block, end = output.getNumSamples();
        return juce::jmax (error (output, newValue, back - tail, back), error (output, oldValue, end - tail, end));
    }
};

// A setting changed at a block start over a compressed 220 Hz sine at -6 dBFS: 0.3 s to settle,
// the change on the first block start from there (in multiples of 256 frames) where the sine
// peaks, then 0.15 s. The yardstick is an ideal 10 ms linear crossfade, from the change on
// (delayed by the latency), between the outputs of runs that kept either setting. rightPhase: the
// right channel's sine that many radians later (0: both channels alike).
struct IdealCrossfade
{
    IdealCrossfade (double sampleRate, int latencyFrames, double rightPhase = 0.0)
        : rate (sampleRate), latency (latencyFrames)
    {
        const auto phase = [this] (int i) { return std::abs (std::sin (omega * i)); };
        change = (int) (0.3 * rate) / 256 * 256;
        for (int c = change; c < (int) (0.35 * rate); c += 256)
            if (phase (c) > phase (change))
                change = c;
        input.setSize (2, change + (int) (0.15 * rate));
        for (int i = 0; i < input.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                input.setSample (ch, i, (float) (dryPeak * std::sin (omega * i + (ch == 1 ? rightPhase : 0.0))));
    }

    // The window measured: a block before the change to 50 ms after the ramp.
    int from() const { return change - 256; }
    int to() const { return juce::jmin (input.getNumSamples(), change + latency + ramp + (int) (0.05 * rate)); }

    static double largestSecondDifference (const std::vector<double>& x)
    {
        double worst = 0.0;
        for (size_t i = 1; i + 1 < x.size(); ++i)
            worst = juce::jmax (worst, std::abs (x[i + 1] - 2.0 * x[i] + x[i - 1]));
        return worst;
    }

    std::vector<double> window (const juce::AudioBuffer<float>& a, int ch) const
    {
        std::vector<double> w;
        for (int i = from(); i < to(); ++i)
            w.push_back (a.getSample (ch, i));
        return w;
    }

    struct Result
    {
        double overIdeal = 0.0, peakOverLouderDb = -100.0;
        double landedDb = 0.0; // vnx::engine::test::landedDb when the change has landed
    };
    // The output's largest second difference over the ideal crossfade's, and its peak over the
    // louder kept run's, on either channel; and over the run's last stretch, how near the output
    // stands to the run that kept the second setting.
    Result measure (const juce::AudioBuffer<float>& output,
                    const juce::AudioBuffer<float>& keptFirst,
                    const juce::AudioBuffer<float>& keptSecond) const
    {
        Result r;
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto a = window (keptFirst, ch), b = window (keptSecond, ch), out = window (output, ch);
            std::vector<double> ideal (a.size());
            double louder = 0.0, peak = 0.0;
            for (size_t k = 0; k < a.size(); ++k)
            {
                const double s = juce::jlimit (0.0, 1.0, (double) (from() + (int) k - change - latency) / ramp);
                ideal[k] = a[k] + (b[k] - a[k]) * s;
                louder = juce::jmax (louder, std::abs (a[k]), std::abs (b[k]));
                peak = juce::jmax (peak, std::abs (out[k]));
            }
            r.overIdeal = juce::jmax (r.overIdeal, largestSecondDifference (out) / largestSecondDifference (ideal));
            r.peakOverLouderDb = juce::jmax (r.peakOverLouderDb, 20.0 * std::log10 (peak / louder));
        }
        vnx::engine::test::Landing landing;
        const int end = output.getNumSamples();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = end - (int) (vnx::engine::test::landingSeconds * rate); i < end; ++i)
                landing.add (output.getSample (ch, i), keptSecond.getSample (ch, i));
        r.landedDb = landing.db();
        return r;
    }

    const double rate;
    const int latency;
    const int ramp = (int) std::lround (0.01 * rate);
    const double dryPeak = std::pow (10.0, -6.0 / 20.0);
    const double omega = 2.0 * juce::MathConstants<double>::pi * 220.0 / rate;
    int change = 0;
    juce::AudioBuffer<float> input;
};

inline float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels)
{
    float d = 0.0f;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const float x = a.getSample (c, i), y = b.getSample (c, i);
            if (std::isnan (x) != std::isnan (y))
                return std::numeric_limits<float>::infinity();
            d = juce::jmax (d, std::abs (x - y));
        }
    return d;
}
} // namespace plugintest

namespace plugintest
{
// A transition measured from frame `from` on against the two steady outputs around it (runs that
// kept either setting throughout): the peak over the louder one's, and the second difference over
// that of an ideal crossfade of the two over the engine's 10 ms ramp.
struct SteadyYardstick
{
    double rate;
    int from;

    // The largest excess in dB of the output's peak over the louder steady output's peak, over
    // windows of 10 ms.
    double peakExcessDb (const juce::AudioBuffer<float>& out,
                         const juce::AudioBuffer<float>& a,
                         const juce::AudioBuffer<float>& b) const
    {
        const int window = (int) (0.01 * rate);
        double worst = -100.0;
        for (int start = from; start + window <= out.getNumSamples(); start += window / 2)
        {
            const auto peak = [start, window] (const juce::AudioBuffer<float>& x)
            {
                double p = 0.0;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = start; i < start + window; ++i)
                        p = juce::jmax (p, std::abs ((double) x.getSample (ch, i)));
                return p;
            };
            worst = juce::jmax (worst, 20.0 * std::log10 (peak (out) / juce::jmax (peak (a), peak (b), 1.0e-9)));
        }
        return worst;
    }

    // An ideal crossfade from a to b over the engine's ramp, from frame `at`.
    juce::AudioBuffer<float>
        crossfade (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int at) const
    {
        const double ramp = std::round (0.01 * rate);
        juce::AudioBuffer<float> y (2, a.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
            {
                const double t = juce::jlimit (0.0, 1.0, (i - at) / ramp);
                y.setSample (ch, i, (float) (a.getSample (ch, i) + (b.getSample (ch, i) - a.getSample (ch, i)) * t));
            }
        return y;
    }

    double secondDifference (const juce::AudioBuffer<float>& y) const
    {
        double worst = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = juce::jmax (from, 1); i + 1 < y.getNumSamples(); ++i)
                worst = juce::jmax (worst, BypassToggles::secondDifference (y, ch, i));
        return worst;
    }

    double secondDifferenceRatio (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& ideal) const
    {
        return secondDifference (out) / secondDifference (ideal);
    }

    // The largest gap in dB between the output's level and a steady output's over windows of
    // 10 ms (the RMS of both channels), from frame `after` on.
    double levelGapDb (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& steady, int after) const
    {
        const int window = (int) (0.01 * rate);
        double worst = 0.0;
        for (int start = after; start + window <= out.getNumSamples(); start += window / 2)
        {
            const auto rms = [start, window] (const juce::AudioBuffer<float>& x)
            {
                double sum = 0.0;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = start; i < start + window; ++i)
                        sum += (double) x.getSample (ch, i) * x.getSample (ch, i);
                return std::sqrt (sum / (2.0 * window)) + 1.0e-9;
            };
            worst = juce::jmax (worst, std::abs (20.0 * std::log10 (rms (out) / rms (steady))));
        }
        return worst;
    }
};
} // namespace plugintest
