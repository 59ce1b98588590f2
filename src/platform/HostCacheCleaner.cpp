/*
 * Removes the host's cached plug-in list after asking the user. clean checks that the cache is a
 * regular file, prompts, and passes the path to removeRegularFile once the answer comes; the
 * optional callback learns whether a file was removed.
 */
#include "platform/HostCacheCleaner.h"

#include "platform/LocalFileSystem.h"
#include "platform/UserPrompts.h"

juce::String HostCacheCleaner::cacheFilePath()
{
#if JUCE_MAC
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Preferences/Avid/Pro Tools/InstalledAAXPlugIns")
        .getFullPathName();
#else
    return {};
#endif
}

bool HostCacheCleaner::removeRegularFile (const juce::String& path)
{
    auto& fileSystem = LocalFileSystem::get();
    LocalFileSystem::Status status;

    // The status is taken again here, since the file may have changed or vanished while the
    // question was open. The chain stops before the removal at the first failed test.
    return path.isNotEmpty() && fileSystem.getStatus (path, status) && status.isFile && fileSystem.removeFile (path);
}

void HostCacheCleaner::clean (juce::Component& owner, std::function<void (bool removed)> done)
{
    const auto path = cacheFilePath();
    LocalFileSystem::Status status;

    // Without a cache file there is nothing to ask, so done gets false at once.
    if (path.isEmpty() || ! LocalFileSystem::get().getStatus (path, status) || ! status.isFile)
    {
        if (done)
            done (false);
        return;
    }

    UserPrompts::get().askYesNo (owner,
                                 "Clear Pro Tools plug-in cache",
                                 "Pro Tools keeps a list of the installed AAX plug-ins. Remove it, so that Pro Tools "
                                 "scans its plug-ins again at its next start?\n\n"
                                     + path,
                                 "Remove",
                                 "Keep",
                                 [path, done] (bool remove)
                                 {
                                     const bool removed = remove && removeRegularFile (path);

                                     if (done)
                                         done (removed);
                                 });
}
