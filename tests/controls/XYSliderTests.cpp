/*
 * Builds mouse events and hands them straight to an XYSlider's handlers, then checks the stored
 * values, setter calls, listener notifications and repaints. The handlers run synchronously, so
 * results are read on the next line without pumping messages. A press fixes the start point and
 * start values, and the drags after it are measured from there. Tests write the slider's public
 * fields directly to set a starting state without a setter call or a notification.
 */
#include "controls/WidgetTestSupport.h"
#include "controls/XYSlider.h"

#include <memory>

using widgettest::mouseAt;

namespace
{
/** Writes what it hears into a shared log, tagged with its name. */
struct LoggingListener : XYSlider::Listener
{
    LoggingListener (juce::String n, juce::StringArray& l) : name (std::move (n)), log (l) {}

    void xySliderValueChanged (XYSlider* s) override
    {
        log.add (name + ":changed " + juce::String (s->valueX, 3) + " " + juce::String (s->valueY, 3));
    }
    void xySliderDragStarted (XYSlider*) override { log.add (name + ":started"); }
    void xySliderDragEnded (XYSlider*) override { log.add (name + ":ended"); }

    juce::String name;
    // Held by reference so that several listeners write into one array and their relative order
    // shows; the array must outlive the listener.
    juce::StringArray& log;
};

/** Counts the setter calls. */
struct CountingSlider : XYSlider
{
    void setValueX (float x) override
    {
        ++setXCalls;
        XYSlider::setValueX (x);
    }
    void setValueY (float y) override
    {
        ++setYCalls;
        XYSlider::setValueY (y);
    }
    int setXCalls = 0, setYCalls = 0;
};

// Gives each test a fresh slider. The handlers are called directly, so a drag point may lie far
// outside the bounds, such as x 310 in the horizontal drag test.
class XYSliderTest : public guitest::GuiTest
{
protected:
    XYSliderTest() { slider.setBounds (0, 0, 100, 60); }

    void press (float x, float y, juce::ModifierKeys mods = widgettest::left)
    {
        slider.mouseDown (mouseAt (slider, x, y, mods));
    }
    void drag (float x, float y) { slider.mouseDrag (mouseAt (slider, x, y, widgettest::left)); }

    CountingSlider slider;
};
} // namespace

TEST_F (XYSliderTest, ConstructionDefaults)
{
    EXPECT_EQ (slider.dragPixelsPerUnit, 200);
    EXPECT_EQ (slider.valueX, 0.0);
    EXPECT_EQ (slider.valueY, 0.0);
    EXPECT_TRUE (slider.xEnabled);
    EXPECT_TRUE (slider.yEnabled);
    EXPECT_NE (slider.getCachedComponentImage(), nullptr) << "buffered to an image";
}

TEST_F (XYSliderTest, HorizontalDragIsMeasuredFromThePressPoint)
{
    struct Row
    {
        float dx;
        double expected;
    };
    // One drag: the steps follow each other without a new press. The stored
    // value went through setValueX, which takes a float.
    const Row rows[] = { { 100.0f, 0.8 },  { 300.0f, 1.0 }, { 50.0f, 0.55 },
                         { -100.0f, 0.0 }, { -60.0f, 0.0 }, { 0.0f, 0.3 } };

    slider.valueX = 0.3;
    press (10.0f, 10.0f);
    for (const auto& row : rows)
    {
        // The offset counts from the press, not from the previous step. With 200 pixels per unit,
        // 100 gives 0.3 + 0.5 = 0.8; 300 gives 1.8, held at 1.0; the next step, 50, gives 0.55
        // because the clamped value is not carried on.
        drag (10.0f + row.dx, 10.0f);
        EXPECT_NEAR (slider.valueX, row.expected, 1e-7) << "dx " << row.dx;
    }
}

TEST_F (XYSliderTest, UpwardDragIncreasesY)
{
    struct Row
    {
        float dy;
        double expected;
    };
    // Screen y grows downward, so the sign flips: -40 gives 0.5 + 40/200 = 0.7, and -150 gives
    // 1.25, held at 1.0.
    const Row rows[] = { { -40.0f, 0.7 }, { 40.0f, 0.3 }, { -150.0f, 1.0 }, { 150.0f, 0.0 } };

    for (const auto& row : rows)
    {
        // Put back before each press, because the press takes the current value as the start of
        // its drag.
        slider.valueY = 0.5;
        press (50.0f, 30.0f);
        drag (50.0f, 30.0f + row.dy);
        EXPECT_NEAR (slider.valueY, row.expected, 1e-7) << "dy " << row.dy;
    }
}

TEST_F (XYSliderTest, DisabledAxisFollowsNoDragButResets)
{
    slider.xEnabled = false;
    slider.valueX = 0.25;
    slider.defaultX = 0.6;
    slider.defaultY = 0.1;

    press (0.0f, 30.0f);
    drag (80.0f, 30.0f);
    EXPECT_EQ (slider.valueX, 0.25);
    EXPECT_EQ (slider.setXCalls, 0) << "setValueX is not called for a disabled axis";
    // One call although the pointer stayed at y 30: an enabled axis is set on a drag event whether
    // it moved or not.
    EXPECT_EQ (slider.setYCalls, 1);

    press (0.0f, 30.0f, widgettest::alt);
    EXPECT_NEAR (slider.valueX, 0.6, 1e-7) << "Alt-click";

    slider.valueX = 0.25;
    slider.mouseDoubleClick (mouseAt (slider, 0.0f, 30.0f, widgettest::left));
    EXPECT_NEAR (slider.valueX, 0.6, 1e-7) << "double-click";
    EXPECT_NEAR (slider.valueY, 0.1, 1e-7);
}

TEST_F (XYSliderTest, AltPressThenDragStartsFromTheDefaults)
{
    juce::StringArray log;
    LoggingListener a ("A", log);
    slider.addListener (&a);
    slider.valueX = 0.9;
    slider.valueY = 0.9;
    slider.defaultX = 0.5;
    slider.defaultY = 0.25;

    press (20.0f, 20.0f, widgettest::alt);
    drag (40.0f, 20.0f);
    slider.mouseUp (mouseAt (slider, 40.0f, 20.0f, widgettest::left));

    // The reset on the Alt press is reported before the drag start, and the drag counts from the
    // reset values: 0.5 + 20/200 = 0.600, not 0.9 + 0.1. Y did not move and keeps its default
    // 0.25.
    const juce::StringArray expected { "A:changed 0.500 0.250", "A:started", "A:changed 0.600 0.250", "A:ended" };
    EXPECT_EQ (log.joinIntoString (" | "), expected.joinIntoString (" | "));
}

TEST_F (XYSliderTest, DragWithoutMovementStillNotifies)
{
    juce::StringArray log;
    LoggingListener a ("A", log);
    slider.addListener (&a);
    slider.valueX = 0.4;

    press (30.0f, 30.0f);
    drag (30.0f, 30.0f);
    drag (30.0f, 30.0f);
    EXPECT_EQ (log.joinIntoString (" | "), "A:started | A:changed 0.400 0.000 | A:changed 0.400 0.000");
}

TEST_F (XYSliderTest, LastAddedListenerHearsFirstAndDuplicatesAreIgnored)
{
    juce::StringArray log;
    LoggingListener a ("A", log), b ("B", log);
    slider.addListener (&a);
    slider.addListener (&b);
    // A second add neither enters the listener twice nor moves it to the front: the log below
    // still has B before A.
    slider.addListener (&a);
    EXPECT_EQ (slider.listeners.size(), 2);

    press (0.0f, 0.0f);
    drag (0.0f, 0.0f);
    slider.mouseUp (mouseAt (slider, 0.0f, 0.0f, widgettest::left));
    slider.mouseDoubleClick (mouseAt (slider, 0.0f, 0.0f, widgettest::left));

    EXPECT_EQ (log.joinIntoString (" | "),
               "B:started | A:started | B:changed 0.000 0.000 | A:changed 0.000 0.000 | B:ended | A:ended"
               " | B:changed 0.000 0.000 | A:changed 0.000 0.000");
}

TEST_F (XYSliderTest, ListenerDeletingTheSliderStopsTheCallsSafely)
{
    struct Deleter : XYSlider::Listener
    {
        void xySliderValueChanged (XYSlider*) override { ++calls; }
        void xySliderDragStarted (XYSlider*) override
        {
            ++calls;
            // Destroys the slider while its own mouseDown is still on the stack, so after this
            // call neither the notification loop nor mouseDown may touch a member.
            owned.reset();
        }
        void xySliderDragEnded (XYSlider*) override { ++calls; }
        std::unique_ptr<XYSlider> owned;
        int calls = 0;
    };

    struct Counter : XYSlider::Listener
    {
        void xySliderValueChanged (XYSlider*) override { ++calls; }
        void xySliderDragStarted (XYSlider*) override { ++calls; }
        void xySliderDragEnded (XYSlider*) override { ++calls; }
        int calls = 0;
    };

    Counter first;
    Deleter deleter;
    deleter.owned = std::make_unique<XYSlider>();
    auto* s = deleter.owned.get();
    s->setBounds (0, 0, 50, 50);
    s->addListener (&first); // added first: would be called last
    s->addListener (&deleter); // added last: called first, deletes the slider

    s->mouseDown (mouseAt (*s, 5.0f, 5.0f, widgettest::alt));
    EXPECT_EQ (deleter.owned, nullptr);
    EXPECT_EQ (deleter.calls, 2) << "changed (Alt), then started, which deleted the slider";
    EXPECT_EQ (first.calls, 1) << "only the Alt change reached the first listener";
}

TEST_F (XYSliderTest, SettersStoreWithoutClampingAndRepaintTheWholeSlider)
{
    widgettest::RepaintProbe probe (slider);
    // Clamping belongs to the drag, not to the setters. 1.5 and -0.25 are exact in a float, so the
    // checks can compare for equality.
    slider.setValueX (1.5f);
    slider.setValueY (-0.25f);
    EXPECT_EQ (slider.valueX, 1.5);
    EXPECT_EQ (slider.valueY, -0.25);
    ASSERT_EQ (probe.areas.size(), 2u);
    EXPECT_EQ (probe.areas[0], slider.getLocalBounds());
    EXPECT_EQ (probe.areas[1], slider.getLocalBounds());
}

TEST_F (XYSliderTest, ReleaseWithoutHiddenPointerMovesNothing)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // With unbounded movement off, the release has no hidden pointer to bring back, so the
    // position must stay the same. The ended call is still sent, even without a press before it.
    ASSERT_FALSE (source.isUnboundedMouseMovementEnabled());
    const auto before = source.getScreenPosition();

    juce::StringArray log;
    LoggingListener a ("A", log);
    slider.addListener (&a);
    slider.mouseUp (mouseAt (slider, 10.0f, 10.0f, widgettest::left));

    EXPECT_EQ (source.getScreenPosition(), before);
    EXPECT_EQ (log.joinIntoString (" | "), "A:ended");
}
