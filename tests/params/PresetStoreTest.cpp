/*
 * Tests how a ParamManager keeps presets in an XML settings file: creating, overwriting, deleting,
 * reloading and reverting them, and coping with damaged content. Some tests drive the manager and
 * then parse the file it wrote, others write XML text first and check what the manager makes of
 * it. Records in memory are indexed by slot while the file carries its own "_No_" numbers, so many
 * expectations rest on the mapping between the two. Where instances share a file, each is a
 * separate manager, so what one knows of the other's presets comes through that file.
 */
#include "StateFixtures.h"
#include "params/ConfigStore.h"

#include <cmath>
#include <set>
#include <thread>

namespace
{
constexpr const char* fileName = "VNX Brevasto CE.conf";

struct PresetStoreTest : ::testing::Test
{
    // ConfigStore's cache is static and outlives a test, so it is dropped on both sides. Members
    // are built before this body runs, so the drop comes after the manager has been made.
    PresetStoreTest() { ConfigStore::releaseCache(); }
    ~PresetStoreTest() override { ConfigStore::releaseCache(); }

    juce::File conf() const { return temp.file (fileName); }

    void writeConf (const juce::String& text)
    {
        temp.dataFolder().createDirectory();
        // A failed ASSERT returns from this helper only, and the calling test carries on.
        ASSERT_TRUE (conf().replaceWithText (text));
    }

    // The pointers belong to root and dangle once that tree is freed, so fetch them again after
    // each new parse. Children are taken whatever their tag, and a file without a "presets"
    // element gives an empty list.
    std::vector<juce::XmlElement*> presetElements (juce::XmlElement& root)
    {
        std::vector<juce::XmlElement*> result;
        if (auto* presets = root.getChildByName ("presets"))
            for (auto* p : presets->getChildIterator())
                result.push_back (p);
        return result;
    }

    juce::Array<juce::File> backups() const
    {
        return temp.dataFolder().findChildFiles (juce::File::findFiles, false, "*.bak", juce::File::FollowSymlinks::no);
    }

    // Declared before the manager, so the folder exists first and is destroyed last.
    TempDataFolder temp;
    std::unique_ptr<ParamManager> m = makeSmallManager();
};
} // namespace

TEST_F (PresetStoreTest, ConstructedRecords)
{
    // Slots 0 to 17 are the built-in presets and 18 to 37 the twenty user slots, which is why slot
    // 18 is named "USER001" and slot 20 "USER003".
    EXPECT_EQ (m->getNumSlots(), 38);
    EXPECT_EQ (m->workingRecords[0].name, "Default");
    EXPECT_EQ (m->workingRecords[17].name, "PRST017");
    EXPECT_EQ (m->workingRecords[18].name, "USER001");
    EXPECT_EQ (m->workingRecords[37].name, "USER020");
    EXPECT_EQ (m->workingRecords[20].values[3], 1000.0);
    EXPECT_EQ (m->workingRecords[20].defaults[3], 1000.0);
    EXPECT_FALSE (m->workingRecords[20].modified);
    EXPECT_EQ (m->storedRecords[20].name, "USER003");
    EXPECT_TRUE (m->abStatesEqual());
    EXPECT_FALSE (m->isCurrentPresetModified());

    // Numbers in the file.
    const std::pair<int, int> slotsAndNumbers[] = { { 0, 1 }, { 17, 18 }, { 18, 1000 }, { 37, 1019 } };
    // Built-in slots map to slot + 1 and user slots to 1000 + (slot - 18), so slot 37 gives 1019.
    // The mapping must hold in both directions.
    for (auto [slot, number] : slotsAndNumbers)
    {
        EXPECT_EQ (m->presetNumberForSlot (slot), number);
        EXPECT_EQ (m->slotForPresetNumber (number), slot);
    }
    // 39 and 999 fall in the gap between the two number ranges, and the others lie below the first
    // or above the last number.
    for (int outside : { 0, -3, 39, 999, 1020, 5000 })
        EXPECT_EQ (m->slotForPresetNumber (outside), -1) << outside;
}

TEST_F (PresetStoreTest, CreateOverwriteRenameDeleteAndReloadInASecondInstance)
{
    m->getParam (0).setValue (true, -20.0);
    m->getParam (2).setValue (true, 4.0);
    // Creating takes the lowest free user slot, stores the live parameter values there and makes
    // it current.
    EXPECT_EQ (m->createUserPreset (fileName, "Loud"), 18);
    EXPECT_EQ (m->currentIndex, 18);
    EXPECT_TRUE (m->workingRecords[18].saved);
    EXPECT_FALSE (m->isCurrentPresetModified());

    m->getParam (0).setValue (true, -30.0);
    EXPECT_EQ (m->createUserPreset (fileName, "Quiet"), 19);

    // The first preset dropped nothing: it still holds its saved values.
    EXPECT_EQ (m->workingRecords[18].values[0], -20.0);

    // Overwrite the current one with a new value and a new name.
    m->getParam (3).setValue (true, 300.0);
    EXPECT_TRUE (m->isCurrentPresetModified());
    // The name is edited in the working record, and the save below writes it along with the
    // values.
    m->workingRecords[19].name = "Quieter";
    ASSERT_TRUE (m->saveCurrentPresetToFile (fileName));
    EXPECT_FALSE (m->isCurrentPresetModified());

    // A saved default state.
    m->makeCurrent (0);
    m->getParam (1).setValue (true, 10.0);
    ASSERT_TRUE (m->saveCurrentPresetToFile (fileName));

    auto root = juce::XmlDocument::parse (conf());
    auto elements = presetElements (*root);
    ASSERT_EQ (elements.size(), 3u);
    EXPECT_EQ (elements[0]->getIntAttribute ("_No_"), 1000);
    EXPECT_EQ (elements[1]->getIntAttribute ("_No_"), 1001);
    EXPECT_EQ (elements[1]->getStringAttribute ("_Name_"), "Quieter");
    EXPECT_EQ (elements[1]->getStringAttribute ("freqParam"), "300");
    // The default state was saved last, so its element comes third although its number is the
    // lowest: new elements are appended, not sorted.
    EXPECT_EQ (elements[2]->getIntAttribute ("_No_"), 1);
    EXPECT_NE (elements[0]->getChildByName ("logical"), nullptr);

    // A new instance loads names, values, saved marks and the default state, unmodified.
    auto second = makeSmallManager();
    // The count covers the two user presets and the saved default state.
    EXPECT_EQ (second->loadPresetsFromFile (fileName), 3);
    EXPECT_EQ (second->workingRecords[18].name, "Loud");
    EXPECT_TRUE (second->workingRecords[18].saved);
    EXPECT_EQ (second->workingRecords[18].values[0], -20.0);
    EXPECT_EQ (second->workingRecords[18].values[2], 4.0);
    EXPECT_EQ (second->workingRecords[19].name, "Quieter");
    EXPECT_FALSE (second->workingRecords[20].saved);
    EXPECT_TRUE (second->workingRecords[0].saved);
    // Slot 0 is current in a new instance, so loading also moves the live parameters to the saved
    // default state.
    EXPECT_EQ (second->getParam (1).getValue(), 10.0);
    EXPECT_TRUE (second->abStatesEqual());
    EXPECT_FALSE (second->isCurrentPresetModified());

    second->makeCurrent (19);
    // The record is applied explicitly after the switch, so live values and record agree before
    // the modified check.
    second->applyRecordToAllParameters (second->workingRecords[19]);
    EXPECT_FALSE (second->isCurrentPresetModified());
    second->workingRecords[19].name = "Renamed";
    EXPECT_TRUE (second->isCurrentPresetModified());

    // Delete it: the file marks it deleted, a reload gives the empty slot back.
    ASSERT_TRUE (second->deletePresetInFile (fileName, 19));
    // False means no preset was found for the slot, yet the slot is still reset: constructed name,
    // no saved mark, default values.
    EXPECT_FALSE (second->reloadCurrentPresetFromFile (fileName));
    EXPECT_EQ (second->workingRecords[19].name, "USER002");
    EXPECT_FALSE (second->workingRecords[19].saved);
    EXPECT_EQ (second->getParam (0).getValue(), 0.0);
    EXPECT_FALSE (second->isCurrentPresetModified());

    auto third = makeSmallManager();
    EXPECT_EQ (third->loadPresetsFromFile (fileName), 2);
    EXPECT_FALSE (third->workingRecords[19].saved);
    // Slot 18 still holds "Loud", so the deleted slot 19 is the first free one.
    EXPECT_EQ (third->findFreeUserPresetSlot (fileName), 19);

    // Saving the deleted slot again reuses its element.
    second->getParam (0).setValue (true, -5.0);
    ASSERT_TRUE (second->saveCurrentPresetToFile (fileName));
    // Assigning root frees the old tree, so elements has to be filled again before use.
    root = juce::XmlDocument::parse (conf());
    elements = presetElements (*root);
    ASSERT_EQ (elements.size(), 3u);
    // The fallback of -1 tells an attribute written as 0 from a missing one.
    EXPECT_EQ (elements[1]->getIntAttribute ("_Deleted_", -1), 0);
    EXPECT_EQ (elements[1]->getStringAttribute ("gainParam"), "-5.0");
}

TEST_F (PresetStoreTest, DuplicateNumbersAndDeletion)
{
    // " +1001xyz" reads as 1001: leading space and plus sign are accepted and the trailing letters
    // ignored. Numbers 0 and 5000 match no slot, and the "other" element must not count as a
    // preset.
    writeConf ("<VantrellLabs><ui_scale scale=\"1.5\"/><presets>"
               "<preset _No_=\"1000\" _Name_=\"A\" _Deleted_=\"1\" gainParam=\"-1.0\"/>"
               "<preset _No_=\"1000\" _Name_=\"B\" gainParam=\"-2.0\"/>"
               "<preset _No_=\"1000\" _Name_=\"C\" gainParam=\"-3.0\"/>"
               "<preset _No_=\" +1001xyz\" _Name_=\"D\" gainParam=\"-4.0\"/>"
               "<preset _No_=\"0\" _Name_=\"zero\"/><preset _No_=\"5000\" _Name_=\"far\"/>"
               "<other _No_=\"1002\"/>"
               "</presets></VantrellLabs>");

    // Reload reads the first one that is not deleted; "_No_" reads like atoi.
    m->makeCurrent (18);
    ASSERT_TRUE (m->reloadCurrentPresetFromFile (fileName));
    EXPECT_EQ (m->workingRecords[18].name, "B");
    EXPECT_EQ (m->getParam (0).getValue(), -2.0);
    // 1000 and 1001 are in use by elements not deleted, and 1002 appears only on the "other"
    // element, so slot 20 is free.
    EXPECT_EQ (m->findFreeUserPresetSlot (fileName), 20);

    // Deleting the number marks every element with it.
    ASSERT_TRUE (m->deletePresetInFile (fileName, 18));
    auto root = juce::XmlDocument::parse (conf());
    auto elements = presetElements (*root);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (elements[(size_t) i]->getBoolAttribute ("_Deleted_")) << i;
    // Element 3 has number 1001, so deleting 1000 must leave it alone.
    EXPECT_FALSE (elements[3]->hasAttribute ("_Deleted_"));
    EXPECT_NE (root->getChildByName ("ui_scale"), nullptr);

    EXPECT_FALSE (m->reloadCurrentPresetFromFile (fileName));
    EXPECT_EQ (m->findFreeUserPresetSlot (fileName), 18);

    // Saving reuses the first element, deleted or not.
    ASSERT_TRUE (m->saveCurrentPresetToFile (fileName));
    root = juce::XmlDocument::parse (conf());
    elements = presetElements (*root);
    EXPECT_FALSE (elements[0]->getBoolAttribute ("_Deleted_"));
    // The later duplicates stay deleted, so a reload, which takes the first element not deleted,
    // finds the one just saved.
    EXPECT_TRUE (elements[1]->getBoolAttribute ("_Deleted_"));
}

TEST_F (PresetStoreTest, FreeSlotSearch)
{
    EXPECT_EQ (m->findFreeUserPresetSlot (fileName), 18);

    juce::String all;
    // Numbers 1000 to 1019 occupy all twenty user slots, even without names or values.
    for (int n = 1000; n < 1020; ++n)
        all << "<preset _No_=\"" << n << "\"/>";

    writeConf ("<VantrellLabs><presets>" + all + "</presets></VantrellLabs>");
    EXPECT_EQ (m->findFreeUserPresetSlot (fileName), -1);
    EXPECT_EQ (m->createUserPreset (fileName, "none"), -1);
    // A create that finds no free slot must leave the current slot as it was.
    EXPECT_EQ (m->currentIndex, 0);

    // The quotes in the search text limit the change to one attribute. "yes" counts as deleted,
    // and number 1007 is slot 18 + 7 = 25.
    writeConf ("<VantrellLabs><presets>" + all.replace ("\"1007\"", "\"1007\" _Deleted_=\"yes\"")
               + "</presets></VantrellLabs>");
    EXPECT_EQ (m->findFreeUserPresetSlot (fileName), 25);
}

TEST_F (PresetStoreTest, TwoStoresCreatingAtOnceNeverShareASlot)
{
    constexpr int perThread = 6;
    auto a = makeSmallManager();
    auto b = makeSmallManager();
    std::vector<int> slotsA, slotsB;

    // Each thread has its own manager and result vector, so the test itself shares only the file.
    // Two times six creations fit in the twenty user slots.
    auto create = [] (ParamManager& store, std::vector<int>& slots, const char* prefix)
    {
        for (int i = 0; i < perThread; ++i)
            slots.push_back (store.createUserPreset (fileName, prefix + juce::String (i)));
    };

    std::thread ta (create, std::ref (*a), std::ref (slotsA), "a");
    std::thread tb (create, std::ref (*b), std::ref (slotsB), "b");
    ta.join();
    tb.join();

    std::set<int> all (slotsA.begin(), slotsA.end());
    all.insert (slotsB.begin(), slotsB.end());
    EXPECT_EQ (all.size(), (size_t) (2 * perThread));
    // One failed creation would add -1 as a distinct value and could pass the size check, so it is
    // ruled out separately.
    EXPECT_EQ (all.count (-1), 0u);

    auto root = juce::XmlDocument::parse (conf());
    std::set<int> numbers;
    // The returned slots could differ while one writer's elements were lost, so the numbers in the
    // file are counted too.
    for (auto* e : presetElements (*root))
        numbers.insert (e->getIntAttribute ("_No_"));
    EXPECT_EQ (numbers.size(), (size_t) (2 * perThread));
}

TEST_F (PresetStoreTest, DamagedSettingsFilesAreMovedAsideBeforeSaving)
{
    const juce::String cases[] = {
        "<VantrellLabs><presets><preset _No_=\"1000\" _Name_=\"Mine\"", // truncated
        "<Settings><presets/></Settings>", // foreign root
        juce::String::fromUTF8 ("\x01\xc3\xbf\x02 binary"), // junk
    };

    for (auto& original : cases)
    {
        // Wiping the folder removes the previous case's backup, so exactly one is expected each
        // time.
        temp.dataFolder().deleteRecursively();
        writeConf (original);

        auto store = makeSmallManager();
        EXPECT_EQ (store->loadPresetsFromFile (fileName), 0);
        EXPECT_FALSE (store->deletePresetInFile (fileName, 18));
        EXPECT_EQ (store->findFreeUserPresetSlot (fileName), 18);
        store->makeCurrent (18);
        EXPECT_FALSE (store->reloadCurrentPresetFromFile (fileName));
        // Loading, the refused delete, the slot search and the reload must all leave the damaged
        // text as it was. Only the save below may replace it.
        EXPECT_EQ (conf().loadFileAsString(), original);

        store->getParam (0).setValue (true, -9.0);
        ASSERT_TRUE (store->saveCurrentPresetToFile (fileName));

        const auto saved = backups();
        ASSERT_EQ (saved.size(), 1);
        EXPECT_EQ (saved[0].loadFileAsString(), original);

        auto root = juce::XmlDocument::parse (conf());
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getTagName(), "VantrellLabs");
        ASSERT_EQ (presetElements (*root).size(), 1u);
        EXPECT_EQ (presetElements (*root)[0]->getStringAttribute ("gainParam"), "-9.0");
    }
}

TEST_F (PresetStoreTest, FailedSaveIsNotMarkedSaved)
{
    // On Linux nothing can be created under /proc, so each write fails.
    ParamList::setDataFolderOverride (juce::File ("/proc"));
    m->makeCurrent (18);
    m->namesChanged = false;

    EXPECT_FALSE (m->saveCurrentPresetToFile (fileName));
    EXPECT_FALSE (m->workingRecords[18].saved);
    EXPECT_FALSE (m->namesChanged);

    const auto slot = m->createUserPreset (fileName, "Lost");
    // Creating still returns the slot when the write fails, so callers have to look at the saved
    // mark to learn whether the preset reached the file.
    ASSERT_EQ (slot, 18);
    EXPECT_FALSE (m->workingRecords[18].saved);
}

TEST_F (PresetStoreTest, DamagedPresetValuesLeaveValuesUnchanged)
{
    // As a number, 100000 digits far exceed the range of a double, and as a name they test length.
    const juce::String huge = juce::String::repeatedString ("7", 100000);
    writeConf ("<VantrellLabs><presets>"
               "<preset _No_=\"1\" _Name_=\"Default\" gainParam=\"nan\" crestParam=\"inf\" freqParam=\""
               + huge
               + "\">"
                 "<logical gainParam=\"nan\" crestParam=\"1e999\" typeParam=\"-nan\"/></preset>"
                 "<preset _No_=\"1000\" _Name_=\""
               + huge + "\" typeParam=\"" + juce::String::fromUTF8 ("\xc3\xbf\xc3\xbe")
               + "\"/>"
                 "</presets></VantrellLabs>");

    const double before[] = {
        m->getParam (0).getValue(), m->getParam (1).getValue(), m->getParam (2).getValue(), m->getParam (3).getValue()
    };

    // Unusable values do not reject a preset: both still count as loaded.
    EXPECT_EQ (m->loadPresetsFromFile (fileName), 2);

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (m->getParam (i).getValue(), before[i]) << i;
        EXPECT_TRUE (std::isfinite (m->workingRecords[0].values[(size_t) i]));
        EXPECT_TRUE (std::isfinite (m->workingRecords[18].values[(size_t) i]));
    }

    EXPECT_EQ (m->workingRecords[18].name.length(), huge.length());
}

TEST_F (PresetStoreTest, RestoreConstructedStateAndABStates)
{
    writeConf (
        "<VantrellLabs><presets><preset _No_=\"1000\" _Name_=\"Mine\" gainParam=\"-7.0\"/></presets></VantrellLabs>");
    ASSERT_EQ (m->loadPresetsFromFile (fileName), 1);

    m->makeCurrent (18);
    m->applyRecordToAllParameters (m->workingRecords[18]);
    m->workingRecords[18].name = "Edited";
    m->abLinked = false;
    m->bActive = true;
    EXPECT_FALSE (m->abStatesEqual());

    m->restoreConstructedState();
    EXPECT_EQ (m->currentIndex, 0);
    EXPECT_TRUE (m->abLinked);
    EXPECT_FALSE (m->bActive);
    // The name goes back to the one loaded from the file, not to the constructed "USER001", and
    // the saved mark stays.
    EXPECT_EQ (m->workingRecords[18].name, "Mine");
    EXPECT_TRUE (m->workingRecords[18].saved);
    EXPECT_EQ (m->getParam (0).getValue(), 0.0);
    EXPECT_TRUE (m->abStatesEqual());
}

TEST_F (PresetStoreTest, RevertKeepsFactoryMarksAndClearsUserOnes)
{
    m->makeCurrent (5);
    m->workingRecords[5].saved = true;
    m->getParam (0).setValue (true, -40.0);
    m->workingRecords[5].name = "Renamed";
    EXPECT_TRUE (m->isCurrentPresetModified());
    // Cleared first, so the check after the revert shows that the revert itself set it.
    m->namesChanged = false;

    m->revertToStoredPreset();
    EXPECT_EQ (m->workingRecords[5].name, "PRST005");
    EXPECT_TRUE (m->namesChanged);
    EXPECT_EQ (m->getParam (0).getValue(), 0.0);
    EXPECT_FALSE (m->isCurrentPresetModified());
}

TEST_F (PresetStoreTest, PresetWritesAndSettingsWritesKeepEachOther)
{
    // Both write the same file within the same instant: neither may drop the other's part.
    ConfigStore config (fileName);

    // Settings and preset writes alternate on one file. After the last round the scale is 1.2, the
    // fps value 32, and slots 18 to 20 have one element each.
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE (config.setConfigValue ("ui_scale", "scale", "1." + juce::String (round)));
        m->makeCurrent (18 + round);
        ASSERT_TRUE (m->saveCurrentPresetToFile (fileName));
        ASSERT_TRUE (config.setConfigValue ("refreshRate", "fps", juce::String (30 + round)));
    }

    auto root = juce::XmlDocument::parse (conf());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (presetElements (*root).size(), 3u);
    EXPECT_EQ (root->getChildByName ("ui_scale")->getStringAttribute ("scale"), "1.2");
    EXPECT_EQ (root->getChildByName ("refreshRate")->getStringAttribute ("fps"), "32");
}
