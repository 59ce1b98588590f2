/*
 * Exports, imports and deletes the folder of settings and presets that the plug-ins share, with
 * prompts around these steps. An export reads the folder into memory and then writes a zip. An
 * import loads the zip into memory once, scans its entries, test-reads the settings files, asks
 * the user, extracts into a fresh folder beside the data and renames that into place in swapIn,
 * which keeps the former data as a backup. Deletion asks twice and checks the folder's identity
 * before removing it. Answers arrive in callbacks, so these hold copies and a safe pointer to the
 * owner.
 */
#include "platform/LocalDataPackage.h"

#include "platform/ExternalLauncher.h"
#include "platform/LocalFileSystem.h"
#include "platform/UserPrompts.h"
#include "params/ConfigStore.h"
#include "params/OutsideText.h"
#include "params/ParamList.h"
#include "params/SettingsFile.h"
#include "processor/InstanceNames.h"
#include "processor/VantrellLabsAudioProcessor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

#include <climits>
#include <stdlib.h>

namespace
{
using Check = LocalDataPackage::Check;
using Limits = LocalDataPackage::Limits;
using SafeOwner = juce::Component::SafePointer<juce::Component>;

constexpr const char* okText = "Ok";
constexpr const char* invalidTitle = "Invalid local data package";
constexpr const char* invalidText = "The file doesn't appear to be a valid local data package. Only packages created "
                                    "via the export function can be imported.";
constexpr const char* importFailedTitle = "Local data import failed";
constexpr const char* exportFailedTitle = "Local data export failed";

juce::String dataPath() { return ParamList::makeDataPath ({}); }

/** The settings files a package must carry readable: the first always. */
const char* const settingsFileNames[] = { GlobalParamList::globalFileName, ConfigStore::productSettingsFileName };

juce::String realPathOf (const juce::String& path)
{
    // realpath follows links and needs the path to exist, so a missing file or folder gives an
    // empty string. Callers handle that themselves: loadPackage falls back to the path it was
    // given, and isDeletableDataFolder refuses.
    char resolved[PATH_MAX];
    return ::realpath (path.toRawUTF8(), resolved) != nullptr ? juce::String (juce::CharPointer_UTF8 (resolved))
                                                              : juce::String();
}

void tell (juce::Component& owner, const juce::String& title, const juce::String& text)
{
    UserPrompts::get().showMessage (owner, title, text, okText, nullptr);
}

//==============================================================================
std::uint32_t crc32Of (const void* data, size_t size)
{
    static const auto table = []
    {
        std::array<std::uint32_t, 256> t {};

        for (std::uint32_t i = 0; i < 256; ++i)
        {
            auto c = i;

            // Eight steps take one byte through the reflected CRC-32 polynomial, low bit first.
            // For i = 128 seven shifts bring the set bit down to 1, and the eighth step leaves
            // 0xedb88320 as the table entry.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;

            t[i] = c;
        }

        return t;
    }();

    // The zip format's CRC-32 starts from all ones and is inverted at the end. Empty data skip the
    // loop and give 0xffffffff ^ 0xffffffff = 0, the checksum of an empty entry.
    std::uint32_t crc = 0xffffffffu;
    auto* bytes = static_cast<const std::uint8_t*> (data);

    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ bytes[i]) & 0xff] ^ (crc >> 8);

    return crc ^ 0xffffffffu;
}

/** One entry of the central directory, as stored. */
struct RawEntry
{
    juce::MemoryBlock name;
    // Bit 0 of flags marks an encrypted entry; method is 0 for stored and 8 for deflated data.
    // scanEntries refuses encryption and other methods.
    std::uint16_t flags = 0, method = 0;
    std::uint32_t crc = 0;
};

// Zip files store numbers low byte first: the bytes 0x2e 0x00 read as 46. Neither helper checks a
// range, so the caller must know that the bytes are there.
std::uint16_t read16 (const char* p) { return juce::ByteOrder::littleEndianShort (p); }
std::uint32_t read32 (const char* p) { return juce::ByteOrder::littleEndianInt (p); }

/** The central directory read the way juce::ZipFile reads it, keeping the raw
    names (JUCE's names end at a NUL) and the checksums. False when it cannot
    be walked. */
bool readCentralDirectory (const juce::MemoryBlock& archive, std::vector<RawEntry>& entries)
{
    const auto* data = static_cast<const char*> (archive.getData());
    const auto size = (juce::int64) archive.getSize();
    // The end record is 22 bytes long and may be followed by a comment of up to 65535 bytes, so
    // the search runs backwards over that span. With 100000 bytes it goes from offset 99978 down
    // to 34443; with fewer than 22 the loop does not run and the result is false.
    const auto lowest = juce::jmax ((juce::int64) 0, size - 22 - 65535);

    for (auto end = size - 22; end >= lowest; --end)
    {
        if (read32 (data + end) != 0x06054b50)
            continue;

        const int count = read16 (data + end + 10);
        auto pos = (juce::int64) read32 (data + end + 16);

        if (pos >= 4 && pos + 4 <= size && read32 (data + pos) != 0x02014b50 && read32 (data + pos - 4) == 0x02014b50)
            pos -= 4;

        for (int i = 0; i < count; ++i)
        {
            // A header's fixed part is 46 bytes and must end before the end record. One bad header
            // fails the whole archive, since the positions of the later ones are derived from it.
            if (pos + 46 > end || read32 (data + pos) != 0x02014b50)
                return false;

            const auto* header = data + pos;
            const int nameLength = read16 (header + 28);

            if (pos + 46 + nameLength > end)
                return false;

            RawEntry entry;
            entry.flags = read16 (header + 8);
            entry.method = read16 (header + 10);
            entry.crc = read32 (header + 16);
            entry.name.append (header + 46, (size_t) nameLength);
            entries.push_back (std::move (entry));
            // The next header follows the name, the extra field and the comment. An 11-byte name
            // with neither of the other two moves pos on by 57. A step too far is caught by the
            // range test before the next header is read.
            pos += 46 + nameLength + read16 (header + 30) + read16 (header + 32);
        }

        return true;
    }

    return false;
}

/** The whole package in memory, so that what is checked is what is extracted. */
bool loadPackage (const juce::File& package, const Limits& limits, juce::MemoryBlock& archive, Check& check)
{
    LocalFileSystem::Status status;
    auto& fs = LocalFileSystem::get();
    // Room for the headers of every entry besides the data.
    const auto maxArchiveBytes = limits.maxTotalBytes + (juce::int64) limits.maxEntries * 1024 + 65536;
    // The chosen file may be a link to the package; the package itself is read as a regular file.
    auto path = realPathOf (package.getFullPathName());

    if (path.isEmpty())
        path = package.getFullPathName();

    if (! fs.getStatus (path, status) || ! status.isFile)
    {
        check = Check::unreadable;
        return false;
    }

    if (status.size > maxArchiveBytes)
    {
        check = Check::tooLarge;
        return false;
    }

    if (! fs.readFile (path, maxArchiveBytes, archive))
    {
        check = Check::unreadable;
        return false;
    }

    return true;
}

/** Checks the entries of an opened package. */
Check scanEntries (juce::ZipFile& zip, const std::vector<RawEntry>& raw, const Limits& limits)
{
    // JUCE's entries and the raw ones are matched by index below, so both lists must have the same
    // length. An archive without entries is refused here too.
    const int count = zip.getNumEntries();

    if (count == 0 || (size_t) count != raw.size())
        return Check::unreadable;

    if (count > limits.maxEntries)
        return Check::tooLarge;

    std::set<juce::String> files, folders, parents;
    juce::int64 total = 0;
    bool hasGlobal = false;

    for (int i = 0; i < count; ++i)
    {
        const auto& entry = *zip.getEntry (i);
        const auto& rawName = raw[(size_t) i].name;
        const auto* nameBytes = static_cast<const char*> (rawName.getData());

        // JUCE's string ends at a NUL, so a raw name of "a", NUL, "b" would look like "a" to the
        // later checks. The raw bytes are therefore tested first.
        if (rawName.isEmpty() || std::memchr (nameBytes, 0, rawName.getSize()) != nullptr
            || ! juce::CharPointer_UTF8::isValidString (nameBytes, (int) rawName.getSize()))
            return Check::badName;

        // Both readings of the directory have to agree on the name at this index; otherwise the
        // flags, method and checksum in raw could belong to another entry than the one extracted.
        if (juce::String::fromUTF8 (nameBytes, (int) rawName.getSize()) != entry.filename)
            return Check::unreadable;

        if (! LocalDataPackage::isAcceptedEntryName (entry.filename))
            return Check::badName;

        if ((raw[(size_t) i].flags & 1) != 0 || (raw[(size_t) i].method != 0 && raw[(size_t) i].method != 8))
            return Check::unreadable;

        // Unix file types in the upper bits: only plain files and folders.
        const auto type = (entry.externalFileAttributes >> 28) & 0xf;

        // The top four bits of the Unix mode give the type: 0x8 is a regular file, 0x4 a folder,
        // 0xa a link. Zero means that no type was recorded, and the entry is then judged by its
        // name.
        if (entry.isSymbolicLink || (type != 0 && type != 0x8 && type != 0x4))
            return Check::link;

        if (entry.uncompressedSize > limits.maxEntryBytes)
            return Check::tooLarge;

        total += entry.uncompressedSize;

        if (total > limits.maxTotalBytes)
            return Check::tooLarge;

        auto name = entry.filename;
        const bool isFolder = name.endsWithChar ('/');

        if (isFolder)
            name = name.dropLastCharacters (1);

        // The closing slash is gone by now, so a file "a" and a folder "a/" count as the same
        // name. This catches repeated names of one kind as well.
        if (files.count (name) != 0 || folders.count (name) != 0)
            return Check::clash;

        (isFolder ? folders : files).insert (name);

        // Collects the folders above the entry: "a/b/c" yields "a/b" and then "a".
        for (int slash = name.lastIndexOfChar ('/'); slash > 0; slash = name.substring (0, slash).lastIndexOfChar ('/'))
            parents.insert (name.substring (0, slash));

        hasGlobal = hasGlobal || (! isFolder && name == GlobalParamList::globalFileName);
    }

    // Checked after the loop because the entries may come in any order. With a file "a" and an
    // entry "a/b", "a" would have to be a file and a folder at once.
    for (const auto& parent : parents)
        if (files.count (parent) != 0)
            return Check::clash;

    return hasGlobal ? Check::ok : Check::noSettings;
}

/** Reads exactly the declared bytes of entry i; false when it yields more or fewer. */
bool readEntry (juce::ZipFile& zip, int i, const RawEntry& raw, juce::MemoryBlock& data)
{
    // scanEntries has held this size against maxEntryBytes, which bounds the buffer made below, so
    // the package has to be scanned before this is called.
    const auto declared = zip.getEntry (i)->uncompressedSize;
    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));

    if (in == nullptr)
        return false;

    data.setSize ((size_t) declared);
    juce::int64 done = 0;

    // Reads in pieces of at most 65536 bytes, which also keeps the length within an int. For
    // 100000 declared bytes the first request is 65536 and, if that is met in full, the second
    // 34464.
    while (done < declared)
    {
        const auto n =
            in->read ((char*) data.getData() + done, (int) juce::jmin ((juce::int64) 65536, declared - done));

        if (n <= 0)
            return false;

        done += n;
    }

    // One byte more is asked for: getting it would mean that the entry holds more than it
    // declared. The checksum then catches altered content of the right length.
    char extra;
    return in->read (&extra, 1) <= 0 && crc32Of (data.getData(), data.getSize()) == raw.crc;
}

/** A settings file that the plug-ins' reader refuses, and why. */
struct Damaged
{
    // why is put in brackets after "is damaged" in the messages, so the reasons worded here start
    // in lower case and have no full stop.
    juce::String name, why;
};

/** One sentence naming each damaged file with its reason; where follows the
    names ("in the package "). */
juce::String describeDamaged (const std::vector<Damaged>& damaged, const juce::String& where)
{
    // damaged must not be empty, as the list form below takes the last name off before joining the
    // rest. Two files x and y are joined as "x" (reason) and "y" (reason).
    if (damaged.size() == 1)
        return "The settings file \"" + damaged[0].name + "\" " + where + "is damaged (" + damaged[0].why + ").";

    juce::StringArray named;

    for (const auto& d : damaged)
        named.add ("\"" + d.name + "\" (" + d.why + ")");

    const auto last = named[named.size() - 1];
    named.remove (named.size() - 1);
    return "The settings files " + named.joinIntoString (", ") + " and " + last + " " + where + "are damaged.";
}

/** The settings files in folder read as the plug-ins read them at run time:
    "global.conf" must be there. Adds each refused one to damaged. */
bool hasReadableSettings (const juce::String& folder, std::vector<Damaged>& damaged)
{
    auto& fs = LocalFileSystem::get();

    for (auto* name : settingsFileNames)
    {
        const auto path = folder + "/" + name;
        LocalFileSystem::Status status;

        // A missing global file ends the check with false, while a missing product file is
        // skipped: a package need not carry it.
        if (! fs.getStatus (path, status))
        {
            if (juce::String (name) == GlobalParamList::globalFileName)
                return false;
            continue;
        }

        if (! status.isFile)
        {
            damaged.push_back ({ name, status.isFolder ? "it is a folder" : "it is not a regular file" });
        }
        else if (SettingsFile::parse (juce::File (path)) == nullptr)
        {
            juce::MemoryBlock bytes;
            auto why = fs.readFile (path, OutsideText::settingsFile.maxBytes, bytes)
                           ? LocalDataPackage::settingsRefusal (bytes.getData(), bytes.getSize())
                           : juce::String ("it can't be read");
            // settingsRefusal gives no reason when the bytes parse after all, so a general one is
            // used and the file still counts as damaged.
            damaged.push_back ({ name, why.isNotEmpty() ? why : juce::String ("the plug-ins can't read it") });
        }
    }

    return true;
}

/** Reads the top-level settings entries of a scanned package with the
    plug-ins' settings reader; damaged gets each refused one. */
Check checkSettingsEntries (juce::ZipFile& zip, const std::vector<RawEntry>& raw, std::vector<Damaged>& damaged)
{
    for (auto* name : settingsFileNames)
    {
        const auto index = zip.getIndexOfFileName (name);

        if (index < 0)
        {
            // The global one is there (scanEntries); the product's may be a folder.
            for (int i = 0; i < zip.getNumEntries(); ++i)
            {
                // The slash is part of the comparison, so a file whose name merely begins the same
                // way is not taken for the folder. One hit is enough, hence the break.
                if (zip.getEntry (i)->filename.startsWith (juce::String (name) + "/"))
                {
                    damaged.push_back ({ name, "it is a folder" });
                    break;
                }
            }

            continue;
        }

        juce::MemoryBlock bytes;

        // One index serves both lists, because scanEntries has compared their names one by one. A
        // read failure ends the check at once, whereas a refused file is noted and the loop goes
        // on.
        if (! readEntry (zip, index, raw[(size_t) index], bytes))
            return Check::extractFailed;

        if (const auto why = LocalDataPackage::settingsRefusal (bytes.getData(), bytes.getSize()); why.isNotEmpty())
            damaged.push_back ({ name, why });
    }

    return damaged.empty() ? Check::ok : Check::badSettings;
}

/** A package read into memory once: what is checked is what is extracted. */
struct LoadedPackage
{
    // The zip readers opened on these bytes don't copy them, so the block has to outlive the
    // readers and stay unchanged meanwhile.
    juce::MemoryBlock archive;
    std::vector<RawEntry> raw;
};

/** Loads the package and checks everything that can be checked without
    extracting it. */
Check loadAndScan (const juce::File& package, const Limits& limits, LoadedPackage& loaded, juce::String* why)
{
    Check check = Check::ok;

    if (! loadPackage (package, limits, loaded.archive, check))
        return check;

    if (! readCentralDirectory (loaded.archive, loaded.raw))
        return Check::unreadable;

    // false makes the stream read straight from loaded.archive instead of a copy; true hands the
    // stream over to the ZipFile, which deletes it.
    juce::ZipFile zip (new juce::MemoryInputStream (loaded.archive, false), true);

    if (check = scanEntries (zip, loaded.raw, limits); check != Check::ok)
        return check;

    // The settings are read after the scan, because readEntry relies on the sizes and the matching
    // indexes that the scan has established.
    std::vector<Damaged> damaged;
    check = checkSettingsEntries (zip, loaded.raw, damaged);

    if (check == Check::badSettings && why != nullptr)
        *why = describeDamaged (damaged, "in the package ");

    return check;
}

/** Extracts a loaded and scanned package into the empty folder target, then
    reads the settings files there as the plug-ins do. */
Check extractLoaded (const LoadedPackage& loaded, const juce::String& target, juce::String* why)
{
    juce::ZipFile zip (new juce::MemoryInputStream (loaded.archive, false), true);
    auto& fs = LocalFileSystem::get();

    // A failure leaves what was written so far in target; runImport then removes that folder.
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto& name = zip.getEntry (i)->filename;

        if (name.endsWithChar ('/'))
        {
            if (! fs.makeFolders (target + "/" + name.dropLastCharacters (1)))
                return Check::extractFailed;

            continue;
        }

        const auto path = target + "/" + name;
        // A package may list files without their folders, as those from writeExport do, so the
        // parent folder is made for the file here.
        const auto folder = path.upToLastOccurrenceOf ("/", false, false);
        juce::MemoryBlock bytes;

        if (! fs.makeFolders (folder) || ! readEntry (zip, i, loaded.raw[(size_t) i], bytes)
            || ! fs.writeNewFile (path, bytes.getData(), bytes.getSize()))
            return Check::extractFailed;
    }

    std::vector<Damaged> damaged;

    // The files on disk are read back in addition to the check on the packed bytes, so that the
    // swap starts from a folder that the plug-ins' own reader has accepted.
    if (! hasReadableSettings (target, damaged))
        return Check::noSettings;

    if (damaged.empty())
        return Check::ok;

    if (why != nullptr)
        *why = describeDamaged (damaged, "in the package ");

    return Check::badSettings;
}

/** Moves everything in from into the folder to, entry by entry: an entry that
    to lacks moves as a whole, a folder both hold is merged the same way, and a
    file replaces the file of the same name (which is kept when the new one
    cannot be moved in). Nothing is copied or deleted but a replaced file.
    What cannot be moved stays in from; true when from is gone. moved counts
    the entries moved. */
bool mergeFolderInto (const juce::String& from, const juce::String& to, int& moved)
{
    auto& fs = LocalFileSystem::get();
    juce::StringArray names;

    if (! fs.listFolder (from, names))
        return false;

    // One failure does not stop the loop: the remaining entries are still tried, and ok remembers
    // that something stayed behind.
    bool ok = true;

    for (const auto& name : names)
    {
        const auto source = from + "/" + name;
        const auto target = to + "/" + name;
        LocalFileSystem::Status sourceStatus, targetStatus;

        if (! fs.getStatus (source, sourceStatus))
        {
            ok = false;
            continue;
        }

        if (fs.getStatus (target, targetStatus))
        {
            // A link to a folder counts as a plain entry, so the merge does not descend through it
            // into a place outside the two folders.
            const bool sourceIsFolder = sourceStatus.isFolder && ! sourceStatus.isLink;
            const bool targetIsFolder = targetStatus.isFolder && ! targetStatus.isLink;

            if (sourceIsFolder && targetIsFolder)
            {
                // The call stands before "&& ok", so the subfolder is merged even after an earlier
                // failure; the other way round it would be skipped.
                ok = mergeFolderInto (source, target, moved) && ok;
                continue;
            }

            // A file and a folder of one name: both stay as they are.
            if (sourceIsFolder || targetIsFolder)
            {
                ok = false;
                continue;
            }

            // The older file goes only once the newer one has taken its place.
            const auto aside = fs.makeFreeName (target + ".replaced");

            // The older file steps aside by a rename, so both contents exist until the new one is
            // in place. Without a free name, or when the rename fails, both files stay where they
            // are.
            if (aside.isEmpty() || ! fs.rename (target, aside))
            {
                ok = false;
                continue;
            }

            if (! fs.rename (source, target))
            {
                fs.rename (aside, target);
                ok = false;
                continue;
            }

            // Counted once the new file is in place. swapIn takes a count of 0 to mean that the
            // old backup folder received nothing.
            ++moved;
            fs.removeFile (aside);
            continue;
        }

        if (fs.rename (source, target))
            ++moved;
        else
            ok = false;
    }

    // from is removed just when nothing failed. A subfolder that was merged fully has already been
    // removed by its own call.
    return ok && fs.removeFolder (from);
}

/** A sentence naming a folder that could not be removed; empty when it is gone. */
juce::String describeLeftover (const juce::String& folder)
{
    // The removal is part of this function: calling it deletes the folder, and the text is meant
    // to be appended to a message.
    if (LocalFileSystem::get().removeTree (folder))
        return {};

    return "\n\nThis folder could not be removed completely:\n" + folder;
}

//==============================================================================
void reportRefusal (juce::Component& owner, Check check, const juce::String& why)
{
    // Failed unzipping and damaged settings have messages of their own. The other refusals, such
    // as badName, clash or tooLarge, share a text that does not say which test failed.
    if (check == Check::extractFailed)
        tell (owner, "Opening file failed", "Failed to unzip the provided file.");
    else if (check == Check::badSettings)
        tell (owner,
              invalidTitle,
              why
                  + "\n\nThe plug-ins read their settings files only as UTF-8 XML text "
                    "without a byte-order mark. Nothing was imported.");
    else
        tell (owner, invalidTitle, invalidText);
}

/** Where the question says the current data will be kept. */
juce::String describeBackupPlace()
{
    const auto oldFolder = dataPath() + LocalDataPackage::backupFolderSuffix;
    const auto oldName = "\"" + juce::File (oldFolder).getFileName() + "\"";
    LocalFileSystem::Status status;

    // This is the test that swapIn makes later, so the prompt foretells where the backup will go.
    // The folder may change in between, which is why describeBackup goes by the SwapResult.
    if (LocalFileSystem::get().getStatus (oldFolder, status) && (status.isLink || ! status.isFolder))
        return "The current local data will be kept in a new folder beside them: " + oldName
               + " is a link or not a folder and is left as it is.";

    return "The current local data will be kept in " + oldName + ".";
}

/** The sentences of the completion box on where the previous data are. */
juce::String describeBackup (const LocalDataPackage::SwapResult& swap)
{
    const auto oldFolder = dataPath() + LocalDataPackage::backupFolderSuffix;
    const auto oldName = "\"" + juce::File (oldFolder).getFileName() + "\"";

    // The tests follow the outcomes of swapIn: no path means that there were no data to move, a
    // path other than the usual one that the backup kept its own name, and a leftover path that
    // the merge was done in part.
    if (swap.backupPath.isEmpty())
        return "There were no previous local data.";

    if (swap.backupPath != oldFolder)
        return (swap.oldFolderTaken
                    ? oldName
                          + " is a link or not a folder, so it was left as it is. The previous "
                            "local data are all in:\n"
                    : "The previous local data could not be put into " + oldName + ". They are all in:\n")
               + swap.backupPath;

    if (swap.leftoverPath.isEmpty())
        return "The previous local data are in:\n" + swap.backupPath;

    return "The previous local data are in:\n" + swap.backupPath
           + "\n\nSome of them could not be added there. They are still in:\n" + swap.leftoverPath;
}

void runImport (juce::Component& owner, const LoadedPackage& package)
{
    auto& fs = LocalFileSystem::get();
    const auto data = dataPath();
    // The package is extracted under the same parent as the data, so that swapIn can put it in
    // place by a rename, which does not work across volumes.
    const auto parent = data.upToLastOccurrenceOf ("/", false, false);
    // A fresh folder of this run only: another run's temporary folder is never touched.
    const auto temp = fs.makeFolders (parent) ? fs.makeUniqueFolder (data + ".temp-") : juce::String();

    if (temp.isEmpty())
    {
        tell (owner, importFailedTitle, "No folder for the package could be made beside the local data:\n" + data);
        return;
    }

    juce::String why;
    const auto check = extractLoaded (package, temp, &why);

    if (check != Check::ok)
    {
        // The temporary folder is cleared before the message. If that fails too, the message names
        // the folder instead of the reason for the refusal.
        const auto leftover = describeLeftover (temp);

        if (leftover.isEmpty())
            reportRefusal (owner, check, why);
        else
            tell (owner, importFailedTitle, "The file can't be imported." + leftover);

        return;
    }

    const auto swap = LocalDataPackage::swapIn (temp);
    // This has to follow swapIn. After a successful swap the folder has been renamed into place
    // and nothing is left under this name; after a failed one the extracted copy is deleted here.
    const auto tempLeftover = describeLeftover (temp);

    switch (swap.outcome)
    {
        case LocalDataPackage::ImportOutcome::imported:
            LocalDataPackage::reloadLiveSettings();
            tell (owner,
                  "Local data import complete",
                  "The local data package has been imported.\n\n" + describeBackup (swap) + tempLeftover);
            return;

        case LocalDataPackage::ImportOutcome::failedOldKept:
            tell (owner,
                  importFailedTitle,
                  "The local data package could not be put in place. The previous local data are unchanged."
                      + tempLeftover);
            return;

        case LocalDataPackage::ImportOutcome::failedOldMoved:
            tell (owner,
                  importFailedTitle,
                  "The local data package could not be put in place, and the previous local data could not be "
                  "moved back. They are in:\n"
                      + swap.backupPath + tempLeftover);
            return;
    }
}

//==============================================================================
/** True when target would lie in the data folder or below it. */
bool isInsideDataFolder (const juce::File& target)
{
    // The parent is resolved and not the target, as the target need not exist yet.
    const auto folder = realPathOf (dataPath());
    const auto parent = realPathOf (target.getParentDirectory().getFullPathName());

    if (folder.isEmpty() || parent.isEmpty())
        return target.isAChildOf (juce::File (dataPath()));

    // The slash keeps siblings apart: with the data in /a/Data, the parent /a/Data/sub is inside,
    // while /a/Data.old is not.
    return parent == folder || parent.startsWith (folder + "/");
}

juce::String describeLimits (const Limits& limits)
{
    const auto mb = [] (juce::int64 bytes) { return juce::String ((double) bytes / (1024.0 * 1024.0), 1) + " MB"; };
    return "at most " + juce::String (limits.maxEntries) + " files of " + mb (limits.maxEntryBytes) + " each, "
           + mb (limits.maxTotalBytes) + " in all";
}

/** The time to give the zip writer for a file modified at modifiedMs. Zip dates
    hold local times from 1980 to 2107 in 2-second steps; the writer shifts the
    year less 1980 as it is (a negative one is undefined) and stores the seconds
    where the format holds half of them, so it gets the time clamped to that
    range with its seconds halved. */
juce::Time zipEntryTime (juce::int64 modifiedMs)
{
    // Months count from 0 in juce::Time, so 0 is January and 11 December. The final true makes
    // both bounds local times, as zip dates are.
    const juce::Time earliest (1980, 0, 1, 0, 0, 0, 0, true);
    const juce::Time latest (2107, 11, 31, 23, 59, 58, 0, true);
    const juce::Time t (std::clamp (modifiedMs, earliest.toMilliseconds(), latest.toMilliseconds()));

    // A file changed at 14:30:45 is passed on with 22 seconds, which a zip reader doubles to 44.
    // One dated 1975 gets the first moment of 1980.
    return { t.getYear(), t.getMonth(), t.getDayOfMonth(), t.getHours(), t.getMinutes(), t.getSeconds() / 2, 0, true };
}

void writeExport (juce::Component& owner, const juce::File& target, const Limits& limits)
{
    auto& fs = LocalFileSystem::get();
    const auto data = dataPath();

    if (isInsideDataFolder (target))
    {
        tell (owner,
              exportFailedTitle,
              "The package can't be written into the local data folder. Please choose another place.");
        return;
    }

    std::vector<LocalFileSystem::FoundFile> files;

    // An incomplete listing ends the export, since a package lacking some files would pass for a
    // full backup.
    if (! fs.listRegularFiles (data, files))
    {
        tell (owner, exportFailedTitle, "The local data folder could not be read completely:\n" + data);
        return;
    }

    // These are the limits that an import applies, so data too large to be read back are refused
    // before a package is written.
    juce::int64 total = 0;

    for (const auto& f : files)
        total += f.status.size;

    if ((int) files.size() > limits.maxEntries
        || std::any_of (
            files.begin(), files.end(), [&] (const auto& f) { return f.status.size > limits.maxEntryBytes; })
        || total > limits.maxTotalBytes)
    {
        tell (owner,
              exportFailedTitle,
              "The local data are larger than a local data package may be (" + describeLimits (limits) + ").");
        return;
    }

    juce::ZipFile::Builder builder;
    bool hasGlobal = false;
    std::vector<Damaged> damaged;

    for (const auto& f : files)
    {
        if (! LocalDataPackage::isAcceptedEntryName (f.relativeName))
        {
            tell (owner, exportFailedTitle, "A package can't hold a file of this name:\n" + f.relativeName);
            return;
        }

        juce::MemoryBlock bytes;

        if (! fs.readFile (data + "/" + f.relativeName, limits.maxEntryBytes, bytes))
        {
            tell (owner, exportFailedTitle, "This file could not be read:\n" + data + "/" + f.relativeName);
            return;
        }

        // Damaged settings are exported byte for byte all the same: a backup is
        // wanted most when the data are damaged.
        for (auto* name : settingsFileNames)
            if (f.relativeName == name)
                if (auto why = LocalDataPackage::settingsRefusal (bytes.getData(), bytes.getSize()); why.isNotEmpty())
                    damaged.push_back ({ f.relativeName, why });

        hasGlobal = hasGlobal || f.relativeName == GlobalParamList::globalFileName;
        // The order counts: std::move hands the bytes to the stream, so the settings test above
        // needs them first. Level 0 stores the data uncompressed, one of the two methods that
        // scanEntries accepts. The builder keeps the content in memory until the package is
        // written.
        builder.addEntry (
            new juce::MemoryInputStream (std::move (bytes)), 0, f.relativeName, zipEntryTime (f.status.modifiedMs));
    }

    if (! hasGlobal)
    {
        tell (owner, "Can't find local data", "Error: Invalid local data structure.");
        return;
    }

    // The target is first touched here, so the refusals above leave an existing package of that
    // name as it was.
    const bool written = fs.writeFileReplacing (
        target, [&builder] (juce::OutputStream& out) { return builder.writeToStream (out, nullptr); });

    if (! written)
    {
        tell (owner, exportFailedTitle, "The local data package could not be written to:\n" + target.getFullPathName());
        return;
    }

    if (damaged.empty())
    {
        tell (owner, "Local data export complete", "The local data package has been exported.");
        return;
    }

    tell (owner,
          "Local data export complete",
          "The local data package has been exported.\n\n" + describeDamaged (damaged, {})
              + (damaged.size() == 1 ? " It is in the package as it was; mend it before the package is read back."
                                     : " They are in the package as they were; mend them before the package is read "
                                       "back."));
}

//==============================================================================
void runDelete (juce::Component& owner)
{
    auto& fs = LocalFileSystem::get();
    const auto data = dataPath();

    if (fs.exists (data))
    {
        if (! LocalDataPackage::isDeletableDataFolder (data))
        {
            tell (owner, "Can't delete local data", "This is not a local data folder that may be deleted:\n" + data);
            return;
        }

        const bool removed = fs.removeTree (data);
        // Called before removed is looked at, since a removal that failed part-way may still have
        // taken the settings files.
        ConfigStore::settingsFileWritten();

        if (! removed)
        {
            tell (owner, "Deleting local data failed", "Some of the local data could not be deleted:\n" + data);
            return;
        }
    }

    UserPrompts::get().showMessage (owner, "Local data deleted", "Local data has been deleted.", "OK", nullptr);
}
} // namespace

//==============================================================================
LocalDataPackage::LocalDataPackage() : limits (Limits {}) {}

LocalDataPackage::LocalDataPackage (Limits l) : limits (l) {}

bool LocalDataPackage::isAcceptedEntryName (const juce::String& name)
{
    // "presets/a.conf" and the folder form "presets/" pass, while "/x", "a\b", "../x" and "a//b"
    // are refused. This keeps a name from leading out of the folder that it is joined to.
    if (name.isEmpty() || name.startsWithChar ('/') || name.containsChar ('\\') || name.containsChar (0))
        return false;

    // One closing slash marks a folder and is dropped first; otherwise the split would give an
    // empty last part and refuse the folder.
    const auto path = name.endsWithChar ('/') ? name.dropLastCharacters (1) : name;

    for (const auto& part : juce::StringArray::fromTokens (path, "/", {}))
        if (part.isEmpty() || part == "." || part == "..")
            return false;

    return path.isNotEmpty();
}

LocalDataPackage::Check
    LocalDataPackage::scanPackage (const juce::File& package, const Limits& limits, juce::String* why)
{
    LoadedPackage loaded;
    return loadAndScan (package, limits, loaded, why);
}

LocalDataPackage::Check LocalDataPackage::extractPackage (const juce::File& package,
                                                          const juce::String& target,
                                                          const Limits& limits,
                                                          juce::String* why)
{
    LoadedPackage loaded;

    if (const auto check = loadAndScan (package, limits, loaded, why); check != Check::ok)
        return check;

    // On failure target keeps what was extracted so far; clearing it is left to the caller.
    return extractLoaded (loaded, target, why);
}

juce::String LocalDataPackage::settingsRefusal (const void* data, size_t size)
{
    juce::String error;

    // The decision is the reader's; the rest only words it.
    if (SettingsFile::parseBytes (data, size, &error) != nullptr)
        return {};

    const auto* bytes = static_cast<const unsigned char*> (data);

    // The UTF-16 marks are tested before the zero byte, as plain Latin letters in UTF-16 carry a
    // zero byte each and would get the less helpful answer.
    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        return "it is UTF-16 text, not UTF-8";

    if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        return "it begins with a UTF-8 byte-order mark";

    if (std::memchr (data, 0, size) != nullptr)
        return "it holds a zero byte";

    if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data),
                                                 (int) juce::jmin (size, (size_t) INT_MAX)))
        return "it holds bytes that are not UTF-8, such as text in Windows-1252";

    if (size == 0)
        return "it is empty";

    // OutsideText's and the root check's reasons, else JUCE's parser's.
    if (error.startsWith ("error: "))
        return error.substring (7);

    return "it is not well-formed XML" + (error.isNotEmpty() ? " (" + error + ")" : juce::String());
}

juce::File LocalDataPackage::chooserStartFolder()
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    return desktop.isDirectory() ? desktop : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

LocalDataPackage::SwapResult LocalDataPackage::swapIn (const juce::String& prepared)
{
    auto& fs = LocalFileSystem::get();
    const auto data = dataPath();
    const auto oldFolder = data + backupFolderSuffix;
    juce::String backup;

    // 1. The live data move aside to a name of their own.
    if (fs.exists (data))
    {
        // The backup first gets a free name of its own, although oldFolder is the intended place:
        // an older backup there stays untouched until the new data are live.
        backup = fs.makeFreeName (oldFolder);

        if (backup.isEmpty() || ! fs.rename (data, backup))
            return { ImportOutcome::failedOldKept, {} };
    }

    // 2. The prepared data become live; 3. else the old data go back.
    if (! fs.rename (prepared, data))
    {
        // An empty backup means that there were no data to put back. Otherwise the rename restores
        // them, and failedOldMoved is left for the case where that fails as well.
        if (backup.isEmpty() || fs.rename (backup, data))
            return { ImportOutcome::failedOldKept, {} };

        return { ImportOutcome::failedOldMoved, backup };
    }

    if (backup.isEmpty())
        return { ImportOutcome::imported, {} };

    // 4. The backup becomes "Vantrell Labs.old", or is added to the one there:
    //    files only the older backup held stay in it. A link or anything but
    //    a real folder of that name is never written to or through.
    LocalFileSystem::Status oldStatus;

    // With no older backup, one rename gives the folder its usual name. Should it fail, the import
    // still counts as done, and the result says where the backup is.
    if (! fs.getStatus (oldFolder, oldStatus))
    {
        if (fs.rename (backup, oldFolder))
            return { ImportOutcome::imported, oldFolder, {} };

        return { ImportOutcome::imported, backup, {} };
    }

    // The fourth value sets oldFolderTaken, by which describeBackup tells this case from a rename
    // that failed.
    if (oldStatus.isLink || ! oldStatus.isFolder)
        return { ImportOutcome::imported, backup, {}, true };

    int moved = 0;

    // Where both hold a file of one name, the newer wins. If the old folder holds a and b and the
    // backup b and c, it ends with a, the newer b and c, and the backup folder is gone.
    if (mergeFolderInto (backup, oldFolder, moved))
        return { ImportOutcome::imported, oldFolder, {} };

    // Nothing went in: all of the previous data are still in the backup.
    if (moved == 0)
        return { ImportOutcome::imported, backup, {} };

    return { ImportOutcome::imported, oldFolder, backup };
}

bool LocalDataPackage::isDeletableDataFolder (const juce::String& path)
{
    LocalFileSystem::Status status;

    // The path must be the data path itself, end in the maker's folder name and be a real folder.
    // A link is refused, since the real data would then lie elsewhere.
    if (path != dataPath() || juce::File (path).getFileName() != ParamList::makerFolderName
        || ! LocalFileSystem::get().getStatus (path, status) || status.isLink || ! status.isFolder)
        return false;

    const auto real = realPathOf (path);

    if (real.isEmpty() || real == "/" || juce::File (real).getFileName() != ParamList::makerFolderName)
        return false;

    // A data path that resolves to the home or application data folder itself would take in far
    // more than the plug-ins' data.
    for (auto location : { juce::File::userHomeDirectory, juce::File::userApplicationDataDirectory })
        if (real == realPathOf (juce::File::getSpecialLocation (location).getFullPathName()))
            return false;

    for (auto* variable : { "HOME", "XDG_CONFIG_HOME" })
    {
        // These variables can point elsewhere than JUCE's locations. Unset ones are skipped; one
        // whose folder doesn't exist resolves to an empty string, which can't equal real, as that
        // is not empty here.
        const auto location = juce::SystemStats::getEnvironmentVariable (variable, {});

        if (location.isNotEmpty() && real == realPathOf (location))
            return false;
    }

    return true;
}

void LocalDataPackage::reloadLiveSettings()
{
    ConfigStore::settingsFileWritten();

    // Held for the whole walk, so that code taking the same lock can't change the registry under
    // the loop.
    const juce::ScopedLock sl (liveProcessorRegistryLock());

    for (auto* holder : liveProcessorRegistry())
    {
        if (auto* processor = dynamic_cast<VantrellLabsAudioProcessor*> (holder))
        {
            auto& globals = processor->getGlobalSettings();
            // The new file may carry the same time as the old one.
            globals.fileTimeMs = -1;
            globals.reloadIfChanged();
        }
    }
}

//==============================================================================
void LocalDataPackage::exportData (juce::Component& owner)
{
    if (! LocalFileSystem::get().exists (dataPath() + "/" + GlobalParamList::globalFileName))
    {
        tell (owner, "Can't find local data", "Error: Invalid local data structure.");
        return;
    }

    // The callbacks may run after this method has returned, so they capture a copy of the limits
    // and not this. The safe pointer turns null when the owner is deleted and is tested again
    // after a question.
    const auto l = limits;
    SafeOwner safe (&owner);

    UserPrompts::get().chooseFile (
        owner,
        true,
        "File to be exported",
        chooserStartFolder(),
        "*.zip",
        [safe, l] (const juce::File& chosen)
        {
            if (chosen == juce::File() || safe == nullptr)
                return;

            // A chosen "backup" becomes "backup.zip", and so does "backup.tar", as
            // withFileExtension replaces an extension that is there.
            const auto target = chosen.hasFileExtension ("zip") ? chosen : chosen.withFileExtension ("zip");

            // The chooser asked about the name it was given, not about the one with ".zip" added.
            if (target == chosen || ! LocalFileSystem::get().exists (target.getFullPathName()))
            {
                writeExport (*safe, target, l);
                return;
            }

            UserPrompts::get().askYesNo (*safe,
                                         "File already exists",
                                         "\"" + target.getFullPathName()
                                             + "\" already exists. Do you want to replace it?",
                                         "Replace",
                                         "Cancel",
                                         [safe, target, l] (bool replace)
                                         {
                                             if (replace && safe != nullptr)
                                                 writeExport (*safe, target, l);
                                         });
        });
}

void LocalDataPackage::importData (juce::Component& owner)
{
    const auto l = limits;
    SafeOwner safe (&owner);

    UserPrompts::get().chooseFile (
        owner,
        false,
        "Select local data package to be imported",
        chooserStartFolder(),
        "*.zip",
        [safe, l] (const juce::File& package)
        {
            if (package == juce::File() || safe == nullptr)
                return;

            // Read once: the package checked here is the one extracted after the question.
            auto loaded = std::make_shared<LoadedPackage>();
            juce::String why;

            if (const auto check = loadAndScan (package, l, *loaded, &why); check != Check::ok)
            {
                reportRefusal (*safe, check, why);
                return;
            }

            // The shared pointer in the capture keeps the package in memory until the answer
            // comes. std::function needs captures that can be copied, which a unique pointer can't
            // be.
            UserPrompts::get().askYesNo (
                *safe,
                "Import local data",
                "The local data of all Vantrell Labs plug-ins will be replaced by the content of \""
                    + package.getFileName() + "\".\n\n" + describeBackupPlace(),
                "OK",
                "Cancel",
                [safe, loaded] (bool proceed)
                {
                    if (proceed && safe != nullptr)
                        runImport (*safe, *loaded);
                });
        });
}

void LocalDataPackage::deleteData (juce::Component& owner)
{
    auto& fs = LocalFileSystem::get();
    const auto user = fs.getFullName (fs.getCurrentUser());
    SafeOwner safe (&owner);

    UserPrompts::get().askYesNo (owner,
                                 "Deletion of local data",
                                 "All settings and presets of all Vantrell Labs plug-ins associated with the user \""
                                     + user + "\" are about to be deleted.\n\nDo you really want to proceed?",
                                 "Yes",
                                 "Cancel",
                                 [safe] (bool yes)
                                 {
                                     if (! yes || safe == nullptr)
                                         return;

                                     // The deletion runs after a yes to both questions. The owner
                                     // is tested after each, since it can be closed while a
                                     // question is open.
                                     UserPrompts::get().askYesNo (*safe,
                                                                  "Confirm deletion of local data",
                                                                  "You are absolutely sure?",
                                                                  "Yes, totally!",
                                                                  "Cancel",
                                                                  [safe] (bool sure)
                                                                  {
                                                                      if (sure && safe != nullptr)
                                                                          runDelete (*safe);
                                                                  });
                                 });
}

void LocalDataPackage::showFolder (juce::Component& owner)
{
    const auto data = dataPath();

    // The folder may be missing, for instance after a deletion; then nothing opens and no message
    // is shown.
    if (juce::File (data).isDirectory())
        ExternalLauncher::get().open (data, owner);
}
