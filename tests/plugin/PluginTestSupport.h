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
