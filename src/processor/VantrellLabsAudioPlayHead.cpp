/*
 * Position queries go to the host's play head, while transport commands call REAPER's functions
 * directly. Each command fetches the current context anew, so one installed after construction is
 * picked up, and without one the command does nothing.
 */
#include "processor/VantrellLabsAudioPlayHead.h"

VantrellLabsAudioPlayHead::VantrellLabsAudioPlayHead (const ReaperContextOwner& reaperContext) : reaper (reaperContext)
{
}

VantrellLabsAudioPlayHead::~VantrellLabsAudioPlayHead() = default;

void VantrellLabsAudioPlayHead::setHostPlayHead (juce::AudioPlayHead* hostPlayHead) noexcept
{
    host.store (hostPlayHead, std::memory_order_release);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> VantrellLabsAudioPlayHead::getPosition() const
{
    // One load serves both the test and the call, so a swap in between cannot put a null here.
    if (auto* h = getHostPlayHead())
        return h->getPosition();

    return {};
}

// True promises a context only; single functions may still be null, hence the checks below.
bool VantrellLabsAudioPlayHead::canControlTransport() { return reaper.get() != nullptr; }

void VantrellLabsAudioPlayHead::transportPlay (bool shouldStartPlaying)
{
    if (auto* c = reaper.get())
    {
        const auto& f = c->getFunctions();

        // Needs the pair: if REAPER offers only one, neither start nor stop acts.
        if (f.OnPlayButton != nullptr && f.OnStopButton != nullptr)
            (shouldStartPlaying ? f.OnPlayButton : f.OnStopButton)();
    }
}

void VantrellLabsAudioPlayHead::transportRecord (bool shouldStartRecording)
{
    if (auto* c = reaper.get())
    {
        const auto& f = c->getFunctions();

        if (f.CSurf_OnRecord != nullptr && f.CSurf_OnStop != nullptr)
            (shouldStartRecording ? f.CSurf_OnRecord : f.CSurf_OnStop)();
    }
}

void VantrellLabsAudioPlayHead::transportRewind()
{
    if (auto* c = reaper.get())
        if (auto fn = c->getFunctions().CSurf_GoStart)
            fn();
}

void VantrellLabsAudioPlayHead::transportSetPosition (double seconds)
{
    if (auto* c = reaper.get())
        if (auto fn = c->getFunctions().SetEditCurPos)
            fn (seconds, true, true);
}
