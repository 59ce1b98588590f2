// A headless host: JUCE's own VST3 and LV2 hosting load the built bundles and
// drive them as a DAW would.
#include "plugin/PluginTestSupport.h"
#include "plugin/StateBlobs.h"
#include "processor/ParameterTable.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using namespace ParameterTable;

// Loads the bundles' libraries before any test and keeps them loaded for the run. The sanitizers
// name only the frames of libraries loaded before they first read symbols: a known race inside the
// framework in a library loaded later (after a test of the other format) prints without names and
// misses its suppression.
class BundleLibraries : public testing::Environment
{
public:
    void SetUp() override
    {
        const juce::File vst3 (VNX_TEST_VST3_BUNDLE), lv2 (VNX_TEST_LV2_BUNDLE);
        for (const auto& folder : { vst3.getChildFile ("Contents/x86_64-linux"), lv2 })
            for (const auto& library : folder.findChildFiles (juce::File::findFiles, false, "*.so"))
                if (auto* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL))
                    handles.push_back (handle);
    }

    void TearDown() override
    {
        for (auto* handle : handles)
            dlclose (handle);
        handles.clear();
    }

private:
    std::vector<void*> handles;
};

testing::Environment* const bundleLibraries = testing::AddGlobalTestEnvironment (new BundleLibraries);

enum class Format
{
    vst3,
    lv2
};

std::string formatName (const testing::TestParamInfo<Format>& info)
{
    return info.param == Format::vst3 ? "VST3" : "LV2";
}

class HostedPlugin : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Format::vst3)
        {
            format = std::make_unique<juce::VST3PluginFormat>();
            identifier = juce::File (VNX_TEST_VST3_BUNDLE).getFullPathName();
        }
        else
        {
            // LV2 plug-ins are found by URI among the bundles of the searched folders.
            format = std::make_unique<juce::LV2PluginFormat>();
            format->searchPathsForPlugins (
                juce::FileSearchPath (juce::File (VNX_TEST_LV2_BUNDLE).getParentDirectory().getFullPathName()),
                false,
                false);
            identifier = VNX_TEST_LV2_URI;
        }
    }

    std::unique_ptr<juce::AudioPluginInstance> load (double rate = 44100.0, int block = 512)
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format->findAllTypesForFile (types, identifier);
        if (types.isEmpty())
        {
            ADD_FAILURE() << "no plug-in found in " << identifier;
            return nullptr;
        }

        juce::String error;
        auto instance = format->createInstanceFromDescription (*types[0], rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    // The parameter table, for names, texts and steps.
    static ParamManager& table()
    {
        static auto list = ParameterTable::createParameterList();
        return *list;
    }

    // The parameter of own index i, found by its name: hosts order the parameters
    // their own way (LV2 by id) and add their own (a program list, a bypass
    // switch, which in process is MasterBypass).
    static juce::AudioProcessorParameter* param (juce::AudioProcessor& p, int i)
    {
        const auto name = table().getParam (i).getName();
        for (auto* h : p.getParameters())
            if ((h != p.getBypassParameter() || name == "MasterBypass") && h->getName (100) == name)
                return h;
        ADD_FAILURE() << "no parameter named " << name;
        return nullptr;
    }

    // The position of a text on own parameter i's law.
    static float positionOf (int i, const juce::String& text)
    {
        float position = -1.0f;
        EXPECT_TRUE (table().getParam (i).parseNormalised (text, position)) << text;
        return position;
    }

    static void set (juce::AudioProcessor& p, int i, float normalised)
    {
        if (auto* h = param (p, i))
            h->setValue (normalised);
    }

    // Sets a parameter to the position of a text (LV2 hosts carry no texts).
    static void setText (juce::AudioPluginInstance& p, int i, const juce::String& text)
    {
        if (auto* h = param (p, i))
            h->setValue (positionOf (i, text));
    }

    void prepare (juce::AudioProcessor& p, double rate, int block) const
    {
        p.releaseResources();
        p.setRateAndBufferSizeDetails (rate, block);
        p.prepareToPlay (rate, block);
        // The VST3 plug-in tells the host a new latency through both message loops; the LV2 host
        // reads it after the next block.
        if (GetParam() == Format::vst3)
            awaitLatency (p, latencyOf (p, rate), false);
    }

    // The latency the plug-in reports at a rate for the Quality its parameter holds.
    static int latencyOf (juce::AudioProcessor& p, double rate)
    {
        const auto* quality = param (p, qualityParam);
        const int q = quality != nullptr ? juce::roundToInt (quality->getValue() * 3.0f) : 0;
        return q == 3 ? 0 : (rate < 70000.0 ? 184 : 8);
    }

    // Runs the message loop (and, with blocks, silence through the plug-in) until the host reads
    // the expected latency, or for at most ten seconds; returns the latency the host reads.
    static int awaitLatency (juce::AudioProcessor& p, int expected, bool blocks)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        while (p.getLatencySamples() != expected && juce::Time::getMillisecondCounter() < deadline)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            if (blocks)
                settle (p, 512);
        }
        return p.getLatencySamples();
    }

    // Runs the input through in blocks of blockSize; the buffer keeps the plug-in's channel count.
    static void run (juce::AudioProcessor& p, juce::AudioBuffer<float>& audio, int blockSize)
    {
        juce::MidiBuffer midi;
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            const int len = juce::jmin (blockSize, audio.getNumSamples() - start);
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, len);
            p.processBlock (view, midi);
        }
    }

    // Silence in blocks of 512 (the prepared size), to let parameter changes reach the plug-in's DSP.
    static void settle (juce::AudioProcessor& p, int frames = 1024)
    {
        juce::AudioBuffer<float> audio (juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()),
                                        frames);
        audio.clear();
        run (p, audio, 512);
    }

    // The VST3 host keeps the plug-in's component state as base64 under
    // "IComponent"; the plug-in's wrapper stores the blob there, followed by
    // data of its own.
    static juce::MemoryBlock componentState (juce::AudioPluginInstance& p)
    {
        juce::MemoryBlock hostState, component;
        p.getStateInformation (hostState);
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (auto* c = xml->getChildByName ("IComponent"))
                component.fromBase64Encoding (c->getAllSubText());
        return component;
    }

    // Hands component bytes to the plug-in as the VST3 host restores a project.
    static void loadComponentState (juce::AudioPluginInstance& p, const juce::MemoryBlock& component)
    {
        juce::XmlElement xml ("VST3PluginState");
        xml.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
        juce::MemoryBlock hostState;
        juce::AudioProcessor::copyXmlToBinary (xml, hostState);
        p.setStateInformation (hostState.getData(), (int) hostState.getSize());
    }

    // A text of own parameter i that reads back to itself, away from the default.
    static juce::String settledText (int i)
    {
        auto& own = table().getParam (i);
        const float x = std::fmod (0.13f + 0.29f * (float) i, 1.0f);
        return own.getTextForNormalised (positionOf (i, own.getTextForNormalised (x)));
    }

    static bool isRecalled (int i)
    {
        return (table().getParam (i).getFlags() & (Parameter::notStored | Parameter::notRecalled)) == 0;
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::String identifier;
};

TEST_P (HostedPlugin, LoadsWithTheTableParametersTextsAndSteps)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "VNX Brevasto CE");

    // The host's bypass switch is the host's own (the VST3 wrapper's, the LV2 host's "enabled"
    // port); MasterBypass is one of the 36.
    auto* hostBypass = plugin->getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);
    EXPECT_NE (hostBypass->getName (100), "MasterBypass");
    juce::StringArray names;
    for (auto* h : plugin->getParameters())
        if (h != hostBypass || h->getName (100) == "MasterBypass")
            names.add (h->getName (100));

    for (int i = 0; i < numParameters; ++i)
    {
        SCOPED_TRACE (i);
        auto& own = table().getParam (i);
        int count = 0;
        for (auto& n : names)
            count += n == own.getName() ? 1 : 0;
        ASSERT_EQ (count, 1) << "one parameter per name";
        names.removeString (own.getName());
        auto* h = param (*plugin, i);
        ASSERT_NE (h, nullptr);

        // The default as the host reads it.
        EXPECT_NEAR (h->getDefaultValue(), own.toNormalised (own.getDefault()), 1.0e-5f);

        // LV2 carries no value texts or step counts for these parameters; VST3 asks the plug-in.
        if (GetParam() != Format::vst3)
            continue;

        const float defaultPosition = own.toNormalised (own.getDefault());
        for (float v : { 0.0f, defaultPosition, 1.0f })
            EXPECT_EQ (h->getText (v, 100), own.getTextForNormalised (v)) << "at " << v;

        if (own.getNumSteps() != 0)
            EXPECT_EQ (h->getNumSteps(), own.getNumSteps());
        else
            EXPECT_FALSE (h->isDiscrete());
    }

    // Besides the 36 only a program list (the VST3 wrapper's, for the 38 presets).
    names.removeString ("Program");
    EXPECT_TRUE (names.isEmpty()) << names.joinIntoString (", ");
}

TEST_P (HostedPlugin, ReportsLatencyAndDelaysAnImpulseByIt)
{
    struct Case
    {
        double rate;
        int quality;
        int latency;
    };
    const Case cases[] = { { 44100.0, 1, 184 }, { 96000.0, 1, 8 }, { 44100.0, 3, 0 }, { 48000.0, 0, 184 } };

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, quality " << c.quality);
        // The LV2 host builds a new instance at every preparation and the quality
        // is not part of the state, so it is set once the rate is in place: the
        // plug-in reports the new latency at once, without a new preparation.
        prepare (*plugin, c.rate, 512);
        set (*plugin, qualityParam, (float) c.quality / 3.0f);
        plugin->getBypassParameter()->setValue (0.0f);
        settle (*plugin);
        EXPECT_EQ (awaitLatency (*plugin, c.latency, true), c.latency);

        for (bool bypass : { false, true })
        {
            SCOPED_TRACE (bypass ? "host bypass" : "processing");
            plugin->getBypassParameter()->setValue (bypass ? 1.0f : 0.0f);
            settle (*plugin, 2048);

            juce::AudioBuffer<float> audio (juce::jmax (plugin->getTotalNumInputChannels(), 2), 1024);
            audio.clear();
            audio.setSample (0, 100, 0.25f);
            audio.setSample (1, 100, 0.25f);
            run (*plugin, audio, 256);

            int peak = 0;
            for (int i = 0; i < audio.getNumSamples(); ++i)
                if (std::abs (audio.getSample (0, i)) > std::abs (audio.getSample (0, peak)))
                    peak = i;
            EXPECT_EQ (peak, 100 + c.latency);
            if (bypass)
            {
                EXPECT_FLOAT_EQ (audio.getSample (0, 100 + c.latency), 0.25f);
            }
        }
    }
}

// Counts the parameter changes the plug-in reports to the host (the LV2 host
// hears them on the audio thread, from the plug-in's patch:Set messages).
class HostReportCounter : private juce::AudioProcessorParameter::Listener
{
public:
    explicit HostReportCounter (juce::AudioPluginInstance& p) : plugin (p)
    {
        for (auto* h : plugin.getParameters())
            h->addListener (this);
    }

    ~HostReportCounter() override
    {
        for (auto* h : plugin.getParameters())
            h->removeListener (this);
    }

    std::atomic<int> count { 0 };

private:
    void parameterValueChanged (int, float) override { ++count; }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioPluginInstance& plugin;
};

TEST_P (HostedPlugin, NoParameterReportsWhileNothingChangesAndHostBypassAsTheProcessorDoes)
{
    constexpr double rate = 44100.0;
    constexpr int block = 256;
    auto plugin = load (rate, block);
    ASSERT_NE (plugin, nullptr);
    prepare (*plugin, rate, block);

    // The same processor in this process, driven through its two block calls,
    // is what the host's enabled switch is to give.
    plugintest::Processor reference;
    reference.setRateAndBufferSizeDetails (rate, block);
    reference.prepareToPlay (rate, block);

    // A threshold the signal crosses, so that processing and bypass differ.
    setText (*plugin, thresholdParam, "-30.0");
    plugintest::setText (reference, thresholdParam, "-30.0");
    auto* hostBypass = plugin->getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);
    hostBypass->setValue (0.0f);

    const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
    ASSERT_EQ (channels, juce::jmax (reference.getTotalNumInputChannels(), reference.getTotalNumOutputChannels()));

    // 400 blocks with nothing changed, then the host's switch toggles; a
    // bypassed stretch longer than the latency shows the delayed input.
    std::vector<bool> enabled (400, true);
    for (int b = 0; b < 40; ++b)
        enabled.push_back (! (b < 12 || (b >= 20 && b < 24)));
    const int n = (int) enabled.size() * block;

    juce::AudioBuffer<float> input (channels, n);
    input.clear();
    plugintest::fillSignal (input, rate, 0.5f);
    juce::AudioBuffer<float> hosted (input), direct (input);

    HostReportCounter reports (*plugin);
    int reportsInFirstBlock = 0;
    juce::MidiBuffer midi;
    for (size_t b = 0; b < enabled.size(); ++b)
    {
        const int start = (int) b * block;
        hostBypass->setValue (enabled[b] ? 0.0f : 1.0f);
        juce::AudioBuffer<float> hostedView (hosted.getArrayOfWritePointers(), channels, start, block);
        plugin->processBlock (hostedView, midi);

        juce::AudioBuffer<float> directView (direct.getArrayOfWritePointers(), channels, start, block);
        if (enabled[b])
            reference.processBlock (directView, midi);
        else
            reference.processBlockBypassed (directView, midi);

        if (b == 0)
            reportsInFirstBlock = reports.count.exchange (0);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_EQ (reports.count.load(), 0) << "parameter reports over " << enabled.size() - 1
                                        << " blocks after the first (" << reportsInFirstBlock << " in the first)";

    // The same output as the processor's own bypass, sample for sample.
    EXPECT_LT (plugintest::maxAbsDifference (hosted, direct, 2), 1.0e-6f);

    // The first bypassed stretch (12 blocks from block 400) is the input
    // delayed by the latency once the crossfade is over; processing is not.
    const int latency = 184;
    ASSERT_EQ (plugin->getLatencySamples(), latency);
    const int bypassStart = 400 * block;
    float bypassError = 0.0f, processedDifference = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = bypassStart + (int) (0.02 * rate); i < bypassStart + 12 * block; ++i)
            bypassError =
                juce::jmax (bypassError, std::abs (hosted.getSample (ch, i) - input.getSample (ch, i - latency)));
        for (int i = bypassStart - 4 * block; i < bypassStart; ++i)
            processedDifference = juce::jmax (processedDifference,
                                              std::abs (hosted.getSample (ch, i) - input.getSample (ch, i - latency)));
    }
    EXPECT_EQ (bypassError, 0.0f);
    EXPECT_GT (processedDifference, 0.01f);
}

// The host's bypass switch and the plug-in's own Bypass crossfade through either wrapper: toggled
// 20 times over a compressed sine, the output never exceeds the dry peak and never bends much
// more sharply than the sine; once the host's crossfade is over the output is the input delayed
// by the latency.
TEST_P (HostedPlugin, BypassSwitchesCrossfadeWithoutClicksOrStaleAudio)
{
    const char* qualities[] = { "Eco", "Precise", "Insane", "Live" };
    for (double rate : { 48000.0, 96000.0 })
    {
        auto plugin = load (rate, plugintest::BypassToggles::block);
        ASSERT_NE (plugin, nullptr);
        prepare (*plugin, rate, plugintest::BypassToggles::block);
        auto* hostBypass = plugin->getBypassParameter();
        ASSERT_NE (hostBypass, nullptr);
        const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());

        for (int q = 0; q < 4; ++q)
            for (bool host : { true, false })
            {
                const auto name = juce::String (GetParam() == Format::vst3 ? "VST3 " : "LV2 ") + juce::String (rate)
                                  + " Hz " + qualities[q] + (host ? " host bypass" : " Bypass");
                SCOPED_TRACE (name);
                set (*plugin, qualityParam, (float) q / 3.0f);
                setText (*plugin, thresholdParam, "-20.0");
                setText (*plugin, ratioParam, "4.0");
                set (*plugin, bypassParam, 0.0f);
                hostBypass->setValue (0.0f);
                settle (*plugin);
                juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
                settle (*plugin);

                const plugintest::BypassToggles toggles (rate);
                juce::AudioBuffer<float> audio (channels, toggles.input.getNumSamples());
                audio.clear();
                for (int ch = 0; ch < 2; ++ch)
                    audio.copyFrom (ch, 0, toggles.input, ch, 0, audio.getNumSamples());
                juce::MidiBuffer midi;
                for (int b = 0; b < toggles.numBlocks(); ++b)
                {
                    const float on = toggles.bypassed[(size_t) b] ? 1.0f : 0.0f;
                    if (host)
                        hostBypass->setValue (on);
                    else
                        set (*plugin, bypassParam, on);
                    juce::AudioBuffer<float> view (
                        audio.getArrayOfWritePointers(), channels, b * toggles.block, toggles.block);
                    plugin->processBlock (view, midi);
                }

                const auto r = toggles.measure (audio);
                RecordProperty ((name + " peak over dry").toStdString(), juce::String (r.peakOverDry).toStdString());
                RecordProperty ((name + " second difference ratio").toStdString(),
                                juce::String (r.secondDifferenceRatio).toStdString());
                EXPECT_LE (r.peakOverDry, 1.0 + 1.0e-6);
                EXPECT_LE (r.secondDifferenceRatio, 10.0);
                if (host)
                {
                    EXPECT_EQ (toggles.longStretchError (audio, plugin->getLatencySamples()), 0.0f);
                }
                hostBypass->setValue (0.0f);
                set (*plugin, bypassParam, 0.0f);
            }
    }
}

// A Quality switch through either wrapper while the music plays, processing or host-bypassed:
// every ordered pair of qualities at 48 and 96 kHz over a compressed sine. No click, nothing above
// the dry peak; host-bypassed no silent frame, and where the latency stays the output is the input
// delayed sample for sample.
TEST_P (HostedPlugin, QualitySwitchesWithoutAClickOrAGap)
{
    const char* qualities[] = { "Eco", "Precise", "Insane", "Live" };
    for (double rate : { 48000.0, 96000.0 })
    {
        auto plugin = load (rate, plugintest::QualitySwitch::block);
        ASSERT_NE (plugin, nullptr);
        prepare (*plugin, rate, plugintest::QualitySwitch::block);
        auto* hostBypass = plugin->getBypassParameter();
        ASSERT_NE (hostBypass, nullptr);
        const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        setText (*plugin, thresholdParam, "-20.0");
        setText (*plugin, ratioParam, "4.0");
        const plugintest::QualitySwitch sw (rate);
        const auto latencyOf = [rate] (int q) { return q == 3 ? 0 : (rate < 70000.0 ? 184 : 8); };

        for (int from = 0; from < 4; ++from)
            for (int to = 0; to < 4; ++to)
                for (bool host : { false, true })
                {
                    if (from == to)
                        continue;
                    const auto name = juce::String (GetParam() == Format::vst3 ? "VST3 " : "LV2 ") + juce::String (rate)
                                      + " Hz " + qualities[from] + " to " + qualities[to]
                                      + (host ? " host-bypassed" : " processing");
                    SCOPED_TRACE (name);
                    hostBypass->setValue (host ? 1.0f : 0.0f);

                    juce::AudioBuffer<float> audio (channels, sw.input.getNumSamples());
                    audio.clear();
                    for (int ch = 0; ch < 2; ++ch)
                        audio.copyFrom (ch, 0, sw.input, ch, 0, audio.getNumSamples());
                    juce::MidiBuffer midi;
                    for (int b = 0; b < sw.numBlocks; ++b)
                    {
                        if (b == 0 || b == sw.switchBlock)
                            set (*plugin, qualityParam, (float) (b == 0 ? from : to) / 3.0f);
                        juce::AudioBuffer<float> view (
                            audio.getArrayOfWritePointers(), channels, b * sw.block, sw.block);
                        plugin->processBlock (view, midi);
                    }

                    const auto r = sw.measure (audio);
                    RecordProperty ((name + " second difference ratio").toStdString(),
                                    juce::String (r.secondDifferenceRatio).toStdString());
                    RecordProperty ((name + " zero run").toStdString(), juce::String (r.longestZeroRun).toStdString());
                    EXPECT_LE (r.secondDifferenceRatio, 10.0);
                    EXPECT_LE (r.peakOverDry, 1.0 + 1.0e-6);
                    if (host)
                    {
                        EXPECT_EQ (r.longestZeroRun, 0);
                        if (latencyOf (from) == latencyOf (to))
                        {
                            EXPECT_EQ (sw.delayedInputError (audio, latencyOf (to)), 0.0f);
                        }
                    }
                }
        hostBypass->setValue (0.0f);
    }
}

// A Mode change through either wrapper while the music plays, processing or host-bypassed: every
// ordered pair of the six modes at 48 and 96 kHz over a compressed sine whose channels differ in
// phase. No click, nothing more than 0.5 dB above the louder of the two modes' steady peaks, and
// once the detector has released the output is that of a run in the new mode throughout.
TEST_P (HostedPlugin, ModeChangesCrossfadeWithoutAClick)
{
    const char* modes[] = { "Mono", "Stereo", "Sum", "Diff", "Left", "Right" };
    const double peakTolerance = std::pow (10.0, 0.5 / 20.0);
    for (double rate : { 48000.0, 96000.0 })
    {
        auto plugin = load (rate, plugintest::QualitySwitch::block);
        ASSERT_NE (plugin, nullptr);
        prepare (*plugin, rate, plugintest::QualitySwitch::block);
        auto* hostBypass = plugin->getBypassParameter();
        ASSERT_NE (hostBypass, nullptr);
        const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        setText (*plugin, thresholdParam, "-20.0");
        setText (*plugin, ratioParam, "4.0");
        const plugintest::QualitySwitch sw (rate, 1.0, 0.7);

        // The Mode is set at the first block (the run before ends in another mode) and at the switch.
        const auto render = [&] (int from, int to, bool host)
        {
            hostBypass->setValue (host ? 1.0f : 0.0f);
            juce::AudioBuffer<float> audio (channels, sw.input.getNumSamples());
            audio.clear();
            for (int ch = 0; ch < 2; ++ch)
                audio.copyFrom (ch, 0, sw.input, ch, 0, audio.getNumSamples());
            juce::MidiBuffer midi;
            for (int b = 0; b < sw.numBlocks; ++b)
            {
                if (b == 0 || b == sw.switchBlock)
                    setText (*plugin, modeParam, modes[b == 0 ? from : to]);
                juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), channels, b * sw.block, sw.block);
                plugin->processBlock (view, midi);
            }
            return audio;
        };

        for (bool host : { false, true })
        {
            std::vector<juce::AudioBuffer<float>> throughout;
            for (int m = 0; m < 6; ++m)
                throughout.push_back (render (m, m, host));

            for (int from = 0; from < 6; ++from)
                for (int to = 0; to < 6; ++to)
                {
                    if (from == to)
                        continue;
                    const auto name = juce::String (GetParam() == Format::vst3 ? "VST3 " : "LV2 ") + juce::String (rate)
                                      + " Hz " + modes[from] + " to " + modes[to]
                                      + (host ? " host-bypassed" : " processing");
                    SCOPED_TRACE (name);
                    const auto audio = render (from, to, host);

                    const auto r = sw.measure (audio);
                    const auto& after = throughout[(size_t) to];
                    const double louder = juce::jmax (sw.steadyPeak (throughout[(size_t) from]), sw.steadyPeak (after));
                    RecordProperty ((name + " second difference ratio").toStdString(),
                                    juce::String (r.secondDifferenceRatio).toStdString());
                    EXPECT_LE (r.secondDifferenceRatio, 10.0);
                    EXPECT_LE (r.peakOverDry * sw.dryPeak, louder * peakTolerance);
                    EXPECT_LE (sw.settledError (audio, after, 0.5), 1.0e-3f);
                }
        }
        hostBypass->setValue (0.0f);
    }
}

// Every control that shapes the output through either wrapper, changed at a block start over a
// compressed sine and changed back 300 ms later, at 48 and 96 kHz: no click, nothing above the
// louder of the two settings' steady peaks, and one crossfade after either change (and the
// down-sampler's span, or the latency, after which delta listening's crossfade starts) the output
// is that of a run that kept the new setting.
TEST_P (HostedPlugin, OutputControlsChangeWithoutAClick)
{
    using plugintest::ControlChange;
    for (double rate : { 48000.0, 96000.0 })
    {
        auto plugin = load (rate, ControlChange::block);
        ASSERT_NE (plugin, nullptr);
        const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        const ControlChange c (rate);
        // The run's first values before a preparation (which resets the plug-in), its changes at
        // block starts.
        const auto render = [&] (const ControlChange::Row& row, ControlChange::Run run)
        {
            for (const auto& v : c.valuesAt (row, run, 0))
                setText (*plugin, v.param, v.text);
            prepare (*plugin, rate, ControlChange::block);
            juce::AudioBuffer<float> audio (channels, c.input.getNumSamples());
            audio.clear();
            for (int ch = 0; ch < 2; ++ch)
                audio.copyFrom (ch, 0, c.input, ch, 0, audio.getNumSamples());
            juce::MidiBuffer midi;
            for (int b = 0; b < c.numBlocks; ++b)
            {
                if (b > 0)
                    for (const auto& v : c.valuesAt (row, run, b))
                        setText (*plugin, v.param, v.text);
                juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), channels, b * c.block, c.block);
                plugin->processBlock (view, midi);
            }
            return audio;
        };

        for (const auto& row : ControlChange::rows())
        {
            const auto name =
                juce::String (GetParam() == Format::vst3 ? "VST3 " : "LV2 ") + juce::String (rate) + " Hz " + row.name;
            SCOPED_TRACE (name);
            const auto keptFirst = render (row, ControlChange::Run::keepsFirst);
            const auto keptSecond = render (row, ControlChange::Run::keepsSecond);
            const auto audio = render (row, ControlChange::Run::changing);

            const auto r = c.measure (audio, keptFirst, keptSecond);
            // delta listening's crossfade starts with the input that met the change
            const auto settled =
                c.settledError (audio,
                                keptFirst,
                                keptSecond,
                                c.ramp + juce::jmax (ControlChange::downSampling, plugin->getLatencySamples()));
            RecordProperty ((name + " second difference ratio").toStdString(),
                            juce::String (r.secondDifferenceRatio).toStdString());
            EXPECT_LE (r.secondDifferenceRatio, 10.0);
            EXPECT_LE (r.peakOverSteady, 1.0 + 1.0e-6);
            EXPECT_LE (settled, 1.0e-6f);
        }
    }
}

// Host sweeps of Makeup and Out Gain from -12 to +12 dB in 1 s over a compressed sine, the value
// set before every block, through either wrapper in blocks of 1 to 2048 frames: the output bends
// at most twice as sharply as the clean sine.
TEST_P (HostedPlugin, MakeupAndOutGainSweepsWithoutSteps)
{
    using plugintest::ControlSweep;
    const double rate = 48000.0;
    for (int control : { (int) makeUpParam, (int) outGainParam })
        for (int blockSize : { 1, 64, 512, 2048 })
        {
            const auto name = juce::String (GetParam() == Format::vst3 ? "VST3 " : "LV2 ")
                              + table().getParam (control).getName() + " sweep in blocks of "
                              + juce::String (blockSize);
            SCOPED_TRACE (name);
            auto plugin = load (rate, blockSize);
            ASSERT_NE (plugin, nullptr);
            const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
            const ControlSweep sweep (rate, blockSize);
            for (const auto& v : plugintest::ControlChange::base())
                setText (*plugin, v.param, v.text);
            setText (*plugin, control, "-12.0");
            prepare (*plugin, rate, blockSize);

            juce::AudioBuffer<float> audio (channels, sweep.input.getNumSamples());
            audio.clear();
            for (int ch = 0; ch < 2; ++ch)
                audio.copyFrom (ch, 0, sweep.input, ch, 0, audio.getNumSamples());
            juce::MidiBuffer midi;
            for (int start = 0; start < audio.getNumSamples(); start += blockSize)
            {
                set (*plugin, control, positionOf (control, juce::String (sweep.valueAt (start, -12.0, 12.0), 1)));
                const int len = juce::jmin (blockSize, audio.getNumSamples() - start);
                juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), channels, start, len);
                plugin->processBlock (view, midi);
            }

            const double ratio = sweep.secondDifferenceRatio (audio);
            RecordProperty ((name + " second difference ratio").toStdString(), juce::String (ratio).toStdString());
            EXPECT_LE (ratio, 2.0);
        }
}

// Attack changed through either wrapper while a compressed sine plays, into the fast-attack range
// (below about 1.15 ms), within it and out again: no click and nothing above the steady peaks.
TEST_P (HostedPlugin, AttackChangesAcrossTheFastRangeWithoutAClick)
{
    struct Case
    {
        const char *from, *to;
    };
    const Case cases[] = { { "10.0", "1.0" }, { "1.2", "1.1" }, { "10.0", "0.02" } };
    for (double rate : { 48000.0, 96000.0 })
    {
        auto plugin = load (rate, plugintest::ChangeAndBack::block);
        ASSERT_NE (plugin, nullptr);
        const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        const plugintest::ChangeAndBack change (rate);
        const auto render = [&] (const char* first, const char* second)
        {
            juce::AudioBuffer<float> audio (channels, change.input.getNumSamples());
            audio.clear();
            for (int ch = 0; ch < 2; ++ch)
                audio.copyFrom (ch, 0, change.input, ch, 0, audio.getNumSamples());
            juce::MidiBuffer midi;
            for (int b = 0; b < change.numBlocks; ++b)
            {
                if (b == 0 || b == change.changeBlock || b == change.backBlock)
                    setText (*plugin, attackParam, change.valueAt (b) == 0 ? first : second);
                juce::AudioBuffer<float> view (
                    audio.getArrayOfWritePointers(), channels, b * change.block, change.block);
                plugin->processBlock (view, midi);
            }
            return audio;
        };
        for (const auto& c : cases)
        {
            const auto name = juce::String (GetParam() == Format::vst3 ? "VST3 " : "LV2 ") + juce::String (rate)
                              + " Hz Attack " + c.from + " to " + c.to + " ms and back";
            SCOPED_TRACE (name);
            prepare (*plugin, rate, plugintest::ChangeAndBack::block); // from a reset, each case
            plugin->getBypassParameter()->setValue (0.0f);
            setText (*plugin, thresholdParam, "-20.0");
            setText (*plugin, ratioParam, "4.0");
            const auto out = render (c.from, c.to);
            const auto r = change.measure (out, render (c.to, c.to));
            RecordProperty ((name + " second difference ratio").toStdString(),
                            juce::String (r.secondDifferenceRatio).toStdString());
            EXPECT_LE (r.secondDifferenceRatio, 10.0);
            EXPECT_LE (r.peakOverSteady, 1.0 + 1.0e-4); // the steady peaks are sampled
        }
    }
}

// A few rows of the gain computer's changes under a fast attack through either wrapper (the
// processor's table holds them all, programs and states too): within twice an ideal 10 ms crossfade between the outputs of
// runs that kept either setting, no peak above the louder of them.
TEST_P (HostedPlugin, GainComputerChangesUnderAFastAttackCrossfadeLikeTheIdealRamp)
{
    struct Row
    {
        const char* name;
        std::vector<std::pair<int, const char*>> first, second;
    };
    const std::vector<std::pair<int, const char*>> fast { { thresholdParam, "-20.0" },
                                                          { ratioParam, "4.0" },
                                                          { attackParam, "0.02" } };
    const Row rows[] = {
        { "Threshold -20 to -35 dB", fast, { { thresholdParam, "-35.0" } } },
        { "Attack 10 to 0.02 ms",
          { { thresholdParam, "-20.0" }, { ratioParam, "4.0" }, { attackParam, "10.0" } },
          { { attackParam, "0.02" } } },
        { "Attack 0.02 to 10 ms", fast, { { attackParam, "10.0" } } },
    };
    for (double rate : { 48000.0, 192000.0 })
    {
        constexpr int block = 256;
        auto plugin = load (rate, block);
        ASSERT_NE (plugin, nullptr);
        const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        prepare (*plugin, rate, block);
        const plugintest::IdealCrossfade yardstick (rate, plugin->getLatencySamples());
        // from a reset: the row's first values, its second ones from frame `at` on (from the start
        // with at = 0)
        const auto render = [&] (const Row& row, int at)
        {
            prepare (*plugin, rate, block);
            plugin->getBypassParameter()->setValue (0.0f);
            const auto second = [&]
            {
                for (const auto& [i, text] : row.second)
                    setText (*plugin, i, text);
            };
            for (const auto& [i, text] : row.first)
                setText (*plugin, i, text);
            if (at == 0)
                second();
            juce::AudioBuffer<float> audio (channels, yardstick.input.getNumSamples());
            audio.clear();
            for (int ch = 0; ch < 2; ++ch)
                audio.copyFrom (ch, 0, yardstick.input, ch, 0, audio.getNumSamples());
            juce::MidiBuffer midi;
            for (int start = 0; start < audio.getNumSamples(); start += block)
            {
                if (start == at && at > 0)
                    second();
                const int n = juce::jmin (block, audio.getNumSamples() - start);
                juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), channels, start, n);
                plugin->processBlock (view, midi);
            }
            return audio;
        };
        for (const auto& row : rows)
        {
            const auto name =
                juce::String (GetParam() == Format::vst3 ? "VST3 " : "LV2 ") + juce::String (rate) + " Hz " + row.name;
            SCOPED_TRACE (name);
            const auto keptFirst = render (row, -1), keptSecond = render (row, 0);
            const auto r = yardstick.measure (render (row, yardstick.change), keptFirst, keptSecond);
            RecordProperty ((name + " over the ideal crossfade").toStdString(),
                            juce::String (r.overIdeal).toStdString());
            RecordProperty ((name + " peak over the louder dB").toStdString(),
                            juce::String (r.peakOverLouderDb).toStdString());
            std::cout << name << ": " << r.overIdeal << "x the ideal crossfade, peak " << r.peakOverLouderDb
                      << " dB, landed " << r.landedDb << " dB\n";
            EXPECT_LE (r.overIdeal, 2.0);
            EXPECT_LE (r.landedDb, vnx::engine::test::landedDb);
            EXPECT_LE (r.peakOverLouderDb, 0.05);
        }
    }
}

// A few rows of the key path's changes under a fast attack through either wrapper, on a sine whose
// right channel runs 2 radians later (a side signal for SC Stereo Diff): within 2.5 times an ideal
// 10 ms crossfade between the outputs of runs that kept either setting.
TEST_P (HostedPlugin, KeyPathChangesUnderAFastAttackCrossfadeLikeTheIdealRamp)
{
    struct Row
    {
        const char* name;
        int param;
        const char *first, *second;
    };
    const Row rows[] = {
        { "SC HP Freq 25 to 500 Hz", keyHPFrequencyParam, "25", "500" },
        { "SC HP Freq 500 to 25 Hz", keyHPFrequencyParam, "500", "25" },
        { "SC HP Slope Flat to 18 dB", keyHPSlopeParam, "Flat", "18.0" },
        { "SC Stereo Diff 60 to 0 %", keyStereoDiffParam, "60", "0" },
        { "SC Stereo Diff 0 to 100 %", keyStereoDiffParam, "0", "100" },
        { "SC Stereo Bal Right to Left", keyStereoBalanceParam, "100", "-100" },
    };
    for (double rate : { 48000.0, 192000.0 })
    {
        constexpr int block = 256;
        auto plugin = load (rate, block);
        ASSERT_NE (plugin, nullptr);
        const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        prepare (*plugin, rate, block);
        const plugintest::IdealCrossfade yardstick (rate, plugin->getLatencySamples(), 2.0);
        // from a reset: the row's first value, its second one from frame `at` on (from the start
        // with at = 0)
        const auto render = [&] (const Row& row, int at)
        {
            prepare (*plugin, rate, block);
            plugin->getBypassParameter()->setValue (0.0f);
            for (const auto& [i, text] : { std::pair<int, const char*> { thresholdParam, "-20.0" },
                                           { ratioParam, "4.0" },
                                           { attackParam, "0.02" },
                                           { row.param, at == 0 ? row.second : row.first } })
                setText (*plugin, i, text);
            juce::AudioBuffer<float> audio (channels, yardstick.input.getNumSamples());
            audio.clear();
            for (int ch = 0; ch < 2; ++ch)
                audio.copyFrom (ch, 0, yardstick.input, ch, 0, audio.getNumSamples());
            juce::MidiBuffer midi;
            for (int start = 0; start < audio.getNumSamples(); start += block)
            {
                if (start == at && at > 0)
                    setText (*plugin, row.param, row.second);
                const int n = juce::jmin (block, audio.getNumSamples() - start);
                juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), channels, start, n);
                plugin->processBlock (view, midi);
            }
            return audio;
        };
        for (const auto& row : rows)
        {
            const auto name =
                juce::String (GetParam() == Format::vst3 ? "VST3 " : "LV2 ") + juce::String (rate) + " Hz " + row.name;
            SCOPED_TRACE (name);
            const auto r = yardstick.measure (render (row, yardstick.change), render (row, -1), render (row, 0));
            RecordProperty ((name + " over the ideal crossfade").toStdString(),
                            juce::String (r.overIdeal).toStdString());
            std::cout << name << ": " << r.overIdeal << "x the ideal crossfade, landed " << r.landedDb << " dB\n";
            EXPECT_LE (r.overIdeal, 2.5);
            if (! vnx::engine::test::landsLate (row.name))
            {
                EXPECT_LE (r.landedDb, vnx::engine::test::landedDb);
            }
        }
    }
}

// Program changes between factory programs whose gain computer and output controls differ, by
// the host's state load and by program change: never more than 0.5 dB above the louder
// program's steady output, and within 2.5 times an ideal 10 ms crossfade.
TEST_P (HostedPlugin, ProgramChangesAreNoLouderThanTheLouderProgram)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    auto plugin = load (rate, block);
    ASSERT_NE (plugin, nullptr);
    const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
    prepare (*plugin, rate, block);
    const plugintest::IdealCrossfade yardstick (rate, plugin->getLatencySamples());
    const auto indexOf = [&] (const juce::String& name)
    {
        for (int i = 0; i < plugin->getNumPrograms(); ++i)
            if (plugin->getProgramName (i) == name)
                return i;
        return -1;
    };
    // the host's state of the plug-in with a program selected
    const auto stateOf = [&] (const juce::String& name)
    {
        plugin->setCurrentProgram (indexOf (name));
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        return state;
    };
    ASSERT_GE (indexOf ("Creative - Limiter"), 0);
    ASSERT_GE (indexOf ("Creative - Pump up"), 0);
    ASSERT_GE (indexOf ("Drum Bus - Smasher"), 0);
    ASSERT_GE (indexOf ("Mastering - Juicy"), 0);
    // the first program's state from the start; the second's by state load or by program change
    // from frame `at` on (never when negative)
    const auto render = [&] (const juce::String& first, const juce::String& second, bool byState, int at)
    {
        const auto firstState = stateOf (first), secondState = stateOf (second);
        prepare (*plugin, rate, block);
        plugin->getBypassParameter()->setValue (0.0f);
        plugin->setStateInformation (firstState.getData(), (int) firstState.getSize());
        juce::AudioBuffer<float> audio (channels, yardstick.input.getNumSamples());
        audio.clear();
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, 0, yardstick.input, ch, 0, audio.getNumSamples());
        juce::MidiBuffer midi;
        for (int start = 0; start < audio.getNumSamples(); start += block)
        {
            if (start == at)
            {
                if (byState)
                    plugin->setStateInformation (secondState.getData(), (int) secondState.getSize());
                else
                    plugin->setCurrentProgram (indexOf (second));
            }
            const int n = juce::jmin (block, audio.getNumSamples() - start);
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), channels, start, n);
            plugin->processBlock (view, midi);
        }
        return audio;
    };
    // the drum bus program moves Out Gain with Makeup and Dry Mix; Juicy's FDR has another band
    const std::pair<const char*, const char*> changes[] = { { "Creative - Limiter", "Creative - Pump up" },
                                                            { "Creative - Pump up", "Creative - Limiter" },
                                                            { "Drum Bus - Smasher", "Creative - Limiter" },
                                                            { "Mastering - Juicy", "Creative - Limiter" } };
    for (const auto& [first, second] : changes)
    {
        const auto keptFirst = render (first, first, true, -1), keptSecond = render (second, second, true, -1);
        for (bool byState : { true, false })
        {
            const auto name = juce::String (GetParam() == Format::vst3 ? "VST3 " : "LV2 ") + first + " to " + second
                              + (byState ? " by state load" : " by program change");
            SCOPED_TRACE (name);
            const auto r = yardstick.measure (render (first, second, byState, yardstick.change), keptFirst, keptSecond);
            RecordProperty ((name + " peak over the louder dB").toStdString(),
                            juce::String (r.peakOverLouderDb).toStdString());
            RecordProperty ((name + " over the ideal crossfade").toStdString(),
                            juce::String (r.overIdeal).toStdString());
            std::cout << name << ": peak " << r.peakOverLouderDb << " dB, " << r.overIdeal << "x the ideal crossfade\n";
            EXPECT_LE (r.peakOverLouderDb, 0.5);
            EXPECT_LE (r.overIdeal, 2.5);
        }
    }
}

TEST_P (HostedPlugin, StateRoundTripThroughTheHost)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    const auto value = [&] (int i) { return param (*plugin, i)->getValue(); };

    setText (*plugin, thresholdParam, "-17.5");
    setText (*plugin, ratioParam, "4.0");
    setText (*plugin, modeParam, "Sum");
    settle (*plugin);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);
    EXPECT_NEAR (value (thresholdParam), positionOf (thresholdParam, "-17.5"), 1.0e-5f);

    setText (*plugin, thresholdParam, "-3.0");
    setText (*plugin, modeParam, "Mono");
    settle (*plugin);
    EXPECT_NEAR (value (thresholdParam), positionOf (thresholdParam, "-3.0"), 1.0e-5f);

    plugin->setStateInformation (state.getData(), (int) state.getSize());
    settle (*plugin);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_NEAR (value (thresholdParam), positionOf (thresholdParam, "-17.5"), 1.0e-5f);
    EXPECT_NEAR (value (ratioParam), positionOf (ratioParam, "4.0"), 1.0e-5f);
    EXPECT_NEAR (value (modeParam), positionOf (modeParam, "Sum"), 1.0e-5f);
}

TEST_P (HostedPlugin, StateBlobInsideTheVst3ComponentState)
{
    if (GetParam() != Format::vst3)
        return; // the LV2 host keeps state in its own form

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    setText (*plugin, thresholdParam, "-17.5");
    settle (*plugin);

    const auto component = componentState (*plugin);
    ASSERT_GT (component.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (component.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u) << "\"VC2!\"";
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    ASSERT_LE (length + 9, component.getSize());
    EXPECT_EQ (bytes[8 + length], 0) << "a zero byte after the text";

    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) length);
    EXPECT_TRUE (text.startsWith ("<?xml")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VNXBrevastoCE");
    EXPECT_EQ (xml->getStringAttribute ("thresholdParam"), "-17.5");
    EXPECT_FALSE (xml->hasAttribute ("MasterBypass"));
}

TEST_P (HostedPlugin, EveryStoredParameterComesBackInANewInstance)
{
    auto saved = load();
    ASSERT_NE (saved, nullptr);
    for (int i = 0; i < numParameters; ++i)
        if (i != MasterBypass)
            setText (*saved, i, settledText (i));
    settle (*saved);

    juce::MemoryBlock state;
    saved->getStateInformation (state);
    saved.reset();

    auto loaded = load();
    ASSERT_NE (loaded, nullptr);
    loaded->setStateInformation (state.getData(), (int) state.getSize());
    settle (*loaded);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    for (int i = 0; i < numParameters; ++i)
    {
        if (! isRecalled (i))
            continue;
        SCOPED_TRACE (table().getParam (i).getId());
        EXPECT_NEAR (param (*loaded, i)->getValue(), positionOf (i, settledText (i)), 1.0e-5f);
    }
}

TEST_P (HostedPlugin, HostileComponentStatesLeaveThePluginWorking)
{
    if (GetParam() != Format::vst3)
        return; // the LV2 host hands the plug-in no raw bytes

    plugintest::Processor reference;
    float thirty = 0.0f;
    ASSERT_TRUE (reference.getParam (thresholdParam).parseNormalised ("-30.0", thirty));
    reference.getParam (thresholdParam).setNormalised (true, Parameter::allConsumers, thirty);
    juce::MemoryBlock good;
    reference.getStateInformation (good);
    const float defaultThreshold =
        table().getParam (thresholdParam).toNormalised (table().getParam (thresholdParam).getDefault());

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    for (const auto& c : plugintest::hostileBlobs (good))
    {
        if (c.blob.isEmpty())
            continue; // the wrapper refuses an empty state itself

        SCOPED_TRACE (c.what);
        setText (*plugin, thresholdParam, "-21.0");
        settle (*plugin);
        loadComponentState (*plugin, c.blob);
        settle (*plugin);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        for (int i = 0; i < numParameters; ++i)
        {
            const float v = param (*plugin, i)->getValue();
            EXPECT_TRUE (v >= 0.0f && v <= 1.0f) << table().getParam (i).getId() << ": " << v;
        }

        const float threshold = param (*plugin, thresholdParam)->getValue();
        if (! c.accepted)
        {
            EXPECT_NEAR (threshold, defaultThreshold, 1.0e-6f) << "the stored presets came back";
        }
        else if (! juce::String (c.what).startsWith ("non-finite"))
        {
            EXPECT_NEAR (threshold, thirty, 1.0e-6f);
        }

        juce::AudioBuffer<float> audio (juce::jmax (plugin->getTotalNumInputChannels(), 2), 2048);
        plugintest::fillSignal (audio, 44100.0, 0.5f);
        run (*plugin, audio, 512);
        bool finite = true;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                finite = finite && std::isfinite (audio.getSample (ch, i));
        EXPECT_TRUE (finite);
    }
}

// The two host states that crashed the host inside the framework's XML parser,
// handed over as each format's host restores a project: through the VST3
// component state, and as the LV2 state string of the plug-in's wrapper.
TEST_P (HostedPlugin, CrashingHostStatesAreRefused)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    const float defaultThreshold =
        table().getParam (thresholdParam).toNormalised (table().getParam (thresholdParam).getDefault());

    // The LV2 wrapper keeps the blob as MemoryBlock::toBase64Encoding text
    // ("size.data") inside the host's state; that literal is replaced.
    const auto loadLv2State = [&] (const juce::MemoryBlock& blob)
    {
        juce::MemoryBlock hostState;
        plugin->getStateInformation (hostState);
        const auto text = hostState.toString();

        for (int start = text.indexOfChar ('"'); start >= 0; start = text.indexOfChar (start + 1, '"'))
        {
            const int end = text.indexOfChar (start + 1, '"');
            const auto literal = text.substring (start + 1, end);
            const auto size = literal.upToFirstOccurrenceOf (".", false, false);
            juce::MemoryBlock inner;
            // Only "size.data" literals are decoded (a negative size would allocate without end).
            if (end < 0 || ! literal.containsChar ('.') || size.isEmpty() || ! size.containsOnly ("0123456789")
                || size.length() > 7 || ! inner.fromBase64Encoding (literal) || inner.getSize() < 4
                || std::memcmp (inner.getData(), "VC2!", 4) != 0)
                continue;

            const auto replaced = text.substring (0, start + 1) + blob.toBase64Encoding() + text.substring (end);
            plugin->setStateInformation (replaced.toRawUTF8(), (int) replaced.getNumBytesAsUTF8());
            return true;
        }

        return false;
    };

    const std::pair<const char*, juce::MemoryBlock> states[] = {
        { "200,000 nested elements", plugintest::deeplyNestedState() },
        { "self-referencing entity", plugintest::makeBlob (plugintest::selfReferencingEntityState) },
    };

    for (const auto& [what, blob] : states)
    {
        SCOPED_TRACE (what);
        setText (*plugin, thresholdParam, "-21.0");
        settle (*plugin);

        if (GetParam() == Format::vst3)
            loadComponentState (*plugin, blob);
        else
            ASSERT_TRUE (loadLv2State (blob)) << "no plug-in state in the LV2 host state";

        settle (*plugin);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        // Not accepted: the stored presets came back, and the plug-in still plays.
        EXPECT_NEAR (param (*plugin, thresholdParam)->getValue(), defaultThreshold, 1.0e-6f);
        juce::AudioBuffer<float> audio (juce::jmax (plugin->getTotalNumInputChannels(), 2), 2048);
        plugintest::fillSignal (audio, 44100.0, 0.5f);
        run (*plugin, audio, 512);
        EXPECT_TRUE (std::isfinite (audio.getMagnitude (0, audio.getNumSamples())));
    }
}

TEST_P (HostedPlugin, ProgramsAreThePresetSlots)
{
    if (GetParam() != Format::vst3)
        return; // LV2 presets are not the plug-in's program calls

    plugintest::Processor reference;
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getNumPrograms(), 38);
    for (int i = 0; i < 38; ++i)
        EXPECT_EQ (plugin->getProgramName (i), reference.getProgramName (i)) << i;

    // The plug-in's own state shows what the program change did (the host's
    // copies of the values follow only at its next state or parameter sync).
    const auto stateAttribute = [&] (const char* id)
    {
        const auto component = componentState (*plugin);
        if (component.getSize() <= 9)
            return juce::String();
        const auto length = (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4);
        auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (component.getData()) + 8, length));
        return xml != nullptr ? xml->getStringAttribute (id) : juce::String();
    };

    const auto select = [&] (int program)
    {
        plugin->setCurrentProgram (program);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        settle (*plugin);
    };

    reference.setCurrentProgram (5);
    select (5);
    for (int i : { (int) thresholdParam, (int) ratioParam, (int) attackParam, (int) modeParam })
        EXPECT_EQ (stateAttribute (table().getParam (i).getId().toRawUTF8()), reference.getParam (i).getText()) << i;

    // An empty user slot is no preset: the values stay.
    select (30);
    EXPECT_EQ (stateAttribute ("thresholdParam"), reference.getParam (thresholdParam).getText());
    select (0);
    EXPECT_EQ (stateAttribute ("thresholdParam"), table().getParam (thresholdParam).getText());
}

// The host's bypass belongs to the host. With it on, nothing else that changes the state makes the
// instance process again: the output stays the input delayed by the latency. What a host does
// (a program change, another instance's state) runs through either wrapper; what only the editor
// does (a preset chosen, A/B, undo, redo, paste) and an unreadable state run on the processor in
// process. A fresh instance that loads a bypassed instance's state processes.
TEST_P (HostedPlugin, HostBypassOutlastsProgramsStatesPresetsAndUndo)
{
    constexpr double rate = 44100.0;
    constexpr int block = 512;
    const bool vst3 = GetParam() == Format::vst3;
    const plugintest::ScopedDataFolder dataFolder;

    // A factory program that compresses the test signal.
    int program = -1;
    {
        plugintest::Processor reference;
        for (int k = 1; k < 18 && program < 0; ++k)
        {
            reference.setCurrentProgram (k);
            if (reference.getParam (thresholdParam).getValue() <= -20.0)
                program = k;
        }
    }
    ASSERT_GT (program, 0);

    // State of another instance, made as each target makes it. Both hosts keep their bypass switch
    // in the state they save and restore it with the state, so the hosted one is bypassed too.
    const auto stateOf = [] (juce::AudioProcessor& other, bool bypassed)
    {
        set (other, thresholdParam, positionOf (thresholdParam, "-24.0"));
        other.getBypassParameter()->setValue (bypassed ? 1.0f : 0.0f);
        settle (other);
        juce::MemoryBlock state;
        other.getStateInformation (state);
        return state;
    };
    juce::MemoryBlock hostedState, ownState;
    {
        auto other = load (rate, block);
        ASSERT_NE (other, nullptr);
        hostedState = stateOf (*other, true);
        plugintest::Processor own;
        ownState = stateOf (own, false);
    }
    const auto pastedElement = [&]
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (ownState.getData(), (int) ownState.getSize());
        return xml != nullptr ? *xml : juce::XmlElement ("VNXBrevastoCE");
    };

    using Step = std::function<void (juce::AudioProcessor&, plugintest::Processor*)>;
    const Step nothing = [] (juce::AudioProcessor&, plugintest::Processor*) {};
    const auto editor = [] (std::function<void (PresetHistoryManager&)> action) -> Step
    {
        return [action] (juce::AudioProcessor&, plugintest::Processor* own)
        {
            action (own->getPresetManager());
            own->flushMetaParameters();
        };
    };

    struct Case
    {
        const char* name;
        bool inProcess; // only the editor reaches it: the processor in process
        Step before; // with the host's bypass still off
        Step after;
    };
    const Case cases[] = {
        { "program change",
          false,
          nothing,
          [&] (juce::AudioProcessor& p, plugintest::Processor*) { p.setCurrentProgram (program); } },
        { "another instance's state",
          false,
          nothing,
          [&] (juce::AudioProcessor& p, plugintest::Processor*)
          { p.setStateInformation (hostedState.getData(), (int) hostedState.getSize()); } },
        { "preset chosen in the editor",
          true,
          nothing,
          editor ([&] (PresetHistoryManager& m) { m.selectPreset (program); }) },
        { "A/B switch",
          true,
          editor ([] (PresetHistoryManager& m) { m.copyAToB(); }),
          editor ([] (PresetHistoryManager& m) { m.selectStateB(); }) },
        { "undo",
          true,
          editor ([&] (PresetHistoryManager& m) { m.selectPreset (program); }),
          editor ([] (PresetHistoryManager& m) { m.undo(); }) },
        { "redo",
          true,
          editor (
              [&] (PresetHistoryManager& m)
              {
                  m.selectPreset (program);
                  m.undo();
              }),
          editor ([] (PresetHistoryManager& m) { m.redo(); }) },
        { "paste", true, nothing, editor ([&] (PresetHistoryManager& m) { m.pasteStateElement (pastedElement()); }) },
        { "unreadable state",
          true,
          nothing,
          [] (juce::AudioProcessor& p, plugintest::Processor*) { p.setStateInformation ("nonsense", 8); } },
    };

    const int actBlock = (int) (0.2 * rate) / block;
    const int numBlocks = actBlock + (int) (0.4 * rate) / block;
    for (const auto& c : cases)
    {
        if (c.inProcess && ! vst3)
            continue; // format-independent: run once

        SCOPED_TRACE (c.name);
        std::unique_ptr<juce::AudioProcessor> hosted;
        std::unique_ptr<plugintest::Processor> own;
        if (c.inProcess)
            own = std::make_unique<plugintest::Processor>();
        else
            hosted = load (rate, block);
        auto* p = c.inProcess ? own.get() : hosted.get();
        ASSERT_NE (p, nullptr);
        prepare (*p, rate, block);
        set (*p, thresholdParam, positionOf (thresholdParam, "-30.0"));
        settle (*p);
        c.before (*p, own.get());
        settle (*p);

        auto* hostBypass = p->getBypassParameter();
        ASSERT_NE (hostBypass, nullptr);
        hostBypass->setValue (1.0f);

        const int channels = juce::jmax (p->getTotalNumInputChannels(), p->getTotalNumOutputChannels());
        juce::AudioBuffer<float> input (channels, numBlocks * block);
        input.clear();
        plugintest::fillSignal (input, rate, 0.5f);
        juce::AudioBuffer<float> output (input);
        juce::MidiBuffer midi;
        for (int b = 0; b < numBlocks; ++b)
        {
            if (b == actBlock)
            {
                c.after (*p, own.get());
                juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            }
            juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), channels, b * block, block);
            p->processBlock (view, midi);
        }

        const int latency = p->getLatencySamples();
        float error = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = actBlock * block + (int) (0.1 * rate); i < output.getNumSamples(); ++i)
                error = juce::jmax (error, std::abs (output.getSample (ch, i) - input.getSample (ch, i - latency)));
        EXPECT_EQ (error, 0.0f) << "the output after the step is not the delayed input";
        EXPECT_GE (hostBypass->getValue(), 0.5f) << "the host no longer reads its bypass as on";
    }

    // The plug-in's state never holds the host's bypass: a fresh instance loading a bypassed one's
    // state processes (in process: the hosts restore their own switch with their state).
    if (! vst3)
        return;
    plugintest::Processor bypassed, fresh;
    const auto state = stateOf (bypassed, true);
    prepare (fresh, rate, block);
    fresh.setStateInformation (state.getData(), (int) state.getSize());
    settle (fresh, 8192);
    EXPECT_LT (fresh.getBypassParameter()->getValue(), 0.5f);

    const int channels = juce::jmax (fresh.getTotalNumInputChannels(), fresh.getTotalNumOutputChannels());
    juce::AudioBuffer<float> input (channels, (int) (0.3 * rate));
    input.clear();
    plugintest::fillSignal (input, rate, 0.5f);
    juce::AudioBuffer<float> output (input);
    run (fresh, output, block);
    const int latency = fresh.getLatencySamples();
    float difference = 0.0f;
    for (int i = (int) (0.1 * rate); i < output.getNumSamples(); ++i)
        difference = juce::jmax (difference, std::abs (output.getSample (0, i) - input.getSample (0, i - latency)));
    EXPECT_GT (difference, 0.01f) << "the fresh instance does not process";
}

// Known settings: peak detection, hard knee, 2:1 above -18 dB; a steady sine
// peaking at -6 dB is 12 dB over, so the gain falls by 6 dB.
void applyKnownCompressorSettings (juce::AudioPluginInstance& p,
                                   void (*setText) (juce::AudioPluginInstance&, int, const juce::String&))
{
    setText (p, thresholdParam, "-18.0");
    setText (p, ratioParam, "2.0");
    setText (p, softKneeParam, "0.0");
    setText (p, peakCrestParam, "Peak");
    setText (p, makeUpParam, "0.0");
    setText (p, dryMixParam, "off");
    setText (p, outGainParam, "0.0");
    setText (p, maxGROnParam, "Off");
    setText (p, fdrActiveParam, "Off");
    setText (p, dryMixModeParam, "Dry Mix");
    setText (p, dryWetParam, "100.0");
    setText (p, modeParam, "Stereo");
    // Fast attack and slow release: the detector holds the sine's peak level.
    setText (p, attackParam, "0.02");
    setText (p, releasePeakParam, "2000.0");
    setText (p, releaseRMSParam, "2000.0");
}

double steadyGainDb (juce::AudioPluginInstance& p, double rate, float sidechainLevel, int sidechainChannels)
{
    const int n = (int) rate * 2;
    const int channels = juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    juce::AudioBuffer<float> audio (channels, n);
    audio.clear();
    const float amplitude = std::pow (10.0f, -6.0f / 20.0f);
    for (int i = 0; i < n; ++i)
    {
        const float s = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate);
        const int mainChannels = juce::jmin (2, p.getMainBusNumInputChannels());
        for (int c = 0; c < mainChannels; ++c)
            audio.setSample (c, i, s);
        for (int c = mainChannels; c < mainChannels + sidechainChannels && c < channels; ++c)
            audio.setSample (c, i, sidechainLevel * s);
    }

    juce::MidiBuffer midi;
    for (int start = 0; start < n; start += 512)
    {
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), channels, start, juce::jmin (512, n - start));
        p.processBlock (view, midi);
    }

    // RMS of the last 100 ms against the input's.
    const int window = (int) (rate / 10);
    const double rms = audio.getRMSLevel (0, n - window, window);
    return 20.0 * std::log10 (rms / (amplitude / std::sqrt (2.0)));
}

TEST_P (HostedPlugin, SixDecibelsOfGainReductionOnASteadySine)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    applyKnownCompressorSettings (*plugin, setText);
    settle (*plugin);
    prepare (*plugin, 44100.0, 512);
    settle (*plugin, 4096);

    EXPECT_NEAR (steadyGainDb (*plugin, 44100.0, 0.0f, 2), -6.0, 0.25);
}

TEST_P (HostedPlugin, SidechainKeysOnlyInExternalMode)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getTotalNumInputChannels(), 4) << "the side chain is connected by default";
    applyKnownCompressorSettings (*plugin, setText);

    // Internal key: a silent side chain changes nothing.
    setText (*plugin, sidechainModeParam, "INT SC");
    settle (*plugin);
    prepare (*plugin, 44100.0, 512);
    settle (*plugin, 4096);
    EXPECT_NEAR (steadyGainDb (*plugin, 44100.0, 0.0f, 2), -6.0, 0.25);

    // External key: a silent side chain leaves the main signal alone ...
    // An LV2 host builds a new instance at preparation and restores the state
    // into it; the restored values reach the DSP over the next blocks.
    setText (*plugin, sidechainModeParam, "EXT SC");
    settle (*plugin);
    prepare (*plugin, 44100.0, 512);
    settle (*plugin, 4096);
    EXPECT_NEAR (param (*plugin, sidechainModeParam)->getValue(), 1.0f, 1.0e-6f);
    EXPECT_NEAR (steadyGainDb (*plugin, 44100.0, 0.0f, 2), 0.0, 0.1);

    // ... and a side chain as loud as the main signal compresses it as before.
    prepare (*plugin, 44100.0, 512);
    settle (*plugin, 4096);
    EXPECT_NEAR (steadyGainDb (*plugin, 44100.0, 1.0f, 2), -6.0, 0.25);
}

TEST_P (HostedPlugin, BusLayoutsAcceptedAndRefused)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    // Every format offers stereo in and out with the side chain connected.
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);

    if (GetParam() != Format::vst3)
        return; // LV2 ports are fixed by the bundle

    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out, sidechain;
        bool supported;
    };
    const Case cases[] = {
        { Set::mono(), Set::mono(), Set::disabled(), true },    { Set::stereo(), Set::stereo(), Set::disabled(), true },
        { Set::stereo(), Set::stereo(), Set::mono(), true },    { Set::mono(), Set::mono(), Set::mono(), true },
        { Set::mono(), Set::mono(), Set::stereo(), false },     { Set::mono(), Set::stereo(), Set::disabled(), false },
        { Set::stereo(), Set::mono(), Set::disabled(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.in.getDescription() << " / " << c.out.getDescription() << " / "
                                         << c.sidechain.getDescription());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.inputBuses.add (c.sidechain);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.supported);
    }
}

TEST_P (HostedPlugin, MonoWithTheSidechainOffInOneStep)
{
    if (GetParam() != Format::vst3)
        return; // LV2 ports are fixed by the bundle

    // JUCE's VST3 host passes the side chain's last arrangement (stereo) for the switched-off bus.
    using Set = juce::AudioChannelSet;
    auto oneStep = load();
    auto twoSteps = load();
    ASSERT_NE (oneStep, nullptr);
    ASSERT_NE (twoSteps, nullptr);
    ASSERT_TRUE (oneStep->setBusesLayout (plugintest::makeLayout (Set::mono(), Set::disabled())));
    ASSERT_TRUE (twoSteps->setBusesLayout (plugintest::makeLayout (Set::mono(), Set::mono())));
    ASSERT_TRUE (twoSteps->setBusesLayout (plugintest::makeLayout (Set::mono(), Set::disabled())));

    std::vector<float> outputs[2];
    for (auto* p : { oneStep.get(), twoSteps.get() })
    {
        SCOPED_TRACE (p == oneStep.get() ? "one step" : "two steps");
        EXPECT_EQ (p->getTotalNumInputChannels(), 1);
        EXPECT_EQ (p->getTotalNumOutputChannels(), 1);
        EXPECT_FALSE (p->getBus (true, 1)->isEnabled());
        applyKnownCompressorSettings (*p, setText);
        settle (*p);
        prepare (*p, 44100.0, 512);
        settle (*p, 4096);
        EXPECT_NEAR (steadyGainDb (*p, 44100.0, 0.0f, 0), -6.0, 0.25);

        juce::AudioBuffer<float> audio (1, 8192);
        plugintest::fillSignal (audio, 44100.0, 0.8f, 0, 1);
        run (*p, audio, 512);
        outputs[p == oneStep.get() ? 0 : 1].assign (audio.getReadPointer (0), audio.getReadPointer (0) + 8192);
    }
    EXPECT_EQ (outputs[0], outputs[1]);

    // Back to stereo with the side chain, which keys the compressor again once prepared.
    oneStep->releaseResources();
    ASSERT_TRUE (oneStep->setBusesLayout (plugintest::makeLayout (Set::stereo(), Set::stereo())));
    EXPECT_EQ (oneStep->getTotalNumInputChannels(), 4);
    setText (*oneStep, sidechainModeParam, "EXT SC");
    settle (*oneStep);
    prepare (*oneStep, 44100.0, 512);
    settle (*oneStep, 4096);
    EXPECT_TRUE (oneStep->getBus (true, 1)->isEnabled());
    EXPECT_NEAR (steadyGainDb (*oneStep, 44100.0, 0.0f, 2), 0.0, 0.1);
    EXPECT_NEAR (steadyGainDb (*oneStep, 44100.0, 1.0f, 2), -6.0, 0.25);
}

// A few rows of the bridge's tables through either wrapper, over a compressed sine whose channels
// differ in phase (Threshold -20 dB, Ratio 4): a Quality switch and a Mode change with the
// frequency-dependent ratio at -100 % are no more than 0.5 dB louder than the louder of runs that
// kept either setting; an FDR Amount change two blocks into a Quality switch stays within 2x the
// ideal crossfades' second difference; a Mode change under Attack 0.02 ms at 192 kHz within 5x.
// Mode changes keyed by the side-chain input (SC Stereo Diff 100 %, channels a third of a turn
// apart, so that every mode keys from the same level), one instance running the change and
// fresh ones the new mode throughout: from the end of the change's fade on the output stays
// within 0.5 dB of the steady one.
TEST_P (HostedPlugin, ModeChangesKeyedByTheSideChainEndAtTheSteadyLevel)
{
    struct Row
    {
        const char* name;
        const char *from, *to, *attack;
        double keyLevel;
        bool noise;
    };
    const Row rows[] = {
        { "0 dBFS key, Mono to Stereo, Attack 0.02 ms", "Mono", "Stereo", "0.02", 1.0, false },
        { "0 dBFS key, Mono to Stereo, Attack 10 ms", "Mono", "Stereo", "10.0", 1.0, false },
        { "0 dBFS key, Stereo to Mono, Attack 10 ms", "Stereo", "Mono", "10.0", 1.0, false },
        { "-40 dBFS key, Stereo to Mono, Attack 10 ms", "Stereo", "Mono", "10.0", 0.01, false },
        { "noise key, Left to Right, Attack 10 ms", "Left", "Right", "10.0", 0.25, true },
    };
    const double rate = 48000.0;
    constexpr int block = 256;
    const int frames = (int) (0.6 * rate), switchBlock = (int) (0.3 * rate) / block;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto render = [&] (const char* first, const char* then)
        {
            auto plugin = load (rate, block);
            EXPECT_NE (plugin, nullptr);
            if (plugin == nullptr)
                return juce::AudioBuffer<float> {};
            EXPECT_EQ (plugin->getTotalNumInputChannels(), 4);
            for (const auto& [param, text] :
                 std::vector<std::pair<int, const char*>> { { thresholdParam, "-20.0" },
                                                            { ratioParam, "4.0" },
                                                            { attackParam, row.attack },
                                                            { sidechainModeParam, "EXT SC" },
                                                            { keyStereoDiffParam, "100.0" },
                                                            { modeParam, first } })
                setText (*plugin, param, text);
            prepare (*plugin, rate, block);
            juce::AudioBuffer<float> audio (4, 8 * block);
            audio.clear();
            run (*plugin, audio, block); // the settings reach the plug-in's DSP
            audio.setSize (4, frames);
            juce::Random noise (7);
            for (int i = 0; i < frames; ++i)
            {
                const double w = 2.0 * juce::MathConstants<double>::pi * i / rate, third = 2.0943951023931957;
                double a = std::sin (150.0 * w), b = std::sin (150.0 * w + third);
                if (row.noise)
                {
                    const double x = noise.nextDouble() * 2.0 - 1.0, y = noise.nextDouble() * 2.0 - 1.0;
                    a = x * std::sqrt (3.0);
                    b = (-0.5 * x + 0.8660254037844386 * y) * std::sqrt (3.0);
                }
                audio.setSample (0, i, (float) (0.5 * std::sin (220.0 * w)));
                audio.setSample (1, i, (float) (0.5 * std::sin (220.0 * w + 1.0)));
                audio.setSample (2, i, (float) (row.keyLevel * a));
                audio.setSample (3, i, (float) (row.keyLevel * b));
            }
            juce::MidiBuffer midi;
            for (int b = 0; b * block < frames; ++b)
            {
                if (b == switchBlock)
                    setText (*plugin, modeParam, then);
                juce::AudioBuffer<float> view (
                    audio.getArrayOfWritePointers(), 4, b * block, juce::jmin (block, frames - b * block));
                plugin->processBlock (view, midi);
            }
            return audio;
        };
        const auto out = render (row.from, row.to), steady = render (row.to, row.to);
        ASSERT_EQ (out.getNumSamples(), frames);
        ASSERT_EQ (steady.getNumSamples(), frames);
        const plugintest::SteadyYardstick m { rate, switchBlock * block };
        const double gap = m.levelGapDb (out, steady, m.from + 3 * (int) std::lround (0.01 * rate) + 184);
        RecordProperty (std::string (row.name) + " gap dB", std::to_string (gap));
        EXPECT_LE (gap, 0.5);
    }
}

TEST_P (HostedPlugin, BridgesKeepTheLevelAndGlideWithTheFdr)
{
    struct Row
    {
        const char* name;
        double rate;
        std::vector<std::pair<int, const char*>> first, second, later; // later: two blocks after the switch
        bool level;
    };
    const std::vector<std::pair<int, const char*>> fdr { { fdrActiveParam, "On" }, { fdrAmountParam, "-100" } };
    const auto with = [] (std::vector<std::pair<int, const char*>> a, const std::vector<std::pair<int, const char*>>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    };
    const Row rows[] = {
        { "Precise to Insane, Shelf A at -100 %",
          48000.0,
          with (fdr, { { fdrTypeParam, "Shelf A" }, { qualityParam, "Precise" } }),
          { { qualityParam, "Insane" } },
          {},
          true },
        { "Stereo to Mono, Bell A at -100 %",
          48000.0,
          with (fdr, { { fdrTypeParam, "Bell A" }, { modeParam, "Stereo" } }),
          { { modeParam, "Mono" } },
          {},
          true },
        { "FDR Amount -20 to -100 % in a Precise to Insane switch",
          48000.0,
          { { fdrActiveParam, "On" },
            { fdrTypeParam, "Bell A" },
            { fdrAmountParam, "-20" },
            { qualityParam, "Precise" } },
          { { qualityParam, "Insane" } },
          { { fdrAmountParam, "-100" } },
          false },
        { "Stereo to Mono at Attack 0.02 ms",
          192000.0,
          { { attackParam, "0.02" }, { modeParam, "Stereo" } },
          { { modeParam, "Mono" } },
          {},
          false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const double rate = row.rate;
        const plugintest::QualitySwitch sw (rate, 1.0, 0.3);
        auto plugin = load (rate, sw.block);
        ASSERT_NE (plugin, nullptr);
        prepare (*plugin, rate, sw.block);
        const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        const auto render = [&] (const std::vector<std::pair<int, const char*>>& start,
                                 const std::vector<std::pair<int, const char*>>& atSwitch,
                                 const std::vector<std::pair<int, const char*>>& later)
        {
            for (const auto& [param, text] : with ({ { thresholdParam, "-20.0" }, { ratioParam, "4.0" } }, start))
                setText (*plugin, param, text);
            juce::AudioBuffer<float> silence (channels, 8 * sw.block);
            silence.clear();
            run (*plugin, silence, sw.block); // the settings reach the plug-in's DSP
            juce::AudioBuffer<float> audio (channels, sw.input.getNumSamples());
            audio.clear();
            for (int ch = 0; ch < 2; ++ch)
                audio.copyFrom (ch, 0, sw.input, ch, 0, audio.getNumSamples());
            juce::MidiBuffer midi;
            for (int b = 0; b < sw.numBlocks; ++b)
            {
                for (const auto& [param, text] :
                     b == sw.switchBlock
                         ? atSwitch
                         : (b == sw.switchBlock + 2 ? later : std::vector<std::pair<int, const char*>> {}))
                    setText (*plugin, param, text);
                juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), channels, b * sw.block, sw.block);
                plugin->processBlock (view, midi);
            }
            return audio;
        };
        const plugintest::SteadyYardstick m { rate, sw.switchBlock * sw.block };
        const auto a = render (row.first, {}, {}), b = render (with (row.first, row.second), {}, {});
        const auto out = render (row.first, row.second, row.later);
        if (row.level)
        {
            const double excess = m.peakExcessDb (out, a, b);
            RecordProperty (std::string (row.name) + " excess dB", std::to_string (excess));
            EXPECT_LE (excess, 0.5);
            continue;
        }
        auto ideal = m.crossfade (a, b, m.from);
        if (! row.later.empty())
        {
            const auto c = render (with (row.first, row.later), {}, {});
            const auto d = render (with (with (row.first, row.second), row.later), {}, {});
            ideal = m.crossfade (ideal, m.crossfade (c, d, m.from), m.from + 2 * sw.block);
        }
        const double ratio = m.secondDifferenceRatio (out, ideal);
        RecordProperty (std::string (row.name) + " second difference ratio", std::to_string (ratio));
        EXPECT_LE (ratio, row.later.empty() ? 5.0 : 2.0);
    }
}

// Instances come and go while the plug-in's own message thread tells the host the latencies their
// blocks found. Each format's threading rule is kept: the host's message thread makes, prepares and
// destroys the instances (JUCE's hosting runs timers and updates there), and the host's audio thread
// switches the quality of the live ones and runs their blocks. The plug-in's timer runs on its own
// message thread, so destructions meet reports in flight; a ring keeps each instance alive over a
// few ticks of that timer. Run under the sanitizers, a report that outlives its instance shows.
TEST_P (HostedPlugin, InstancesComeAndGoWhileLatencyReportsRun)
{
    constexpr int cycles = 400, ringSize = 16, block = 32;
    constexpr double rate = 44100.0;
    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile (types, identifier);
    ASSERT_FALSE (types.isEmpty());
    const auto description = *types[0];

    std::mutex ringLock; // the audio thread holds it over a turn of blocks
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> ring (ringSize);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio (
        [&]
        {
            juce::MidiBuffer midi;
            for (int turn = 0; ! stop.load(); ++turn)
            {
                {
                    const std::lock_guard<std::mutex> g (ringLock);
                    for (int i = 0; i < ringSize; ++i)
                    {
                        auto& p = ring[(size_t) i];
                        if (p == nullptr)
                            continue;
                        // Live and back: the block finds the new latency and leaves its report to
                        // the plug-in's timer.
                        set (*p, qualityParam, (float) ((turn + i) % 4) / 3.0f);
                        juce::AudioBuffer<float> buffer (
                            juce::jmax (p->getTotalNumInputChannels(), p->getTotalNumOutputChannels()), block);
                        buffer.clear();
                        p->processBlock (buffer, midi);
                        ++blocks;
                    }
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    int completed = 0;
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        std::unique_ptr<juce::AudioPluginInstance> leaving;
        {
            const std::lock_guard<std::mutex> g (ringLock);
            leaving = std::move (ring[(size_t) (cycle % ringSize)]);
        }
        leaving.reset();

        juce::String error;
        auto fresh = format->createInstanceFromDescription (description, rate, block, error);
        if (fresh == nullptr)
        {
            ADD_FAILURE() << "cycle " << cycle << ": " << error;
            break;
        }
        fresh->setRateAndBufferSizeDetails (rate, block);
        fresh->prepareToPlay (rate, block);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2); // the host's own updates
        {
            const std::lock_guard<std::mutex> g (ringLock);
            ring[(size_t) (cycle % ringSize)] = std::move (fresh);
        }
        ++completed;
    }

    stop = true;
    audio.join();
    for (auto& p : ring)
    {
        p.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    RecordProperty ("cycles", completed);
    RecordProperty ("blocks", blocks.load());
    EXPECT_EQ (completed, cycles);
    EXPECT_GT (blocks.load(), cycles);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, testing::Values (Format::vst3, Format::lv2), formatName);

} // namespace
