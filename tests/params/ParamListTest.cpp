/*
 * Tests parameter lists and the XML settings file behind them: who owns a parameter, where the
 * file lives, and what loading and saving do with good, damaged and blocked files. The fixture
 * works in a temporary data folder with a list of seven settings, and gives the list its file name
 * before a test calls load() or save(). The tests change a parameter, write the file, and read it
 * back through a second list or directly as XML. Change flags stay set until consumed, so several
 * tests clear them first to see what a single call raised.
 */
#include "TestSupport.h"
#include "params/ParamManager.h"
#include "params/SettingsFile.h"

#include <vector>

namespace
{
// Records the order in which parameters are destroyed.
struct TrackedParameter : Parameter
{
    // The tag also goes into the id, so tag 7 can be recognised as "t7" while the parameter lives
    // and as 7 in the log once it is gone.
    TrackedParameter (int tagToUse, std::vector<int>& logToUse)
        : Parameter ("t" + juce::String (tagToUse), "", "", 0, "", 0, 0.0, 1.0, 0.0), tag (tagToUse), log (logToUse)
    {
    }
    ~TrackedParameter() override { log.push_back (tag); }

    int tag;
    // A reference that the destructor writes to, so the vector has to be declared before the list
    // that owns the parameters.
    std::vector<int>& log;
};

// Gives null when the text does not parse, which is why the tests usually assert on the result
// before they look inside.
std::unique_ptr<juce::XmlElement> readXml (const juce::File& f) { return juce::XmlDocument::parse (f); }

// The name has to match in case, unlike in countChildren. The marker text keeps an absent element
// apart from one that is there but holds no text.
juce::String childText (const juce::XmlElement& root, const juce::String& name)
{
    for (auto* c : root.getChildIterator())
        if (c->getTagName() == name)
            return c->getAllSubText();

    return "<missing>";
}

// Ignores case so that a setting stored twice under two spellings shows up: SLIDERMODE next to
// sliderMode would count as 2.
int countChildren (const juce::XmlElement& root, const juce::String& name)
{
    int n = 0;

    for (auto* c : root.getChildIterator())
        n += c->getTagName().equalsIgnoreCase (name) ? 1 : 0;

    return n;
}

struct GlobalFixture : ::testing::Test
{
    // Called without an id, fillGlobalSettings uses 12345678, the number the first-load test
    // expects in the file.
    GlobalFixture() : list (7)
    {
        fillGlobalSettings (list);
        list.fileName = GlobalParamList::globalFileName;
    }

    juce::File conf() const { return temp.file ("global.conf"); }

    juce::Array<juce::File> dataFiles() const
    {
        return temp.dataFolder().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    }

    // Declared before the list, so the temporary folder is set up before the list is built and is
    // still there when the list is destroyed.
    TempDataFolder temp;
    GlobalParamList list;
};
} // namespace

// setParam takes ownership when the index fits and hands the parameter back when it does not, so a
// wrong index costs the caller nothing.
TEST (ParamListOwnership, IndicesOutsideTheListAreRefusedWithoutLoss)
{
    std::vector<int> destroyed;

    {
        ParamList list (3);

        // Null means that the list kept the parameter.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (list.setParam (i, std::make_unique<TrackedParameter> (i, destroyed)), nullptr);

        // The tags are 10 + index, hence 9, 13 and 110. Each refused parameter dies at the end of
        // its pass, which gives the log that order.
        for (int index : { -1, 3, 100 })
        {
            auto refused = list.setParam (index, std::make_unique<TrackedParameter> (10 + index, destroyed));
            ASSERT_NE (refused, nullptr) << "a refused parameter goes back to the caller";
            EXPECT_EQ (refused->getId(), "t" + juce::String (10 + index));
            // Compares addresses: an index outside the list gives the shared placeholder object
            // itself, not a copy of it.
            EXPECT_EQ (&list.getParam (index), &InvalidParameter);
        }

        EXPECT_EQ (destroyed, (std::vector<int> { 9, 13, 110 }));
        destroyed.clear();

        // Replacing deletes the old entry.
        list.setParam (1, std::make_unique<TrackedParameter> (7, destroyed));
        // Tag 1 was the entry at index 1. Its replacement, tag 7, is now owned by the list and
        // stays out of the log until the block ends.
        EXPECT_EQ (destroyed, (std::vector<int> { 1 }));
        EXPECT_EQ (list.getParam (1).getId(), "t7");
        destroyed.clear();
    }

    // The list deletes from the last entry to the first.
    EXPECT_EQ (destroyed, (std::vector<int> { 2, 7, 0 }));

    // The size is fixed on construction while the entries are still unset, so reading one has to
    // give the placeholder.
    ParamManager manager (36);
    EXPECT_EQ (manager.size(), 36);
    EXPECT_EQ (&manager.getParam (0), &InvalidParameter); // entries not set yet
    EXPECT_EQ (manager.getParam (-1).getId(), "invalid");
    EXPECT_EQ (manager.getParam (36).getMaximum(), 1.0);
}

TEST (MakerDataFolder, PathIsVantrellLabsInTheApplicationDataFolder)
{
    // The override is shared by all lists, so one set by an earlier test has to be cleared before
    // the real folder can be checked.
    ParamList::setDataFolderOverride ({});
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    EXPECT_EQ (ParamList::makeDataPath ({}), appData.getFullPathName() + "/Vantrell Labs");
    EXPECT_EQ (ParamList::makeDataPath ("global.conf"), appData.getFullPathName() + "/Vantrell Labs/global.conf");
}

TEST_F (GlobalFixture, FirstLoadCreatesFolderAndFileWithDefaults)
{
    // Without this check the test could pass on a folder that was there already.
    ASSERT_FALSE (temp.dataFolder().exists());
    list.load();

    ASSERT_TRUE (conf().existsAsFile());
    EXPECT_EQ (list.file, conf());
    // A load that had to create the file also notes the file's time, which reloadIfChanged() later
    // compares with.
    EXPECT_NE (list.fileTimeMs, 0);

    const auto text = conf().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;

    auto xml = readXml (conf());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VantrellLabs");
    EXPECT_EQ (xml->getNumChildElements(), 7);

    const std::pair<const char*, const char*> expected[] = {
        { "sliderMode", "velocity" }, { "mouseSensitivity", "100" },       { "useOpenGL", "no" },
        { "checkForUpdate", "no" },   { "showUpdateNotifications", "no" }, { "cacheAnalyzedAudioFiles", "no" },
        { "id", "12345678" },
    };

    // Choices are stored by their text, such as "velocity" or "no", and not by their index.
    for (auto& [name, value] : expected)
        EXPECT_EQ (childText (*xml, name), value) << name;

    // A second instance with another random id adopts the stored one.
    GlobalParamList other (7);
    // Starts with id 42, so finding 12345678 after the load shows that the stored id won.
    fillGlobalSettings (other, 42);
    other.fileName = "global.conf";
    other.load();
    EXPECT_EQ (other.getParam (6).getIntValue(), 12345678);
    EXPECT_EQ (dataFiles().size(), 1) << "no temporary files are left behind";
}

TEST_F (GlobalFixture, LargeIdsComeBackExactlyFromTheFile)
{
    // Ids beyond float precision: the value read must be the one written,
    // not the nearest value a single-precision position can hold.
    for (int id : { 49016197, 99999999, 16777217, 100000000, 1 })
    {
        // 16777217 is 2^24 + 1, the first whole number a float cannot hold; it would come back as
        // 16777216. 100000000 is the top of the id's range.
        SCOPED_TRACE (id);
        GlobalParamList writer (7);
        fillGlobalSettings (writer, id);
        writer.fileName = GlobalParamList::globalFileName;
        writer.save();

        GlobalParamList reader (7);
        // Starts from 0, which is none of the ids tested, so a match can only come from the file.
        fillGlobalSettings (reader, 0);
        reader.fileName = GlobalParamList::globalFileName;
        reader.load();
        EXPECT_EQ (reader.getParam (6).getIntValue(), id);
        EXPECT_EQ (reader.getParam (6).getValue(), (double) id);
        EXPECT_EQ (reader.getParam (6).getText(), juce::String (id));
    }

    // Texts outside the range are still clamped.
    auto& id = list.getParam (6);
    // A number outside the range still counts as a successful parse; it is the stored value that
    // is limited.
    EXPECT_TRUE (id.setFromText ("123456789012"));
    EXPECT_EQ (id.getValue(), 100000000.0);
    EXPECT_TRUE (id.setFromText ("-5"));
    EXPECT_EQ (id.getValue(), 0.0);
}

TEST_F (GlobalFixture, LoadReadsTextsIgnoringCaseAndKeepsBadValues)
{
    temp.dataFolder().createDirectory();
    // Mixes spellings that differ in case with a text that is no number, a number far above a
    // yes/no setting's maximum, and an element that belongs to no setting.
    conf().replaceWithText ("<?xml version=\"1.0\"?>\n"
                            "<vantrelllabs keep=\"1\">\n"
                            "  <SLIDERMODE>linear</SLIDERMODE>\n"
                            "  <mouseSensitivity>abc</mouseSensitivity>\n"
                            "  <useOpenGL>YES</useOpenGL>\n"
                            "  <checkForUpdate>500</checkForUpdate>\n"
                            "  <otherProduct setting=\"x\">keep me</otherProduct>\n"
                            "</vantrelllabs>\n");

    // Clears the flags so that the zero checked below shows that "abc" raised none.
    list.getParam (1).consumeChangeFlags (0xffffffffu);
    EXPECT_TRUE (list.loadFromFile ("global.conf"));

    EXPECT_EQ (list.getParam (0).getIntValue(), 1);
    EXPECT_TRUE (list.getParam (0).hasChangeFlags (Parameter::changedForEditor));
    EXPECT_EQ (list.getParam (1).getIntValue(), 100); // "abc" leaves it
    EXPECT_EQ (list.getParam (1).getChangeFlags(), 0u);
    EXPECT_EQ (list.getParam (2).getIntValue(), 1);
    EXPECT_EQ (list.getParam (3).getIntValue(), 1); // clamped

    // Writing back keeps the root, its attributes and foreign elements, and
    // leaves one text node per setting however often it is written.
    list.save();
    list.save();
    auto xml = readXml (conf());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "vantrelllabs");
    EXPECT_EQ (xml->getStringAttribute ("keep"), "1");
    EXPECT_EQ (childText (*xml, "otherProduct"), "keep me");
    EXPECT_EQ (xml->getChildByName ("otherProduct")->getStringAttribute ("setting"), "x");
    EXPECT_EQ (childText (*xml, "SLIDERMODE"), "linear");
    EXPECT_EQ (childText (*xml, "mouseSensitivity"), "100");
    EXPECT_EQ (countChildren (*xml, "sliderMode"), 1);
    // The five elements already in the file plus the three settings it lacked:
    // showUpdateNotifications, cacheAnalyzedAudioFiles and id.
    EXPECT_EQ (xml->getNumChildElements(), 8);
    EXPECT_EQ (xml->getChildElement (4)->getTagName(), "otherProduct"); // existing elements keep their place
}

TEST_F (GlobalFixture, UnreadableOrForeignFilesAreMovedAsideNeverOverwritten)
{
    struct Row
    {
        const char* what;
        const char* content;
    };
    const Row rows[] = {
        { "not xml", "this is { not xml" },
        { "foreign root", "<?xml version=\"1.0\"?><Settings><sliderMode>linear</sliderMode></Settings>" },
        { "empty", "" },
    };

    temp.dataFolder().createDirectory();
    // Names of the backups seen so far. Each row must add a new one, so a later save may not
    // overwrite the backup of an earlier one.
    juce::StringArray backups;

    for (auto& r : rows)
    {
        conf().replaceWithText (r.content);
        // Position 0 is "velocity", so the "linear" inside the foreign root would show as 1 if the
        // load took it.
        list.getParam (0).setValue (true, 0.0);
        list.getParam (0).consumeChangeFlags (0xffffffffu);

        EXPECT_FALSE (list.loadFromFile ("global.conf")) << r.what;
        EXPECT_EQ (list.getParam (0).getIntValue(), 0) << r.what;
        EXPECT_EQ (list.getParam (0).getChangeFlags(), 0u) << r.what;
        EXPECT_EQ (conf().loadFileAsString(), r.content) << "load must not touch it: " << r.what;

        list.save();

        auto xml = readXml (conf());
        ASSERT_NE (xml, nullptr) << r.what;
        EXPECT_EQ (xml->getTagName(), "VantrellLabs") << r.what;

        // The old content survives, byte for byte, in a new backup beside it.
        bool found = false;

        // Leaves out the live file and the backups of earlier rows; what remains was made by the
        // save of this row.
        for (auto& f : dataFiles())
        {
            if (f == conf() || backups.contains (f.getFileName()))
                continue;

            EXPECT_TRUE (f.getFileName().startsWith ("global.conf")) << f.getFileName();
            EXPECT_EQ (f.loadFileAsString(), r.content) << r.what;
            backups.add (f.getFileName());
            found = true;
        }

        EXPECT_TRUE (found) << "no backup for " << r.what;
    }

    EXPECT_EQ (backups.size(), 3);
    EXPECT_TRUE (backups.contains ("global.conf.bak"));
}

TEST_F (GlobalFixture, NotStoredSettingsAreReadButNeverWritten)
{
    // Replaces entry 5 with a parameter of the same id that carries the notStored flag.
    list.setParam (5,
                   std::make_unique<DiscreteParameter> (
                       "cacheAnalyzedAudioFiles", "", "", 0, 1, 0, "no|yes", Parameter::notStored));
    list.save();

    auto xml = readXml (conf());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (countChildren (*xml, "cacheAnalyzedAudioFiles"), 0);

    // Adds the element by hand, since save() leaves it out, to show that the flag stops writing
    // but not reading.
    xml->createNewChildElement ("cacheAnalyzedAudioFiles")->addTextElement ("yes");
    ASSERT_TRUE (xml->writeTo (conf()));
    list.loadFromFile ("global.conf");
    EXPECT_EQ (list.getParam (5).getIntValue(), 1);
}

TEST_F (GlobalFixture, SaveTracksTheFileTimeAndReloadPicksUpOtherWriters)
{
    list.load();
    EXPECT_FALSE (list.reloadIfChanged());

    // Our own save does not count as a change.
    list.getParam (1).setValue (true, 150.0);
    list.save();
    EXPECT_EQ (list.fileTimeMs, GlobalParamList::fileTimeOf (conf()));
    EXPECT_FALSE (list.reloadIfChanged());

    // Another instance writes; this one sees it by the file time.
    GlobalParamList other (7);
    fillGlobalSettings (other);
    other.fileName = "global.conf";
    other.load();
    EXPECT_EQ (other.getParam (1).getIntValue(), 150);
    other.getParam (0).setValue (true, 1.0);
    other.save();
    // Two writes can fall within one step of the file system's clock, so the time is moved 5 s
    // past the one the list remembers.
    conf().setLastModificationTime (juce::Time (list.fileTimeMs + 5000));

    list.getParam (0).consumeChangeFlags (0xffffffffu);
    EXPECT_TRUE (list.reloadIfChanged());
    EXPECT_EQ (list.getParam (0).getIntValue(), 1);
    EXPECT_TRUE (list.getParam (0).consumeChangeFlags (Parameter::changedForEditor));
    // The reload has noted the new time, so a second call finds nothing to do.
    EXPECT_FALSE (list.reloadIfChanged());
}

TEST (GlobalSettingsFile, SaveFailsCleanlyWhenTheFolderCannotBeMade)
{
    TempDataFolder temp;
    // A plain file where the parent folder should be makes creating the data folder fail on any
    // system.
    const auto blocker = temp.root.getChildFile ("blocker");
    blocker.replaceWithText ("a file where the folder should be");
    ParamList::setDataFolderOverride (blocker.getChildFile ("Vantrell Labs"));

    GlobalParamList list (7);
    fillGlobalSettings (list);
    list.fileName = "global.conf";
    list.save();
    EXPECT_EQ (list.fileTimeMs, 0);
    EXPECT_FALSE (list.saveToFile ("global.conf"));
    EXPECT_FALSE (list.loadFromFile ("global.conf"));
    EXPECT_EQ (list.getParam (1).getIntValue(), 100);

    // A folder where the file should be is left alone.
    ParamList::setDataFolderOverride (temp.dataFolder());
    temp.file ("global.conf").createDirectory();
    EXPECT_FALSE (list.saveToFile ("global.conf"));
    EXPECT_TRUE (temp.file ("global.conf").isDirectory());
    // The folder named global.conf is the one child: the refused save left neither a temporary
    // file nor a backup beside it.
    EXPECT_EQ (temp.dataFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (GlobalSettingsFile, WriteFailureLeavesTheTargetUntouched)
{
    TempDataFolder temp;
    temp.dataFolder().createDirectory();
    const auto target = temp.file ("x.conf");
    target.replaceWithText ("old");

    juce::XmlElement root ("VantrellLabs");
    // A target that is a folder cannot be replaced.
    const auto folderTarget = temp.file ("folder.conf");
    folderTarget.createDirectory();
    EXPECT_FALSE (SettingsFile::write (root, folderTarget));
    EXPECT_TRUE (folderTarget.isDirectory());

    ASSERT_TRUE (SettingsFile::write (root, target));
    EXPECT_EQ (readXml (target)->getTagName(), "VantrellLabs");
    EXPECT_TRUE (target.loadFileAsString().endsWith ("\r\n"));
    // Counts files and not folders, so x.conf alone is expected, with nothing left over from the
    // failed write or the successful one.
    EXPECT_EQ (
        temp.dataFolder().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 1);
}
