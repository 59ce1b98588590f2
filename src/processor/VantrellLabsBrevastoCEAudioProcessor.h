#pragma once

#include "engine/CompressorEngine.h"
#include "params/ValueLaws.h"
#include "processor/NormalizedMeter.h"
#include "processor/ParameterTable.h"
#include "processor/VantrellLabsAudioProcessor.h"

// The product's processor: the compressor engine behind the base processor,
// with the bus set-up, the parameter application and the audio block road.
class VantrellLabsBrevastoCEAudioProcessor : public VantrellLabsAudioProcessor
{
public:
    VantrellLabsBrevastoCEAudioProcessor();
    ~VantrellLabsBrevastoCEAudioProcessor() override;

    // The 36 parameters with the factory presets, "Default" applied.
    static std::unique_ptr<ParamManager> createParameterList();
    static BusesProperties createBuses();

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    double getTailLengthSeconds() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    juce::int32 getAAXPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInputLayout,
                                                const juce::AudioChannelSet& mainOutputLayout,
                                                bool idForAudioSuite) const override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    using VantrellLabsAudioProcessor::process;
    void process (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi, bool bypassed) override;
    void applyParameter (int index) override;

    //==============================================================================
    // Read by tests and the editor's display values.
    const vnx::engine::CompressorEngine& getEngine() const noexcept { return engine; }
    int getChannelMode() const noexcept { return channelMode; }
    bool isQualityForced() const noexcept { return qualityForced; }

    std::atomic<bool> hostBypassed { false };
    std::atomic<bool> mainMono { false };
    std::atomic<bool> sidechainPresent { true };
    NormalizedMeter* gainReductionMeter = nullptr;

private:
    // Layout rows of the block road: main stereo with stereo, mono or no side
    // chain; main mono with mono or no side chain.
    enum class Layout { stereoStereo, stereoMono, stereoNone, monoMono, monoNone, unsupported };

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
    void applyQuality();
    void runSegment (Layout layout, const Frames& f, int start, int end);
    void runBypass (Layout layout, const Frames& f, int n);

    template <bool doubled, int mode, int sidechain>
    void stereoFrames (const Frames& f, int start, int end);
    template <bool doubled, int sidechain>
    void monoLayoutFrames (const Frames& f, int start, int end);
    template <int path, int mode>
    void bypassFrames (const Frames& f, int n);

    vnx::engine::CompressorEngine engine;
    // The ratio law that turns the ratio into the gain computer's slope.
    RatioParameter ratioLaw { "ratioLaw", "Ratio", 1.0 };
    int channelMode = 1;
    bool qualityForced = false;
    double pass = 0.0;
    double gain = 0.0;

    const juce::AudioChannelSet monoSet = juce::AudioChannelSet::mono();
    const juce::AudioChannelSet stereoSet = juce::AudioChannelSet::stereo();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrellLabsBrevastoCEAudioProcessor)
};
