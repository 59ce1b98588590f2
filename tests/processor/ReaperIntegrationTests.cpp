/*
 * Drives the REAPER link, the play head and the vendor calls against a fake REAPER that counts
 * what reaches it. A ReaperContextOwner gets its host from a VST3 context or a VST2 callback,
 * fills the function table it was given, and keeps a context if GetCursorPosition is found. The
 * play head sends transport calls through that owner but takes the position from the host's play
 * head, so either side can be absent. The list of offered functions must be set before the host is
 * handed over, because the lookup happens at that moment.
 */
#include "FakeReaper.h"

#include "params/ValueLaws.h"
#include "processor/VantrellLabsAudioPlayHead.h"
#include "processor/VstVendorCalls.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// Each test gets its own function table, so that "once per process" does
// not leak between tests.
struct ReaperFixture : ::testing::Test
{
    // The fake's counters and names are shared by all tests, so each test starts by clearing them.
    void SetUp() override { resetFakeReaper(); }

    ReaperFunctionTable table;
    FakeReaperHost reaperHost;
    // Hands out the fake REAPER; the context below has none to give and stands for another host.
    FakeHostContext reaperContext { &reaperHost };
    FakeHostContext otherHostContext { nullptr };
};

struct FakeHostPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSeconds (seconds);
        info.setIsPlaying (true);
        return info;
    }

    double seconds = 0.0;
};
} // namespace

TEST_F (ReaperFixture, NonReaperHostLeavesNoContextAndTransportDoesNothing)
{
    ReaperContextOwner owner (table);
    // Three ways to meet another host: no context at all, a context without REAPER, and a VST2
    // callback with the flag false.
    owner.setHostContext (nullptr);
    owner.setHostContext (&otherHostContext);
    owner.handleVstHostCallbackAvailable (fakeReaperVst2Callback, false);
    EXPECT_EQ (owner.get(), nullptr);
    EXPECT_FALSE (table.isLoaded());

    VantrellLabsAudioPlayHead playHead (owner);
    EXPECT_FALSE (playHead.canControlTransport());
    playHead.transportPlay (true);
    playHead.transportRecord (true);
    playHead.transportRewind();
    playHead.transportSetPosition (3.0);
    EXPECT_EQ (fakeReaper.play + fakeReaper.record + fakeReaper.goStart, 0);
    // -1 is the value after a reset, so the cursor was never set.
    EXPECT_EQ (fakeReaper.cursorTime, -1.0);
    EXPECT_EQ (fakeReaper.lookups, 0);
}

TEST_F (ReaperFixture, TransportCallsReachReaperThroughEitherHook)
{
    for (const bool vst3 : { true, false })
    {
        SCOPED_TRACE (vst3 ? "VST3" : "VST2");
        // Both passes expect counts of exactly 1, so the counts of the first pass must go.
        resetFakeReaper();
        // A table that the first pass had filled would not be looked up again, and the VST2 route
        // would go untested.
        ReaperFunctionTable ownTable;
        ReaperContextOwner owner (ownTable);

        if (vst3)
            owner.setHostContext (&reaperContext);
        else
            owner.handleVstHostCallbackAvailable (fakeReaperVst2Callback, true);

        ASSERT_NE (owner.get(), nullptr);
        VantrellLabsAudioPlayHead playHead (owner);
        ASSERT_TRUE (playHead.canControlTransport());

        // Stopping differs by call: play ends through the stop button function and record through
        // the surface stop, which is why each has its own counter.
        playHead.transportPlay (true);
        playHead.transportPlay (false);
        playHead.transportRecord (true);
        playHead.transportRecord (false);
        playHead.transportRewind();
        playHead.transportSetPosition (12.5);

        EXPECT_EQ (fakeReaper.play, 1);
        EXPECT_EQ (fakeReaper.stop, 1);
        EXPECT_EQ (fakeReaper.record, 1);
        EXPECT_EQ (fakeReaper.surfaceStop, 1);
        EXPECT_EQ (fakeReaper.goStart, 1);
        EXPECT_EQ (fakeReaper.cursorTime, 12.5);
        EXPECT_TRUE (fakeReaper.moveView);
        EXPECT_TRUE (fakeReaper.seekPlay);
    }
}

TEST_F (ReaperFixture, MissingFunctionsMakeTransportCallsDoNothing)
{
    // Play and record need both of their functions.
    fakeReaper.offered = { "GetCursorPosition", "OnPlayButton", "CSurf_OnStop" };
    ReaperContextOwner owner (table);
    owner.setHostContext (&reaperContext);
    ASSERT_NE (owner.get(), nullptr);

    VantrellLabsAudioPlayHead playHead (owner);
    EXPECT_TRUE (playHead.canControlTransport());
    playHead.transportPlay (true);
    playHead.transportRecord (false);
    playHead.transportRewind();
    playHead.transportSetPosition (1.0);
    EXPECT_EQ (fakeReaper.play + fakeReaper.surfaceStop + fakeReaper.goStart, 0);
    EXPECT_EQ (fakeReaper.cursorTime, -1.0);
}

TEST_F (ReaperFixture, ReaperWithoutCursorFunctionIsDiscardedAndReleased)
{
    // Without GetCursorPosition the context is dropped, even though the two play functions could
    // be found.
    fakeReaper.offered = { "OnPlayButton", "OnStopButton" };
    {
        ReaperContextOwner owner (table);
        owner.setHostContext (&reaperContext);
        EXPECT_EQ (owner.get(), nullptr);
        // Back at the fake's own single reference while the owner still lives, so the release does
        // not wait for the owner. The check after the block shows that it is not released twice.
        EXPECT_EQ (reaperHost.refs, 1);
    }
    EXPECT_EQ (reaperHost.refs, 1);
}

TEST_F (ReaperFixture, ContextHoldsOneReferenceUntilItsOwnerGoes)
{
    {
        ReaperContextOwner owner (table);
        owner.setHostContext (&reaperContext);
        ASSERT_NE (owner.get(), nullptr);
        // One reference is the fake's own and one belongs to the context.
        EXPECT_EQ (reaperHost.refs, 2);
    }
    EXPECT_EQ (reaperHost.refs, 1);
}

TEST_F (ReaperFixture, FunctionTableIsLoadedOncePerTable)
{
    ReaperContextOwner first (table), second (table);
    first.setHostContext (&reaperContext);
    const int lookupsAfterFirst = fakeReaper.lookups;
    // One lookup for each of the ten functions in the table.
    EXPECT_EQ (lookupsAfterFirst, 10);

    second.setHostContext (&reaperContext);
    // The second owner shares the filled table, so the count stays at 10, and its play head below
    // still reaches REAPER.
    EXPECT_EQ (fakeReaper.lookups, lookupsAfterFirst);
    ASSERT_NE (second.get(), nullptr);

    VantrellLabsAudioPlayHead playHead (second);
    playHead.transportRewind();
    EXPECT_EQ (fakeReaper.goStart, 1);
}

TEST_F (ReaperFixture, ConcurrentLoadsFillTheTableExactlyOnce)
{
    std::atomic<int> fillers { 0 };
    std::vector<std::thread> threads;

    for (int i = 0; i < 8; ++i)
        threads.emplace_back (
            [&]
            {
                // Gives true to the thread that did the filling.
                if (table.loadOnce (fakeReaperLookup))
                    ++fillers;

                // A thread that came too late must also find the table complete on return, so
                // loadOnce may not return while another thread is still filling.
                EXPECT_TRUE (table.isLoaded());
                EXPECT_NE (table.GetCursorPosition, nullptr);
            });

    for (auto& t : threads)
        t.join();

    EXPECT_EQ (fillers, 1);
    // Ten lookups in all, not 8 * 10 = 80.
    EXPECT_EQ (fakeReaper.lookups, 10);
}

TEST_F (ReaperFixture, TakeOrTrackNameWithFallBacks)
{
    struct Case
    {
        const char* name;
        // The flags after this decide whether the fake has a take and a track object, and whether
        // the call for the track's name succeeds.
        std::set<std::string> offered;
        bool hasTake, hasTrack, trackFound;
        std::string take, track, expected;
    };
    // The smallest set that allows both names; GetCursorPosition is in it because there is no
    // context without it.
    const std::set<std::string> all { "GetCursorPosition", "GetTakeName", "GetSetMediaTrackInfo_String" };
    // The take is asked first and the track is the fall-back when the take has no object, no
    // function or an empty name. If the track fails as well, the result is an empty text, not an
    // error.
    const Case cases[] = {
        { "take wins", all, true, true, true, "Vocals", "Bus", "Vocals" },
        { "empty take: track", all, true, true, true, "", "Bus", "Bus" },
        { "no take object: track", all, false, true, true, "Vocals", "Bus", "Bus" },
        { "no GetTakeName: track",
          { "GetCursorPosition", "GetSetMediaTrackInfo_String" },
          true,
          true,
          true,
          "Vocals",
          "Bus",
          "Bus" },
        { "track call fails", all, true, true, false, "", "Bus", "" },
        { "no track object", all, true, false, true, "", "Bus", "" },
        { "no name functions", { "GetCursorPosition" }, true, true, true, "Vocals", "Bus", "" },
        { "UTF-8 take name", all, true, true, true, "B\xc3\xa4sse", "", "B\xc3\xa4sse" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (const bool vst3 : { true, false })
        {
            resetFakeReaper (false);
            // Set after the reset, which would overwrite it, and before the owner gets its host.
            fakeReaper.offered = c.offered;
            fakeReaper.hasTake = c.hasTake;
            fakeReaper.hasTrack = c.hasTrack;
            fakeReaper.trackNameFound = c.trackFound;
            fakeReaper.takeName = c.take;
            fakeReaper.trackName = c.track;

            // The offered functions differ from case to case, and a filled table would keep those
            // of the case before.
            ReaperFunctionTable ownTable;
            ReaperContextOwner owner (ownTable);

            if (vst3)
                owner.setHostContext (&reaperContext);
            else
                owner.handleVstHostCallbackAvailable (fakeReaperVst2Callback, true);

            ASSERT_NE (owner.get(), nullptr);
            // The expected text is UTF-8 bytes, where \xc3\xa4 is a single letter; it has to be
            // decoded as such for the comparison to hold.
            EXPECT_EQ (owner.get()->getTakeOrTrackName(), juce::String::fromUTF8 (c.expected.c_str()));
        }
    }
}

TEST_F (ReaperFixture, AudioRunningComesFromReaperWhenItCanTell)
{
    // Without a context the argument is handed back as the answer.
    ReaperContextOwner none (table);
    EXPECT_TRUE (none.isAudioRunning (true));
    EXPECT_FALSE (none.isAudioRunning (false));

    ReaperContextOwner withReaper (table);
    withReaper.setHostContext (&reaperContext);
    // The argument is the opposite of REAPER's answer in both checks, so handing it back would
    // fail.
    fakeReaper.audioRunning = 1;
    EXPECT_TRUE (withReaper.isAudioRunning (false));
    fakeReaper.audioRunning = 0;
    EXPECT_FALSE (withReaper.isAudioRunning (true));

    resetFakeReaper (false);
    fakeReaper.offered = { "GetCursorPosition" };
    // The fixture's table already holds the function from above, so a new one is needed to leave
    // it out.
    ReaperFunctionTable ownTable;
    ReaperContextOwner withoutFunction (ownTable);
    withoutFunction.setHostContext (&reaperContext);
    ASSERT_NE (withoutFunction.get(), nullptr);
    EXPECT_TRUE (withoutFunction.isAudioRunning (true));
    EXPECT_FALSE (withoutFunction.isAudioRunning (false));
}

//==============================================================================
TEST (PlayHead, ForwardsTheHostPositionOrNothing)
{
    ReaperFunctionTable table;
    ReaperContextOwner owner (table);
    VantrellLabsAudioPlayHead playHead (owner);

    EXPECT_FALSE (playHead.getPosition().hasValue());

    FakeHostPlayHead host;
    host.seconds = 3.25;
    playHead.setHostPlayHead (&host);
    const auto pos = playHead.getPosition();
    ASSERT_TRUE (pos.hasValue());
    EXPECT_EQ (*pos->getTimeInSeconds(), 3.25);
    EXPECT_TRUE (pos->getIsPlaying());

    // Null takes the host away again, and the position becomes empty instead of keeping the last
    // one.
    playHead.setHostPlayHead (nullptr);
    EXPECT_FALSE (playHead.getPosition().hasValue());
}

TEST (PlayHead, HostPlayHeadCanBeSwappedWhileTheAudioThreadReads)
{
    ReaperFunctionTable table;
    ReaperContextOwner owner (table);
    VantrellLabsAudioPlayHead playHead (owner);
    FakeHostPlayHead hostA, hostB;
    hostA.seconds = 1.0;
    hostB.seconds = 2.0;
    // Both hosts are declared before the thread and outlive it, because it is joined at the end of
    // the test.
    playHead.setHostPlayHead (&hostA);

    std::atomic<bool> stop { false };
    std::atomic<int> bad { 0 };

    std::thread audio (
        [&]
        {
            while (! stop)
            {
                // Fetched once and tested on that copy, since a second call could already find no
                // host.
                const auto pos = playHead.getPosition();

                if (pos.hasValue())
                {
                    const double t = *pos->getTimeInSeconds();
                    if (t != 1.0 && t != 2.0)
                        ++bad;
                }
            }
        });

    for (int i = 0; i < 2000; ++i)
        playHead.setHostPlayHead ((i % 3) == 0 ? nullptr : (i % 2) == 0 ? &hostA : &hostB);

    stop = true;
    audio.join();
    EXPECT_EQ (bad, 0);
}

//==============================================================================
TEST (VstVendorCalls, SteppedQueryAndTextToPosition)
{
    ParamList params (3);
    params.setParam (0,
                     std::make_unique<BooleanParameter> ("bypassParam", "Bypass", "", 0, "off|on", 0u, 0.0, 1.0, 0.0));
    params.setParam (1, std::make_unique<DiscreteParameter> ("modeParam", "Mode", "", 0, 3, 1, "A|B|C|D", 0u));
    params.setParam (2, std::make_unique<Parameter> ("mixParam", "Mix", "%", 1, "", 0u, 0.0, 100.0, 50.0));

    struct StepCase
    {
        juce::pointer_sized_int index;
        juce::pointer_sized_int expected;
    };
    // The last two indices do not fit in 32 bits. Cut down to an int they would become 0 and 1,
    // which are stepped parameters, and would be answered with 0xbeef instead of 0.
    const StepCase stepCases[] = { { 0, 0xbeef },
                                   { 1, 0xbeef },
                                   { 2, 0 },
                                   { 3, 0 },
                                   { -1, 0 },
                                   { (juce::pointer_sized_int) 1 << 40, 0 },
                                   { ((juce::pointer_sized_int) 1 << 32) + 1, 0 } };

    for (const auto& c : stepCases)
        EXPECT_EQ (answerVstVendorCall (params, 8, c.index, nullptr, 0.0f), c.expected) << c.index;

    struct TextCase
    {
        juce::pointer_sized_int index;
        const char* text;
        const char* expected;
    };
    // The text is replaced by its position in the range: "50" on 0 to 100 gives 0.500000, and a
    // comma is read as a decimal point. Text that cannot be read leaves an empty string.
    const TextCase textCases[] = {
        { 2, "50", "0.500000" }, { 2, "25,0", "0.250000" }, { 2, "garbage", "" },
        { 2, "", "" },           { 99, "0.5", "0.500000" }, // InvalidParameter: range 0..1
    };

    for (const auto& c : textCases)
    {
        char buffer[256] = {};
        // Copies at most 255 characters into a zeroed buffer, so a terminator remains.
        std::strncpy (buffer, c.text, sizeof (buffer) - 1);
        // The return value says that the call was handled, even for unreadable text; the emptied
        // buffer is what reports the failure.
        EXPECT_EQ (answerVstVendorCall (params, 27, c.index, buffer, 0.0f), 0xbeef) << c.text;
        EXPECT_STREQ (buffer, c.expected) << c.text;
    }

    // A null text pointer also counts as handled, whereas the unknown call 9 below is answered
    // with 0.
    EXPECT_EQ (answerVstVendorCall (params, 27, 2, nullptr, 0.0f), 0xbeef);
    EXPECT_EQ (answerVstVendorCall (params, 9, 0, nullptr, 0.0f), 0);

    // A text that fills the buffer without a terminator inside the first 255 bytes.
    char longText[256];
    std::memset (longText, '7', sizeof (longText));
    EXPECT_EQ (answerVstVendorCall (params, 27, 2, longText, 0.0f), 0xbeef);
    // The call must leave a terminator inside the array; 256 sevens alone have none.
    EXPECT_LT (std::strlen (longText), sizeof (longText));
}
