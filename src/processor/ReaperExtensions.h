#pragma once

#include "processor/ReaperApi.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The REAPER functions the program calls, looked up by name once per process.
// A function REAPER does not offer stays null.
class ReaperFunctionTable
{
public:
    using Lookup = std::function<void*(const char* name)>;

    // The table every processor of the process shares.
    static ReaperFunctionTable& processWide();

    // Fills the table through lookup on the first call only, from whichever
    // thread gets there first; later calls (from any instance) do nothing.
    // True when this call filled it.
    bool loadOnce (const Lookup& lookup);

    bool isLoaded() const noexcept { return loaded.load (std::memory_order_acquire); }

    // Each is null until loaded, and null when REAPER does not offer it.
    reaper::GetCursorPositionFn GetCursorPosition = nullptr;
    reaper::OnPlayButtonFn OnPlayButton = nullptr;
    reaper::OnStopButtonFn OnStopButton = nullptr;
    reaper::CSurf_OnRecordFn CSurf_OnRecord = nullptr;
    reaper::CSurf_OnStopFn CSurf_OnStop = nullptr;
    reaper::CSurf_GoStartFn CSurf_GoStart = nullptr;
    reaper::SetEditCurPosFn SetEditCurPos = nullptr;
    reaper::GetTakeNameFn GetTakeName = nullptr;
    reaper::GetSetMediaTrackInfo_StringFn GetSetMediaTrackInfo_String = nullptr;
    reaper::Audio_IsRunningFn Audio_IsRunning = nullptr;

private:
    std::once_flag once;
    std::atomic<bool> loaded { false };
};

// One way into REAPER: its VST2 host callback, or its VST3 host interface.
class ReaperExtensions
{
public:
    // JUCE's VST2 host callback (the effect handle is bound inside it).
    using HostCallback = std::function<juce::pointer_sized_int (juce::int32 opcode,
                                                                juce::int32 index,
                                                                juce::pointer_sized_int value,
                                                                void* ptr,
                                                                float opt)>;

    // Null when context is null or does not offer REAPER's host interface.
    static std::unique_ptr<ReaperExtensions> fromHostContext (Steinberg::FUnknown* context,
                                                              const ReaperFunctionTable& table);
    // Null when callback is empty.
    static std::unique_ptr<ReaperExtensions> fromHostCallback (HostCallback callback, const ReaperFunctionTable& table);

    // Releases the host interface when it holds one.
    ~ReaperExtensions();

    ReaperExtensions (const ReaperExtensions&) = delete;
    ReaperExtensions& operator= (const ReaperExtensions&) = delete;

    // One REAPER function by name, or null.
    void* lookup (const char* name) const;

    // The parent object of kind reaper::parentTrack or reaper::parentTake, or null.
    void* getParent (int kind) const;

    const ReaperFunctionTable& getFunctions() const noexcept { return table; }

    // The name of the take the instance sits on, else of its track, else empty.
    juce::String getTakeOrTrackName() const;

private:
    ReaperExtensions (const ReaperFunctionTable&, HostCallback, reaper::IReaperHostApplication*);

    const ReaperFunctionTable& table;
    HostCallback hostCallback;
    reaper::IReaperHostApplication* reaperHost = nullptr;
};

// The processor's REAPER context. It is set by the plug-in wrapper's hooks on
// the message thread and read from any thread (the audio thread included):
// a context, once published, stays alive until this object is destroyed.
class ReaperContextOwner
{
public:
    explicit ReaperContextOwner (ReaperFunctionTable& table = ReaperFunctionTable::processWide());
    ~ReaperContextOwner();

    ReaperContextOwner (const ReaperContextOwner&) = delete;
    ReaperContextOwner& operator= (const ReaperContextOwner&) = delete;

    // The VST3 hook: a host context with REAPER's interface becomes the context.
    void setHostContext (Steinberg::FUnknown* context);

    // The VST2 hook: hostIsReaper is the framework's host detection.
    void handleVstHostCallbackAvailable (ReaperExtensions::HostCallback callback, bool hostIsReaper);

    // The current context, or null.
    const ReaperExtensions* get() const noexcept { return current.load (std::memory_order_acquire); }

    // REAPER's answer when it can tell, else whether the processor is prepared.
    bool isAudioRunning (bool prepared) const noexcept;

private:
    void install (std::unique_ptr<ReaperExtensions> context);

    ReaperFunctionTable& table;
    std::atomic<ReaperExtensions*> current { nullptr };
    std::vector<std::unique_ptr<ReaperExtensions>> owned;
};
