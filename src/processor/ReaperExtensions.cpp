/*
 * Connects the program to REAPER through either its VST3 host interface or its VST2 host callback.
 * A context wraps one of the two routes and answers function and parent-object requests through
 * it. ReaperContextOwner installs a context by first filling the shared function table, which
 * happens once per table, and then publishing the context through an atomic pointer. Superseded
 * contexts are kept until the owner goes, so readers on other threads never hold a dangling
 * pointer.
 */
#include "processor/ReaperExtensions.h"

// The id passed to queryInterface; it must match the host's value exactly or the interface is not
// found.
const Steinberg::TUID reaper::IReaperHostApplication::iid = INLINE_UID (0x79655E36, 0x77EE4267, 0xA573FEF7, 0x4912C27C);

//==============================================================================
ReaperFunctionTable& ReaperFunctionTable::processWide()
{
    static ReaperFunctionTable table;
    return table;
}

// The first call decides the table for good: names it could not find stay null, and later lookups
// are ignored. Concurrent callers wait until the fill is done, and only the call that did it gets
// true.
bool ReaperFunctionTable::loadOnce (const Lookup& lookup)
{
    bool filledHere = false;

    std::call_once (once,
                    [&]
                    {
                        auto find = [&lookup] (auto& function, const char* name)
                        {
                            using Function = std::remove_reference_t<decltype (function)>;
                            // The cast trusts the declared pointer type, so each signature in
                            // ReaperApi.h must match the host's function.
                            function = lookup != nullptr ? reinterpret_cast<Function> (lookup (name)) : nullptr;
                        };

                        find (GetCursorPosition, "GetCursorPosition");
                        find (OnPlayButton, "OnPlayButton");
                        find (OnStopButton, "OnStopButton");
                        find (CSurf_OnRecord, "CSurf_OnRecord");
                        find (CSurf_OnStop, "CSurf_OnStop");
                        find (CSurf_GoStart, "CSurf_GoStart");
                        find (SetEditCurPos, "SetEditCurPos");
                        find (GetTakeName, "GetTakeName");
                        find (GetSetMediaTrackInfo_String, "GetSetMediaTrackInfo_String");
                        find (Audio_IsRunning, "Audio_IsRunning");

                        // Stored last with release order, so a thread that reads true with acquire
                        // order also sees the pointers written above.
                        loaded.store (true, std::memory_order_release);
                        filledHere = true;
                    });

    return filledHere;
}

//==============================================================================
ReaperExtensions::ReaperExtensions (const ReaperFunctionTable& t,
                                    HostCallback callback,
                                    reaper::IReaperHostApplication* host)
    : table (t), hostCallback (std::move (callback)), reaperHost (host)
{
}

ReaperExtensions::~ReaperExtensions()
{
    // Gives back the reference obtained by queryInterface; contexts made from a callback have
    // none.
    if (reaperHost != nullptr)
        reaperHost->release();
}

std::unique_ptr<ReaperExtensions> ReaperExtensions::fromHostContext (Steinberg::FUnknown* context,
                                                                     const ReaperFunctionTable& table)
{
    if (context == nullptr)
        return {};

    void* found = nullptr;

    if (context->queryInterface (reaper::IReaperHostApplication::iid, &found) != Steinberg::kResultOk
        || found == nullptr)
        return {};

    // The query added a reference; the context releases it.
    return std::unique_ptr<ReaperExtensions> (
        new ReaperExtensions (table, {}, static_cast<reaper::IReaperHostApplication*> (found)));
}

std::unique_ptr<ReaperExtensions> ReaperExtensions::fromHostCallback (HostCallback callback,
                                                                      const ReaperFunctionTable& table)
{
    if (callback == nullptr)
        return {};

    return std::unique_ptr<ReaperExtensions> (new ReaperExtensions (table, std::move (callback), nullptr));
}

void* ReaperExtensions::lookup (const char* name) const
{
    if (reaperHost != nullptr)
        return reaperHost->getReaperApi (name);

    // On the VST2 route the function address comes back as the callback's integer result. The name
    // travels in the pointer argument, whose type is not const, hence the const_cast.
    if (hostCallback != nullptr)
        return reinterpret_cast<void*> (
            hostCallback (reaper::vst2Magic, reaper::vst2GetFunction, 0, const_cast<char*> (name), 0.0f));
    return nullptr;
}

void* ReaperExtensions::getParent (int kind) const
{
    if (reaperHost != nullptr)
        return reaperHost->getReaperParent ((Steinberg::uint32) kind);

    // Here the kind travels in the value argument and the pointer argument stays null.
    if (hostCallback != nullptr)
        return reinterpret_cast<void*> (
            hostCallback (reaper::vst2Magic, reaper::vst2GetParent, (juce::pointer_sized_int) kind, nullptr, 0.0f));
    return nullptr;
}

// The take name wins over the track name. A missing function, parent object or name falls through
// to the next source, and an empty string means neither had one.
juce::String ReaperExtensions::getTakeOrTrackName() const
{
    if (table.GetTakeName != nullptr)
    {
        if (auto* take = static_cast<reaper::MediaItem_Take*> (getParent (reaper::parentTake)))
        {
            const char* name = table.GetTakeName (take);

            if (name != nullptr && name[0] != 0)
                return juce::String::fromUTF8 (name);
        }
    }

    if (table.GetSetMediaTrackInfo_String != nullptr)
    {
        if (auto* track = static_cast<reaper::MediaTrack*> (getParent (reaper::parentTrack)))
        {
            char buffer[2048] = {};

            // The final false asks for the name to be read into the buffer rather than set.
            if (table.GetSetMediaTrackInfo_String (track, "P_NAME", buffer, false))
            {
                // Guarantees termination even if the host filled all 2048 bytes.
                buffer[sizeof (buffer) - 1] = 0;

                if (buffer[0] != 0)
                    return juce::String::fromUTF8 (buffer);
            }
        }
    }

    return {};
}

//==============================================================================
ReaperContextOwner::ReaperContextOwner (ReaperFunctionTable& t) : table (t) {}

// Clears the published pointer before the owned contexts are destroyed with the members.
ReaperContextOwner::~ReaperContextOwner() { current.store (nullptr); }

void ReaperContextOwner::install (std::unique_ptr<ReaperExtensions> context)
{
    const ReaperExtensions& c = *context;
    // The lambda borrows the context only for this call, as loadOnce does not keep it.
    table.loadOnce ([&c] (const char* name) { return c.lookup (name); });

    // Without GetCursorPosition this is no REAPER the program can use.
    if (table.GetCursorPosition == nullptr)
    {
        // The table is not filled again, so once this function is missing every later install
        // through the same table ends here as well.
        current.store (nullptr, std::memory_order_release);
        return; // the new context is deleted here
    }

    // An earlier context stays alive: another thread may still be using it.
    current.store (context.get(), std::memory_order_release);
    // Moving the unique_ptr does not move the context, so the pointer just published stays valid.
    owned.push_back (std::move (context));
}

void ReaperContextOwner::setHostContext (Steinberg::FUnknown* context)
{
    if (auto c = ReaperExtensions::fromHostContext (context, table))
        install (std::move (c));
}

void ReaperContextOwner::handleVstHostCallbackAvailable (ReaperExtensions::HostCallback callback, bool hostIsReaper)
{
    if (! hostIsReaper)
        return;

    if (auto c = ReaperExtensions::fromHostCallback (std::move (callback), table))
        install (std::move (c));
}

// Falls back to the caller's own prepared state when there is no context or REAPER did not supply
// the function.
bool ReaperContextOwner::isAudioRunning (bool prepared) const noexcept
{
    if (auto* c = get())
        if (auto fn = c->getFunctions().Audio_IsRunning)
            return fn() != 0;

    return prepared;
}
