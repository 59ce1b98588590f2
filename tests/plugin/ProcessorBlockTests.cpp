// The product processor's block road through real buffers: sanitising, channel
// modes and layouts, sync points, host bypass, block sizes, preparation.
#include "plugin/PluginTestSupport.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <iostream>
#include <random>
#include <thread>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace
{
using namespace plugintest;
using namespace ParameterTable;

struct Prepared
{
    std::unique_ptr<Processor> p = std::make_unique<Processor>();

    Prepared (const juce::AudioProcessor::BusesLayout& layout,
              double rate,
              int maxBlock,
              const char* quality = "Precise",
              const char* mode = "Stereo")
    {
        EXPECT_TRUE (p->setBusesLayout (layout));
        setTransparent (*p);
        setText (*p, qualityParam, quality);
        setText (*p, modeParam, mode);
        p->setRateAndBufferSizeDetails (rate, maxBlock);
        p->prepareToPlay (rate, maxBlock);
    }
};

const auto stereoNone = makeLayout (Set::stereo(), Set::disabled());

int numChannelsOf (const juce::AudioProcessor& p)
{
    return juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
}

TEST (ProcessorBlocks, SanitisesInputSamples)
{
    struct Case
    {
        float input;
        bool actsAsZero;
    };
    const Case cases[] = { { 1.0e5f, true },
                           { -1.0e5f, true },
                           { std::numeric_limits<float>::quiet_NaN(), true },
                           { std::numeric_limits<float>::infinity(), true },
                           { 99999.99f, false } };

    const auto render = [] (float sample)
    {
        Prepared prepared (stereoNone, 44100.0, 512);
        juce::AudioBuffer<float> audio (numChannelsOf (*prepared.p), 1024);
        audio.clear();
        fillSignal (audio, 44100.0, 0.1f);
        audio.setSample (0, 300, sample);
        audio.setSample (1, 300, sample);
        run (*prepared.p, audio, 256);
        return audio;
    };

    const auto zero = render (0.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        const auto out = render (c.input);
        if (c.actsAsZero)
            EXPECT_EQ (maxAbsDifference (out, zero, 2), 0.0f);
        else
            EXPECT_GT (maxAbsDifference (out, zero, 2), 1.0f);
    }
}

TEST (ProcessorBlocks, EveryModeAndLayoutPassesATransparentSignalDelayedByTheLatency)
{
    struct LayoutCase
    {
        Set main, sidechain;
    };
    const LayoutCase layouts[] = { { Set::stereo(), Set::stereo() },
                                   { Set::stereo(), Set::mono() },
                                   { Set::stereo(), Set::disabled() },
                                   { Set::mono(), Set::mono() },
                                   { Set::mono(), Set::disabled() } };
    const char* modes[] = { "Mono", "Stereo", "Sum", "Diff", "Left", "Right" };

    for (double rate : { 44100.0, 96000.0 })
        for (const auto& l : layouts)
            for (int m = 0; m < 6; ++m)
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, " << l.main.getDescription() << " + "
                                                 << l.sidechain.getDescription() << ", " << modes[m]);
                Prepared prepared (makeLayout (l.main, l.sidechain), rate, 512, "Precise", modes[m]);
                auto& p = *prepared.p;
                const int latency = p.getLatencySamples();
                EXPECT_EQ (latency, rate < 70000.0 ? 184 : 8);

                juce::AudioBuffer<float> in (numChannelsOf (p), 2048);
                fillSignal (in, rate, 0.1f, 0, in.getNumChannels());
                auto out = in;
                run (p, out, 512);

                const bool stereoMain = l.main == Set::stereo();
                for (int i = latency; i < in.getNumSamples(); ++i)
                {
                    ASSERT_NEAR (out.getSample (0, i), in.getSample (0, i - latency), 1.0e-6f) << "frame " << i;
                    if (stereoMain)
                    {
                        const int source = m == 0 ? 0 : 1; // Mono mode: both outputs from the left input
                        ASSERT_NEAR (out.getSample (1, i), in.getSample (source, i - latency), 1.0e-6f)
                            << "frame " << i;
                    }
                }
            }
}

TEST (ProcessorBlocks, SyncPointsEveryThirtyTwoFramesCountedFromTheBlockEnd)
{
    struct Case
    {
        int blockSize, syncPoints;
        bool bypassed;
    };
    const Case cases[] = {
        { 1, 1, false }, { 33, 2, false }, { 512, 16, false }, { 4096, 128, false }, { 512, 0, true }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.blockSize << (c.bypassed ? " bypassed" : ""));
        Prepared prepared (stereoNone, 44100.0, 4096);
        juce::AudioBuffer<float> audio (numChannelsOf (*prepared.p), c.blockSize);
        audio.clear();
        run (*prepared.p, audio, c.blockSize, c.bypassed);
        EXPECT_EQ (prepared.p->syncCounter / 32, c.syncPoints);
    }
}

TEST (ProcessorBlocks, HostBypassDelaysTheInputByTheReportedLatency)
{
    struct Case
    {
        double rate;
        const char* quality;
        int latency;
    };
    const Case cases[] = { { 44100.0, "Precise", 184 },
                           { 44100.0, "Eco", 184 },
                           { 96000.0, "Insane", 8 },
                           { 44100.0, "Live", 0 },
                           { 96000.0, "Live", 0 } };
    const char* modes[] = { "Mono", "Stereo", "Sum", "Diff", "Left", "Right" };

    for (const auto& c : cases)
        for (int m = 0; m < 6; ++m)
        {
            SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.quality << ", " << modes[m]);
            Prepared prepared (stereoNone, c.rate, 512, c.quality, modes[m]);
            auto& p = *prepared.p;
            EXPECT_EQ (p.getLatencySamples(), c.latency);

            // Compressing settings: bypass must not depend on them.
            setText (p, thresholdParam, "-40.0");
            setText (p, makeUpParam, "6.0");

            juce::AudioBuffer<float> in (numChannelsOf (p), 1500);
            fillSignal (in, c.rate, 0.5f);
            auto out = in;
            run (p, out, 500, true);

            for (int i = c.latency; i < in.getNumSamples(); ++i)
            {
                ASSERT_NEAR (out.getSample (0, i), in.getSample (0, i - c.latency), 1.0e-7f) << "frame " << i;
                ASSERT_NEAR (out.getSample (1, i), in.getSample (m == 0 ? 0 : 1, i - c.latency), 1.0e-7f)
                    << "frame " << i;
            }
            for (int i = 0; i < c.latency; ++i)
                ASSERT_EQ (out.getSample (0, i), 0.0f);
        }
}

// Both bypass switches crossfade: toggled 20 times over a compressed sine, the output never
// exceeds the dry peak and never bends much more sharply than the sine itself; once the host's
// crossfade is over the output is the input delayed by the latency, and once a crossfade back is
// over the output is that of an instance never bypassed (nothing stale plays).
TEST (ProcessorBlocks, BypassSwitchesCrossfadeWithoutClicksOrStaleAudio)
{
    const char* qualities[] = { "Eco", "Precise", "Insane", "Live" };
    const auto compressing = [] (Processor& p)
    {
        setText (p, thresholdParam, "-20.0");
        setText (p, ratioParam, "4.0");
    };
    for (double rate : { 48000.0, 96000.0 })
        for (const char* quality : qualities)
        {
            const BypassToggles toggles (rate);
            Prepared reference (stereoNone, rate, BypassToggles::block, quality);
            compressing (*reference.p);
            auto neverBypassed = toggles.input;
            run (*reference.p, neverBypassed, BypassToggles::block);

            for (bool host : { true, false })
            {
                const auto name = juce::String (rate) + " Hz " + quality + (host ? " host bypass" : " Bypass");
                SCOPED_TRACE (name);
                Prepared prepared (stereoNone, rate, BypassToggles::block, quality);
                auto& p = *prepared.p;
                compressing (p);

                auto audio = toggles.input;
                juce::MidiBuffer midi;
                for (int b = 0; b < toggles.numBlocks(); ++b)
                {
                    juce::AudioBuffer<float> view (
                        audio.getArrayOfWritePointers(), 2, b * toggles.block, toggles.block);
                    const bool bypassed = toggles.bypassed[(size_t) b];
                    if (! host)
                        setText (p, bypassParam, bypassed ? "On" : "Off");
                    if (host && bypassed)
                        p.processBlockBypassed (view, midi);
                    else
                        p.processBlock (view, midi);
                }

                const auto r = toggles.measure (audio);
                testing::Test::RecordProperty ((name + " peak over dry").toStdString(),
                                               juce::String (r.peakOverDry).toStdString());
                testing::Test::RecordProperty ((name + " second difference ratio").toStdString(),
                                               juce::String (r.secondDifferenceRatio).toStdString());
                EXPECT_LE (r.peakOverDry, 1.0 + 1.0e-6);
                EXPECT_LE (r.secondDifferenceRatio, 10.0);
                EXPECT_EQ (toggles.processedError (audio, neverBypassed), 0.0f);
                if (host)
                {
                    EXPECT_EQ (toggles.longStretchError (audio, p.getLatencySamples()), 0.0f);
                }
            }
        }
}

// The switch's input through the processor, processing or host-bypassed, with the Quality set to
// `to` at the switch block.
juce::AudioBuffer<float> switchQuality (Processor& p, const QualitySwitch& sw, const char* to, bool host)
{
    auto audio = sw.input;
    juce::MidiBuffer midi;
    for (int b = 0; b < sw.numBlocks; ++b)
    {
        if (b == sw.switchBlock)
            setText (p, qualityParam, to);
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, b * sw.block, sw.block);
        if (host)
            p.processBlockBypassed (view, midi);
        else
            p.processBlock (view, midi);
    }
    return audio;
}

// A Quality switch while the music plays, processing or host-bypassed: every ordered pair of
// qualities from 8 to 384 kHz over a compressed sine. No click, nothing above the dry peak. While
// processing, the level stays within 1 dB of the span between the two qualities' levels (the
// bridge is the dry signal at the compressor's gain, not peak-matched) and 250 ms after the switch the output is that of
// an instance that ran the new quality throughout, within -66 dBFS. Host-bypassed, no silent frame, and where the
// latency stays the output is the input delayed sample for sample.
TEST (ProcessorBlocks, QualitySwitchesWithoutAClickOrAGap)
{
    const char* qualities[] = { "Eco", "Precise", "Insane", "Live" };
    for (double rate : { 8000.0, 48000.0, 96000.0, 384000.0 })
    {
        const QualitySwitch sw (rate);
        std::vector<juce::AudioBuffer<float>> throughout;
        for (const char* quality : qualities)
        {
            Prepared prepared (stereoNone, rate, QualitySwitch::block, quality);
            setText (*prepared.p, thresholdParam, "-20.0");
            setText (*prepared.p, ratioParam, "4.0");
            throughout.push_back (sw.input);
            run (*prepared.p, throughout.back(), QualitySwitch::block);
        }
        for (int from = 0; from < 4; ++from)
            for (int to = 0; to < 4; ++to)
                for (bool host : { false, true })
                {
                    if (from == to)
                        continue;
                    const auto name = juce::String (rate) + " Hz " + qualities[from] + " to " + qualities[to]
                                      + (host ? " host-bypassed" : " processing");
                    SCOPED_TRACE (name);
                    Prepared prepared (stereoNone, rate, QualitySwitch::block, qualities[from]);
                    auto& p = *prepared.p;
                    setText (p, thresholdParam, "-20.0");
                    setText (p, ratioParam, "4.0");
                    const int latencyBefore = p.getLatencySamples();

                    const auto audio = switchQuality (p, sw, qualities[to], host);

                    const auto r = sw.measure (audio);
                    testing::Test::RecordProperty ((name + " second difference ratio").toStdString(),
                                                   juce::String (r.secondDifferenceRatio).toStdString());
                    testing::Test::RecordProperty ((name + " zero run").toStdString(),
                                                   juce::String (r.longestZeroRun).toStdString());
                    EXPECT_LE (r.secondDifferenceRatio, 10.0);
                    EXPECT_LE (r.peakOverDry, 1.0 + 1.0e-6);
                    if (! host)
                    {
                        const auto level =
                            sw.levelDeviationDb (audio, throughout[(size_t) from], throughout[(size_t) to]);
                        const auto settled = sw.settledError (audio, throughout[(size_t) to]);
                        testing::Test::RecordProperty ((name + " level deviation").toStdString(),
                                                       juce::String (level).toStdString());
                        testing::Test::RecordProperty ((name + " settled error").toStdString(),
                                                       juce::String (settled).toStdString());
                        EXPECT_LE (level, 1.0);
                        EXPECT_LE (settled, 1.0e-3f);
                    }
                    if (host)
                    {
                        EXPECT_EQ (r.longestZeroRun, 0);
                        const int latencyAfter = p.getEngine().latencySamples();
                        if (latencyAfter == latencyBefore)
                        {
                            EXPECT_EQ (sw.delayedInputError (audio, latencyBefore), 0.0f);
                        }
                    }
                }
    }
}

// The one-channel paths carry the other channel beside the processed one: a Quality switch in every
// channel mode, with the latency kept and changed, processing and host-bypassed.
TEST (ProcessorBlocks, QualitySwitchesInEveryChannelMode)
{
    const char* modes[] = { "Mono", "Stereo", "Sum", "Diff", "Left", "Right" };
    struct Pair
    {
        const char *from, *to;
    };
    const Pair pairs[] = { { "Eco", "Insane" }, { "Precise", "Live" }, { "Live", "Eco" } };
    const double rate = 48000.0;
    const QualitySwitch sw (rate);
    for (int m = 0; m < 6; ++m)
        for (const auto& pair : pairs)
            for (bool host : { false, true })
            {
                SCOPED_TRACE (testing::Message() << modes[m] << ", " << pair.from << " to " << pair.to
                                                 << (host ? " host-bypassed" : " processing"));
                Prepared prepared (stereoNone, rate, QualitySwitch::block, pair.from, modes[m]);
                auto& p = *prepared.p;
                setText (p, thresholdParam, "-20.0");
                setText (p, ratioParam, "4.0");
                const int latencyBefore = p.getLatencySamples();

                const auto audio = switchQuality (p, sw, pair.to, host);

                const auto r = sw.measure (audio);
                EXPECT_LE (r.secondDifferenceRatio, 10.0);
                EXPECT_LE (r.peakOverDry, 1.0 + 1.0e-6);
                if (host)
                {
                    EXPECT_EQ (r.longestZeroRun, 0);
                    if (p.getEngine().latencySamples() == latencyBefore)
                    {
                        EXPECT_LT (sw.delayedInputError (audio, latencyBefore), 1.0e-7f);
                    }
                }
            }
}

// The switch's input through the processor, processing or host-bypassed, with the Mode set to
// `to` at the switch block.
juce::AudioBuffer<float> switchMode (Processor& p, const QualitySwitch& sw, const char* to, bool host)
{
    auto audio = sw.input;
    juce::MidiBuffer midi;
    for (int b = 0; b < sw.numBlocks; ++b)
    {
        if (b == sw.switchBlock)
            setText (p, modeParam, to);
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, b * sw.block, sw.block);
        if (host)
            p.processBlockBypassed (view, midi);
        else
            p.processBlock (view, midi);
    }
    return audio;
}

// A Mode change while the music plays, processing or host-bypassed: every ordered pair of the six
// modes over a compressed sine whose channels differ in phase. No click, nothing above the louder
// of the two modes' steady peaks by more than 0.5 dB, and once the detector, which carries on,
// has released to a quieter key (Diff keys from the side signal, 5 dB below the others) the output
// is that of an instance that ran the new mode throughout.
TEST (ProcessorBlocks, ModeChangesCrossfadeWithoutAClick)
{
    const char* modes[] = { "Mono", "Stereo", "Sum", "Diff", "Left", "Right" };
    const double peakTolerance = std::pow (10.0, 0.5 / 20.0);
    for (double rate : { 48000.0, 96000.0 })
    {
        const QualitySwitch sw (rate, 1.0, 0.7);
        const auto compressing = [] (Processor& p)
        {
            setText (p, thresholdParam, "-20.0");
            setText (p, ratioParam, "4.0");
        };
        std::vector<juce::AudioBuffer<float>> throughout[2];
        for (bool host : { false, true })
            for (const char* mode : modes)
            {
                Prepared prepared (stereoNone, rate, QualitySwitch::block, "Precise", mode);
                compressing (*prepared.p);
                throughout[host].push_back (sw.input);
                run (*prepared.p, throughout[host].back(), QualitySwitch::block, host);
            }

        double worst = 0.0;
        for (int from = 0; from < 6; ++from)
            for (int to = 0; to < 6; ++to)
                for (bool host : { false, true })
                {
                    if (from == to)
                        continue;
                    const auto name = juce::String (rate) + " Hz " + modes[from] + " to " + modes[to]
                                      + (host ? " host-bypassed" : " processing");
                    SCOPED_TRACE (name);
                    Prepared prepared (stereoNone, rate, QualitySwitch::block, "Precise", modes[from]);
                    auto& p = *prepared.p;
                    compressing (p);

                    const auto audio = switchMode (p, sw, modes[to], host);

                    const auto& before = throughout[host][(size_t) from];
                    const auto& after = throughout[host][(size_t) to];
                    const auto r = sw.measure (audio);
                    const double louder = juce::jmax (sw.steadyPeak (before), sw.steadyPeak (after));
                    const auto settled = sw.settledError (audio, after, 0.5);
                    testing::Test::RecordProperty ((name + " second difference ratio").toStdString(),
                                                   juce::String (r.secondDifferenceRatio).toStdString());
                    worst = juce::jmax (worst, r.secondDifferenceRatio);
                    EXPECT_LE (r.secondDifferenceRatio, 10.0);
                    EXPECT_LE (r.peakOverDry * sw.dryPeak, louder * peakTolerance);
                    EXPECT_LE (settled, 1.0e-3f);
                    EXPECT_EQ (p.getChannelMode(), to);
                }
        testing::Test::RecordProperty ((juce::String (rate) + " Hz worst second difference ratio").toStdString(),
                                       juce::String (worst).toStdString());
    }
}

// Mode changes (one while another waits for the engine, one back before the restart, one during
// the fade, one with a Quality switch under way), the frequency-dependent ratio's controls (its
// band too) before and during their bridges and host bypass across them give the same output bit
// for bit through blocks of 1, 7, 256 and random sizes, each change at the same frame.
TEST (ProcessorBlocks, ModeChangesGiveTheSameOutputForAnyBlockSchedule)
{
    const double rate = 48000.0;
    struct Change
    {
        int frame, index;
        const char* text;
    };
    const Change changes[] = {
        { 9000, modeParam, "Mono" },     { 9100, modeParam, "Diff" },          { 14000, modeParam, "Left" },
        { 14300, modeParam, "Right" },   { 20000, qualityParam, "Live" },      { 20000, modeParam, "Sum" },
        { 26000, qualityParam, "Eco" },  { 26200, modeParam, "Stereo" },       { 32000, modeParam, "Mono" },
        { 32050, modeParam, "Stereo" },  { 38000, bypassParam, "On" },         { 38100, modeParam, "Right" },
        { 42000, bypassParam, "Off" },   { 48000, modeParam, "Left" },         { 53000, modeParam, "Mono" },
        { 4000, fdrActiveParam, "On" },  { 4000, fdrAmountParam, "-60" },      { 6000, fdrAmountParam, "-100" },
        { 9250, fdrAmountParam, "-20" }, { 20300, fdrActiveParam, "Off" },     { 26400, fdrActiveParam, "On" },
        { 32100, ratioParam, "7.0" },    { 14100, fdrFrequencyParam, "1500" }, { 20100, fdrTypeParam, "Bell A" },
    };
    const int total = 60000, hostFrom = 52000, hostTo = 56000;

    const auto render = [&] (const std::function<int (int)>& nextSize)
    {
        Prepared prepared (stereoNone, rate, 512);
        auto& p = *prepared.p;
        setText (p, thresholdParam, "-30.0");
        setText (p, ratioParam, "4.0");
        juce::AudioBuffer<float> audio (2, total);
        fillSignal (audio, rate, 0.5f);
        juce::MidiBuffer midi;
        for (int start = 0; start < total;)
        {
            int end = juce::jmin (total, start + nextSize (start));
            for (const auto& c : changes)
            {
                if (c.frame == start)
                    setText (p, c.index, c.text);
                if (c.frame > start)
                    end = juce::jmin (end, c.frame);
            }
            for (int edge : { hostFrom, hostTo })
                if (edge > start)
                    end = juce::jmin (end, edge);
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, end - start);
            if (start >= hostFrom && start < hostTo)
                p.processBlockBypassed (view, midi);
            else
                p.processBlock (view, midi);
            start = end;
        }
        return audio;
    };

    const auto reference = render ([] (int) { return 256; });
    std::mt19937 random (11);
    std::uniform_int_distribution<int> size (1, 2048);
    for (const auto& schedule : std::vector<std::function<int (int)>> { [] (int) { return 1; },
                                                                        [] (int) { return 7; },
                                                                        [&] (int) { return size (random); } })
        EXPECT_EQ (maxAbsDifference (render (schedule), reference, 2), 0.0f);
}

// A preparation while a Mode change crossfades lands it at once: from there the output is that of
// an instance prepared in the new mode.
TEST (ProcessorPreparation, APreparationLandsAModeChangeAtOnce)
{
    const double rate = 48000.0;
    juce::AudioBuffer<float> input (2, 4096);
    fillSignal (input, rate, 0.5f);

    Prepared prepared (stereoNone, rate, 512, "Precise", "Stereo");
    auto& p = *prepared.p;
    setText (p, thresholdParam, "-30.0");
    auto audio = input;
    run (p, audio, 512);
    setText (p, modeParam, "Mono");
    juce::AudioBuffer<float> part (2, 256);
    run (p, part, 64); // the change is under way
    EXPECT_EQ (p.getChannelMode(), 1);
    p.prepareToPlay (rate, 512);
    EXPECT_EQ (p.getChannelMode(), 0);

    Prepared fresh (stereoNone, rate, 512, "Precise", "Mono");
    setText (*fresh.p, thresholdParam, "-30.0");
    auto expected = input;
    run (*fresh.p, expected, 512);
    audio = input;
    run (p, audio, 512);
    EXPECT_EQ (maxAbsDifference (audio, expected, 2), 0.0f);
}

// A quality and a channel mode the control table runs in.
struct Chain
{
    const char *quality, *mode;
};
const Chain controlChains[] = { { "Precise", "Stereo" }, { "Live", "Stereo" }, { "Precise", "Sum" } };

// A row of the control table through the processor: changing, or keeping one of its settings; in
// blocks of the table's size or of the given sizes (cycled), which also end at the table's blocks.
juce::AudioBuffer<float> runControlChange (const ControlChange& c,
                                           const ControlChange::Row& row,
                                           ControlChange::Run run,
                                           const Chain& chain,
                                           const std::vector<int>& sizes = { ControlChange::block })
{
    Prepared prepared (stereoNone, c.rate, ControlChange::block, chain.quality, chain.mode);
    auto& p = *prepared.p;
    for (const auto& v : c.valuesAt (row, run, 0))
        setText (p, v.param, v.text);
    p.prepareToPlay (c.rate, ControlChange::block); // all of them from the first frame on
    auto audio = c.input;
    juce::MidiBuffer midi;
    size_t k = 0;
    for (int b = 0; b < c.numBlocks; ++b)
    {
        if (b > 0)
            for (const auto& v : c.valuesAt (row, run, b))
                setText (p, v.param, v.text);
        for (int start = b * c.block; start < (b + 1) * c.block; ++k)
        {
            const int len = juce::jmin (sizes[k % sizes.size()], (b + 1) * c.block - start);
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, len);
            p.processBlock (view, midi);
            start += len;
        }
    }
    return audio;
}

// Every control that shapes the output, changed at a block start over a compressed sine and
// changed back 300 ms later, at the host rate and doubled, stereo and one-channel (Sum, where delta
// listening also fades the side signal): no click, nothing above the louder of the two settings'
// steady peaks, and one crossfade after either change (and the down-sampler's span, which the
// frequency-dependent ratio's changes pass through, or the latency, after which delta listening's
// crossfade starts) the output is that of an instance that kept the new setting.
TEST (ProcessorBlocks, OutputControlsChangeWithoutAClick)
{
    for (double rate : { 48000.0, 96000.0 })
        for (const auto& chain : controlChains)
        {
            const ControlChange c (rate);
            // delta listening's crossfade starts with the input that met the change
            const int latency =
                Prepared (stereoNone, rate, ControlChange::block, chain.quality, chain.mode).p->getLatencySamples();
            for (const auto& row : ControlChange::rows())
            {
                const auto name = juce::String (rate) + " Hz " + chain.quality + " " + chain.mode + " " + row.name;
                SCOPED_TRACE (name);
                const auto keptFirst = runControlChange (c, row, ControlChange::Run::keepsFirst, chain);
                const auto keptSecond = runControlChange (c, row, ControlChange::Run::keepsSecond, chain);
                const auto audio = runControlChange (c, row, ControlChange::Run::changing, chain);

                const auto r = c.measure (audio, keptFirst, keptSecond);
                const auto settled = c.settledError (
                    audio, keptFirst, keptSecond, c.ramp + juce::jmax (ControlChange::downSampling, latency));
                testing::Test::RecordProperty ((name + " second difference ratio").toStdString(),
                                               juce::String (r.secondDifferenceRatio).toStdString());
                testing::Test::RecordProperty ((name + " peak over steady").toStdString(),
                                               juce::String (r.peakOverSteady).toStdString());
                testing::Test::RecordProperty ((name + " settled error").toStdString(),
                                               juce::String (settled).toStdString());
                EXPECT_LE (r.secondDifferenceRatio, 10.0);
                EXPECT_LE (r.peakOverSteady, 1.0 + 1.0e-6);
                EXPECT_LE (settled, 1.0e-6f);
            }
        }
}

// The same control changes at the same frames through blocks of 1, 7 and random sizes give the
// output of 256-frame blocks bit for bit.
TEST (ProcessorBlocks, OutputControlChangesGiveTheSameOutputForAnyBlockSizes)
{
    std::mt19937 random (5);
    std::vector<int> ragged (53);
    for (auto& size : ragged)
        size = 1 + (int) (random() % 700);
    const ControlChange c (48000.0);
    for (const auto& chain : controlChains)
        for (const auto& row : ControlChange::rows())
        {
            SCOPED_TRACE (juce::String (chain.quality) + " " + chain.mode + " " + row.name);
            const auto expected = runControlChange (c, row, ControlChange::Run::changing, chain);
            for (const auto& sizes : { std::vector<int> { 1 }, std::vector<int> { 7 }, ragged })
                EXPECT_EQ (maxAbsDifference (
                               runControlChange (c, row, ControlChange::Run::changing, chain, sizes), expected, 2),
                           0.0f)
                    << sizes.size();
        }
}

// Pink noise (Kellet's filter over white noise) at an RMS level in dBFS, the same in both channels.
juce::AudioBuffer<float> pinkNoise (int frames, double rmsDb)
{
    juce::Random random (11);
    std::vector<double> v ((size_t) frames);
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
    const double scale = std::pow (10.0, rmsDb / 20.0) / std::sqrt (sum / frames);
    juce::AudioBuffer<float> audio (2, frames);
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, i, (float) (v[(size_t) i] * scale));
    return audio;
}

// Drums at 120 BPM: a kick on 1 and 3, a snare on 2 and 4, closed hats on every eighth; hits
// peak near -3 dBFS. Both channels the same.
juce::AudioBuffer<float> drums (double rate, int frames)
{
    const double pi = juce::MathConstants<double>::pi;
    juce::Random random (5);
    juce::AudioBuffer<float> audio (2, frames);
    double previousNoise = 0.0;
    const int eighth = (int) std::lround (0.25 * rate);
    for (int i = 0; i < frames; ++i)
    {
        const int step = i / eighth;
        const double t = (i - step * eighth) / rate;
        const double noise = random.nextDouble() * 2.0 - 1.0;
        double x = 0.15 * (noise - previousNoise) * std::exp (-t / 0.02); // hat
        previousNoise = noise;
        if (step % 4 == 0) // kick: a falling sweep
            x += 0.6 * std::sin (2.0 * pi * (50.0 * t + 3.0 * (1.0 - std::exp (-t / 0.03)))) * std::exp (-t / 0.2);
        if (step % 4 == 2) // snare: noise and a tone
            x += (0.35 * noise + 0.3 * std::sin (2.0 * pi * 180.0 * t)) * std::exp (-t / 0.06);
        audio.setSample (0, i, (float) x);
        audio.setSample (1, i, (float) x);
    }
    return audio;
}

// The output's level against two references in 10 ms windows every millisecond over
// [from, to): the largest excess in dB over the louder reference.
double excessOverLouderDb (const juce::AudioBuffer<float>& out,
                           const juce::AudioBuffer<float>& a,
                           const juce::AudioBuffer<float>& b,
                           int from,
                           int to,
                           double rate)
{
    const int window = (int) std::lround (0.01 * rate), hop = (int) std::lround (0.001 * rate);
    const auto rms = [window] (const juce::AudioBuffer<float>& x, int start)
    {
        double s = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = start; i < start + window; ++i)
                s += (double) x.getSample (ch, i) * x.getSample (ch, i);
        return std::sqrt (s / (2.0 * window)) + 1.0e-9;
    };
    double worst = -100.0;
    for (int start = from; start + window <= to; start += hop)
        worst = juce::jmax (worst, 20.0 * std::log10 (rms (out, start) / juce::jmax (rms (a, start), rms (b, start))));
    return worst;
}

// A Quality switch soon after preparation, before the output stage's followers have measured
// anything: the bridge plays the dry signal at the gain the compressor applies, so the level
// (10 ms RMS) stays near the louder of two instances that ran each quality throughout.
TEST (ProcessorBlocks, AnEarlyQualitySwitchKeepsTheLevel)
{
    const double rate = 48000.0;
    const int block = 240, frames = (int) (1.4 * rate);
    struct Signal
    {
        const char* name;
        juce::AudioBuffer<float> audio;
        const char *threshold, *ratio;
    };
    juce::AudioBuffer<float> sine (2, frames);
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch)
            sine.setSample (ch, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate)));
    const Signal signals[] = { { "sine", sine, "-20.0", "4.0" },
                               { "pink noise", pinkNoise (frames, -20.0), "-40.0", "20.0" } };

    const auto render = [&] (const Signal& s, const char* quality, const char* to, int switchBlock)
    {
        Prepared prepared (stereoNone, rate, block, quality);
        auto& p = *prepared.p;
        setText (p, thresholdParam, s.threshold);
        setText (p, ratioParam, s.ratio);
        p.prepareToPlay (rate, block);
        auto audio = s.audio;
        juce::MidiBuffer midi;
        for (int b = 0; b * block < frames; ++b)
        {
            if (b == switchBlock)
                setText (p, qualityParam, to);
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, b * block, block);
            p.processBlock (view, midi);
        }
        return audio;
    };

    for (const auto& s : signals)
        for (const char* to : { "Insane", "Live" })
        {
            const auto precise = render (s, "Precise", "Precise", -1), other = render (s, to, to, -1);
            for (double seconds : { 0.05, 0.1, 0.3, 1.0 })
            {
                const auto name = juce::String (s.name) + " Precise to " + to + " at " + juce::String (seconds) + " s";
                SCOPED_TRACE (name);
                const int switchBlock = (int) std::lround (seconds * rate / block);
                const auto out = render (s, "Precise", to, switchBlock);
                const int from = switchBlock * block;
                const double excess = excessOverLouderDb (out, precise, other, from, from + (int) (0.2 * rate), rate);
                testing::Test::RecordProperty ((name + " excess dB").toStdString(),
                                               juce::String (excess).toStdString());
                EXPECT_LE (excess, 1.5);
            }
        }
}

// Drums under heavy settings: a Quality switch around a hit plays the hit near the level of the
// louder of the two qualities.
TEST (ProcessorBlocks, AQualitySwitchNextToADrumHitKeepsItsLevel)
{
    const double rate = 48000.0;
    const int block = 48, frames = (int) (1.4 * rate);
    const auto input = drums (rate, frames);
    const auto render = [&] (const char* quality, const char* to, int switchBlock)
    {
        Prepared prepared (stereoNone, rate, block, quality);
        auto& p = *prepared.p;
        setText (p, thresholdParam, "-40.0");
        setText (p, ratioParam, "20.0");
        setText (p, attackParam, "0.02");
        p.prepareToPlay (rate, block);
        auto audio = input;
        juce::MidiBuffer midi;
        for (int b = 0; b * block < frames; ++b)
        {
            if (b == switchBlock)
                setText (p, qualityParam, to);
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, b * block, block);
            p.processBlock (view, midi);
        }
        return audio;
    };
    for (const char* to : { "Insane", "Live" })
    {
        const auto precise = render ("Precise", "Precise", -1), other = render (to, to, -1);
        double worst = -100.0;
        for (double hit : { 1.0, 1.25 }) // a kick, a snare
            for (int offsetMs = -10; offsetMs <= 10; offsetMs += 2)
            {
                const int switchBlock = (int) std::lround ((hit + offsetMs * 0.001) * rate / block);
                const auto out = render ("Precise", to, switchBlock);
                const int from = switchBlock * block;
                worst =
                    juce::jmax (worst, excessOverLouderDb (out, precise, other, from, from + (int) (0.1 * rate), rate));
            }
        testing::Test::RecordProperty ((juce::String ("drums Precise to ") + to + " excess dB").toStdString(),
                                       juce::String (worst).toStdString());
        EXPECT_LE (worst, 2.0);
    }
}

// Attack changed while a compressed sine plays, into the fast-attack range (below about 1.15 ms),
// within it and out of it again: no click, nothing above the steady peaks, and the output settles
// on what the value in force gives.
TEST (ProcessorBlocks, AttackChangesAcrossTheFastRangeWithoutAClick)
{
    struct Case
    {
        const char *from, *to;
    };
    const Case cases[] = { { "10.0", "1.0" }, { "1.2", "1.1" }, { "10.0", "0.02" } };
    for (double rate : { 48000.0, 96000.0 })
    {
        const ChangeAndBack change (rate);
        const auto render = [&] (const char* first, const char* second)
        {
            Prepared prepared (stereoNone, rate, ChangeAndBack::block);
            auto& p = *prepared.p;
            setText (p, thresholdParam, "-20.0");
            setText (p, ratioParam, "4.0");
            auto audio = change.input;
            juce::MidiBuffer midi;
            for (int b = 0; b < change.numBlocks; ++b)
            {
                if (b == 0 || b == change.changeBlock || b == change.backBlock)
                    setText (p, attackParam, change.valueAt (b) == 0 ? first : second);
                juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, b * change.block, change.block);
                p.processBlock (view, midi);
            }
            return audio;
        };
        for (const auto& c : cases)
        {
            const auto name = juce::String (rate) + " Hz Attack " + c.from + " to " + c.to + " ms and back";
            SCOPED_TRACE (name);
            const auto out = render (c.from, c.to), oldValue = render (c.from, c.from), newValue = render (c.to, c.to);
            const auto r = change.measure (out, newValue);
            const auto settled = change.settledError (out, oldValue, newValue);
            testing::Test::RecordProperty ((name + " second difference ratio").toStdString(),
                                           juce::String (r.secondDifferenceRatio).toStdString());
            EXPECT_LE (r.secondDifferenceRatio, 10.0);
            EXPECT_LE (r.peakOverSteady, 1.0 + 1.0e-4); // the steady peaks are sampled
            EXPECT_LE (settled, 1.0e-4f);
        }
    }
}

// Under a fast attack the gain follows the static curve within a few frames: a change of what
// shapes it (a control, a program or a state that changes several) reaches the output within
// twice an ideal 10 ms crossfade between the outputs of runs that kept either setting, with no
// peak above the louder of them, in blocks of 1, 32, 256 and random sizes. A program or a state
// reaches the engine in one push, so the blocks give the same output for every row.
TEST (ProcessorBlocks, GainComputerChangesUnderAFastAttackCrossfadeLikeTheIdealRamp)
{
    const auto limiterIndex = []
    {
        Processor p;
        for (int i = 0; i < p.getNumPrograms(); ++i)
            if (p.getProgramName (i) == "Creative - Limiter")
                return i;
        return -1;
    }();
    ASSERT_GE (limiterIndex, 0);
    juce::MemoryBlock limiterState;
    {
        Processor p;
        p.setCurrentProgram (limiterIndex);
        p.getStateInformation (limiterState);
    }
    struct Row
    {
        const char* name;
        std::function<void (Processor&)> first, second;
    };
    const auto values = [] (std::vector<std::pair<int, const char*>> v)
    {
        return [v] (Processor& p)
        {
            for (const auto& [param, text] : v)
                setText (p, param, text);
        };
    };
    const auto fast = values ({ { thresholdParam, "-20.0" }, { ratioParam, "4.0" }, { attackParam, "0.02" } });
    const auto then = [] (std::function<void (Processor&)> a, std::function<void (Processor&)> b)
    {
        return [a, b] (Processor& p)
        {
            a (p);
            b (p);
        };
    };
    const auto defaultProgram = [] (Processor& p) { p.setCurrentProgram (0); };
    const auto defaultAtInsane = [] (Processor& p)
    {
        p.setCurrentProgram (0);
        setText (p, qualityParam, "Insane");
    };
    const Row rows[] = {
        { "Threshold -20 to -35 dB", fast, values ({ { thresholdParam, "-35.0" } }) },
        { "Ratio 4 to 7", fast, values ({ { ratioParam, "7.0" } }) },
        { "Soft Knee 0 to 12 dB at Threshold -4 dB",
          then (fast, values ({ { thresholdParam, "-4.0" } })),
          values ({ { softKneeParam, "12.0" } }) },
        { "Attack 10 to 0.02 ms",
          then (fast, values ({ { attackParam, "10.0" } })),
          values ({ { attackParam, "0.02" } }) },
        { "Attack 0.02 to 10 ms", fast, values ({ { attackParam, "10.0" } }) },
        { "Default to Creative - Limiter by program change",
          defaultProgram,
          [limiterIndex] (Processor& p) { p.setCurrentProgram (limiterIndex); } },
        { "Default to Creative - Limiter by state load",
          defaultProgram,
          [&limiterState] (Processor& p)
          { p.setStateInformation (limiterState.getData(), (int) limiterState.getSize()); } },
        { "Default at Insane to Creative - Limiter by program change",
          defaultAtInsane,
          [limiterIndex] (Processor& p) { p.setCurrentProgram (limiterIndex); } },
    };

    std::mt19937 rng (3);
    std::vector<int> ragged (101);
    for (auto& size : ragged)
        size = 1 + (int) (rng() % 300);
    for (double rate : { 44100.0, 48000.0, 192000.0 })
    {
        int latency = 0;
        {
            Prepared prepared (stereoNone, rate, 256);
            latency = prepared.p->getLatencySamples();
        }
        const IdealCrossfade yardstick (rate, latency);
        // the row's first setting, and its second from frame `at` on (from the start with at = 0)
        const auto render = [&] (const Row& row, int at, const std::vector<int>& sizes)
        {
            Prepared prepared (stereoNone, rate, 512);
            auto& p = *prepared.p;
            row.first (p);
            if (at == 0)
                row.second (p);
            p.prepareToPlay (rate, 512);
            auto audio = yardstick.input;
            juce::MidiBuffer midi;
            int start = 0;
            for (size_t k = 0; start < audio.getNumSamples(); ++k)
            {
                int len = juce::jmin (sizes[k % sizes.size()], audio.getNumSamples() - start);
                if (start < at)
                    len = juce::jmin (len, at - start);
                if (start == at)
                    row.second (p);
                juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, len);
                p.processBlock (view, midi);
                start += len;
            }
            return audio;
        };
        for (const auto& row : rows)
        {
            const auto keptFirst = render (row, -1, { 256 }), keptSecond = render (row, 0, { 256 });
            juce::AudioBuffer<float> reference;
            for (const auto& sizes :
                 { std::vector<int> { 256 }, std::vector<int> { 32 }, std::vector<int> { 1 }, ragged })
            {
                const auto name = juce::String (rate) + " Hz " + row.name + " blocks "
                                  + (sizes.size() == 1 ? juce::String (sizes[0]) : juce::String ("random"));
                SCOPED_TRACE (name);
                const auto out = render (row, yardstick.change, sizes);
                const auto r = yardstick.measure (out, keptFirst, keptSecond);
                testing::Test::RecordProperty ((name + " over the ideal crossfade").toStdString(),
                                               juce::String (r.overIdeal).toStdString());
                testing::Test::RecordProperty ((name + " peak over the louder dB").toStdString(),
                                               juce::String (r.peakOverLouderDb).toStdString());
                std::cout << name << ": " << r.overIdeal << "x the ideal crossfade, peak " << r.peakOverLouderDb
                          << " dB, landed " << r.landedDb << " dB\n";
                EXPECT_LE (r.overIdeal, 2.0);
                if (! vnx::engine::test::landsLate (row.name))
                {
                    EXPECT_LE (r.landedDb, vnx::engine::test::landedDb);
                }
                // a program also moves the output controls, whose glides meet the new reduction
                EXPECT_LE (r.peakOverLouderDb, 0.05);
                // a control, a program and a state reach the engine at the change whatever the
                // blocks
                if (sizes.size() == 1 && sizes[0] == 256)
                    reference = out;
                else
                {
                    EXPECT_EQ (maxAbsDifference (out, reference, 2), 0.0f);
                }
            }
        }
    }
}

TEST (ProcessorBlocks, BlockSizesFromOneTo8192ChangingBetweenBlocksGiveTheSameOutput)
{
    const double rate = 48000.0;
    const int total = 40000;

    const auto render = [&] (const std::vector<int>& sizes, bool useDouble)
    {
        Prepared prepared (stereoNone, rate, 512);
        auto& p = *prepared.p;
        setText (p, thresholdParam, "-30.0");
        setText (p, ratioParam, "4.0");
        juce::AudioBuffer<float> in (numChannelsOf (p), total);
        fillSignal (in, rate, 0.5f);
        juce::AudioBuffer<double> audio;
        audio.makeCopyOf (in);

        juce::MidiBuffer midi;
        int start = 0;
        for (size_t k = 0; start < total; ++k)
        {
            const int len = juce::jmin (sizes[k % sizes.size()], total - start);
            juce::AudioBuffer<float> f (in.getArrayOfWritePointers(), in.getNumChannels(), start, len);
            juce::AudioBuffer<double> d (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, len);
            if (useDouble)
                p.processBlock (d, midi);
            else
                p.processBlock (f, midi);
            start += len;
        }
        if (useDouble)
            in.makeCopyOf (audio);
        return in;
    };

    const auto reference = render ({ 512 }, false);
    const std::vector<int> changing { 1, 8192, 33, 7, 4096, 1000, 2, 777, 31, 32, 64, 5000 };
    EXPECT_LT (maxAbsDifference (render (changing, false), reference, 2), 1.0e-6f);
    EXPECT_LT (maxAbsDifference (render (changing, true), reference, 2), 1.0e-6f);
    EXPECT_LT (maxAbsDifference (render ({ 8192 }, false), reference, 2), 1.0e-6f);
}

TEST (ProcessorBlocks, MonoModeKeysFromTheSidechainSumAtEveryRate)
{
    // A stereo side chain whose channels cancel keys nothing in Mono mode,
    // whichever ticks run.
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        Prepared prepared (makeLayout (Set::stereo(), Set::stereo()), rate, 512, "Precise", "Mono");
        auto& p = *prepared.p;
        setText (p, sidechainModeParam, "EXT SC");
        setText (p, thresholdParam, "-40.0");
        setText (p, ratioParam, "7.0");

        juce::AudioBuffer<float> in (4, 8192);
        fillSignal (in, rate, 0.1f, 0, 2);
        for (int i = 0; i < in.getNumSamples(); ++i)
        {
            const float key = 0.8f * std::sin ((float) i * 0.05f);
            in.setSample (2, i, key);
            in.setSample (3, i, -key);
        }
        auto out = in;
        run (p, out, 512);

        const int latency = p.getLatencySamples();
        for (int i = latency; i < in.getNumSamples(); ++i)
            ASSERT_NEAR (out.getSample (0, i), in.getSample (0, i - latency), 1.0e-6f) << "frame " << i;
    }
}

TEST (ProcessorPreparation, LatencyAndTailFollowRateAndQuality)
{
    struct Case
    {
        double rate;
        const char* quality;
        int latency;
    };
    const Case cases[] = { { 44100.0, "Precise", 184 },
                           { 96000.0, "Precise", 8 },
                           { 44100.0, "Live", 0 },
                           { 70000.0, "Eco", 8 },
                           { 69999.0, "Insane", 184 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " " << c.quality);
        Prepared prepared (stereoNone, c.rate, 512, c.quality);
        EXPECT_EQ (prepared.p->getLatencySamples(), c.latency);
        EXPECT_EQ (prepared.p->dspLatency.load(), c.latency);
        EXPECT_DOUBLE_EQ (prepared.p->getTailLengthSeconds(), c.latency / c.rate);
    }
}

TEST (ProcessorPreparation, AnInvalidSampleRateIsIgnored)
{
    Prepared prepared (stereoNone, 48000.0, 512);
    auto& p = *prepared.p;

    for (double bad :
         { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (bad);
        p.prepareToPlay (bad, 512);
        EXPECT_EQ (p.getEngine().hostSampleRate(), 48000.0);
        EXPECT_EQ (p.preparedSampleRate, 48000.0);
        EXPECT_TRUE (std::isfinite (p.getTailLengthSeconds()));
        EXPECT_EQ (p.getLatencySamples(), 184);

        juce::AudioBuffer<float> audio (numChannelsOf (p), 1024);
        fillSignal (audio, 48000.0, 0.5f);
        run (p, audio, 512);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (0, i)));
    }
}

TEST (ProcessorPreparation, OfflineHighestQualityHoldsAgainstAPendingQualityChange)
{
    const ScopedDataFolder dataFolder;
    auto p = std::make_unique<Processor>();
    ASSERT_TRUE (p->getPresetManager().setConfigValue ("rendering", "always_highest_quality", "yes"));

    // A quality change is still pending when the offline render is prepared.
    setText (*p, qualityParam, "Live");
    p->setNonRealtime (true);
    p->prepareToPlay (44100.0, 512);
    EXPECT_EQ (p->getEngine().qualityMode(), 2);
    EXPECT_EQ (p->getParam (qualityParam).getText(), "Live");
    EXPECT_EQ (p->getLatencySamples(), 184);

    // Automation during the render keeps the forced quality.
    setText (*p, qualityParam, "Eco");
    juce::AudioBuffer<float> audio (numChannelsOf (*p), 512);
    audio.clear();
    run (*p, audio, 512);
    EXPECT_EQ (p->getEngine().qualityMode(), 2);

    // The next real-time preparation takes the parameter again.
    p->setNonRealtime (false);
    p->prepareToPlay (44100.0, 512);
    EXPECT_EQ (p->getEngine().qualityMode(), 0);

    p->getPresetManager().setConfigValue ("rendering", "always_highest_quality", "no");
}

// A processor made as the given plug-in wrapper makes it.
std::unique_ptr<Processor> makeAs (juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto p = std::make_unique<Processor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

TEST (ProcessorPreparation, AQualityChangeReachesTheHostByWrapper)
{
    using P = juce::AudioProcessor;
    struct Case
    {
        P::WrapperType type;
        bool audioRunning;
        int hostLatency;
        bool notice;
    };
    // This test program is neither Logic nor REAPER: an Audio Unit defers while audio runs.
    const Case cases[] = { { P::wrapperType_AudioUnit, true, 184, true },
                           { P::wrapperType_AudioUnit, false, 0, false },
                           { P::wrapperType_VST3, true, 0, false },
                           { P::wrapperType_LV2, true, 0, false },
                           { P::wrapperType_AAX, true, 0, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << P::getWrapperTypeDescription (c.type)
                                         << (c.audioRunning ? " running" : " stopped"));
        auto p = makeAs (c.type);
        ASSERT_EQ (p->wrapperType, c.type);
        p->setRateAndBufferSizeDetails (44100.0, 512);
        p->prepareToPlay (44100.0, 512);
        ASSERT_EQ (p->getLatencySamples(), 184);
        if (! c.audioRunning)
            p->releaseResources();

        setText (*p, qualityParam, "Live");
        {
            const juce::ScopedLock sl (p->getCallbackLock());
            p->pushChangedParametersToDsp();
        }
        EXPECT_EQ (p->dspLatency.load(), 0);
        EXPECT_EQ (p->getLatencySamples(), c.hostLatency);
        EXPECT_EQ (p->latencyNoticePending.load(), c.notice);

        // The next preparation hands the latency on.
        p->prepareToPlay (44100.0, 512);
        EXPECT_EQ (p->getLatencySamples(), 0);
        EXPECT_FALSE (p->latencyNoticePending.load());
    }
}

// A latency change found in a block reaches the framework from the message thread, after the
// block; a preparation reports its latency at once, and a report a block left does not undo it.
TEST (ProcessorPreparation, ALatencyChangeInABlockReachesTheHostFromTheMessageThread)
{
    struct Notices : juce::AudioProcessorListener
    {
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.latencyChanged)
            {
                ++count;
                offMessageThread += juce::MessageManager::getInstance()->isThisTheMessageThread() ? 0 : 1;
            }
        }
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        int count = 0, offMessageThread = 0;
    } notices;

    auto p = makeAs (juce::AudioProcessor::wrapperType_VST3);
    p->setRateAndBufferSizeDetails (44100.0, 512);
    p->prepareToPlay (44100.0, 512);
    ASSERT_EQ (p->getLatencySamples(), 184);
    p->addListener (&notices);
    const auto blockOnAudioThread = [&p]
    {
        std::thread audio (
            [&p]
            {
                juce::AudioBuffer<float> audio (numChannelsOf (*p), 512);
                fillSignal (audio, 44100.0, 0.5f);
                run (*p, audio, 512);
            });
        audio.join();
    };

    setText (*p, qualityParam, "Live");
    blockOnAudioThread();
    EXPECT_EQ (p->dspLatency.load(), 0);
    EXPECT_EQ (p->getLatencySamples(), 184) << "not told from the block";
    EXPECT_EQ (notices.count, 0);
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (p->getLatencySamples() != 0 && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_EQ (p->getLatencySamples(), 0);
    EXPECT_EQ (notices.count, 1);
    EXPECT_FALSE (p->latencyNoticePending.load());

    setText (*p, qualityParam, "Precise");
    blockOnAudioThread();
    p->prepareToPlay (48000.0, 512);
    EXPECT_EQ (p->getLatencySamples(), 184) << "prepared";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (p->getLatencySamples(), 184);
    EXPECT_EQ (notices.count, 2);
    EXPECT_EQ (notices.offMessageThread, 0);
    p->removeListener (&notices);
}

// Preparations and releases on a host thread while the message thread's timer tells a latency a
// block left: the two sides take turns (no race under ThreadSanitizer), and the host ends with the
// latency of the last preparation.
TEST (ProcessorPreparation, HostThreadPreparationsTakeTurnsWithTheReportFromTheMessageThread)
{
    auto p = makeAs (juce::AudioProcessor::wrapperType_VST3);
    p->setRateAndBufferSizeDetails (44100.0, 512);
    p->prepareToPlay (44100.0, 512);

    std::atomic<bool> done { false };
    std::thread host (
        [&p, &done]
        {
            juce::AudioBuffer<float> audio (numChannelsOf (*p), 64);
            for (int cycle = 0; cycle < 60; ++cycle)
            {
                // A block finds the quality change and leaves the report to the timer.
                setText (*p, qualityParam, cycle % 2 == 0 ? "Live" : "Precise");
                fillSignal (audio, 44100.0, 0.5f);
                run (*p, audio, 64);
                std::this_thread::sleep_for (std::chrono::milliseconds (cycle % 3 == 0 ? 25 : 3));
                p->releaseResources();
                p->prepareToPlay (cycle % 2 == 0 ? 48000.0 : 44100.0, 512);
            }
            done = true;
        });

    while (! done.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    host.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    EXPECT_EQ (p->getLatencySamples(), p->getEngine().latencySamples());
    EXPECT_EQ (p->toldLatencySamples(), p->getLatencySamples());
    EXPECT_EQ (p->dspLatency.load(), p->getLatencySamples());
}

// An instance destroyed on a host thread while the message thread's report of a latency its block
// found is inside the host's listener. The destruction does not wait for the host's listener: it
// returns even when the host thread holds a lock of its own that the listener takes, and the
// report then touches nothing of the destroyed instance (the sanitizer builds show it). A listener
// that cannot take the host's lock within ten seconds gives up, so a destruction that waits for
// it fails the test instead of hanging it.
TEST (ProcessorPreparation, ADestructionReturnsWhileAReportInFlightIsInTheHostsListener)
{
    struct HostListener : juce::AudioProcessorListener
    {
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (! details.latencyChanged)
                return;
            entered.signal();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
            while (! gaveUp && ! hostLock.try_lock())
                if (std::chrono::steady_clock::now() > deadline)
                    gaveUp = true;
                else
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            if (! gaveUp)
                hostLock.unlock();
            left.signal();
        }
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        std::mutex hostLock;
        juce::WaitableEvent entered, left;
        std::atomic<bool> gaveUp { false };
    };

    HostListener listener;
    std::atomic<bool> done { false }, reportArrived { false }, returned { false };
    std::thread host (
        [&]
        {
            auto p = makeAs (juce::AudioProcessor::wrapperType_LV2);
            p->setRateAndBufferSizeDetails (44100.0, 512);
            p->prepareToPlay (44100.0, 512);
            p->addListener (&listener);
            setText (*p, qualityParam, "Live");
            juce::AudioBuffer<float> audio (numChannelsOf (*p), 512);
            fillSignal (audio, 44100.0, 0.5f);

            const std::lock_guard<std::mutex> held (listener.hostLock);
            run (*p, audio, 512); // the block leaves the report to the message thread
            reportArrived = listener.entered.wait (10000);
            p.reset();
            returned = ! listener.gaveUp.load();
            done = true;
        });

    while (! done.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    host.join();
    EXPECT_TRUE (listener.left.wait (10000));
    ASSERT_TRUE (reportArrived.load());
    EXPECT_TRUE (returned.load()) << "the destruction waited for the host's listener";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // the reporter goes
}

TEST (ProcessorBlocks, TheAaxMeterFollowsTheGainReduction)
{
    const int numOwn = (int) numParameters;
    EXPECT_EQ (makeAs (juce::AudioProcessor::wrapperType_VST3)->getParameters().size(), numOwn);

    for (const char* fdr : { "Off", "On" })
    {
        SCOPED_TRACE (fdr);
        auto p = makeAs (juce::AudioProcessor::wrapperType_AAX);
        ASSERT_NE (p->gainReductionMeter, nullptr);
        ASSERT_EQ (p->getParameters().size(), numOwn + 1);
        EXPECT_EQ (p->getParameters()[numOwn], p->gainReductionMeter) << "after the own parameters";
        EXPECT_EQ (p->gainReductionMeter->getCategory(),
                   juce::AudioProcessorParameter::compressorLimiterGainReductionMeter);

        setTransparent (*p);
        setText (*p, thresholdParam, "-30.0");
        setText (*p, ratioParam, "4.0");
        setText (*p, fdrActiveParam, fdr);
        setText (*p, fdrAmountParam, "50");
        p->setRateAndBufferSizeDetails (44100.0, 512);
        p->prepareToPlay (44100.0, 512);

        juce::AudioBuffer<float> audio (numChannelsOf (*p), 22050);
        fillSignal (audio, 44100.0, 0.8f, 0, 4);
        run (*p, audio, 512);

        const auto& e = p->getEngine();
        const auto m = e.meters();
        const double g =
            m.fdrActive ? m.fdrGain : std::exp (juce::jmin (m.peakGain, m.rmsGain) * std::log (10.0) / 20.0);
        EXPECT_GT (1.0 - g, 0.05) << "compressing";
        EXPECT_EQ (p->gainReductionMeter->getValue(), (float) (1.0 - g));
    }
}

#if defined(__SSE2__)
TEST (ProcessorPreparation, TheCallersFloatingPointModeIsRestoredOnEveryPath)
{
    auto p = std::make_unique<Processor>();
    const unsigned int callerMode = _mm_getcsr() & ~0x8040u; // flush-to-zero and denormals-are-zero off
    _mm_setcsr (callerMode);

    p->prepareToPlay (44100.0, 512);
    EXPECT_EQ (_mm_getcsr(), callerMode) << "preparation";

    setText (*p, ratioParam, "3.0");
    {
        const juce::ScopedLock sl (p->getCallbackLock());
        p->pushChangedParametersToDsp();
    }
    EXPECT_EQ (_mm_getcsr(), callerMode) << "push";

    juce::AudioBuffer<float> audio (numChannelsOf (*p), 256);
    audio.clear(); // the side chain too: left over memory may hold denormals
    fillSignal (audio, 44100.0, 0.5f);
    run (*p, audio, 256);
    EXPECT_EQ (_mm_getcsr(), callerMode) << "block";

    p->setCurrentProgram (1);
    EXPECT_EQ (_mm_getcsr(), callerMode) << "program change";
}
#endif

} // namespace
