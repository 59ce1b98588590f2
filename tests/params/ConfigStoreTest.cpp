/*
 * Pins down how ConfigStore keeps one cached XML document in step with the settings file on disk.
 * The tests change settings through a store, then parse the file afresh, so cache and disk are
 * checked apart. The cache outlives a single store object and is shared by all of them, which is
 * why the fixture empties it around a test. A change counter taken before and after a call shows
 * whether the store took up or wrote a document. Outside edits, damaged files, unwritable folders
 * and parallel threads are played against that cache.
 */
#include "StateFixtures.h"
#include "params/ConfigStore.h"
#include "params/SettingsFile.h"

#include <thread>

namespace
{
struct ConfigStoreTest : ::testing::Test
{
    // Runs after temp and store are built, so nothing cached by an earlier test answers the first
    // read here.
    ConfigStoreTest() { ConfigStore::releaseCache(); }
    // The body runs before the members are destroyed, so the cache is dropped while the temporary
    // folder still exists.
    ~ConfigStoreTest() override { ConfigStore::releaseCache(); }

    juce::File conf() const { return temp.file (ConfigStore::productSettingsFileName); }

    // Parses from disk and bypasses the store's cache. The result is null when the file is missing
    // or not well formed, so tests check it before use where that could happen.
    std::unique_ptr<juce::XmlElement> readConf() const { return juce::XmlDocument::parse (conf()); }

    juce::Array<juce::File> backups() const
    {
        return temp.dataFolder().findChildFiles (juce::File::findFiles, false, "*.bak", juce::File::FollowSymlinks::no);
    }

    // Another program rewrites the file (with a clearly different time).
    void writeExternally (const juce::String& text)
    {
        temp.dataFolder().createDirectory();
        // A failed ASSERT only leaves this helper: the test is marked as failed, but its body goes
        // on.
        ASSERT_TRUE (conf().replaceWithText (text));
        // Two writes in quick succession could carry the same file time; five seconds ahead keeps
        // this one distinct from a write the store has just made.
        conf().setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5));
    }

    // Declared before store, so it is built first and destroyed last.
    TempDataFolder temp;
    ConfigStore store;
};

// Keeps document order, and comparing StringArrays depends on position, so the tests using this
// also pin the order in which entries are written.
juce::StringArray attributeNames (const juce::XmlElement& e)
{
    juce::StringArray names;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.add (e.getAttributeName (i));
    return names;
}

juce::StringArray childNames (const juce::XmlElement& e)
{
    juce::StringArray names;
    for (auto* c : e.getChildIterator())
        names.add (c->getTagName());
    return names;
}
} // namespace

TEST_F (ConfigStoreTest, FirstInstanceWritesTheFileInItsOrder)
{
    juce::String value;
    // Reading a setting when there is no file reports not found and must not create the file as a
    // side effect.
    EXPECT_FALSE (store.getConfigValue ("rendering", "always_highest_quality", {}, value));
    EXPECT_FALSE (conf().exists());

    // The processor constructor's writes, then the step lists, then an editor setting.
    EXPECT_TRUE (store.setConfigValue ("rendering", "always_highest_quality", "no"));
    EXPECT_TRUE (store.setConfigValue ("on_load", "AAX_stepped_force_old_behavior", "0"));
    EXPECT_TRUE (store.setConfigValue ("on_load", "AAX_useLegacyPluginID", "0"));

    auto list = makeSmallManager();
    EXPECT_TRUE (store.saveSnapLists (*list));
    EXPECT_TRUE (store.setConfigValue ("ui_scale", "scale", "1.25"));
    // Changes an entry that already exists. It has to be replaced in place: rendering stays the
    // first section in the check below instead of moving behind ui_scale.
    EXPECT_TRUE (store.setConfigValue ("rendering", "always_highest_quality", "yes"));

    auto root = readConf();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "VantrellLabs");
    EXPECT_EQ (childNames (*root), juce::StringArray ({ "rendering", "on_load", "snap", "ui_scale" }));
    EXPECT_EQ (attributeNames (*root->getChildByName ("on_load")),
               juce::StringArray ({ "AAX_stepped_force_old_behavior", "AAX_useLegacyPluginID" }));
    EXPECT_EQ (root->getChildByName ("rendering")->getStringAttribute ("always_highest_quality"), "yes");

    // Step lists of the continuous parameters only, in list order.
    EXPECT_EQ (attributeNames (*root->getChildByName ("snap")),
               juce::StringArray ({ "gainParam", "crestParam", "freqParam" }));

    const auto text = conf().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_TRUE (text.contains ("\r\n<VantrellLabs>") || text.contains ("\r\n\r\n<VantrellLabs>")) << text;
    // Starting without a file is not damage, so nothing may be moved aside.
    EXPECT_TRUE (backups().isEmpty());
}

TEST_F (ConfigStoreTest, SectionsIgnoreCaseKeysDoNot)
{
    // Scale and scale differ only in case and hold different values, so a key lookup that ignored
    // case could return 2.0 instead of 1.5. The section is written in capitals but asked for in
    // lower case.
    writeExternally ("<VantrellLabs><UI_SCALE Scale=\"2.0\" scale=\"1.5\"/><pair b=\"2\"/><both a=\"1\" b=\"2\"/>"
                     "<dup k=\"first\"/><dup k=\"second\"/><empty/></VantrellLabs>");

    // alt is a second key, tried when key is absent: pair has no a and gives b's 2, while both has
    // the two and gives a's 1.
    struct Case
    {
        const char* section;
        const char* key;
        const char* alt;
        bool found;
        const char* value;
    };
    const Case cases[] = {
        { "ui_scale", "scale", "", true, "1.5" }, { "ui_scale", "SCALE", "", false, "" },
        { "pair", "a", "b", true, "2" },          { "both", "a", "b", true, "1" },
        { "dup", "k", "", true, "first" },        { "empty", "k", "", false, "" },
        { "missing", "k", "", false, "" },
    };

    for (auto& c : cases)
    {
        juce::String out;
        EXPECT_EQ (store.getConfigValue (c.section, c.key, c.alt, out), c.found) << c.section << "/" << c.key;

        if (c.found)
        {
            EXPECT_EQ (out, c.value) << c.section << "/" << c.key;
        }
    }

    // Only the first of two equal sections is written.
    EXPECT_TRUE (store.setConfigValue ("DUP", "k", "changed"));
    auto root = readConf();
    juce::StringArray dupValues;
    for (auto* c : root->getChildIterator())
        if (c->getTagName() == "dup")
            dupValues.add (c->getStringAttribute ("k"));
    EXPECT_EQ (dupValues, juce::StringArray ({ "changed", "second" }));
}

TEST_F (ConfigStoreTest, UnchangedValueWritesNothing)
{
    ASSERT_TRUE (store.setConfigValue ("ui_scale", "scale", "1.25"));
    const auto counter = ConfigStore::getConfigChangeCounter();
    const auto written = conf().loadFileAsString();

    // Remove the file behind the store's back: an unchanged set must not bring it back.
    ASSERT_TRUE (conf().deleteFile());
    // Reports success although the file is gone, because the wanted value is already the cached
    // one.
    EXPECT_TRUE (store.setConfigValue ("ui_scale", "scale", "1.25"));
    EXPECT_FALSE (conf().exists());
    EXPECT_EQ (ConfigStore::getConfigChangeCounter(), counter);

    // Puts the earlier content back, so that the changed value is the only difference when the
    // counter has to move.
    ASSERT_TRUE (conf().replaceWithText (written));
    EXPECT_TRUE (store.setConfigValue ("ui_scale", "scale", "1.5"));
    EXPECT_NE (ConfigStore::getConfigChangeCounter(), counter);
}

TEST_F (ConfigStoreTest, ChangesOfAnotherProcessArePickedUpAtTheNextWrite)
{
    ASSERT_TRUE (store.setConfigValue ("ui_scale", "scale", "1.0"));
    juce::String out;
    ASSERT_TRUE (store.getConfigValue ("ui_scale", "scale", {}, out));

    writeExternally ("<VantrellLabs><ui_scale scale=\"1.5\"/><refreshRate fps=\"50\"/>"
                     "<presets><preset _No_=\"1000\" _Name_=\"Mine\"/></presets></VantrellLabs>");

    // The cache is used as it is until the next write or step-list call.
    ASSERT_TRUE (store.getConfigValue ("ui_scale", "scale", {}, out));
    EXPECT_EQ (out, "1.0");

    // Writes an unrelated key. The store has to take up the outside document before adding to it;
    // saving its old cache would put scale back to 1.0 and lose refreshRate and presets.
    ASSERT_TRUE (store.setConfigValue ("current_version", "version", "1.2.3"));
    ASSERT_TRUE (store.getConfigValue ("refreshRate", "fps", {}, out));
    EXPECT_EQ (out, "50");

    auto root = readConf();
    EXPECT_EQ (root->getChildByName ("ui_scale")->getStringAttribute ("scale"), "1.5");
    EXPECT_EQ (root->getChildByName ("presets")->getChildByName ("preset")->getStringAttribute ("_Name_"), "Mine");
    EXPECT_EQ (root->getChildByName ("current_version")->getStringAttribute ("version"), "1.2.3");

    // A second store in the same process sees the same document.
    ConfigStore other;
    ASSERT_TRUE (other.getConfigValue ("current_version", "version", {}, out));
    EXPECT_EQ (out, "1.2.3");
}

TEST_F (ConfigStoreTest, DamagedFilesAreMovedAsideNeverOverwritten)
{
    const juce::String junk = juce::String::fromUTF8 ("\x01\x02\xc3\xbf<<<>>>\x7f");
    const juce::String cases[] = {
        "<VantrellLabs><ui_scale scale=\"1.5\"/><presets><preset _No_=\"10", // truncated
        "<Settings><ui_scale scale=\"1.5\"/></Settings>", // foreign root
        junk, // binary junk
        "", // empty file
    };

    for (auto& original : cases)
    {
        // Every case starts with no cache and an empty folder, so the single backup expected below
        // can only come from this case.
        ConfigStore::releaseCache();
        temp.dataFolder().deleteRecursively();
        ASSERT_TRUE (temp.dataFolder().createDirectory());
        writeExternally (original);

        juce::String out;
        EXPECT_FALSE (store.getConfigValue ("ui_scale", "scale", {}, out));

        // Step lists are not loaded from it; the built-in one stays.
        auto list = makeSmallManager();
        store.loadSnapList (*list, 0, ":::10.0", true);
        // Steps of 10 from -50 to 0 give six values, the built-in list's result.
        EXPECT_EQ (list->getParam (0).getSnapValues().size(), 6);

        // The first write is what moves the damaged file aside; it then starts a new document.
        EXPECT_TRUE (store.setConfigValue ("ui_scale", "scale", "1.25"));

        const auto saved = backups();
        ASSERT_EQ (saved.size(), 1);
        EXPECT_EQ (saved[0].loadFileAsString(), original);

        auto root = readConf();
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getTagName(), "VantrellLabs");
        // Nothing is salvaged, not even from the truncated text, where a scale of 1.5 is still
        // legible.
        EXPECT_EQ (childNames (*root), juce::StringArray ({ "ui_scale" }));
        ASSERT_TRUE (store.getConfigValue ("ui_scale", "scale", {}, out));
        EXPECT_EQ (out, "1.25");
    }
}

TEST_F (ConfigStoreTest, FailedWritesAreReportedAndDoNotMoveTheCounter)
{
    // A folder nothing can be written into.
    ParamList::setDataFolderOverride (juce::File ("/proc"));
    juce::String out;
    // Reading first gets any load of the document over with, so the counter taken next can only
    // move through the write.
    EXPECT_FALSE (store.getConfigValue ("ui_scale", "scale", {}, out));
    const auto counter = ConfigStore::getConfigChangeCounter();

    EXPECT_FALSE (store.setConfigValue ("ui_scale", "scale", "1.5"));
    EXPECT_EQ (ConfigStore::getConfigChangeCounter(), counter);
    // The refused value must not linger in the cache, where it would look saved.
    EXPECT_FALSE (store.getConfigValue ("ui_scale", "scale", {}, out));

    // A folder that cannot be made.
    const auto plainFile = temp.root.getChildFile ("plain.txt");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    // The parent is a plain file, so creating this folder must fail.
    ParamList::setDataFolderOverride (plainFile.getChildFile ("Vantrell Labs"));
    EXPECT_FALSE (store.setConfigValue ("ui_scale", "scale", "1.5"));
    EXPECT_EQ (ConfigStore::getConfigChangeCounter(), counter);

    // Names that cannot be XML names are refused.
    ParamList::setDataFolderOverride (temp.dataFolder());
    EXPECT_FALSE (store.setConfigValue ("bad section", "scale", "1"));
    EXPECT_FALSE (store.setConfigValue ("ui_scale", "", "1"));
    EXPECT_FALSE (conf().exists());
}

TEST_F (ConfigStoreTest, StepListsFromSectionSnap)
{
    writeExternally ("<VantrellLabs><snap gainParam=\":-50:0:10.0\" crestParam=\":0:0:-1\"/>"
                     "<presets><preset _No_=\"1\"/></presets></VantrellLabs>");

    auto list = makeSmallManager();
    store.loadSnapList (*list, 0, ":::1.0", true);
    // The stored step of 10 wins over the built-in step of 1.
    EXPECT_EQ (list->getParam (0).getSnapValues(), juce::Array<double> ({ -50.0, -40.0, -30.0, -20.0, -10.0, 0.0 }));

    // A stored list the parser refuses leaves the built-in one; useStored false ignores the store.
    store.loadSnapList (*list, 1, "1.0,2.0", true);
    // The built-in text names only 1 and 2; the ends -6 and 16 are added around them.
    EXPECT_EQ (list->getParam (1).getSnapValues(), juce::Array<double> ({ -6.0, 1.0, 2.0, 16.0 }));
    store.loadSnapList (*list, 0, ":::25.0", false);
    // Steps of 25 give -50, -25 and 0. The stored entry would have given six values.
    EXPECT_EQ (list->getParam (0).getSnapValues().size(), 3);
    store.loadSnapList (*list, 99, ":::1.0", true); // outside the list: ignored

    const auto counter = ConfigStore::getConfigChangeCounter();
    // Adds only the lists the section lacks. An existing entry is kept even when the parser
    // refuses it, as with crestParam.
    ASSERT_TRUE (store.saveSnapLists (*list));
    auto root = readConf();
    auto* snap = root->getChildByName ("snap");
    EXPECT_EQ (snap->getStringAttribute ("gainParam"), ":-50:0:10.0"); // the user's entry stays
    EXPECT_EQ (snap->getStringAttribute ("crestParam"), ":0:0:-1");
    EXPECT_EQ (snap->getStringAttribute ("freqParam"), list->getParam (3).getSnapListText());
    EXPECT_NE (root->getChildByName ("presets"), nullptr);

    // Nothing new to add: nothing written.
    const auto afterFirst = ConfigStore::getConfigChangeCounter();
    EXPECT_GT (afterFirst, counter);
    ASSERT_TRUE (store.saveSnapLists (*list));
    // The counter also moves when a document is loaded, so a step of one here does not mean the
    // file was written.
    EXPECT_EQ (ConfigStore::getConfigChangeCounter(), afterFirst + 1); // the load of the file just written
}

TEST_F (ConfigStoreTest, StoresInSeveralThreadsLoseNoWrite)
{
    // Each thread writes 25 different keys into a section of its own, 100 writes in all to the
    // same file.
    constexpr int numThreads = 4, numKeys = 25;
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back (
            [t]
            {
                // A separate store per thread, so the protection has to work across instances and
                // not just within one.
                ConfigStore own;
                for (int k = 0; k < numKeys; ++k)
                    own.setConfigValue ("section" + juce::String (t), "key" + juce::String (k), juce::String (k));
            });

    for (auto& th : threads)
        th.join();

    auto root = readConf();
    ASSERT_NE (root, nullptr);
    // A write based on an outdated document would drop entries another thread had just added,
    // leaving some section with fewer than 25.
    for (int t = 0; t < numThreads; ++t)
        EXPECT_EQ (root->getChildByName ("section" + juce::String (t))->getNumAttributes(), numKeys);
}
