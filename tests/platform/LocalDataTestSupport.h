/*
 * Stands in for the user, the disk and the environment, so that code working on local data can run
 * without dialogs or real disk faults, and then shows what it did. Answers, failing call numbers
 * and simulated owners are loaded before the code under test runs; the prompts and the file layer
 * use them up or count against them as calls arrive. Folder snapshots taken before and after can
 * be compared as plain maps. The zip helpers build an archive in memory, change its bytes in place
 * and read its directory back.
 */
#pragma once

// Support of the local data tests: prompts that keep everything they were
// asked, a file layer whose calls fail on demand, a launcher that records,
// tree snapshots and zip archives made to order.

#include "platform/RecordingLauncher.h"
#include "platform/GuiTestSupport.h"
#include "platform/ExternalLauncher.h"
#include "platform/LocalFileSystem.h"
#include "platform/UserPrompts.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <set>

namespace ldtest
{
/** Prompts answered from a script at once; each prompt is kept whole. */
class Prompts : public UserPrompts
{
public:
    // One prompt as it was asked. The kind is "message", "question", "save" or "open"; start and
    // patterns are filled only for the two file kinds, buttons only for the other two.
    struct Asked
    {
        juce::String kind, title, message;
        juce::StringArray buttons;
        juce::File start;
        juce::String patterns;
    };

    void showMessage (juce::Component&,
                      const juce::String& title,
                      const juce::String& message,
                      const juce::String& button,
                      std::function<void()> done) override
    {
        // Recorded before the callback runs, because done may open the next prompt, which must
        // come after this one in the list.
        asked.push_back ({ "message", title, message, { button }, {}, {} });
        if (done)
            done();
    }

    void askYesNo (juce::Component&,
                   const juce::String& title,
                   const juce::String& message,
                   const juce::String& yes,
                   const juce::String& no,
                   std::function<void (bool)> answer) override
    {
        asked.push_back ({ "question", title, message, { yes, no }, {}, {} });
        // The reply is taken and removed from the queue before the callback runs. If the callback
        // asks again, the nested question then gets the next answer: with true, false queued, the
        // outer one gets true and the nested one false.
        const bool reply = ! answers.empty() && answers.front();
        if (! answers.empty())
            answers.pop_front();
        if (answer)
            answer (reply);
    }

    void chooseFile (juce::Component&,
                     bool forSaving,
                     const juce::String& title,
                     const juce::File& start,
                     const juce::String& patterns,
                     std::function<void (const juce::File&)> chosen) override
    {
        asked.push_back ({ forSaving ? "save" : "open", title, {}, {}, start, patterns });
        // Stays a default File when the queue is empty, and the callback receives that as a
        // cancelled choice.
        juce::File file;
        if (! files.empty())
        {
            file = files.front();
            files.pop_front();
        }
        if (chosen)
            chosen (file);
    }

    juce::StringArray titles() const
    {
        juce::StringArray t;
        for (auto& a : asked)
            t.add (a.title);
        return t;
    }

    // Needs at least one recorded prompt, since back() on an empty vector is undefined.
    const Asked& last() const { return asked.back(); }

    std::vector<Asked> asked;
    std::deque<bool> answers; // none left answers no
    std::deque<juce::File> files; // none left cancels
};

/** The real file layer, with calls that fail on demand and, for the access
    check, owners, user names and the write test of a user other than root. */
class FaultyFileSystem : public LocalFileSystem
{
public:
    /** Fails the calls of op whose 1-based number is in the set. */
    void failCalls (const juce::String& op, std::set<int> numbers) { failing[op] = std::move (numbers); }

    // Counts failed calls as well as successful ones. Only operations that pass through fails(),
    // and writeProbe, are counted; others, such as getStatus, give 0. Using find keeps a query
    // from adding an entry.
    int callsOf (const juce::String& op) const
    {
        auto it = calls.find (op);
        return it == calls.end() ? 0 : it->second;
    }

    bool getStatus (const juce::String& path, Status& status) override
    {
        if (! LocalFileSystem::getStatus (path, status))
            return false;
        // Only the owner is simulated; the mode and the rest of the status stay those of the real
        // file.
        if (simulateUsers)
            status.owner = ownerOf (path);
        return true;
    }

    bool rename (const juce::String& from, const juce::String& to) override
    {
        // The failure check comes first, so a failing call is counted but never reaches the disk.
        // The other simple operations follow the same pattern.
        return ! fails ("rename") && LocalFileSystem::rename (from, to);
    }

    bool removeFile (const juce::String& path) override
    {
        return ! fails ("removeFile") && LocalFileSystem::removeFile (path);
    }

    bool removeFolder (const juce::String& path) override
    {
        return ! fails ("removeFolder") && LocalFileSystem::removeFolder (path);
    }

    bool makeFolder (const juce::String& path) override
    {
        return ! fails ("makeFolder") && LocalFileSystem::makeFolder (path);
    }

    juce::String makeUniqueFolder (const juce::String& prefix) override
    {
        return fails ("makeUniqueFolder") ? juce::String() : LocalFileSystem::makeUniqueFolder (prefix);
    }

    bool setMode (const juce::String& path, mode_t mode) override
    {
        // Noted before the failure check, so the list holds attempted changes too, not just those
        // that succeeded.
        changedModes.add (path);
        return ! fails ("setMode") && LocalFileSystem::setMode (path, mode);
    }

    bool canWrite (const juce::String& path) override
    {
        if (! simulateUsers)
            return LocalFileSystem::canWrite (path);
        Status s;
        // Root passes the system's access check whatever the mode says, so the simulated user is
        // judged by the owner and the owner's write bit alone. A folder with mode 0555 is refused
        // even to its owner, and one with mode 0755 that belongs to user 0 is refused to user
        // 1000.
        return getStatus (path, s) && s.owner == currentUser && (s.mode & S_IWUSR) != 0;
    }

    bool writeProbe (const juce::String& folder) override
    {
        // Counted directly instead of through fails(), so failCalls has no effect on this
        // operation; a refusal comes from the simulated rights or the real probe.
        ++calls["writeProbe"];
        return (! simulateUsers || canWrite (folder)) && LocalFileSystem::writeProbe (folder);
    }

    bool writeNewFile (const juce::String& path, const void* data, size_t size) override
    {
        return ! fails ("writeNewFile") && LocalFileSystem::writeNewFile (path, data, size);
    }

    bool writeFileReplacing (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writer) override
    {
        if (! fails ("writeFileReplacing"))
            return LocalFileSystem::writeFileReplacing (target, writer);

        // The stream breaks after part of the archive.
        return LocalFileSystem::writeFileReplacing (target,
                                                    [&writer] (juce::OutputStream& out)
                                                    {
                                                        // The writer runs to its end into memory, and then
                                                        // only the first half reaches the real stream: an
                                                        // archive of 1000 bytes leaves 500.
                                                        juce::MemoryOutputStream part;
                                                        writer (part);
                                                        out.write (part.getData(), part.getDataSize() / 2);
                                                        // Reports the broken write to the real layer, whose
                                                        // own handling of a failed writer is thereby
                                                        // exercised.
                                                        return false;
                                                    });
    }

    bool getLoginName (uid_t user, juce::String& name) override
    {
        if (! simulateUsers)
            return LocalFileSystem::getLoginName (user, name);
        // A user without an entry counts as having no login name, which is reported as failure and
        // leaves name unchanged.
        auto it = loginNames.find (user);
        if (it == loginNames.end())
            return false;
        name = it->second;
        return true;
    }

    uid_t getCurrentUser() override { return simulateUsers ? currentUser : LocalFileSystem::getCurrentUser(); }

    uid_t ownerOf (const juce::String& path) const
    {
        // Looks up the exact path text, so an entry for a folder does not cover the files inside
        // it.
        auto it = owners.find (path);
        return it == owners.end() ? currentUser : it->second;
    }

    // While this is false, the overrides use the real owners, rights and login names.
    bool simulateUsers = false;
    uid_t currentUser = 1000;
    std::map<juce::String, uid_t> owners; // others: currentUser
    std::map<uid_t, juce::String> loginNames;
    juce::StringArray changedModes;

private:
    bool fails (const juce::String& op)
    {
        // Each call raises the count, whether or not a failure is registered, so an operation must
        // ask exactly once per call. With failCalls ("rename", { 2 }) the first rename works, the
        // second fails and the third works again. Numbers run from the creation of the object, not
        // from the call to failCalls.
        const int n = ++calls[op];
        auto it = failing.find (op);
        return it != failing.end() && it->second.count (n) != 0;
    }

    std::map<juce::String, int> calls;
    std::map<juce::String, std::set<int>> failing;
};

/** Records what would be opened. */
using guitest::RecordingLauncher;

/** Sets an environment variable for its lifetime. */
class ScopedEnv
{
public:
    ScopedEnv (const char* n, const juce::String& value) : name (n)
    {
        if (const char* v = std::getenv (n))
        {
            // Copied, because the text getenv returns may change or vanish once setenv runs.
            saved = v;
            // Tells a variable that was set but empty from one that was not set, so the destructor
            // knows whether to restore or remove it.
            had = true;
        }
        ::setenv (n, value.toRawUTF8(), 1);
    }

    ~ScopedEnv()
    {
        if (had)
            ::setenv (name, saved.c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; a string literal does.
    const char* name;
    std::string saved;
    bool had = false;
};

/** Everything below a folder, never through a link: path -> kind, mode and
    bytes (files) or target (links). Equal snapshots mean equal trees. */
using Snapshot = std::map<std::string, std::string>;

inline Snapshot snapshotOf (const juce::File& folder)
{
    namespace fs = std::filesystem;
    Snapshot result;
    const fs::path root (folder.getFullPathName().toStdString());
    std::error_code ec;

    // A missing folder gives an empty snapshot, the same as a folder with nothing in it. Tests
    // that care about the difference must check for the folder itself.
    if (! fs::exists (fs::symlink_status (root, ec)))
        return result;

    // By default the iterator does not descend into linked folders, and increment with an error
    // code does not throw where ++ could.
    for (auto it = fs::recursive_directory_iterator (root, ec); it != fs::recursive_directory_iterator();
         it.increment (ec))
    {
        const auto status = it->symlink_status();
        // Paths are relative to the root, so a tree and its copy elsewhere give equal keys.
        const auto relative = it->path().lexically_relative (root).string();
        // The permission bits are written in decimal: mode 0644 appears as 420.
        const auto mode = std::to_string ((int) status.permissions());

        if (fs::is_symlink (status))
            result[relative] = "link " + fs::read_symlink (it->path()).string();
        else if (fs::is_directory (status))
            result[relative] = "folder " + mode;
        else
            result[relative] = "file " + mode + " " + juce::File (it->path().string()).loadFileAsString().toStdString();
    }

    return result;
}

/** Files only, path -> bytes. */
inline std::map<std::string, std::string> filesOf (const juce::File& folder)
{
    std::map<std::string, std::string> files;
    // Cuts the kind and mode off the value. In "file 420 abc" the search from position 5 finds the
    // blank at 8, so the content starts at 9. Blanks inside the content do no harm, as the first
    // one after the mode is used.
    for (auto& [path, value] : snapshotOf (folder))
        if (value.rfind ("file ", 0) == 0)
            files[path] = value.substr (value.find (' ', 5) + 1);
    return files;
}

/** Names in a folder (one level). */
inline std::set<std::string> namesIn (const juce::File& folder)
{
    // A set sorts the names, so the order in which the system lists them does not matter.
    std::set<std::string> names;
    for (auto& f :
         folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.insert (f.getFileName().toStdString());
    return names;
}

/** A zip archive made from (name, content) pairs, stored, names as given. */
inline juce::MemoryBlock makeZip (const std::vector<std::pair<juce::String, juce::String>>& entries,
                                  const std::vector<std::pair<juce::String, juce::File>>& files = {})
{
    juce::ZipFile::Builder builder;
    // Compression level 0 stores the bytes unchanged. The builder owns the stream, which holds its
    // own copy of the text until the archive is written.
    for (auto& [name, content] : entries)
        builder.addEntry (new juce::MemoryInputStream (content.toRawUTF8(), content.getNumBytesAsUTF8(), true),
                          0,
                          name,
                          juce::Time::getCurrentTime());
    for (auto& [name, file] : files)
        builder.addFile (file, 0, name);

    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

/** Replaces every occurrence of from by to (same length) in data. */
inline void patchBytes (juce::MemoryBlock& data, const std::string& from, const std::string& to)
{
    auto* bytes = static_cast<char*> (data.getData());
    // Equal lengths keep the offsets and length fields in an archive valid. An entry's name occurs
    // in its local header and in the central directory, and both are changed. Matching content
    // changes too, and no checksum is recalculated.
    for (size_t i = 0; i + from.size() <= data.getSize(); ++i)
        if (std::memcmp (bytes + i, from.data(), from.size()) == 0)
            std::memcpy (bytes + i, to.data(), to.size());
}

/** One central-directory record of an archive. */
struct StoredEntry
{
    std::string name;
    // Never found in an archive, where the field is an unsigned 16-bit number, so it marks a
    // record not yet read.
    int method = -1;
    juce::uint32 compressedSize = 0, size = 0;
};

/** The central directory of an archive, read plainly. */
inline std::vector<StoredEntry> centralDirectoryOf (const juce::MemoryBlock& data)
{
    std::vector<StoredEntry> result;
    const auto* p = static_cast<const char*> (data.getData());
    // Looks for the record signature at every byte instead of starting from the end record, so
    // entries come out in directory order. Contents used in tests must not hold the signature
    // themselves. The bound of 46 is the fixed part of a record, ahead of the name.
    for (size_t i = 0; i + 46 <= data.getSize(); ++i)
    {
        if (juce::ByteOrder::littleEndianInt (p + i) != 0x02014b50)
            continue;
        StoredEntry e;
        e.method = juce::ByteOrder::littleEndianShort (p + i + 10);
        e.compressedSize = juce::ByteOrder::littleEndianInt (p + i + 20);
        e.size = juce::ByteOrder::littleEndianInt (p + i + 24);
        // The name has no terminating zero in the archive, so its length comes from the record.
        e.name.assign (p + i + 46, juce::ByteOrder::littleEndianShort (p + i + 28));
        result.push_back (e);
    }
    return result;
}

/** Sets the declared size of every central-directory record named name. */
inline void setDeclaredSize (juce::MemoryBlock& data, const std::string& name, juce::uint32 size)
{
    auto* p = static_cast<char*> (data.getData());
    for (size_t i = 0; i + 46 <= data.getSize(); ++i)
    {
        if (juce::ByteOrder::littleEndianInt (p + i) != 0x02014b50)
            continue;
        const auto length = juce::ByteOrder::littleEndianShort (p + i + 28);
        // The whole name must match. The size is written lowest byte first: 0x01020304 becomes 04
        // 03 02 01. The compressed size, the local header and the content stay as they were, so
        // the archive then declares a size that its data need not have.
        if (std::string (p + i + 46, length) == name)
            for (int b = 0; b < 4; ++b)
                p[i + 24 + (size_t) b] = (char) ((size >> (8 * b)) & 0xff);
    }
}
} // namespace ldtest
