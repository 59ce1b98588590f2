// Real-time safety: no allocation on the audio thread while blocks run, with
// parameters changing every block. This program replaces the global allocator
// (operator new and the C allocation functions) to count the allocations made
// while a thread is marked as the audio thread.
#include "plugin/PluginTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <thread>

// Sanitizers bring their own allocator: the counting one is left out there.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define VNX_COUNT_ALLOCATIONS 0
#else
#define VNX_COUNT_ALLOCATIONS 1
#endif

#if VNX_COUNT_ALLOCATIONS
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);

namespace
{
thread_local bool onAudioThread = false;
std::atomic<int> audioThreadAllocations { 0 };

inline void noteAllocation() noexcept
{
    if (onAudioThread)
        audioThreadAllocations.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

extern "C"
{
    void* malloc (size_t n)
    {
        noteAllocation();
        return __libc_malloc (n);
    }

    void* calloc (size_t count, size_t n)
    {
        noteAllocation();
        return __libc_calloc (count, n);
    }

    void* realloc (void* p, size_t n)
    {
        noteAllocation();
        return __libc_realloc (p, n);
    }

    void* aligned_alloc (size_t alignment, size_t n)
    {
        noteAllocation();
        return __libc_memalign (alignment, n);
    }

    int posix_memalign (void** out, size_t alignment, size_t n)
    {
        noteAllocation();
        *out = __libc_memalign (alignment, n);
        return *out != nullptr ? 0 : ENOMEM;
    }

    void free (void* p) { __libc_free (p); }
}

void* operator new (size_t n)
{
    noteAllocation();
    if (void* p = __libc_malloc (n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (size_t n) { return operator new (n); }

void* operator new (size_t n, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (n == 0 ? 1 : n);
}

void* operator new[] (size_t n, const std::nothrow_t&) noexcept { return operator new (n, std::nothrow); }

void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, size_t) noexcept { __libc_free (p); }
#else
namespace
{
thread_local bool onAudioThread = false;
std::atomic<int> audioThreadAllocations { 0 };
} // namespace
#endif

namespace
{
using namespace plugintest;
using namespace ParameterTable;

// Marks the calling thread as the audio thread while in scope.
struct AudioThreadScope
{
    AudioThreadScope() { onAudioThread = true; }
    ~AudioThreadScope() { onAudioThread = false; }
};

TEST (RealtimeSafety, CountingSeesAnAllocation)
{
    if (! VNX_COUNT_ALLOCATIONS)
        GTEST_SKIP() << "allocation counting is off under a sanitizer";
    const int before = audioThreadAllocations.load();
    {
        AudioThreadScope audio;
        std::unique_ptr<int> p (new int (1));
        juce::HeapBlock<float> block (16);
    }
    EXPECT_EQ (audioThreadAllocations.load() - before, 2);
}

// The built VST3, prepared for 48 kHz stereo blocks of `block` frames.
std::unique_ptr<juce::AudioPluginInstance> loadVst3 (int block)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, juce::File (VNX_TEST_VST3_BUNDLE).getFullPathName());
    if (types.isEmpty())
    {
        ADD_FAILURE() << "no VST3 in " << VNX_TEST_VST3_BUNDLE;
        return nullptr;
    }
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], 48000.0, block, error);
    if (plugin == nullptr)
    {
        ADD_FAILURE() << error;
        return nullptr;
    }
    plugin->setRateAndBufferSizeDetails (48000.0, block);
    plugin->prepareToPlay (48000.0, block);
    return plugin;
}

// The hosted parameter named as our parameter `own` (the host's bypass aside).
juce::AudioProcessorParameter* hostedParameter (juce::AudioPluginInstance& plugin, int own)
{
    const auto name = createParameterList()->getParam (own).getName();
    for (auto* h : plugin.getParameters())
        if (h != plugin.getBypassParameter() && h->getName (100) == name)
            return h;
    return nullptr;
}

// The normalised position of `text` for our parameter `own`.
float positionOf (int own, const char* text)
{
    float position = 0.0f;
    EXPECT_TRUE (createParameterList()->getParam (own).parseNormalised (text, position)) << text;
    return position;
}

// The test signal's block `index`, `frames` long, through the plugin on the audio thread.
void processSignalBlock (juce::AudioPluginInstance& plugin,
                         juce::AudioBuffer<float>& audio,
                         juce::MidiBuffer& midi,
                         int frames,
                         int index)
{
    fillSignal (audio, 48000.0, 0.5f, 0, audio.getNumChannels(), index);
    juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), 0, frames);
    AudioThreadScope audioThread;
    plugin.processBlock (view, midi);
}

// `runBlocks (withChanges)` processes the same blocks with or without parameter changes; after a
// first run for the wrapper's and the host's first-use work, the allocations on the audio thread
// of a run without changes and of one with them.
struct Allocations
{
    int steady = 0, changing = 0;
};
template <typename RunBlocks>
Allocations allocationsWithAndWithoutChanges (RunBlocks&& runBlocks)
{
    const auto counted = [&] (bool withChanges)
    {
        const int before = audioThreadAllocations.load();
        runBlocks (withChanges);
        return audioThreadAllocations.load() - before;
    };
    runBlocks (false);
    Allocations a;
    a.steady = counted (false);
    a.changing = counted (true);
    return a;
}

template <typename Sample>
void processWithChangingParameters (const juce::AudioProcessor::BusesLayout& layout, double rate)
{
    Processor p;
    ASSERT_TRUE (p.setBusesLayout (layout));
    p.setRateAndBufferSizeDetails (rate, 512);
    p.prepareToPlay (rate, 512);

    const int channels = juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    juce::AudioBuffer<Sample> audio (channels, 8192);
    juce::MidiBuffer midi;
    std::mt19937 random (7);
    std::uniform_real_distribution<float> position (0.0f, 1.0f);
    const int blockSizes[] = { 512, 1, 33, 256, 4096, 100, 8192, 31 };

    const int before = audioThreadAllocations.load();
    for (int block = 0; block < 64; ++block)
    {
        // Host automation of every parameter (quality, mode and bypass included) before each block.
        for (auto* h : p.hostParameters)
            h->setValue (position (random));

        const int n = blockSizes[block % 8];
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                audio.setSample (c, i, (Sample) (0.5f * std::sin (0.01f * (float) (i + block * 7 + c))));

        juce::AudioBuffer<Sample> view (audio.getArrayOfWritePointers(), channels, 0, n);
        AudioThreadScope audioThread;
        if (block % 5 == 4)
            p.processBlockBypassed (view, midi);
        else
            p.processBlock (view, midi);
    }
    EXPECT_EQ (audioThreadAllocations.load() - before, 0);
}

TEST (RealtimeSafety, NoAllocationInFloatOrDoubleBlocksWithParametersChangingEveryBlock)
{
    const juce::AudioProcessor::BusesLayout layouts[] = { makeLayout (Set::stereo(), Set::stereo()),
                                                          makeLayout (Set::stereo(), Set::disabled()),
                                                          makeLayout (Set::mono(), Set::mono()) };
    if (! VNX_COUNT_ALLOCATIONS)
        GTEST_SKIP() << "allocation counting is off under a sanitizer";

    for (const auto& layout : layouts)
        for (double rate : { 44100.0, 96000.0 })
        {
            SCOPED_TRACE (testing::Message() << layout.getMainInputChannelSet().getDescription() << " at " << rate);
            processWithChangingParameters<float> (layout, rate);
            processWithChangingParameters<double> (layout, rate);
        }
}

// Through the built VST3: Mode changes at block starts, some retargeted or turned back before the
// engine's restart, some under host bypass, and Quality switches beside them, while the audio runs
// in blocks of several sizes, allocate nothing on the audio thread beyond what the same blocks
// allocate with nothing changing (JUCE 7.0.5's VST3 wrapper copies a bus mapping per input bus and
// block).
TEST (RealtimeSafety, NoAllocationThroughTheVst3WhileTheModeChanges)
{
    if (! VNX_COUNT_ALLOCATIONS)
        GTEST_SKIP() << "allocation counting is off under a sanitizer";

    auto plugin = loadVst3 (512);
    ASSERT_NE (plugin, nullptr);
    auto* mode = hostedParameter (*plugin, modeParam);
    auto* quality = hostedParameter (*plugin, qualityParam);
    auto* threshold = hostedParameter (*plugin, thresholdParam);
    ASSERT_TRUE (mode != nullptr && quality != nullptr && threshold != nullptr);
    threshold->setValue (0.6f);

    const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
    juce::AudioBuffer<float> audio (channels, 512);
    juce::MidiBuffer midi;
    const int blockSizes[] = { 512, 64, 1, 300, 37 };
    const auto a = allocationsWithAndWithoutChanges (
        [&] (bool withChanges)
        {
            for (int block = 0; block < 600; ++block)
            {
                if (withChanges)
                {
                    const int m = block / 15;
                    if (block % 15 == 0)
                        mode->setValue ((float) (m % 6) / 5.0f);
                    else if (block % 45 == 2)
                        mode->setValue ((float) ((m + 5) % 6) / 5.0f); // back to the mode before
                    else if (block % 15 == 2)
                        mode->setValue ((float) ((m + 3) % 6) / 5.0f); // another target before the restart
                    if (block % 70 == 5)
                        quality->setValue ((float) ((block / 70) % 3) / 3.0f); // Live changes the latency
                    plugin->getBypassParameter()->setValue (block % 200 >= 150 ? 1.0f : 0.0f);
                }
                processSignalBlock (*plugin, audio, midi, blockSizes[block % 5], block);
            }
        });
    EXPECT_EQ (a.changing, a.steady);
    plugin->releaseResources();
}

// The audio thread answers the editor's display requests at its sync points
// (meters, flags and both curves, which the editor's controls keep asking for).
TEST (RealtimeSafety, NoAllocationWhileAnsweringDisplayRequests)
{
    if (! VNX_COUNT_ALLOCATIONS)
        GTEST_SKIP() << "allocation counting is off under a sanitizer";

    Processor p;
    p.setRateAndBufferSizeDetails (44100.0, 512);
    p.prepareToPlay (44100.0, 512);
    std::atomic<bool> stop { false };
    std::atomic<int> answered { 0 };

    std::thread editor (
        [&]
        {
            while (! stop)
            {
                p.sendControl (0, {});
                p.sendControl (1, {});
                for (int d = 0; d < DataInterface::numDisplayIds; ++d)
                    p.requestDisplayValue (d);
                p.serviceDisplayRequests();
                juce::var v;
                if (p.readReply (9, v) && v.size() == 90)
                    ++answered;
            }
        });

    juce::AudioBuffer<float> audio (4, 512);
    juce::MidiBuffer midi;
    fillSignal (audio, 44100.0, 0.5f, 0, 4);
    const int before = audioThreadAllocations.load();
    for (int block = 0; block < 2000 && (block < 200 || answered < 20); ++block)
    {
        AudioThreadScope audioThread;
        const juce::ScopedLock sl (p.getCallbackLock());
        p.processBlock (audio, midi);
    }
    const int allocations = audioThreadAllocations.load() - before;
    stop = true;
    editor.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_GT (answered.load(), 0);
}

// Through the built VST3: every control that shapes the output (gains, Dry Mix Mode, Delta,
// Bypass, the frequency-dependent ratio) changing at block starts while earlier changes still
// glide allocates nothing on the audio thread beyond what the same blocks allocate with nothing
// changing (JUCE 7.0.5's VST3 wrapper and host allocate around every block of their own).
TEST (RealtimeSafety, NoAllocationThroughTheVst3WhileOutputControlsChange)
{
    if (! VNX_COUNT_ALLOCATIONS)
        GTEST_SKIP() << "allocation counting is off under a sanitizer";

    auto plugin = loadVst3 (256);
    ASSERT_NE (plugin, nullptr);
    const auto set = [&] (const ControlChange::Value& v)
    {
        auto* h = hostedParameter (*plugin, v.param);
        ASSERT_NE (h, nullptr) << v.text;
        h->setValue (positionOf (v.param, v.text));
    };
    const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
    juce::AudioBuffer<float> audio (channels, 256);
    juce::MidiBuffer midi;
    const auto& rows = ControlChange::rows();
    const int blocks = 4 * (int) rows.size();
    const auto a = allocationsWithAndWithoutChanges (
        [&] (bool withChanges)
        {
            for (int block = 0; block < blocks; ++block)
            {
                // every fourth block a row's first values, the next block its second ones
                const auto& row = rows[(size_t) block / 4];
                if (withChanges && block % 4 < 2)
                    for (const auto& v : block % 4 == 0 ? row.first : row.second)
                        set (v);
                processSignalBlock (*plugin, audio, midi, 256, block);
            }
        });
    EXPECT_EQ (a.changing, a.steady);
    plugin->releaseResources();
}

// The built VST3 in JUCE's host, its blocks on an audio thread of their own: Quality switches to
// and from Live (which change the latency) and Attack changes across the fast-attack range
// allocate nothing there; the latency reaches the host afterwards from the message thread.
TEST (RealtimeSafety, NoAllocationThroughTheVst3WhileQualityAndAttackChange)
{
    if (! VNX_COUNT_ALLOCATIONS)
        GTEST_SKIP() << "allocation counting is off under a sanitizer";

    const int block = 256;
    auto plugin = loadVst3 (block);
    ASSERT_NE (plugin, nullptr);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    ASSERT_EQ (plugin->getLatencySamples(), 184);

    auto* quality = hostedParameter (*plugin, qualityParam);
    auto* attack = hostedParameter (*plugin, attackParam);
    ASSERT_NE (quality, nullptr);
    ASSERT_NE (attack, nullptr);
    struct Change
    {
        juce::AudioProcessorParameter* parameter;
        float value;
    };
    // every 8 blocks: Live, Attack 0.02 ms, Precise, Attack 10 ms, Live, Attack 1.1, Insane, Live
    const Change changes[] = { { quality, 1.0f },        { attack, positionOf (attackParam, "0.02") },
                               { quality, 1.0f / 3.0f }, { attack, positionOf (attackParam, "10.0") },
                               { quality, 1.0f },        { attack, positionOf (attackParam, "1.1") },
                               { quality, 2.0f / 3.0f }, { quality, 1.0f } };

    // JUCE 7.0.5's VST3 client allocates in every block (it copies its channel maps), so the blocks
    // with changes are held against as many blocks without.
    const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
    juce::AudioBuffer<float> audio (channels, block);
    const int numBlocks = 8 * 8 + 16;
    Allocations a;
    std::thread audioThread (
        [&]
        {
            juce::MidiBuffer midi;
            // the thread's and the host's first-use allocations, its parameter queues included
            attack->setValue (positionOf (attackParam, "20.0"));
            quality->setValue (1.0f / 3.0f);
            a = allocationsWithAndWithoutChanges (
                [&] (bool withChanges)
                {
                    for (int b = 0; b < numBlocks; ++b)
                    {
                        if (withChanges && b % 8 == 0 && b / 8 < 8)
                            changes[b / 8].parameter->setValue (changes[b / 8].value);
                        for (int c = 0; c < channels; ++c)
                            for (int i = 0; i < block; ++i)
                                audio.setSample (c, i, 0.5f * std::sin (0.03f * (float) (i + b * block)));
                        AudioThreadScope scope;
                        plugin->processBlock (audio, midi);
                    }
                });
        });
    audioThread.join();
    EXPECT_EQ (a.changing, a.steady);

    // Live is in force: the host hears its latency from the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
}

} // namespace
