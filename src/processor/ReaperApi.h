#pragma once

// The small part of REAPER's extension interface this program uses, declared
// from what the program calls: the functions it looks up by name, the VST2
// host-callback requests and the VST3 host interface.

#include <pluginterfaces/base/funknown.h>

#include <cstdint>

namespace reaper
{
// Opaque REAPER objects.
struct MediaTrack;
struct MediaItem_Take;

using GetCursorPositionFn = double (*)();
using OnPlayButtonFn = void (*)();
using OnStopButtonFn = void (*)();
using CSurf_OnRecordFn = void (*)();
using CSurf_OnStopFn = void (*)();
using CSurf_GoStartFn = void (*)();
using SetEditCurPosFn = void (*) (double time, bool moveView, bool seekPlay);
using GetTakeNameFn = const char* (*) (MediaItem_Take* take);
using GetSetMediaTrackInfo_StringFn = bool (*) (MediaTrack* track,
                                                const char* parameterName,
                                                char* buffer,
                                                bool setNewValue);
using Audio_IsRunningFn = int (*)();

// VST2: hostCallback (effect, vst2Magic, vst2GetFunction, 0, name, 0) gives a function;
// hostCallback (effect, vst2Magic, vst2GetParent, kind, null, 0) gives a parent object.
constexpr std::int32_t vst2Magic = (std::int32_t) 0xdeadbeef;
constexpr std::int32_t vst2GetFunction = (std::int32_t) 0xdeadf00d;
constexpr std::int32_t vst2GetParent = (std::int32_t) 0xdeadf00e;

// Kinds of parent object.
constexpr int parentTrack = 1;
constexpr int parentTake = 2;

// The VST3 host interface REAPER offers through its host context.
class IReaperHostApplication : public Steinberg::FUnknown
{
public:
    virtual void* PLUGIN_API getReaperApi (const char* name) = 0;
    virtual void* PLUGIN_API getReaperParent (Steinberg::uint32 kind) = 0;

    static const Steinberg::TUID iid;
};
} // namespace reaper
