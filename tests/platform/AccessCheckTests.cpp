// The data-folder access check: a table over the file layer with simulated
// owners and users, the check posted after the dialog is shown, and one real
// run as an unprivileged user against a folder it cannot write.

#include "platform/LocalDataTestSupport.h"

#include "platform/DataFolderAccessCheck.h"
#include "params/ParamList.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Finding = DataFolderAccessCheck::Finding;

class AccessCheck : public guitest::GuiTest
{
protected:
    AccessCheck()
    {
        // A new random name for each test keeps runs at the same time out of each other's folders.
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("vnx-access-" + juce::Uuid().toString());
        root.createDirectory();
        data = root.getChildFile ("Vantrell Labs");
        ParamList::setDataFolderOverride (data);
        fs.simulateUsers = true;
        fs.loginNames = { { 1000, "bob" }, { 2000, "alice" } };
    }

    ~AccessCheck() override
    {
        // The body runs before the members are destroyed, so the overrides are still in force
        // here. Tests leave the data folder at 0555, from which an ordinary user cannot delete
        // anything, hence the mode change before the deletion. Other folders made read-only have
        // to be restored by the test itself.
        ParamList::setDataFolderOverride ({});
        ::chmod (data.getFullPathName().toRawUTF8(), 0755);
        root.deleteRecursively();
    }

    static mode_t modeOf (const juce::File& f)
    {
        struct stat info;
        // Uses lstat so that a link reports on itself and not on its target. The mask drops the
        // file type bits, and a path that does not exist gives 0.
        return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 07777) : 0;
    }

    juce::File root, data;
    juce::Component owner;
    ldtest::Prompts prompts;
    UserPrompts::ScopedOverride promptsInForce { prompts };
    ldtest::RecordingLauncher launcher;
    ExternalLauncher::ScopedOverride launcherInForce { launcher };
    ldtest::FaultyFileSystem fs;
    LocalFileSystem::ScopedOverride fsInForce { fs };
};

//==============================================================================
TEST_F (AccessCheck, TableOfFolderStates)
{
    const auto ownerBox = [] (const juce::String& m)
    { return m.startsWith ("Warning: The config directory is currently owned by"); };
    // Followed in the message by the folder's path and a line break, which the check below adds.
    const juce::String unwritableBox = "Can't get write access to config directory: ";

    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        // Filled by position in the table: writable and created are read from the finding, the
        // other two say which boxes appear.
        bool writable, created, ownerBoxShown, unwritableBoxShown;
    };

    // The mode is changed on disk but the owner only in the map. User 1000 can repair such a
    // folder, user 2000's folder has to stay as it is.
    const auto readOnlyOwnedBy = [this] (uid_t user)
    {
        data.createDirectory();
        ::chmod (data.getFullPathName().toRawUTF8(), 0555);
        fs.owners[data.getFullPathName()] = user;
    };

    // The owner box needs two names that differ. Two empty names are equal and a user without an
    // entry has no name to show, so both rows end with the unwritable box alone. The folder the
    // user owns is repaired silently and counts as writable.
    const Case cases[] = {
        { "writable", [this] { data.createDirectory(); }, true, false, false, false },
        { "missing", [] {}, true, true, false, false },
        { "an old .tmp",
          [this]
          {
              data.createDirectory();
              data.getChildFile (".tmp").replaceWithText ("the user's");
          },
          true,
          false,
          false,
          false },
        { "owned but read-only", [&] { readOnlyOwnedBy (1000); }, true, false, false, false },
        { "another owner", [&] { readOnlyOwnedBy (2000); }, false, false, true, true },
        { "two empty names",
          [&]
          {
              readOnlyOwnedBy (2000);
              fs.loginNames = { { 1000, "" }, { 2000, "" } };
          },
          false,
          false,
          false,
          true },
        { "no user entry",
          [&]
          {
              readOnlyOwnedBy (2000);
              fs.loginNames = { { 1000, "bob" } };
          },
          false,
          false,
          false,
          true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ::chmod (data.getFullPathName().toRawUTF8(), 0755);
        // Needs the write bit set just before, because the previous row may have left the folder
        // at 0555. In the first row there is no folder yet and both calls have nothing to do.
        data.deleteRecursively();
        fs.owners.clear();
        fs.loginNames = { { 1000, "bob" }, { 2000, "alice" } };
        prompts.asked.clear();
        launcher.opened.clear();
        // Runs after the resets, since some rows replace the login names that were just restored.
        c.prepare();
        const auto tmpBefore = data.getChildFile (".tmp").loadFileAsString();
        // A missing file reads as an empty string, so this confirms that only the one row starts
        // with a .tmp file, and that its content was really written.
        ASSERT_EQ (tmpBefore.isNotEmpty(), juce::String (c.what) == "an old .tmp");

        std::optional<Finding> finding;
        // The callback must have run by the time run returns, because finding is read straight
        // afterwards and is captured by reference.
        DataFolderAccessCheck::run (owner, [&] (const Finding& f) { finding = f; });

        ASSERT_TRUE (finding.has_value());
        EXPECT_EQ (finding->writable, c.writable);
        EXPECT_EQ (finding->created, c.created);

        bool sawOwnerBox = false, sawUnwritableBox = false;
        for (auto& a : prompts.asked)
        {
            EXPECT_EQ (a.title, "VNX Brevasto CE");
            EXPECT_EQ (a.buttons, juce::StringArray ("OK"));
            sawOwnerBox = sawOwnerBox || ownerBox (a.message);
            // Includes the path and the line break after it, so a box that names another folder
            // does not count.
            sawUnwritableBox = sawUnwritableBox || a.message.startsWith (unwritableBox + data.getFullPathName() + "\n");
        }
        EXPECT_EQ (sawOwnerBox, c.ownerBoxShown);
        EXPECT_EQ (sawUnwritableBox, c.unwritableBoxShown);
        // The two flags add up as integers: true + true = 2 for the folder of another owner. Any
        // extra box would make the count differ.
        EXPECT_EQ (prompts.asked.size(), (size_t) (c.ownerBoxShown + c.unwritableBoxShown));

        // The folder is shown only when it stays unwritable.
        EXPECT_EQ (launcher.opened,
                   c.unwritableBoxShown ? juce::StringArray (data.getFullPathName()) : juce::StringArray());

        // Probes leave nothing; the user's ".tmp" stays as it was.
        EXPECT_EQ (data.getChildFile (".tmp").loadFileAsString(), tmpBefore);
        for (auto& name : ldtest::namesIn (data))
            EXPECT_EQ (name.find ("probe"), std::string::npos) << name;
    }
}

TEST_F (AccessCheck, OwnerBoxNamesBothUsersAndTheFolderAndOnlyDescribesTheCommand)
{
    data.createDirectory();
    ::chmod (data.getFullPathName().toRawUTF8(), 0555);
    fs.owners[data.getFullPathName()] = 2000;
    // A login name with quotes and a command in it, to show how the name is carried into the text.
    fs.loginNames[1000] = "bob'; rm -rf ~; '";

    DataFolderAccessCheck::run (owner);

    ASSERT_EQ (prompts.asked.size(), 2u);
    const auto& text = prompts.asked[0].message;
    // In the sentence the name appears as it is, with its own quotes next to those of the message.
    EXPECT_TRUE (text.startsWith ("Warning: The config directory is currently owned by 'alice'. To function properly, "
                                  "the owner should be 'bob'; rm -rf ~; ''."))
        << text;
    EXPECT_TRUE (text.contains (data.getFullPathName()));
    // In the command each quote inside the name is written as '\'' so that a shell would read the
    // whole name as one argument. The -- ends the options before the name.
    EXPECT_TRUE (text.endsWith ("sudo chown -- 'bob'\\''; rm -rf ~; '\\''' '" + data.getFullPathName() + "'")) << text;

    // Nothing was changed: the folder is not the user's to repair.
    EXPECT_EQ (modeOf (data), 0555u);
    EXPECT_TRUE (fs.changedModes.isEmpty());
}

TEST_F (AccessCheck, RepairAddsTheOwnersWriteBitOnlyToWhatTheUserOwnsAndNeverThroughALink)
{
    const auto outside = root.getChildFile ("outside");
    // Lies next to the data folder and is reached from it only through the link made below.
    outside.createDirectory();
    outside.getChildFile ("file").create();
    const auto mine = data.getChildFile ("mine");
    const auto theirs = data.getChildFile ("theirs");
    // Creating the file also creates its parent folders, including the data folder itself.
    mine.getChildFile ("file").create();
    theirs.getChildFile ("file").create();
    ASSERT_TRUE (outside.createSymbolicLink (data.getChildFile ("link"), true));

    for (auto f : { outside.getChildFile ("file"),
                    outside,
                    mine.getChildFile ("file"),
                    mine,
                    theirs.getChildFile ("file"),
                    theirs,
                    data })
        ::chmod (f.getFullPathName().toRawUTF8(), f.isDirectory() ? 0555 : 0444);
    fs.owners[theirs.getFullPathName()] = 2000;
    fs.owners[theirs.getChildFile ("file").getFullPathName()] = 2000;
    // Recorded as the user's own, so ownership cannot be what protects it. Only refusing to follow
    // the link keeps it unchanged.
    fs.owners[outside.getFullPathName()] = 1000;

    // Examines and repairs without showing a box, as the empty prompt list at the end confirms.
    const auto finding = DataFolderAccessCheck::examine();

    EXPECT_TRUE (finding.writable);
    EXPECT_TRUE (finding.repaired);
    // Only the owner's write bit is added: 0555 becomes 0755 for folders and 0444 becomes 0644 for
    // files. Group and others gain nothing.
    EXPECT_EQ (modeOf (data), 0755u);
    EXPECT_EQ (modeOf (mine), 0755u);
    EXPECT_EQ (modeOf (mine.getChildFile ("file")), 0644u);
    EXPECT_EQ (modeOf (theirs), 0555u);
    EXPECT_EQ (modeOf (theirs.getChildFile ("file")), 0444u);
    EXPECT_EQ (modeOf (outside), 0555u);
    EXPECT_EQ (modeOf (outside.getChildFile ("file")), 0444u);
    EXPECT_TRUE (prompts.asked.empty());

    ::chmod (outside.getFullPathName().toRawUTF8(), 0755);
    ::chmod (theirs.getFullPathName().toRawUTF8(), 0755);
}

TEST_F (AccessCheck, PostedCheckRunsAfterTheCurrentMessageAndNotForAGoneDialog)
{
    data.createDirectory();
    ::chmod (data.getFullPathName().toRawUTF8(), 0555);
    fs.owners[data.getFullPathName()] = 2000;

    {
        auto dialog = std::make_unique<juce::Component>();
        DataFolderAccessCheck::post (*dialog);
        EXPECT_TRUE (prompts.asked.empty());
        // The dialog goes while its check is still waiting in the message queue, so the check has
        // to notice this when its turn comes.
        dialog.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_TRUE (prompts.asked.empty());
        // Beyond showing no box, the dropped check must not even have probed the folder.
        EXPECT_EQ (fs.callsOf ("writeProbe"), 0);
    }

    DataFolderAccessCheck::post (owner);
    EXPECT_TRUE (prompts.asked.empty());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // The same folder with a living owner gives both boxes, which shows that the silence above
    // came from the missing dialog and not from the folder's state.
    EXPECT_EQ (prompts.asked.size(), 2u);
}

//==============================================================================
// The child side of the real run: examines the folder it is given as the user
// it runs as and writes what it found. Skipped unless the parent started it.
TEST (AccessCheckChild, ExamineAsThisUser)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("VNX_ACCESS_CHILD_FOLDER", {});
    const auto out = juce::SystemStats::getEnvironmentVariable ("VNX_ACCESS_CHILD_OUT", {});

    // Both variables are needed. In an ordinary run neither is set and the test skips itself.
    if (folder.isEmpty() || out.isEmpty())
        GTEST_SKIP() << "run by AccessCheck.RealRunAsAnUnprivilegedUser only";

    // This test has no fixture, so nothing is simulated: the file layer, the owner and the mode
    // are the real ones, and the override has to be set and cleared by hand.
    ParamList::setDataFolderOverride (juce::File (folder));
    const auto f = DataFolderAccessCheck::examine();
    ParamList::setDataFolderOverride ({});

    // The parent reads the first four lines by index, so their order is fixed. The description
    // comes last because it may span several lines.
    juce::File (out).getChildFile ("finding").replaceWithText (
        juce::StringArray { f.writable ? "1" : "0",
                            f.ownerDiffers ? "1" : "0",
                            f.ownerName,
                            f.currentName,
                            DataFolderAccessCheck::describeOwnerMismatch (f) }
            .joinIntoString ("\n"));
}

TEST_F (AccessCheck, RealRunAsAnUnprivilegedUser)
{
    const juce::File setpriv ("/usr/bin/setpriv");

    // Only root can start the child under another user id, and the folder must belong to root for
    // the owners to differ.
    if (::getuid() != 0 || ! setpriv.existsAsFile())
        GTEST_SKIP() << "needs root and setpriv";

    // A root-owned folder the user cannot write, and a place the child may write to.
    data.createDirectory();
    // Gives the snapshot below some content to compare.
    data.getChildFile ("global.conf").replaceWithText ("<VantrellLabs/>");
    ::chmod (data.getFullPathName().toRawUTF8(), 0555);
    const auto out = root.getChildFile ("out");
    out.createDirectory();
    ::chmod (out.getFullPathName().toRawUTF8(), 0777);
    ::chmod (root.getFullPathName().toRawUTF8(), 0755);
    // Taken after the last change of mode, so a difference at the end can only come from the
    // child's run.
    const auto before = ldtest::snapshotOf (data);

    // The child runs a copy of this binary from the test's own folder: the build
    // tree may lie under folders the unprivileged user cannot enter.
    const auto self = root.getChildFile ("access-child");
    ASSERT_TRUE (juce::File::getSpecialLocation (juce::File::currentExecutableFile).copyFileTo (self));
    ::chmod (self.getFullPathName().toRawUTF8(), 0755);
    juce::ChildProcess child;
    // HOME points to the one folder the child may write to, and DISPLAY is removed. Clearing the
    // groups matters because root's supplementary groups would otherwise stay with the new user.
    // The filter limits the child to its own test, so it does not run this one again.
    ASSERT_TRUE (child.start (juce::StringArray { "/usr/bin/env",
                                                  "-u",
                                                  "DISPLAY",
                                                  "HOME=" + out.getFullPathName(),
                                                  "VNX_ACCESS_CHILD_FOLDER=" + data.getFullPathName(),
                                                  "VNX_ACCESS_CHILD_OUT=" + out.getFullPathName(),
                                                  setpriv.getFullPathName(),
                                                  "--reuid=65534",
                                                  "--regid=65534",
                                                  "--clear-groups",
                                                  self.getFullPathName(),
                                                  "--gtest_filter=AccessCheckChild.*" }));
    // Read before waiting: a child that fills the output pipe would block until someone reads it,
    // and the wait would run out.
    const auto log = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (60000));
    // A skipped test also exits with 0, so this alone does not prove that the child examined
    // anything. The finding file read next does.
    ASSERT_EQ (child.getExitCode(), 0u) << log;

    const auto lines = juce::StringArray::fromLines (out.getChildFile ("finding").loadFileAsString());
    ASSERT_GE (lines.size(), 4) << log;
    // The lines in the child's order: not writable, owner differs, then the names of the owner and
    // of the current user.
    EXPECT_EQ (lines[0], "0");
    EXPECT_EQ (lines[1], "1");
    EXPECT_EQ (lines[2], "root");
    EXPECT_EQ (lines[3], "nobody");
    // Searches the whole file, since the command may stand on any line of the description.
    EXPECT_TRUE (out.getChildFile ("finding").loadFileAsString().contains ("sudo chown -- 'nobody' '"
                                                                           + data.getFullPathName() + "'"));

    // Nothing changed: no owner, mode or content was touched, and nothing escalated.
    EXPECT_EQ (modeOf (data), 0555u);
    // Covers the folder's contents as well, where the mode check above looks only at the folder
    // itself.
    EXPECT_TRUE (ldtest::snapshotOf (data) == before);
}
} // namespace
