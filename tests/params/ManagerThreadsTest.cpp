// Concurrency of the preset and history manager: the editor's operations on the
// message thread against the host's program and state calls on another thread.
// Meant to run under ThreadSanitizer as well (scripts/test --tsan).

#include "HistoryFixtures.h"

#include <cmath>
#include <random>
#include <thread>

using namespace HistoryParams;

namespace
{
// The member temp is constructed before the constructor body runs and destroyed after the
// destructor body. Both cache releases therefore happen while the temporary data folder still
// exists.
struct ManagerThreads : ::testing::Test
{
    ManagerThreads() { ConfigStore::releaseCache(); }
    ~ManagerThreads() override { ConfigStore::releaseCache(); }

    std::unique_ptr<PresetHistoryManager> makeManager()
    {
        return std::make_unique<PresetHistoryManager> (makeHistoryParams());
    }

    TempDataFolder temp;
};

// Takes the manager's lock for the whole check, so the history counts, the current index and the
// parameter values are read as one consistent state. Both tests call it after their threads are
// joined.
void expectSaneState (PresetHistoryManager& m)
{
    const juce::ScopedLock sl (m.getLock());
    auto& pm = m.getParamManager();
    const auto& h = m.getHistory();

    // Undoable and redoable steps share one limit, which is one less than the capacity: a capacity
    // of 10 would allow 9 of them together.
    EXPECT_LE (h.numUndoable() + h.numRedoable(), h.getCapacity() - 1);
    EXPECT_TRUE (pm.isValidSlot (pm.currentIndex));

    for (int i = 0; i < pm.size(); ++i)
    {
        const auto& p = pm.getParam (i);
        EXPECT_TRUE (std::isfinite (p.getValue())) << i;
        EXPECT_GE (p.getValue(), p.getMinimum()) << i;
        EXPECT_LE (p.getValue(), p.getMaximum()) << i;
    }
}
} // namespace

TEST_F (ManagerThreads, UndoAndRedoWhileTheHostSelectsProgramsAndSetsState)
{
    auto m = makeManager();
    // The new preset must land in slot 18, which the host thread's draws from -2 to 40 can reach.
    // ASSERT stops the test here, before any thread is running that would have to be joined.
    ASSERT_EQ (m->createUserPreset ("Saved"), 18);

    // Filled once before the threads start and afterwards used by the host thread alone, so it
    // needs no lock of its own.
    juce::XmlElement state ("VNXBrevastoCE");
    m->setParameterNormalised (gain, 0.25f);
    m->writeCurrentState (state);

    constexpr int rounds = 1500;
    std::atomic<bool> running { true };

    std::thread editor (
        [&]
        {
            // A fixed seed repeats the same sequence of operations on each run of a build. Only
            // the interleaving with the other threads varies.
            std::mt19937 rng (1);
            // Both bounds are inclusive, hence numParams - 1. Twelve values are drawn, so
            // operations with two case labels, such as undo, come up twice as often as redo.
            std::uniform_int_distribution<int> op (0, 11), param (0, numParams - 1);
            std::uniform_real_distribution<float> position (0.0f, 1.0f);

            for (int n = 0; n < rounds; ++n)
            {
                switch (op (rng))
                {
                    case 0:
                    case 1:
                        m->setParameterNormalised (param (rng), position (rng));
                        break;
                    case 2:
                    {
                        const auto i = param (rng);
                        m->beginGesture (i);
                        m->setParameterNormalised (i, position (rng));
                        m->endGesture (i);
                        break;
                    }
                    case 3:
                    case 4:
                        m->undo();
                        break;
                    case 5:
                        m->redo();
                        break;
                    case 6:
                        m->getUndoDescription();
                        m->getRedoDescription();
                        break;
                    case 7:
                        (n & 1) ? m->selectStateA() : m->selectStateB();
                        break;
                    case 8:
                        (n & 1) ? m->copyAToB() : m->copyBToA();
                        break;
                    case 9:
                        // The index is fetched in one call and used in another, so the host may
                        // have switched presets in between and the rename can meet an outdated
                        // index. n % 7 gives only "Name 0" to "Name 6", so names also repeat.
                        m->renamePreset (m->getCurrentPresetIndex(), "Name " + juce::String (n % 7));
                        break;
                    case 10:
                        m->selectNextPreset();
                        break;
                    default:
                        m->consumeHistoryChanged();
                        m->consumePresetChanged();
                        break;
                }
            }
        });

    std::thread host (
        [&]
        {
            std::mt19937 rng (2);
            // The range deliberately goes below zero and well past slot 18, so selecting a preset
            // and asking for its name also meet numbers without a preset.
            std::uniform_int_distribution<int> op (0, 5), slot (-2, 40);

            for (int n = 0; n < rounds; ++n)
            {
                switch (op (rng))
                {
                    case 0:
                    case 1:
                        m->selectPreset (slot (rng));
                        break;
                    case 2:
                        m->applyStateElement (state);
                        break;
                    case 3:
                    {
                        // A fresh element for each call keeps the shared state element unchanged
                        // for later rounds.
                        juce::XmlElement e ("VNXBrevastoCE");
                        m->writeCurrentState (e);
                        break;
                    }
                    case 4:
                        m->getPresetName (slot (rng));
                        break;
                    default:
                        // Of the 1500 rounds 30 are multiples of 50, and about one in six of those
                        // draws this case, so the full restore runs only around five times.
                        if (n % 50 == 0)
                            m->restoreConstructedState();
                        else
                            m->presetNameExists ("Saved", true);
                        break;
                }
            }
        });

    // The editor's periodic update reads the polled flags and values without the lock.
    std::thread poller (
        [&]
        {
            while (running)
            {
                (void) m->abEqual.load();
                (void) m->presetModified.load();
                (void) m->historyChanged.load();
                (void) m->getParamManager().namesChanged.load();

                for (int i = 0; i < numParams; ++i)
                    (void) m->getParamManager().getParam (i).getValue();

                std::this_thread::yield();
            }
        });

    // The poller keeps running until both workers are done, so it overlaps all of their
    // operations. The flag must be cleared before poller.join(), or that join would wait forever.
    editor.join();
    host.join();
    running = false;
    poller.join();

    expectSaneState (*m);

    // What is left undoes and redoes cleanly.
    int undone = 0;
    while (m->undo())
        ++undone;
    int redone = 0;
    while (m->redo())
        ++redone;
    EXPECT_EQ (undone, redone);
    expectSaneState (*m);
}

// Two instances share the settings file: preset files operations and settings
// writes from both, each under its own manager lock and the shared file locks.
TEST_F (ManagerThreads, TwoInstancesWorkOnTheSettingsFileAtOnce)
{
    auto first = makeManager();
    auto second = makeManager();
    // Twelve rounds run each of the four cases three times. The last round, n = 11, takes the
    // default case, so the final config value is 11.
    constexpr int rounds = 12;

    // The seed keeps the two instances apart: preset names such as "P1-0" and "P2-0", and the
    // config keys "key1" and "key2".
    const auto work = [rounds] (PresetHistoryManager& m, int seed)
    {
        for (int n = 0; n < rounds; ++n)
        {
            // The value differs from round to round and stays in the normalised range: the largest
            // is 0.05 * (11 + 2) = 0.65.
            m.setParameterNormalised (gain, 0.05f * (float) (n + seed));

            switch (n % 4)
            {
                case 0:
                    m.createUserPreset ("P" + juce::String (seed) + "-" + juce::String (n));
                    break;
                case 1:
                    m.saveCurrentPreset();
                    break;
                case 2:
                    m.revertCurrentPreset();
                    m.undo();
                    break;
                default:
                    m.setConfigValue ("test", "key" + juce::String (seed), juce::String (n));
                    break;
            }

            // Runs after the switch, so in the last round the deletion follows the final config
            // write and must not lose it.
            if (n == rounds - 1)
                m.deleteCurrentUserPreset();
        }
    };

    std::thread a ([&] { work (*first, 1); });
    std::thread b ([&] { work (*second, 2); });
    a.join();
    b.join();

    expectSaneState (*first);
    expectSaneState (*second);

    // Both keys are read through the first instance although the second wrote "key2". This fails
    // if one instance's write drops the other's value or if the first keeps serving outdated
    // settings.
    juce::String value;
    EXPECT_TRUE (first->getConfigValue ("test", "key1", {}, value));
    EXPECT_EQ (value, juce::String (rounds - 1));
    EXPECT_TRUE (first->getConfigValue ("test", "key2", {}, value));
    EXPECT_EQ (value, juce::String (rounds - 1));

    // Whatever both wrote, the file still reads as a settings document with presets.
    auto doc = juce::XmlDocument::parse (temp.file (ConfigStore::productSettingsFileName));
    ASSERT_NE (doc, nullptr);
    // Each instance creates three presets and deletes at most one, so the presets element must
    // still be there.
    EXPECT_NE (doc->getChildByName ("presets"), nullptr);
}
