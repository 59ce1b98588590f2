// The processor towards its editor and its host, in process: the editor-side
// parameter API, display values through the data interface (audio running and
// stopped), host state blobs (good and hostile), programs, instance names and
// the REAPER hooks.
#include "plugin/PluginTestSupport.h"
#include "plugin/StateBlobs.h"
#include "../processor/FakeReaper.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <set>
#include <thread>

#include <sys/stat.h>

namespace
{
using namespace plugintest;
using namespace ParameterTable;

// Everything the processor tells its listeners (the plug-in wrapper among them).
struct HostListener : juce::AudioProcessorListener
{
    // Pairs are kept in the order of arrival, so a test can check how many notices came, for which
    // parameter and with which normalised value.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.emplace_back (index, value);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++processorChanges; }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        begins.push_back (index);
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends.push_back (index); }

    // Plain containers without a lock: a callback may arrive on another thread, so a test may read
    // or clear them only once that thread has been joined.
    std::vector<std::pair<int, float>> changes;
    std::vector<int> begins, ends;
    int processorChanges = 0;
};

// Holds the processor's callback lock on a thread of its own until released.
class LockHolder
{
public:
    // The constructor returns only when the new thread owns the lock, so the code after it can
    // count on the lock being taken. The lock is captured by reference and must outlive the
    // holder.
    explicit LockHolder (const juce::CriticalSection& lock)
        : thread (
            [this, &lock]
            {
                const juce::ScopedLock sl (lock);
                held = true;
                // The scoped lock stays held through this polling loop and is given up when the
                // lambda ends, at most about a sleep period after the release flag is set.
                while (! release)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            })
    {
        while (! held)
            std::this_thread::yield();
    }

    void releaseLock()
    {
        // Joining means that the lock is free again when this returns. The joinable check lets the
        // destructor call it once more after an explicit release.
        release = true;
        if (thread.joinable())
            thread.join();
    }

    ~LockHolder() { releaseLock(); }

private:
    // Declared before the thread on purpose: members are initialised in this order, and the thread
    // uses both flags as soon as it starts. Swapping the two lines would let it touch flags that
    // do not exist yet.
    std::atomic<bool> held { false }, release { false };
    std::thread thread;
};

void runBlocks (Processor& p, int blocks = 4, float level = 0.0f)
{
    // One buffer serves as input and output, so it needs the larger of the two channel counts. Its
    // length is the whole run: the default of 4 blocks makes 2048 samples, processed 512 at a
    // time.
    juce::AudioBuffer<float> audio (juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()),
                                    512 * blocks);
    // JUCE leaves the memory of a new buffer uninitialised, so without this a run at level 0 would
    // feed in whatever was there instead of silence.
    audio.clear();
    if (level > 0.0f)
        fillSignal (audio, 44100.0, level);
    run (p, audio, 512);
}

// Stops at the first NaN or infinity. A buffer without channels or samples counts as finite.
bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (c, i)))
                return false;
    return true;
}

//==============================================================================
TEST (EditorParameterApi, SetFromUiRecordsTellsTheHostAndPushesWhenItCan)
{
    Processor p;
    p.prepareToPlay (44100.0, 512);
    HostListener host;
    p.addListener (&host);

    auto& ratio = p.getParam (ratioParam);
    // Drops the flags that construction and preparation may have left, so the ones checked below
    // come from the single call that follows.
    ratio.consumeChangeFlags (Parameter::allConsumers);
    p.setParameterFromUi (ratioParam, 0.7f);

    ASSERT_EQ (host.changes.size(), 1u);
    EXPECT_EQ (host.changes[0], std::make_pair ((int) ratioParam, 0.7f));
    EXPECT_FLOAT_EQ (ratio.getNormalised(), 0.7f);
    EXPECT_FALSE (ratio.hasChangeFlags (Parameter::changedForHost)) << "the host has been told";
    EXPECT_FALSE (ratio.hasChangeFlags (Parameter::changedForDsp)) << "pushed at once, the lock was free";
    EXPECT_TRUE (ratio.hasChangeFlags (Parameter::changedForEditor));
    EXPECT_TRUE (p.getPresetManager().canUndo());

    // A block is being processed: the change is recorded and told at once,
    // the engine gets it from the audio thread.
    auto& attack = p.getParam (attackParam);
    {
        // With the lock taken elsewhere the push to the engine has to be skipped, so the DSP flag
        // stays set, while the host count still goes from 1 to 2. The scope ends before the blocks
        // run, which then clear the flag.
        LockHolder block (p.getCallbackLock());
        p.setParameterFromUi (attackParam, 0.25f);
        EXPECT_EQ (host.changes.size(), 2u);
        EXPECT_TRUE (attack.hasChangeFlags (Parameter::changedForDsp));
    }
    runBlocks (p, 2);
    EXPECT_FALSE (attack.hasChangeFlags (Parameter::changedForDsp));

    // Out of range and not a number: nothing happens.
    p.setParameterFromUi (-1, 0.5f);
    // One past the last valid index, the nearest wrong value on the upper side as -1 is on the
    // lower.
    p.setParameterFromUi (numParameters, 0.5f);
    // NaN compares false with every number, so limiting to a range would not reliably stop it. The
    // unchanged count of 2 and the ratio still at 0.7 show that it is neither told nor stored.
    p.setParameterFromUi (ratioParam, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (host.changes.size(), 2u);
    EXPECT_FLOAT_EQ (ratio.getNormalised(), 0.7f);
    // The listener is declared after the processor and so is destroyed first. Without this call
    // the processor would be left with a pointer to a dead object.
    p.removeListener (&host);
}

TEST (EditorParameterApi, FlushTellsTheHostOfEveryPresetChangeOnce)
{
    Processor p;
    HostListener host;
    // Clears what construction left pending for the host, so that the flush below reports the
    // preset change and nothing older.
    for (int i = 0; i < numParameters; ++i)
        p.getParam (i).consumeChangeFlags (Parameter::changedForHost);
    p.addListener (&host);

    p.getPresetManager().selectPreset (3);
    p.flushMetaParameters();
    ASSERT_FALSE (host.changes.empty()) << "the preset changes parameters";

    std::set<int> told;
    for (auto& [index, value] : host.changes)
    {
        // Inserting into the set fails when the index is already there, which is how a second
        // notice for the same parameter shows up.
        EXPECT_TRUE (told.insert (index).second) << "told twice: " << index;
        EXPECT_EQ (value, p.getParam (index).getNormalised()) << index;
    }

    const auto count = host.changes.size();
    // The first flush consumed the host flags, so a second one with no change in between has to
    // leave the count as it was.
    p.flushMetaParameters();
    EXPECT_EQ (host.changes.size(), count) << "nothing pending any more";
    p.removeListener (&host);
}

TEST (EditorParameterApi, GesturesAndTheGeneralChangeNotice)
{
    Processor p;
    p.prepareToPlay (44100.0, 512);
    HostListener host;
    p.addListener (&host);

    p.beginParameterGesture (thresholdParam);
    p.endParameterGesture (thresholdParam);
    p.beginParameterGesture (numParameters); // no such parameter: ignored
    EXPECT_EQ (host.begins, std::vector<int> { (int) thresholdParam });
    EXPECT_EQ (host.ends, std::vector<int> { (int) thresholdParam });

    // Setting the text records the change but does not push it, which leaves a DSP flag for the
    // two calls below to act on.
    setText (p, makeUpParam, "3.0");
    {
        // The lock is released by this same thread at the end of the scope, so a call that waited
        // for it here would hang the test rather than fail it.
        LockHolder block (p.getCallbackLock());
        p.applyChangesAndNotifyHost(); // never waits for the lock
        EXPECT_TRUE (p.getParam (makeUpParam).hasChangeFlags (Parameter::changedForDsp));
    }
    p.applyChangesAndNotifyHost();
    EXPECT_FALSE (p.getParam (makeUpParam).hasChangeFlags (Parameter::changedForDsp));
    // Both calls notify the host, also the first one, which could not push anything to the engine.
    EXPECT_EQ (host.processorChanges, 2);
    p.removeListener (&host);
}

//==============================================================================
// Asks for ids, services the requests, and returns the replies (void for none).
std::vector<juce::var> ask (Processor& p, std::initializer_list<int> ids)
{
    // All requests are placed before the single service call, so one pass has to answer the whole
    // list.
    for (int d : ids)
        p.requestDisplayValue (d);
    p.serviceDisplayRequests();

    std::vector<juce::var> replies;
    for (int d : ids)
    {
        juce::var v;
        // Replies follow the order of the ids, not their values: for { 0, 1, 5, 6 } the answer to
        // id 5 is at position 2. A void entry means that there is nothing new, which is different
        // from a reply of false.
        replies.push_back (p.readReply (d, v) ? v : juce::var());
    }
    return replies;
}

TEST (DisplayValues, AnsweredOnTheEditorThreadWhileAudioIsStopped)
{
    Processor p;
    p.prepareToPlay (44100.0, 512);
    // Gives the meters a signal to measure. No block runs between this and the comparisons, so the
    // replies can be compared with the engine's meters for exact equality.
    runBlocks (p, 8, 0.5f);
    const auto& engine = p.getEngine();

    // The list is 0 to 9 in order, so here, unlike in most later calls, the position in the result
    // is also the id.
    auto r = ask (p, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 });
    EXPECT_TRUE (r[0].isBool() && (bool) r[0]) << "side chain connected";
    EXPECT_TRUE (r[1].isBool() && ! (bool) r[1]);
    EXPECT_TRUE (r[2].isBool() && ! (bool) r[2]);
    EXPECT_EQ ((double) r[3], engine.meters().loudnessRatio);
    EXPECT_EQ ((double) r[4], engine.meters().fdrGain);
    EXPECT_EQ ((double) r[5], engine.meters().peakGain) << "FDR off: unscaled";
    EXPECT_EQ ((double) r[6], engine.meters().rmsGain);
    EXPECT_EQ ((double) r[7], engine.meters().peakLevel);
    EXPECT_EQ ((double) r[8], engine.meters().rmsLevel);
    // Being answered must also clear the request. This covers the ids 0 to 8; the curve, id 9, is
    // checked separately below.
    for (int d = 0; d < 9; ++d)
        EXPECT_FALSE (p.isRequestPending (d)) << d;

    // The key-filter curve after preparation: 90 magnitudes from 10 Hz up.
    ASSERT_TRUE (r[9].isArray());
    ASSERT_EQ (r[9].size(), 90);
    for (int i : { 0, 45, 89 })
        EXPECT_DOUBLE_EQ ((double) r[9][i], engine.keyFilterMagnitudeAt (Processor::keyFilterFrequency (i))) << i;

    // Unchanged: nothing new, the slot keeps the curve; a control asks for it again.
    EXPECT_TRUE (ask (p, { 9 })[0].isVoid());
    // A void reply does not empty the slot: the curve delivered before can still be read from it.
    EXPECT_EQ (p.getReplySlot (9).size(), 90);
    EXPECT_FALSE (p.isRequestPending (9));
    // Control 0 makes the key-filter curve due again although no parameter has changed, so the
    // next request brings all 90 points.
    p.sendControl (0, {});
    EXPECT_EQ (ask (p, { 9 })[0].size(), 90);

    // The ratio curve: a key-filter change does not bring it, control 1 does.
    ask (p, { 10 });
    // The request just above has already taken the first ratio curve. Otherwise that curve would
    // still be due, and the void reply expected for id 10 below would say nothing about the key
    // filter.
    setText (p, keyHPFrequencyParam, "250");
    // Audio has to run here so that the new frequency reaches the engine before the curve is asked
    // for.
    runBlocks (p, 2);
    r = ask (p, { 9, 10 });
    EXPECT_EQ (r[0].size(), 90) << "after a key-filter change";
    EXPECT_TRUE (r[1].isVoid());
    p.sendControl (1, 0);
    r = ask (p, { 10 });
    ASSERT_EQ (r[0].size(), 123);
    // First, middle and last point of the 123. Each is computed afresh from the engine, with its
    // processing rate, so a curve shifted by one point would be noticed at the ends.
    for (int i : { 0, 60, 122 })
        EXPECT_DOUBLE_EQ ((double) r[0][i],
                          engine.fdrRatioAt (Processor::fdrFrequency (i), engine.processingSampleRate()))
            << i;

    // Ids outside 0..10 answer nothing.
    for (int id : { -1, 11, 1000 })
    {
        // A fresh value for each id, so that an answer left by the previous round cannot be
        // mistaken for this one's.
        DisplayValue v;
        p.getDisplayValue (id, v);
        EXPECT_TRUE (v.isNone()) << id;
        p.handleControl (id, 1); // does nothing
    }
}

TEST (DisplayValues, FrequencyGrids)
{
    EXPECT_EQ (Processor::keyFilterFrequency (0), 10.0);
    // The ends fit a grid of 40 steps per decade: the exponent is (40 + i) / 40, so index 89 gives
    // 129 / 40 = 3.225, about 1679 Hz.
    EXPECT_DOUBLE_EQ (Processor::keyFilterFrequency (89), std::pow (10.0, 129.0 / 40.0));
    // The same spacing with a higher start: the exponent is (52 + i) / 40, so the ends are 10^1.3,
    // about 20 Hz, and 10^4.35, about 22.4 kHz, at index 122.
    EXPECT_DOUBLE_EQ (Processor::fdrFrequency (0), std::pow (10.0, 52.0 / 40.0));
    EXPECT_DOUBLE_EQ (Processor::fdrFrequency (122), std::pow (10.0, 174.0 / 40.0));
    // An index just outside the grid gives 0 Hz, which no point of the grid can have, rather than
    // continuing the series.
    EXPECT_EQ (Processor::keyFilterFrequency (90), 0.0);
    EXPECT_EQ (Processor::fdrFrequency (-1), 0.0);
}

TEST (DisplayValues, FlagsFollowTheLayoutAndBypassAndFdrScalesTheMeters)
{
    Processor p;
    // A mono main bus with the side chain switched off, the opposite of the default layout in the
    // test above. It is set before preparation, and ids 0 and 1 swap their answers accordingly.
    ASSERT_TRUE (p.setBusesLayout (makeLayout (Set::mono(), Set::disabled())));
    setText (p, fdrActiveParam, "On");
    setText (p, fdrAmountParam, "80");
    p.prepareToPlay (44100.0, 512);
    runBlocks (p, 16, 0.8f);

    auto r = ask (p, { 0, 1, 5, 6 });
    EXPECT_FALSE ((bool) r[0]);
    EXPECT_TRUE ((bool) r[1]);
    const auto& engine = p.getEngine();
    ASSERT_TRUE (engine.meters().fdrActive);
    // With FDR active the two gain replies are multiplied by the normalisation: a gain of 0.5 with
    // a factor of 1.2 would be sent as 0.6. The reply to id 5 is at position 2 of this list.
    EXPECT_EQ ((double) r[2], engine.meters().peakGain * engine.meters().fdrNormalisation);
    EXPECT_EQ ((double) r[3], engine.meters().rmsGain * engine.meters().fdrNormalisation);

    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    audio.clear();
    // Id 2 is answered from the latest kind of block: it was false after normal processing in the
    // test above and turns true after a single bypassed block.
    p.processBlockBypassed (audio, midi);
    EXPECT_TRUE ((bool) ask (p, { 2 })[0]);
}

// The audio thread runs blocks under the callback lock as the plug-in wrapper
// does; the editor asks for values and sends controls meanwhile.
TEST (DisplayValues, EditorAndAudioThreadsMeetAtTheSyncPoints)
{
    Processor p;
    p.prepareToPlay (44100.0, 512);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (4, 512);
            juce::MidiBuffer midi;
            while (! stop)
            {
                // The signal is made before the lock is taken, so the lock is held for the
                // processing alone and there is a gap between blocks in which the editor thread
                // may get it.
                fillSignal (buffer, 44100.0, 0.5f, 0, 4, blocks * 0.1);
                const juce::ScopedLock sl (p.getCallbackLock());
                p.processBlock (buffer, midi);
                ++blocks;
            }
        });

    // Waits until audio is really running. Without this the first rounds could be answered as if
    // audio were stopped, which another test covers.
    while (blocks < 10)
        std::this_thread::yield();

    int curves = 0;
    // Goes on until both limits are reached, at least 200 rounds and at least 400 blocks, so
    // neither a fast editor thread nor a fast audio thread can cut the overlap short.
    for (int round = 0; round < 200 || blocks < 400; ++round)
    {
        if (round % 20 == 0)
        {
            p.sendControl (0, {});
            p.sendControl (1, {});
        }

        const auto start = std::chrono::steady_clock::now();
        const auto r = ask (p, { 0, 3, 5, 8, 9, 10 });
        // A generous limit: it shows that servicing comes back while blocks keep running, not how
        // fast it is.
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (1500));

        EXPECT_TRUE (r[0].isBool()) << round;
        for (int k : { 1, 2, 3 })
            EXPECT_TRUE (r[(size_t) k].isDouble() && std::isfinite ((double) r[(size_t) k])) << round;
        // Void is a correct answer too, because an unchanged curve is not sent again. When a curve
        // does come it must be complete.
        if (r[4].isArray())
        {
            EXPECT_EQ (r[4].size(), 90);
            ++curves;
        }
        if (r[5].isArray())
        {
            EXPECT_EQ (r[5].size(), 123);
        }

        // Whatever thread answered, no request may be left pending after the service call, and
        // that includes the ids that were not asked for.
        for (int d = 0; d < DataInterface::numDisplayIds; ++d)
            EXPECT_FALSE (p.isRequestPending (d)) << round << ", id " << d;
    }

    stop = true;
    audio.join();
    // Controls are sent in rounds 0, 20, 40 and so on up to 180, which makes ten within the first
    // 200 rounds, and each must bring one curve.
    EXPECT_GE (curves, 10) << "every control brings the curve again";
}

TEST (DisplayValues, LockHeldWithoutSyncPointsTimesOutAndTheEditorAnswers)
{
    Processor p;
    p.prepareToPlay (44100.0, 512);
    p.requestDisplayValue (3);

    std::thread holder;
    std::atomic<bool> held { false };
    holder = std::thread (
        [&]
        {
            // The lock is held for 60 ms without processing a block, so no audio thread comes by
            // to answer the request.
            const juce::ScopedLock sl (p.getCallbackLock());
            held = true;
            std::this_thread::sleep_for (std::chrono::milliseconds (60));
        });
    // If the service call came before the holder had the lock, it could answer at once and the
    // minimum time checked below would not be reached.
    while (! held)
        std::this_thread::yield();

    // The clock starts with the lock already held, so the 10 ms are time spent waiting for it.
    // There is no upper limit here; the reply read after the join shows that the wait ended with
    // an answer.
    const auto start = std::chrono::steady_clock::now();
    p.serviceDisplayRequests();
    EXPECT_GE (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (10));
    holder.join();

    juce::var v;
    EXPECT_TRUE (p.readReply (3, v));
    EXPECT_TRUE (v.isDouble());
}

//==============================================================================
juce::MemoryBlock stateOf (Processor& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    return state;
}

TEST (HostState, BlobFormat)
{
    Processor p;
    const auto blob = stateOf (p);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());
    // Nine bytes are the frame alone: four for the mark, four for the length and one closing zero.
    // More than nine means that there is text inside.
    ASSERT_GT (blob.getSize(), 9u);

    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    // The length is little-endian and counts the text only, so 1000 bytes of text make a blob of
    // 1009.
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ ((size_t) length, blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) length);
    EXPECT_TRUE (text.startsWith ("<?xml")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n")) << "one line";

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VNXBrevastoCE");
    EXPECT_EQ (xml->getNumChildElements(), 0) << "no logical child";
    for (int i = 0; i < numParameters; ++i)
    {
        const auto& own = p.getParam (i);
        const bool stored = (own.getFlags() & Parameter::notStored) == 0;
        // Compares in both directions: a stored parameter must have its attribute, and one marked
        // as not stored must not appear.
        EXPECT_EQ (xml->hasAttribute (own.getId()), stored) << own.getId();
        if (stored)
        {
            EXPECT_EQ (xml->getStringAttribute (own.getId()), own.getText()) << own.getId();
        }
    }
}

TEST (HostState, EveryStoredParameterComesBackInANewInstance)
{
    Processor saved;
    for (int i = 0; i < numParameters; ++i)
    {
        // A position away from the default, settled on its own text.
        auto& own = saved.getParam (i);
        // Spreads the positions over the range: index 0 gives 0.13, index 1 gives 0.42 and index
        // 4, from 1.29, gives 0.29.
        const float x = std::fmod (0.13f + 0.29f * (float) i, 1.0f);
        // The state holds texts, so the value is set from its own text first. What is saved is
        // then already rounded as displayed and can be compared as text after loading.
        setText (saved, i, own.getTextForNormalised (x));
    }
    const auto blob = stateOf (saved);

    Processor loaded;
    loaded.setStateInformation (blob.getData(), (int) blob.getSize());
    for (int i = 0; i < numParameters; ++i)
    {
        const auto& own = saved.getParam (i);
        // Either flag keeps a value from coming back: one leaves it out of the blob, the other
        // keeps loading from applying it. Such a parameter must be at its default in the new
        // instance.
        const bool recalled = (own.getFlags() & (Parameter::notStored | Parameter::notRecalled)) == 0;
        if (recalled)
            EXPECT_EQ (loaded.getParam (i).getText(), own.getText()) << own.getId();
        else
            EXPECT_EQ (loaded.getParam (i).getValue(), loaded.getParam (i).getDefault()) << own.getId();
    }
}

// Every parameter finite and inside its range, and the instance processes audio.
void expectWorkingInstance (Processor& p)
{
    // Checks the plain value and the normalised one separately, as either could leave its range
    // when loading goes wrong.
    for (int i = 0; i < numParameters; ++i)
    {
        const auto& own = p.getParam (i);
        EXPECT_TRUE (std::isfinite (own.getValue())) << own.getId();
        EXPECT_GE (own.getValue(), own.getMinimum()) << own.getId();
        EXPECT_LE (own.getValue(), own.getMaximum()) << own.getId();
        EXPECT_GE (own.getNormalised(), 0.0f) << own.getId();
        EXPECT_LE (own.getNormalised(), 1.0f) << own.getId();
    }

    juce::AudioBuffer<float> audio (4, 2048);
    audio.clear(); // the side-chain channels stay silent
    fillSignal (audio, 44100.0, 0.5f);
    run (p, audio, 512);
    EXPECT_TRUE (allFinite (audio));
}

TEST (HostState, HostileBlobsLeaveTheInstanceWorking)
{
    Processor reference;
    setText (reference, thresholdParam, "-30.0");
    // The good blob carries -30.0, while the instances below are set to -21.0 before loading. The
    // value found afterwards thus tells whether it came from the blob, was kept or went back to
    // the default.
    const auto good = stateOf (reference);
    const auto defaultThreshold = reference.getParam (thresholdParam).getDefault();

    for (const auto& c : hostileBlobs (good))
    {
        SCOPED_TRACE (c.what);
        Processor p;
        p.prepareToPlay (44100.0, 512);
        // Moves the instance away from program 0 first, so that going back to 0 after a refused
        // blob can be seen.
        p.setCurrentProgram (3);
        setText (p, thresholdParam, "-21.0");

        p.setStateInformation (c.blob.getData(), (int) c.blob.getSize());
        expectWorkingInstance (p);

        if (c.accepted)
        {
            // An accepted blob leaves the program number alone. The parameter values it brings are
            // checked in the next test.
            EXPECT_EQ (p.getCurrentProgram(), 3);
        }
        else
        {
            EXPECT_EQ (p.getCurrentProgram(), 0) << "back to the stored presets";
            EXPECT_EQ (p.getParam (thresholdParam).getValue(), defaultThreshold);
        }
    }

    // Null data as well.
    Processor p;
    p.setStateInformation (nullptr, 0);
    // A null pointer with a size other than zero: the size alone must not lead to a read.
    p.setStateInformation (nullptr, 100);
    expectWorkingInstance (p);
}

TEST (HostState, AcceptedDamagedBlobsReadValueByValue)
{
    Processor reference;
    setText (reference, thresholdParam, "-30.0");
    const auto good = stateOf (reference);

    for (const auto& c : hostileBlobs (good))
    {
        if (! c.accepted)
            continue;

        SCOPED_TRACE (c.what);
        Processor p;
        // These four values are the ones that the non-finite blobs must leave alone, so each is
        // set to a known text before loading.
        setText (p, thresholdParam, "-21.0");
        setText (p, ratioParam, "3.0");
        setText (p, attackParam, "5.0");
        setText (p, modeParam, "Sum");
        p.setStateInformation (c.blob.getData(), (int) c.blob.getSize());

        if (juce::String (c.what).startsWith ("non-finite"))
        {
            // Unreadable values keep theirs; huge ones end up at the range ends.
            EXPECT_EQ (p.getParam (thresholdParam).getText(), "-21.0");
            EXPECT_EQ (p.getParam (ratioParam).getText(), "3.0");
            EXPECT_EQ (p.getParam (attackParam).getText(), "5.0");
            EXPECT_EQ (p.getParam (modeParam).getText(), "Sum");
            EXPECT_EQ (p.getParam (makeUpParam).getValue(), p.getParam (makeUpParam).getMinimum());
            EXPECT_EQ (p.getParam (outGainParam).getValue(), p.getParam (outGainParam).getMaximum());
        }
        else
        {
            // The other accepted blobs are damaged elsewhere, and the threshold of the good state
            // must still get through.
            EXPECT_EQ (p.getParam (thresholdParam).getText(), "-30.0");
        }
    }
}

//==============================================================================
// A FIFO or a link to a device in the place of a settings file: loading the
// plug-in neither blocks nor reads without end; it starts from its defaults,
// and the special file is kept (at most moved aside by the first write).
TEST (HostState, SettingsFilesThatAreNoFilesDoNotHoldUpLoading)
{
    for (const char* name : { "global.conf", "VNX Brevasto CE.conf" })
    {
        for (const bool fifo : { true, false })
        {
            SCOPED_TRACE (juce::String (name) + (fifo ? ": FIFO" : ": link to /dev/zero"));
            // Set up anew for each of the four combinations and before the path is built, so that
            // the special file lies where the processor looks for its settings.
            const ScopedDataFolder dataFolder;
            const juce::File file (ParamList::makeDataPath (name));

            // Opening a FIFO for reading normally waits for a writer, and there is none; /dev/zero
            // delivers bytes without end. A loader that simply opened and read the file would hang
            // on either.
            if (fifo)
                ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
            else
                ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, true));

            {
                // The inner scope destroys the processor before the folder is searched, so
                // whatever it writes while closing has been written by then.
                Processor p;
                EXPECT_EQ (p.getParam (thresholdParam).getValue(), p.getParam (thresholdParam).getDefault());
            }

            // Still there, under its name or beside it.
            int special = 0;
            for (const auto& f : file.getParentDirectory().findChildFiles (
                     juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            {
                struct stat info;
                // Matching by the start of the name also finds a file moved aside with something
                // appended. lstat looks at the link itself, where stat would follow it and report
                // the device.
                if (f.getFileName().startsWith (name) && ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0
                    && (fifo ? S_ISFIFO (info.st_mode) : S_ISLNK (info.st_mode)))
                    ++special;
            }
            // Exactly one: none would mean that the special file was deleted or replaced by an
            // ordinary one.
            EXPECT_EQ (special, 1);
        }
    }
}

TEST (HostPrograms, ThirtyEightSlotsOnlyPresetsSelectable)
{
    const ScopedDataFolder dataFolder;
    Processor p;
    ASSERT_EQ (p.getNumPrograms(), 38);
    EXPECT_EQ (p.getProgramName (0), "Default");
    for (int i = 0; i < 38; ++i)
        EXPECT_TRUE (p.getProgramName (i).isNotEmpty()) << i;
    // The nearest wrong index on each side of 0 to 37, then far ones up to the limits of int,
    // where index arithmetic could overflow.
    for (int i : { -1, 38, 1000, INT_MIN, INT_MAX })
    {
        EXPECT_EQ (p.getProgramName (i), "N/A") << i;
        p.changeProgramName (i, "renamed");
    }

    HostListener host;
    p.addListener (&host);
    p.setCurrentProgram (5);
    p.removeListener (&host);
    EXPECT_EQ (p.getCurrentProgram(), 5);
    const auto presetFive = p.getParam (thresholdParam).getText();
    EXPECT_FALSE (host.changes.empty()) << "the host hears the preset's values";
    for (auto& [index, value] : host.changes)
        EXPECT_EQ (value, p.getParam (index).getNormalised());

    // An empty user slot or an index outside the list selects nothing, but
    // pending changes are still pushed.
    setText (p, makeUpParam, "2.0");
    // Slots 25 and 37 are inside the list but empty, the others are outside it. Program 5 must
    // stay selected after each.
    for (int i : { 25, 37, -1, 38, INT_MAX, INT_MIN })
    {
        p.setCurrentProgram (i);
        EXPECT_EQ (p.getCurrentProgram(), 5) << i;
    }
    // Setting the make-up text above left this flag pending, and no block has run since, so it was
    // the refused selections that pushed the change.
    EXPECT_FALSE (p.getParam (makeUpParam).hasChangeFlags (Parameter::changedForDsp));

    // A saved user preset can be selected and renamed like a factory one.
    setText (p, thresholdParam, "-44.0");
    const int slot = p.getPresetManager().createUserPreset ("Mine");
    // User presets start at slot 18, after the factory ones.
    ASSERT_GE (slot, 18);
    // Leaves the new preset first, so that the -44.0 found after coming back was recalled from the
    // slot and is not just the value set by hand.
    p.setCurrentProgram (5);
    EXPECT_EQ (p.getParam (thresholdParam).getText(), presetFive);
    p.setCurrentProgram (slot);
    EXPECT_EQ (p.getCurrentProgram(), slot);
    EXPECT_EQ (p.getParam (thresholdParam).getText(), "-44.0");
    EXPECT_EQ (p.getProgramName (slot), "Mine");
    p.changeProgramName (slot, "Renamed");
    EXPECT_EQ (p.getProgramName (slot), "Renamed");
}

// A host that selects a program and then loads a state before a block runs (Ardour 7 reopening a
// session): JUCE's VST3 wrapper keeps the program's values, told from the host's thread, for the
// host until the end of the next block, and drops the notices of the state load. Every such value
// the state changed is told again from the message thread once a block that began after the load
// has ended, and only then. Nothing more is told for a value the host already has: one told on the
// message thread (the wrapper passes it on at once) or two blocks before the load, or one the state
// does not change.
TEST (HostPrograms, AStateLoadTellsTheHostAgainWhatItChangedOfAProgramStillOnItsWay)
{
    const ScopedDataFolder dataFolder;
    enum class Program
    {
        none,
        onHostThread,
        onMessageThread
    };
    struct Case
    {
        const char* name;
        Program program;
        int blocksBeforeLoad;
        // With nullptr the state is the program's own, with a ratio of 7.0. With "2.0" it differs
        // from the program in the ratio alone.
        const char* savedRatio; // nullptr: the program's own values
        bool toldAgain;
    };
    const Case cases[] = {
        { "program from the host's thread, then a state with a change", Program::onHostThread, 0, "2.0", true },
        { "program from the host's thread, then its own state", Program::onHostThread, 0, nullptr, false },
        { "program from the host's thread, blocks, then a state", Program::onHostThread, 2, "2.0", false },
        { "program on the message thread, then a state", Program::onMessageThread, 0, "2.0", false },
        { "new instance, then a state", Program::none, 0, "2.0", false },
    };

    const auto limiterOf = [] (Processor& p)
    {
        // Searches by name, so the test does not depend on the slot. If the name is missing the
        // failure is recorded and 0 returned, which lets the caller go on.
        for (int i = 0; i < p.getNumPrograms(); ++i)
            if (p.getProgramName (i) == "Creative - Limiter")
                return i;
        ADD_FAILURE() << "no program Creative - Limiter";
        return 0;
    };
    // Runs the message loop for 60 ms on this thread, the message thread, so that calls posted to
    // it are carried out before the checks.
    const auto spinMessages = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (60); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryBlock state;
        {
            Processor saved;
            // The program comes before the ratio, because selecting it sets the ratio and would
            // overwrite the text.
            saved.setCurrentProgram (limiterOf (saved));
            if (c.savedRatio != nullptr)
                setText (saved, ratioParam, c.savedRatio);
            saved.getStateInformation (state);
        }

        Processor p;
        p.prepareToPlay (44100.0, 512);
        const int limiter = limiterOf (p);
        // Which thread makes the call is what matters here, not running at the same time: the join
        // ends it before anything else happens.
        if (c.program == Program::onHostThread)
            std::thread ([&] { p.setCurrentProgram (limiter); }).join();
        else if (c.program == Program::onMessageThread)
            p.setCurrentProgram (limiter);
        if (c.blocksBeforeLoad > 0)
            runBlocks (p, c.blocksBeforeLoad);

        // Added after the program was selected, so the notices of that selection are not recorded.
        HostListener host;
        p.addListener (&host);
        std::thread ([&] { p.setStateInformation (state.getData(), (int) state.getSize()); }).join();
        // Drops what the load told directly from its own thread. Whatever is recorded from here on
        // was told again later.
        host.changes.clear();

        spinMessages();
        EXPECT_TRUE (host.changes.empty()) << "told before a block";
        // The message loop runs after each block, so a notice posted at the end of one is
        // delivered before the next begins.
        for (int block = 0; block < 2; ++block)
        {
            runBlocks (p, 1);
            spinMessages();
        }
        std::vector<std::pair<int, float>> expected;
        // The saved state differs from the program in the ratio alone, so one pair is expected.
        // Comparing the whole list also catches extra parameters and repeats.
        if (c.toldAgain)
            expected.emplace_back ((int) ratioParam, p.getParam (ratioParam).getNormalised());
        EXPECT_EQ (host.changes, expected);
        EXPECT_EQ (p.getParam (ratioParam).getText(), c.savedRatio != nullptr ? c.savedRatio : "7.0");

        host.changes.clear();
        runBlocks (p, 2);
        spinMessages();
        EXPECT_TRUE (host.changes.empty()) << "told twice";
        p.removeListener (&host);
    }
}

//==============================================================================
TEST (InstanceNamesInProcess, UniqueAcrossInstancesAndRenaming)
{
    auto a = std::make_unique<Processor>();
    auto b = std::make_unique<Processor>();
    auto c = std::make_unique<Processor>();
    EXPECT_EQ (a->getInstanceName(), "VNX Brevasto CE (1)");
    EXPECT_EQ (b->getInstanceName(), "VNX Brevasto CE (2)");
    EXPECT_EQ (c->getInstanceName(), "VNX Brevasto CE (3)");
    // Destroying the second instance frees its number, and the next new instance takes the lowest
    // free one, 2, rather than 4.
    b.reset();
    auto d = std::make_unique<Processor>();
    EXPECT_EQ (d->getInstanceName(), "VNX Brevasto CE (2)");

    a->setInstanceName ("Drums 12", false);
    EXPECT_EQ (a->getInstanceName(), "Drums 12");
    EXPECT_FALSE (a->hasDefaultInstanceName());
    // The name is taken, so its trailing number is stripped and a free one is added in brackets:
    // "Drums 12" becomes "Drums (1)".
    c->setInstanceName ("Drums 12", false);
    EXPECT_EQ (c->getInstanceName(), "Drums (1)");
    // The plain "Drums" is still free, since names are compared as a whole, and so it is given
    // unchanged.
    d->setInstanceName ("Drums", false);
    EXPECT_EQ (d->getInstanceName(), "Drums");
    c->setInstanceName ("Drums", false);
    EXPECT_EQ (c->getInstanceName(), "Drums (1)") << "taken, no number to strip: unchanged";
    a->setInstanceName ("Drums 12", false);
    EXPECT_EQ (a->getInstanceName(), "Drums 12") << "its own name";

    // Saving and loading state keeps the names (no REAPER here).
    const auto blob = stateOf (*a);
    a->setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (a->getInstanceName(), "Drums 12");

    // Held while walking the list, because instances enter and leave the registry as they are
    // created and destroyed.
    const juce::ScopedLock sl (liveProcessorRegistryLock());
    std::set<juce::String> names;
    for (auto* holder : liveProcessorRegistry())
        EXPECT_TRUE (names.insert (holder->getInstanceName()).second) << holder->getInstanceName();
}

//==============================================================================
struct PositionAt : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        // A fixed time, so the test can recognise that the position read through the processor's
        // own play head came from this one.
        info.setTimeInSeconds (3.5);
        return info;
    }
};

TEST (ReaperHost, NamesFromTakeOrTrackAndTransportThroughTheVst3Hook)
{
    resetFakeReaper();
    fakeReaper.takeName = "Lead";
    // Both are declared outside the inner scope: the processors must be gone before the reference
    // count is read at the end.
    FakeReaperHost reaperHost;
    FakeHostContext context (&reaperHost);

    {
        Processor p;
        juce::AudioProcessor& base = p;
        auto* extensions = dynamic_cast<juce::VST3ClientExtensions*> (&base);
        ASSERT_NE (extensions, nullptr) << "the VST3 wrapper finds the hook by a cast";
        extensions->setIHostApplication (&context);
        EXPECT_EQ (p.getInstanceName(), "VNX Brevasto CE (1)") << "named at preparation or state calls";

        p.prepareToPlay (44100.0, 512);
        EXPECT_EQ (p.getInstanceName(), "VNX Brevasto CE \"Lead\" (1)");
        EXPECT_FALSE (p.hasDefaultInstanceName());
        // The take is renamed between two preparations to show that the second one does not look
        // up the name again.
        fakeReaper.takeName = "Other";
        p.prepareToPlay (44100.0, 512);
        EXPECT_EQ (p.getInstanceName(), "VNX Brevasto CE \"Lead\" (1)") << "named once";

        // A second instance on a track without a take, named at a state call.
        fakeReaper.hasTake = false;
        fakeReaper.trackName = "Bass";
        const int lookups = fakeReaper.lookups;
        Processor q;
        q.setIHostApplication (&context);
        EXPECT_EQ (fakeReaper.lookups.load(), lookups) << "the function table is loaded once";
        juce::MemoryBlock state;
        q.getStateInformation (state);
        // The number belongs to the name: "Bass" is new, so it starts at 1 again although the
        // first instance also has a 1.
        EXPECT_EQ (q.getInstanceName(), "VNX Brevasto CE \"Bass\" (1)");

        // The play head: one wrapper, the host's position, REAPER's transport.
        PositionAt host;
        base.setPlayHead (&host);
        auto* playHead = base.getPlayHead();
        // The processor puts its own play head between itself and the host's. The pointer stays
        // the same when the host sets another or null; what changes is whether a position comes
        // through.
        ASSERT_EQ (playHead, &p.getOwnPlayHead());
        base.setPlayHead (nullptr);
        EXPECT_EQ (base.getPlayHead(), playHead);
        EXPECT_FALSE (playHead->getPosition().hasValue());
        base.setPlayHead (&host);
        EXPECT_EQ (*playHead->getPosition()->getTimeInSeconds(), 3.5);

        ASSERT_TRUE (playHead->canControlTransport());
        playHead->transportPlay (true);
        playHead->transportPlay (false);
        playHead->transportRecord (true);
        playHead->transportRecord (false);
        playHead->transportRewind();
        p.getOwnPlayHead().transportSetPosition (12.5);
        // Stopping depends on what was started: ending play counts under stop, ending record under
        // surfaceStop, each once.
        EXPECT_EQ (fakeReaper.play, 1);
        EXPECT_EQ (fakeReaper.stop, 1);
        EXPECT_EQ (fakeReaper.record, 1);
        EXPECT_EQ (fakeReaper.surfaceStop, 1);
        EXPECT_EQ (fakeReaper.goStart, 1);
        EXPECT_EQ (fakeReaper.cursorTime, 12.5);
        EXPECT_TRUE (fakeReaper.moveView && fakeReaper.seekPlay);
    }
    // Back to the one reference the fake host starts with. An instance that kept its own would
    // leave a higher count.
    EXPECT_EQ (reaperHost.refs.load(), 1) << "each instance releases the interface it held";
}

TEST (ReaperHost, OtherHostsLeaveTheTransportAlone)
{
    resetFakeReaper();
    FakeHostContext notReaper (nullptr);
    Processor p;
    p.setIHostApplication (&notReaper);
    p.setIHostApplication (nullptr);
    // The VST2 hook checks the host first: this test program is no REAPER.
    p.handleVstHostCallbackAvailable (fakeReaperVst2Callback);
    // No function was looked up, so none of the three calls took this host for REAPER.
    EXPECT_EQ (fakeReaper.lookups.load(), 0);

    p.setPlayHead (nullptr);
    auto& playHead = p.getOwnPlayHead();
    EXPECT_FALSE (playHead.canControlTransport());
    playHead.transportPlay (true);
    playHead.transportRewind();
    playHead.transportSetPosition (1.0);
    // The transport calls must do nothing without REAPER's functions. The counts cannot be
    // negative, so a sum of 0 means that both are 0.
    EXPECT_EQ (fakeReaper.play + fakeReaper.goStart, 0);
    EXPECT_EQ (fakeReaper.cursorTime, -1.0);

    p.prepareToPlay (44100.0, 512);
    EXPECT_TRUE (p.hasDefaultInstanceName());
}

TEST (ReaperHost, VendorCallsAboutParameters)
{
    Processor p;
    // 0xbeef means that the call was handled and 0 that it was not. The index 999 is not a
    // parameter and must get 0 as well.
    EXPECT_EQ (p.handleVstManufacturerSpecific (8, modeParam, nullptr, 0.0f), 0xbeef);
    EXPECT_EQ (p.handleVstManufacturerSpecific (8, thresholdParam, nullptr, 0.0f), 0);
    EXPECT_EQ (p.handleVstManufacturerSpecific (8, 999, nullptr, 0.0f), 0);

    // The buffer is used both ways: it carries the display text in and is overwritten with the
    // normalised value, written with six decimals.
    char text[256] = "-25.0";
    EXPECT_EQ (p.handleVstManufacturerSpecific (27, thresholdParam, text, 0.0f), 0xbeef);
    EXPECT_STREQ (text, juce::String (p.getParam (thresholdParam).toNormalised (-25.0), 6).toRawUTF8());
    std::strcpy (text, "loud");
    // Text that is no number still counts as handled, but the answer in the buffer is an empty
    // string.
    EXPECT_EQ (p.handleVstManufacturerSpecific (27, thresholdParam, text, 0.0f), 0xbeef);
    EXPECT_STREQ (text, "");
    EXPECT_EQ (p.handleVstManufacturerSpecific (3, 0, nullptr, 0.0f), 0);
}

} // namespace
