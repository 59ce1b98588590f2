#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

// One display value as the DSP side produces it: nothing, a flag, a number or
// a short array of numbers. Fixed storage, so filling one never allocates;
// the message thread turns it into a juce::var.
class DisplayValue
{
public:
    enum class Kind
    {
        none,
        flag,
        number,
        array
    };

    static constexpr int maxPoints = 128;

    void clear() noexcept
    {
        kind = Kind::none;
        numPoints = 0;
    }
    void setFlag (bool b) noexcept
    {
        kind = Kind::flag;
        number = b ? 1.0 : 0.0;
        numPoints = 0;
    }
    void setNumber (double v) noexcept
    {
        kind = Kind::number;
        number = v;
        numPoints = 0;
    }

    // Room for n points to be written by the caller; null (and nothing set)
    // when n is negative or more than maxPoints.
    double* setArray (int n) noexcept;

    Kind getKind() const noexcept { return kind; }
    bool isNone() const noexcept { return kind == Kind::none; }
    double getNumber() const noexcept { return number; }
    int getNumPoints() const noexcept { return numPoints; }
    const double* getPoints() const noexcept { return points.data(); }

    // none gives a void var, a flag a bool var, a number a double var and an
    // array a var array of double vars.
    juce::var toVar() const;

private:
    Kind kind = Kind::none;
    double number = 0.0;
    int numPoints = 0;
    std::array<double, maxPoints> points {};
};

// An event the audio thread can signal without locking or allocating (one
// atomic store). Each signal carries the number of the wait it answers, so a
// late signal meant for an earlier wait never ends a later one; the waiting
// side polls with short sleeps.
class AudioThreadSignal
{
public:
    void signal (juce::uint32 round) noexcept { signalled.store (round, std::memory_order_release); }

    // True when the signal for round arrived within timeoutMs.
    bool wait (juce::uint32 round, int timeoutMs) const noexcept;

private:
    std::atomic<juce::uint32> signalled { 0 };
};

// Base of anything that can stand for the DSP side of the data interface.
class AudioProcessorRemoteDSP
{
public:
    virtual ~AudioProcessorRemoteDSP() = default;
};

// A transport of data-interface messages to a DSP that runs elsewhere.
class RemoteDspPeer
{
public:
    virtual ~RemoteDspPeer() = default;

    // Hands a message to the other side; false when it cannot take it now.
    virtual bool post (juce::int32 kind, const juce::var& payload) = 0;

    // Takes the next message from the other side; false when there is none.
    virtual bool poll (juce::int32& kind, juce::var& payload) = 0;
};

// The editor's channel to the DSP side: numbered display-value requests with
// reply slots, and numbered controls. Locally the editor answers requests under
// the processor's callback lock, or lets the audio thread answer them at its
// next sync point; with a remote peer, requests and controls travel as messages.
//
// Threads: request/readReply/serviceDisplayRequests/sendControl run on the
// editor's (message) thread; serviceAtSyncPoint runs on the audio thread with
// the callback lock held; handleMessage runs on the DSP side of a peer.
class DataInterface : public AudioProcessorRemoteDSP
{
public:
    static constexpr int numDisplayIds = 11;

    static constexpr juce::int32 requestMessage = 0x72657130; // "req0"
    static constexpr juce::int32 replyMessage = 0x72657030; // "rep0"
    static constexpr juce::int32 controlMessage = 0x63747230; // "ctr0"

    // callbackLock: the lock held around each audio block (not owned).
    explicit DataInterface (const juce::CriticalSection& callbackLock);
    ~DataInterface() override;

    DataInterface (const DataInterface&) = delete;
    DataInterface& operator= (const DataInterface&) = delete;

    virtual juce::int64 getTransferSize() { return transferSize; }
    virtual void setRemote (RemoteDspPeer* peer) { remotePeer.store (peer); }

    // Item operations; this product has no items.
    virtual int getNumItems() { return 0; }
    virtual juce::String getItemName (int) { return {}; }
    virtual float getItemValue (int) { return 0.0f; }
    virtual void setItemValue (int, float) {}

    // DSP side of the message road: a request becomes its reply, a control is
    // handled and consumed (kind 0, void payload). False, with kind and payload
    // untouched, for anything else.
    virtual bool handleMessage (juce::int32& kind, juce::var& payload);

    virtual juce::String itemValueToText (int, float value);
    virtual bool itemTextToValue (int, const juce::String& text, float& value);
    virtual int findItem() { return -1; }
    virtual int getItemFlags() { return 0; }

    // Fills out with the current value of display id (out arrives cleared;
    // leaving it none means there is nothing to report). Runs on the audio
    // thread at a sync point or under the callback lock: must not allocate.
    virtual void getDisplayValue (int id, DisplayValue& out);

    // Runs a control command; called under the callback lock.
    virtual void handleControl (int id, const juce::var& value);

    // Editor side. Asks for display id d (clears its ready bit, sets its flag).
    void requestDisplayValue (int d) noexcept;
    bool isRequestPending (int d) const noexcept;

    // Clears the ready bit of every id not requested since the last call, so a
    // reply to a request of this round stays readable.
    void clearUnrequestedReplies();

    // Copies the latest reply for d; false when d has no reply since it was requested.
    bool readReply (int d, juce::var& value) const;
    // The latest reply for d whether or not it is fresh (void before any).
    juce::var getReplySlot (int d) const;

    // Answers pending requests: through the peer when one is attached, else
    // under the callback lock or by the audio thread at its next sync point.
    void serviceDisplayRequests();

    // Runs a control command under the callback lock, or posts it to the peer.
    void sendControl (int id, const juce::var& value);

    // Posts one request message with every pending id, in ascending order.
    // False without a peer, with nothing pending, or when the peer refuses.
    bool postPendingRequests();

    // Audio thread, at each sync point with the callback lock held: answers the
    // pending requests when the editor is waiting for it. Never blocks or allocates.
    void serviceAtSyncPoint() noexcept;

    bool hasRemotePeer() const noexcept { return remotePeer.load() != nullptr; }

protected:
    // Answers every pending request; the caller holds the callback lock.
    void answerPendingRequests() noexcept;

private:
    void moveStagedRepliesToSlots();
    void storeReplyFromPeer (const juce::var& pairs);

    const juce::CriticalSection& callbackLock;

    // Written and read on the editor's thread only, under replyLock.
    std::array<juce::var, numDisplayIds> replySlots;
    std::array<bool, numDisplayIds> replyReady {};
    std::array<bool, numDisplayIds> requestedSinceClear {};
    juce::CriticalSection replyLock;

    // Per id: idle, requested, or answering (taken, answer being written).
    enum : juce::int32
    {
        idle = 0,
        requested = 1,
        answering = 2
    };
    std::array<std::atomic<juce::int32>, numDisplayIds> requestFlags;

    // An answer travels from whoever took the request (holding the callback
    // lock) to the editor's thread: staged[d] is written only while stagedFull[d]
    // is clear, and read only while it is set.
    std::array<DisplayValue, numDisplayIds> staged;
    std::array<std::atomic<bool>, numDisplayIds> stagedFull;

    std::atomic<RemoteDspPeer*> remotePeer { nullptr };
    juce::int64 transferSize = 8192;

    // The number of the editor's current wait for the audio thread, 0 when none.
    std::atomic<juce::uint32> editorWaiting { 0 };
    juce::uint32 lastWaitRound = 0; // editor's thread only
    AudioThreadSignal serviceStarted, serviceDone;

    DisplayValue messageScratch;
};

// Advances the sync-point rotation counter (by 32, restarting at 0 past
// 1000000000) and returns the parameter index to check, or -1 when count is 0.
int advanceSyncCounter (juce::int32& counter, int count) noexcept;
