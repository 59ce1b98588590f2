// The tick thread with the live-editor registry, several editors, and editors
// opened and closed while an audio thread processes.

#include "editor/EditorTestSupport.h"

#include <algorithm>

using edtest::TestEditor;

namespace
{
using Processor = VantrellLabsBrevastoCEAudioProcessor;

bool isLive (VantrellLabsEditor* e)
{
    const juce::ScopedLock sl (liveEditorRegistryLock);
    return liveEditorRegistry.count (e) != 0;
}

/** Blocks on an audio thread under the callback lock, as a plug-in wrapper runs them. */
class AudioThread
{
public:
    explicit AudioThread (Processor& p) : processor (p)
    {
        processor.prepareToPlay (44100.0, 256);
        thread = std::thread (
            [this]
            {
                juce::AudioBuffer<float> buffer (4, 256);
                juce::MidiBuffer midi;
                while (! stop)
                {
                    buffer.clear();
                    const juce::ScopedLock sl (processor.getCallbackLock());
                    processor.processBlock (buffer, midi);
                    ++blocks;
                }
            });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    std::atomic<int> blocks { 0 };

private:
    Processor& processor;
    std::atomic<bool> stop { false };
    std::thread thread;
};
} // namespace

class EditorThreads : public edtest::EditorFixture
{
};

TEST_F (EditorThreads, ExtraWaitWithinOneMillisecondOfTheLastTick)
{
    using T = VantrellLabsEditor::TimerThread;
    EXPECT_TRUE (T::needsExtraWait (1000, 1000));
    EXPECT_TRUE (T::needsExtraWait (1001, 1000));
    EXPECT_FALSE (T::needsExtraWait (1002, 1000));
    EXPECT_FALSE (T::needsExtraWait (999, 1000));
    EXPECT_TRUE (T::needsExtraWait (0, 0xffffffffu));
}

TEST_F (EditorThreads, TickMessageForAGoneEditorOnlySignals)
{
    Processor p;
    auto editor = std::make_unique<TestEditor> (p);
    auto* raw = editor.get();

    VantrellLabsEditor::TimerThreadMessage live (raw);
    live.messageCallback();
    EXPECT_EQ (raw->ticksSeen.load(), 1);
    EXPECT_EQ (raw->ticksInProgress.load(), 0);
    EXPECT_TRUE (live.delivered.wait (0));

    editor.reset();
    EXPECT_FALSE (isLive (raw));

    VantrellLabsEditor::TimerThreadMessage late (raw);
    late.messageCallback();
    EXPECT_TRUE (late.delivered.wait (0));
}

TEST_F (EditorThreads, EditorClosedInsideItsOwnTick)
{
    struct SelfClosing : public VantrellLabsEditor
    {
        using VantrellLabsEditor::VantrellLabsEditor;
        void tick() override { delete this; }
    };

    Processor p;
    auto* closing = new SelfClosing (p);
    VantrellLabsEditor::TimerThreadMessage own (closing);
    own.messageCallback(); // returns instead of waiting for its own tick to end
    EXPECT_FALSE (isLive (closing));
    EXPECT_TRUE (own.delivered.wait (0));
}

TEST_F (EditorThreads, TwoEditorsTickIndependently)
{
    // A frozen counter: every post comes within a millisecond of the last
    // delivered tick, so each waits 2 ms more, and both editors keep ticking.
    EditorClock::setMillisecondCounter ([]() -> juce::uint32 { return 777000; });
    Processor p1, p2;
    auto first = std::make_unique<TestEditor> (p1);
    TestEditor second (p2);

    ASSERT_TRUE (pumpUntil ([&] { return first->ticksSeen >= 3 && second.ticksSeen >= 3; }));
    EXPECT_TRUE (isLive (first.get()));
    EXPECT_TRUE (isLive (&second));

    EXPECT_EQ (lastTickFireMs.load(), 777000u);

    first.reset();
    const int before = second.ticksSeen.load();
    ASSERT_TRUE (pumpUntil ([&] { return second.ticksSeen >= before + 3; }));
    EXPECT_EQ (second.curtain.getParentComponent(), nullptr);
}

TEST_F (EditorThreads, PostWithinAMillisecondOfTheLastTickWaitsTwoMore)
{
    // The counter is frozen at the last delivery, so every post of the watched
    // tick thread falls in the same millisecond as the other editor's tick. Its
    // last reading of the counter comes right before the extra wait and the
    // post: from there to the tick takes at least the 2 ms.
    static std::atomic<juce::Thread*> watched { nullptr };
    static std::atomic<double> watchedRead { 0.0 };
    EditorClock::setMillisecondCounter (
        []() -> juce::uint32
        {
            if (juce::Thread::getCurrentThread() == watched.load())
                watchedRead = juce::Time::getMillisecondCounterHiRes();
            return 5000;
        });

    writeSettings ({ { "refreshRate", "fps", "100" } });
    Processor p1, p2;
    TestEditor first (p1), second (p2);
    watched = &second.timerThread;

    // From the second delivery on both threads have stored the frozen value.
    ASSERT_TRUE (pumpUntil ([&] { return first.ticksSeen >= 2 && second.ticksSeen >= 2; }));
    juce::Array<double> gaps;
    second.onTick = [&] { gaps.add (juce::Time::getMillisecondCounterHiRes() - watchedRead.load()); };
    ASSERT_TRUE (pumpUntil ([&] { return gaps.size() >= 10; }));
    watched = nullptr;

    EXPECT_GE (*std::min_element (gaps.begin(), gaps.end()), 1.95);
    EXPECT_GE (first.ticksSeen.load(), 3);
}

TEST_F (EditorThreads, OpenCloseCyclesWhileAudioRuns)
{
    Processor p;
    AudioThread audio (p);

    for (int cycle = 0; cycle < 100; ++cycle)
    {
        auto editor = std::make_unique<TestEditor> (p);

        if (editorTestsHaveDisplay)
            editor->addToDesktop (0);

        editor->setVisible (true);
        pump (cycle % 10 == 0 ? 60 : 2);
        p.setParameterFromUi (cycle % p.getNumOwnParameters(), (float) (cycle % 7) / 7.0f);
    }

    const juce::ScopedLock sl (liveEditorRegistryLock);
    EXPECT_TRUE (liveEditorRegistry.empty());
    EXPECT_GT (audio.blocks.load(), 0);
}

TEST_F (EditorThreads, TwoEditorsOnScreenShareTheDefaultLook)
{
    Processor p1, p2;
    auto first = std::make_unique<TestEditor> (p1);
    auto second = std::make_unique<TestEditor> (p2);

    if (editorTestsHaveDisplay)
    {
        first->addToDesktop (0);
        second->addToDesktop (0);
        first->setVisible (true);
        second->setVisible (true);
        pump (100);
    }

    second.reset();
    EXPECT_NE (dynamic_cast<LookAndFeelOverlay*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    pump (10);
    EXPECT_NE (dynamic_cast<LookAndFeelOverlay*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    if (editorTestsHaveDisplay)
    {
        first->ticks (4);
        guitest::saveArtefact (guitest::snapshot (*first), "editorOnScreen100");
    }

    first.reset();
    EXPECT_EQ (dynamic_cast<LookAndFeelOverlay*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}
