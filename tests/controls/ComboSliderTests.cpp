/*
 * Checks a combo box that can also be stepped by a vertical drag, the mouse wheel and Alt-click.
 * The fixture builds five items and hands made-up mouse events straight to the box's handlers. The
 * selection changes at once and is read directly, while change callbacks arrive later, so the
 * message loop has to run before their count is read. Requests for the list are counted instead of
 * shown.
 */
#include "controls/ComboSlider.h"
#include "controls/WidgetTestSupport.h"

using widgettest::mouseAt;

namespace
{
/** Counts the lists it would open instead of opening them. */
struct CountingComboSlider : ComboSlider
{
    void showPopup() override
    {
        ++popups;
        hidePopup(); // as if the list had been closed again
    }
    int popups = 0;
};

// Counts delivered callbacks, so several selection changes that share one asynchronous update
// count once.
struct ChangeCounter : juce::ComboBox::Listener
{
    void comboBoxChanged (juce::ComboBox*) override { ++changes; }
    int changes = 0;
};

class ComboSliderTest : public guitest::GuiTest
{
protected:
    ComboSliderTest()
    {
        // The ids 10 to 14 differ from the indexes 0 to 4, so mixing the two up fails a test:
        // index 1 has id 11.
        for (int i = 0; i < 5; ++i)
            box.addItem ("item " + juce::String (i), 10 + i);
        box.setBounds (0, 0, 120, 24);
        box.addListener (&counter);
        select (0);
    }

    // The counter is declared after the box and so destroyed before it; without this the box would
    // hold a dangling listener.
    ~ComboSliderTest() override { box.removeListener (&counter); }

    void select (int index)
    {
        // Selects silently, then runs the loop to flush notifications left by earlier steps. The
        // count is zeroed last, or those late callbacks would be charged to the next check.
        box.setSelectedId (box.getItemId (index), juce::dontSendNotification);
        widgettest::runMessageLoop (5);
        counter.changes = 0;
    }

    void press (float y, juce::ModifierKeys mods = widgettest::left) { box.mouseDown (mouseAt (box, 20.0f, y, mods)); }
    void drag (float y) { box.mouseDrag (mouseAt (box, 20.0f, y, widgettest::left)); }
    void release (float y) { box.mouseUp (mouseAt (box, 20.0f, y, widgettest::left)); }

    // Reads and clears the count, so a second call reports just what came after the first.
    int changesAfterLoop()
    {
        widgettest::runMessageLoop();
        const int n = counter.changes;
        counter.changes = 0;
        return n;
    }

    // Needs a first child in the box, because the pointer is dereferenced unchecked.
    juce::MouseEvent wheelEventFromLabel()
    {
        return widgettest::passedUp (*box.getChildComponent (0), box, { 20.0f, 10.0f });
    }

    CountingComboSlider box;
    ChangeCounter counter;
};
} // namespace

TEST_F (ComboSliderTest, DragStepsOneItemPerEvent)
{
    press (10.0f);
    drag (130.0f); // 120 pixels in one event
    EXPECT_EQ (box.getSelectedItemIndex(), 1) << "one step however far";
    EXPECT_EQ (box.getSelectedId(), 11);
    EXPECT_TRUE (box.dragged);
    // The start moves to the pointer, not by one threshold, so the next step is measured from 130:
    // 180 is 50 away and does nothing, 181 is 51 away and steps.
    EXPECT_EQ (box.dragStart.y, 130);

    drag (180.0f); // 50 more: not yet
    EXPECT_EQ (box.getSelectedItemIndex(), 1);
    drag (181.0f); // 51 from the new start
    EXPECT_EQ (box.getSelectedItemIndex(), 2);

    drag (181.0f - 51.0f);
    EXPECT_EQ (box.getSelectedItemIndex(), 1) << "up is the previous item";

    EXPECT_EQ (counter.changes, 0) << "notified asynchronously";
    EXPECT_EQ (changesAfterLoop(), 1) << "the async updates fold into one";

    release (130.0f);
    widgettest::runMessageLoop();
    EXPECT_EQ (box.popups, 0) << "a drag opens no list";
}

TEST_F (ComboSliderTest, DragAtTheEndsChangesNothing)
{
    struct Row
    {
        int start;
        float dy;
    };
    // The first four rows pass the threshold with no item left in that direction; the last two
    // have neighbours but stop at exactly 50 pixels.
    const Row rows[] = { { 0, -60.0f }, { 0, -200.0f }, { 4, 60.0f }, { 4, 51.0f }, { 2, 50.0f }, { 2, -50.0f } };

    for (const auto& row : rows)
    {
        select (row.start);
        press (100.0f);
        drag (100.0f + row.dy);
        EXPECT_EQ (box.getSelectedItemIndex(), row.start) << row.start << " " << row.dy;
        // A refused step does not count as a drag, even after 200 pixels.
        EXPECT_FALSE (box.dragged);
        EXPECT_EQ (changesAfterLoop(), 0);
    }

    // No item selected: down selects the first, up does nothing.
    box.setSelectedId (0, juce::dontSendNotification);
    press (100.0f);
    drag (40.0f);
    EXPECT_EQ (box.getSelectedItemIndex(), -1);
    press (100.0f);
    drag (160.0f);
    EXPECT_EQ (box.getSelectedItemIndex(), 0);
}

TEST_F (ComboSliderTest, ClickOpensTheListOnRelease)
{
    press (10.0f);
    widgettest::runMessageLoop();
    EXPECT_EQ (box.popups, 0) << "not on press";

    release (10.0f);
    widgettest::runMessageLoop();
    EXPECT_EQ (box.popups, 1);
    EXPECT_TRUE (box.popupShown);

    // The next press went to the open list, which closed; its release only clears the flag.
    release (10.0f);
    widgettest::runMessageLoop();
    EXPECT_EQ (box.popups, 1);
    EXPECT_FALSE (box.popupShown);
}

TEST_F (ComboSliderTest, AltClickSelectsTheDefaultAndOpensNoList)
{
    select (3);
    press (10.0f, widgettest::alt);
    EXPECT_EQ (box.getSelectedItemIndex(), 0);
    // The reset happens on the press, and this flag lasts until the release so that the release
    // opens no list.
    EXPECT_TRUE (box.altResetDone);
    release (10.0f);
    EXPECT_FALSE (box.altResetDone);
    widgettest::runMessageLoop();
    EXPECT_EQ (box.popups, 0);
    // The loop run above has already delivered the callback; the counter held it until now.
    EXPECT_EQ (changesAfterLoop(), 1);

    // An index, not an id: 2 selects the item with id 12.
    box.defaultIndex = 2;
    press (10.0f, widgettest::alt);
    EXPECT_EQ (box.getSelectedItemIndex(), 2);
}

TEST_F (ComboSliderTest, DisabledBoxIgnoresDragWheelAndAltClick)
{
    select (2);
    box.setEnabled (false);

    press (10.0f, widgettest::alt);
    EXPECT_EQ (box.getSelectedItemIndex(), 2) << "Alt-click";
    EXPECT_FALSE (box.altResetDone);

    press (10.0f);
    // 90 pixels down would step an enabled box to index 3.
    drag (100.0f);
    EXPECT_EQ (box.getSelectedItemIndex(), 2) << "drag";

    box.mouseWheelMove (wheelEventFromLabel(), guitest::wheel (-0.2f));
    EXPECT_EQ (box.getSelectedItemIndex(), 2) << "wheel";

    release (10.0f);
    widgettest::runMessageLoop();
    EXPECT_EQ (box.popups, 0) << "the framework opens no list for a disabled box";
    EXPECT_EQ (changesAfterLoop(), 0);
}

TEST_F (ComboSliderTest, WheelStepsOnlyFromAChildAndNotFromATrackpad)
{
    select (1);

    struct Row
    {
        const char* name;
        float deltaY;
        bool reversed, smooth, fromChild;
        int expected;
    };
    // The rows share one box, so each expected index builds on the row before, starting from 1.
    // Adding or moving a row shifts those after it.
    const Row rows[] = {
        { "notch up", 0.2f, false, false, true, 0 },
        { "notch up at the first", 0.2f, false, false, true, 0 },
        { "notch down", -0.2f, false, false, true, 1 },
        { "reversed up is down", 0.2f, true, false, true, 2 },
        { "trackpad", -0.2f, false, true, true, 2 },
        { "over the box itself", -0.2f, false, false, false, 2 },
        { "no vertical movement", 0.0f, false, false, true, 2 },
        { "down", -0.2f, false, false, true, 3 },
        { "down", -0.2f, false, false, true, 4 },
        { "down at the last", -0.2f, false, false, true, 4 },
    };

    for (const auto& row : rows)
    {
        const auto e = row.fromChild ? wheelEventFromLabel() : mouseAt (box, 110.0f, 10.0f);
        // The helper takes smooth before reversed, the opposite of their order in Row.
        box.mouseWheelMove (e, guitest::wheel (row.deltaY, row.smooth, row.reversed));
        EXPECT_EQ (box.getSelectedItemIndex(), row.expected) << row.name;
    }
}

TEST_F (ComboSliderTest, MouseExitClearsTheOpenFlag)
{
    // Sets the flag by hand. If leaving the box did not clear it, the next click's release would
    // just clear it and open no list.
    box.popupShown = true;
    box.mouseExit (mouseAt (box, 200.0f, 10.0f));
    EXPECT_FALSE (box.popupShown);
}

TEST_F (ComboSliderTest, DoubleClickDoesNothing)
{
    // Index 2 is not the default 0, so a reset on double-click would show.
    select (2);
    box.mouseDoubleClick (mouseAt (box, 20.0f, 10.0f, widgettest::left));
    widgettest::runMessageLoop();
    EXPECT_EQ (box.getSelectedItemIndex(), 2);
    EXPECT_EQ (box.popups, 0);
}
