/*
 * Imitates the host for tests by answering function lookups and parent queries from one shared
 * state object. The VST3 interface and the VST2 callback both lead to fakeReaperLookup and
 * fakeReaperParent, so the same settings apply whichever way the program asks. The functions
 * handed out count their calls in fakeReaper, store their arguments there or return values a test
 * has put there. The set of offered names starts empty, so resetFakeReaper or offerAll has to run
 * before a lookup can succeed.
 */
#pragma once

// A stand-in for REAPER: the functions the program looks up, its VST3 host
// interface and its VST2 host callback, recording every call.

#include "processor/ReaperApi.h"
#include "processor/ReaperExtensions.h"

#include <atomic>
#include <cstring>
#include <map>
#include <set>
#include <string>

struct FakeReaperState
{
    std::set<std::string> offered; // names the lookup answers
    // Counts refused and null names too, so a test can tell whether a lookup was repeated.
    std::atomic<int> lookups { 0 };
    int play = 0, stop = 0, record = 0, surfaceStop = 0, goStart = 0;
    // The initial -1.0 marks that no cursor move has been recorded, which a move to 0.0 could not
    // be confused with.
    double cursorTime = -1.0;
    bool moveView = false, seekPlay = false;
    std::string takeName, trackName;
    bool trackNameFound = true;
    int audioRunning = 0;
    bool hasTake = true, hasTrack = true;

    // Replaces the set instead of adding to it. The names must match the keys in fakeReaperLookup
    // exactly, because a lookup needs both.
    void offerAll()
    {
        offered = { "GetCursorPosition", "OnPlayButton", "OnStopButton",
                    "CSurf_OnRecord",    "CSurf_OnStop", "CSurf_GoStart",
                    "SetEditCurPos",     "GetTakeName",  "GetSetMediaTrackInfo_String",
                    "Audio_IsRunning" };
    }
};

// Being inline, this is one object for the whole test program, even when several source files
// include the header.
inline FakeReaperState fakeReaper;

// Distinct addresses for the parent objects.
inline char fakeTakeObject, fakeTrackObject;

namespace fake_reaper_fns
{
inline double getCursorPosition() { return 0.0; }
inline void onPlayButton() { ++fakeReaper.play; }
inline void onStopButton() { ++fakeReaper.stop; }
inline void onRecord() { ++fakeReaper.record; }
inline void onSurfaceStop() { ++fakeReaper.surfaceStop; }
inline void goStart() { ++fakeReaper.goStart; }
inline void setEditCurPos (double t, bool view, bool seek)
{
    fakeReaper.cursorTime = t;
    fakeReaper.moveView = view;
    fakeReaper.seekPlay = seek;
}
// Answers only for the fake take. The pointer leads into takeName, so it is good only until that
// string is changed.
inline const char* getTakeName (reaper::MediaItem_Take* take)
{
    return (void*) take == (void*) &fakeTakeObject ? fakeReaper.takeName.c_str() : nullptr;
}
inline bool getSetTrackString (reaper::MediaTrack* track, const char* parm, char* buffer, bool set)
{
    // Only reading P_NAME of the fake track succeeds. A write, another parameter or trackNameFound
    // set to false returns false and leaves the buffer untouched.
    if ((void*) track != (void*) &fakeTrackObject || set || std::strcmp (parm, "P_NAME") != 0
        || ! fakeReaper.trackNameFound)
        return false;
    // strncpy fills up a shorter name with zeros to 2047 bytes, so the caller's buffer must have
    // room for that many, however short the name is.
    std::strncpy (buffer, fakeReaper.trackName.c_str(), 2047);
    return true;
}
inline int audioIsRunning() { return fakeReaper.audioRunning; }
} // namespace fake_reaper_fns

inline void* fakeReaperLookup (const char* name)
{
    using namespace fake_reaper_fns;
    ++fakeReaper.lookups;

    // The null test has to come first, because count would build a std::string from the pointer.
    if (name == nullptr || fakeReaper.offered.count (name) == 0)
        return nullptr;

    // The signatures are lost in the cast to void*, so a caller must cast each pointer back to the
    // exact type of the function.
    const std::map<std::string, void*> functions { { "GetCursorPosition", (void*) &getCursorPosition },
                                                   { "OnPlayButton", (void*) &onPlayButton },
                                                   { "OnStopButton", (void*) &onStopButton },
                                                   { "CSurf_OnRecord", (void*) &onRecord },
                                                   { "CSurf_OnStop", (void*) &onSurfaceStop },
                                                   { "CSurf_GoStart", (void*) &goStart },
                                                   { "SetEditCurPos", (void*) &setEditCurPos },
                                                   { "GetTakeName", (void*) &getTakeName },
                                                   { "GetSetMediaTrackInfo_String", (void*) &getSetTrackString },
                                                   { "Audio_IsRunning", (void*) &audioIsRunning } };

    auto it = functions.find (name);
    return it != functions.end() ? it->second : nullptr;
}

inline void* fakeReaperParent (int kind)
{
    if (kind == reaper::parentTake)
        return fakeReaper.hasTake ? (void*) &fakeTakeObject : nullptr;
    if (kind == reaper::parentTrack)
        return fakeReaper.hasTrack ? (void*) &fakeTrackObject : nullptr;
    return nullptr;
}

// REAPER's VST3 host interface.
class FakeReaperHost : public reaper::IReaperHostApplication
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (iid, reaper::IReaperHostApplication::iid))
        {
            // The caller receives a counted reference and has to release it.
            addRef();
            *obj = static_cast<reaper::IReaperHostApplication*> (this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return (Steinberg::uint32) ++refs; }
    // Only counts and never deletes, so the test owns the object. A balanced user brings refs back
    // to its starting value of 1.
    Steinberg::uint32 PLUGIN_API release() override { return (Steinberg::uint32) --refs; }

    void* PLUGIN_API getReaperApi (const char* name) override { return fakeReaperLookup (name); }
    void* PLUGIN_API getReaperParent (Steinberg::uint32 kind) override { return fakeReaperParent ((int) kind); }

    std::atomic<int> refs { 1 };
};

// A host context object: REAPER's offers the interface above, another host's does not.
class FakeHostContext : public Steinberg::FUnknown
{
public:
    explicit FakeHostContext (FakeReaperHost* reaperHost) : host (reaperHost) {}

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        // Forwards the query, so a successful one raises the count of the host object, not of this
        // context.
        if (host != nullptr)
            return host->queryInterface (iid, obj);
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    // Not owned. Null stands for a host that does not offer the interface.
    FakeReaperHost* host;
};

// REAPER's VST2 host callback, as the framework hands it over.
inline juce::pointer_sized_int
    fakeReaperVst2Callback (juce::int32 opcode, juce::int32 index, juce::pointer_sized_int value, void* ptr, float)
{
    if (opcode != reaper::vst2Magic)
        return 0;
    // The name arrives in ptr, whereas a parent query carries its kind in value. Results travel as
    // integers, so a failed lookup comes back as 0.
    if (index == reaper::vst2GetFunction)
        return (juce::pointer_sized_int) fakeReaperLookup (static_cast<const char*> (ptr));
    if (index == reaper::vst2GetParent)
        return (juce::pointer_sized_int) fakeReaperParent ((int) value);
    return 0;
}

// Resets the fake between tests.
inline void resetFakeReaper (bool offerAll = true)
{
    fakeReaper.offered.clear();
    fakeReaper.lookups = 0;
    fakeReaper.play = fakeReaper.stop = fakeReaper.record = fakeReaper.surfaceStop = fakeReaper.goStart = 0;
    fakeReaper.cursorTime = -1.0;
    fakeReaper.moveView = fakeReaper.seekPlay = false;
    fakeReaper.takeName.clear();
    fakeReaper.trackName.clear();
    fakeReaper.trackNameFound = true;
    fakeReaper.audioRunning = 0;
    fakeReaper.hasTake = fakeReaper.hasTrack = true;

    if (offerAll)
        fakeReaper.offerAll();
}
