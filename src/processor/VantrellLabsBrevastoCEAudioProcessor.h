#pragma once

#include "engine/CompressorEngine.h"
#include "params/ValueLaws.h"
#include "processor/NormalizedMeter.h"
#include "processor/ParameterTable.h"
#include "processor/VantrellLabsAudioProcessor.h"

/** The ids of the product processor's display values and controls, shared by
    the processor and its editor (both take the names from here). */
struct ProductDataIds
{
    /** The processor's display values, by id. */
    enum DisplayId
    {
        sidechainPresentId = 0, ///< a side-chain input is connected (flag)
        mainMonoId, ///< the main input is mono (flag)
        hostBypassedId, ///< the host bypasses the processor (flag)
        loudnessRatioId, ///< output to input loudness, linear
        fdrGainId, ///< meter gain while FDR is on, linear
        peakPathGainId, ///< gain change of the peak path, dB
        rmsPathGainId, ///< gain change of the RMS path, dB
        firstLevelId, ///< the first of the two detector levels, dB
        secondLevelId, ///< the second of the two detector levels, dB
        keyFilterCurveId, ///< 90 magnitudes of the side-chain filter
        fdrCurveId ///< 123 ratios of the frequency-dependent ratio
    };

    /** The processor's controls: compute a curve afresh for its next answer. */
    enum ControlId
    {
        keyFilterCurveControl = 0,
        fdrCurveControl = 1
    };
};

// The product's processor: the compressor engine behind the base processor,
// with the bus set-up, the parameter application and the audio block road.
class VantrellLabsBrevastoCEAudioProcessor : public VantrellLabsAudioProcessor, public ProductDataIds
{
public:
    VantrellLabsBrevastoCEAudioProcessor();
    ~VantrellLabsBrevastoCEAudioProcessor() override;

    // The 36 parameters with the factory presets, "Default" applied.
    static std::unique_ptr<ParamManager> createParameterList();
    static BusesProperties createBuses();

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    double getTailLengthSeconds() const override;

    // The product editor, made by the installed editor factory (src/plugin
    // installs it), so that the processor library does not depend on the
    // editor's. Without a factory there is no editor.
    using EditorFactory = juce::AudioProcessorEditor* (*) (VantrellLabsBrevastoCEAudioProcessor&);
    static void setEditorFactory (EditorFactory factory) noexcept;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    juce::int32 getAAXPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInputLayout,
                                                const juce::AudioChannelSet& mainOutputLayout,
                                                bool idForAudioSuite) const override;
    // Main input and output both mono or both stereo; an enabled side chain mono, or stereo with a
    // stereo main bus. While the side-chain bus is off, any arrangement passed for it is accepted;
    // canApplyBusesLayout() (setBusesLayout(), which may switch it on) takes it as given.
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    bool canApplyBusesLayout (const BusesLayout& layouts) const override;

    using VantrellLabsAudioProcessor::process;
    void process (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi, bool bypassed) override;
    void applyParameter (int index) override;
    void parametersApplied() override;

    // Display values for the editor (DisplayId): the side chain, mono main and
    // host bypass flags; the loudness ratio; the meters; the key-filter curve
    // over 90 frequencies and the frequency-dependent ratio over 123, each only
    // when it changed. Audio thread at a sync point or callback lock held.
    void getDisplayValue (int id, DisplayValue& out) override;
    // keyFilterCurveControl asks for the key-filter curve again, fdrCurveControl
    // for the ratio curve (ControlId).
    void handleControl (int id, const juce::var& value) override;

    // Frequencies (Hz) of the two curves: 10^(k/40) for k = 40..129 and 52..174.
    static constexpr int numKeyFilterPoints = 90;
    static constexpr int numFdrPoints = 123;
    static double keyFilterFrequency (int point) noexcept;
    static double fdrFrequency (int point) noexcept;

    //==============================================================================
    // Read by tests and the editor's display values.
    const vnx::engine::CompressorEngine& getEngine() const noexcept { return engine; }
    int getChannelMode() const noexcept { return engine.routeFrames().route; }
    bool isQualityForced() const noexcept { return qualityForced; }

    std::atomic<bool> hostBypassed { false };
    std::atomic<bool> mainMono { false };
    std::atomic<bool> sidechainPresent { true };
    NormalizedMeter* gainReductionMeter = nullptr;

private:
    // Layout rows of the block road: main stereo with stereo, mono or no side
    // chain; main mono with mono or no side chain.
    enum class Layout
    {
        stereoStereo,
        stereoMono,
        stereoNone,
        monoMono,
        monoNone,
        unsupported
    };

    struct Frames
    {
        const double* inL = nullptr;
        const double* inR = nullptr;
        const double* s0 = nullptr;
        const double* s1 = nullptr;
        double* outL = nullptr;
        double* outR = nullptr;
    };

    Layout classifyLayout();
    // The layout is one of the block road's rows; sidechainOff ignores the side chain's arrangement.
    bool isLayoutServed (const BusesLayout& layouts, bool sidechainOff) const;
    void applyQuality();
    // Flags the sample-rate dependent parameters for every consumer again.
    void markRateDependentChanged();
    void runSegment (Layout layout, const Frames& f, int start, int end);
    void runRouted (Layout layout, const Frames& f, int start, int n);

    template <int mode, int sidechain>
    void stereoBlock (const Frames& f, int start, int n);
    template <int sidechain>
    void monoLayoutBlock (const Frames& f, int start, int n);
    template <int mode>
    static void writeOutputs (const double* main, const double* other, double* outL, double* outR, int n);

    // A Mode change crossfades: the engine bridges, restarts on the new routing and fills; the
    // output then fades from the old mode's bridge to the new one's while the engine holds it.
    static void fadeOutputs (const vnx::engine::CompressorEngine::RouteFrames& routes,
                             const double* main,
                             const double* other,
                             double* outL,
                             double* outR,
                             int n);

    vnx::engine::CompressorEngine engine;
    // The engine's controls as the parameters set them; applied after each run of parameters.
    vnx::engine::CompressorEngine::Settings engineSettings;
    // The ratio law that turns the ratio into the gain computer's slope.
    RatioParameter ratioLaw { "ratioLaw", "Ratio", 1.0 };
    bool qualityForced = false;
    double pass = 0.0;

    // One segment, sanitised and routed for the engine's block path.
    struct SegmentBuffers
    {
        double main[vnx::engine::CompressorEngine::maxBlockFrames] {};
        double other[vnx::engine::CompressorEngine::maxBlockFrames] {};
        double key0[vnx::engine::CompressorEngine::maxBlockFrames] {};
        double key1[vnx::engine::CompressorEngine::maxBlockFrames] {};
    };
    SegmentBuffers segment;

    const juce::AudioChannelSet monoSet = juce::AudioChannelSet::mono();
    const juce::AudioChannelSet stereoSet = juce::AudioChannelSet::stereo();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrellLabsBrevastoCEAudioProcessor)
};
