#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

/** Fetches one URL on a worker thread ("url") and reports the result to its
    listeners on that thread while holding the message-manager lock.

    The worker shares the request with its owner: an owner that goes away
    cancels it and leaves at once; a worker still inside a request finishes on
    its own and delivers nothing. Requests have a connection time-out, so a
    stalled server cannot keep a worker for ever. */
class AsyncUrl : public juce::ChangeBroadcaster
{
public:
    /** Receivers of the results; every callback has an empty default. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** A text request succeeded with this body. */
        virtual void urlTextReceived (AsyncUrl*, const juce::String&) {}
        /** An image request ended; the image is null when nothing could be decoded. */
        virtual void urlImageReceived (AsyncUrl*, const juce::Image&) {}
        /** A text request failed; status is the HTTP status as decimal text (0: no connection). */
        virtual void urlFailed (AsyncUrl*, const juce::String&) {}
        /** Transfer progress 0..1 (worker thread, no lock held). */
        virtual void urlProgress (AsyncUrl*, float) {}
    };

    AsyncUrl();
    ~AsyncUrl() override;

    /** True from startThread until the worker has delivered (or given up). */
    bool isThreadRunning() const;

    /** Starts a request with mode, url and the limits below; does nothing while
        one runs. Message thread. */
    void startThread();

    /** Cancels the running request and waits up to timeoutMs for the worker to
        end. Never kills it; true when no worker runs any more. */
    bool stopThread (int timeoutMs);

    /** Progress of done bytes of total; 0 when the total is unknown (0 or less). */
    static float progressFraction (int done, int total) noexcept;

    /** Workers of every AsyncUrl in the process that have not ended yet. */
    static int getNumRunningWorkers() noexcept;

    juce::ListenerList<Listener> listeners;
    int mode = 0; // 0 text, 1 image
    int statusCode = -1; // status of the last delivered text request
    juce::URL url;
    juce::String resultText; // body of the last delivered text request
    std::atomic<bool> cancelled { false };
    int connectionTimeoutMs = 10000;
    int maxTextBytes = 64; // a longer body arrives cut to maxTextBytes + 1 bytes

private:
    struct Job;
    static void runJob (const std::shared_ptr<Job>& job);
    static void deliver (Job& job);

    std::shared_ptr<Job> job;

    JUCE_DECLARE_NON_COPYABLE (AsyncUrl)
};
