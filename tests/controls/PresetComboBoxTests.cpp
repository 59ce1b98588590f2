/*
 * These tests check which items a PresetComboBox puts into its menu for a set of flags, what a
 * mouse press opens, and how a scale reaches the menu's look. The menu tests read the built
 * juce::PopupMenu into plain records, so nothing has to be shown. The click test replaces both
 * opening methods with counters and runs the message loop before it reads them. Where a test has a
 * table, each row gets a new box, so no flag or count carries over to the next row.
 */
#include "platform/GuiTestSupport.h"
#include "controls/PresetComboBox.h"

namespace
{
// Overriding both openers keeps a press from putting up a window and leaves a count of what it
// would have opened.
struct TestBox : PresetComboBox
{
    void showPresetMenu (juce::PopupMenu menu) override
    {
        ++menusShown;
        lastMenu = std::move (menu);
    }
    void showPopup() override { ++listsShown; }

    int menusShown = 0;
    int listsShown = 0;
    juce::PopupMenu lastMenu;
};

struct Item
{
    int id;
    bool enabled;
    juce::String text;
};

std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // The tick check sits in the reader, so each menu read by a test is also checked for
        // ticked items.
        EXPECT_FALSE (item.isTicked);
        // JUCE reserves item ID 0 for "nothing chosen", so 0 can mark a separator without clashing
        // with a real item.
        items.push_back ({ item.isSeparator ? 0 : item.itemID, item.isEnabled, item.text });
    }
    return items;
}

std::vector<int> idsOf (const std::vector<Item>& items)
{
    std::vector<int> ids;
    for (const auto& i : items)
        ids.push_back (i.id);
    return ids;
}

class PresetComboBoxTest : public guitest::GuiTest
{
};

constexpr auto leftButton = juce::ModifierKeys::leftButtonModifier;
} // namespace

TEST_F (PresetComboBoxTest, MenuItemsFollowTheFlags)
{
    struct Row
    {
        const char* name;
        bool modified, userStored, slotsExist, defaultStored;
        std::vector<int> ids; // 0 = separator
        std::vector<int> enabled;
    };

    // The second row leaves out 1, 3, 4 and 9 from the enabled IDs; the third row sets the other
    // three flags and gets them back. The items and their order depend on slotsExist alone in
    // these rows.
    const Row rows[] = {
        { "no user slots: reset only", true, true, false, true, { 1 }, { 1 } },
        { "nothing changed: reset, overwrite, delete and revert disabled",
          false,
          false,
          true,
          false,
          { 1, 0, 2, 3, 4, 0, 8, 9, 0, 5, 6, 7 },
          { 2, 8, 5, 6, 7 } },
        { "all flags", true, true, true, true, { 1, 0, 2, 3, 4, 0, 8, 9, 0, 5, 6, 7 }, { 1, 2, 3, 4, 8, 9, 5, 6, 7 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        PresetComboBox box;
        box.presetModified = row.modified;
        box.userPresetStored = row.userStored;
        box.userPresetSlotsExist = row.slotsExist;
        box.defaultPresetStored = row.defaultStored;

        const auto items = itemsOf (box.buildPresetMenu());
        EXPECT_EQ (idsOf (items), row.ids);

        std::vector<int> enabled;
        // Separators are skipped here, since whether they are enabled means nothing to the user.
        for (const auto& i : items)
            if (i.id != 0 && i.enabled)
                enabled.push_back (i.id);
        EXPECT_EQ (enabled, row.enabled);
    }
}

TEST_F (PresetComboBoxTest, MenuTexts)
{
    PresetComboBox box;
    // Without user slots the menu holds only the reset item, and the other lookups below would
    // yield empty strings.
    box.userPresetSlotsExist = true;
    std::map<int, juce::String> texts;
    for (const auto& i : itemsOf (box.buildPresetMenu()))
        texts[i.id] = i.text;

    EXPECT_EQ (texts[1], "Reset to Original State");
    EXPECT_EQ (texts[2], "Save As New Global User Preset...");
    EXPECT_EQ (texts[3], "Overwrite/Rename Selected User Preset...");
    EXPECT_EQ (texts[4], "Delete Selected User Preset");
    EXPECT_EQ (texts[8], "Save As Default State");
    EXPECT_EQ (texts[9], "Revert Default State To Factory Setting");
#if JUCE_MAC
    EXPECT_EQ (texts[5], "Copy State (Cmd+C)");
    EXPECT_EQ (texts[6], "Paste State (Cmd+V)");
#else
    EXPECT_EQ (texts[5], "Copy State (Ctrl+C)");
    EXPECT_EQ (texts[6], "Paste State (Ctrl+V)");
#endif
    EXPECT_EQ (texts[7], "Share State...");
}

TEST_F (PresetComboBoxTest, ClicksOpenListOrMenu)
{
    struct Row
    {
        const char* name;
        juce::ModifierKeys mods;
        bool parentEnabled;
        int menus, lists;
    };

    const Row rows[] = {
        { "plain click opens the preset list", juce::ModifierKeys (leftButton), true, 0, 1 },
        { "right click opens the menu", juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), true, 1, 0 },
        { "Ctrl click opens the menu only",
          juce::ModifierKeys (leftButton | juce::ModifierKeys::ctrlModifier),
          true,
          1,
          0 },
        { "disabled parent: no menu", juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), false, 0, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The parent is declared first, so the box is destroyed first and takes itself out of a
        // parent that still exists.
        juce::Component parent;
        TestBox box;
        parent.addAndMakeVisible (box);
        box.setBounds (0, 0, 200, 24);
        box.addItem ("Default", 1);
        // A JUCE component counts as disabled when its parent is, so the box's own enabled flag
        // stays untouched here.
        parent.setEnabled (row.parentEnabled);

        const juce::Point<float> at (50.0f, 12.0f);
        box.mouseDown (guitest::mouseEvent (box, at, row.mods, at));
        // The wait also runs for rows that expect no list, so a list that opens late is still
        // counted.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // the list opens asynchronously
        EXPECT_EQ (box.menusShown, row.menus);
        EXPECT_EQ (box.listsShown, row.lists);
        if (row.menus > 0)
        {
            EXPECT_EQ (box.lastMenu.getNumItems(), 1) << "no user slots: reset only";
        }
    }
}

TEST_F (PresetComboBoxTest, ScaleReachesTheMenuLookOnLayout)
{
    struct ScaledLook : juce::LookAndFeel_V4
    {
        float scale = 1.0f;
    };

    struct CountingBox : PresetComboBoxWithLook<ScaledLook>
    {
        void resized() override
        {
            PresetComboBox::resized();
            ++layouts;
        }
        int layouts = 0;
    } box;

    // The box has no bounds set, so the one layout comes from setScale() itself; the repeated
    // value must not cause a second.
    box.setScale (1.25f);
    box.setScale (1.25f);
    EXPECT_EQ (box.layouts, 1);
    EXPECT_EQ (box.menuLookAndFeel.scale, 1.25f);
}
