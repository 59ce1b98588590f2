/*
 * Checks how display values asked for by an editor are answered by a DSP side, first within one
 * process and then across a message peer. An id is requested, a service call gets it answered, and
 * the reply is read back. Locally the answer comes either from the servicing thread or from an
 * audio thread at a sync point, with the callback lock deciding between them. Remotely the same
 * calls become messages that a loopback peer hands to a second fake DSP, queueing its replies.
 * Controls take the same two routes, and a separate counter that rotates through parameter indices
 * is tested last.
 */
#include "processor/DataInterface.h"

#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <thread>

namespace
{
// The DSP side as the product will be: flags, numbers and a curve that is
// reported only after it changed. Every array point of one answer holds the
// same generation number, so a torn copy shows.
class FakeDsp : public DataInterface
{
public:
    explicit FakeDsp (const juce::CriticalSection& lock) : DataInterface (lock) {}

    // Runs on whichever thread gives the answer, so it records that thread. Leaving `out`
    // untouched is a void answer: ids outside the four cases give one, and so does id 9 while its
    // curve is unchanged.
    void getDisplayValue (int id, DisplayValue& out) override
    {
        ++answers;
        lastAnswerThread = std::this_thread::get_id();

        if (std::this_thread::get_id() == audioThread.load())
            ++answersOnAudioThread;

        switch (id)
        {
            case 0:
                out.setFlag (true);
                break;
            case 3:
                out.setNumber (number.load());
                break;
            case 9:
                // The exchange reads and clears the flag in one step, so one change yields one
                // curve. The flag starts true, so the first request for id 9 gets a curve and the
                // next gets a void answer.
                if (curveChanged.exchange (false))
                    fillCurve (out, 90);
                break;
            case 10:
                fillCurve (out, 123);
                break;
            default:
                break;
        }
    }

    void handleControl (int id, const juce::var& value) override
    {
        controls.push_back ({ id, value });
        controlThread = std::this_thread::get_id();
    }

    void fillCurve (DisplayValue& out, int n)
    {
        // Ids 9 and 10 draw on the same counter, so no two curves share a value. The first curve
        // filled holds 1.0 in every point.
        const double g = (double) ++generation;

        // setArray gives null for a size it refuses, and nothing is written then.
        if (auto* p = out.setArray (n))
            for (int i = 0; i < n; ++i)
                p[i] = g;
    }

    // Atomic because the audio thread and the test thread both use these while blocks are running.
    std::atomic<int> answers { 0 }, answersOnAudioThread { 0 }, generation { 0 };
    std::atomic<double> number { 0.5 };
    std::atomic<bool> curveChanged { true };
    // The default id matches no running thread, so no answer counts as the audio thread's until
    // that thread has stored its own id.
    std::atomic<std::thread::id> audioThread {};
    // lastAnswerThread is a plain field: the tests read it only after serviceDisplayRequests has
    // returned.
    std::thread::id lastAnswerThread, controlThread;
    std::vector<std::pair<int, juce::var>> controls;
};

// Exact comparison of doubles is right here, since all points of one curve are copies of the same
// number. Points taken from two different answers would differ.
bool isUniformArray (const juce::var& v, int expectedSize)
{
    if (! v.isArray() || v.size() != expectedSize)
        return false;

    for (int i = 1; i < v.size(); ++i)
        if ((double) v[i] != (double) v[0])
            return false;

    return true;
}

// An audio thread that runs blocks under the callback lock with a sync
// point every "32 samples".
struct FakeAudioThread
{
    // The thread is started in the constructor's body, when all members, `stop` among them, are
    // already initialised.
    FakeAudioThread (FakeDsp& d, juce::CriticalSection& l) : dsp (d), lock (l)
    {
        thread = std::thread (
            [this]
            {
                // Stored from inside the thread before its first block, so a test can wait for a
                // non-default id to know that the thread is running.
                dsp.audioThread = std::this_thread::get_id();

                while (! stop)
                {
                    {
                        // Held across all 16 sync points, at least 16 x 20 = 320 microseconds, so
                        // an editor that finds the lock taken has to be answered from within the
                        // block.
                        const juce::ScopedLock sl (lock);

                        for (int syncPoint = 0; syncPoint < 16; ++syncPoint)
                        {
                            std::this_thread::sleep_for (std::chrono::microseconds (20));
                            dsp.serviceAtSyncPoint();
                        }
                    }
                    // The lock is already released here, which leaves a gap where the editor
                    // thread can take it and answer for itself.
                    std::this_thread::yield();
                }
            });
    }

    // The thread uses the DSP and the lock by reference, so it has to end before they do.
    // Destroying a std::thread that was not joined would also terminate the program.
    ~FakeAudioThread()
    {
        stop = true;
        thread.join();
    }

    FakeDsp& dsp;
    juce::CriticalSection& lock;
    std::atomic<bool> stop { false };
    std::thread thread;
};

struct DataInterfaceFixture : ::testing::Test
{
    // Declared before the DSP, which is constructed with a reference to it and is destroyed first.
    juce::CriticalSection callbackLock;
    FakeDsp dsp { callbackLock };
};
} // namespace

//==============================================================================
TEST (DisplayValue, ConvertsToVarsAndRefusesOversizedArrays)
{
    DisplayValue v;
    EXPECT_TRUE (v.toVar().isVoid());

    v.setFlag (true);
    EXPECT_TRUE (v.toVar().isBool());
    EXPECT_TRUE ((bool) v.toVar());

    // Each setter replaces the kind as well as the value: the flag set above no longer shows.
    v.setNumber (-3.5);
    EXPECT_TRUE (v.toVar().isDouble());
    EXPECT_EQ ((double) v.toVar(), -3.5);

    auto* p = v.setArray (3);
    ASSERT_NE (p, nullptr);
    p[0] = 1.0;
    p[1] = 2.0;
    p[2] = 3.0;
    const auto arr = v.toVar();
    ASSERT_TRUE (arr.isArray());
    ASSERT_EQ (arr.size(), 3);
    EXPECT_TRUE (arr[1].isDouble());
    EXPECT_EQ ((double) arr[2], 3.0);

    // One point above the maximum and a negative count are both refused with null.
    EXPECT_EQ (v.setArray (DisplayValue::maxPoints + 1), nullptr);
    EXPECT_EQ (v.setArray (-1), nullptr);
    EXPECT_EQ (v.getNumPoints(), 3); // unchanged by the refusals
}

TEST_F (DataInterfaceFixture, NothingRequestedReturnsWithoutTouchingTheLock)
{
    std::promise<void> locked;
    std::atomic<bool> released { false };
    std::atomic<bool> done { false };

    // The holder keeps the lock until `done` is set, and that happens only after the service call
    // has returned. A call that waited for the lock without a time limit would therefore never
    // come back.
    std::thread holder (
        [&]
        {
            const juce::ScopedLock sl (callbackLock);
            locked.set_value();
            while (! done)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            released = true;
        });

    // Waits until the other thread really owns the lock; otherwise the service call could run
    // while it is still free.
    locked.get_future().wait();
    dsp.serviceDisplayRequests();
    const bool returnedWhileHeld = ! released;
    done = true;
    // Joined before the assertions, because a failing ASSERT leaves the test at once and a thread
    // still joinable would then terminate the program.
    holder.join();

    EXPECT_TRUE (returnedWhileHeld);
    EXPECT_EQ (dsp.answers, 0);
}

TEST_F (DataInterfaceFixture, FreeLockAnswersOnTheEditorThread)
{
    for (int d : { 0, 3, 9, 10 })
        dsp.requestDisplayValue (d);

    dsp.serviceDisplayRequests();

    // Nobody else holds the lock, so the calling thread does the answering.
    EXPECT_EQ (dsp.lastAnswerThread, std::this_thread::get_id());

    juce::var v;
    ASSERT_TRUE (dsp.readReply (0, v));
    EXPECT_TRUE (v.isBool() && (bool) v);
    ASSERT_TRUE (dsp.readReply (3, v));
    EXPECT_EQ ((double) v, 0.5);
    ASSERT_TRUE (dsp.readReply (9, v));
    EXPECT_TRUE (isUniformArray (v, 90));
    ASSERT_TRUE (dsp.readReply (10, v));
    EXPECT_TRUE (isUniformArray (v, 123));

    // Answering clears the pending flag of each id that was requested.
    for (int d = 0; d < DataInterface::numDisplayIds; ++d)
        EXPECT_FALSE (dsp.isRequestPending (d)) << d;

    // Ids that were not asked for have no reply; out-of-range ids are ignored.
    EXPECT_FALSE (dsp.readReply (1, v));
    dsp.requestDisplayValue (11);
    dsp.requestDisplayValue (-1);
    EXPECT_FALSE (dsp.readReply (11, v));
    EXPECT_TRUE (dsp.getReplySlot (-1).isVoid());
}

TEST_F (DataInterfaceFixture, VoidAnswerKeepsThePreviousValue)
{
    dsp.requestDisplayValue (9);
    dsp.serviceDisplayRequests();
    juce::var first;
    ASSERT_TRUE (dsp.readReply (9, first));

    // The curve did not change: the answer is void.
    dsp.requestDisplayValue (9);
    dsp.serviceDisplayRequests();
    juce::var second;
    EXPECT_FALSE (dsp.readReply (9, second));
    EXPECT_FALSE (dsp.isRequestPending (9));
    // The slot still holds the first curve, generation 1: the void answer skipped fillCurve, so
    // the counter did not move and nothing was overwritten. Only the pending flag was cleared.
    EXPECT_TRUE (isUniformArray (dsp.getReplySlot (9), 90));
    EXPECT_EQ ((double) dsp.getReplySlot (9)[0], (double) first[0]);

    // An id the DSP never answers keeps its void slot.
    dsp.requestDisplayValue (5);
    dsp.serviceDisplayRequests();
    EXPECT_FALSE (dsp.readReply (5, second));
    EXPECT_TRUE (dsp.getReplySlot (5).isVoid());
}

TEST_F (DataInterfaceFixture, RunningAudioThreadAnswersAtItsSyncPoints)
{
    // A local object, so it is destroyed, and its thread joined, before the fixture's DSP and lock
    // go away, even when an ASSERT leaves the test early.
    FakeAudioThread audio (dsp, callbackLock);

    while (dsp.audioThread.load() == std::thread::id())
        std::this_thread::yield();

    // Some rounds find the lock free and answer on this thread; go on until the audio thread
    // has answered too (a loaded machine may not run it during the first rounds).
    for (int round = 0; round < 200 || (dsp.answersOnAudioThread == 0 && round < 100000); ++round)
    {
        // Set before the request and different in each round, so a reply left over from the round
        // before, say 4 in round 5, fails the comparison below.
        dsp.number = (double) round;
        dsp.requestDisplayValue (3);
        dsp.requestDisplayValue (10);
        dsp.serviceDisplayRequests();

        juce::var v;
        ASSERT_TRUE (dsp.readReply (3, v)) << round;
        EXPECT_EQ ((double) v, (double) round);
        ASSERT_TRUE (dsp.readReply (10, v)) << round;
        EXPECT_TRUE (isUniformArray (v, 123)) << round;
    }

    EXPECT_GT (dsp.answersOnAudioThread, 0);
}

TEST_F (DataInterfaceFixture, StoppedAudioThreadHoldingTheLockTimesOutAndEditorAnswers)
{
    std::promise<void> locked;

    // Holds the lock for much longer than the 10 ms wait, never reaching a sync point.
    std::thread holder (
        [&]
        {
            const juce::ScopedLock sl (callbackLock);
            locked.set_value();
            std::this_thread::sleep_for (std::chrono::milliseconds (60));
        });

    locked.get_future().wait();
    dsp.requestDisplayValue (3);
    dsp.serviceDisplayRequests();
    holder.join();

    juce::var v;
    ASSERT_TRUE (dsp.readReply (3, v));
    // The wait ended without a sync point, so the calling thread answered although another thread
    // had the lock.
    EXPECT_EQ (dsp.lastAnswerThread, std::this_thread::get_id());
    EXPECT_FALSE (dsp.isRequestPending (3));
}

TEST_F (DataInterfaceFixture, SyncPointWithoutAWaitingEditorAnswersNothing)
{
    dsp.requestDisplayValue (3);
    {
        const juce::ScopedLock sl (callbackLock);
        // Only requestDisplayValue was called and no service call is waiting. The sync point
        // leaves the request alone, and it stays pending for a later service call.
        dsp.serviceAtSyncPoint();
    }
    EXPECT_EQ (dsp.answers, 0);
    EXPECT_TRUE (dsp.isRequestPending (3));
}

TEST_F (DataInterfaceFixture, LocalControlRunsUnderTheCallbackLock)
{
    std::promise<void> locked;
    std::atomic<bool> releaseNow { false };

    std::thread holder (
        [&]
        {
            const juce::ScopedLock sl (callbackLock);
            locked.set_value();
            while (! releaseNow)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        });

    locked.get_future().wait();
    // Sent from a thread of its own, because the call blocks until the holder lets go of the lock
    // and this thread has to release it.
    auto sending = std::async (std::launch::async, [&] { dsp.sendControl (1, 0); });

    // The control waits for the block to end.
    EXPECT_EQ (sending.wait_for (std::chrono::milliseconds (30)), std::future_status::timeout);
    EXPECT_TRUE (dsp.controls.empty());
    releaseNow = true;
    holder.join();
    // Waits for the control to be handled, so the list can be read below without a race.
    sending.get();

    ASSERT_EQ (dsp.controls.size(), 1u);
    EXPECT_EQ (dsp.controls[0].first, 1);
    EXPECT_EQ ((int) dsp.controls[0].second, 0);
}

//==============================================================================
TEST_F (DataInterfaceFixture, HandleMessageForms)
{
    using Arr = juce::Array<juce::var>;

    // A request becomes its reply; the double element is skipped.
    juce::int32 kind = DataInterface::requestMessage;
    // Traced through: 0 gives its flag, 2.5 is no integer id, and 3 gives 0.5, so the reply is 0,
    // true, 3, 0.5.
    juce::var payload (Arr { 0, 2.5, 3 });
    ASSERT_TRUE (dsp.handleMessage (kind, payload));
    EXPECT_EQ (kind, DataInterface::replyMessage);
    ASSERT_EQ (payload.size(), 4);
    EXPECT_TRUE (payload[0].isInt());
    EXPECT_EQ ((int) payload[0], 0);
    EXPECT_TRUE ((bool) payload[1]);
    EXPECT_EQ ((int) payload[2], 3);
    EXPECT_EQ ((double) payload[3], 0.5);

    // Void answers travel as void values.
    kind = DataInterface::requestMessage;
    payload = juce::var (Arr { 7 });
    ASSERT_TRUE (dsp.handleMessage (kind, payload));
    ASSERT_EQ (payload.size(), 2);
    EXPECT_TRUE (payload[1].isVoid());

    // A control is handled and consumed.
    kind = DataInterface::controlMessage;
    payload = juce::var (Arr { 1, 0 });
    ASSERT_TRUE (dsp.handleMessage (kind, payload));
    // Kind 0 with a void payload means that there is nothing to send back; LoopbackPeer relies on
    // this to decide whether to queue a reply.
    EXPECT_EQ (kind, 0);
    EXPECT_TRUE (payload.isVoid());
    ASSERT_EQ (dsp.controls.size(), 1u);
    EXPECT_EQ (dsp.controls[0].first, 1);

    // Everything else is refused and left as it was.
    struct Refused
    {
        const char* name;
        juce::int32 kind;
        juce::var payload;
    };
    const Refused refused[] = {
        { "control of one element", DataInterface::controlMessage, juce::var (Arr { 1 }) },
        { "control of three elements", DataInterface::controlMessage, juce::var (Arr { 1, 2, 3 }) },
        { "control with a double id", DataInterface::controlMessage, juce::var (Arr { 1.0, 2 }) },
        { "control with a 64-bit id",
          DataInterface::controlMessage,
          juce::var (Arr { juce::var ((juce::int64) 1), 2 }) },
        { "control that is no array", DataInterface::controlMessage, juce::var (1) },
        { "request that is no array", DataInterface::requestMessage, juce::var ("0,1") },
        { "reply sent to the DSP", DataInterface::replyMessage, juce::var (Arr { 0, true }) },
        { "unknown kind", 0x78787878, juce::var (Arr { 0, 1 }) },
    };

    for (const auto& r : refused)
    {
        // Copies, since handleMessage takes both arguments by reference and rewrites them when it
        // accepts a message.
        juce::int32 k = r.kind;
        juce::var p = r.payload;
        EXPECT_FALSE (dsp.handleMessage (k, p)) << r.name;
        EXPECT_EQ (k, r.kind) << r.name;
        // Compares types too, so an integer 1 turned into 1.0 would count as a change.
        EXPECT_TRUE (p.equalsWithSameType (r.payload)) << r.name;
    }

    EXPECT_EQ (dsp.controls.size(), 1u);
}

//==============================================================================
namespace
{
// A peer whose other side is a DataInterface in the same process.
class LoopbackPeer : public RemoteDspPeer
{
public:
    explicit LoopbackPeer (DataInterface& dspSide) : dsp (dspSide) {}

    // Delivers synchronously: the other side handles the message inside this call, and a reply is
    // in the queue before it returns. The result says whether the message was delivered, not
    // whether the DSP accepted it.
    bool post (juce::int32 kind, const juce::var& payload) override
    {
        // Counted before the refusal check, so refused attempts are included.
        ++posts;

        if (refusals > 0)
        {
            --refusals;
            return false;
        }

        // A plain copy of a var shares its array, so a deep copy keeps the receiver's changes away
        // from the sender's payload.
        juce::int32 k = kind;
        juce::var p = payload.clone();

        if (dsp.handleMessage (k, p) && k != 0)
            incoming.push_back ({ k, p });

        return true;
    }

    // Hands out one message per call, oldest first. With an empty queue it returns false and
    // leaves the arguments as they were.
    bool poll (juce::int32& kind, juce::var& payload) override
    {
        if (incoming.empty())
            return false;

        kind = incoming.front().first;
        payload = incoming.front().second;
        incoming.pop_front();
        return true;
    }

    DataInterface& dsp;
    // `refusals` is the number of coming posts to turn down; each refusal uses one up.
    int refusals = 0, posts = 0;
    std::deque<std::pair<juce::int32, juce::var>> incoming;
};

struct RemoteFixture : ::testing::Test
{
    // Each side has its own lock, as if the two lived in separate processes.
    juce::CriticalSection editorLock, dspLock;
    FakeDsp editorSide { editorLock }, dspSide { dspLock };
    LoopbackPeer peer { dspSide };

    // Only the editor side gets a peer; the DSP side answers from its own values.
    void SetUp() override { editorSide.setRemote (&peer); }
};
} // namespace

TEST_F (RemoteFixture, RequestsAndRepliesTravelThroughThePeer)
{
    EXPECT_FALSE (editorSide.postPendingRequests()); // nothing pending

    // Requested out of order on purpose, to show that the message is sorted by id.
    for (int d : { 9, 0, 3 })
        editorSide.requestDisplayValue (d);

    ASSERT_TRUE (editorSide.postPendingRequests());
    ASSERT_EQ (peer.incoming.size(), 1u);
    const auto reply = peer.incoming.front().second;
    // Three requests give three pairs of id and value, hence six elements.
    ASSERT_EQ (reply.size(), 6);
    EXPECT_EQ ((int) reply[0], 0); // ascending order
    EXPECT_EQ ((int) reply[2], 3);
    EXPECT_EQ ((int) reply[4], 9);

    editorSide.serviceDisplayRequests();

    juce::var v;
    ASSERT_TRUE (editorSide.readReply (0, v));
    EXPECT_TRUE ((bool) v);
    ASSERT_TRUE (editorSide.readReply (3, v));
    EXPECT_EQ ((double) v, 0.5);
    ASSERT_TRUE (editorSide.readReply (9, v));
    EXPECT_TRUE (isUniformArray (v, 90));
    EXPECT_EQ (editorSide.answers, 0); // the editor side never answered itself
    // Still three after the service call: the reply already queued was used, and the DSP was not
    // asked again.
    EXPECT_EQ (dspSide.answers, 3);
    EXPECT_FALSE (editorSide.isRequestPending (9));
}

TEST_F (RemoteFixture, ReplyPairsAreCheckedOneByOne)
{
    using Arr = juce::Array<juce::var>;
    editorSide.requestDisplayValue (1);
    editorSide.requestDisplayValue (3);
    editorSide.requestDisplayValue (4);

    // Eleven elements, read as five pairs and one left over. Only the pairs for 3 and 4 match a
    // pending request with a valid id.
    peer.incoming.push_back ({ DataInterface::replyMessage,
                               juce::var (Arr { juce::var ((juce::int64) 1),
                                                11.0, // 64-bit id: ignored
                                                11,
                                                1.0, // id out of range
                                                2,
                                                2.0, // not pending
                                                3,
                                                juce::var(), // void: flag cleared, no value
                                                4,
                                                4.0, // stored
                                                1 }) }); // unpaired: ignored

    editorSide.serviceDisplayRequests();

    juce::var v;
    EXPECT_FALSE (editorSide.readReply (1, v));
    EXPECT_TRUE (editorSide.isRequestPending (1));
    EXPECT_FALSE (editorSide.readReply (2, v));
    EXPECT_FALSE (editorSide.readReply (3, v));
    EXPECT_FALSE (editorSide.isRequestPending (3));
    ASSERT_TRUE (editorSide.readReply (4, v));
    EXPECT_EQ ((double) v, 4.0);

    // Messages of another kind, or too short, are dropped.
    peer.incoming.push_back ({ DataInterface::controlMessage, juce::var (Arr { 1, 1.0 }) });
    peer.incoming.push_back ({ DataInterface::replyMessage, juce::var (Arr { 1 }) });
    editorSide.serviceDisplayRequests();
    editorSide.serviceDisplayRequests();
    EXPECT_TRUE (peer.incoming.empty());
    // Neither the control for id 1 nor the lone id without a value counts as its answer.
    EXPECT_TRUE (editorSide.isRequestPending (1));
}

TEST_F (RemoteFixture, ControlsAreRetriedAndDroppedAfterAHundredRefusals)
{
    peer.refusals = 5;
    editorSide.sendControl (1, 0);
    // Five refused posts and the one that got through.
    EXPECT_EQ (peer.posts, 6);
    ASSERT_EQ (dspSide.controls.size(), 1u);
    EXPECT_EQ (dspSide.controls[0].first, 1);
    EXPECT_TRUE (editorSide.controls.empty());

    peer.posts = 0;
    peer.refusals = 1000;
    editorSide.sendControl (0, 0);
    // The sender gives up after 100 posts. The control is lost: neither the DSP side nor the
    // editor side handles it.
    EXPECT_EQ (peer.posts, 100);
    EXPECT_EQ (dspSide.controls.size(), 1u);

    // Detached: the control runs locally again.
    editorSide.setRemote (nullptr);
    // The peer would still refuse 900 posts, but it is no longer asked.
    editorSide.sendControl (2, 0);
    ASSERT_EQ (editorSide.controls.size(), 1u);
    EXPECT_EQ (editorSide.controls[0].first, 2);
}

//==============================================================================
TEST (SyncCounter, RotatesThroughTheParametersAndRestarts)
{
    juce::int32 counter = 0;
    std::vector<int> indices;

    // The counter grows by 32 per call and the index follows counter / 32 modulo 36: the first
    // call gives 32 and index 1, the 36th gives 1152 and index 0.
    for (int i = 0; i < 38; ++i)
        indices.push_back (advanceSyncCounter (counter, 36));

    EXPECT_EQ (indices[0], 1);
    EXPECT_EQ (indices[34], 35);
    EXPECT_EQ (indices[35], 0);
    EXPECT_EQ (indices[36], 1);

    struct Step
    {
        juce::int32 before, after;
    };
    // The counter may pass 1,000,000,000 by one step; the call after that sets it to 0, well
    // before a 32-bit integer would overflow.
    const Step steps[] = { { 999999968, 1000000000 }, { 1000000000, 1000000032 }, { 1000000032, 0 }, { 0, 32 } };

    for (const auto& s : steps)
    {
        juce::int32 c = s.before;
        advanceSyncCounter (c, 36);
        EXPECT_EQ (c, s.after) << s.before;
    }

    counter = 0;
    // With no parameters there is no index to give, so the result is -1, yet the counter still
    // advances.
    EXPECT_EQ (advanceSyncCounter (counter, 0), -1);
    EXPECT_EQ (counter, 32);
}
