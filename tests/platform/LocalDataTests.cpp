// The local data package: hostile archives refused with the data folder left
// as it was, export and import round trips, failures at each step of the swap,
// export targets and links, the deletion's questions and guard, the folder
// shown through the launcher, and the host-cache clean-up.

#include "platform/LocalDataTestSupport.h"

#include "platform/HostCacheCleaner.h"
#include "platform/LocalDataPackage.h"
#include "platform/XErrorHandler.h"
#include "params/ConfigStore.h"
#include "params/ParamList.h"
#include "params/SettingsFile.h"
#include "processor/VantrellLabsBrevastoCEAudioProcessor.h"

#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using ldtest::Prompts;
using Check = LocalDataPackage::Check;

namespace
{
// The sensitivity value tells the two data sets apart: a package carries 150, and writeOldData()
// writes the same text with 150 replaced by 40. The digits 150 occur once in this text, so the
// replacement touches nothing else.
const juce::String validGlobal = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VantrellLabs>\r\n"
                                 "  <mouseSensitivity>150</mouseSensitivity>\r\n</VantrellLabs>\r\n";
// The damage tests insert bytes before "<on_load" in this text and before "</VantrellLabs>" in
// this text or the global one. Renaming either element makes their text.find() return npos, and
// the insert then throws.
const juce::String validProduct = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VantrellLabs>\r\n"
                                  "  <on_load AAX_useLegacyPluginID=\"1\"/>\r\n</VantrellLabs>\r\n";

// Title of the box for a package refused because of what it is or holds. The one hostile archive
// that ends under another title is the one whose fault shows up while it is being unpacked.
constexpr const char* invalidTitle = "Invalid local data package";

/** A maker data folder "Vantrell Labs" in a fresh folder of its own. */
class LocalData : public guitest::GuiTest
{
protected:
    // Only the root folder is made here, not the data folder inside it. A test that wants previous
    // data calls writeOldData() or creates the folder itself, so "no local data yet" is the state
    // each test starts from.
    LocalData()
    {
        // The random name keeps tests that run at the same time, or a folder left by an aborted
        // run, from sharing files.
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("vnx-localdata-" + juce::Uuid().toString());
        root.createDirectory();
        data = root.getChildFile ("Vantrell Labs");
        ParamList::setDataFolderOverride (data);
        // Released after the override is set, so settings loaded for another folder are not
        // carried into this test.
        ConfigStore::releaseCache();
    }

    // Undoes the constructor in reverse: the cached settings go while the override still points at
    // this test's folder, then the override, then the files. The recursive delete does not follow
    // links, so what a test's links point to is not deleted through them.
    ~LocalData() override
    {
        ConfigStore::releaseCache();
        ParamList::setDataFolderOverride ({});
        root.deleteRecursively();
    }

    /** The old data set: settings, a hidden file, a file in a subfolder. */
    void writeOldData()
    {
        data.createDirectory();
        // The same file as in the packages but with 40 instead of 150, so a comparison by content
        // shows which set is live although the file names are the same.
        data.getChildFile ("global.conf").replaceWithText (validGlobal.replace ("150", "40"));
        data.getChildFile ("VNX Brevasto CE.conf").replaceWithText (validProduct);
        data.getChildFile (".hidden").replaceWithText ("old hidden");
        // create() also makes the "Other Product" folder, which the write on the next line needs.
        // With this entry the old set has four files, and also four top-level entries; the swap
        // and export tests count on both numbers.
        data.getChildFile ("Other Product/presets.xml").create();
        data.getChildFile ("Other Product/presets.xml").replaceWithText ("old presets");
    }

    // Puts the package beside the data folder, inside root. Snapshots and name lists of root
    // therefore include it, and tests that compare them must take the package into account.
    juce::File writeZip (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        auto file = root.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    // Shares two names with the old data, global.conf and the product's settings, and adds two
    // that the old data lack: a hidden file and one two folders deep. A test can thus tell a
    // replaced data folder from a merged one.
    juce::File newPackage (const juce::String& name = "new.zip")
    {
        return writeZip (name,
                         ldtest::makeZip ({ { "global.conf", validGlobal },
                                            { "VNX Brevasto CE.conf", validProduct },
                                            { ".new", "new hidden" },
                                            { "sub/deeper/file.txt", "new file" } }));
    }

    /** Runs the import of package with the question answered yes. */
    void importPackage (const juce::File& package, LocalDataPackage::Limits limits = {})
    {
        // Queues the file for the chooser and the yes for the question before the import runs,
        // because the import takes both from prompts while it is running. An import refused before
        // its question leaves the yes in the queue, so tests that go on to ask something else
        // clear prompts.answers afterwards.
        prompts.files.push_back (package);
        prompts.answers.push_back (true);
        LocalDataPackage (limits).importData (owner);
    }

    /** Removes everything beside the data folder but keep; links are removed, not followed. */
    void clearRootBut (const std::string& keep)
    {
        // The error code overloads are used so that an unreadable or absent entry does not throw
        // out of the test. The data folder itself lies in root and goes too unless it is the name
        // to keep; an empty keep matches no entry and empties root.
        std::error_code ec;
        for (auto& entry : std::filesystem::directory_iterator (root.getFullPathName().toStdString(), ec))
            if (entry.path().filename() != keep)
                std::filesystem::remove_all (entry.path(), ec);
    }

    juce::File root, data;
    juce::Component owner;
    // Must be declared before promptsInForce, which is built from it. Members are destroyed in
    // reverse order, so the override ends while the recorder it refers to still exists.
    Prompts prompts;
    UserPrompts::ScopedOverride promptsInForce { prompts };
};

//==============================================================================
TEST_F (LocalData, EntryNamesAreCheckedComponentByComponent)
{
    // The rule works on whole components between slashes. "..hidden" passes because it merely
    // starts with two dots, while "a/.." fails because a component is exactly "..". An empty
    // component is refused at the start ("/abs") and in the middle ("a//b"), but one slash at the
    // end marks a folder and is accepted. A backslash is refused wherever it stands, though Linux
    // allows it in file names.
    const std::pair<const char*, bool> cases[] = {
        { "global.conf", true }, { "a/b/c.txt", true }, { "folder/", true }, { ".hidden", true },
        { "..hidden", true },    { "", false },         { "/abs", false },   { "../x", false },
        { "a/../b", false },     { "a/./b", false },    { "./a", false },    { "a//b", false },
        { "a\\b", false },       { "..", false },       { "a/..", false },   { "/", false },
    };

    for (auto& [name, accepted] : cases)
        EXPECT_EQ (LocalDataPackage::isAcceptedEntryName (name), accepted) << name;
}

// Each archive goes through three checks: the scan alone, the extraction alone into a scratch
// folder, and the whole import with its question answered yes. Snapshots of root around the import
// show that neither the data, the older backup nor the link target changed.
TEST_F (LocalData, HostileArchivesAreRefusedAndTheDataFolderStaysAsItWas)
{
    writeOldData();
    // An older backup is present so that a refusal that had already begun to move or merge folders
    // would show in the snapshot.
    root.getChildFile ("Vantrell Labs.old").createDirectory();
    root.getChildFile ("Vantrell Labs.old/kept").replaceWithText ("older backup");

    // The limits are, in order, the number of entries, the bytes of one entry and the bytes of all
    // entries together. These are wide enough that the archives using them are refused for their
    // own fault and not for size. The three size cases bring their own tight limits.
    const LocalDataPackage::Limits roomy { 16, 1024 * 1024, 4 * 1024 * 1024 };
    // A valid global.conf goes into most of the archives, so that the fault under test is the one
    // reason to refuse them and not the absence of settings.
    const auto globalEntry = std::make_pair (juce::String ("global.conf"), validGlobal);

    // The link leads to a file outside the data folder. An import that unpacked the link, or read
    // settings through it, would reach that file. It is made before the snapshots are taken, so it
    // is part of both sides of each comparison.
    auto linkTarget = root.getChildFile ("outside.txt");
    linkTarget.replaceWithText ("outside");
    auto link = root.getChildFile ("link");
    ASSERT_TRUE (linkTarget.createSymbolicLink (link, true));

    // makeZip() gets a plain name, and the zero byte is patched in afterwards. Both names are six
    // bytes long, so the name lengths and offsets stored in the archive stay right. The explicit
    // length 6 is needed because a std::string made from the bare literal would end at the zero
    // byte.
    auto withNul = ldtest::makeZip ({ globalEntry, { "aXNULb", "x" } });
    ldtest::patchBytes (withNul, "aXNULb", std::string ("aX\0ULb", 6));

    // The entry holds ten bytes but declares four. The declared size is within the limits, so the
    // scan passes it, and the fault comes to light when the bytes are unpacked. That is why this
    // case expects extractFailed and a different title.
    auto understated = ldtest::makeZip ({ globalEntry, { "data.bin", "0123456789" } });
    ldtest::setDeclaredSize (understated, "data.bin", 4);

    // A zip file keeps its directory at the end, so half of the bytes leaves entries without the
    // directory that lists them.
    auto full = ldtest::makeZip ({ globalEntry, { "data.bin", "0123456789" } });
    juce::MemoryBlock truncated (full.getData(), full.getSize() / 2);

    // Well-formed XML of 50,000 nested elements: 3 bytes for each opening tag and 4 for each
    // closing tag give about 350,000 bytes. That is under the 1 MiB allowed for an entry, so the
    // depth and not the size has to be the reason for the refusal.
    const juce::String nested = "<VantrellLabs>" + juce::String::repeatedString ("<a>", 50000)
                                + juce::String::repeatedString ("</a>", 50000) + "</VantrellLabs>";
    // The entity refers to the file outside the data folder. A reader that resolved it would draw
    // that file's text into the settings, so the DOCTYPE itself has to be refused.
    const juce::String doctype = "<?xml version=\"1.0\"?><!DOCTYPE VantrellLabs [<!ENTITY e SYSTEM \""
                                 + linkTarget.getFullPathName() + "\">]><VantrellLabs><x>&e;</x></VantrellLabs>";

    struct Case
    {
        const char* what;
        juce::MemoryBlock zip;
        LocalDataPackage::Limits limits;
        // What the scan reports, or the extraction where the scan finds nothing; title is what the
        // user sees when the same archive goes through the whole import.
        Check check;
        const char* title;
    };

    // The size cases each exceed one limit alone. Five entries meet a limit of 4 while their bytes
    // fit; one entry of 1025 bytes meets 1024 in an archive well under the total; two entries of
    // 900 bytes pass 1024 each, but with global.conf they exceed 1500 together. "a" beside "a/b"
    // is a clash because one name cannot be both a file and a folder.
    const Case cases[] = {
        { "dot-dot", ldtest::makeZip ({ globalEntry, { "../x", "x" } }), roomy, Check::badName, invalidTitle },
        { "absolute", ldtest::makeZip ({ globalEntry, { "/abs", "x" } }), roomy, Check::badName, invalidTitle },
        { "backslash", ldtest::makeZip ({ globalEntry, { "a\\b", "x" } }), roomy, Check::badName, invalidTitle },
        { "dot", ldtest::makeZip ({ globalEntry, { "a/./b", "x" } }), roomy, Check::badName, invalidTitle },
        { "NUL", withNul, roomy, Check::badName, invalidTitle },
        { "duplicate",
          ldtest::makeZip ({ globalEntry, { "a", "1" }, { "a", "2" } }),
          roomy,
          Check::clash,
          invalidTitle },
        { "file and folder",
          ldtest::makeZip ({ globalEntry, { "a", "1" }, { "a/b", "2" } }),
          roomy,
          Check::clash,
          invalidTitle },
        { "link entry", ldtest::makeZip ({ globalEntry }, { { "link", link } }), roomy, Check::link, invalidTitle },
        { "linked global.conf", ldtest::makeZip ({}, { { "global.conf", link } }), roomy, Check::link, invalidTitle },
        { "global.conf in a folder",
          ldtest::makeZip ({ { "Vantrell Labs/global.conf", validGlobal } }),
          roomy,
          Check::noSettings,
          invalidTitle },
        { "global.conf a folder",
          ldtest::makeZip ({ { "global.conf/x", validGlobal } }),
          roomy,
          Check::noSettings,
          invalidTitle },
        { "too many entries",
          ldtest::makeZip ({ globalEntry, { "a", "" }, { "b", "" }, { "c", "" }, { "d", "" } }),
          { 4, 1024, 4096 },
          Check::tooLarge,
          invalidTitle },
        { "oversized entry",
          ldtest::makeZip ({ globalEntry, { "big", juce::String::repeatedString ("x", 1025) } }),
          { 16, 1024, 1024 * 1024 },
          Check::tooLarge,
          invalidTitle },
        { "too much in all",
          ldtest::makeZip ({ globalEntry,
                             { "a", juce::String::repeatedString ("x", 900) },
                             { "b", juce::String::repeatedString ("x", 900) } }),
          { 16, 1024, 1500 },
          Check::tooLarge,
          invalidTitle },
        { "understated size", understated, roomy, Check::extractFailed, "Opening file failed" },
        { "truncated", truncated, roomy, Check::unreadable, invalidTitle },
        { "not a zip",
          juce::MemoryBlock ("just some text, no archive at all", 33),
          roomy,
          Check::unreadable,
          invalidTitle },
        { "empty file", juce::MemoryBlock(), roomy, Check::unreadable, invalidTitle },
        { "archive without entries", ldtest::makeZip ({}), roomy, Check::unreadable, invalidTitle },
        { "DOCTYPE", ldtest::makeZip ({ { "global.conf", doctype } }), roomy, Check::badSettings, invalidTitle },
        { "50,000 deep", ldtest::makeZip ({ { "global.conf", nested } }), roomy, Check::badSettings, invalidTitle },
        { "product settings with DOCTYPE",
          ldtest::makeZip ({ globalEntry, { "VNX Brevasto CE.conf", doctype } }),
          roomy,
          Check::badSettings,
          invalidTitle },
        { "product settings a folder",
          ldtest::makeZip ({ globalEntry, { "VNX Brevasto CE.conf/x", validProduct } }),
          roomy,
          Check::badSettings,
          invalidTitle },
    };

    // Taken before any package is written, for the check after the loop. The snapshot inside the
    // loop includes the package, since that lies in root as well.
    const auto before = ldtest::snapshotOf (root);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto package = writeZip ("hostile.zip", c.zip);
        const auto withPackage = ldtest::snapshotOf (root);

        const auto scanned = LocalDataPackage::scanPackage (package, c.limits);
        // The scratch folder is made after withPackage was taken, so it has to be gone again
        // before the comparison below; otherwise it would count as a change.
        const auto temp = root.getChildFile ("extract");
        temp.createDirectory();
        const auto extracted = LocalDataPackage::extractPackage (package, temp.getFullPathName(), c.limits);
        temp.deleteRecursively();

        // Refused by the pre-scan where it can see the fault, else by the extraction.
        EXPECT_EQ (scanned == Check::ok ? extracted : scanned, c.check);
        // Asked of every archive, also of those the scan has already refused: the extraction must
        // not rely on a scan having been run before it.
        EXPECT_NE (extracted, Check::ok);

        // Emptied so that the last box is sure to come from this import and not from the archive
        // before it.
        prompts.asked.clear();
        importPackage (package, c.limits);
        ASSERT_FALSE (prompts.asked.empty());
        EXPECT_EQ (prompts.last().title, juce::String (c.title));
        EXPECT_EQ (prompts.last().buttons, juce::StringArray ("Ok"));
        EXPECT_TRUE (ldtest::snapshotOf (root) == withPackage) << "the data folder or its siblings changed";
        package.deleteFile();
    }

    EXPECT_TRUE (ldtest::snapshotOf (root) == before);
}

TEST_F (LocalData, ImportAsksFirstAndCancelChangesNothing)
{
    writeOldData();
    const auto package = newPackage();
    const auto before = ldtest::snapshotOf (root);

    // Not importPackage(), which would queue a yes.
    prompts.files.push_back (package);
    prompts.answers.push_back (false);
    LocalDataPackage().importData (owner);

    // The chooser and the question, with no box after them: a user who cancels is not told about a
    // result.
    ASSERT_EQ (prompts.asked.size(), 2u);
    EXPECT_EQ (prompts.asked[0].kind, "open");
    EXPECT_EQ (prompts.asked[0].title, "Select local data package to be imported");
    EXPECT_EQ (prompts.asked[0].patterns, "*.zip");
    EXPECT_EQ (prompts.asked[0].start, LocalDataPackage::chooserStartFolder());
    EXPECT_EQ (prompts.asked[1].kind, "question");
    EXPECT_EQ (prompts.asked[1].buttons, juce::StringArray ("OK", "Cancel"));
    EXPECT_TRUE (prompts.asked[1].message.contains ("new.zip"));
    EXPECT_TRUE (ldtest::snapshotOf (root) == before);

    // A cancelled chooser asks nothing more.
    prompts.asked.clear();
    // No file is queued any more, which the recorder treats as a cancelled chooser. The count of
    // one shows that the import stops there without a question or a message.
    LocalDataPackage().importData (owner);
    EXPECT_EQ (prompts.asked.size(), 1u);
}

TEST_F (LocalData, ExportAndImportGiveBackTheSameFilesAndKeepATrueCopyOfTheOldData)
{
    writeOldData();
    // A hidden folder below a visible one: hidden entries have to be found at any depth, not just
    // at the top of the data folder.
    data.getChildFile ("Other Product/.cache/state").create();
    data.getChildFile ("Other Product/.cache/state").replaceWithText ("deep hidden");
    // The package has no folder entries, so this folder does not come back with the import. The
    // comparisons are made by files and are not affected by it.
    data.getChildFile ("empty folder").createDirectory();
    const auto exported = ldtest::filesOf (data);

    // Given without an extension, so the export has to add ".zip" itself.
    prompts.files.push_back (root.getChildFile ("backup"));
    LocalDataPackage().exportData (owner);

    ASSERT_EQ (prompts.asked.size(), 2u);
    EXPECT_EQ (prompts.asked[0].kind, "save");
    EXPECT_EQ (prompts.asked[0].title, "File to be exported");
    EXPECT_EQ (prompts.asked[0].patterns, "*.zip");
    EXPECT_EQ (prompts.asked[0].start, LocalDataPackage::chooserStartFolder());
    EXPECT_EQ (prompts.last().title, "Local data export complete");
    EXPECT_EQ (prompts.last().message, "The local data package has been exported.");
    EXPECT_EQ (prompts.last().buttons, juce::StringArray ("Ok"));

    // ".zip" added; entries stored under "/" names, hidden files included, no folder entries.
    const auto package = root.getChildFile ("backup.zip");
    ASSERT_TRUE (package.existsAsFile());
    juce::MemoryBlock bytes;
    package.loadFileAsData (bytes);
    std::set<std::string> names;
    for (auto& e : ldtest::centralDirectoryOf (bytes))
    {
        // Method 0 means that the entry is stored without compression, so its compressed size has
        // to equal its real size.
        EXPECT_EQ (e.method, 0) << e.name;
        EXPECT_EQ (e.compressedSize, e.size) << e.name;
        names.insert (e.name);
    }
    EXPECT_EQ (names,
               (std::set<std::string> { ".hidden",
                                        "Other Product/.cache/state",
                                        "Other Product/presets.xml",
                                        "VNX Brevasto CE.conf",
                                        "global.conf" }));

    // The data change, then the package comes back.
    data.getChildFile ("stale.txt").replaceWithText ("only in the data before the import");
    data.getChildFile (".hidden").replaceWithText ("changed");
    const auto beforeImport = ldtest::filesOf (data);
    prompts.asked.clear();
    importPackage (package);

    EXPECT_EQ (prompts.last().title, "Local data import complete");
    const auto oldFolder = root.getChildFile ("Vantrell Labs.old");
    EXPECT_TRUE (prompts.last().message.contains (oldFolder.getFullPathName())) << prompts.last().message;
    // Equality of the whole map shows that the import replaces the data folder and does not merge
    // into it: stale.txt would be an extra key.
    EXPECT_EQ (ldtest::filesOf (data), exported);
    EXPECT_EQ (ldtest::filesOf (oldFolder), beforeImport);

    // A second import adds the then current data to the backup: files only the
    // older backup held stay there.
    const auto secondBefore = ldtest::filesOf (data);
    importPackage (newPackage());
    EXPECT_EQ (prompts.last().title, "Local data import complete");
    EXPECT_TRUE (prompts.last().message.endsWith (oldFolder.getFullPathName())) << prompts.last().message;
    // The expected backup is worked out the way the import should build it: start from the older
    // backup and lay the then current files over it. Thus .hidden goes from "changed" to "old
    // hidden", and stale.txt, which the current data do not have, stays.
    auto merged = beforeImport;
    for (auto& [name, content] : secondBefore)
        merged[name] = content;
    EXPECT_EQ (ldtest::filesOf (oldFolder), merged);
    EXPECT_EQ (oldFolder.getChildFile ("stale.txt").loadFileAsString(), "only in the data before the import");
    EXPECT_EQ (oldFolder.getChildFile (".hidden").loadFileAsString(), "old hidden");

    // Only the data folder, its backup and the packages remain: no temporary folders.
    EXPECT_EQ (ldtest::namesIn (root),
               (std::set<std::string> { "Vantrell Labs", "Vantrell Labs.old", "backup.zip", "new.zip" }));
}

TEST_F (LocalData, ImportWithoutDataKeepsNoBackup)
{
    // The constructor does not create the data folder, so there is nothing to move aside.
    importPackage (newPackage());

    EXPECT_EQ (prompts.last().title, "Local data import complete");
    EXPECT_TRUE (prompts.last().message.contains ("no previous local data"));
    EXPECT_EQ (ldtest::filesOf (data).at ("sub/deeper/file.txt"), "new file");
    // The exact list of names shows that no empty "Vantrell Labs.old" was left behind.
    EXPECT_EQ (ldtest::namesIn (root), (std::set<std::string> { "Vantrell Labs", "new.zip" }));
}

// Each case makes chosen rename calls fail during a real import and then looks at the files
// themselves: which set is in the data folder, what the backup holds and whether the folder named
// in the box holds the rest.
TEST_F (LocalData, AFailureAtEachStepOfTheSwapLeavesOneCompleteSetAndSaysWhere)
{
    // Renames of the swap, in order: data to backup (1), prepared to data (2);
    // then on failure backup to data (3). Else, without an older backup, backup
    // to "Vantrell Labs.old" (3); with one, one rename per entry moved into it,
    // and before it one that moves the file it replaces aside.
    enum class Where
    {
        // The swap did not happen or was undone: the old data are in place and an older backup is
        // untouched.
        oldLive,
        newLiveBackupAtOld,
        // The new data are in place and all of the old data are in one folder other than "Vantrell
        // Labs.old".
        newLiveBackupElsewhere,
        // The new data are in place; part of the old data reached "Vantrell Labs.old" and the rest
        // is in the folder the box names.
        newLiveBackupSplit,
        // The swap failed halfway and could not be undone: there is no data folder, and the old
        // data are complete in the folder the box names.
        oldElsewhere
    };

    struct Case
    {
        const char* what;
        bool olderBackup;
        // Numbers of the rename calls that fail, counted from 1 over the import of the case.
        std::set<int> failing;
        const char* title;
        Where where;
    };

    // The same number means different steps. Call 3 is the move back when call 2 failed, the
    // rename of the whole backup when there is no older one, and the first step of the merge when
    // there is. Calls 3 to 6 cover the four top-level entries of the old data, so with all of them
    // failing nothing is merged. A failure after call 2 still counts as a complete import, because
    // the new data are already in place.
    const Case cases[] = {
        { "data to backup", true, { 1 }, "Local data import failed", Where::oldLive },
        { "prepared to data", true, { 2 }, "Local data import failed", Where::oldLive },
        { "prepared to data, and back", true, { 2, 3 }, "Local data import failed", Where::oldElsewhere },
        { "backup to .old", false, { 3 }, "Local data import complete", Where::newLiveBackupElsewhere },
        { "first entry into .old", true, { 3 }, "Local data import complete", Where::newLiveBackupSplit },
        // Nothing went in: the box names only the folder that holds them all.
        { "all entries into .old", true, { 3, 4, 5, 6 }, "Local data import complete", Where::newLiveBackupElsewhere },
        { "none, no older backup", false, {}, "Local data import complete", Where::newLiveBackupAtOld },
        { "none", true, {}, "Local data import complete", Where::newLiveBackupAtOld },
    };

    const auto oldFolder = root.getChildFile ("Vantrell Labs.old");
    const auto package = newPackage();

    // The new set as an import without failures leaves it.
    importPackage (package);
    // Read from a real import, so the expected files do not have to be listed a second time here.
    const auto newSet = ldtest::filesOf (data);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The data, the backup and what earlier cases left beside them go.
        for (auto& name : ldtest::namesIn (root))
            if (name != "new.zip")
                root.getChildFile (name).deleteRecursively();
        writeOldData();
        // Recorded anew for each case, before anything fails, as the set that has to be found
        // again somewhere afterwards.
        const auto oldSet = ldtest::filesOf (data);
        if (c.olderBackup)
        {
            oldFolder.getChildFile ("previous").create();
            oldFolder.getChildFile ("previous").replaceWithText ("previous backup");
            // Replaced by the then current file of the same name.
            oldFolder.getChildFile (".hidden").replaceWithText ("older hidden");
        }
        const auto previousBackup = ldtest::filesOf (oldFolder);
        // The older backup with the old data laid over it. "previous" survives, and .hidden
        // becomes "old hidden" in place of "older hidden".
        auto merged = previousBackup;
        for (auto& [name, content] : oldSet)
            merged[name] = content;

        // Made anew for each case, so that the count of calls starts at 1. The set-up above is
        // done before the override is in force and takes no part in the count.
        ldtest::FaultyFileSystem fs;
        fs.failCalls ("rename", c.failing);
        LocalFileSystem::ScopedOverride fsInForce (fs);
        prompts.asked.clear();
        importPackage (package);

        ASSERT_FALSE (prompts.asked.empty());
        const auto& box = prompts.last();
        EXPECT_EQ (box.title, juce::String (c.title)) << box.message;

        // The folder the box names last as holding old data.
        const auto named = juce::File (box.message.fromLastOccurrenceOf ("\n", false, false));

        switch (c.where)
        {
            case Where::oldLive:
                EXPECT_EQ (ldtest::filesOf (data), oldSet);
                EXPECT_EQ (ldtest::filesOf (oldFolder), previousBackup);
                EXPECT_TRUE (box.message.contains ("unchanged"));
                break;
            case Where::oldElsewhere:
                // The data folder must be absent, not half filled: the prepared set did not arrive
                // and the old one could not return.
                EXPECT_FALSE (data.exists());
                EXPECT_NE (named, oldFolder);
                EXPECT_EQ (ldtest::filesOf (named), oldSet);
                EXPECT_EQ (ldtest::filesOf (oldFolder), previousBackup);
                break;
            case Where::newLiveBackupElsewhere:
                EXPECT_EQ (ldtest::filesOf (data), newSet);
                EXPECT_NE (named, oldFolder);
                EXPECT_EQ (ldtest::filesOf (named), oldSet);
                EXPECT_EQ (ldtest::filesOf (oldFolder), previousBackup);
                // Without an older backup the failed rename must not leave an empty "Vantrell
                // Labs.old" behind.
                EXPECT_EQ (oldFolder.exists(), c.olderBackup);
                // That sentence belongs to the split case; here all old files are in one place,
                // and the box must not suggest otherwise.
                EXPECT_FALSE (box.message.contains ("Some of them")) << box.message;
                break;
            case Where::newLiveBackupSplit:
            {
                // Nothing lost: every old file is in the backup or in the folder named.
                EXPECT_EQ (ldtest::filesOf (data), newSet);
                EXPECT_NE (named, oldFolder);
                EXPECT_TRUE (box.message.contains (oldFolder.getFullPathName()));
                // The files still in the named folder are laid over those in the backup. If
                // .hidden was the entry that failed, the backup still has "older hidden" and the
                // named folder has "old hidden", so the union equals merged whichever entry came
                // first.
                auto found = ldtest::filesOf (oldFolder);
                const auto rest = ldtest::filesOf (named);
                EXPECT_FALSE (rest.empty());
                for (auto& [name, content] : rest)
                    found[name] = content;
                EXPECT_EQ (found, merged);
                EXPECT_EQ (oldFolder.getChildFile ("previous").loadFileAsString(), "previous backup");
                break;
            }
            case Where::newLiveBackupAtOld:
                EXPECT_EQ (ldtest::filesOf (data), newSet);
                EXPECT_EQ (named, oldFolder);
                EXPECT_EQ (ldtest::filesOf (oldFolder), merged);
                break;
        }

        // No extraction folder and no emptied backup is left, whatever happened.
        for (auto& name : ldtest::namesIn (root))
        {
            EXPECT_EQ (name.find (".temp"), std::string::npos) << name;
            // The other outcomes may rightly leave one more folder, the one that holds the old
            // data, so the strict list of names applies to this outcome alone.
            if (c.where == Where::newLiveBackupAtOld)
            {
                EXPECT_TRUE (name == "Vantrell Labs" || name == "Vantrell Labs.old" || name == "new.zip") << name;
            }
        }
    }
}

// Each row sets up one state of the backup name, imports, and compares the wording of the question
// and the box as well as the files. The link row points at a folder standing for the user's own
// documents, which must be the same afterwards.
TEST_F (LocalData, ABackupNameThatIsNoFolderIsNeverWrittenThroughAndTheBoxSaysWhereThePreviousDataAre)
{
    // What "Vantrell Labs.old" is before the import.
    enum class Old
    {
        none,
        folder,
        linkToFolder,
        file,
        danglingLink
    };

    struct Row
    {
        const char* what;
        bool previousData;
        Old old;
        const char* question; // the question's last sentence
        const char* says; // the box after "has been imported", before the folder named last
        bool inOldFolder; // the folder named is "Vantrell Labs.old"
    };

    const char* const keptInOld = "The current local data will be kept in \"Vantrell Labs.old\".";
    const char* const keptBeside = "The current local data will be kept in a new folder beside them: \"Vantrell "
                                   "Labs.old\" is a link or not a folder and is left as it is.";
    const char* const allBeside = "\"Vantrell Labs.old\" is a link or not a folder, so it was left as it is. The "
                                  "previous local data are all in:\n";

    // The question goes by the state of the backup name, so the row without previous data has the
    // ordinary wording too. The box goes by what was really done.
    const Row rows[] = {
        { "no previous data", false, Old::none, keptInOld, "There were no previous local data.", false },
        { "no backup yet", true, Old::none, keptInOld, "The previous local data are in:\n", true },
        { "an older backup", true, Old::folder, keptInOld, "The previous local data are in:\n", true },
        { "a link to a folder", true, Old::linkToFolder, keptBeside, allBeside, false },
        { "a regular file", true, Old::file, keptBeside, allBeside, false },
        { "a dangling link", true, Old::danglingLink, keptBeside, allBeside, false },
    };

    const auto oldFolder = root.getChildFile ("Vantrell Labs.old");
    const auto documents = root.getChildFile ("Documents");
    const auto package = newPackage();

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Links left by the row before are removed as links. The Documents folder is removed as
        // well and is written afresh below.
        clearRootBut ("new.zip");

        // The user's own folder, holding a file of a name the data folder has too.
        documents.getChildFile ("global.conf").create();
        documents.getChildFile ("global.conf").replaceWithText ("the user's own file");
        documents.getChildFile ("letter.txt").replaceWithText ("a letter");

        if (row.previousData)
            writeOldData();

        switch (row.old)
        {
            case Old::none:
                break;
            case Old::folder:
                oldFolder.getChildFile ("older").create();
                break;
            case Old::linkToFolder:
                ASSERT_TRUE (documents.createSymbolicLink (oldFolder, true));
                break;
            case Old::file:
                oldFolder.replaceWithText ("a file of that name");
                break;
            case Old::danglingLink:
                // The target "gone" does not exist in this root. A check that follows the link
                // would report that the backup name is free, although the name is taken.
                ASSERT_TRUE (root.getChildFile ("gone").createSymbolicLink (oldFolder, true));
                break;
        }

        const auto oldSet = ldtest::filesOf (data);
        const auto documentsBefore = ldtest::snapshotOf (documents);
        // The state of the name itself, be it a link or a file, to show later that it was left
        // alone. Indexing the map gives an empty value when the name does not exist.
        const auto oldBefore = ldtest::snapshotOf (root)[oldFolder.getFileName().toStdString()];
        const auto namesBefore = ldtest::namesIn (root);

        prompts.asked.clear();
        importPackage (package);

        // The chooser, the question and the closing box, in that order; the indices below depend
        // on it.
        ASSERT_EQ (prompts.asked.size(), 3u);
        EXPECT_TRUE (prompts.asked[1].message.endsWith (row.question)) << prompts.asked[1].message;
        const auto& box = prompts.last();
        EXPECT_EQ (box.title, "Local data import complete");
        EXPECT_EQ (ldtest::filesOf (data).at ("sub/deeper/file.txt"), "new file");
        EXPECT_TRUE (ldtest::snapshotOf (documents) == documentsBefore) << "written through the link";

        // The whole message is compared: with no previous data there is no folder to name, so the
        // checks of a named folder are skipped.
        if (! row.previousData)
        {
            EXPECT_EQ (box.message, "The local data package has been imported.\n\n" + juce::String (row.says));
            continue;
        }

        const juce::File named (box.message.fromLastOccurrenceOf ("\n", false, false));
        // The expected text is built with the path read from the box itself. This fixes every word
        // around the path; the lines after it check that the path is the right one.
        EXPECT_EQ (box.message,
                   "The local data package has been imported.\n\n" + juce::String (row.says) + named.getFullPathName());
        EXPECT_EQ (named == oldFolder, row.inOldFolder) << named.getFullPathName();
        EXPECT_EQ (named.getParentDirectory(), root);

        auto found = ldtest::filesOf (named);
        // In this row the backup was merged into an existing folder, so its own file is taken out
        // before the comparison with the old data.
        if (row.old == Old::folder)
            found.erase ("older");
        EXPECT_EQ (found, oldSet);

        if (! row.inOldFolder)
        {
            // The name stays as it was, and the new folder is the only other newcomer.
            EXPECT_EQ (ldtest::snapshotOf (root)[oldFolder.getFileName().toStdString()], oldBefore);
            auto names = ldtest::namesIn (root);
            // Without the newly named folder the list must equal the one from before the import.
            // The data folder is in both lists, since the old one was replaced under the same
            // name.
            names.erase (named.getFileName().toStdString());
            EXPECT_EQ (names, namesBefore);
        }
    }
}

TEST_F (LocalData, DamagedSettingsAreNamedWithTheirReasonOnExportAndRefusedBeforeTheImportAsks)
{
    // A package the export made from damaged settings: the export says so, in
    // one sentence for one file or several, and the import refuses it before
    // its question, with the same reasons.
    const juce::String bom = juce::String::fromUTF8 ("\xef\xbb\xbf");

    struct Row
    {
        const char* what;
        bool global, product; // which file is damaged
        const char* exportSays;
        const char* importSays;
    };

    // With both files damaged the two sentences list them in different orders: the export names
    // the product's file first, the import names global.conf first. The texts are compared as they
    // stand, so a change of order fails here.
    const Row rows[] = {
        { "global.conf",
          true,
          false,
          "The settings file \"global.conf\" is damaged (it begins with a UTF-8 byte-order mark). It is in the "
          "package as it was; mend it before the package is read back.",
          "The settings file \"global.conf\" in the package is damaged (it begins with a UTF-8 byte-order mark)." },
        { "the product's",
          false,
          true,
          "The settings file \"VNX Brevasto CE.conf\" is damaged (it holds bytes that are not UTF-8, such as text in "
          "Windows-1252). It is in the package as it was; mend it before the package is read back.",
          "The settings file \"VNX Brevasto CE.conf\" in the package is damaged (it holds bytes that are not UTF-8, "
          "such as text in Windows-1252)." },
        { "both",
          true,
          true,
          "The settings files \"VNX Brevasto CE.conf\" (it holds bytes that are not UTF-8, such as text in "
          "Windows-1252) and \"global.conf\" (it begins with a UTF-8 byte-order mark) are damaged. They are in the "
          "package as they were; mend them before the package is read back.",
          "The settings files \"global.conf\" (it begins with a UTF-8 byte-order mark) and \"VNX Brevasto CE.conf\" "
          "(it holds bytes that are not UTF-8, such as text in Windows-1252) in the package are damaged." },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        clearRootBut ({});
        writeOldData();

        if (row.global)
        {
            // Put together as bytes, so that the file starts with exactly the three bytes of the
            // mark, directly followed by the XML declaration.
            juce::MemoryBlock bytes (bom.toRawUTF8(), 3);
            bytes.append (validGlobal.toRawUTF8(), validGlobal.getNumBytesAsUTF8());
            data.getChildFile ("global.conf").replaceWithData (bytes.getData(), bytes.getSize());
        }

        if (row.product)
        {
            // Goes through std::string and raw bytes because the result is not valid UTF-8. Byte
            // E9 announces a sequence of three bytes in UTF-8, but the next byte is a quotation
            // mark.
            auto text = validProduct.toStdString();
            text.insert (text.find ("<on_load"), "<name v=\"Caf\xe9\"/>"); // "é" in Windows-1252
            data.getChildFile ("VNX Brevasto CE.conf").replaceWithData (text.data(), text.size());
        }

        const auto package = root.getChildFile ("damaged.zip");
        prompts.asked.clear();
        prompts.files.push_back (package);
        LocalDataPackage().exportData (owner);
        EXPECT_EQ (prompts.last().title, "Local data export complete");
        EXPECT_EQ (prompts.last().message,
                   "The local data package has been exported.\n\n" + juce::String (row.exportSays));

        // Taken after the export, so it includes the package, and the import must then leave
        // everything as it is.
        const auto before = ldtest::snapshotOf (root);
        prompts.asked.clear();
        importPackage (package);
        // The refusal comes before the question, so the yes that importPackage() queued is still
        // there and would answer a question of the next row.
        prompts.answers.clear();

        // The two titles are the chooser and the refusal. A question between them would show that
        // the user was asked about an import that could not succeed.
        EXPECT_EQ (prompts.titles(), juce::StringArray ("Select local data package to be imported", invalidTitle));
        EXPECT_TRUE (prompts.last().message.startsWith (juce::String (row.importSays) + "\n\n"))
            << prompts.last().message;
        // The general hint about where packages come from would mislead here, because this package
        // was made by the export.
        EXPECT_FALSE (prompts.last().message.contains ("Only packages created")) << prompts.last().message;
        EXPECT_TRUE (ldtest::snapshotOf (root) == before);
    }
}

TEST_F (LocalData, OutsideTextSettingsTheReaderRefusesAreRefusedBeforeTheSwapNamingFileAndReason)
{
    // Settings files as other text editors save them: the plug-ins' reader
    // refuses each, so an import of them is refused before anything changes.
    const auto utf16 = [] (const juce::String& text, bool bigEndian, bool mark)
    {
        juce::MemoryBlock bytes;
        if (mark)
            bytes.append (bigEndian ? "\xfe\xff" : "\xff\xfe", 2);
        for (auto c : text)
        {
            const char pair[2] = { (char) (bigEndian ? (c >> 8) : (c & 0xff)),
                                   (char) (bigEndian ? (c & 0xff) : (c >> 8)) };
            bytes.append (pair, 2);
        }
        return bytes;
    };
    // Takes the length from the string, so a zero byte inside the text is kept.
    const auto bytesOf = [] (const std::string& text) { return juce::MemoryBlock (text.data(), text.size()); };

    struct Row
    {
        const char* what;
        // Makes the damaged file from the valid text, so each row can be applied to both settings
        // files.
        std::function<juce::MemoryBlock (const juce::String&)> damage;
        const char* why;
    };

    const Row rows[] = {
        { "UTF-8 byte-order mark",
          [&] (const juce::String& t) { return bytesOf ("\xef\xbb\xbf" + t.toStdString()); },
          "it begins with a UTF-8 byte-order mark" },
        { "UTF-16 little-endian",
          [&] (const juce::String& t) { return utf16 (t, false, true); },
          "it is UTF-16 text, not UTF-8" },
        { "UTF-16 big-endian",
          [&] (const juce::String& t) { return utf16 (t, true, true); },
          "it is UTF-16 text, not UTF-8" },
        { "UTF-16 without a mark",
          [&] (const juce::String& t) { return utf16 (t, false, false); },
          "it holds a zero byte" },
        { "a Windows-1252 byte",
          [&] (const juce::String& t)
          {
              auto text = t.toStdString();
              text.insert (text.find ("</VantrellLabs>"), "<n v=\"Caf\xe9\"/>"); // "é" in Windows-1252
              return bytesOf (text);
          },
          "it holds bytes that are not UTF-8, such as text in Windows-1252" },
        { "a NUL after the root element",
          [&] (const juce::String& t) { return bytesOf (t.toStdString() + std::string (1, '\0') + "\r\n"); },
          "it holds a zero byte" },
    };

    // Written once for all rows, since no import in this test may change it.
    writeOldData();

    for (auto& row : rows)
    {
        // The damage is put into one file at a time while the other stays valid, so the reason
        // given must name the right one.
        for (const juce::String name : { "global.conf", "VNX Brevasto CE.conf" })
        {
            SCOPED_TRACE (juce::String (row.what) + " in " + name);
            const auto& valid = name == "global.conf" ? validGlobal : validProduct;
            const auto damaged = row.damage (valid);

            // The run-time reader refuses the file, and reads it without the fault.
            const auto probe = root.getChildFile ("probe.conf");
            probe.replaceWithData (damaged.getData(), damaged.getSize());
            EXPECT_EQ (SettingsFile::parse (probe), nullptr);
            probe.replaceWithText (valid);
            EXPECT_NE (SettingsFile::parse (probe), nullptr);
            probe.deleteFile();

            // Built directly because the damaged content is arbitrary bytes. The builder takes
            // ownership of the streams, and each stream keeps its own copy of its data. The 0 asks
            // for no compression.
            juce::ZipFile::Builder builder;
            for (const juce::String entry : { "global.conf", "VNX Brevasto CE.conf" })
            {
                const auto& text = entry == "global.conf" ? validGlobal : validProduct;
                builder.addEntry (entry == name
                                      ? new juce::MemoryInputStream (damaged, true)
                                      : new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true),
                                  0,
                                  entry,
                                  juce::Time::getCurrentTime());
            }
            juce::MemoryOutputStream zip;
            builder.writeToStream (zip, nullptr);
            const auto package = writeZip ("settings.zip", zip.getMemoryBlock());

            const auto said = "The settings file \"" + name + "\" in the package is damaged (" + row.why + ").";
            juce::String why;
            // The scan alone already finds the fault and gives the full sentence, and the box must
            // begin with the same sentence.
            EXPECT_EQ (LocalDataPackage::scanPackage (package, {}, &why), Check::badSettings);
            EXPECT_EQ (why, said);

            const auto before = ldtest::snapshotOf (root);
            prompts.asked.clear();
            importPackage (package);
            prompts.answers.clear();

            // The chooser and the refusal; a third entry would mean that the question was asked.
            ASSERT_EQ (prompts.asked.size(), 2u) << "asked before the refusal";
            EXPECT_EQ (prompts.last().title, invalidTitle);
            EXPECT_TRUE (prompts.last().message.startsWith (said + "\n\n")) << prompts.last().message;
            EXPECT_TRUE (ldtest::snapshotOf (root) == before) << "the data folder or its siblings changed";
            package.deleteFile();
        }
    }
}

TEST_F (LocalData, BothChoosersStartOnTheDesktopWhenItIsAFolderElseAtHome)
{
    // The export looks for global.conf before it opens its chooser, so without data there would be
    // a message in place of the "save" entry.
    writeOldData();
    const auto home = root.getChildFile ("home");
    home.createDirectory();
    const ldtest::ScopedEnv homeInForce ("HOME", home.getFullPathName());
    const auto desktop = home.getChildFile ("Desktop");

    // Step 0 has no Desktop, step 1 has a file of that name and step 2 a folder. The file case
    // shows that existence alone is not enough; the start folder must be a folder.
    for (int step = 0; step < 3; ++step)
    {
        SCOPED_TRACE (step);
        if (step == 1)
            desktop.replaceWithText ("a file named Desktop");
        if (step == 2)
        {
            desktop.deleteFile();
            desktop.createDirectory();
        }

        prompts.asked.clear();
        // No files are queued, so both choosers count as cancelled and each call adds exactly one
        // entry.
        LocalDataPackage().exportData (owner);
        LocalDataPackage().importData (owner);

        ASSERT_EQ (prompts.asked.size(), 2u);
        EXPECT_EQ (prompts.asked[0].kind, "save");
        EXPECT_EQ (prompts.asked[1].kind, "open");
        for (auto& asked : prompts.asked)
            EXPECT_EQ (asked.start, step == 2 ? desktop : home) << asked.kind;
    }
}

TEST_F (LocalData, TheFrameworkChoosersProposeNoFileNameWithoutADesktopFolder)
{
    // The framework's own chooser opens a window.
    VNX_SKIP_WITHOUT_DISPLAY();
    writeOldData();
    const auto home = root.getChildFile ("home");
    home.createDirectory();
    const ldtest::ScopedEnv homeInForce ("HOME", home.getFullPathName());
    // Replaces the recorder of the test class for this test, so that the real choosers open. It is
    // declared later and so ends first, which puts the recorder back in force.
    UserPrompts real;
    UserPrompts::ScopedOverride realInForce (real);

    for (const bool saving : { true, false })
    {
        SCOPED_TRACE (saving ? "export" : "import");
        if (saving)
            LocalDataPackage().exportData (owner);
        else
            LocalDataPackage().importData (owner);

        // The calls return while their chooser is still open, so its box can be found as the
        // current modal component. With a chooser program of the desktop in use there is no such
        // component, and nothing to look into.
        auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
        if (box == nullptr)
            GTEST_SKIP() << "a desktop file chooser program is installed";

        juce::FileBrowserComponent* browser = nullptr;
        // A std::function, because the search calls itself for the children of each component. It
        // does not go further down once it has found the browser.
        std::function<void (juce::Component&)> find = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (auto* b = dynamic_cast<juce::FileBrowserComponent*> (child))
                    browser = b;
                else
                    find (*child);
            }
        };
        find (*box);
        ASSERT_NE (browser, nullptr);
        EXPECT_EQ (browser->getRoot(), home);

        // Save there as it opens, and nothing named "Desktop" is written.
        int nameBoxes = 0;
        for (auto* child : browser->getChildren())
        {
            if (auto* name = dynamic_cast<juce::TextEditor*> (child))
            {
                ++nameBoxes;
                EXPECT_EQ (name->getText(), juce::String());
            }
        }
        EXPECT_EQ (nameBoxes, 1);

        // Closes the box as cancelled, then lets the message loop run for 100 ms so that the
        // closing is dealt with before the next chooser opens.
        box->exitModalState (0);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }
}

// The child side of the real run: imports root's "new.zip" into root's data
// folder as the user it runs as and writes the last box. Skipped unless the
// parent started it.
TEST (LocalDataChild, ImportAsThisUser)
{
    // The variable carries the folder the parent has prepared. In an ordinary run of all tests it
    // is not set, and the test is skipped.
    const auto folder = juce::SystemStats::getEnvironmentVariable ("VNX_LOCALDATA_CHILD_ROOT", {});

    if (folder.isEmpty())
        GTEST_SKIP() << "run by LocalData.AnUnmovableBackupPartIsNamedAsAnUnprivilegedUserSeesIt only";

    // A plain test without the LocalData class, so it has to set up the GUI, the data folder and
    // the prompts itself, and undo the folder override at the end.
    guitest::initialiseGui();
    const juce::File childRoot (folder);
    ParamList::setDataFolderOverride (childRoot.getChildFile ("Vantrell Labs"));
    ConfigStore::releaseCache();
    {
        // The inner block ends the prompts override before the cache and the folder override are
        // released.
        Prompts recorder;
        UserPrompts::ScopedOverride inForce (recorder);
        juce::Component owner;
        recorder.files.push_back (childRoot.getChildFile ("new.zip"));
        recorder.answers.push_back (true);
        LocalDataPackage().importData (owner);
        ASSERT_FALSE (recorder.asked.empty());
        // The title goes on the first line and the message after it. The parent reads the first
        // line as the title and the last one as the folder named.
        childRoot.getChildFile ("result").replaceWithText (recorder.last().title + "\n" + recorder.last().message);
    }
    ConfigStore::releaseCache();
    ParamList::setDataFolderOverride ({});
}

// Permission bits do not hold root back, so the failing move cannot be shown in this process. The
// test prepares the files as root, gives them to another user and runs its own binary as that user
// for the import.
TEST_F (LocalData, AnUnmovableBackupPartIsNamedAsAnUnprivilegedUserSeesIt)
{
    const juce::File setpriv ("/usr/bin/setpriv");

    if (::getuid() != 0 || ! setpriv.existsAsFile())
        GTEST_SKIP() << "needs root and setpriv";

    // The older backup holds a read-only folder that the current data add to.
    writeOldData();
    // The same folder name exists in the older backup, so merging must go into that folder and
    // cannot just move this one across.
    data.getChildFile ("presets/current.preset").create();
    data.getChildFile ("presets/current.preset").replaceWithText ("current preset");
    const auto oldFolder = root.getChildFile ("Vantrell Labs.old");
    oldFolder.getChildFile ("presets/older.preset").create();
    oldFolder.getChildFile ("presets/older.preset").replaceWithText ("older preset");
    oldFolder.getChildFile ("only older").replaceWithText ("only in the older backup");
    newPackage();
    // The files that must all be found again, either in the backup or in the folder the box names.
    const auto current = ldtest::filesOf (data);

    std::error_code ec;
    const std::filesystem::path top (root.getFullPathName().toStdString());
    // The child has to be able to rename and delete everything in root, so each entry changes
    // owner, the package included. lchown() changes a link itself and not what it points to.
    ASSERT_EQ (::chown (top.c_str(), 65534, 65534), 0);
    for (auto& entry : std::filesystem::recursive_directory_iterator (top, ec))
        ASSERT_EQ (::lchown (entry.path().c_str(), 65534, 65534), 0) << entry.path();
    ::chmod (oldFolder.getChildFile ("presets").getFullPathName().toRawUTF8(), 0555);

    // A copy of this binary the unprivileged user can run.
    const auto self = root.getChildFile ("localdata-child");
    // The build folder may be closed to the other user, while root now belongs to that user. The
    // copy is made after the change of owner, and its mode 0755 lets others run it.
    ASSERT_TRUE (juce::File::getSpecialLocation (juce::File::currentExecutableFile).copyFileTo (self));
    ::chmod (self.getFullPathName().toRawUTF8(), 0755);
    juce::ChildProcess child;
    // DISPLAY is removed so that the child does not use the screen. HOME and XDG_CONFIG_HOME point
    // into root, where this user may write. The filter limits the child to its own test, so it
    // does not start this one again.
    ASSERT_TRUE (child.start (juce::StringArray { "/usr/bin/env",
                                                  "-u",
                                                  "DISPLAY",
                                                  "HOME=" + root.getFullPathName(),
                                                  "XDG_CONFIG_HOME=" + root.getFullPathName(),
                                                  "VNX_LOCALDATA_CHILD_ROOT=" + root.getFullPathName(),
                                                  setpriv.getFullPathName(),
                                                  "--reuid=65534",
                                                  "--regid=65534",
                                                  "--clear-groups",
                                                  self.getFullPathName(),
                                                  "--gtest_filter=LocalDataChild.*" }));
    // Reading to the end before waiting keeps a child with much output from blocking on a full
    // pipe.
    const auto log = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (60000));
    ::chmod (oldFolder.getChildFile ("presets").getFullPathName().toRawUTF8(), 0755);
    ASSERT_EQ (child.getExitCode(), 0u) << log;

    // Imported; the box names the folder still holding what the backup could not take.
    const auto lines = juce::StringArray::fromLines (root.getChildFile ("result").loadFileAsString());
    // A child that skipped its test would also exit with 0. It would not have written "result",
    // and this check would then fail.
    ASSERT_GE (lines.size(), 2) << log;
    EXPECT_EQ (lines[0], "Local data import complete");
    const juce::File leftover (lines[lines.size() - 1]);
    EXPECT_NE (leftover, oldFolder);
    EXPECT_TRUE (leftover.getFileName().startsWith ("Vantrell Labs.old")) << lines.joinIntoString ("\n");
    EXPECT_EQ (leftover.getChildFile ("presets/current.preset").loadFileAsString(), "current preset");
    EXPECT_EQ (ldtest::filesOf (data).at ("sub/deeper/file.txt"), "new file");

    // Nothing lost: the rest of the current data went into the backup, the older files stayed.
    auto found = ldtest::filesOf (oldFolder);
    // Joins the two places before the comparison. The backup holds older files as well, so the
    // loop below looks up each current file and does not compare whole maps.
    for (auto& [name, content] : ldtest::filesOf (leftover))
        found[name] = content;
    for (auto& [name, content] : current)
        EXPECT_EQ (found[name], content) << name;
    EXPECT_EQ (oldFolder.getChildFile ("presets/older.preset").loadFileAsString(), "older preset");
    EXPECT_EQ (oldFolder.getChildFile ("only older").loadFileAsString(), "only in the older backup");
}

TEST_F (LocalData, ASecondProcessorSeesTheImportedGlobalSettings)
{
    writeOldData();
    // Both exist before the import and have read the old value 40. They share one global.conf, so
    // an import has to reach settings that are already loaded, not only those opened later.
    VantrellLabsBrevastoCEAudioProcessor first, second;
    ASSERT_EQ (second.getGlobalSettings().getParam (1).getIntValue(), 40);

    importPackage (newPackage());
    ASSERT_EQ (prompts.last().title, "Local data import complete");

    EXPECT_EQ (first.getGlobalSettings().getParam (1).getIntValue(), 150);
    EXPECT_EQ (second.getGlobalSettings().getParam (1).getIntValue(), 150);

    // Neither writes its old value over the new file.
    first.getGlobalSettings().save();
    EXPECT_TRUE (data.getChildFile ("global.conf").loadFileAsString().contains (">150<"));
}

//==============================================================================
TEST_F (LocalData, ExportNeedsGlobalSettingsAndAsksNothingWithout)
{
    data.createDirectory();
    // Product settings alone are not enough: without global.conf the folder is not taken for a
    // data folder. The single recorded entry is the error message, so no chooser was opened.
    data.getChildFile ("VNX Brevasto CE.conf").replaceWithText (validProduct);

    LocalDataPackage().exportData (owner);

    ASSERT_EQ (prompts.asked.size(), 1u);
    EXPECT_EQ (prompts.last().kind, "message");
    EXPECT_EQ (prompts.last().title, "Can't find local data");
    EXPECT_EQ (prompts.last().message, "Error: Invalid local data structure.");
    EXPECT_EQ (prompts.last().buttons, juce::StringArray ("Ok"));
}

TEST_F (LocalData, ExportWithDamagedSettingsWritesEveryFileAsItIsAndNamesTheDamagedOne)
{
    writeOldData();
    // Not well-formed, since neither element is closed. The export must still take the file along,
    // because a backup of damaged data is better than none.
    data.getChildFile ("global.conf").replaceWithText ("<VantrellLabs><unclosed>");
    const auto before = ldtest::filesOf (data);

    prompts.files.push_back (root.getChildFile ("damaged.zip"));
    LocalDataPackage().exportData (owner);

    EXPECT_EQ (prompts.last().title, "Local data export complete");
    EXPECT_TRUE (prompts.last().message.contains ("\"global.conf\" is damaged")) << prompts.last().message;
    EXPECT_FALSE (prompts.last().message.contains ("VNX Brevasto CE.conf")) << prompts.last().message;
    EXPECT_FALSE (prompts.last().message.contains ("imported")) << prompts.last().message;

    // Complete: every file, byte for byte.
    juce::ZipFile zip (root.getChildFile ("damaged.zip"));
    std::map<std::string, std::string> stored;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        // createStreamForEntry() hands over a stream that the caller has to delete.
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        ASSERT_NE (in, nullptr);
        stored[zip.getEntry (i)->filename.toStdString()] = in->readEntireStreamAsString().toStdString();
    }
    EXPECT_EQ (stored, before);
    EXPECT_EQ (ldtest::filesOf (data), before);
}

TEST_F (LocalData, ExportDatesFilesFromBefore1980TheStartOf1980AndOthersToTwoSeconds)
{
    // Zip dates are local times from 1980 to 2107 in 2-second steps.
    const auto setModified = [] (const juce::File& f, juce::int64 ms)
    {
        const auto path = f.getFullPathName().toRawUTF8();
        const timespec times[2] = { { 0, UTIME_OMIT }, { (time_t) (ms / 1000), (long) (ms % 1000) * 1000000 } };
        struct stat info = {};
        return utimensat (AT_FDCWD, path, times, 0) == 0 && ::stat (path, &info) == 0
               && (juce::int64) info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000 == ms;
    };

    // One zone without an offset, one west of it with summer time and one east with a half-hour
    // offset. POSIX writes the sign the other way round, so "-5:30" is 5 hours 30 minutes ahead of
    // UTC.
    for (const char* zone : { "UTC0", "EST5EDT,M3.2.0,M11.1.0", "<+0530>-5:30" })
    {
        SCOPED_TRACE (zone);
        // Declared first: the zone is read again once TZ is restored.
        const struct ZoneReadAgain
        {
            ~ZoneReadAgain() { tzset(); }
        } zoneReadAgain;
        const ldtest::ScopedEnv zoneInForce ("TZ", zone);
        tzset();

        // Months count from 0 here, and the last argument asks for local time, so this moment
        // differs from zone to zone.
        const juce::Time start1980 (1980, 0, 1, 0, 0, 0, 0, true);
        // Month 5 is June, when the second zone has summer time. The entry must use the offset
        // valid on the file's date.
        const auto summer = [] (int seconds) { return juce::Time (2023, 5, 15, 14, 37, seconds, 0, true); };
        struct Case
        {
            const char* name;
            juce::int64 modifiedMs;
            juce::Time expected;
        };
        // Times are cut down to an even second, not rounded: 3.999 s becomes 2 s, and 45.999 s
        // becomes 44 s. Times outside the range take its nearest end, so 1960 becomes the start of
        // 1980, and 2200 becomes 23:59:58 on 31 December 2107, the last even second.
        const Case cases[] = {
            { "epoch", 0, start1980 },
            { "1960", juce::Time (1960, 6, 1, 12, 0, 0, 0, true).toMilliseconds(), start1980 },
            { "last second of 1979", start1980.toMilliseconds() - 1000, start1980 },
            { "first second of 1980", start1980.toMilliseconds(), start1980 },
            { "1980, 3.999 s in", start1980.toMilliseconds() + 3999, start1980 + juce::RelativeTime (2) },
            { "recent, odd seconds", summer (45).toMilliseconds() + 999, summer (44) },
            { "recent, even seconds", summer (20).toMilliseconds(), summer (20) },
            { "2200",
              juce::Time (2200, 0, 1, 0, 0, 0, 0, true).toMilliseconds(),
              juce::Time (2107, 11, 31, 23, 59, 58, 0, true) },
        };

        // Removes the package and the files of the zone before. writeOldData() creates the data
        // folder again, together with root above it.
        root.deleteRecursively();
        writeOldData();
        for (auto& c : cases)
        {
            const auto file = data.getChildFile ("dated").getChildFile (c.name);
            ASSERT_TRUE (file.create());
            ASSERT_TRUE (file.replaceWithText (c.name));
            // Set after the content is written, because writing would give the file the current
            // time.
            ASSERT_TRUE (setModified (file, c.modifiedMs)) << c.name;
        }

        const auto package = root.getChildFile ("dated.zip");
        prompts.files.push_back (package);
        LocalDataPackage().exportData (owner);
        ASSERT_EQ (prompts.last().title, "Local data export complete");

        juce::ZipFile zip (package);
        for (auto& c : cases)
        {
            const auto* entry = zip.getEntry (juce::String ("dated/") + c.name);
            ASSERT_NE (entry, nullptr) << c.name;
            // Compared as text with date, hours, minutes and seconds, all in local time, which is
            // how the zip format holds them.
            EXPECT_EQ (entry->fileTime.toString (true, true, true, true), c.expected.toString (true, true, true, true))
                << c.name;
            std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (*entry));
            ASSERT_NE (in, nullptr) << c.name;
            EXPECT_EQ (in->readEntireStreamAsString(), c.name);
        }
    }
}

TEST_F (LocalData, ExportTargetsAndLinks)
{
    writeOldData();
    auto outsideFile = root.getChildFile ("outside.txt");
    outsideFile.replaceWithText ("outside");
    auto outsideFolder = root.getChildFile ("outside folder");
    outsideFolder.getChildFile ("secret").create();
    ASSERT_TRUE (outsideFile.createSymbolicLink (data.getChildFile ("link to file"), true));
    ASSERT_TRUE (outsideFolder.createSymbolicLink (data.getChildFile ("link to folder"), true));
    // A link to itself: following it would not end at any file.
    ASSERT_TRUE (data.getChildFile ("loop").createSymbolicLink (data.getChildFile ("loop"), true));
    ASSERT_TRUE (data.createSymbolicLink (root.getChildFile ("data link"), true));

    // Queues the target, runs one export and returns a copy of the last box, so the next export
    // can empty the list without changing a result still in use.
    const auto exportTo = [this] (const juce::File& target, LocalDataPackage::Limits limits = {})
    {
        prompts.asked.clear();
        prompts.files.push_back (target);
        LocalDataPackage (limits).exportData (owner);
        return prompts.last();
    };

    // Links are passed over, not followed.
    const auto package = root.getChildFile ("out.zip");
    EXPECT_EQ (exportTo (package).title, "Local data export complete");
    juce::MemoryBlock bytes;
    package.loadFileAsData (bytes);
    for (auto& e : ldtest::centralDirectoryOf (bytes))
        EXPECT_TRUE (e.name.find ("link") == std::string::npos && e.name != "loop") << e.name;
    // The four files of writeOldData(), and nothing from the three links.
    EXPECT_EQ (ldtest::centralDirectoryOf (bytes).size(), 4u);

    // Targets in the data folder, also through a link to it, are refused.
    const auto before = ldtest::snapshotOf (root);
    // The last target has a path outside the data folder but leads into it through the link, so
    // comparing the paths as text would let it pass.
    for (auto target : { data.getChildFile ("x.zip"),
                         data.getChildFile ("Other Product/x.zip"),
                         root.getChildFile ("data link/x.zip") })
    {
        const auto box = exportTo (target);
        EXPECT_EQ (box.title, "Local data export failed") << target.getFullPathName();
        EXPECT_TRUE (ldtest::snapshotOf (root) == before);
    }

    // A write that fails leaves the old target's bytes and no temporary file.
    package.replaceWithText ("the old target");
    {
        ldtest::FaultyFileSystem fs;
        // The first write of the package fails. The old file must survive this, so it may not be
        // emptied or removed before the new one is complete.
        fs.failCalls ("writeFileReplacing", { 1 });
        LocalFileSystem::ScopedOverride fsInForce (fs);
        EXPECT_EQ (exportTo (package).title, "Local data export failed");
    }
    EXPECT_EQ (package.loadFileAsString(), "the old target");
    EXPECT_EQ (ldtest::snapshotOf (root),
               [&]
               {
                   // The snapshot dates from before out.zip was overwritten with the old target's
                   // text, so that one entry is taken from now. Any other difference, such as a
                   // temporary file, still fails.
                   auto s = before;
                   s["out.zip"] = ldtest::snapshotOf (root)["out.zip"];
                   return s;
               }());

    // Data a package could not carry back are not exported.
    auto box = exportTo (root.getChildFile ("limited.zip"), { 3, 1024, 4096 });
    EXPECT_EQ (box.title, "Local data export failed");
    EXPECT_TRUE (box.message.contains ("at most 3 files"));
    EXPECT_FALSE (root.getChildFile ("limited.zip").exists());

    // On Linux this is one file whose name contains a backslash. Such an entry name is refused on
    // import, so the export stops instead of making a package that cannot be used. The file is
    // deleted below, or the later exports would fail too.
    data.getChildFile ("a\\b").replaceWithText ("x");
    box = exportTo (root.getChildFile ("named.zip"));
    EXPECT_EQ (box.title, "Local data export failed");
    EXPECT_FALSE (root.getChildFile ("named.zip").exists());
    data.getChildFile ("a\\b").deleteFile();

    // ".zip" is added; an existing file of that name is replaced only when the user agrees.
    root.getChildFile ("named.zip").replaceWithText ("keep me");
    // The chooser was given "named", so the user has not yet agreed to replace "named.zip"; the
    // export has to ask for itself. With the answer no, that question is the last entry, and no
    // result box follows.
    prompts.answers.push_back (false);
    box = exportTo (root.getChildFile ("named"));
    EXPECT_EQ (box.title, "File already exists");
    EXPECT_EQ (root.getChildFile ("named.zip").loadFileAsString(), "keep me");
    prompts.answers.push_back (true);
    EXPECT_EQ (exportTo (root.getChildFile ("named")).title, "Local data export complete");
    EXPECT_NE (root.getChildFile ("named.zip").loadFileAsString(), "keep me");
}

//==============================================================================
TEST_F (LocalData, DeletionAsksTwiceAndDeletesOnlyAfterBothYes)
{
    writeOldData();
    root.getChildFile ("Vantrell Labs.old").createDirectory();
    const auto before = ldtest::snapshotOf (root);
    const auto user = LocalFileSystem().getFullName (::getuid());
    ASSERT_TRUE (user.isNotEmpty());

    // An empty queue counts as a no. With no answers the first question ends the matter, and with
    // one yes the second does. In both cases one more question is asked than there were yes
    // answers.
    for (auto answers : { std::deque<bool> {}, std::deque<bool> { true } })
    {
        prompts.asked.clear();
        prompts.answers = answers;
        LocalDataPackage().deleteData (owner);
        EXPECT_EQ (prompts.asked.size(), answers.size() + 1);
        EXPECT_TRUE (ldtest::snapshotOf (root) == before);
    }

    // These are the questions of the last round, the one that got as far as the second.
    ASSERT_EQ (prompts.asked.size(), 2u);
    EXPECT_EQ (prompts.asked[0].title, "Deletion of local data");
    EXPECT_TRUE (prompts.asked[0].message.contains ("\"" + user + "\"")) << prompts.asked[0].message;
    EXPECT_EQ (prompts.asked[0].buttons, juce::StringArray ("Yes", "Cancel"));
    EXPECT_EQ (prompts.asked[1].title, "Confirm deletion of local data");
    EXPECT_EQ (prompts.asked[1].message, "You are absolutely sure?");
    EXPECT_EQ (prompts.asked[1].buttons, juce::StringArray ("Yes, totally!", "Cancel"));

    // A failed removal is reported, not passed off as done.
    {
        ldtest::FaultyFileSystem fs;
        // The first file cannot be removed, so the folder must still exist, and the box has to
        // report a failure although both questions were answered yes.
        fs.failCalls ("removeFile", { 1 });
        LocalFileSystem::ScopedOverride fsInForce (fs);
        prompts.answers = { true, true };
        LocalDataPackage().deleteData (owner);
        EXPECT_EQ (prompts.last().title, "Deleting local data failed");
        EXPECT_TRUE (data.exists());
    }

    prompts.answers = { true, true };
    LocalDataPackage().deleteData (owner);
    EXPECT_EQ (prompts.last().title, "Local data deleted");
    EXPECT_EQ (prompts.last().message, "Local data has been deleted.");
    EXPECT_EQ (prompts.last().buttons, juce::StringArray ("OK"));
    EXPECT_FALSE (data.exists());
    // The deletion covers the data folder alone; the backup beside it stays.
    EXPECT_TRUE (root.getChildFile ("Vantrell Labs.old").isDirectory());
}

TEST_F (LocalData, DeletionGuardRefusesLinksHomeAndTheApplicationDataFolder)
{
    writeOldData();
    // A real folder with the right name in another place. The link below has the right name as
    // well, so being a link is what remains as the reason to refuse it.
    const auto elsewhere = root.getChildFile ("elsewhere/Vantrell Labs");
    elsewhere.createDirectory();
    elsewhere.getChildFile ("global.conf").replaceWithText (validGlobal);
    const auto link = root.getChildFile ("linked/Vantrell Labs");
    link.getParentDirectory().createDirectory();
    ASSERT_TRUE (elsewhere.createSymbolicLink (link, true));
    const auto otherName = root.getChildFile ("Other Maker");
    otherName.createDirectory();

    // A home whose user-dirs file makes the data folder the application-data folder.
    const auto otherHome = root.getChildFile ("home");
    otherHome.getChildFile (".config").createDirectory();
    otherHome.getChildFile (".config/user-dirs.dirs")
        .replaceWithText ("XDG_CONFIG_HOME=\"" + data.getFullPathName() + "\"\n");

    struct Case
    {
        const char* what;
        juce::File folder;
        // The environment variable to change for the case, or null for none, and the value it
        // gets.
        const char* variable;
        juce::String value;
        bool deletable;
    };

    const auto dataPath = data.getFullPathName();
    // The last three cases keep the folder that the first one accepts and change only the
    // environment, so that this same folder becomes the home, application-data or configuration
    // folder.
    const Case cases[] = {
        { "the data folder", data, nullptr, {}, true },
        { "a link", link, nullptr, {}, false },
        { "another name", otherName, nullptr, {}, false },
        { "the home folder", data, "HOME", dataPath, false },
        { "the application-data folder", data, "HOME", otherHome.getFullPathName(), false },
        { "the configuration folder", data, "XDG_CONFIG_HOME", dataPath, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ParamList::setDataFolderOverride (c.folder);
        // Held by a pointer because not every case sets a variable. It is destroyed at the end of
        // each round, or at the continue, and so does not affect the next case.
        std::unique_ptr<ldtest::ScopedEnv> environment;
        if (c.variable != nullptr)
            environment = std::make_unique<ldtest::ScopedEnv> (c.variable, c.value);

        EXPECT_EQ (LocalDataPackage::isDeletableDataFolder (c.folder.getFullPathName()), c.deletable);
        // Only the path makeDataPath gives is ever taken.
        EXPECT_FALSE (
            LocalDataPackage::isDeletableDataFolder (root.getChildFile ("x/Vantrell Labs").getFullPathName()));

        // With both answers yes the deletion would go ahead and remove the data that the later
        // cases need.
        if (c.deletable)
            continue;

        const auto before = ldtest::snapshotOf (root);
        // Two yes answers are ready, so a refusal cannot be due to an unanswered question.
        // Assigning replaces what the case before left in the queue.
        prompts.answers = { true, true };
        LocalDataPackage().deleteData (owner);
        EXPECT_EQ (prompts.last().title, "Can't delete local data");
        EXPECT_TRUE (ldtest::snapshotOf (root) == before);
    }
}

//==============================================================================
TEST_F (LocalData, ShowFolderOpensTheExistingDataFolderAsOneArgument)
{
    ldtest::RecordingLauncher launcher;
    ExternalLauncher::ScopedOverride launcherInForce (launcher);

    // Before the data folder exists, nothing is opened, and its path is not yet allowed either.
    LocalDataPackage().showFolder (owner);
    EXPECT_TRUE (launcher.opened.isEmpty());
    EXPECT_FALSE (ExternalLauncher::isAllowed (data.getFullPathName()));

    data.createDirectory();
    LocalDataPackage().showFolder (owner);
    // One element holding the whole path, although "Vantrell Labs" contains a space. A path split
    // into words would give a different array.
    EXPECT_EQ (launcher.opened, juce::StringArray (data.getFullPathName()));

    EXPECT_TRUE (ExternalLauncher::isAllowed (data.getFullPathName()));
    // The path has to match exactly. A slash at the end, the parent folder, a detour through "..",
    // a URL and the bare folder name are all refused, even where they lead to the same or a nearby
    // folder.
    for (auto other : { data.getFullPathName() + "/",
                        root.getFullPathName(),
                        data.getFullPathName() + "/..",
                        "file://" + data.getFullPathName(),
                        juce::String ("Vantrell Labs") })
        EXPECT_FALSE (ExternalLauncher::isAllowed (other)) << other;
}

TEST_F (LocalData, HostCacheCleanerRemovesOnlyARegularFileAndDoesNothingWithoutAHost)
{
    auto file = root.getChildFile ("InstalledAAXPlugIns");
    file.replaceWithText ("cache");
    // The target is an ordinary file that could be removed by itself, so if it survives, the link
    // was not followed. The link must stay as well.
    auto target = root.getChildFile ("target");
    target.replaceWithText ("kept");
    auto link = root.getChildFile ("link");
    ASSERT_TRUE (target.createSymbolicLink (link, true));
    auto folder = root.getChildFile ("folder");
    folder.createDirectory();

    EXPECT_TRUE (HostCacheCleaner::removeRegularFile (file.getFullPathName()));
    EXPECT_FALSE (file.exists());
    EXPECT_FALSE (HostCacheCleaner::removeRegularFile (link.getFullPathName()));
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (target.loadFileAsString(), "kept");
    EXPECT_FALSE (HostCacheCleaner::removeRegularFile (folder.getFullPathName()));
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_FALSE (HostCacheCleaner::removeRegularFile (root.getChildFile ("missing").getFullPathName()));

    // No AAX host on this system: no question, nothing removed.
    EXPECT_TRUE (HostCacheCleaner::cacheFilePath().isEmpty());
    // Counts the calls because the callback has to run exactly once even when there is nothing to
    // do. The count is read straight after clean() returns, so the callback has to run before that
    // in this case.
    int calls = 0;
    HostCacheCleaner::get().clean (owner,
                                   [&] (bool removed)
                                   {
                                       ++calls;
                                       EXPECT_FALSE (removed);
                                   });
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (prompts.asked.empty());
}
} // namespace
