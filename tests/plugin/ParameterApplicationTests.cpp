// Parameter application: host automation reaches the engine within the push
// budget, and every applied parameter changes what the engine does.
#include "plugin/PluginTestSupport.h"
#include "engine/EngineTestAccess.h"

#include <functional>
#include <thread>

namespace
{
using namespace plugintest;
using namespace ParameterTable;

// Two main and two side chain channels, matching the four-channel buffers used in this file.
const auto stereoWithSidechain = makeLayout (Set::stereo(), Set::stereo());

// Counts the flags without clearing them, so it can be called between blocks without changing what
// the next push has to do.
int pendingForDsp (Processor& p)
{
    int n = 0;
    for (int i = 0; i < p.getNumOwnParameters(); ++i)
        n += p.getParam (i).hasChangeFlags (Parameter::changedForDsp) ? 1 : 0;
    return n;
}

// Moves every parameter through the host wrappers, as automation does.
void automateAll (Processor& p, float position)
{
    for (auto* h : p.hostParameters)
        h->setValue (position);
}

TEST (ParameterPush, HostAutomationReachesTheEngineWithinThePushBudget)
{
    // The block size, and how many parameters are still waiting after each successive block.
    struct Case
    {
        int blockSize;
        std::vector<int> pendingAfterBlocks;
    };
    // 512 frames: 16 per push plus one per sync point in rotation (index 16 at the last one).
    const Case cases[] = { { 512, { 19, 3, 0 } }, { 31, { 0 } }, { 64, { 33, 31 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.blockSize);
        Processor p;
        // prepareToPlay does not store the rate and block size in the JUCE base class, so they are
        // set first, as a host wrapper does.
        p.setRateAndBufferSizeDetails (44100.0, c.blockSize);
        p.prepareToPlay (44100.0, c.blockSize);
        // Nothing may be left over from construction, or the counts after the blocks would include
        // parameters that the automation did not touch.
        ASSERT_EQ (pendingForDsp (p), 0);

        automateAll (p, 0.37f);
        EXPECT_EQ (pendingForDsp (p), numParameters);

        juce::AudioBuffer<float> audio (4, c.blockSize);
        for (int expected : c.pendingAfterBlocks)
        {
            // Blocks are processed in place, so the previous output is wiped before the buffer
            // serves as input again.
            audio.clear();
            run (p, audio, c.blockSize);
            EXPECT_EQ (pendingForDsp (p), expected);
        }
    }
}

// A program change or a state load changes many parameters as one: while audio runs the first
// push after it applies all of them (the program change's own push, or the next block's when a
// block holds the lock), whatever the block size; automation of as many keeps the budget above.
TEST (ParameterPush, AProgramOrAStateReachesTheEngineInOnePush)
{
    // Saved once from a processor that was never prepared and has its parameters moved to 0.37,
    // then loaded into a fresh processor for each block size.
    juce::MemoryBlock state;
    {
        Processor p;
        automateAll (p, 0.37f);
        p.getStateInformation (state);
    }
    // Finds a program by name, so the test does not depend on the order of the list. It returns -1
    // when the name is missing.
    const auto programIndex = [] (Processor& p, const juce::String& name)
    {
        for (int i = 0; i < p.getNumPrograms(); ++i)
            if (p.getProgramName (i) == name)
                return i;
        return -1;
    };
    for (int blockSize : { 64, 512 })
        for (const char* how : { "program", "program while a block runs", "state" })
        {
            SCOPED_TRACE (juce::String (blockSize) + " " + how);
            Processor p;
            p.setRateAndBufferSizeDetails (44100.0, blockSize);
            p.prepareToPlay (44100.0, blockSize);
            juce::AudioBuffer<float> audio (4, blockSize);
            // One block runs before the change, so the processor is already playing when many
            // parameters change together.
            run (p, audio, blockSize);
            ASSERT_EQ (pendingForDsp (p), 0);
            if (how[0] == 's')
                p.setStateInformation (state.getData(), (int) state.getSize());
            else if (how[7] == 'w')
            {
                // another thread holds the callback lock: the program's own push is skipped
                juce::WaitableEvent held, done;
                std::thread block (
                    [&]
                    {
                        const juce::ScopedLock sl (p.getCallbackLock());
                        held.signal();
                        done.wait();
                    });
                held.wait();
                p.setCurrentProgram (programIndex (p, "Creative - Limiter"));
                EXPECT_GT (pendingForDsp (p), 0);
                done.signal();
                block.join();
            }
            else
            {
                p.setCurrentProgram (programIndex (p, "Creative - Limiter"));
                // No block has run since the program change, so a count of zero means that
                // setCurrentProgram did the push itself.
                EXPECT_EQ (pendingForDsp (p), 0);
            }
            audio.clear();
            run (p, audio, blockSize);
            // One block is enough here even at 64 frames, where automating the parameters one by
            // one still leaves 33 waiting.
            EXPECT_EQ (pendingForDsp (p), 0);
        }
}

TEST (ParameterPush, BeforePreparationOnePushAppliesEverything)
{
    // prepareToPlay is deliberately not called: the budget per push belongs to running audio, and
    // before that a single push has to clear the whole list.
    Processor p;
    automateAll (p, 0.61f);
    const juce::ScopedLock sl (p.getCallbackLock());
    p.pushChangedParametersToDsp();
    EXPECT_EQ (pendingForDsp (p), 0);
}

// One row of the effect table. The context holds settings that the parameter needs before it can
// be heard, for example maxGROnParam "On" for a row that changes maxGRParam. With changesOutput
// false the two renders must be identical, not just close.
struct EffectCase
{
    int index;
    const char* value;
    std::vector<std::pair<int, const char*>> context;
    bool changesOutput;
};

// A compressing baseline; every row sets its context in both renders and its
// value in the second one only.
juce::AudioBuffer<float> renderWith (const std::vector<std::pair<int, const char*>>& settings)
{
    Processor p;
    // The bus layout is set before preparation, so the processor is prepared with the side chain
    // enabled.
    EXPECT_TRUE (p.setBusesLayout (stereoWithSidechain));
    setTransparent (p);
    setText (p, thresholdParam, "-30.0");
    setText (p, ratioParam, "3.0");
    setText (p, makeUpParam, "3.0");
    // The 60 Hz tone added further down lies below this 90 Hz corner, so the rows that change the
    // key filter's frequency or slope have something to act on.
    setText (p, keyHPFrequencyParam, "90.0");
    setText (p, modeParam, "Stereo");
    // Applied last, so a row overrides the baseline: a threshold of "-20.0" replaces the "-30.0"
    // above. Within the list the later entry wins in the same way.
    for (const auto& [index, text] : settings)
        setText (p, index, text);

    p.setRateAndBufferSizeDetails (44100.0, 512);
    p.prepareToPlay (44100.0, 512);

    // One second of audio: channels 0 and 1 are the main bus, 2 and 3 the side chain. The two
    // pairs are filled differently, so that keying from the side chain gives another result than
    // keying from the main input.
    juce::AudioBuffer<float> audio (4, 44100);
    fillSignal (audio, 44100.0, 0.7f, 0, 2, 0.0);
    fillSignal (audio, 44100.0, 0.9f, 2, 2, 1.7);
    // Left and right differ, and a low tone sits in the left only.
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.addSample (0, i, 0.3f * std::sin ((float) i * 2.0f * juce::MathConstants<float>::pi * 60.0f / 44100.0f));
    run (p, audio, 512);
    return audio;
}

// Renders the same signal twice for each row, with and without the value, and compares the
// outputs. A parameter that never reaches the engine gives two equal renders and fails its row.
TEST (ParameterApplication, EveryAppliedParameterChangesTheEngine)
{
    const std::vector<std::pair<int, const char*>> none;
    // A value has to differ from the one the baseline leaves in place, otherwise both renders are
    // the same. Parameters that depend on a switch carry it in their context, and the switch has a
    // row of its own with the roles exchanged, as with dryWetParam and dryMixModeParam.
    const EffectCase cases[] = {
        { thresholdParam, "-20.0", none, true },
        { peakCrestParam, "12.0", none, true },
        { softKneeParam, "12.0", none, true },
        { maxGRParam, "1.0", { { maxGROnParam, "On" } }, true },
        { maxGROnParam, "On", { { maxGRParam, "1.0" } }, true },
        { ratioParam, "7.0", none, true },
        { attackParam, "100.0", none, true },
        { releasePeakParam, "1000.0", none, true },
        { releaseRMSParam, "1000.0", none, true },
        { inertiaParam, "Inv Inertia", none, true },
        { makeUpParam, "-6.0", none, true },
        { dryMixParam, "-6.0", none, true },
        { dryWetParam, "50.0", { { dryMixModeParam, "Dry Wet" } }, true },
        { dryMixModeParam, "Dry Wet", { { dryWetParam, "50.0" } }, true },
        { outGainParam, "-6.0", none, true },
        { keyHPFrequencyParam, "400.0", none, true },
        { keyHPSlopeParam, "Flat", none, true },
        { keyStereoDiffParam, "0.0", none, true },
        { keyStereoLinkParam, "Basic", none, true },
        { keyStereoBalanceParam, "-100.0", none, true },
        { fdrActiveParam, "On", { { fdrAmountParam, "100.0" } }, true },
        { fdrTypeParam, "Shelf A", { { fdrActiveParam, "On" }, { fdrAmountParam, "100.0" } }, true },
        { fdrFrequencyParam, "200.0", { { fdrActiveParam, "On" }, { fdrAmountParam, "100.0" } }, true },
        { fdrAmountParam, "-100.0", { { fdrActiveParam, "On" } }, true },
        { yingParam, "On", none, true },
        { yangParam, "On", none, true },
        { deltaParam, "On", none, true },
        { bypassParam, "On", none, true },
        { qualityParam, "Eco", none, true },
        { modeParam, "Sum", none, true },
        { sidechainModeParam, "EXT SC", none, true },
        // Editor-only parameters and the host's bypass switch leave the engine alone.
        { fdrVisibleParam, "On", none, false },
        { equalLoudParam, "On", none, false },
        { grDispScaleParam, "3", none, false },
        { grDispModeParam, "Total Gain", none, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "parameter " << c.index << " = " << c.value);
        // A copy of the context with the value appended. For maxGRParam the first render has
        // maxGROnParam "On" alone, the second has it plus "1.0", so the difference comes from the
        // limit and not from switching it on.
        auto changed = c.context;
        changed.emplace_back (c.index, c.value);
        const float difference = maxAbsDifference (renderWith (c.context), renderWith (changed), 2);
        // The rows that must leave the engine alone are compared exactly. This works because a
        // render is repeatable: two new processors with equal settings and equal input give the
        // same samples.
        if (c.changesOutput)
            EXPECT_GT (difference, 1.0e-4f);
        else
            EXPECT_EQ (difference, 0.0f);
    }
}

TEST (ParameterApplication, ConversionsIntoEngineSettings)
{
    Processor p;
    p.prepareToPlay (44100.0, 512);
    const auto& e = p.getEngine();
    // Sets one parameter and pushes it at once. The lock is released when the lambda returns,
    // before the caller looks at the engine.
    const auto apply = [&p] (int index, const char* text)
    {
        setText (p, index, text);
        const juce::ScopedLock sl (p.getCallbackLock());
        p.pushChangedParametersToDsp();
    };

    // The slope is 1 / ratio at low ratios and 1.4 / ratio - 0.2 above them. The two meet at 2.0,
    // where both give 0.5. A ratio of 4.0 gives 0.35 - 0.2 = 0.15, and 7.0 gives 0.2 - 0.2 = 0, a
    // flat line above the threshold.
    apply (ratioParam, "7.0");
    EXPECT_EQ (internals (e).slope, 0.0);
    apply (ratioParam, "2.0");
    EXPECT_NEAR (internals (e).slope, 0.5, 1.0e-6);
    apply (ratioParam, "4.0");
    EXPECT_NEAR (internals (e).slope, 0.15, 1.0e-6);

    apply (keyStereoLinkParam, "Advanced");
    EXPECT_TRUE (internals (e).detector.stereoLinkAdvanced);
    // "off" must give a gain of exactly zero, so that no faint dry signal is left in the mix.
    apply (dryMixParam, "off");
    EXPECT_EQ (internals (e).dryMixGain, 0.0);

    struct Balance
    {
        const char* text;
        double left, right;
    };
    // The balance only ever turns one side down: negative values reduce the right key channel,
    // positive ones the left, and at the centre both stay at 1.0.
    for (const auto& b : { Balance { "-100.0", 1.0, 0.0 }, Balance { "0.0", 1.0, 1.0 }, Balance { "100.0", 0.0, 1.0 } })
    {
        apply (keyStereoBalanceParam, b.text);
        EXPECT_NEAR (internals (e).detector.settings.keyBalanceLeft, b.left, 1.0e-6) << b.text;
        EXPECT_NEAR (internals (e).detector.settings.keyBalanceRight, b.right, 1.0e-6) << b.text;
    }

    // The order of these steps is the test. The output gain is captured when bypass goes on, here
    // at -6 dB, and a later move to +6 dB must leave the captured gain as it was.
    apply (outGainParam, "-6.0");
    apply (bypassParam, "On");
    const double captured = internals (e).bypassOutGain;
    EXPECT_DOUBLE_EQ (captured, internals (e).outGain);
    apply (outGainParam, "6.0");
    EXPECT_EQ (internals (e).bypassOutGain, captured);

    // Quality changes report the new latency; an unchanged quality does nothing.
    apply (qualityParam, "Live");
    // dspLatency is the processor's own figure, getLatencySamples() the one the host is told. Both
    // have to follow the change of quality.
    EXPECT_EQ (p.dspLatency.load(), 0);
    EXPECT_EQ (p.getLatencySamples(), 0) << "told at once outside an Audio Unit";
    apply (qualityParam, "Insane");
    EXPECT_EQ (p.getLatencySamples(), 184);
}

// Every row of the application table: the engine setting a value turns into.
TEST (ParameterApplication, EveryRowOfTheConversionTable)
{
    Processor p;
    p.prepareToPlay (44100.0, 512);
    const auto& e = p.getEngine();
    // Taken once, before the first row, yet read after each push. Its fields therefore have to
    // refer to the engine's live values. The checks on detector.settings call internals (e) again
    // instead of going through d.
    const auto d = internals (e).detector;
    const double timeUnit = 1.151292546497023;
    // The same as 10 to the power of db / 20, so -6 dB gives about 0.501.
    const auto gainOf = [] (double db) { return std::exp (db * std::log (10.0) / 20.0); };
    // The value the parameter actually holds, which can differ slightly from the typed text after
    // passing through a float position. Checks against it can be exact, while checks against the
    // typed number need a tolerance.
    const auto value = [&p] (int index) { return p.getParam (index).getValue(); };

    struct Row
    {
        int index;
        const char* text;
        std::function<void()> check;
    };
    // The rows share one processor and build on each other, so their order matters. The knee of
    // 8.0 set first is still in force for the threshold and maxGRParam rows, and moving it would
    // break their checks.
    const Row rows[] = {
        { softKneeParam,
          "8.0",
          [&]
          {
              EXPECT_EQ (internals (e).kneeDb, 8.0);
              EXPECT_EQ (d.knee, 8.0);
          } },
        { thresholdParam,
          "-20.0",
          [&]
          {
              EXPECT_EQ (internals (e).thresholdDb, value (thresholdParam));
              EXPECT_NEAR (internals (e).thresholdDb, -20.0, 1.0e-5);
              // Uses the knee from the row before: a threshold of -20 with a knee of 8 starts to
              // bend at -28.
              EXPECT_EQ (d.kneeStart, internals (e).thresholdDb - 8.0);
          } },
        { peakCrestParam, "5.0", [&] { EXPECT_EQ (d.peakCrest, 5.0); } },
        { maxGRParam,
          "3.0",
          [&]
          {
              EXPECT_EQ (d.maxGainReduction, value (maxGRParam));
              // The knee used for the limit may not exceed the limit itself. With a knee of 8.0
              // and a limit of 3.0 it becomes 3.0, and the next row brings it down to 0.1.
              EXPECT_EQ (d.limitKnee, d.maxGainReduction) << "below the knee";
          } },
        { maxGRParam, "0.1", [&] { EXPECT_NEAR (d.limitKnee, 0.1, 1.0e-12); } },
        { maxGROnParam, "On", [&] { EXPECT_TRUE (d.maxGainReductionOn); } },
        { ratioParam,
          "1.1",
          [&]
          {
              EXPECT_NEAR (internals (e).slope, 1.0 / 1.1, 1.0e-7);
              // The slope less one is the change in gain for each dB above the threshold: 1 / 1.1
              // is about 0.909, which leaves about -0.091.
              EXPECT_EQ (d.gainSlope, internals (e).slope - 1.0);
          } },
        { ratioParam,
          "3.0",
          [&]
          {
              // Above a ratio of 2 the second formula applies: 1.4 / 3 - 0.2 is about 0.267, not
              // the 0.333 of a plain 1 / ratio. The ratio itself is still stored unchanged.
              EXPECT_NEAR (internals (e).slope, 1.4 / 3.0 - 0.2, 1.0e-7);
              EXPECT_EQ (internals (e).ratio, 3.0);
          } },
        { attackParam, "10.0", [&] { EXPECT_DOUBLE_EQ (d.attackTime, value (attackParam) / timeUnit); } },
        { releasePeakParam,
          "500.0",
          [&] { EXPECT_DOUBLE_EQ (d.releasePeakTime, value (releasePeakParam) / timeUnit); } },
        { releaseRMSParam, "700.0", [&] { EXPECT_DOUBLE_EQ (d.releaseRmsTime, value (releaseRMSParam) / timeUnit); } },
        { inertiaParam, "Inv Inertia", [&] { EXPECT_EQ (d.inertiaMode, 2); } },
        { makeUpParam, "-6.0", [&] { EXPECT_NEAR (internals (e).makeupGain, gainOf (-6.0), 1.0e-9); } },
        { dryMixParam, "-6.0", [&] { EXPECT_NEAR (internals (e).dryMixGain, gainOf (-6.0), 1.0e-9); } },
        { dryWetParam, "30.0", [&] { EXPECT_NEAR (internals (e).dryWet, 0.7, 1.0e-6) << "dry proportion"; } },
        { dryMixModeParam, "Dry Wet", [&] { EXPECT_EQ (internals (e).dryMixMode, 1); } },
        { outGainParam, "-6.0", [&] { EXPECT_NEAR (internals (e).outGain, gainOf (-6.0), 1.0e-9); } },
        { keyHPFrequencyParam,
          "123.4",
          [&] {
              // The expected value takes the same detour through float. 123.4 has no exact binary
              // form, so without the casts the two doubles would differ in their last digits and
              // the exact comparison would fail.
              EXPECT_EQ (internals (e).detector.settings.keyHighPassFrequency,
                         (double) (float) value (keyHPFrequencyParam));
          } },
        { keyHPSlopeParam, "Flat", [&] { EXPECT_EQ (internals (e).detector.settings.keyHighPassSlopeGain, 1.0); } },
        { keyHPSlopeParam,
          "12.0",
          [&] { EXPECT_NEAR (internals (e).detector.settings.keyHighPassSlopeGain, gainOf (12.0), 1.0e-9); } },
        { keyStereoDiffParam,
          "25",
          [&] { EXPECT_NEAR (internals (e).detector.settings.keyStereoDiff, 0.25, 1.0e-6); } },
        { keyStereoLinkParam, "Advanced", [&] { EXPECT_TRUE (d.stereoLinkAdvanced); } },
        { keyStereoBalanceParam,
          "-50.0",
          [&]
          {
              // Halfway to the left, the right key channel is at half gain and the left one stays
              // at exactly 1.0.
              EXPECT_EQ (internals (e).detector.settings.keyBalanceLeft, 1.0);
              EXPECT_NEAR (internals (e).detector.settings.keyBalanceRight, 0.5, 1.0e-6);
          } },
        { keyStereoBalanceParam,
          "50.0",
          [&]
          {
              EXPECT_NEAR (internals (e).detector.settings.keyBalanceLeft, 0.5, 1.0e-6);
              EXPECT_EQ (internals (e).detector.settings.keyBalanceRight, 1.0);
          } },
        { fdrActiveParam, "On", [&] { EXPECT_TRUE (internals (e).fdrActive); } },
        { fdrTypeParam, "Bell A", [&] { EXPECT_EQ (internals (e).fdrType, 2); } },
        { fdrFrequencyParam, "800", [&] { EXPECT_EQ (internals (e).fdrFrequency, value (fdrFrequencyParam)); } },
        { fdrAmountParam, "-50", [&] { EXPECT_NEAR (internals (e).fdrAmount, -0.5, 1.0e-12); } },
        { yingParam, "On", [&] { EXPECT_TRUE (d.yinActive); } },
        { yangParam, "On", [&] { EXPECT_TRUE (d.yangActive); } },
        { deltaParam, "On", [&] { EXPECT_TRUE (internals (e).delta); } },
        { modeParam, "Right", [&] { EXPECT_EQ (p.getChannelMode(), 5); } },
        { sidechainModeParam, "EXT SC", [&] { EXPECT_TRUE (internals (e).externalKey); } },
        { qualityParam,
          "Eco",
          [&]
          {
              EXPECT_EQ (internals (e).quality, 0);
              // Twice the 44100 Hz given to prepareToPlay. The Live row below has to come back to
              // the plain host rate.
              EXPECT_EQ (internals (e).processingRate, 88200.0);
          } },
        { qualityParam,
          "Live",
          [&]
          {
              EXPECT_EQ (internals (e).quality, 3);
              EXPECT_EQ (internals (e).processingRate, 44100.0);
          } },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (testing::Message() << p.getParam (r.index).getId() << " = " << r.text);
        setText (p, r.index, r.text);
        {
            // In a block of its own, so the lock is released before the checks run.
            const juce::ScopedLock sl (p.getCallbackLock());
            p.pushChangedParametersToDsp();
        }
        // Confirms that this push really took the parameter, so the check that follows does not
        // read a setting left over from an earlier row.
        EXPECT_FALSE (p.getParam (r.index).hasChangeFlags (Parameter::changedForDsp));
        r.check();
    }
}

} // namespace
