/*
 * Turns parameter changes into engine settings, cuts audio blocks into short segments for the
 * engine, and hands its meters and curves to the display. A changed parameter goes through
 * applyParameter into engineSettings, which parametersApplied passes to the engine as a batch;
 * quality and mode also call the engine directly. In a block, process pushes parameters,
 * classifies the bus layout and cuts at the sync points; runSegment cuts again where the engine
 * switches route, and runRouted picks the template instance for layout and mode. prepareToPlay has
 * to come before the first block, as it settles rate, quality and reported latency.
 */
#include "processor/VantrellLabsBrevastoCEAudioProcessor.h"

#include <array>
#include <cmath>

using namespace ParameterTable;

namespace
{
// Inputs of 100000 or more in magnitude, NaN and infinities become 0.
inline double sanitise (double x) noexcept { return std::abs (x) < 100000.0 ? x : 0.0; }

// Upper bound on the frames of one segment, so the planar buffers in segment must hold at least
// this many.
constexpr int syncInterval = 32;

// Ties a built-in snap list to a parameter; the text is a string literal that the row does not
// own.
struct SnapListRow
{
    int index;
    const char* list;
};

// Shared by the peak and the RMS release, so an edit here changes both.
const char* const releaseSnapList = "10.0,12.0,15.0,18.0,20.0,25.0,30.0,35.0,40.0,50.0,60.0,80.0,100.0,150.0,180.0,"
                                    "200.0,250.0,300.0,400.0,500.0,600.0,800.0,1000.0,1500.0,2000.0";

// Rows are found by their index field, not their position, so they can be reordered freely. A
// parameter without a row gets no built-in list.
const SnapListRow snapLists[] = {
    { thresholdParam, ":::1.0" },
    { peakCrestParam, ":::0.5" },
    { softKneeParam, ":::1.0" },
    { maxGRParam, ":::1.0" },
    { ratioParam, "1.1,1.2,1.3,1.4,1.5,1.7,2.0,2.5,3.0,4.0,5.0,7.0" },
    { attackParam,
      "0.02,0.01,0.02,0.05,0.1,0.5,1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0,10.0,12.0,15.0,18.0,20.0,25.0,30.0,"
      "35.0,40.0,50.0,60.0,80.0,100.0,150.0,180.0,200.0,250.0" },
    { releasePeakParam, releaseSnapList },
    { releaseRMSParam, releaseSnapList },
    { makeUpParam,
      "-60.0,-50.0,-40.0,-30.0,-25.0,-20.0,-16.0,-12.0,-10.0,-9.0,-8.0,-7.0,-6.0,-5.0,-4.0,-3.5,-3.0,"
      "-2.5,-2.0,-1.5,-1.0,-0.5,0.0,1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0,9.0,10.0,11.0,12.0,13.0,14.0,15.0,"
      "16.0,17.0,18.0" },
    { dryMixParam,
      "-60.0,-50.0,-40.0,-30.0,-25.0,-20.0,-16.0,-12.0,-10.0,-9.0,-8.0,-7.0,-6.0,-5.0,-4.0,-3.5,-3.0,"
      "-2.5,-2.0,-1.5,-1.0,-0.5,0.0" },
    { dryWetParam, ":0:100:2.0" },
    { outGainParam, ":::1.0" },
    { keyHPFrequencyParam, "25.0,40.0,80.0,100.0,120.0,150.0,180.0,200.0,250.0,300.0,400.0,500.0" },
    { keyHPSlopeParam, "1.0,2.0,3.0,4.0,5.0,6.0,9.0,12.0,18.0,24.0" },
    { keyStereoDiffParam, ":0.0:100.0:5.0" },
    { keyStereoBalanceParam, ":-100.0:100.0:5.0" },
    { fdrFrequencyParam, "50,85,165,250,421,717,1220,2079,3500,6000" },
    { fdrAmountParam, ":-100.0:100.0:5.0" },
};

// The display curves' frequency grids, 10^(k/40) Hz, made once at load time.
struct FrequencyGrid
{
    // Forty points make a decade: k = 40 gives 10 Hz and k = 80 gives 100 Hz. count is not checked
    // against the array, so it must stay at 128 or below.
    FrequencyGrid (int firstK, int count)
    {
        for (int i = 0; i < count; ++i)
            hz[(size_t) i] = std::pow (10.0, (firstK + i) / 40.0);
    }

    // Entries past count keep the value 0.
    std::array<double, 128> hz {};
};

// Starts at k = 40, which is 10 Hz.
const FrequencyGrid keyFilterGrid (40, VantrellLabsBrevastoCEAudioProcessor::numKeyFilterPoints);
// Starts at k = 52, which is about 19.95 Hz.
const FrequencyGrid fdrGrid (52, VantrellLabsBrevastoCEAudioProcessor::numFdrPoints);
} // namespace

//==============================================================================
std::unique_ptr<ParamManager> VantrellLabsBrevastoCEAudioProcessor::createParameterList()
{
    // The qualification is needed: the bare name would find this member first and call itself
    // without end.
    return ParameterTable::createParameterList();
}

juce::AudioProcessor::BusesProperties VantrellLabsBrevastoCEAudioProcessor::createBuses()
{
    // The order of the inputs matters: the main bus is input 0 and the side chain input 1, the
    // index that the layout code asks for. In the block's buffer the side chain's channels follow
    // the main ones.
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true);
}

// Both create functions run before the base class exists, so they must not touch the object. The
// empty host order keeps the host's parameters in index order.
VantrellLabsBrevastoCEAudioProcessor::VantrellLabsBrevastoCEAudioProcessor()
    : VantrellLabsAudioProcessor (createParameterList(), createBuses(), {})
{
    // A list stored in the settings file wins over the built-in one; the file
    // then offers every list for editing.
    for (const auto& row : snapLists)
        presetManager.loadSnapList (row.index, row.list, true);
    presetManager.saveSnapLists();

    // The meter exists only under the AAX wrapper, which is why process tests the pointer before
    // it writes to it.
    if (wrapperType == wrapperType_AAX)
    {
        auto meter = std::make_unique<NormalizedMeter> (
            juce::AudioProcessorParameter::compressorLimiterGainReductionMeter, 0.0f);
        // The raw pointer is taken before release() empties the unique_ptr. From addParameter on
        // the framework owns the meter, and gainReductionMeter only observes it.
        gainReductionMeter = meter.get();
        addParameter (meter.release());
    }
}

VantrellLabsBrevastoCEAudioProcessor::~VantrellLabsBrevastoCEAudioProcessor() = default;

namespace
{
// One factory for the whole process, shared by all instances; null means that there is no editor.
// It is atomic, so it can be set while another thread reads it.
std::atomic<VantrellLabsBrevastoCEAudioProcessor::EditorFactory> productEditorFactory { nullptr };
} // namespace

// Affects later createEditor and hasEditor calls only; editors already made are left as they are.
void VantrellLabsBrevastoCEAudioProcessor::setEditorFactory (EditorFactory factory) noexcept
{
    productEditorFactory = factory;
}

juce::AudioProcessorEditor* VantrellLabsBrevastoCEAudioProcessor::createEditor()
{
    // Loaded once, so the pointer that is tested is the one that is called, even if the factory is
    // replaced in between.
    const auto factory = productEditorFactory.load();
    return factory != nullptr ? factory (*this) : nullptr;
}

// Answers from the same pointer as createEditor, so the reply can change once a factory is set.
bool VantrellLabsBrevastoCEAudioProcessor::hasEditor() const { return productEditorFactory.load() != nullptr; }

//==============================================================================
void VantrellLabsBrevastoCEAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    VantrellLabsAudioProcessor::prepareToPlay (sampleRate, maximumBlockSize);

    // Ends the override of an earlier offline render, so the quality parameter counts again in
    // applyQuality.
    qualityForced = false;
    // Clamped to the range 0 to 3, as in applyQuality; the two have to agree.
    const int q = juce::jlimit (0, 3, getParam (qualityParam).getIntValue());
    if (q != engine.qualityMode())
    {
        // Chosen ahead of engine.prepare, so that the engine prepares for the quality it will run.
        engine.chooseQuality (q);
        // The marks have to be set before the flush below, which then applies these parameters for
        // the new quality.
        markRateDependentChanged();
    }

    // An invalid rate keeps the last good one (the engine refuses it too).
    const bool validRate = std::isfinite (sampleRate) && sampleRate > 0.0;
    engine.prepare (validRate ? sampleRate : engine.hostSampleRate());

    const auto layout = getBusesLayout();
    // Mono and side-chain flags are refreshed here so the display is right before audio runs;
    // process sets them again from the live layout.
    mainMono = ! layout.inputBuses.isEmpty() && layout.getMainInputChannelSet() == monoSet;
    if (layout.inputBuses.size() == 2)
    {
        const auto& sidechain = layout.getChannelSet (true, 1);
        sidechainPresent = sidechain.size() > 0;
        if (sidechain.size() > 0)
        {
            // Written only for a side chain that has channels; without one the setting keeps its
            // last value.
            engineSettings.sidechainMono = sidechain == monoSet;
            engine.applySettings (engineSettings);
        }
    }
    else
    {
        sidechainPresent = false;
    }

    if (! hasRemotePeer())
    {
        // applyParameter expects this lock to be held; it keeps the host's block calls out while
        // settings and engine change.
        const juce::ScopedLock sl (getCallbackLock());
        const juce::ScopedNoDenormals noDenormals;

        // Meta parameters go first because they can change others, which the loop below then picks
        // up in the same flush.
        applyChangedMetaParameters();

        // Applies every changed parameter at once, without the per-block limit that
        // pushChangedParametersToDsp keeps while audio runs.
        for (int i = 0; i < getNumOwnParameters(); ++i)
            if (getParam (i).consumeChangeFlags (Parameter::changedForDsp))
                applyParameter (i);
        parametersApplied();
    }

    // Offline rendering in the highest quality, after the flush so that a
    // pending quality change cannot undo it for this render.
    if (isNonRealtime() && alwaysHighestQuality)
    {
        // Stays set until the next preparation, so a quality change during the render makes
        // applyQuality choose 2 again, not the parameter's value.
        qualityForced = true;
        // These marks come after the flush, so they are left for the pushes that process makes.
        if (engine.setQuality (2))
            markRateDependentChanged();
    }

    // Read after the last step that can change the quality, so the host hears the latency of the
    // quality that will run.
    const int latency = engine.latencySamples();
    dspLatency = latency;
    // Cleared because the host is told on the next line; a notice left by applyQuality during the
    // flush would be outdated.
    latencyNoticePending = false;
    reportLatency (latency);

    // Comes last, so the first block starts from a state that no earlier step has disturbed.
    engine.reset();
}

double VantrellLabsBrevastoCEAudioProcessor::getTailLengthSeconds() const
{
    // The last input leaves the engine this much later: 441 samples at 44100 Hz give 0.01 s.
    // preparedSampleRate starts at 44100, so the division also holds before the first preparation.
    return engine.latencySamples() / preparedSampleRate;
}

// The id is a base number plus the matching table row: stereo in and out gives base + 1, mono in
// and out base + 2. The row order is therefore part of the ids, and moving a row would change what
// hosts see.
juce::int32
    VantrellLabsBrevastoCEAudioProcessor::getAAXPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInputLayout,
                                                                          const juce::AudioChannelSet& mainOutputLayout,
                                                                          bool idForAudioSuite) const
{
    static const int channels[][2] = { { 4, 2 }, { 2, 2 }, { 1, 1 } };
    int row = -1;

    for (int k = 0; k < 3 && row < 0; ++k)
        if (mainInputLayout.size() == channels[k][0] && mainOutputLayout.size() == channels[k][1])
            row = k;

    return (idForAudioSuite ? 0x6A796161 : 0x6A636161) + row;
}

bool VantrellLabsBrevastoCEAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // A side chain that is switched off carries no audio, so the arrangement a host passes for it
    // does not matter (JUCE's VST3 client hands over the host's, which keeps the last enabled one).
    const auto* sidechainBus = getBusCount (true) > 1 ? getBus (true, 1) : nullptr;
    // The switch is read from the bus as it stands now, not from the layouts being asked about.
    return isLayoutServed (layouts, sidechainBus != nullptr && ! sidechainBus->isEnabled());
}

bool VantrellLabsBrevastoCEAudioProcessor::canApplyBusesLayout (const BusesLayout& layouts) const
{
    // The layout as it will be applied: an enabled side chain has to fit the main bus.
    return isLayoutServed (layouts, false);
}

// Accepts mono to mono with no or a mono side chain, and stereo to stereo with no, a mono or a
// stereo one. These are the five cases that classifyLayout names, so a new arrangement has to be
// added in both places.
bool VantrellLabsBrevastoCEAudioProcessor::isLayoutServed (const BusesLayout& layouts, bool sidechainOff) const
{
    // The main sets below are the first elements of these arrays, so both must hold one.
    if (layouts.inputBuses.isEmpty() || layouts.outputBuses.isEmpty())
        return false;

    const auto& in = layouts.getMainInputChannelSet();
    const auto& out = layouts.getMainOutputChannelSet();
    // A side chain that is absent or switched off counts as disabled, which both checks below
    // accept.
    const auto sidechain = layouts.inputBuses.size() > 1 && ! sidechainOff ? layouts.getChannelSet (true, 1)
                                                                           : juce::AudioChannelSet::disabled();

    if (in == monoSet && out == monoSet)
        return sidechain.isDisabled() || sidechain == monoSet;

    if (in == stereoSet && out == stereoSet)
        return sidechain.isDisabled() || sidechain == monoSet || sidechain == stereoSet;

    return false;
}

//==============================================================================
void VantrellLabsBrevastoCEAudioProcessor::applyQuality()
{
    // A forced offline render holds 2 whatever the parameter says.
    const int q = qualityForced ? 2 : juce::jlimit (0, 3, getParam (qualityParam).getIntValue());
    // Without a change there is nothing to recompute, and no latency notice goes out.
    if (! engine.setQuality (q))
        return;

    // If the engine's rate is not the one recorded at preparation, it is prepared again, and reset
    // because its history belongs to the other rate.
    if (preparedSampleRate != engine.hostSampleRate())
    {
        engine.prepare (preparedSampleRate);
        engine.reset();
    }

    // Called from a push, this flags parameters anew: in the loop of prepareToPlay those with a
    // higher index than quality still follow in the same pass, lower ones wait for a later push.
    markRateDependentChanged();
    dspLatencyChanged (engine.latencySamples());
}

// Only sets flags and applies nothing; the values reach the engine with the next push. All
// consumers are flagged, not just the DSP.
void VantrellLabsBrevastoCEAudioProcessor::markRateDependentChanged()
{
    for (int i = 0; i < getNumOwnParameters(); ++i)
        if ((getParam (i).getFlags() & Parameter::sampleRateDependent) != 0)
            getParam (i).setChangeFlags (Parameter::allConsumers);
}

// Most cases only store a value in engineSettings, which has no effect until parametersApplied
// hands it over. The caller holds the callback lock.
void VantrellLabsBrevastoCEAudioProcessor::applyParameter (int index)
{
    auto& p = getParam (index);
    auto& s = engineSettings;

    switch (index)
    {
        case thresholdParam:
            s.thresholdDb = p.getValue();
            break;
        case peakCrestParam:
            s.peakCrestDb = p.getValue();
            break;
        case softKneeParam:
            s.softKneeDb = p.getValue();
            break;
        case maxGRParam:
            s.maxGainReductionDb = p.getValue();
            break;
        case maxGROnParam:
            s.maxGainReductionOn = p.getBoolValue();
            break;
        case ratioParam:
        {
            const double v = p.getValue();
            s.ratio = v;
            // Runs against the ratio's normalised position: where the law gives 0 the slope is 1,
            // where it gives 1 the slope is 0.
            s.slope = 1.0 - (double) ratioLaw.toNormalised (v);
            break;
        }
        case attackParam:
            s.attackMs = p.getValue();
            break;
        case releasePeakParam:
            s.releasePeakMs = p.getValue();
            break;
        case releaseRMSParam:
            s.releaseRmsMs = p.getValue();
            break;
        case inertiaParam:
            s.inertia = p.getIntValue();
            break;
        case makeUpParam:
            s.makeupGain = p.getProcessValue();
            break;
        case dryMixParam:
            // The lowest position sets the gain to exactly 0, whatever getProcessValue returns
            // there, so no trace of the dry signal remains.
            s.dryMixGain = p.getNormalised() == 0.0f ? 0.0 : p.getProcessValue();
            break;
        case dryWetParam:
            s.dryWet = (double) p.getNormalised();
            break;
        case dryMixModeParam:
            s.dryMixMode = p.getIntValue();
            break;
        case outGainParam:
            s.outGain = p.getProcessValue();
            break;
        case keyHPFrequencyParam:
            s.keyHPFrequency = p.getValue();
            break;
        case keyHPSlopeParam:
            s.keyHPSlopeGain = p.getProcessValue();
            break;
        case keyStereoDiffParam:
            s.keyStereoDiff = (double) p.getNormalised();
            break;
        case keyStereoLinkParam:
            s.stereoLinkAdvanced = p.getIntValue() == 1;
            break;
        case keyStereoBalanceParam:
            // Takes the normalised position from 0 to 1, not the signed value that the user sees.
            s.keyBalance = (double) p.getNormalised();
            break;
        case fdrActiveParam:
            s.fdrActive = p.getBoolValue();
            break;
        case fdrTypeParam:
            s.fdrType = p.getIntValue();
            break;
        case fdrFrequencyParam:
            s.fdrFrequency = p.getValue();
            break;
        case fdrAmountParam:
            // Scales percent to a fraction: a process value of -50 becomes -0.5.
            s.fdrAmount = p.getProcessValue() / 100.0;
            break;
        case yingParam:
            s.yin = p.getBoolValue();
            break;
        case yangParam:
            s.yang = p.getBoolValue();
            break;
        case deltaParam:
            s.delta = p.getBoolValue();
            break;
        case bypassParam:
            s.bypass = p.getBoolValue();
            break;
        case qualityParam:
            // The controls before it reach the engine before the quality change resets it.
            engine.applySettings (s);
            applyQuality();
            break;
        case modeParam:
            // Goes to the engine at once, but the audio is rerouted only at the frame that
            // routeSegment names.
            engine.setRoute (p.getIntValue());
            break;
        case sidechainModeParam:
            s.externalKey = p.getIntValue() == 1;
            break;
        default:
            break; // editor-only parameters and the host's bypass
    }
}

// One hand-over per batch, so values that changed together reach the engine together.
void VantrellLabsBrevastoCEAudioProcessor::parametersApplied() { engine.applySettings (engineSettings); }

//==============================================================================
// The engine's lanes hold the bridge of the new mode, the dry signal at one gain on both, while
// the output fades from the old mode's rule to the new one's.
void VantrellLabsBrevastoCEAudioProcessor::fadeOutputs (const vnx::engine::CompressorEngine::RouteFrames& routes,
                                                        const double* main,
                                                        const double* other,
                                                        double* outL,
                                                        double* outR,
                                                        int n)
{
    // main and other are the segment's buffers, so writing the outputs cannot overwrite frames
    // still to be read.
    for (int i = 0; i < n; ++i)
        vnx::engine::routes::fadeOutputs (
            routes.fadingFrom, routes.route, main[i], other[i], routes.shareAt (i), outL[i], outR[i]);
}

//==============================================================================
double VantrellLabsBrevastoCEAudioProcessor::keyFilterFrequency (int point) noexcept
{
    // A point outside the grid gives 0, which no real point has.
    return point >= 0 && point < numKeyFilterPoints ? keyFilterGrid.hz[(size_t) point] : 0.0;
}

double VantrellLabsBrevastoCEAudioProcessor::fdrFrequency (int point) noexcept
{
    return point >= 0 && point < numFdrPoints ? fdrGrid.hz[(size_t) point] : 0.0;
}

// An id that has nothing to report leaves out untouched.
void VantrellLabsBrevastoCEAudioProcessor::getDisplayValue (int id, DisplayValue& out)
{
    // One copy of the meters serves the whole call.
    const auto meters = engine.meters();

    switch (id)
    {
        case sidechainPresentId:
            out.setFlag (sidechainPresent.load());
            break;
        case mainMonoId:
            out.setFlag (mainMono.load());
            break;
        case hostBypassedId:
            out.setFlag (hostBypassed.load());
            break;
        case loudnessRatioId:
            out.setNumber (meters.loudnessRatio);
            break;
        case fdrGainId:
            out.setNumber (meters.fdrGain);
            break;
        case peakPathGainId:
            out.setNumber (meters.displayedPeakGain());
            break;
        case rmsPathGainId:
            out.setNumber (meters.displayedRmsGain());
            break;
        case firstLevelId:
            out.setNumber (meters.peakLevel);
            break;
        case secondLevelId:
            out.setNumber (meters.rmsLevel);
            break;
        case keyFilterCurveId:
        {
            // The curve goes out only when the engine has one to take; handleControl can ask for
            // it to be offered again.
            if (! engine.takeKeyFilterCurve())
                break;

            // Point i belongs to keyFilterFrequency (i), as both read the same grid. setArray may
            // return null, and then nothing is written.
            if (auto* points = out.setArray (numKeyFilterPoints))
                for (int i = 0; i < numKeyFilterPoints; ++i)
                    points[i] = engine.keyFilterMagnitudeAt (keyFilterGrid.hz[(size_t) i]);
            break;
        }
        case fdrCurveId:
        {
            if (! engine.takeFdrCurve())
                break;

            if (auto* points = out.setArray (numFdrPoints))
                for (int i = 0; i < numFdrPoints; ++i)
                    points[i] = engine.fdrRatioAt (fdrGrid.hz[(size_t) i]);
            break;
        }
        default:
            break; // nothing to report
    }
}

// The control's value is ignored: the id alone asks for a curve to be sent again, and unknown ids
// do nothing.
void VantrellLabsBrevastoCEAudioProcessor::handleControl (int id, const juce::var&)
{
    if (id == keyFilterCurveControl)
        engine.resendKeyFilterCurve();
    else if (id == fdrCurveControl)
        engine.resendFdrCurve();
}

//==============================================================================
VantrellLabsBrevastoCEAudioProcessor::Layout VantrellLabsBrevastoCEAudioProcessor::classifyLayout()
{
    auto* mainBus = getBus (true, 0);
    if (mainBus == nullptr)
        return Layout::unsupported;

    auto* sidechainBus = getBusCount (true) > 1 ? getBus (true, 1) : nullptr;
    const auto& main = mainBus->getCurrentLayout();
    // A missing bus and a disabled one both count as 0 channels.
    const int sidechainChannels = sidechainBus != nullptr ? sidechainBus->getCurrentLayout().size() : 0;
    // The channel test comes first because it also guards the pointer: with no side-chain bus the
    // count is 0 and sidechainBus is not touched.
    const bool sidechainMono = sidechainChannels > 0 && sidechainBus->getCurrentLayout() == monoSet;
    const bool sidechainStereo = sidechainChannels > 0 && sidechainBus->getCurrentLayout() == stereoSet;

    if (main == stereoSet)
    {
        if (sidechainStereo)
            return Layout::stereoStereo;
        if (sidechainMono)
            return Layout::stereoMono;
        if (sidechainChannels == 0)
            return Layout::stereoNone;
    }
    else if (main == monoSet)
    {
        if (sidechainMono)
            return Layout::monoMono;
        if (sidechainChannels == 0)
            return Layout::monoNone;
    }

    // Reached, for example, by a mono main bus with a stereo side chain; process then leaves the
    // buffer as it came.
    return Layout::unsupported;
}

// Works in place on the host's buffer, with the callback lock held by the caller. Parameters are
// pushed before any audio runs, so the block starts with the new settings.
void VantrellLabsBrevastoCEAudioProcessor::process (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&, bool bypassed)
{
    const juce::ScopedNoDenormals noDenormals;

    hostBypassed = bypassed;
    pushChangedParametersToDsp();
    // Carries a value from one mono segment to the next inside a block; each block starts it from
    // 0.
    pass = 0.0;

    const int n = buffer.getNumSamples();
    const Layout layout = classifyLayout();

    Frames f;
    if (layout != Layout::unsupported)
    {
        const bool stereoMain =
            layout == Layout::stereoStereo || layout == Layout::stereoMono || layout == Layout::stereoNone;
        const bool withSidechain =
            layout == Layout::stereoStereo || layout == Layout::stereoMono || layout == Layout::monoMono;
        const int mainChannels = stereoMain ? 2 : 1;
        const int sidechainChannels = layout == Layout::stereoStereo ? 2 : (withSidechain ? 1 : 0);
        const int needed = mainChannels + sidechainChannels;

        // needed is 4 for stereo with a stereo side chain, 3 with a mono one and 2 for mono with
        // mono. A buffer with fewer channels passes through unchanged.
        if (buffer.getNumChannels() >= needed)
        {
            // Input and output share the channel, which is why each segment is copied to planar
            // buffers before its outputs are written.
            f.inL = buffer.getReadPointer (0);
            f.outL = buffer.getWritePointer (0);
            if (stereoMain)
            {
                f.inR = buffer.getReadPointer (1);
                f.outR = buffer.getWritePointer (1);
            }
            if (withSidechain)
            {
                f.s0 = buffer.getReadPointer (mainChannels);
                // A mono side chain serves both pointers, so s1 is valid whenever there is a side
                // chain.
                f.s1 = sidechainChannels == 2 ? buffer.getReadPointer (mainChannels + 1) : f.s0;
            }

            mainMono = ! stereoMain;
            sidechainPresent = withSidechain;
            // The host can switch the side chain between mono and stereo after preparation; the
            // settings are handed over again only when that happened.
            if (withSidechain && engineSettings.sidechainMono != (sidechainChannels == 1))
            {
                engineSettings.sidechainMono = sidechainChannels == 1;
                engine.applySettings (engineSettings);
            }

            engine.setSidechainChannels (sidechainChannels);

            // Under host bypass the whole chain keeps running, so that nothing stale
            // plays when it ends, and the engine crossfades to the dry input delayed
            // by the latency; bypassed blocks have no sync points.
            engine.setHostBypass (bypassed);

            // Segments end at the sync points: the last frame and every
            // 32nd frame counted back from it.
            int start = 0;
            // With n = 100 the first end is 99 % 32 + 1 = 4, followed by 36, 68 and 100. With n =
            // 64 the ends are 32 and 64, and with n = 0 the loop does not run.
            for (int end = (n - 1) % syncInterval + 1; start < n; end += syncInterval)
            {
                runSegment (layout, f, start, end);
                start = end;
                if (! bypassed)
                    syncParameters();
            }
        }
    }

    if (gainReductionMeter != nullptr)
    {
        // Shows reduction, not gain: a linear gain of 1 reads 0 and a gain of 0.25 reads 0.75.
        gainReductionMeter->setValue ((float) (1.0 - engine.meters().linearGain()));
    }
}

//==============================================================================
// Each segment (at most 32 frames, up to the next sync point) is sanitised and
// routed into planar buffers, runs through the engine's block path and is
// written back by the channel mode's output rule.
template <int mode, int sidechain>
void VantrellLabsBrevastoCEAudioProcessor::stereoBlock (const Frames& f, int start, int n)
{
    double* main = segment.main;
    double* other = segment.other;
    double* key0 = segment.key0;
    double* key1 = segment.key1;
    const double* inL = f.inL + start;
    const double* inR = f.inR + start;
    double* outL = f.outL + start;
    double* outR = f.outR + start;

    // the mode's lanes and the key's (ChannelRoutes.h); without a side chain the key is the
    // lanes themselves
    for (int i = 0; i < n; ++i)
    {
        double a, b;
        vnx::engine::routes::lanesOf (mode, inL[i], inR[i], a, b);
        main[i] = sanitise (a);
        other[i] = sanitise (b); // in Mono not played; it keeps the dry history whole for a Mode change
        // Decided at compile time, so the instance without a side chain contains no read of the s0
        // and s1 pointers, which process leaves unset in that case.
        if constexpr (sidechain == 0)
        {
            key0[i] = main[i];
            key1[i] = other[i];
        }
        else
        {
            const double s0 = sanitise (f.s0[start + i]);
            const double s1 = sidechain == 2 ? sanitise (f.s1[start + i]) : s0;
            vnx::engine::routes::keysOf (mode, sidechain, s0, s1, key0[i], key1[i]);
        }
    }

    const auto routes = engine.routeFrames(); // as they stand before the block
    // Only mode 1 runs both lanes through the stereo path; the others process main and hand other
    // along with it.
    if constexpr (mode == 1)
        engine.processBlockStereo (main, other, key0, key1, n);
    else
        engine.processBlockMono (main, other, key0, n, false, key1);

    // A negative fadingFrom means that no mode change is being faded, so the mode's fixed output
    // rule is enough.
    if (routes.fadingFrom >= 0)
        fadeOutputs (routes, main, other, outL, outR, n);
    else
        writeOutputs<mode> (main, other, outL, outR, n);
}

template <int mode>
void VantrellLabsBrevastoCEAudioProcessor::writeOutputs (const double* main,
                                                         const double* other,
                                                         double* outL,
                                                         double* outR,
                                                         int n)
{
    // one rule per mode (outputsOf), resolved at compile time
    for (int i = 0; i < n; ++i)
        vnx::engine::routes::outputsOf (mode, main[i], other[i], outL[i], outR[i]);
}

template <int sidechain>
void VantrellLabsBrevastoCEAudioProcessor::monoLayoutBlock (const Frames& f, int start, int n)
{
    double* main = segment.main;
    double* other = segment.other;
    double* key = segment.key0;
    for (int i = 0; i < n; ++i)
    {
        main[i] = sanitise (f.inL[start + i]);
        // Without a side chain the sanitised input is its own key.
        key[i] = sidechain != 0 ? sanitise (f.s0[start + i]) : main[i];
    }
    // Seeds the lane with the last value of the previous segment, and the last frame is saved
    // again after the call. That read of other[n - 1] needs n to be at least 1.
    other[0] = pass;
    engine.processBlockMono (main, other, key, n, true);
    pass = other[n - 1];
    std::copy (main, main + n, f.outL + start);
    engine.dropRouteFade(); // one channel: every mode plays the same
}

namespace
{
// Turns the runtime mode into a compile-time constant, so that stereoBlock gets its own instance
// for each mode.
template <typename Fn>
void forChannelMode (int mode, Fn&& fn)
{
    switch (mode)
    {
        case 0:
            fn (std::integral_constant<int, 0>());
            break;
        case 1:
            fn (std::integral_constant<int, 1>());
            break;
        case 2:
            fn (std::integral_constant<int, 2>());
            break;
        case 3:
            fn (std::integral_constant<int, 3>());
            break;
        case 4:
            fn (std::integral_constant<int, 4>());
            break;
        case 5:
            fn (std::integral_constant<int, 5>());
            break;
        default:
            break; // a mode outside 0..5 processes nothing
    }
}
} // namespace

void VantrellLabsBrevastoCEAudioProcessor::runSegment (Layout layout, const Frames& f, int start, int end)
{
    // A Mode change reroutes at the frame the engine restarts (the engine says where): the
    // segment is split there.
    while (start < end)
    {
        // The loop relies on a result between 1 and the frames left: 0 would never end it, and
        // more would run past the segment.
        const int n = engine.routeSegment (end - start);
        runRouted (layout, f, start, n);
        start += n;
    }
}

void VantrellLabsBrevastoCEAudioProcessor::runRouted (Layout layout, const Frames& f, int start, int n)
{
    // The side-chain width arrives as a type and the mode as a runtime number. The route is read
    // after routeSegment has run, so a piece that starts at a switch uses the new mode.
    const auto stereo = [&] (auto sidechain)
    {
        forChannelMode (engine.routeFrames().route,
                        [&] (auto mode)
                        { stereoBlock<decltype (mode)::value, decltype (sidechain)::value> (f, start, n); });
    };

    // The mono layouts skip the mode dispatch because one channel sounds the same in every mode.
    switch (layout)
    {
        case Layout::stereoStereo:
            stereo (std::integral_constant<int, 2>());
            break;
        case Layout::stereoMono:
            stereo (std::integral_constant<int, 1>());
            break;
        case Layout::stereoNone:
            stereo (std::integral_constant<int, 0>());
            break;
        case Layout::monoMono:
            monoLayoutBlock<1> (f, start, n);
            break;
        case Layout::monoNone:
            monoLayoutBlock<0> (f, start, n);
            break;
        case Layout::unsupported:
            break;
    }
}
