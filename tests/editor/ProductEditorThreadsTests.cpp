// The product editor on a real processor with an audio thread and host
// automation (run again under ThreadSanitizer), and the message thread's CPU
// share with the editor on screen (printed, not asserted).

#include "editor/ProductEditorSupport.h"

#include <ctime>
#include <thread>

namespace juce
{
// The framework's own message pump step: sleeps in poll () while nothing is due.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

using namespace ParameterTable;
using Processor = VantrellLabsBrevastoCEAudioProcessor;

namespace
{
/** Blocks of a loud stereo sine on an audio thread under the callback lock, as a wrapper runs them. */
class SineAudioThread
{
public:
    explicit SineAudioThread (Processor& p) : processor (p)
    {
        processor.prepareToPlay (44100.0, 256);
        thread = std::thread (
            [this]
            {
                const int channels =
                    juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
                juce::AudioBuffer<float> buffer (channels, 256);
                juce::MidiBuffer midi;
                double phase = 0.0;

                while (! stop)
                {
                    for (int i = 0; i < 256; ++i)
                    {
                        const auto v = (float) (0.5 * std::sin (phase));
                        phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / 44100.0;
                        for (int c = 0; c < channels; ++c)
                            buffer.setSample (c, i, v);
                    }

                    {
                        const juce::ScopedLock sl (processor.getCallbackLock());
                        processor.processBlock (buffer, midi);
                    }

                    ++blocks;
                    // About real time, so the editor and the host thread get the lock too.
                    std::this_thread::sleep_for (std::chrono::milliseconds (5));
                }
            });
    }

    ~SineAudioThread()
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

/** A host thread that automates a few parameters at 100 updates a second. */
class AutomationThread
{
public:
    explicit AutomationThread (Processor& p) : processor (p)
    {
        thread = std::thread (
            [this]
            {
                const int automated[] = {
                    thresholdParam, makeUpParam, keyHPFrequencyParam, fdrAmountParam, bypassParam
                };
                auto& params = processor.getParameters();
                int step = 0;

                while (! stop)
                {
                    for (int index : automated)
                        if (index < params.size())
                            params[index]->setValueNotifyingHost ((float) ((step + index) % 10) / 10.0f * 0.2f);
                    ++step;
                    std::this_thread::sleep_for (std::chrono::milliseconds (10));
                }
            });
    }

    ~AutomationThread()
    {
        stop = true;
        thread.join();
    }

private:
    Processor& processor;
    std::atomic<bool> stop { false };
    std::thread thread;
};

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** Runs the message loop as a host does (sleeping while idle) for the time given. */
void runMessageLoopFor (int ms)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** Compression of about 10 dB for the loud sine. */
void compressHard (Processor& p)
{
    auto setReal = [&p] (int index, double value)
    { p.setParameterFromUi (index, p.getParam (index).toNormalised (value)); };
    setReal (thresholdParam, -23.0);
    setReal (ratioParam, 4.0);
}
} // namespace

class ProductEditorThreads : public edtest::EditorFixture
{
};

TEST_F (ProductEditorThreads, OpenedAndClosedWhileAudioAndAutomationRun)
{
    writeSettings ({ { "refreshRate", "fps", "100" } });
    Processor p;
    SineAudioThread audio (p);
    AutomationThread automation (p);

    for (int cycle = 0; cycle < 6; ++cycle)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
        ASSERT_NE (dynamic_cast<VantrellLabsBrevastoCEAudioProcessorEditor*> (editor.get()), nullptr);

        if (editorTestsHaveDisplay)
            editor->addToDesktop (0);

        editor->setVisible (true);
        pump (150);
    }

    const juce::ScopedLock sl (liveEditorRegistryLock);
    EXPECT_TRUE (liveEditorRegistry.empty());
    EXPECT_GT (audio.blocks.load(), 0);
}

TEST_F (ProductEditorThreads, TicksReadTheMeterWhileAudioRuns)
{
    writeSettings ({ { "refreshRate", "fps", "100" } });
    Processor p;
    compressHard (p);
    SineAudioThread audio (p);
    edtest::ProductEditor e (p);
    pump (600);

    EXPECT_GT (e.reductionMeterDisplay.meter.level, 3.0f);
}

//==============================================================================
class ProductEditorCpu : public edtest::EditorFixture
{
};

TEST_F (ProductEditorCpu, MessageThreadShareIsPrinted)
{
    if (! editorTestsHaveDisplay)
        GTEST_SKIP() << "needs an X display";

    struct Case
    {
        const char* scale;
        const char* fps;
        int seconds;
    };

    for (const Case& c : { Case { "1.0", "25", 10 }, Case { "1.5", "100", 4 } })
    {
        writeSettings ({ { "refreshRate", "fps", c.fps }, { "ui_scale", "scale", c.scale } });
        Processor p;
        compressHard (p);
        SineAudioThread audio (p);
        edtest::ProductEditor e (p);
        e.addToDesktop (0);
        e.setVisible (true);
        runMessageLoopFor (1500); // settle: curtain gone, first full paints

        const double cpu0 = threadCpuSeconds();
        const double wall0 = juce::Time::getMillisecondCounterHiRes();
        runMessageLoopFor (c.seconds * 1000);
        const double cpu = threadCpuSeconds() - cpu0;
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;

        std::printf ("[ cpu      ] message thread %.2f %% of one core at %s fps, scale %s, "
                     "gain reduction %.1f dB, over %.1f s\n",
                     100.0 * cpu / wall,
                     c.fps,
                     c.scale,
                     (double) e.reductionMeterDisplay.meter.level,
                     wall);
        EXPECT_GT (e.reductionMeterDisplay.meter.level, 3.0f);
    }
}
