// A minimal processor put together from the data interface, the REAPER
// context, the play head, the vendor calls and the instance name the way the
// plug-in's processor combines them, driven through the framework's hooks.

#include "FakeReaper.h"

#include "params/ValueLaws.h"
#include "processor/DataInterface.h"
#include "processor/InstanceNames.h"
#include "processor/VantrellLabsAudioPlayHead.h"
#include "processor/VstVendorCalls.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <thread>

namespace
{
// juce::AudioProcessor has to stay the first base: DataInterface is built with the callback lock
// that AudioProcessor owns.
class WiredProcessor :
    public juce::AudioProcessor,
    public DataInterface,
    public juce::VSTCallbackHandler,
    public juce::VST3ClientExtensions,
    public InstanceNameHolder
{
public:
    explicit WiredProcessor (ReaperFunctionTable& table)
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo())
                                    .withOutput ("Output", juce::AudioChannelSet::stereo())),
          DataInterface (getCallbackLock()),
          reaperContext (table),
          playHead (reaperContext),
          params (2)
    {
        // One switch and one continuous parameter, so that the vendor call for steps has both a
        // yes and a no to give.
        params.setParam (
            0, std::make_unique<BooleanParameter> ("bypassParam", "Bypass", "", 0, "off|on", 0u, 0.0, 1.0, 0.0));
        params.setParam (1, std::make_unique<Parameter> ("mixParam", "Mix", "%", 1, "", 0u, 0.0, 100.0, 50.0));
        // Comes last, because from here on other threads can find this object through the
        // registry.
        joinLiveRegistry();
    }

    ~WiredProcessor() override
    {
        // Comes first, so that nobody finds the object in the registry while its members are being
        // destroyed.
        leaveLiveRegistry();
        // The base class outlives the playHead member, so its pointer to it is cleared. The call
        // names the base class because the override would set the wrapper again.
        juce::AudioProcessor::setPlayHead (nullptr);
    }

    // The host's play head goes into the wrapper, and the framework is handed the wrapper. Callers
    // of getPlayHead therefore keep one valid pointer however often the host changes its own.
    void setPlayHead (juce::AudioPlayHead* hostPlayHead) override
    {
        playHead.setHostPlayHead (hostPlayHead);
        // Without the class name this would call itself without end.
        juce::AudioProcessor::setPlayHead (&playHead);
    }

    void setIHostApplication (Steinberg::FUnknown* context) override { reaperContext.setHostContext (context); }

    void handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&& callback) override
    {
        // The owner takes up the callback when the flag is true; with false it stays without a
        // context.
        reaperContext.handleVstHostCallbackAvailable (std::move (callback), true);
    }

    juce::pointer_sized_int
        handleVstManufacturerSpecific (juce::int32 index, juce::pointer_sized_int value, void* ptr, float opt) override
    {
        return answerVstVendorCall (params, index, value, ptr, opt);
    }

    void getDisplayValue (int id, DisplayValue& out) override
    {
        // Other ids leave out as it was passed in.
        if (id == 3)
            out.setNumber ((double) blocks.load());
    }

    // One sync point per 32 samples, as the block processing does.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // Counted before the sync points, so a request served inside a block already sees that
        // block.
        ++blocks;
        // Counting down from the last sample rounds up: 512 samples give 16 passes, 33 give 2, and
        // an empty buffer gives none.
        for (int i = buffer.getNumSamples() - 1; i >= 0; i -= 32)
            serviceAtSyncPoint();
    }

    const juce::String getName() const override { return "VNX Brevasto CE"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // The order matters: playHead is constructed with reaperContext, so it must be declared after
    // it and is destroyed before it.
    ReaperContextOwner reaperContext;
    VantrellLabsAudioPlayHead playHead;
    ParamList params;
    // Atomic, so that getDisplayValue can read it on whichever thread serves the request.
    std::atomic<int> blocks { 0 };
};

struct HostPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        // A fixed time that the test can recognise after it has passed through the wrapper.
        info.setTimeInSeconds (7.0);
        return info;
    }
};
} // namespace

TEST (ProcessorWiring, FrameworkHooksReachReaperAndThePlayHead)
{
    resetFakeReaper();
    fakeReaper.takeName = "Lead";
    ReaperFunctionTable table;
    FakeReaperHost reaperHost;
    FakeHostContext hostContext (&reaperHost);

    WiredProcessor processor (table);
    // Calls go through the base type, as a framework would make them, so a hook that fails to
    // override is noticed.
    juce::AudioProcessor& base = processor;

    // The VST3 wrapper finds the hook by a cast of the processor.
    auto* extensions = dynamic_cast<juce::VST3ClientExtensions*> (&base);
    ASSERT_NE (extensions, nullptr);
    extensions->setIHostApplication (&hostContext);

    HostPlayHead hostA, hostB;
    base.setPlayHead (&hostA);
    auto* wrapper = base.getPlayHead();
    ASSERT_EQ (wrapper, &processor.playHead);
    base.setPlayHead (&hostB);
    EXPECT_EQ (base.getPlayHead(), wrapper); // one wrapper for the processor's life

    ASSERT_TRUE (wrapper->canControlTransport());
    wrapper->transportPlay (true);
    EXPECT_EQ (fakeReaper.play, 1);
    // Transport goes to REAPER while the position still comes from the host's play head, both
    // through the same wrapper.
    EXPECT_EQ (*wrapper->getPosition()->getTimeInSeconds(), 7.0);

    processor.refreshInstanceNameFromHost (processor.reaperContext.get());
    EXPECT_EQ (processor.getInstanceName(), "VNX Brevasto CE \"Lead\" (1)");

    auto* vst = dynamic_cast<juce::VSTCallbackHandler*> (&base);
    ASSERT_NE (vst, nullptr);
    // Parameter 0 is the switch and gets the yes answer; parameter 1 is continuous and gets 0.
    EXPECT_EQ (vst->handleVstManufacturerSpecific (8, 0, nullptr, 0.0f), 0xbeef);
    EXPECT_EQ (vst->handleVstManufacturerSpecific (8, 1, nullptr, 0.0f), 0);
}

TEST (ProcessorWiring, EditorGetsDisplayValuesWhileTheFrameworkRunsBlocks)
{
    ReaperFunctionTable table;
    WiredProcessor processor (table);
    std::atomic<bool> stop { false };

    // The framework's wrapper holds the callback lock around each block.
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;

            while (! stop)
            {
                const juce::ScopedLock sl (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }
        });

    // Below any count, so a first reply of 0 blocks passes.
    int lastBlocks = -1;

    for (int round = 0; round < 100; ++round)
    {
        processor.requestDisplayValue (3);
        // When this returns the reply must be ready, whether or not the audio thread reached a
        // sync point in the meantime.
        processor.serviceDisplayRequests();

        juce::var v;
        EXPECT_TRUE (processor.readReply (3, v)) << round;
        // The block count never falls, so a smaller number would be an old reply.
        EXPECT_GE ((int) v, lastBlocks);
        lastBlocks = (int) v;
    }

    stop = true;
    // The thread uses processor, so it must end before processor is destroyed.
    audio.join();
}
