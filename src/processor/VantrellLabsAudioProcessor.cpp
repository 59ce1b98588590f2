#include "processor/VantrellLabsAudioProcessor.h"
#include "processor/LastInstanceHooks.h"

#include "params/OutsideText.h"
#include "params/ValueLaws.h"
#include "processor/VstVendorCalls.h"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace
{
constexpr const char* stateTag = "VNXBrevastoCE";
constexpr int defaultFloatPathFrames = 2048;
constexpr int maxFloatPathFrames = 1 << 16;
constexpr int minFloatPathChannels = 4;
constexpr int hostReportMs = 20; // how often the message thread looks for reports left for it

std::unique_ptr<Parameter>
    makeGlobalSetting (const char* id, int minimum, int maximum, int defaultValue, const char* choices)
{
    return std::make_unique<DiscreteParameter> (
        id, juce::String(), juce::String(), minimum, maximum, defaultValue, choices, 0u);
}
} // namespace

//==============================================================================
// The only listener the framework holds: it hands every notice on to the host's listeners, and it
// is the link from the message thread's timer to the processor. The timer claims the processor and
// lends the claim out while a host listener hears a latency report (the framework touches nothing
// of the processor after its last listener), so a destruction waits for the report's own steps but
// not for the host; one that comes while the host listens leaves the timer nothing of the processor
// to touch afterwards. Shared by the processor and its reporter.
class VantrellLabsAudioProcessor::HostLink final : public juce::AudioProcessorListener
{
public:
    explicit HostLink (VantrellLabsAudioProcessor& p) : owner (&p) {}

    // Any thread, as the framework's own listener list.
    void add (juce::AudioProcessorListener* l)
    {
        const std::lock_guard<std::mutex> g (listenerMutex);
        if (l != nullptr && std::find (listeners.begin(), listeners.end(), l) == listeners.end())
            listeners.push_back (l);
    }

    void remove (juce::AudioProcessorListener* l)
    {
        const std::lock_guard<std::mutex> g (listenerMutex);
        const auto it = std::find (listeners.begin(), listeners.end(), l);
        if (it != listeners.end())
            listeners.erase (it);
    }

    // Message thread: the processor, claimed until release(), or null once the link is cut.
    VantrellLabsAudioProcessor* claim()
    {
        const std::lock_guard<std::mutex> g (linkMutex);
        if (owner == nullptr)
            return nullptr;
        claimed = true;
        claimant = std::this_thread::get_id();
        return owner;
    }

    // False once the processor went while a host listener heard this thread's report.
    bool holds()
    {
        const std::lock_guard<std::mutex> g (linkMutex);
        return claimed && claimant == std::this_thread::get_id();
    }

    void release()
    {
        const std::lock_guard<std::mutex> g (linkMutex);
        claimed = false;
        released.notify_all();
    }

    // Any thread. No claim is made once this returns; a claim in flight ends first, unless it is
    // lent to a host listener or held by the calling thread itself.
    void cut()
    {
        std::unique_lock<std::mutex> g (linkMutex);
        owner = nullptr;
        if (claimant != std::this_thread::get_id())
            released.wait (g, [this] { return ! claimed; });
    }

    // Reports take turns under this lock, whichever thread tells them.
    juce::CriticalSection reportLock;

    void audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details) override
    {
        for (int i = numListeners(); --i >= 0;)
            if (auto* l = listenerAt (i))
                if (! lendClaim ([&] { l->audioProcessorChanged (p, details); }))
                    return; // the processor is gone: nothing of it may be touched
    }

    void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float value) override
    {
        for (int i = numListeners(); --i >= 0;)
            if (auto* l = listenerAt (i))
                l->audioProcessorParameterChanged (p, index, value);
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* p, int index) override
    {
        for (int i = numListeners(); --i >= 0;)
            if (auto* l = listenerAt (i))
                l->audioProcessorParameterChangeGestureBegin (p, index);
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* p, int index) override
    {
        for (int i = numListeners(); --i >= 0;)
            if (auto* l = listenerAt (i))
                l->audioProcessorParameterChangeGestureEnd (p, index);
    }

private:
    int numListeners()
    {
        const std::lock_guard<std::mutex> g (listenerMutex);
        return (int) listeners.size();
    }

    juce::AudioProcessorListener* listenerAt (int i)
    {
        const std::lock_guard<std::mutex> g (listenerMutex);
        return i < (int) listeners.size() ? listeners[(size_t) i] : nullptr;
    }

    // Calls a host listener; the calling thread's claim is lent out meanwhile. False when the
    // processor was destroyed in the meantime (the claim is then gone).
    template <typename Call>
    bool lendClaim (Call&& call)
    {
        bool lent = false;
        {
            const std::lock_guard<std::mutex> g (linkMutex);
            if (claimed && claimant == std::this_thread::get_id())
            {
                claimed = false;
                lent = true;
                released.notify_all();
            }
        }

        call();

        if (! lent)
            return true;
        const std::lock_guard<std::mutex> g (linkMutex);
        if (owner == nullptr)
            return false;
        claimed = true;
        return true;
    }

    std::mutex listenerMutex;
    std::vector<juce::AudioProcessorListener*> listeners;

    std::mutex linkMutex;
    std::condition_variable released;
    VantrellLabsAudioProcessor* owner;
    bool claimed = false;
    std::thread::id claimant;
};

//==============================================================================
class VantrellLabsAudioProcessor::HostReporter final : private juce::Timer
{
public:
    explicit HostReporter (std::shared_ptr<HostLink> l) : link (std::move (l)) { startTimer (hostReportMs); }

    // Any thread. No call reaches the processor once this returns; a call in flight ends first,
    // unless a host listener is hearing its latency report.
    void cutLink()
    {
        stopTimer();
        link->cut();
    }

    // Cuts the link and frees the reporter on the message thread: the framework calls a timer
    // outside its own lock, so stopping it elsewhere does not wait for a callback in flight.
    // Without a message manager no callback can run and the reporter goes at once; so it does
    // when the manager no longer takes messages (its loop is being stopped).
    static void release (HostReporter* reporter)
    {
        reporter->cutLink();

        if (juce::MessageManager::existsAndIsCurrentThread() && ! reporter->inCallback)
        {
            delete reporter;
            return;
        }

        std::shared_ptr<HostReporter> handed (reporter);
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            juce::MessageManager::callAsync ([handed]() mutable { handed.reset(); });
    }

private:
    void timerCallback() override
    {
        const auto keep = link;
        auto* owner = keep->claim();
        if (owner == nullptr)
            return;

        const juce::ScopedValueSetter<bool> during (inCallback, true);
        owner->reportDueLatency();
        if (! keep->holds())
            return; // destroyed while the host heard the report
        owner->tellMarkedValuesAgain();
        keep->release();
    }

    const std::shared_ptr<HostLink> link;
    bool inCallback = false; // message thread only
};

void VantrellLabsAudioProcessor::HostReporterRelease::operator() (HostReporter* reporter) const
{
    HostReporter::release (reporter);
}

//==============================================================================
VantrellLabsAudioProcessor::VantrellLabsAudioProcessorParameter::VantrellLabsAudioProcessorParameter (
    VantrellLabsAudioProcessor& p,
    int i)
    : juce::AudioProcessorParameterWithID (juce::ParameterID (p.getParam (i).getId(), 1), p.getParam (i).getName()),
      processor (p),
      index (i)
{
}

Parameter& VantrellLabsAudioProcessor::VantrellLabsAudioProcessorParameter::own() const
{
    return processor.getParam (index);
}

float VantrellLabsAudioProcessor::VantrellLabsAudioProcessorParameter::getValue() const
{
    return own().getNormalised();
}

void VantrellLabsAudioProcessor::VantrellLabsAudioProcessorParameter::setValue (float newValue)
{
    // The host already knows the value: mark it for the DSP and the editor only.
    own().setNormalised (true, Parameter::changedForDsp | Parameter::changedForEditor, newValue);
}

float VantrellLabsAudioProcessor::VantrellLabsAudioProcessorParameter::getDefaultValue() const
{
    auto& p = own();
    return p.toNormalised (p.getDefault());
}

juce::String VantrellLabsAudioProcessor::VantrellLabsAudioProcessorParameter::getName (int) const
{
    return own().getName();
}

juce::String VantrellLabsAudioProcessor::VantrellLabsAudioProcessorParameter::getLabel() const
{
    return own().getUnit();
}

int VantrellLabsAudioProcessor::VantrellLabsAudioProcessorParameter::getNumSteps() const
{
    return isDiscrete() ? own().getNumSteps() : 0x7fffffff;
}

bool VantrellLabsAudioProcessor::VantrellLabsAudioProcessorParameter::isDiscrete() const
{
    return own().getNumSteps() != 0;
}

bool VantrellLabsAudioProcessor::VantrellLabsAudioProcessorParameter::isBoolean() const
{
    return own().getNumSteps() == 2;
}

juce::String VantrellLabsAudioProcessor::VantrellLabsAudioProcessorParameter::getText (float normalisedValue, int) const
{
    return own().getTextForNormalised (normalisedValue);
}

float VantrellLabsAudioProcessor::VantrellLabsAudioProcessorParameter::getValueForText (const juce::String& text) const
{
    // A text that does not parse gives the current position: hosts take the
    // answer as a position, so it stays within 0..1.
    auto& p = own();
    float position = p.getNormalised();

    if (! p.parseNormalised (text, position) || ! (position >= 0.0f && position <= 1.0f))
        position = p.getNormalised();

    return juce::jlimit (0.0f, 1.0f, position);
}

bool VantrellLabsAudioProcessor::VantrellLabsAudioProcessorParameter::isOrientationInverted() const
{
    return (own().getFlags() & Parameter::inverted) != 0;
}

bool VantrellLabsAudioProcessor::VantrellLabsAudioProcessorParameter::isAutomatable() const
{
    return (own().getFlags() & Parameter::notAutomatable) == 0;
}

bool VantrellLabsAudioProcessor::VantrellLabsAudioProcessorParameter::isMetaParameter() const
{
    return (own().getFlags() & Parameter::metaParameter) != 0;
}

juce::AudioProcessorParameter::Category
    VantrellLabsAudioProcessor::VantrellLabsAudioProcessorParameter::getCategory() const
{
    return genericParameter;
}

juce::String VantrellLabsAudioProcessor::VantrellLabsAudioProcessorParameter::getCurrentValueAsText() const
{
    return own().getText();
}

juce::StringArray VantrellLabsAudioProcessor::VantrellLabsAudioProcessorParameter::getAllValueStrings() const
{
    juce::StringArray texts;
    auto& p = own();

    if (p.getNumSteps() != 0)
        for (int v = p.getMinimumInt(); v <= p.getMaximumInt(); ++v)
            texts.add (p.getTextForValue (v));

    return texts;
}

//==============================================================================
VantrellLabsAudioProcessor::VantrellLabsAudioProcessor (std::unique_ptr<ParamManager> params,
                                                        const BusesProperties& buses,
                                                        const std::vector<int>& hostOrder)
    : juce::AudioProcessor (buses),
      DataInterface (getCallbackLock()),
      presetManager (std::move (params)),
      numOwnParameters (presetManager.getNumParameters()),
      toldOffThread (std::make_unique<std::atomic<float>[]> ((size_t) numOwnParameters)),
      toldOffThreadAt (std::make_unique<std::atomic<juce::uint32>[]> ((size_t) numOwnParameters)),
      tellAgain (std::make_unique<std::atomic<bool>[]> ((size_t) numOwnParameters))
{
    hostLink = std::make_shared<HostLink> (*this);
    juce::AudioProcessor::addListener (hostLink.get());

    for (int i = 0; i < numOwnParameters; ++i)
    {
        toldOffThread[(size_t) i] = std::numeric_limits<float>::quiet_NaN();
        toldOffThreadAt[(size_t) i] = 0;
        tellAgain[(size_t) i] = false;
    }

    if (! hostOrder.empty())
        presetManager.setHostParameterOrder (hostOrder);

    // One host parameter per own parameter, in host order.
    const bool ordered = presetManager.isHostOrderActive();
    hostParameters.resize ((size_t) numOwnParameters, nullptr);

    for (int i = 0; i < numOwnParameters; ++i)
    {
        const int own = ordered ? presetManager.getParameterIndexForHost (i) : i;
        auto wrapper = std::make_unique<VantrellLabsAudioProcessorParameter> (*this, own);
        auto* raw = wrapper.get();
        addParameter (wrapper.release());
        hostParameters[(size_t) i] = raw;

        if ((getParam (own).getFlags() & Parameter::hostBypass) != 0)
            bypassParameter = raw;
    }

    for (int i = 0; i < numOwnParameters; ++i)
        if ((getParam (i).getFlags() & Parameter::metaParameter) != 0)
            metaParameterIndices.push_back (i);

    // The maker-wide settings, shared by all products through global.conf.
    globalSettings.setParam (0, makeGlobalSetting ("sliderMode", 0, 1, 0, "velocity|linear"));
    globalSettings.setParam (1, makeGlobalSetting ("mouseSensitivity", 1, 200, 100, ""));
    globalSettings.setParam (2, makeGlobalSetting ("useOpenGL", 0, 1, 0, "no|yes"));
    globalSettings.setParam (3, makeGlobalSetting ("checkForUpdate", 0, 1, 0, "no|yes"));
    globalSettings.setParam (4, makeGlobalSetting ("showUpdateNotifications", 0, 1, 0, "no|yes"));
    globalSettings.setParam (5, makeGlobalSetting ("cacheAnalyzedAudioFiles", 0, 1, 0, "no|yes"));
    globalSettings.setParam (6, makeGlobalSetting ("id", 0, 100000000, juce::Random().nextInt (100000000), ""));
    globalSettings.fileName = GlobalParamList::globalFileName;
    globalSettings.load();

    juce::String value;
    if (presetManager.getConfigValue ("rendering", "always_highest_quality", {}, value) && value.isNotEmpty())
        alwaysHighestQuality = value == "yes";
    else
        presetManager.setConfigValue ("rendering", "always_highest_quality", "no");

    for (auto* key : { "AAX_stepped_force_old_behavior", "AAX_useLegacyPluginID" })
        if (! presetManager.getConfigValue ("on_load", key, {}, value))
            presetManager.setConfigValue ("on_load", key, "0");

    // VST3, LV2, AAX, the Standalone and the Audio Unit in Logic or REAPER hear a
    // latency change at once; other wrappers get it at the next preparation.
    const juce::PluginHostType host;
    latencyToldAtOnce = wrapperType == wrapperType_VST3 || wrapperType == wrapperType_LV2
                        || wrapperType == wrapperType_AAX || wrapperType == wrapperType_Standalone
                        || wrapperType == wrapperType_Undefined
                        || (wrapperType == wrapperType_AudioUnit && (host.isLogic() || host.isReaper()));

    playHead = std::make_unique<VantrellLabsAudioPlayHead> (reaperContext);
    prepareFloatPath (defaultFloatPathFrames);
    hostReporter.reset (new HostReporter (hostLink));

    // Names the instance and enters the live-processor registry.
    joinLiveRegistry();
}

VantrellLabsAudioProcessor::~VantrellLabsAudioProcessor()
{
    hostReporter.reset();

    // The last instance of the process frees the cached settings document.
    leaveLiveRegistry (
        []
        {
            ConfigStore::releaseCache();
            LastInstanceHooks::runAll();
        });

    juce::AudioProcessor::setPlayHead (nullptr);
}

//==============================================================================
void VantrellLabsAudioProcessor::prepareFloatPath (int maximumBlockSize)
{
    const int frames = juce::jlimit (defaultFloatPathFrames, maxFloatPathFrames, maximumBlockSize);
    const int channels = juce::jmax (minFloatPathChannels, getTotalNumInputChannels(), getTotalNumOutputChannels());

    if (floatPathBuffer.getNumChannels() < channels || floatPathBuffer.getNumSamples() < frames)
        floatPathBuffer.setSize (channels, frames, false, true, false);
}

void VantrellLabsAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    refreshInstanceNameFromHost (reaperContext.get());

    prepared = false;
    const bool validRate = std::isfinite (sampleRate) && sampleRate > 0.0;

    if (validRate)
    {
        preparedSampleRate = sampleRate;

        const juce::ScopedLock sl (presetManager.getLock());

        if (sampleRate != presetManager.sampleRate)
        {
            for (int i = 0; i < numOwnParameters; ++i)
                if ((getParam (i).getFlags() & Parameter::sampleRateDependent) != 0)
                    getParam (i).setChangeFlags (Parameter::allConsumers);

            for (auto& ramp : presetManager.ramps)
                ramp.setRate (sampleRate);

            presetManager.sampleRate = sampleRate;
        }
    }

    {
        const juce::ScopedLock sl (getCallbackLock());
        prepareFloatPath (maximumBlockSize);
    }

    editorOpen = getActiveEditor() != nullptr;

    juce::String value;
    alwaysHighestQuality =
        presetManager.getConfigValue ("rendering", "always_highest_quality", {}, value) && value == "yes";

    syncCounter = 0;
    prepared = true;
}

void VantrellLabsAudioProcessor::releaseResources()
{
    prepared = false;

    {
        const juce::ScopedLock sl (presetManager.getLock());
        for (auto& ramp : presetManager.ramps)
            ramp.stop();
    }

    reportDueLatency();
    dspLatency = toldLatency.load();
    latencyNoticePending = false;
}

//==============================================================================
bool VantrellLabsAudioProcessor::hostBypassRequested() const noexcept
{
    // With a bypass parameter, JUCE 7's wrappers call processBlock and leave the
    // bypass to the processor.
    return bypassParameter != nullptr && bypassParameter->getValue() >= 0.5f;
}

namespace
{
// Marks the processor's block while in scope and counts it.
struct BlockScope
{
    BlockScope (std::atomic<bool>& f, std::atomic<juce::uint32>& count) : flag (f)
    {
        count.fetch_add (1, std::memory_order_release);
        flag.store (true, std::memory_order_relaxed);
    }
    ~BlockScope() { flag.store (false, std::memory_order_relaxed); }
    std::atomic<bool>& flag;
};
} // namespace

void VantrellLabsAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const BlockScope block (inBlock, blocksBegun);
    process (buffer, midi, hostBypassRequested());
}

void VantrellLabsAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    const BlockScope block (inBlock, blocksBegun);
    process (buffer, midi, hostBypassRequested());
}

void VantrellLabsAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const BlockScope block (inBlock, blocksBegun);
    process (buffer, midi, true);
}

void VantrellLabsAudioProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    const BlockScope block (inBlock, blocksBegun);
    process (buffer, midi, true);
}

void VantrellLabsAudioProcessor::process (juce::AudioBuffer<double>&, juce::MidiBuffer&, bool) {}

void VantrellLabsAudioProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed)
{
    const int numIn = getTotalNumInputChannels();
    const int numOut = getTotalNumOutputChannels();
    const int numChannels = juce::jmax (numIn, numOut);
    const int n = buffer.getNumSamples();
    const int chunk = floatPathBuffer.getNumSamples();

    // A layout wider than the buffer made at preparation passes through untouched.
    if (numChannels > floatPathBuffer.getNumChannels() || chunk <= 0)
        return;

    int start = 0;
    do
    {
        const int len = juce::jmin (chunk, n - start);
        juce::AudioBuffer<double> block (floatPathBuffer.getArrayOfWritePointers(), numChannels, len);

        for (int c = 0; c < numChannels; ++c)
        {
            auto* dst = block.getWritePointer (c);

            if (c < numIn && c < buffer.getNumChannels())
            {
                const float* src = buffer.getReadPointer (c, start);
                for (int i = 0; i < len; ++i)
                    dst[i] = (double) src[i];
            }
            else
            {
                std::fill (dst, dst + len, 0.0);
            }
        }

        process (block, midi, bypassed);

        for (int c = 0; c < numOut && c < buffer.getNumChannels(); ++c)
        {
            const double* src = block.getReadPointer (c);
            float* dst = buffer.getWritePointer (c, start);
            for (int i = 0; i < len; ++i)
                dst[i] = (float) src[i];
        }

        start += len;
    } while (start < n);
}

//==============================================================================
void VantrellLabsAudioProcessor::applyChangedMetaParameters()
{
    bool any = false;
    for (int index : metaParameterIndices)
        if (getParam (index).consumeChangeFlags (Parameter::changedForDsp))
        {
            applyParameter (index);
            any = true;
        }
    if (any)
        parametersApplied();
}

void VantrellLabsAudioProcessor::pushChangedParametersToDsp()
{
    if (hasRemotePeer())
        return;

    const juce::ScopedNoDenormals noDenormals;

    applyChangedMetaParameters();

    // A program or a state reaches the engine whole, as one change.
    const bool whole = wholeStatePending.exchange (false);
    const int blockSize = getBlockSize();
    const int budget = (blockSize >= 32 && isAudioRunning() && ! whole) ? blockSize / 32 : numOwnParameters;

    int applied = 0;
    for (int pass = 0; pass < 3 && applied < budget; ++pass)
    {
        const int before = applied;

        for (int i = 0; i < numOwnParameters && applied < budget; ++i)
        {
            if (getParam (i).consumeChangeFlags (Parameter::changedForDsp))
            {
                applyParameter (i);
                ++applied;
            }
        }

        if (applied == before)
            break;
        parametersApplied();
    }
}

void VantrellLabsAudioProcessor::syncParameters() noexcept
{
    applyChangedMetaParameters();

    const int i = advanceSyncCounter (syncCounter, numOwnParameters);
    if (i >= 0 && getParam (i).consumeChangeFlags (Parameter::changedForDsp))
    {
        applyParameter (i);
        parametersApplied();
    }

    serviceAtSyncPoint();
}

//==============================================================================
void VantrellLabsAudioProcessor::dspLatencyChanged (int newLatency)
{
    const int old = dspLatency.exchange (newLatency);
    if (old == newLatency)
        return;

    if (latencyToldAtOnce || ! isAudioRunning())
    {
        latencyNoticePending = false;

        // The framework's notice goes to its listeners under a lock, and JUCE's
        // VST3 wrapper posts it to the message queue: within a block the
        // message thread's timer tells the host (the LV2 client reads the
        // latency after every block).
        if (inBlock.load (std::memory_order_relaxed))
        {
            latencyReportDue = true;
        }
        else
        {
            const juce::ScopedLock sl (hostLink->reportLock);
            tellLatencyLocked (newLatency);
        }
    }
    else
    {
        latencyReportDue = false;
        latencyNoticePending = true;
    }
}

void VantrellLabsAudioProcessor::tellLatencyLocked (int latency)
{
    if (toldLatency.exchange (latency) != latency)
        setLatencySamples (latency);
}

void VantrellLabsAudioProcessor::reportLatency (int latency)
{
    const juce::ScopedLock sl (hostLink->reportLock);
    latencyReportDue = false;
    tellLatencyLocked (latency);
}

void VantrellLabsAudioProcessor::reportDueLatency()
{
    // The exchange and the report under one lock: a preparation cannot land
    // between them, so its report is never followed by an older one.
    const juce::ScopedLock sl (hostLink->reportLock);
    if (latencyReportDue.exchange (false))
        tellLatencyLocked (dspLatency.load());
}

//==============================================================================
VantrellLabsAudioProcessor::VantrellLabsAudioProcessorParameter*
    VantrellLabsAudioProcessor::hostParameterFor (int index)
{
    if (index < 0 || index >= numOwnParameters)
        return nullptr;

    const int position = presetManager.getHostIndex (index);
    return position >= 0 && position < (int) hostParameters.size() ? hostParameters[(size_t) position] : nullptr;
}

void VantrellLabsAudioProcessor::setParameterFromUi (int index, float normalised)
{
    if (index < 0 || index >= numOwnParameters || std::isnan (normalised))
        return;

    normalised = juce::jlimit (0.0f, 1.0f, normalised);
    presetManager.setParameterNormalised (index, normalised);

    if (! hasRemotePeer())
    {
        const juce::ScopedTryLock tl (getCallbackLock());
        if (tl.isLocked())
            pushChangedParametersToDsp();
    }

    tellHost (index, normalised);
    getParam (index).consumeChangeFlags (Parameter::changedForHost);
}

void VantrellLabsAudioProcessor::flushMetaParameters()
{
    {
        const juce::ScopedLock sl (getCallbackLock());
        applyChangedMetaParameters();
    }

    notifyHostOfChangedParameters();
}

void VantrellLabsAudioProcessor::beginParameterGesture (int index)
{
    if (auto* h = hostParameterFor (index))
        h->beginChangeGesture();
}

void VantrellLabsAudioProcessor::endParameterGesture (int index)
{
    if (auto* h = hostParameterFor (index))
        h->endChangeGesture();
}

void VantrellLabsAudioProcessor::applyChangesAndNotifyHost()
{
    {
        const juce::ScopedTryLock tl (getCallbackLock());
        if (tl.isLocked())
            pushChangedParametersToDsp();
    }

    updateHostDisplay();
}

//==============================================================================
int VantrellLabsAudioProcessor::getNumPrograms()
{
    const juce::ScopedLock sl (presetManager.getLock());
    return juce::jmax (1, (int) presetManager.getParamManager().workingRecords.size());
}

int VantrellLabsAudioProcessor::getCurrentProgram() { return presetManager.getCurrentPresetIndex(); }

void VantrellLabsAudioProcessor::setCurrentProgram (int index)
{
    {
        const juce::ScopedLock sl (presetManager.getLock());
        auto& pm = presetManager.getParamManager();
        const bool inRange = index >= 0 && index < (int) pm.workingRecords.size();
        const bool selectable =
            inRange && (index < pm.numFactory || (pm.isUserSlot (index) && pm.workingRecords[(size_t) index].saved));
        if (selectable)
        {
            presetManager.selectPreset (index);
            wholeStatePending = true;
        }
    }

    {
        const juce::ScopedTryLock tl (getCallbackLock());
        if (tl.isLocked())
            pushChangedParametersToDsp();
    }

    notifyHostOfChangedParameters();
}

const juce::String VantrellLabsAudioProcessor::getProgramName (int index)
{
    // The manager answers "N/A" for an index that names no slot.
    return presetManager.getPresetName (index);
}

void VantrellLabsAudioProcessor::changeProgramName (int index, const juce::String& newName)
{
    if (index >= 0 && index < getNumPrograms())
        presetManager.renamePreset (index, newName);
}

void VantrellLabsAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    refreshInstanceNameFromHost (reaperContext.get());

    juce::XmlElement element (stateTag);
    presetManager.writeCurrentState (element);
    copyXmlToBinary (element, destData);
}

void VantrellLabsAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    refreshInstanceNameFromHost (reaperContext.get());

    // The host's bytes are checked (size, UTF-8, no DTD or entity, nesting)
    // before the parser sees them: a shared project must not crash the host.
    const auto element = OutsideText::parseStateBlob (data, sizeInBytes);

    if (element != nullptr && element->getTagName().equalsIgnoreCase (stateTag))
        presetManager.applyStateElement (*element);
    else
        presetManager.restoreConstructedState();
    wholeStatePending = true;

    markValuesToTellAgain();
    notifyHostOfChangedParameters();
}

void VantrellLabsAudioProcessor::notifyHostOfChangedParameters()
{
    for (int i = 0; i < numOwnParameters; ++i)
    {
        auto& p = getParam (i);
        if (! p.consumeChangeFlags (Parameter::changedForHost))
            continue;

        tellHost (i, p.getNormalised());
    }
}

void VantrellLabsAudioProcessor::tellHost (int index, float normalised)
{
    auto* h = hostParameterFor (index);
    if (h == nullptr)
        return;

    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        toldOffThreadAt[(size_t) index] = blocksBegun.load (std::memory_order_acquire);
        toldOffThread[(size_t) index] = normalised;
    }

    h->sendValueChangedMessageToListeners (normalised);
}

void VantrellLabsAudioProcessor::markValuesToTellAgain()
{
    // Two blocks begun since a value was told: the first has ended, and the host has it.
    const auto begun = blocksBegun.load (std::memory_order_acquire);
    bool any = false;
    for (int i = 0; i < numOwnParameters; ++i)
    {
        const float told = toldOffThread[(size_t) i];
        if (! std::isnan (told) && begun - toldOffThreadAt[(size_t) i] < 2 && told != getParam (i).getNormalised())
        {
            tellAgain[(size_t) i] = true;
            any = true;
        }
    }

    if (any)
    {
        tellAgainAt = begun + 2;
        tellAgainDue = true;
    }
}

void VantrellLabsAudioProcessor::tellMarkedValuesAgain()
{
    if (! tellAgainDue.load())
        return;

    const auto begun = blocksBegun.load (std::memory_order_acquire);
    if ((juce::int32) (begun - tellAgainAt.load()) < 0)
        return;

    tellAgainDue = false;
    for (int i = 0; i < numOwnParameters; ++i)
        if (tellAgain[(size_t) i].exchange (false))
            tellHost (i, getParam (i).getNormalised());
}

void VantrellLabsAudioProcessor::addListener (juce::AudioProcessorListener* listener) { hostLink->add (listener); }

void VantrellLabsAudioProcessor::removeListener (juce::AudioProcessorListener* listener)
{
    hostLink->remove (listener);
}

void VantrellLabsAudioProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    playHead->setHostPlayHead (newPlayHead);
    juce::AudioProcessor::setPlayHead (playHead.get());
}

void VantrellLabsAudioProcessor::setHostContext (Steinberg::FUnknown* context)
{
    reaperContext.setHostContext (context);
}

void VantrellLabsAudioProcessor::handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&& callback)
{
    reaperContext.handleVstHostCallbackAvailable (std::move (callback), juce::PluginHostType().isReaper());
}

juce::pointer_sized_int VantrellLabsAudioProcessor::handleVstManufacturerSpecific (juce::int32 index,
                                                                                   juce::pointer_sized_int value,
                                                                                   void* ptr,
                                                                                   float opt)
{
    return answerVstVendorCall (presetManager.getParamManager(), index, value, ptr, opt);
}
