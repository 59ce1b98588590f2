#pragma once

// Signals and look-ups shared by the tests that change settings while the processor plays.
#include "plugin/PluginTestSupport.h"

#include <limits>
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
} // namespace plugintest
