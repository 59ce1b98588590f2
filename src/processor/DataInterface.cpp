/*
 * Carries numbered display values from the DSP side to the editor, and numbered controls the other
 * way. A request raises a flag for its id; whoever holds the callback lock answers it into a
 * staging slot, and the editor's thread later moves that into the reply slot that readReply looks
 * at. The two steps keep the audio thread away from replyLock and from building a juce::var. With
 * a remote peer, requests and controls go out as messages, and replies fill the slots directly.
 */
#include "processor/DataInterface.h"

#include <chrono>
#include <thread>

//==============================================================================
double* DisplayValue::setArray (int n) noexcept
{
    if (n < 0 || n > maxPoints)
        return nullptr;

    kind = Kind::array;
    numPoints = n;
    // The points still hold whatever an earlier array left there, so the caller must write all n
    // of them.
    return points.data();
}

juce::var DisplayValue::toVar() const
{
    switch (kind)
    {
        case Kind::flag:
            return juce::var (number != 0.0);
        case Kind::number:
            return juce::var (number);
        case Kind::array:
        {
            // This allocates, which is why answers stay in DisplayValue form until they are off
            // the audio thread.
            juce::Array<juce::var> values;
            values.ensureStorageAllocated (numPoints);

            for (int i = 0; i < numPoints; ++i)
                values.add (juce::var (points[(size_t) i]));

            return juce::var (std::move (values));
        }
        case Kind::none:
            break;
    }

    return {};
}

//==============================================================================
bool AudioThreadSignal::wait (juce::uint32 round, int timeoutMs) const noexcept
{
    // The steady clock is unaffected by changes to the system time. A negative timeout counts as
    // 0, which still tests the signal once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));

    for (;;)
    {
        // The acquire load pairs with the release store in signal, so whatever the audio thread
        // wrote before signalling is visible here.
        if (signalled.load (std::memory_order_acquire) == round)
            return true;

        if (std::chrono::steady_clock::now() >= deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }
}

//==============================================================================
DataInterface::DataInterface (const juce::CriticalSection& lock) : callbackLock (lock)
{
    // The atomics have no initialiser of their own, and before C++20 a default-constructed one has
    // no defined value.
    for (auto& f : requestFlags)
        f.store (idle);

    for (auto& f : stagedFull)
        f.store (false);
}

DataInterface::~DataInterface() = default;

juce::String DataInterface::itemValueToText (int, float value) { return juce::String ((double) value); }

bool DataInterface::itemTextToValue (int, const juce::String& text, float& value)
{
    value = (float) text.getDoubleValue();
    return true;
}

void DataInterface::getDisplayValue (int, DisplayValue&) {}

void DataInterface::handleControl (int, const juce::var&) {}

//==============================================================================
void DataInterface::requestDisplayValue (int d) noexcept
{
    if (d < 0 || d >= numDisplayIds)
        return;

    {
        const juce::ScopedLock sl (replyLock);
        // The slot itself keeps its older value, which getReplySlot still returns while readReply
        // gives false.
        replyReady[(size_t) d] = false;
        requestedSinceClear[(size_t) d] = true;
    }

    // If the id is being answered right now, this overwrites the answering state. The closing
    // exchange in answerPendingRequests then fails, and the request stays up for another answer.
    requestFlags[(size_t) d].store (requested, std::memory_order_release);
}

void DataInterface::clearUnrequestedReplies()
{
    const juce::ScopedLock sl (replyLock);

    for (size_t d = 0; d < (size_t) numDisplayIds; ++d)
    {
        // For example, an id requested before this call keeps its reply; if it is not requested
        // again before the next call, that call drops it.
        if (! requestedSinceClear[d])
            replyReady[d] = false;

        requestedSinceClear[d] = false;
    }
}

bool DataInterface::isRequestPending (int d) const noexcept
{
    return d >= 0 && d < numDisplayIds && requestFlags[(size_t) d].load() != idle;
}

bool DataInterface::readReply (int d, juce::var& value) const
{
    if (d < 0 || d >= numDisplayIds)
        return false;

    const juce::ScopedLock sl (replyLock);

    if (! replyReady[(size_t) d])
        return false;

    value = replySlots[(size_t) d];
    return true;
}

juce::var DataInterface::getReplySlot (int d) const
{
    if (d < 0 || d >= numDisplayIds)
        return {};

    const juce::ScopedLock sl (replyLock);
    return replySlots[(size_t) d];
}

//==============================================================================
void DataInterface::answerPendingRequests() noexcept
{
    for (size_t d = 0; d < (size_t) numDisplayIds; ++d)
    {
        // The editor has not taken the previous answer yet: the request waits.
        if (stagedFull[d].load (std::memory_order_acquire))
            continue;

        juce::int32 expected = requested;

        // Takes the request in one atomic step; an id that is idle is skipped.
        if (! requestFlags[d].compare_exchange_strong (expected, answering, std::memory_order_acq_rel))
            continue;

        // Without the clear, a getDisplayValue that leaves the value alone would publish the
        // previous answer again. A value left at none fills no slot, yet the request still ends.
        staged[d].clear();
        getDisplayValue ((int) d, staged[d]);

        if (! staged[d].isNone())
            stagedFull[d].store (true, std::memory_order_release);

        // Done, unless the editor asked again meanwhile.
        expected = answering;
        requestFlags[d].compare_exchange_strong (expected, idle, std::memory_order_acq_rel);
    }
}

void DataInterface::moveStagedRepliesToSlots()
{
    const juce::ScopedLock sl (replyLock);

    for (size_t d = 0; d < (size_t) numDisplayIds; ++d)
    {
        if (! stagedFull[d].load (std::memory_order_acquire))
            continue;

        replySlots[d] = staged[d].toVar();
        replyReady[d] = true;
        // Released only after toVar has read the value, as from here on the answering side may
        // overwrite staged[d].
        stagedFull[d].store (false, std::memory_order_release);
    }
}

void DataInterface::storeReplyFromPeer (const juce::var& pairs)
{
    const juce::ScopedLock sl (replyLock);

    // The payload alternates ids and values, such as [3, 0.5, 7, 1.0]; a last id without a value
    // is ignored.
    for (int i = 0; i + 1 < pairs.size(); i += 2)
    {
        const juce::var& idVar = pairs[i];

        if (! idVar.isInt())
            continue;

        const int d = (int) idVar;

        if (d < 0 || d >= numDisplayIds)
            continue;

        juce::int32 expected = requested;

        // Accepts a reply only for an id still requested. As the flag drops to idle, a second
        // entry for the same id is ignored.
        if (! requestFlags[(size_t) d].compare_exchange_strong (expected, idle))
            continue;

        const juce::var& value = pairs[i + 1];

        // A void value means there is nothing to report: the request ends, but no reply becomes
        // ready.
        if (! value.isVoid())
        {
            replySlots[(size_t) d] = value;
            replyReady[(size_t) d] = true;
        }
    }
}

void DataInterface::serviceDisplayRequests()
{
    if (auto* peer = remotePeer.load())
    {
        juce::int32 kind = 0;
        juce::var payload;

        // At most one message is taken per call, so several waiting replies need several calls.
        if (peer->poll (kind, payload) && kind == replyMessage && payload.isArray() && payload.size() >= 2)
            storeReplyFromPeer (payload);

        return;
    }

    // An answer still being written counts as pending: the lock or the wait
    // below outlasts the sync point that writes it.
    bool anyPending = false;

    for (auto& f : requestFlags)
        anyPending = anyPending || f.load (std::memory_order_acquire) != idle;

    // Answers given after an earlier call stopped waiting. Taken after the flags
    // were read: an answer finished by then is in its staging slot.
    moveStagedRepliesToSlots();

    if (! anyPending)
        return;

    // Getting the lock at once means no audio block is running, so the editor's thread can answer
    // by itself.
    if (callbackLock.tryEnter())
    {
        answerPendingRequests();
        callbackLock.exit();
        moveStagedRepliesToSlots();
        return;
    }

    // The audio thread is inside a block: let it answer at its next sync point.
    // The wait has its own number, so signals left over from an earlier wait
    // do not count for this one.
    if (++lastWaitRound == 0)
        lastWaitRound = 1;

    // Never 0, because 0 in editorWaiting tells the audio thread that nobody is waiting.
    const auto round = lastWaitRound;
    editorWaiting.store (round, std::memory_order_release);
    // The short wait only finds out whether a sync point comes soon. Once one has started, up to
    // 1000 ms are allowed for it to finish.
    const bool started = serviceStarted.wait (round, 10);
    // Withdrawn before the longer wait, so later sync points do not begin the work again.
    editorWaiting.store (0, std::memory_order_release);

    if (! started || ! serviceDone.wait (round, 1000))
    {
        // No sync point came in time, or it did not finish. Taking the lock waits for the block to
        // end; requests already answered are idle by then and are skipped.
        const juce::ScopedLock sl (callbackLock);
        answerPendingRequests();
    }

    moveStagedRepliesToSlots();
}

void DataInterface::serviceAtSyncPoint() noexcept
{
    const auto round = editorWaiting.load (std::memory_order_acquire);

    if (round == 0)
        return;

    // Signalled before the answers are made, so slow answers do not use up the editor's short
    // first wait.
    serviceStarted.signal (round);
    answerPendingRequests();
    serviceDone.signal (round);
}

void DataInterface::sendControl (int id, const juce::var& value)
{
    if (auto* peer = remotePeer.load())
    {
        const juce::var payload (juce::Array<juce::var> { juce::var (id), value });

        // Each refusal is followed by a sleep of at least 1 ms, so a peer that keeps refusing
        // holds the caller for 100 ms or more. Incoming messages are still taken between tries.
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            if (peer->post (controlMessage, payload))
                return;

            juce::Thread::sleep (1);
            serviceDisplayRequests();
        }

        return; // refused 100 times: dropped
    }

    // Keeps the control from running in the middle of an audio block; the caller waits for a
    // running block to end.
    const juce::ScopedLock sl (callbackLock);
    handleControl (id, value);
}

bool DataInterface::postPendingRequests()
{
    auto* peer = remotePeer.load();

    if (peer == nullptr)
        return false;

    juce::Array<juce::var> ids;

    for (int d = 0; d < numDisplayIds; ++d)
        if (requestFlags[(size_t) d].load() != idle)
            ids.add (juce::var (d));

    // Posting leaves the flags up: they drop when the reply arrives, so a refused post can be
    // repeated, and calling again before the reply sends the same ids again.
    return ! ids.isEmpty() && peer->post (requestMessage, juce::var (std::move (ids)));
}

bool DataInterface::handleMessage (juce::int32& kind, juce::var& payload)
{
    if (kind == requestMessage && payload.isArray())
    {
        juce::Array<juce::var> result;
        result.ensureStorageAllocated (2 * payload.size());

        for (int i = 0; i < payload.size(); ++i)
        {
            const juce::var& element = payload[i];

            if (! element.isInt())
                continue;

            const int d = (int) element;
            messageScratch.clear();
            getDisplayValue (d, messageScratch);
            result.add (juce::var (d));
            // A value of none is still sent, as void, so that the asking side can end its request.
            // A request [2, 5] becomes [2, value, 5, value].
            result.add (messageScratch.toVar());
        }

        kind = replyMessage;
        payload = juce::var (std::move (result));
        return true;
    }

    if (kind == controlMessage && payload.isArray() && payload.size() == 2 && payload[0].isInt())
    {
        const int id = (int) payload[0];
        const juce::var value = payload[1];
        handleControl (id, value);
        kind = 0;
        payload = juce::var();
        return true;
    }

    return false;
}

//==============================================================================
int advanceSyncCounter (juce::int32& counter, int count) noexcept
{
    // The restart keeps the counter far from overflow: 1000000000 still steps to 1000000032, and
    // the next call gives 0. It advances even when count is 0.
    counter = counter <= 1000000000 ? counter + 32 : 0;

    if (count <= 0)
        return -1;

    // Each call moves on by one index: from counter 0 with count 3, successive calls return 1, 2,
    // 0, 1.
    return (int) ((counter / 32) % count);
}
