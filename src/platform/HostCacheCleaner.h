#pragma once

#include "platform/ReplaceableService.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Clears the host's cached list of installed AAX plug-ins after the legacy
    plug-in ID switch has changed, so that the host scans the plug-in again.
    The cache is Pro Tools' "InstalledAAXPlugIns" file, which exists only on
    macOS: there the user is asked first, and only that file is removed, and
    only while it is a regular file (never a link or a folder). Elsewhere
    there is no AAX host and nothing happens. Tests install a recording
    cleaner through ScopedOverride. */
class HostCacheCleaner : public ReplaceableService<HostCacheCleaner>
{
public:
    virtual ~HostCacheCleaner() = default;

    /** Asks (where there is a cache) and clears it; done (if any) gets whether
        a file was removed. Prompts are attached to owner. */
    virtual void clean (juce::Component& owner, std::function<void (bool removed)> done);

    /** The cache file of the current user (Library/Preferences/Avid/Pro Tools/
        InstalledAAXPlugIns in the user's home); empty where there is none. */
    static juce::String cacheFilePath();

    /** Removes path when lstat finds a regular file there; true when removed. */
    static bool removeRegularFile (const juce::String& path);
};
