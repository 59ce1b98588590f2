/*
 * Wraps POSIX file and user-database calls as small steps that report failure through their return
 * value, and builds tree operations out of them. Removing, creating, listing and unlocking trees
 * touches the disk only through the virtual steps, so an override that fails one step is felt in
 * the whole operation. Status comes from lstat, which reports a link as neither folder nor file,
 * and that is what stops the recursive walks at links. The object itself holds no data between
 * calls.
 */
#include "platform/LocalFileSystem.h"

#include "params/OutsideText.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The pointer refers to the string's own storage, so it may be used only while path lives
// unchanged.
const char* raw (const juce::String& path) { return path.toRawUTF8(); }

/** Calls f until it no longer fails with EINTR. */
template <typename F>
auto retryOnInterrupt (F f)
{
    auto result = f();

    while (result < 0 && errno == EINTR)
        result = f();

    return result;
}

// write may take fewer bytes than asked: if 4 of 10 are accepted, the pointer moves on by 4 and
// the loop offers the remaining 6. A size of 0 succeeds without a call.
bool writeAll (int fd, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);

    while (size > 0)
    {
        const auto n = retryOnInterrupt ([&] { return ::write (fd, bytes, size); });

        if (n <= 0)
            return false;

        bytes += n;
        size -= (size_t) n;
    }

    return true;
}

/** getpwuid_r with a buffer that grows as needed; false without an entry. */
bool lookUpUser (uid_t user, std::function<void (const passwd&)> use)
{
    std::vector<char> buffer (1024);

    for (;;)
    {
        passwd entry {};
        passwd* found = nullptr;
        const int error = ::getpwuid_r (user, &entry, buffer.data(), buffer.size(), &found);

        // The buffer doubles from 1024 bytes up to 1 MiB; ERANGE at that size falls through to the
        // failure below, which bounds the loop.
        if (error == ERANGE && buffer.size() < (1u << 20))
        {
            buffer.resize (buffer.size() * 2);
            continue;
        }

        if (error != 0 || found == nullptr)
            return false;

        // The strings in entry point into buffer, so the callback has to copy what it wants to
        // keep.
        use (entry);
        return true;
    }
}
} // namespace

//==============================================================================
bool LocalFileSystem::getStatus (const juce::String& path, Status& status)
{
    // On failure status is left as the caller passed it, so its fields mean something only after
    // true.
    struct stat info;

    if (path.isEmpty() || ::lstat (raw (path), &info) != 0)
        return false;

    status.isLink = S_ISLNK (info.st_mode);
    status.isFolder = S_ISDIR (info.st_mode);
    status.isFile = S_ISREG (info.st_mode);
    status.owner = info.st_uid;
    // Keeps the permission, set-ID and sticky bits and drops the file type, so the value can be
    // handed back to chmod.
    status.mode = info.st_mode & 07777;
    status.size = (juce::int64) info.st_size;
    // Whole milliseconds, the rest cut off: 12 s and 345678901 ns give 12345.
    status.modifiedMs = (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) info.st_mtim.tv_nsec / 1000000;
    return true;
}

bool LocalFileSystem::listFolder (const juce::String& path, juce::StringArray& names)
{
    const int fd = ::open (raw (path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd < 0)
        return false;

    auto* dir = ::fdopendir (fd);

    if (dir == nullptr)
    {
        ::close (fd);
        return false;
    }

    names.clear();
    // readdir returns null both at the end and on an error; clearing errno first lets the test
    // after the loop tell them apart. After an error, names holds the entries read so far.
    errno = 0;

    while (auto* entry = ::readdir (dir))
    {
        const juce::String name (juce::CharPointer_UTF8 (entry->d_name));

        if (name != "." && name != "..")
            names.add (name);
    }

    const bool ok = errno == 0;
    ::closedir (dir);
    return ok;
}

bool LocalFileSystem::rename (const juce::String& from, const juce::String& to)
{
    if (::renameat2 (AT_FDCWD, raw (from), AT_FDCWD, raw (to), RENAME_NOREPLACE) == 0)
        return true;

    // Only these two errors suggest that the flag or the call is unsupported. Others, such as
    // EEXIST for a taken name, are final and must not reach the plain rename, which could replace
    // the target.
    if (errno != EINVAL && errno != ENOSYS)
        return false;

    // A file system without RENAME_NOREPLACE: check first, then rename.
    struct stat info;

    if (::lstat (raw (to), &info) == 0)
        return false;

    return ::rename (raw (from), raw (to)) == 0;
}

bool LocalFileSystem::removeFile (const juce::String& path) { return ::unlink (raw (path)) == 0; }

bool LocalFileSystem::removeFolder (const juce::String& path) { return ::rmdir (raw (path)) == 0; }

bool LocalFileSystem::makeFolder (const juce::String& path) { return ::mkdir (raw (path), 0777) == 0; }

juce::String LocalFileSystem::makeUniqueFolder (const juce::String& prefix)
{
    // mkdtemp overwrites the six X characters in place, so pattern holds the real path afterwards.
    std::string pattern (prefix.toStdString() + "XXXXXX");

    if (::mkdtemp (pattern.data()) == nullptr)
        return {};

    return juce::String (juce::CharPointer_UTF8 (pattern.c_str()));
}

bool LocalFileSystem::setMode (const juce::String& path, mode_t mode)
{
    struct stat info;

    // chmod follows links, hence a link is turned away before it.
    if (::lstat (raw (path), &info) != 0 || S_ISLNK (info.st_mode))
        return false;

    return ::chmod (raw (path), mode) == 0;
}

bool LocalFileSystem::canWrite (const juce::String& path) { return ::access (raw (path), W_OK) == 0; }

bool LocalFileSystem::writeProbe (const juce::String& folder)
{
    std::string pattern (folder.toStdString() + "/.vnx-probe-XXXXXX");
    // mkstemp opens with O_CREAT | O_EXCL: an existing file is never touched.
    const int fd = ::mkstemp (pattern.data());

    if (fd < 0)
        return false;

    const char byte = 0;
    const bool written = writeAll (fd, &byte, 1);
    // Closed on its own line so that the descriptor is released even when the write failed; close
    // can also report a late write error.
    const bool closed = ::close (fd) == 0;
    ::unlink (pattern.c_str());
    return written && closed;
}

bool LocalFileSystem::readFile (const juce::String& path, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    return OutsideText::readFile (path, maxBytes, data, false) == OutsideText::FileStatus::ok;
}

bool LocalFileSystem::writeNewFile (const juce::String& path, const void* data, size_t size)
{
    // O_EXCL makes an existing name fail here, so the unlink further down can only concern a file
    // this call created. The umask narrows 0666.
    const int fd = ::open (raw (path), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);

    if (fd < 0)
        return false;

    const bool written = writeAll (fd, data, size);
    const bool closed = ::close (fd) == 0;

    if (written && closed)
        return true;

    ::unlink (raw (path));
    return false;
}

bool LocalFileSystem::writeFileReplacing (const juce::File& target,
                                          const std::function<bool (juce::OutputStream&)>& writer)
{
    if (target == juce::File() || target.isDirectory())
        return false;

    // Its destructor deletes the temporary file, which cleans up after each early return below.
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);

    {
        // The inner scope closes the stream before the temporary file takes the target's place.
        juce::FileOutputStream out (temp.getFile());

        if (! out.openedOk() || ! writer (out))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

bool LocalFileSystem::getLoginName (uid_t user, juce::String& name)
{
    return lookUpUser (user,
                       [&] (const passwd& entry) {
                           name = entry.pw_name != nullptr ? juce::String (juce::CharPointer_UTF8 (entry.pw_name)) : "";
                       });
}

juce::String LocalFileSystem::getFullName (uid_t user)
{
    juce::String name;

    lookUpUser (
        user,
        [&] (const passwd& entry)
        {
            // A field of "Full Name,Room 4" gives "Full Name"; a blank first part falls back to
            // the login name.
            if (entry.pw_gecos != nullptr)
                name = juce::String (juce::CharPointer_UTF8 (entry.pw_gecos)).upToFirstOccurrenceOf (",", false, false);

            if (name.trim().isEmpty() && entry.pw_name != nullptr)
                name = juce::String (juce::CharPointer_UTF8 (entry.pw_name));
        });

    return name;
}

uid_t LocalFileSystem::getCurrentUser() { return ::getuid(); }

//==============================================================================
bool LocalFileSystem::exists (const juce::String& path)
{
    Status status;
    return getStatus (path, status);
}

bool LocalFileSystem::removeTree (const juce::String& path)
{
    Status status;

    if (! getStatus (path, status))
        return ! exists (path);

    if (! status.isFolder)
        return removeFile (path);

    juce::StringArray names;
    bool ok = listFolder (path, names);

    // The recursive call stands before "&& ok", so one failure doesn't keep the remaining entries
    // from being removed.
    for (const auto& name : names)
        ok = removeTree (path + "/" + name) && ok;

    return removeFolder (path) && ok;
}

bool LocalFileSystem::makeFolders (const juce::String& path)
{
    Status status;

    // An existing path ends the recursion. With lstat, a link to a folder is no folder, so it
    // gives false.
    if (getStatus (path, status))
        return status.isFolder;

    const auto parent = path.upToLastOccurrenceOf ("/", false, false);

    // For "/a/b" the parent is "/a", whose own parent is empty. A name without "/" is its own
    // parent, and the comparison prevents endless recursion.
    if (parent.isNotEmpty() && parent != path && ! makeFolders (parent))
        return false;

    // The second look accepts a folder that something else created in the meantime.
    return makeFolder (path) || (getStatus (path, status) && status.isFolder);
}

bool LocalFileSystem::listRegularFiles (const juce::String& folder, std::vector<FoundFile>& files)
{
    // Results are appended to files without clearing it. An entry that can't be examined or a
    // subfolder that can't be read makes the result false, yet the walk goes on with its siblings.
    std::function<bool (const juce::String&, const juce::String&)> walk =
        [&] (const juce::String& path, const juce::String& relative)
    {
        juce::StringArray names;

        if (! listFolder (path, names))
            return false;

        // readdir promises no order; the case-sensitive sort makes the result repeatable.
        names.sort (false);
        bool ok = true;

        for (const auto& name : names)
        {
            const auto childPath = path + "/" + name;
            const auto childRelative = relative.isEmpty() ? name : relative + "/" + name;
            Status status;

            if (! getStatus (childPath, status))
            {
                ok = false;
                continue;
            }

            if (status.isFolder)
                ok = walk (childPath, childRelative) && ok;
            else if (status.isFile)
                files.push_back ({ childRelative, status });
        }

        return ok;
    };

    return walk (folder, {});
}

bool LocalFileSystem::addOwnerWriteBits (const juce::String& path, uid_t user)
{
    Status status;

    if (! getStatus (path, status) || status.isLink)
        return false;

    bool ok = true;

    // Adds one bit and keeps the others: 0555 becomes 0755. Entries of other users stay unchanged,
    // but their folders are still walked.
    if (status.owner == user && (status.mode & S_IWUSR) == 0)
        ok = setMode (path, status.mode | S_IWUSR);

    if (status.isFolder)
    {
        // The folder is writable now where it could be; its entries follow.
        juce::StringArray names;

        // A folder that can't be listed is passed over without turning the result false.
        if (listFolder (path, names))
        {
            for (const auto& name : names)
            {
                Status child;
                const auto childPath = path + "/" + name;

                if (getStatus (childPath, child) && ! child.isLink)
                    ok = addOwnerWriteBits (childPath, user) && ok;
            }
        }
    }

    return ok;
}

juce::String LocalFileSystem::makeFreeName (const juce::String& prefix)
{
    auto& random = juce::Random::getSystemRandom();

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        // Padding keeps the suffix at eight digits: 0x2a becomes "-0000002a".
        const auto candidate = prefix + "-" + juce::String::toHexString (random.nextInt()).paddedLeft ('0', 8);

        if (! exists (candidate))
            return candidate;
    }

    // Empty after 100 taken names, so callers must test for it. A returned name is only found
    // free, not reserved.
    return {};
}
