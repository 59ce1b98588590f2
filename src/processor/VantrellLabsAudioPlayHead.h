#pragma once

#include "processor/ReaperExtensions.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// The play head the processor hands to the framework, made once for the
// processor's life. It forwards positions from the host's play head, which
// setHostPlayHead swaps atomically, and controls REAPER's transport when the
// processor has a REAPER context.
class VantrellLabsAudioPlayHead : public juce::AudioPlayHead
{
public:
    explicit VantrellLabsAudioPlayHead (const ReaperContextOwner& reaperContext);
    ~VantrellLabsAudioPlayHead() override;

    // The play head the framework gave (not owned; may be null).
    void setHostPlayHead (juce::AudioPlayHead* hostPlayHead) noexcept;
    juce::AudioPlayHead* getHostPlayHead() const noexcept { return host.load (std::memory_order_acquire); }

    // The host's position, or nothing without a host play head.
    juce::Optional<PositionInfo> getPosition() const override;

    bool canControlTransport() override;
    void transportPlay (bool shouldStartPlaying) override;
    void transportRecord (bool shouldStartRecording) override;
    void transportRewind() override;

    // Moves REAPER's edit cursor and view and seeks playback to seconds.
    virtual void transportSetPosition (double seconds);

private:
    const ReaperContextOwner& reaper;
    std::atomic<juce::AudioPlayHead*> host { nullptr };
};
