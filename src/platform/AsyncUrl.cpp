/*
 * Fetches a text or an image from a URL on a background thread and hands the result to listeners.
 * startThread copies the settings into a Job that owner and worker share, so the worker can
 * outlive the owner. runJob reads the data, and deliver passes it on while holding the message
 * thread. Cancelling sets a flag and signals the thread, and the destructor detaches the owner
 * without waiting for the worker.
 */
#include "platform/AsyncUrl.h"

namespace
{
// Counts workers across all AsyncUrl objects, including those whose owner has gone.
std::atomic<int> runningWorkers { 0 };
}

/** One request, shared by the owner and its worker. */
struct AsyncUrl::Job
{
    // Guards owner and thread only; the settings are written before launch and the results by the
    // worker alone.
    juce::CriticalSection lock;
    AsyncUrl* owner = nullptr; // null once the owner has gone (lock)
    juce::Thread* thread = nullptr; // the worker while it runs (lock)
    std::atomic<bool> cancelled { false };
    std::atomic<bool> finished { false };

    // 0 fetches text, 1 an image.
    int mode = 0;
    juce::URL url;
    int connectionTimeoutMs = 0;
    int maxTextBytes = 0;

    // Written by the worker before it delivers.
    int statusCode = 0;
    juce::String resultText;
    juce::Image image;

    void cancel()
    {
        // Set before the lock, so a worker that has not yet stored its thread still sees the
        // request.
        cancelled = true;
        const juce::ScopedLock sl (lock);

        if (thread != nullptr)
            thread->signalThreadShouldExit();
    }
};

AsyncUrl::AsyncUrl() = default;

AsyncUrl::~AsyncUrl()
{
    cancelled = true;

    if (job != nullptr)
    {
        job->cancel();
        // Waits for a urlProgress call in progress, which holds this lock, before the owner is
        // detached.
        const juce::ScopedLock sl (job->lock);
        job->owner = nullptr;
    }
}

bool AsyncUrl::isThreadRunning() const { return job != nullptr && ! job->finished.load(); }

void AsyncUrl::startThread()
{
    if (isThreadRunning())
        return;

    auto j = std::make_shared<Job>();
    j->owner = this;
    j->mode = mode;
    j->url = url;
    j->connectionTimeoutMs = connectionTimeoutMs;
    j->maxTextBytes = maxTextBytes;
    j->cancelled = cancelled.load();
    job = j;

    // Counted before launch, so the worker's decrement cannot come first.
    ++runningWorkers;

    // The lambda holds its own shared pointer, which keeps the job alive after the owner is
    // destroyed.
    const bool launched = juce::Thread::launch (
        [j]
        {
            juce::Thread::setCurrentThreadName ("url");
            {
                const juce::ScopedLock sl (j->lock);
                j->thread = juce::Thread::getCurrentThread();
            }

            runJob (j);

            {
                // Cleared under the lock so that cancel cannot signal a thread object that has
                // ended.
                const juce::ScopedLock sl (j->lock);
                j->thread = nullptr;
            }

            j->finished = true;
            --runningWorkers;
        });

    // The lambda never ran, so its closing steps are done here.
    if (! launched)
    {
        j->finished = true;
        --runningWorkers;
    }
}

bool AsyncUrl::stopThread (int timeoutMs)
{
    cancelled = true;

    if (job == nullptr)
        return true;

    job->cancel();

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    while (! job->finished.load() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (1);

    // False means the timeout passed and the worker is still running on its own job.
    return job->finished.load();
}

float AsyncUrl::progressFraction (int done, int total) noexcept
{
    // An unknown or zero total gives 0; 50 of 200 gives 0.25.
    return total > 0 ? (float) done / (float) total : 0.0f;
}

int AsyncUrl::getNumRunningWorkers() noexcept { return runningWorkers.load(); }

void AsyncUrl::runJob (const std::shared_ptr<Job>& job)
{
    job->statusCode = 0;

    if (job->mode == 0)
    {
        job->resultText = {};

        auto progress = [j = job.get()] (int done, int total)
        {
            const auto fraction = progressFraction (done, total);
            // Listeners are called here on the worker thread, with the lock keeping the owner
            // attached.
            const juce::ScopedLock sl (j->lock);

            if (j->owner != nullptr)
                j->owner->listeners.call ([&] (Listener& l) { l.urlProgress (j->owner, fraction); });

            // Returning false tells JUCE to give up the connection.
            return ! j->cancelled.load();
        };

        auto stream =
            job->url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                            .withProgressCallback (progress)
                                            .withConnectionTimeoutMs (job->connectionTimeoutMs)
                                            .withNumRedirectsToFollow (5)
                                            .withStatusCode (&job->statusCode));

        if (stream != nullptr)
        {
            juce::MemoryBlock block;
            stream->readIntoMemoryBlock (block, job->maxTextBytes + 1);
            job->resultText = juce::String::fromUTF8 ((const char*) block.getData(), (int) block.getSize());
        }
    }
    else if (job->mode == 1)
    {
        std::unique_ptr<juce::InputStream> stream;

        if (job->url.isLocalFile())
            stream = job->url.getLocalFile().createInputStream();
        else
            stream = job->url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                     .withConnectionTimeoutMs (job->connectionTimeoutMs)
                                                     .withNumRedirectsToFollow (5));

        juce::MemoryBlock block;

        if (stream != nullptr)
            stream->readIntoMemoryBlock (block);

        // Shorter data is not decoded, and the image stays null.
        if (block.getSize() >= 5)
            job->image = juce::ImageFileFormat::loadFrom (block.getData(), block.getSize());
    }

    if (job->cancelled.load())
        return;

    deliver (*job);
}

void AsyncUrl::deliver (Job& job)
{
    // Passing the thread lets cancel end this wait; otherwise a message thread blocked in
    // stopThread would hold the worker up until its timeout.
    const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());

    if (! mml.lockWasGained())
        return;

    // The owner leaves only on the message thread, which is held here.
    AsyncUrl* owner = nullptr;
    {
        const juce::ScopedLock sl (job.lock);
        owner = job.owner;
    }

    // Checked again because a cancel may have arrived during the wait.
    if (owner == nullptr || job.cancelled.load())
        return;

    if (job.mode == 0)
    {
        owner->statusCode = job.statusCode;
        owner->resultText = job.resultText;

        // An empty reply fails even with status 200; a 404 reports "404".
        if (job.resultText.isEmpty() || job.statusCode > 399)
        {
            const juce::String status (job.statusCode);
            owner->listeners.call ([&] (Listener& l) { l.urlFailed (owner, status); });
        }
        else
        {
            owner->listeners.call ([&] (Listener& l) { l.urlTextReceived (owner, job.resultText); });
        }
    }
    else if (job.mode == 1)
    {
        // Image mode has no failure call, so listeners must expect a null image.
        owner->listeners.call ([&] (Listener& l) { l.urlImageReceived (owner, job.image); });
    }
}
