#pragma once

#include "params/PresetHistoryManager.h"
#include "processor/DataInterface.h"
#include "processor/InstanceNames.h"
#include "processor/ReaperExtensions.h"
#include "processor/VantrellLabsAudioPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

// The maker's product-independent processor: the preset and history manager
// with the product's parameters, the global settings, one host parameter per
// parameter, the float-to-double block road, the parameter push to the DSP,
// preparation bookkeeping, host state and programs, the instance name and the
// REAPER context. The product implements process (double) and applyParameter.
class VantrellLabsAudioProcessor :
    public juce::AudioProcessor,
    public DataInterface,
    public juce::VSTCallbackHandler,
    public juce::VST3ClientExtensions,
    public InstanceNameHolder
{
public:
    // The host's view of one own parameter: holds the processor and the index
    // and forwards every question to the parameter. It carries the parameter's
    // id, which the VST3 and LV2 wrappers use as the host's parameter id.
    class VantrellLabsAudioProcessorParameter : public juce::AudioProcessorParameterWithID
    {
    public:
        VantrellLabsAudioProcessorParameter (VantrellLabsAudioProcessor& processor, int index);

        float getValue() const override;
        void setValue (float newValue) override;
        float getDefaultValue() const override;
        juce::String getName (int maximumStringLength) const override;
        juce::String getLabel() const override;
        int getNumSteps() const override;
        bool isDiscrete() const override;
        bool isBoolean() const override;
        juce::String getText (float normalisedValue, int maximumStringLength) const override;
        float getValueForText (const juce::String& text) const override;
        bool isOrientationInverted() const override;
        bool isAutomatable() const override;
        bool isMetaParameter() const override;
        Category getCategory() const override;
        juce::String getCurrentValueAsText() const override;
        juce::StringArray getAllValueStrings() const override;

        int getOwnIndex() const noexcept { return index; }

    private:
        Parameter& own() const;

        VantrellLabsAudioProcessor& processor;
        const int index;
    };

    static constexpr const char* productName = "VNX Brevasto CE";
    static constexpr int numGlobalSettings = 7;

    // hostOrder[j] is the own index of host parameter j; empty keeps index order.
    VantrellLabsAudioProcessor (std::unique_ptr<ParamManager> params,
                                const BusesProperties& buses,
                                const std::vector<int>& hostOrder);
    ~VantrellLabsAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return productName; }

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    bool supportsDoublePrecisionProcessing() const override { return true; }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    /** The host's bypass switch: MasterBypass, except under the VST3 and LV2
        wrappers, which then keep a switch of their own and call
        processBlockBypassed while it is on (it bypasses the same way). JUCE 7's
        VST3 wrapper keeps its switch in its part of the host's state, so a host
        that restores parameters only through the state (Ardour 7) gets it back;
        its LV2 client would set a bypass parameter from its "enabled" port
        before every block and so report it to the host every block.
    */
    juce::AudioProcessorParameter* getBypassParameter() const override
    {
        return wrapperType == wrapperType_LV2 || wrapperType == wrapperType_VST3 ? nullptr : bypassParameter;
    }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;

    /** The host's listeners are kept apart and reached through one listener of the processor's
        own, so a latency report from the message thread does not hold the processor while a host
        listener hears it. Any thread. */
    void addListener (juce::AudioProcessorListener* listener) override;
    void removeListener (juce::AudioProcessorListener* listener) override;

    juce::pointer_sized_int
        handleVstManufacturerSpecific (juce::int32 index, juce::pointer_sized_int value, void* ptr, float opt) override;

    // REAPER hooks. The VST2 wrapper hands over its host callback; the VST3
    // wrapper hands over the host context through setIHostApplication, which
    // passes it on to setHostContext. Host's main thread, during set-up.
    void handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&& callback) override;
    void setIHostApplication (Steinberg::FUnknown* context) override { setHostContext (context); }
    virtual void setHostContext (Steinberg::FUnknown* context);

    // The play head handed to the framework, one for the processor's life.
    VantrellLabsAudioPlayHead& getOwnPlayHead() noexcept { return *playHead; }

    //==============================================================================
    // Editor side (message thread). index is an own parameter index.

    // Sets a parameter with undo, pushes it to the DSP when the callback lock
    // is free, and tells the host.
    void setParameterFromUi (int index, float normalised);

    // Applies pending meta parameters (waiting for the callback lock), then
    // tells the host every parameter whose host notice is pending.
    void flushMetaParameters();

    // Frames a host change gesture of a parameter.
    void beginParameterGesture (int index);
    void endParameterGesture (int index);

    // Pushes pending changes when the callback lock is free, then tells the
    // host that the processor changed.
    void applyChangesAndNotifyHost();

    //==============================================================================
    // The block road: float blocks are converted into a double buffer made at
    // preparation (larger blocks go through in pieces) and handed to process (double).
    virtual void process (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi, bool bypassed);
    virtual void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed);

    // Converts parameter index into engine settings (callback lock held).
    virtual void applyParameter (int index) = 0;

    // Called after each run of applyParameter calls (callback lock held): the product hands the
    // settings it collected to its engine.
    virtual void parametersApplied() {}

    // Applies changed parameters to the DSP; the caller holds the callback lock.
    // While audio runs at most one parameter per 32 samples of block size, except for the first
    // push after a program change or a state load, which applies every changed parameter.
    void pushChangedParametersToDsp();

    // Audio thread, every 32 samples: meta parameters, one parameter of the
    // rotation, and the editor's pending display requests.
    void syncParameters() noexcept;

    //==============================================================================
    PresetHistoryManager& getPresetManager() noexcept { return presetManager; }
    Parameter& getParam (int index) { return presetManager.getParamManager().getParam (index); }
    int getNumOwnParameters() const noexcept { return numOwnParameters; }
    GlobalParamList& getGlobalSettings() noexcept { return globalSettings; }
    ReaperContextOwner& getReaperContext() noexcept { return reaperContext; }

    PresetHistoryManager presetManager;
    GlobalParamList globalSettings { numGlobalSettings };
    double preparedSampleRate = 44100.0;
    VantrellLabsAudioProcessorParameter* bypassParameter = nullptr;
    std::vector<VantrellLabsAudioProcessorParameter*> hostParameters;
    std::atomic<bool> prepared { false };
    std::atomic<bool> editorOpen { false };
    juce::int32 syncCounter = 0;
    std::vector<int> metaParameterIndices;
    std::atomic<int> dspLatency { 0 };
    std::atomic<bool> latencyNoticePending { false };

    // Tells the host a latency now (not from a block; host or message thread); a
    // report that a block left for the message thread is dropped.
    void reportLatency (int latency);

    // The latency last told to the host (the framework's own value is written on
    // the thread that reports and read by the host).
    int toldLatencySamples() const noexcept { return toldLatency.load(); }
    // Written on the message thread (settings dialog), read in prepareToPlay on the host's thread.
    std::atomic<bool> alwaysHighestQuality { false };

protected:
    // Applies every changed meta parameter (they go before the others).
    void applyChangedMetaParameters();

    // Records a new DSP latency (called where the quality changes): tells the
    // host at once where the format lets it, otherwise, while audio runs, leaves
    // the notice for the editor and the host hears it at the next preparation.
    // Found while a block runs, the host is told from the message thread (the
    // framework's notice allocates and locks).
    void dspLatencyChanged (int newLatency);

    // True when audio runs (REAPER's answer, else prepared).
    bool isAudioRunning() const noexcept { return reaperContext.isAudioRunning (prepared.load()); }

private:
    // Tells the host every value that changed without it (state, programs).
    void notifyHostOfChangedParameters();

    // Tells the host own parameter index's value and records it as told.
    void tellHost (int index, float normalised);

    // Marks the parameters a state load changed while a value told before it may still be on its
    // way to the host.
    void markValuesToTellAgain();

    // Message thread: tells the host the marked parameters' values again once a block that began
    // after the state load has ended. JUCE 7's VST3 wrapper keeps a value told from another thread
    // than the message thread until the end of the next block, where the host takes it, and drops
    // the notices sent while it loads a state: a host that selects a program and then loads a state
    // before a block runs (Ardour 7 reopening a session) would otherwise end at the program's values.
    void tellMarkedValuesAgain();

    // The host wrapper of own parameter index, or null.
    VantrellLabsAudioProcessorParameter* hostParameterFor (int index);

    void prepareFloatPath (int maximumBlockSize);
    bool hostBypassRequested() const noexcept;

    const int numOwnParameters;
    ReaperContextOwner reaperContext;
    std::unique_ptr<VantrellLabsAudioPlayHead> playHead;

    // The float road's double buffer, made at preparation.
    juce::AudioBuffer<double> floatPathBuffer;

    bool latencyToldAtOnce = true;

    // Set by a program change or a state load once its values are written; the next push takes it
    // and applies every changed parameter.
    std::atomic<bool> wholeStatePending { false };

    // A block runs (set by the framework's block calls), and the blocks begun so far.
    std::atomic<bool> inBlock { false };
    std::atomic<juce::uint32> blocksBegun { 0 };

    // Per own parameter: the value last told to the host from another thread than the message
    // thread (NaN: none) and blocksBegun then, and whether a state load marked it to be told again;
    // the marks are told when blocksBegun reaches tellAgainAt.
    std::unique_ptr<std::atomic<float>[]> toldOffThread;
    std::unique_ptr<std::atomic<juce::uint32>[]> toldOffThreadAt;
    std::unique_ptr<std::atomic<bool>[]> tellAgain;
    std::atomic<bool> tellAgainDue { false };
    std::atomic<juce::uint32> tellAgainAt { 0 };

    // A latency change found in a block waits here for the message thread.
    std::atomic<bool> latencyReportDue { false };
    void reportDueLatency();

    // The latency last told; one report at a time, whichever thread tells it (a preparation, the
    // timer, releaseResources, the editor), under the link's report lock, so the last one told is
    // the one the host keeps.
    std::atomic<int> toldLatency { 0 };
    void tellLatencyLocked (int latency);

    // The host's listeners, behind the one listener the framework holds, and the timer's link to
    // the processor (with the report lock). Shared with the reporter: a report a host listener is
    // still hearing when the processor goes keeps what it touches.
    class HostLink;
    std::shared_ptr<HostLink> hostLink;

    // Calls reportDueLatency and tellMarkedValuesAgain from the message thread's timer (the
    // reports that blocks and state loads leave for it). Owned apart from the processor:
    // the destructor cuts its link (waiting for a call in flight, but not for a host listener
    // hearing a latency report) and hands it to the message thread, where its timer's callbacks
    // run, to be freed.
    class HostReporter;
    struct HostReporterRelease
    {
        void operator() (HostReporter*) const;
    };
    std::unique_ptr<HostReporter, HostReporterRelease> hostReporter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrellLabsAudioProcessor)
};
