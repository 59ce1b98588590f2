/*
 * Live instances share one locked registry, and these tests pin down how an instance gets, changes
 * and keeps its name there. A FakeInstance joins on construction and leaves on destruction, so the
 * lifetime of a local variable decides which numbers are free. After that a name changes through
 * setInstanceName or, once, from the host's take or track. The registry outlives a single test, so
 * SetUp demands that it starts empty. Two tests also read names on a second thread while instances
 * are made or renamed.
 */
#include "FakeReaper.h"

#include "processor/InstanceNames.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace
{
// Stands for a processor: named and registered on construction, gone from
// the registry on destruction.
struct FakeInstance : InstanceNameHolder
{
    explicit FakeInstance (std::function<void()> lastGone = {}) : whenLastGone (std::move (lastGone))
    {
        joinLiveRegistry();
    }

    // Leaving happens here because whenLastGone is still alive in this body; by the time the base
    // destructor runs, the member is already destroyed.
    ~FakeInstance() override { leaveLiveRegistry (whenLastGone); }

    std::function<void()> whenLastGone;
};

juce::String numbered (int n) { return juce::String ("VNX Brevasto CE (") + juce::String (n) + ")"; }

struct InstanceNames : ::testing::Test
{
    void SetUp() override
    {
        // The expected numbers count from 1, so an instance left over from another test would
        // shift them.
        const juce::ScopedLock sl (liveProcessorRegistryLock());
        ASSERT_TRUE (liveProcessorRegistry().empty());
    }
};
} // namespace

TEST_F (InstanceNames, NewInstancesTakeTheSmallestFreeNumber)
{
    auto a = std::make_unique<FakeInstance>();
    auto b = std::make_unique<FakeInstance>();
    auto c = std::make_unique<FakeInstance>();
    EXPECT_EQ (a->getInstanceName(), numbered (1));
    EXPECT_EQ (b->getInstanceName(), numbered (2));
    EXPECT_EQ (c->getInstanceName(), numbered (3));
    EXPECT_TRUE (b->hasDefaultInstanceName());

    // Frees 2 while 1 and 3 stay held, so the next instance must fill the gap and not become 4.
    b.reset();
    FakeInstance d;
    EXPECT_EQ (d.getInstanceName(), numbered (2));

    // Declared last, so the lock is released before d, c and a leave the registry.
    const juce::ScopedLock sl (liveProcessorRegistryLock());
    EXPECT_EQ (liveProcessorRegistry().size(), 3u);
}

TEST_F (InstanceNames, RenamingRules)
{
    FakeInstance self, other;

    struct Case
    {
        const char* name;
        const char* otherName;
        const char* ask;
        // Null means the request is refused and the previous name stays.
        const char* expected;
        bool expectDefault;
    };
    // In the third case "Drums 12" is taken, so its trailing number is dropped and the first free
    // number is added to "Drums". Without a number set off by a space there is nothing to count on
    // from, and the request is refused.
    const Case cases[] = {
        { "free name stored as typed", "Drums", "Lead Vox", "Lead Vox", false },
        { "empty name is a name too", "Drums", "", "", false },
        { "taken name ending in a number", "Drums 12", "Drums 12", "Drums (1)", false },
        { "taken name without a number", "Drums", "Drums", nullptr, true },
        { "taken number without a space", "Drums12", "Drums12", nullptr, true },
        { "case matters", "drums", "Drums", "Drums", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // An empty name with true brings back the default name, so each case starts from a known
        // state. With false, as in the second case, the empty text itself becomes the name.
        self.setInstanceName ({}, true);
        const auto before = self.getInstanceName();
        ASSERT_TRUE (self.hasDefaultInstanceName());

        other.setInstanceName (c.otherName, false);
        ASSERT_EQ (other.getInstanceName(), c.otherName);

        self.setInstanceName (c.ask, false);
        EXPECT_EQ (self.getInstanceName(), c.expected != nullptr ? juce::String (c.expected) : before);
        EXPECT_EQ (self.hasDefaultInstanceName(), c.expectDefault);
    }

    // Asking for its own name keeps it; the instance itself does not count.
    self.setInstanceName ("Bass 2", false);
    // If the instance counted itself as a holder, this second call would turn the name into "Bass
    // (1)".
    self.setInstanceName ("Bass 2", false);
    EXPECT_EQ (self.getInstanceName(), "Bass 2");

    // "Bass 2" taken and "Bass (1)" taken too: the next free number.
    other.setInstanceName ("Bass (1)", false);
    FakeInstance third;
    third.setInstanceName ("Bass 2", false);
    EXPECT_EQ (third.getInstanceName(), "Bass (2)");

    // The rename dialog's check.
    EXPECT_TRUE (isInstanceNameTaken ("Bass 2"));
    // The second argument is left out of the search; self is the holder here, so the name counts
    // as free for it.
    EXPECT_FALSE (isInstanceNameTaken ("Bass 2", &self));
    EXPECT_FALSE (isInstanceNameTaken ("Nobody"));
}

TEST_F (InstanceNames, AllNumbersTakenLeavesTheNameAsItWas)
{
    std::vector<std::unique_ptr<FakeInstance>> holders;

    // Each holder is renamed before the next one is made, so the default number 1 is free again
    // every time, and late gets it below.
    for (int n = 1; n <= 999; ++n)
    {
        holders.push_back (std::make_unique<FakeInstance>());
        holders.back()->setInstanceName ("X (" + juce::String (n) + ")", false);
    }

    FakeInstance late;
    // With "X (1)" to "X (999)" all held, the search gives up instead of going on to 1000.
    late.setInstanceName ("X", true);
    EXPECT_EQ (late.getInstanceName(), numbered (1));
    EXPECT_TRUE (late.hasDefaultInstanceName());

    // Index 499 holds n = 500, since n starts at 1.
    holders[499].reset();
    late.setInstanceName ("X", true);
    EXPECT_EQ (late.getInstanceName(), "X (500)");
    EXPECT_FALSE (late.hasDefaultInstanceName());
}

TEST_F (InstanceNames, InstancesMadeOnManyThreadsGetDistinctNames)
{
    constexpr int numThreads = 8, perThread = 25;
    // Each thread fills its own list, so the lists need no lock. They also keep the instances
    // alive, so that no number is freed and used again before the names are compared.
    std::vector<std::unique_ptr<FakeInstance>> made[numThreads];
    std::vector<std::thread> threads;
    std::atomic<bool> stop { false };

    // A reader walks the registry meanwhile, as the editor's quality menu does.
    std::thread reader (
        [&]
        {
            while (! stop)
            {
                // Held for the whole walk, because other threads add entries meanwhile. The prefix
                // check also shows that an entry is already named when a reader can first see it.
                const juce::ScopedLock sl (liveProcessorRegistryLock());
                for (auto* h : liveProcessorRegistry())
                    EXPECT_TRUE (h->getInstanceName().startsWith ("VNX Brevasto CE ("));
            }
        });

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back (
            [&made, t]
            {
                for (int i = 0; i < perThread; ++i)
                    made[t].push_back (std::make_unique<FakeInstance>());
            });

    for (auto& t : threads)
        t.join();

    // Stopped after the makers are joined, so the reader runs until the last instance is
    // registered.
    stop = true;
    reader.join();

    std::set<juce::String> names;
    for (auto& list : made)
        for (auto& h : list)
            names.insert (h->getInstanceName());

    // The set drops duplicates, so it reaches 8 * 25 = 200 if all names differ. Finding number 200
    // as well fits a run from 1 to 200 without gaps.
    EXPECT_EQ (names.size(), (size_t) (numThreads * perThread));
    EXPECT_EQ (names.count (numbered (numThreads * perThread)), 1u);
}

TEST_F (InstanceNames, OnlyTheLastInstanceToLeaveRunsTheCleanUp)
{
    int cleanUps = 0;
    auto count = [&cleanUps]
    {
        // The leaving instance must already be out of the registry when the callback runs.
        EXPECT_TRUE (liveProcessorRegistry().empty());
        ++cleanUps;
    };

    auto a = std::make_unique<FakeInstance> (count);
    auto b = std::make_unique<FakeInstance> (count);
    a.reset();
    EXPECT_EQ (cleanUps, 0);
    b.reset();
    EXPECT_EQ (cleanUps, 1);

    // A later instance starts a new round.
    auto c = std::make_unique<FakeInstance> (count);
    EXPECT_EQ (c->getInstanceName(), numbered (1));
    c.reset();
    EXPECT_EQ (cleanUps, 2);
}

TEST_F (InstanceNames, NameFromReaperTakeOrTrackOnlyOnce)
{
    resetFakeReaper();
    ReaperFunctionTable table;
    FakeReaperHost reaperHost;
    FakeHostContext context (&reaperHost);
    // Declared after the fake host, so it goes first and can still give back its reference.
    ReaperContextOwner owner (table);
    owner.setHostContext (&context);
    ASSERT_NE (owner.get(), nullptr);

    // Numbers follow the order of declaration: onTake is 1 and outsideReaper is 4.
    FakeInstance onTake, onTrack, userNamed, outsideReaper;

    // No context, or no host name: nothing changes.
    outsideReaper.refreshInstanceNameFromHost (nullptr);
    EXPECT_TRUE (outsideReaper.hasDefaultInstanceName());
    onTake.refreshInstanceNameFromHost (owner.get());
    EXPECT_EQ (onTake.getInstanceName(), numbered (1));

    fakeReaper.takeName = "Lead";
    onTake.refreshInstanceNameFromHost (owner.get());
    // The number belongs to the whole text: "Lead" is new, so it starts at 1, and "Bass" further
    // down starts at 1 too.
    EXPECT_EQ (onTake.getInstanceName(), "VNX Brevasto CE \"Lead\" (1)");
    EXPECT_FALSE (onTake.hasDefaultInstanceName());

    // Named once: a later refresh keeps the name even when the take is renamed.
    fakeReaper.takeName = "Solo";
    onTake.refreshInstanceNameFromHost (owner.get());
    EXPECT_EQ (onTake.getInstanceName(), "VNX Brevasto CE \"Lead\" (1)");

    fakeReaper.takeName.clear();
    fakeReaper.trackName = "Bass";
    onTrack.refreshInstanceNameFromHost (owner.get());
    EXPECT_EQ (onTrack.getInstanceName(), "VNX Brevasto CE \"Bass\" (1)");

    userNamed.setInstanceName ("Mine", false);
    userNamed.refreshInstanceNameFromHost (owner.get());
    EXPECT_EQ (userNamed.getInstanceName(), "Mine");
}

TEST_F (InstanceNames, NameReadsStayWholeWhileRenaming)
{
    FakeInstance instance;
    std::atomic<bool> stop { false };
    std::atomic<int> bad { 0 };

    std::thread reader (
        [&]
        {
            while (! stop)
            {
                const auto n = instance.getInstanceName();
                // The default name is allowed because the reader may run before the first rename.
                // A mix of the 17-character and the 4-character name would match none of the
                // three.
                if (n != "Alpha Alpha Alpha" && n != "Beta" && ! n.startsWith ("VNX Brevasto CE"))
                    ++bad;
            }
        });

    for (int i = 0; i < 2000; ++i)
        instance.setInstanceName ((i % 2) == 0 ? "Alpha Alpha Alpha" : "Beta", false);

    stop = true;
    reader.join();
    EXPECT_EQ (bad, 0);
}
