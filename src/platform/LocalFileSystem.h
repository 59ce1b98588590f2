#pragma once

#include "platform/ReplaceableService.h"

#include <juce_core/juce_core.h>

#include <functional>

#include <sys/types.h>

/** The few file-system calls of the local data operations and the data-folder
    check, over POSIX. Nothing here follows a symbolic link unless it says so:
    status is lstat, walks never descend through a link, files are opened with
    O_NOFOLLOW. Tests derive from it and fail chosen calls; the operations use
    the one in force (get), which an override replaces. */
class LocalFileSystem : public ReplaceableService<LocalFileSystem>
{
public:
    /** lstat of one path. */
    struct Status
    {
        bool isLink = false, isFolder = false, isFile = false;
        uid_t owner = 0;
        mode_t mode = 0;
        juce::int64 size = 0;
        juce::int64 modifiedMs = 0;
    };

    virtual ~LocalFileSystem() = default;

    /** lstat; false when the path cannot be examined (missing included). */
    virtual bool getStatus (const juce::String& path, Status& status);

    /** The names in a folder, without "." and ".."; false when it cannot be read.
        Callers examine each entry with getStatus before they descend. */
    virtual bool listFolder (const juce::String& path, juce::StringArray& names);

    /** Renames from to to; fails when to exists (never replaces anything). */
    virtual bool rename (const juce::String& from, const juce::String& to);

    /** Removes a file or a link (unlink). */
    virtual bool removeFile (const juce::String& path);

    /** Removes an empty folder (rmdir). */
    virtual bool removeFolder (const juce::String& path);

    /** Creates one folder; false when it exists or cannot be made. */
    virtual bool makeFolder (const juce::String& path);

    /** Creates a new folder named prefix followed by six random characters
        (mkdtemp); its path, or an empty string when that failed. */
    virtual juce::String makeUniqueFolder (const juce::String& prefix);

    /** chmod of a path that is not a link (checked with lstat first). */
    virtual bool setMode (const juce::String& path, mode_t mode);

    /** access (W_OK) for the real user. */
    virtual bool canWrite (const juce::String& path);

    /** Creates a file of a unique name in folder (O_CREAT | O_EXCL), writes one
        byte, closes and removes it. True when the byte was written. */
    virtual bool writeProbe (const juce::String& folder);

    /** Reads a regular file (O_NOFOLLOW) of at most maxBytes into data. */
    virtual bool readFile (const juce::String& path, juce::int64 maxBytes, juce::MemoryBlock& data);

    /** Creates a new file (O_CREAT | O_EXCL | O_NOFOLLOW) holding size bytes of data. */
    virtual bool writeNewFile (const juce::String& path, const void* data, size_t size);

    /** Writes target through a temporary file beside it: writer fills the
        stream, and only when it returns true and the stream had no error does
        the temporary file replace target. Otherwise target keeps its bytes. */
    virtual bool writeFileReplacing (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writer);

    /** The login name of a user ID; false when the user database has no entry. */
    virtual bool getLoginName (uid_t user, juce::String& name);

    /** The full name of a user ID: the user database's gecos field up to the
        first comma, else the login name; empty when there is no entry. */
    virtual juce::String getFullName (uid_t user);

    /** The real user ID of the process. */
    virtual uid_t getCurrentUser();

    //==============================================================================
    /** True when the path can be examined with lstat (a dangling link exists). */
    bool exists (const juce::String& path);

    /** Removes path with everything below it; a link is removed, never followed.
        False when anything stayed. A missing path counts as removed. */
    bool removeTree (const juce::String& path);

    /** Creates path and any missing folders above it. */
    bool makeFolders (const juce::String& path);

    /** A regular file found below a folder, with its "/" separated relative name. */
    struct FoundFile
    {
        juce::String relativeName;
        Status status;
    };

    /** Regular files below folder at any depth, in name order; links and special
        files are passed over and not counted. False when a folder could not be read. */
    bool listRegularFiles (const juce::String& folder, std::vector<FoundFile>& files);

    /** Adds the owner's write bit to path and, walking with lstat below it, to
        every entry that user owns; links are neither changed nor followed.
        Returns true when every change it tried succeeded. */
    bool addOwnerWriteBits (const juce::String& path, uid_t user);

    /** A name beside prefix that does not exist yet: prefix, "-" and random hex. */
    juce::String makeFreeName (const juce::String& prefix);
};
