// The base processor as the host sees it: parameter wrappers, bypass, buses,
// AAX ids, the meter parameter, settings read at construction, instance names.
#include "plugin/PluginTestSupport.h"

#include <atomic>
#include <thread>

namespace
{
using namespace plugintest;
using namespace ParameterTable;

// The host addresses parameters by position, so the index in the host's list has to equal the
// table index. ASSERT on the size guards the loop below, which reads params up to numParameters.
// The null meter pointer belongs to the same rule: this build registers no meter parameter that
// would add an entry to the list.
TEST (HostParameters, OneWrapperPerParameterInTableOrderWithTheBypassLast)
{
    Processor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), numParameters);
    EXPECT_EQ (p.gainReductionMeter, nullptr);

    for (int i = 0; i < numParameters; ++i)
    {
        EXPECT_EQ (params[i], p.hostParameters[(size_t) i]);
        EXPECT_EQ (params[i]->getName (3), p.getParam (i).getName()) << "the length limit is not applied";
    }
    EXPECT_EQ (p.getBypassParameter(), params[MasterBypass]);
    EXPECT_TRUE (p.metaParameterIndices.empty());
}

TEST (HostParameters, StepsTextsAndValueStrings)
{
    Processor p;
    // A bypass has to look like a two-step switch to the host. Its strings are compared with the
    // parameter's own texts for 0 and 1, so a changed wording in the table does not break this
    // test.
    auto* bypass = p.hostParameters[MasterBypass];
    EXPECT_TRUE (bypass->isDiscrete());
    EXPECT_TRUE (bypass->isBoolean());
    EXPECT_EQ (bypass->getNumSteps(), 2);
    juce::StringArray bypassTexts;
    bypassTexts.add (p.getParam (MasterBypass).getTextForValue (0));
    bypassTexts.add (p.getParam (MasterBypass).getTextForValue (1));
    EXPECT_EQ (bypass->getAllValueStrings(), bypassTexts);

    auto* mode = p.hostParameters[modeParam];
    EXPECT_TRUE (mode->isDiscrete());
    EXPECT_FALSE (mode->isBoolean());
    // The order matters as much as the words: a string's place in the list is the choice it stands
    // for. The conversion test relies on the same order, where "Right", the last of the six,
    // becomes channel mode 5.
    EXPECT_EQ (mode->getAllValueStrings(), juce::StringArray ("Mono", "Stereo", "Sum", "Diff", "Left", "Right"));

    auto* threshold = p.hostParameters[thresholdParam];
    EXPECT_FALSE (threshold->isDiscrete());
    // This is the step count JUCE uses for a continuous parameter. It goes together with
    // isDiscrete() being false and with an empty list of value strings.
    EXPECT_EQ (threshold->getNumSteps(), 0x7fffffff);
    EXPECT_TRUE (threshold->getAllValueStrings().isEmpty());
    EXPECT_TRUE (threshold->isOrientationInverted());
    EXPECT_EQ (threshold->getLabel(), "dB");

    // A text that does not parse gives the current position, never a value outside 0..1.
    for (const char* text : { "not a number", "", "nan", "inf dB", "1e400" })
        EXPECT_EQ (threshold->getValueForText (text), threshold->getValue()) << text;
    // Unlike the texts above, -1e30 is a finite number, so it parses and is then clamped to the
    // range. The threshold is inverted, so its lowest value sits at position 1.0 and not at 0.0.
    EXPECT_EQ (threshold->getValueForText ("-1e30"), 1.0f) << "the range end of an inverted parameter";
    // A round trip from text to position and back. Comparing the resulting text instead of the
    // position keeps float rounding out of the check, while the lower bound shows that the parser
    // delivered a real position.
    const float position = threshold->getValueForText ("-25.0");
    EXPECT_GE (position, 0.0f);
    EXPECT_EQ (threshold->getText (position, 2), "-25.0") << "the length limit is not applied";
}

TEST (HostParameters, HostChangesReachTheParameterForTheDspAndTheEditorOnly)
{
    Processor p;
    auto& own = p.getParam (ratioParam);
    // Clears flags that are already set, so the ones seen below can come from setValue alone.
    own.consumeChangeFlags (Parameter::allConsumers);

    p.hostParameters[ratioParam]->setValue (0.8f);
    EXPECT_FLOAT_EQ (own.getNormalised(), 0.8f);
    EXPECT_TRUE (own.hasChangeFlags (Parameter::changedForDsp));
    EXPECT_TRUE (own.hasChangeFlags (Parameter::changedForEditor));
    // The new value came from the host, so nothing is marked to be sent back to it. With this flag
    // set, a host move would be echoed as if the plug-in had made it.
    EXPECT_FALSE (own.hasChangeFlags (Parameter::changedForHost));
    EXPECT_FLOAT_EQ (p.hostParameters[ratioParam]->getValue(), 0.8f);
}

// The host writes from the audio thread while the editor writes from the
// message thread: each round ends with the position and value of one write,
// and the host, the engine and the saved state all read that write.
TEST (HostParameters, TwoWritersLeaveTheirPairWhole)
{
    Processor p;
    p.prepareToPlay (44100.0, 64);
    const auto& engine = p.getEngine();
    auto& own = p.getParam (thresholdParam);
    auto* host = p.hostParameters[thresholdParam];
    const float positions[] = { 0.2f, 0.8f };
    // The expected values come from the parameter's own toReal, the conversion for these same two
    // positions. That is what allows the exact comparisons in the loop instead of a tolerance.
    const double values[] = { own.toReal (positions[0]), own.toReal (positions[1]) };
    // If both positions mapped to one value, a position from one write paired with the value of
    // the other could not be told from a whole pair.
    ASSERT_NE (values[0], values[1]);

    std::atomic<int> ready { 0 };
    // A small start barrier: each thread counts itself in and yields until the other has arrived,
    // so that the two writes overlap as often as possible. The counter has to go back to 0 before
    // each round's threads are created, or the second round would pass straight through.
    const auto startTogether = [&ready]
    {
        ready.fetch_add (1);
        while (ready.load() < 2)
            std::this_thread::yield();
    };

    for (int round = 0; round < 3000; ++round)
    {
        // Starts each round from a position that neither thread writes. If both writes got lost,
        // 0.5 would remain and the position check below would fail.
        own.setNormalised (true, Parameter::allConsumers, 0.5f);
        ready = 0;
        std::thread audio (
            [&]
            {
                startTogether();
                host->setValue (positions[0]);
            });
        std::thread message (
            [&]
            {
                startTogether();
                own.setNormalised (true, Parameter::allConsumers, positions[1]);
            });
        // Both threads are joined before the first ASSERT in the round. A failing ASSERT returns
        // from the test, and destroying a std::thread that is still joinable terminates the
        // program.
        audio.join();
        message.join();

        const float position = own.getNormalised();
        // Picks the write that won, judged by the position. Any position other than 0.2 gives k =
        // 1, so the next line still has to confirm it: a leftover 0.5 is compared with 0.8 and
        // fails. After that, k fixes the value, the host reading and the saved text that must
        // belong to it.
        const int k = position == positions[0] ? 0 : 1;
        ASSERT_EQ (position, positions[k]) << "round " << round;
        ASSERT_EQ (own.getValue(), values[k]) << "round " << round;
        ASSERT_EQ (host->getValue(), positions[k]) << "round " << round;

        {
            // The push writes into the engine, so it runs with the callback lock held. The
            // threshold is the one parameter that changes in a round, so a single push reaches it
            // even with the small budget of a 64-frame block.
            const juce::ScopedLock sl (p.getCallbackLock());
            p.pushChangedParametersToDsp();
        }
        ASSERT_EQ (engine.settings().thresholdDb, own.getValue()) << "round " << round;

        juce::XmlElement state ("VNXBrevastoCE");
        p.getPresetManager().writeCurrentState (state);
        ASSERT_EQ (state.getStringAttribute (own.getId()), own.getTextForValue (values[k])) << "round " << round;
    }
}

TEST (HostParameters, HostBypassParameterDelaysLikeTheBypassedBlockCall)
{
    Processor p;
    p.prepareToPlay (44100.0, 512);
    p.getBypassParameter()->setValue (1.0f);

    // Four channels because the declared input buses are a stereo main pair and a stereo side
    // chain.
    juce::AudioBuffer<float> audio (4, 512);
    audio.clear();
    audio.setSample (0, 10, 0.5f);
    run (p, audio, 512);
    EXPECT_TRUE (p.hostBypassed.load());
    // The bypassed signal must be delayed by the latency and otherwise unchanged: the impulse at
    // sample 10 returns at sample 194 with its full 0.5. The 512-sample block is long enough to
    // hold both positions.
    EXPECT_FLOAT_EQ (audio.getSample (0, 10 + 184), 0.5f);
}

TEST (BusLayouts, SupportedLayouts)
{
    Processor p;
    struct Case
    {
        Set in, out, sidechain;
        bool withSidechainBus, supported;
    };
    // The rows together describe the rule: main input and output must match and be mono or stereo,
    // and an enabled side chain may not be wider than the main bus. Mono beside stereo passes,
    // stereo beside mono does not. The fourth row has no second input bus at all, which is a
    // different case from a bus that is present but disabled.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), Set::disabled(), true, true },
        { Set::stereo(), Set::stereo(), Set::mono(), true, true },
        { Set::stereo(), Set::stereo(), Set::stereo(), true, true },
        { Set::stereo(), Set::stereo(), {}, false, true },
        { Set::mono(), Set::mono(), Set::mono(), true, true },
        { Set::mono(), Set::mono(), Set::disabled(), true, true },
        { Set::mono(), Set::mono(), Set::stereo(), true, false },
        { Set::mono(), Set::stereo(), Set::disabled(), true, false },
        { Set::stereo(), Set::mono(), Set::disabled(), true, false },
        { Set::createLCR(), Set::createLCR(), Set::disabled(), true, false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        if (c.withSidechainBus)
            layout.inputBuses.add (c.sidechain);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " / " << c.out.getDescription() << " / " << c.sidechain.getDescription();
    }

    // A layout without input buses has to be refused without reading a first bus that is not
    // there.
    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add (Set::stereo());
    EXPECT_FALSE (p.isBusesLayoutSupported (noInput));

    // Declared buses: all stereo and enabled, the side chain included.
    EXPECT_EQ (p.getBus (true, 1)->getName(), "Sidechain");
    EXPECT_TRUE (p.getBus (true, 1)->isEnabled());
    EXPECT_EQ (p.getTotalNumInputChannels(), 4);
}

TEST (BusLayouts, ASidechainThatIsOffTakesAnyArrangement)
{
    // VST3 hosts pass an arrangement for every bus, a switched-off one included (JUCE's host its
    // last enabled one): while the side chain is off it does not matter, the main rules do.
    Processor p;
    // The precondition for the table below: isBusesLayoutSupported takes the processor's current
    // side chain state into account, not just the layout it is given.
    ASSERT_TRUE (p.setBusesLayout (makeLayout (Set::stereo(), Set::disabled())));
    struct Case
    {
        Set in, out, sidechain;
        bool supported;
    };
    // The first row, a mono main bus with a stereo side chain, is refused in SupportedLayouts,
    // where the side chain is on. Here it passes. The last three rows fail because of their main
    // buses, whatever the side chain says.
    const Case cases[] = {
        { Set::mono(), Set::mono(), Set::stereo(), true },
        { Set::mono(), Set::mono(), Set::create5point1(), true },
        { Set::stereo(), Set::stereo(), Set::createLCR(), true },
        { Set::mono(), Set::stereo(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), Set::mono(), false },
        { Set::createLCR(), Set::createLCR(), Set::mono(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.inputBuses.add (c.sidechain);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " / " << c.out.getDescription() << " / " << c.sidechain.getDescription();
    }

    // What the VST3 client does with it: the main buses change, the side chain stays off.
    ASSERT_TRUE (p.setBusesLayoutWithoutEnabling (makeLayout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (p.getBus (true, 1)->isEnabled());
    EXPECT_EQ (p.getTotalNumInputChannels(), 1);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 1);

    // Switching it on takes the arrangement as given: stereo beside a mono main bus is refused.
    EXPECT_FALSE (p.setBusesLayout (makeLayout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (p.getBus (true, 1)->isEnabled());
    EXPECT_TRUE (p.setBusesLayout (makeLayout (Set::mono(), Set::mono())));
    EXPECT_TRUE (p.getBus (true, 1)->isEnabled());

    // An enabled side chain is judged by its arrangement.
    EXPECT_FALSE (p.isBusesLayoutSupported (makeLayout (Set::mono(), Set::stereo())));
}

TEST (BusLayouts, AaxPluginIds)
{
    Processor p;
    struct Case
    {
        int in, out;
        bool audioSuite;
        juce::int32 id;
    };
    // Hosts identify an AAX plug-in by these ids, so a changed value makes it a different plug-in
    // to them. The two rows with one channel in and out differ in the AudioSuite flag alone and
    // must give different ids. The 2 to 1 and 4 to 2 rows have ids too, although the bus rules do
    // not support them as main layouts.
    const Case cases[] = { { 2, 2, false, 0x6A636162 },
                           { 1, 1, true, 0x6A796163 },
                           { 2, 1, false, 0x6A636160 },
                           { 4, 2, false, 0x6A636161 },
                           { 1, 1, false, 0x6A636163 } };

    for (const auto& c : cases)
        EXPECT_EQ (p.getAAXPluginIDForMainBusConfig (
                       Set::discreteChannels (c.in), Set::discreteChannels (c.out), c.audioSuite),
                   c.id)
            << c.in << " in, " << c.out << " out";
}

TEST (MeterParameter, CarriesItsValueAndCategory)
{
    NormalizedMeter meter (juce::AudioProcessorParameter::compressorLimiterGainReductionMeter);
    EXPECT_EQ (meter.getValue(), 0.0f);
    meter.setValue (0.5f);
    EXPECT_EQ (meter.getValue(), 0.5f);
    EXPECT_EQ (meter.getCategory(), juce::AudioProcessorParameter::compressorLimiterGainReductionMeter);
    // The meter is an output and does not read text. At this point its value is 0.5, so the 0.0
    // shows that neither the text nor the current value is returned.
    EXPECT_EQ (meter.getValueForText ("0.7"), 0.0f);
    EXPECT_TRUE (meter.getName (10).isEmpty());
    EXPECT_EQ (meter.getDefaultValue(), 0.0f);
}

TEST (BaseProcessor, AlwaysHighestQualityIsExactlyYes)
{
    // Declared before the processors, so it is destroyed after them and covers their whole
    // lifetime.
    const ScopedDataFolder dataFolder;
    struct Case
    {
        const char* stored;
        bool expected;
        const char* afterwards;
    };
    // The match is exact and case-sensitive: "Yes" and "1" both count as off, yet stay in the file
    // as they were written.
    const Case cases[] = {
        { "yes", true, "yes" }, { "Yes", false, "Yes" }, { "1", false, "1" }, { "no", false, "no" }, { "", false, "no" }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        {
            // The setting is read when a processor is constructed. The writer therefore stores it
            // in a scope of its own and is gone before the processor under test is built.
            Processor writer;
            ASSERT_TRUE (writer.getPresetManager().setConfigValue ("rendering", "always_highest_quality", c.stored));
        }
        Processor p;
        EXPECT_EQ (p.alwaysHighestQuality.load(), c.expected);
        juce::String value;
        ASSERT_TRUE (p.getPresetManager().getConfigValue ("rendering", "always_highest_quality", {}, value));
        EXPECT_EQ (value, c.afterwards);
        p.getPresetManager().setConfigValue ("rendering", "always_highest_quality", "no");
    }
}

TEST (BaseProcessor, GlobalSettingsAndOnLoadKeysAreWritten)
{
    const ScopedDataFolder dataFolder;
    Processor first;
    Processor second;
    Processor third;
    // Later instances read exactly the id the first one wrote.
    const int id = first.getGlobalSettings().getParam (6).getIntValue();
    EXPECT_EQ (second.getGlobalSettings().getParam (6).getIntValue(), id);
    EXPECT_EQ (third.getGlobalSettings().getParam (6).getIntValue(), id);
    EXPECT_TRUE (first.getGlobalSettings().file.existsAsFile());
    EXPECT_EQ (first.getGlobalSettings().getParam (0).getId(), "sliderMode");

    juce::String value;
    // The test stores none of these keys itself, so finding them shows that they were written
    // while the processors were set up.
    EXPECT_TRUE (first.getPresetManager().getConfigValue ("on_load", "AAX_useLegacyPluginID", {}, value));
    EXPECT_TRUE (first.getPresetManager().getConfigValue ("on_load", "AAX_stepped_force_old_behavior", {}, value));
    EXPECT_TRUE (first.getPresetManager().getConfigValue ("snap", "ratioParam", {}, value)) << "snap lists offered";
}

TEST (BaseProcessor, InstancesGetTheFirstFreeName)
{
    // Held by pointer so that one instance can be destroyed in the middle of the test. With "(1)"
    // free and "(2)" still taken, the next processor fills the gap instead of becoming "(3)". The
    // numbers assume that no other instance is alive in the process.
    auto a = std::make_unique<Processor>();
    auto b = std::make_unique<Processor>();
    EXPECT_EQ (a->getInstanceName(), "VNX Brevasto CE (1)");
    EXPECT_EQ (b->getInstanceName(), "VNX Brevasto CE (2)");
    a.reset();
    Processor c;
    EXPECT_EQ (c.getInstanceName(), "VNX Brevasto CE (1)");
}

TEST (BaseProcessor, HostStateRoundTripAndUnreadableState)
{
    Processor p;
    setText (p, thresholdParam, "-21.0");
    juce::MemoryBlock state;
    p.getStateInformation (state);
    // Must hold before the next line, which reads four bytes from the start of the block.
    ASSERT_GT (state.getSize(), 9u);
    // Read as a little-endian number, this is the byte sequence 56 43 32 21, the characters
    // "VC2!". The junk below starts with the same four, so it passes for a state by its marker and
    // fails on its missing content.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (state.getData()), 0x21324356u);

    setText (p, thresholdParam, "-5.0");
    p.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (p.getParam (thresholdParam).getText(), "-21.0");

    // Too short: back to the stored presets, slot 0 current.
    const char junk[] = "VC2!";
    p.setStateInformation (junk, 4);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getNumPrograms(), 38);
}

TEST (ProductConstruction, BuiltInSnapListsUnlessTheSettingsFileHoldsOne)
{
    const ScopedDataFolder dataFolder;
    struct Row
    {
        int index;
        const char* list;
    };
    const char* const release = "10.0,12.0,15.0,18.0,20.0,25.0,30.0,35.0,40.0,50.0,60.0,80.0,100.0,150.0,180.0,"
                                "200.0,250.0,300.0,400.0,500.0,600.0,800.0,1000.0,1500.0,2000.0";
    const char* const levels = "-60.0,-50.0,-40.0,-30.0,-25.0,-20.0,-16.0,-12.0,-10.0,-9.0,-8.0,-7.0,-6.0,-5.0,"
                               "-4.0,-3.5,-3.0,-2.5,-2.0,-1.5,-1.0,-0.5,0.0";
    const Row rows[] = {
        { thresholdParam, ":::1.0" },
        { peakCrestParam, ":::0.5" },
        { softKneeParam, ":::1.0" },
        { maxGRParam, ":::1.0" },
        { ratioParam, "1.1,1.2,1.3,1.4,1.5,1.7,2.0,2.5,3.0,4.0,5.0,7.0" },
        { attackParam,
          "0.02,0.01,0.02,0.05,0.1,0.5,1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0,10.0,12.0,15.0,18.0,20.0,25.0,"
          "30.0,35.0,40.0,50.0,60.0,80.0,100.0,150.0,180.0,200.0,250.0" },
        { releasePeakParam, release },
        { releaseRMSParam, release },
        { makeUpParam,
          "-60.0,-50.0,-40.0,-30.0,-25.0,-20.0,-16.0,-12.0,-10.0,-9.0,-8.0,-7.0,-6.0,-5.0,-4.0,-3.5,"
          "-3.0,-2.5,-2.0,-1.5,-1.0,-0.5,0.0,1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0,9.0,10.0,11.0,12.0,13.0,"
          "14.0,15.0,16.0,17.0,18.0" },
        { dryMixParam, levels },
        { dryWetParam, ":0:100:2.0" },
        { outGainParam, ":::1.0" },
        { keyHPFrequencyParam, "25.0,40.0,80.0,100.0,120.0,150.0,180.0,200.0,250.0,300.0,400.0,500.0" },
        { keyHPSlopeParam, "1.0,2.0,3.0,4.0,5.0,6.0,9.0,12.0,18.0,24.0" },
        { keyStereoDiffParam, ":0.0:100.0:5.0" },
        { keyStereoBalanceParam, ":-100.0:100.0:5.0" },
        { fdrFrequencyParam, "50,85,165,250,421,717,1220,2079,3500,6000" },
        { fdrAmountParam, ":-100.0:100.0:5.0" },
    };

    // A separate parameter list that serves to parse the expected texts. Both sides go through
    // setSnapList, so the test compares parsed snap values and does not depend on how a number is
    // written.
    auto reference = createParameterList();
    // Returns a copy, because a lambda with a deduced return type drops references. The result
    // therefore stays valid when a later call gives the same reference parameter another list. The
    // check inside also catches a row whose text does not parse.
    const auto expectedFor = [&reference] (int index, const char* list)
    {
        auto& r = reference->getParam (index);
        EXPECT_TRUE (r.setSnapList (list)) << list;
        return r.getSnapValues();
    };

    {
        // Scoped so that the first processor is gone before the second one is built and reads the
        // edited file.
        Processor first;
        for (const auto& r : rows)
        {
            const auto id = first.getParam (r.index).getId();
            SCOPED_TRACE (id);
            EXPECT_EQ (first.getParam (r.index).getSnapValues(), expectedFor (r.index, r.list));
            juce::String stored;
            EXPECT_TRUE (first.getPresetManager().getConfigValue ("snap", id, {}, stored)) << "offered in the file";
        }
        // The user edits one list in the file.
        first.getPresetManager().setConfigValue ("snap", "ratioParam", "1.5,3.0");
    }

    Processor second;
    EXPECT_EQ (second.getParam (ratioParam).getSnapValues(), expectedFor (ratioParam, "1.5,3.0"));
    // rows[5] is the attack row, so a row inserted above it has to move this index. The attack
    // list was not edited and must still be the built-in one, which shows that one edited key does
    // not disturb the others.
    EXPECT_EQ (second.getParam (attackParam).getSnapValues(), expectedFor (attackParam, rows[5].list));
    juce::String stored;
    ASSERT_TRUE (second.getPresetManager().getConfigValue ("snap", "ratioParam", {}, stored));
    EXPECT_EQ (stored, "1.5,3.0") << "not overwritten";
}

} // namespace
