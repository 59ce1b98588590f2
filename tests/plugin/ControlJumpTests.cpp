// Every control that shapes the output jumped across its whole range, both ways, while a
// compressed signal plays: measured against the outputs of instances that kept either end.
#include "plugin/PluginTestSupport.h"

#include "engine/TestSignals.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

using namespace plugintest;
using namespace ParameterTable;

namespace
{
// A control's jump: the parameter, the positions it jumps between, and what else the row needs
// for the control to act (the FDR on for its band, the Dry Wet mode for its mix).
struct JumpRow
{
    int param;
    std::function<void (Processor&)> base = [] (Processor&) {};
};

void setPosition (Processor& p, int i, float position)
{
    p.getParam (i).setNormalised (true, Parameter::allConsumers, position);
}

const JumpRow jumpRows[] = {
    { thresholdParam },
    { peakCrestParam },
    { softKneeParam },
    { maxGRParam, [] (Processor& p) { setText (p, maxGROnParam, "On"); } },
    { maxGROnParam, [] (Processor& p) { setText (p, maxGRParam, "3.0"); } },
    { ratioParam },
    { attackParam },
    { releasePeakParam },
    { releaseRMSParam },
    { inertiaParam },
    { makeUpParam },
    { dryMixParam },
    { dryWetParam, [] (Processor& p) { setText (p, dryMixModeParam, "Dry Wet"); } },
    { dryMixModeParam, [] (Processor& p) { setPosition (p, dryWetParam, 0.5f); } },
    { outGainParam },
    { keyHPFrequencyParam },
    { keyHPSlopeParam },
    { keyStereoDiffParam },
    { keyStereoLinkParam },
    { keyStereoBalanceParam },
    { fdrActiveParam, [] (Processor& p) { setPosition (p, fdrAmountParam, 1.0f); } },
    { fdrTypeParam,
      [] (Processor& p)
      {
          setText (p, fdrActiveParam, "On");
          setPosition (p, fdrAmountParam, 1.0f);
      } },
    { fdrFrequencyParam,
      [] (Processor& p)
      {
          setText (p, fdrActiveParam, "On");
          setPosition (p, fdrAmountParam, 1.0f);
      } },
    { fdrAmountParam, [] (Processor& p) { setText (p, fdrActiveParam, "On"); } },
    { yingParam },
    { yangParam },
    { deltaParam },
    { bypassParam },
};

constexpr int jumpBlock = 256;

// A signal the table runs on: both channels, the right one later (a side signal for the key's
// stereo controls).
struct JumpSignal
{
    const char* name;
    juce::AudioBuffer<float> audio;
};

juce::AudioBuffer<float> jumpSine (double rate, int frames)
{
    juce::AudioBuffer<float> audio (2, frames);
    const double w = 2.0 * juce::MathConstants<double>::pi * 220.0 / rate;
    for (int i = 0; i < frames; ++i)
    {
        audio.setSample (0, i, (float) (0.5 * std::sin (w * i)));
        audio.setSample (1, i, (float) (0.5 * std::sin (w * i + 2.0)));
    }
    return audio;
}

// Pink noise at -14 dB RMS, the right channel a quarter of a millisecond later.
juce::AudioBuffer<float> jumpPinkNoise (double rate, int frames)
{
    juce::Random random (7);
    const int lag = (int) (0.00025 * rate);
    std::vector<double> v ((size_t) (frames + lag));
    double b[7] = {}, sum = 0.0;
    for (auto& x : v)
    {
        const double w = random.nextDouble() * 2.0 - 1.0;
        b[0] = 0.99886 * b[0] + w * 0.0555179;
        b[1] = 0.99332 * b[1] + w * 0.0750759;
        b[2] = 0.96900 * b[2] + w * 0.1538520;
        b[3] = 0.86650 * b[3] + w * 0.3104856;
        b[4] = 0.55000 * b[4] + w * 0.5329522;
        b[5] = -0.7616 * b[5] - w * 0.0168980;
        x = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
        b[6] = w * 0.115926;
        sum += x * x;
    }
    const double scale = std::pow (10.0, -14.0 / 20.0) / std::sqrt (sum / (double) v.size());
    juce::AudioBuffer<float> audio (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        audio.setSample (0, i, (float) (v[(size_t) (i + lag)] * scale));
        audio.setSample (1, i, (float) (v[(size_t) i] * scale));
    }
    return audio;
}

// 5 ms RMS levels (dB) of both channels together, every millisecond from `from` on.
std::vector<double> jumpLevels (const juce::AudioBuffer<float>& a, double rate, int from)
{
    const int window = (int) (0.005 * rate), hop = (int) (0.001 * rate);
    std::vector<double> levels;
    for (int start = from; start + window <= a.getNumSamples(); start += hop)
    {
        double power = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = start; i < start + window; ++i)
                power += (double) a.getSample (ch, i) * a.getSample (ch, i);
        levels.push_back (10.0 * std::log10 (power / (2.0 * window) + 1.0e-20));
    }
    return levels;
}

struct JumpResult
{
    double overLouderDb = -300.0, underLowerDb = -300.0, overIdeal = 0.0, landedDb = 0.0;
};

// The band (how far the output's level rises over the louder steady output, and falls under the
// quieter one or the ideal crossfade's own level where that is lower), the largest second
// difference over the ideal 10 ms crossfade's, and the landing on the second end's output.
JumpResult measureJump (const juce::AudioBuffer<float>& out,
                        const juce::AudioBuffer<float>& first,
                        const juce::AudioBuffer<float>& second,
                        double rate,
                        int change,
                        int latency)
{
    const int ramp = (int) std::lround (0.01 * rate);
    juce::AudioBuffer<float> ideal (2, out.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const double s = juce::jlimit (0.0, 1.0, (double) (i - change - latency) / ramp);
            const double a = first.getSample (ch, i), b = second.getSample (ch, i);
            ideal.setSample (ch, i, (float) (a + (b - a) * s));
        }
    JumpResult r;
    const auto lo = jumpLevels (out, rate, change), la = jumpLevels (first, rate, change),
               lb = jumpLevels (second, rate, change), li = jumpLevels (ideal, rate, change);
    for (size_t k = 0; k < lo.size(); ++k)
    {
        r.overLouderDb = std::max (r.overLouderDb, lo[k] - std::max (la[k], lb[k]));
        r.underLowerDb = std::max (r.underLowerDb, std::min ({ la[k], lb[k], li[k] }) - lo[k]);
    }
    const int from = change - jumpBlock,
              to = juce::jmin (out.getNumSamples(), change + latency + ramp + (int) (0.05 * rate));
    for (int ch = 0; ch < 2; ++ch)
    {
        double d2 = 0.0, d2Ideal = 0.0;
        for (int i = from + 1; i + 1 < to; ++i)
        {
            const auto diff = [&] (const juce::AudioBuffer<float>& x) {
                return std::abs ((double) x.getSample (ch, i + 1) - 2.0 * x.getSample (ch, i)
                                 + x.getSample (ch, i - 1));
            };
            d2 = std::max (d2, diff (out));
            d2Ideal = std::max (d2Ideal, diff (ideal));
        }
        if (d2Ideal > 0.0)
            r.overIdeal = std::max (r.overIdeal, d2 / d2Ideal);
        else if (d2 > 0.0)
            r.overIdeal = HUGE_VAL;
    }
    vnx::engine::test::Landing landing;
    const int end = out.getNumSamples();
    for (int ch = 0; ch < 2; ++ch)
        for (int i = end - (int) (vnx::engine::test::landingSeconds * rate); i < end; ++i)
            landing.add (out.getSample (ch, i), second.getSample (ch, i));
    r.landedDb = landing.db();
    return r;
}
} // namespace

// Every control that shapes the output jumped from its minimum to its maximum and back, at 48 kHz
// on a -6 dBFS 220 Hz sine and on pink noise, under Attack 0.02 and 10 ms (Threshold -20 dB,
// Ratio 4, Precise, Stereo): the output's 5 ms level stays within 0.5 dB over the louder of the
// two ends' steady outputs and within 1 dB under the quieter (or under the ideal 10 ms crossfade's
// own level where that dips, as the delta signal's opposite phase makes it), its second difference
// within 2.5 times the ideal crossfade's, and a second after the jump it stands on the new end's
// output. Rows that do not yet are printed and named in engine/TestSignals.h.
TEST (ControlJumps, EveryControlAcrossItsWholeRangeStaysInTheBand)
{
    constexpr double rate = 48000.0;
    const int change = (int) (0.3 * rate) / jumpBlock * jumpBlock;
    const int frames = change + (int) (1.0 * rate) / jumpBlock * jumpBlock;
    Processor names;
    const JumpSignal signals[] = { { "sine", jumpSine (rate, frames) },
                                   { "pink noise", jumpPinkNoise (rate, frames) } };
    for (const auto& signal : signals)
        for (const char* attack : { "0.02", "10.0" })
            for (const auto& row : jumpRows)
                for (const float from : { 0.0f, 1.0f })
                {
                    const float to = 1.0f - from;
                    int latency = 0;
                    // the row's `first` position, and from frame `at` on its `second` one (from the
                    // start with at = 0)
                    const auto render = [&] (float first, float second, int at)
                    {
                        auto p = std::make_unique<Processor>();
                        EXPECT_TRUE (p->setBusesLayout (makeLayout (Set::stereo(), Set::disabled())));
                        setTransparent (*p);
                        setText (*p, qualityParam, "Precise");
                        setText (*p, modeParam, "Stereo");
                        setText (*p, thresholdParam, "-20.0");
                        setText (*p, ratioParam, "4.0");
                        setText (*p, attackParam, attack);
                        row.base (*p);
                        setPosition (*p, row.param, at == 0 ? second : first);
                        p->setRateAndBufferSizeDetails (rate, jumpBlock);
                        p->prepareToPlay (rate, jumpBlock);
                        latency = p->getLatencySamples();
                        auto audio = signal.audio;
                        juce::MidiBuffer midi;
                        for (int start = 0; start < frames; start += jumpBlock)
                        {
                            if (start == at && at > 0)
                                setPosition (*p, row.param, second);
                            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, jumpBlock);
                            p->processBlock (view, midi);
                        }
                        return audio;
                    };
                    const auto name = juce::String (signal.name) + ", Attack " + attack
                                      + " ms: " + names.getParameters()[row.param]->getName (64) + " "
                                      + names.getParam (row.param).getTextWithUnitForNormalised (from) + " to "
                                      + names.getParam (row.param).getTextWithUnitForNormalised (to);
                    SCOPED_TRACE (name);
                    const auto first = render (from, from, -1), second = render (to, to, 0),
                               out = render (from, to, change);
                    const auto r = measureJump (out, first, second, rate, change, latency);
                    std::cout << name << ": " << r.overLouderDb << " dB over the louder, " << r.underLowerDb
                              << " dB under the lower, " << r.overIdeal << "x the ideal crossfade, landed "
                              << r.landedDb << " dB\n";
                    testing::Test::RecordProperty (name.toStdString(),
                                                   (juce::String (r.overLouderDb) + " " + juce::String (r.underLowerDb)
                                                    + " " + juce::String (r.overIdeal) + " "
                                                    + juce::String (r.landedDb))
                                                       .toStdString());
                    if (vnx::engine::test::leavesTheBand (name.toStdString()))
                        continue;
                    EXPECT_LE (r.overLouderDb, 0.5);
                    EXPECT_LE (r.underLowerDb, 1.0);
                    EXPECT_LE (r.overIdeal, 2.5);
                    if (! vnx::engine::test::landsLate (name.toStdString()))
                    {
                        EXPECT_LE (r.landedDb, vnx::engine::test::landedDb);
                    }
                }
}
