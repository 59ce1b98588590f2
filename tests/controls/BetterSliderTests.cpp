/*
 * Drives BetterSlider with synthetic mouse and wheel events and compares the resulting value,
 * range and texts with the attached Parameter. Slider values are normalised positions, so 25 on
 * the percent parameter reads as 0.25. A parameter is created before the slider it is attached to
 * and so outlives it. Settings such as fineStep and snapByDefault are overridden after
 * attachParameter, which sets fineStep itself. Where events are recorded, any start value is set
 * before the Recorder exists, so the recording holds the gesture alone.
 */
#include "controls/BetterSlider.h"
#include "platform/GuiTestSupport.h"
#include "params/Parameter.h"
#include "params/ValueLaws.h"
#include "params/ConfigStore.h"
#include "params/ParamList.h"
#include "processor/ParameterTable.h"
#include "processor/VantrellLabsBrevastoCEAudioProcessor.h"

#include <algorithm>
#include <limits>

namespace
{
using guitest::mouseEvent;
using guitest::wheel;
using Index = ParameterTable::Index;

/** Every value listeners see, with drag starts and ends in order. */
struct Recorder : juce::Slider::Listener
{
    // Must be declared after the slider it watches: locals go in reverse order, so the destructor
    // still has a live slider to unregister from.
    explicit Recorder (juce::Slider& s) : slider (s) { slider.addListener (this); }
    ~Recorder() override { slider.removeListener (this); }

    void sliderValueChanged (juce::Slider* s) override
    {
        values.push_back (s->getValue());
        events.push_back ("value");
    }
    void sliderDragStarted (juce::Slider*) override { events.push_back ("start"); }
    void sliderDragEnded (juce::Slider*) override { events.push_back ("end"); }

    juce::Slider& slider;
    std::vector<double> values;
    std::vector<std::string> events;
};

/** A 0..100 % linear parameter (normalised = value / 100) with exactly the given snap values. */
struct PercentParameter : Parameter
{
    explicit PercentParameter (std::initializer_list<double> snaps)
        : Parameter ("testParam", "Test", "%", 1, "", 0, 0.0, 100.0, 50.0)
    {
        // Drops whatever the base constructor put in, so the list is empty when no values are
        // given. The order and any duplicates of the arguments are kept; the snap wheel test
        // depends on that.
        snapValues.clear();
        for (auto v : snaps)
            snapValues.add (v);
    }
};

std::unique_ptr<Parameter> percentParameter (const char* snapList)
{
    // Only null or not null counts here. The text itself is not parsed, and any list that is
    // present gives the stops 25 and 50.
    if (snapList == nullptr)
        return std::make_unique<PercentParameter> (std::initializer_list<double> {});
    return std::make_unique<PercentParameter> (std::initializer_list<double> { 25.0, 50.0 });
}

class BetterSliderTest : public guitest::GuiTest
{
protected:
    std::unique_ptr<ParamManager> params = ParameterTable::createParameterList();
    Parameter& param (Index i) { return params->getParam (i); }
};

constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;
constexpr auto left = juce::ModifierKeys::leftButtonModifier;
} // namespace

//==============================================================================
TEST_F (BetterSliderTest, AttachTakesRangeStepsResetAndTextsFromTheParameter)
{
    {
        SCOPED_TRACE ("Boolean: two states");
        BetterSlider s;
        s.attachParameter (&param (ParameterTable::yingParam), ParameterTable::yingParam);
        EXPECT_EQ (s.parameterIndex, (int) ParameterTable::yingParam);
        EXPECT_DOUBLE_EQ (s.getInterval(), 1.0);
        s.setValue (0.4);
        EXPECT_DOUBLE_EQ (s.getValue(), 0.0);
        s.setValue (0.6);
        EXPECT_DOUBLE_EQ (s.getValue(), 1.0);
    }
    {
        SCOPED_TRACE ("stepped parameters keep the box's editability");
        BetterSlider s;
        s.setTextBoxIsEditable (false);
        s.attachParameter (&param (ParameterTable::yingParam), ParameterTable::yingParam);
        EXPECT_FALSE (s.isTextBoxEditable());
    }
    {
        SCOPED_TRACE ("six channel modes");
        BetterSlider s;
        s.attachParameter (&param (ParameterTable::modeParam), ParameterTable::modeParam);
        // Six states leave five gaps over 0..1, so the interval is 1 / 5 = 0.2 and position 0.2 is
        // the second mode.
        EXPECT_NEAR (s.getInterval(), 0.2, 1e-12);
        EXPECT_EQ (s.getTextFromValue (0.2), "Stereo");
    }
    {
        SCOPED_TRACE ("inverted threshold: ends and reset swapped");
        auto& threshold = param (ParameterTable::thresholdParam);
        BetterSlider s;
        s.attachParameter (&threshold, ParameterTable::thresholdParam);
        // An inverted parameter puts its largest real value at the smallest position, so the
        // slider's minimum comes from the limited maximum and the other way round. Taken
        // unswapped, the range would run backwards.
        EXPECT_FLOAT_EQ ((float) s.getMinimum(), threshold.toNormalised (threshold.getLimitedMaximum()));
        EXPECT_FLOAT_EQ ((float) s.getMaximum(), threshold.toNormalised (threshold.getLimitedMinimum()));
        EXPECT_LT (s.getMinimum(), s.getMaximum());
        EXPECT_FLOAT_EQ ((float) s.getDoubleClickReturnValue(), threshold.toNormalised (threshold.getResetValue()));
        EXPECT_FLOAT_EQ ((float) s.getValue(), threshold.getNormalised());
    }
    {
        SCOPED_TRACE ("narrower limited range");
        auto p = percentParameter (nullptr);
        // Limits in real units become positions by value / 100: 20 gives 0.2, 80 gives 0.8 and the
        // reset value 40 gives 0.4. The ruler has to follow the same limited range as the slider.
        p->setLimitedRange (20.0, 80.0, 40.0, 1);
        BetterSlider s;
        s.attachParameter (p.get(), 7);
        EXPECT_NEAR (s.getMinimum(), 0.2, 1e-6);
        EXPECT_NEAR (s.getMaximum(), 0.8, 1e-6);
        EXPECT_NEAR (s.ruler.rangeStart, 0.2f, 1e-6f);
        EXPECT_NEAR (s.ruler.rangeEnd, 0.8f, 1e-6f);
        EXPECT_NEAR (s.getDoubleClickReturnValue(), 0.4, 1e-6);
    }
    {
        SCOPED_TRACE ("continuous: editable value box, unparsable text keeps the value");
        auto p = percentParameter (nullptr);
        BetterSlider s;
        s.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 20);
        s.attachParameter (p.get(), 3);
        EXPECT_TRUE (s.isTextBoxEditable());
        EXPECT_DOUBLE_EQ (s.getInterval(), 0.0);
        EXPECT_NEAR (s.fineStep, p->getNiceInterval (true), 1e-9);

        s.setValue (0.3);
        EXPECT_NEAR (s.getValueFromText ("70 %"), 0.7, 1e-6);
        EXPECT_DOUBLE_EQ (s.getValueFromText ("loud"), 0.3);
        EXPECT_EQ (s.getTextFromValue (0.25), p->getTextWithUnitForNormalised (0.25f));
    }
}

TEST_F (BetterSliderTest, UnattachedSliderShowsTwoDecimals)
{
    BetterSlider s;
    EXPECT_EQ (s.getTextFromValue (0.126), "0.13");
    EXPECT_DOUBLE_EQ (s.getValueFromText ("0.9"), s.getValue());
}

//==============================================================================
TEST_F (BetterSliderTest, DraggingSnapsWithTheModifierUnlessSnappingIsTheDefault)
{
    struct Row
    {
        const char* name;
        const char* snaps;
        bool snapByDefault;
        juce::ModifierKeys mods;
        bool expectSnapped;
    };

    // Ctrl flips the default: a left drag over a snap list snaps when exactly one of Ctrl and
    // snapByDefault holds. The right button snaps without Ctrl, and an empty snap list leaves the
    // drag continuous even with Ctrl.
    const Row rows[] = {
        { "Ctrl-drag snaps", "25,50", false, juce::ModifierKeys (left | ctrl), true },
        { "plain drag is continuous", "25,50", false, juce::ModifierKeys (left), false },
        { "snap by default: plain drag snaps", "25,50", true, juce::ModifierKeys (left), true },
        { "snap by default: Ctrl-drag is continuous", "25,50", true, juce::ModifierKeys (left | ctrl), false },
        { "right-button drag snaps",
          "25,50",
          false,
          juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
          true },
        { "no snap list: Ctrl-drag is continuous", nullptr, false, juce::ModifierKeys (left | ctrl), false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto p = percentParameter (row.snaps);
        ASSERT_EQ (p->getSnapValues().isEmpty(), row.snaps == nullptr);

        BetterSlider s;
        s.setSliderStyle (juce::Slider::LinearHorizontal);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s.setBounds (0, 0, 240, 30);
        s.setVelocityModeParameters (1.0, 1, 0.0, false); // Ctrl must not switch to velocity dragging here
        s.attachParameter (p.get(), 0);
        s.snapByDefault = row.snapByDefault;
        Recorder rec (s);

        const juce::Point<float> down (5.0f, 15.0f);
        s.mouseDown (mouseEvent (s, down, row.mods, down));
        // Steps of 7 pixels from 5 to 229 make 33 drag events across the bar, enough to tell a
        // continuous drag, with many distinct values, from a snapped one that repeats a few.
        for (float x = 5.0f; x <= 235.0f; x += 7.0f)
            s.mouseDrag (mouseEvent (s, { x, 15.0f }, row.mods, down, 1, true));
        s.mouseUp (mouseEvent (s, { 235.0f, 15.0f }, row.mods, down, 1, true));
        EXPECT_FALSE (s.mouseIsDown);

        // Without this a slider that never moved would pass the loop below, which checks only the
        // values that were recorded.
        ASSERT_GT (rec.values.size(), 3u);
        std::set<double> distinct (rec.values.begin(), rec.values.end());
        if (row.expectSnapped)
        {
            for (auto v : distinct)
                EXPECT_TRUE (v == 0.0 || std::abs (v - 0.25) < 1e-6 || std::abs (v - 0.5) < 1e-6 || v == 1.0) << v;
            EXPECT_GE (distinct.size(), 3u);
        }
        else
        {
            EXPECT_GT (distinct.size(), 10u);
        }
    }
}

TEST_F (BetterSliderTest, WheelSteps)
{
    struct Row
    {
        const char* name;
        const char* snaps; // null: continuous without snap list
        int steps; // > 0: a stepped parameter with that many states
        double from;
        juce::MouseWheelDetails wheelDetails;
        juce::ModifierKeys mods;
        double expected;
    };

    const juce::ModifierKeys none, shift (juce::ModifierKeys::shiftModifier), ctrlKey (ctrl);
    // The continuous rows assume a fineStep of 0.05. A notch adds it whole (0.5 to 0.55), Shift a
    // tenth of it (0.505), and a trackpad scales it by the delta: 25.6 x 0.1 x 0.05 = 0.128,
    // giving 0.628. Six steps have an interval of 0.2, so 0.4 goes to 0.6. With snapping, a notch
    // goes to the next stop in its direction; when there is none it goes to the outermost one, so
    // 0.1 down moves up to 0.25.
    const Row rows[] = {
        { "notch up adds the fine step", nullptr, 0, 0.5, wheel (0.1f), none, 0.55 },
        { "notch down", nullptr, 0, 0.5, wheel (-0.1f), none, 0.45 },
        { "Shift: a tenth", nullptr, 0, 0.5, wheel (0.1f), shift, 0.505 },
        { "trackpad 0.1: 25.6 x 0.1 x step", nullptr, 0, 0.5, wheel (0.1f, true), none, 0.628 },
        { "reversed wheel", nullptr, 0, 0.5, wheel (0.1f, false, true), none, 0.45 },
        { "limited to the range", nullptr, 0, 0.98, wheel (0.1f), none, 1.0 },
        { "stepped: one interval", nullptr, 6, 0.4, wheel (0.1f), none, 0.6 },
        { "stepped: trackpad does nothing", nullptr, 6, 0.4, wheel (0.1f, true), none, 0.4 },
        { "snap: 0.3 up", "25,50", 0, 0.3, wheel (0.1f), ctrlKey, 0.5 },
        { "snap: 0.3 down", "25,50", 0, 0.3, wheel (-0.1f), ctrlKey, 0.25 },
        { "snap: 0.25 up", "25,50", 0, 0.25, wheel (0.1f), ctrlKey, 0.5 },
        { "snap: 0.25 down stays", "25,50", 0, 0.25, wheel (-0.1f), ctrlKey, 0.25 },
        { "snap: 0.1 up", "25,50", 0, 0.1, wheel (0.1f), ctrlKey, 0.25 },
        { "snap: 0.1 down", "25,50", 0, 0.1, wheel (-0.1f), ctrlKey, 0.25 },
        { "snap list but no Ctrl: fine step", "25,50", 0, 0.3, wheel (0.1f), none, 0.35 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        std::unique_ptr<Parameter> p;
        if (row.steps > 0)
            p = std::make_unique<DiscreteParameter> ("stepParam", "Step", "", 0, row.steps - 1, 0, "", 0);
        else
            p = percentParameter (row.snaps);

        BetterSlider s;
        s.setBounds (0, 0, 70, 92);
        s.attachParameter (p.get(), 0);
        if (row.steps == 0)
            s.fineStep = 0.05;
        s.setValue (row.from, juce::dontSendNotification);
        Recorder rec (s);

        s.mouseWheelMove (mouseEvent (s, { 35.0f, 35.0f }, row.mods, { 35.0f, 35.0f }), row.wheelDetails);

        EXPECT_NEAR (s.getValue(), row.expected, 1e-6);
        // Start and end come even when the value does not change, as for a trackpad on a stepped
        // parameter, so each row must show the pair.
        ASSERT_GE (rec.events.size(), 2u);
        EXPECT_EQ (rec.events.front(), "start");
        EXPECT_EQ (rec.events.back(), "end");
        EXPECT_LE (rec.values.size(), 1u) << "at most the one new value";
    }
}

/** The stop one notch reaches from v in value order: the nearest stop beyond v
    in the wheel's direction, or the outermost stop when there is none. */
double neighbourInValueOrder (std::vector<double> stops, double v, int direction)
{
    // The list is a copy, so it can be sorted here without touching the caller's order. Sorting
    // comes first because unique removes only neighbouring duplicates. The list must not be empty,
    // since the fallbacks read its ends; the caller asserts that.
    std::sort (stops.begin(), stops.end());
    stops.erase (std::unique (stops.begin(), stops.end()), stops.end());

    if (direction > 0)
    {
        // The margin keeps a stop that equals v but for rounding from counting as the next one.
        // With stops 0.1, 0.3 and 0.6, going up from 0.3 gives 0.6, and from 0.97 it also gives
        // 0.6, which moves down.
        for (auto s : stops)
            if (s > v + 1e-6)
                return s;
        return stops.back();
    }

    for (auto it = stops.rbegin(); it != stops.rend(); ++it)
        if (*it < v - 1e-6)
            return *it;
    return stops.front();
}

TEST_F (BetterSliderTest, SnapWheelStepsGoToTheNeighbourInValueOrder)
{
    // A user list for Threshold in the product settings file, read as the processor reads it.
    const auto folder = juce::File::createTempFile ("snap-data");
    ASSERT_TRUE (folder.createDirectory());
    folder.getChildFile ("VNX Brevasto CE.conf")
        .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VantrellLabs>\r\n"
                          "  <snap thresholdParam=\"0,-10,-20,-30,-40,-50\"/>\r\n</VantrellLabs>\r\n");
    // The override and the cache release come before the processor is built, so that it reads the
    // temporary file and not settings cached earlier. Both are undone straight afterwards, or
    // later tests would read from a folder that is about to be deleted.
    ParamList::setDataFolderOverride (folder);
    ConfigStore::releaseCache();
    auto processor = std::make_unique<VantrellLabsBrevastoCEAudioProcessor>();
    ParamList::setDataFolderOverride ({});
    ConfigStore::releaseCache();
    folder.deleteRecursively();

    // Inverted linear 0..100, with its default list [0, 100, 90, ..., 0, 100].
    Parameter inverted ("invertedParam", "Inverted", "", 1, "", Parameter::inverted, 0.0, 100.0, 0.0);
    inverted.buildDefaultSnapList();
    // Pins the unsorted start of the list: a slider that walked it by index would go from 0
    // straight to 100, so list order and value order give different answers here.
    ASSERT_EQ (inverted.getSnapValues().getFirst(), 0.0);
    ASSERT_EQ (inverted.getSnapValues()[1], 100.0);

    struct List
    {
        const char* name;
        Parameter* parameter;
    };

    // The first three lists hold the same stops and must all give the same steps. In the last one
    // -20 and 140 lie outside 0..100 and end up at the range ends, so its stops are 0, 0.4 and 1.
    PercentParameter ascending { 10, 30, 60 }, descending { 60, 30, 10 }, duplicates { 30, 10, 30, 60, 10, 60 },
        beyond { -20, 40, 140 };
    auto& threshold = processor->getParam (ParameterTable::thresholdParam);
    auto& attack = param (ParameterTable::attackParam); // the product's own list, non-linear
    ASSERT_EQ (threshold.getSnapValues().size(), 8) << threshold.getSnapListText();
    ASSERT_FALSE (attack.getSnapValues().isEmpty());

    const List lists[] = {
        { "ascending", &ascending },
        { "descending", &descending },
        { "duplicates", &duplicates },
        { "beyond the range", &beyond },
        { "default list of an inverted parameter", &inverted },
        { "Threshold's default list", &param (ParameterTable::thresholdParam) },
        { "user list from the settings file", &threshold },
        { "Attack's list", &attack },
    };

    const juce::ModifierKeys ctrlKey (ctrl);

    for (const auto& list : lists)
    {
        auto* p = list.parameter;
        BetterSlider s;
        s.setBounds (0, 0, 70, 92);
        s.attachParameter (p, 0);
        ASSERT_FALSE (p->getSnapValues().isEmpty()) << list.name;

        // Starts are both range ends, three fixed positions and, from the loop below, each stop
        // itself, where the search has to leave the stop it stands on.
        std::vector<double> stops, starts { s.getMinimum(), s.getMaximum(), 0.05, 0.45, 0.97 };
        for (auto v : p->getSnapValues())
        {
            // Mirrors the limit to the slider's range, so a stop outside it is expected at the
            // range end and not dropped.
            const auto position = juce::jlimit (s.getMinimum(), s.getMaximum(), (double) p->toNormalised (v));
            stops.push_back ((double) (float) position);
            starts.push_back ((double) (float) position);
        }

        for (auto from : starts)
        {
            for (int direction : { 1, -1 })
            {
                SCOPED_TRACE (juce::String (list.name) + " from " + juce::String (from) + ", direction "
                              + juce::String (direction));
                s.setValue (from, juce::dontSendNotification);
                const double start = s.getValue();
                s.mouseWheelMove (mouseEvent (s, { 35.0f, 35.0f }, ctrlKey, { 35.0f, 35.0f }),
                                  wheel (0.1f * (float) direction));
                EXPECT_NEAR (s.getValue(), neighbourInValueOrder (stops, start, direction), 1e-6);
                EXPECT_GE (s.getValue(), s.getMinimum());
                EXPECT_LE (s.getValue(), s.getMaximum());
            }
        }
    }

    // The case that was seen: Ctrl+wheel down at 0 dB stays at 0 dB, up goes to -10 dB;
    // at -50 dB up stays, down goes to -40 dB (the knob runs from 0 dB to -50 dB).
    BetterSlider knob;
    knob.attachParameter (&threshold, ParameterTable::thresholdParam);
    // Takes and returns dB so that the checks read in real units. Positions grow as dB falls on
    // this inverted parameter, so a positive delta from 0 dB leads to -10 dB.
    const auto notch = [&] (double fromDb, float delta)
    {
        knob.setValue (threshold.toNormalised (fromDb), juce::dontSendNotification);
        knob.mouseWheelMove (mouseEvent (knob, {}, ctrlKey, {}), wheel (delta));
        return threshold.toReal ((float) knob.getValue());
    };
    EXPECT_NEAR (notch (0.0, -0.1f), 0.0, 1e-4);
    EXPECT_NEAR (notch (0.0, 0.1f), -10.0, 1e-4);
    EXPECT_NEAR (notch (-50.0, 0.1f), -50.0, 1e-4);
    EXPECT_NEAR (notch (-50.0, -0.1f), -40.0, 1e-4);
}

TEST_F (BetterSliderTest, NonFiniteWheelDeltasMoveNothing)
{
    auto p = percentParameter (nullptr);
    BetterSlider s;
    s.attachParameter (p.get(), 0);

    // None of these can be left to the range limit: an infinite step would be clamped to a range
    // end, and NaN fails every ordering comparison.
    for (float delta : { std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity() })
    {
        for (bool smooth : { true, false })
        {
            s.setValue (0.5, juce::dontSendNotification);
            s.mouseWheelMove (mouseEvent (s, {}, {}, {}), wheel (delta, smooth));
            EXPECT_EQ (s.getValue(), 0.5) << delta << " " << smooth;
        }
    }
}

TEST_F (BetterSliderTest, ZeroWheelDeltaDoesNothing)
{
    auto p = percentParameter (nullptr);
    BetterSlider s;
    s.attachParameter (p.get(), 0);
    Recorder rec (s);
    s.mouseWheelMove (mouseEvent (s, {}, {}, {}), wheel (0.0f));
    // Not even a drag start and end, unlike a trackpad move on a stepped parameter, which sends
    // the pair though the value stays.
    EXPECT_TRUE (rec.events.empty());
}

TEST_F (BetterSliderTest, InvertedSnapByDefaultWheelTurnsTheOtherWay)
{
    auto& threshold = param (ParameterTable::thresholdParam);
    BetterSlider s;
    s.attachParameter (&threshold, ParameterTable::thresholdParam);
    s.snapByDefault = true;
    s.setValue (0.5, juce::dontSendNotification);

    // Ctrl with snapByDefault gives fine stepping, negated for an inverted parameter.
    s.mouseWheelMove (mouseEvent (s, {}, juce::ModifierKeys (ctrl), {}), wheel (0.1f));
    // Upward lowers the position here by the step that attaching chose. Snap stepping is not
    // negated: the Threshold knob in the snap test goes up from 0 dB to -10 dB, a higher position.
    EXPECT_NEAR (s.getValue(), 0.5 - s.fineStep, 1e-6);
}

TEST_F (BetterSliderTest, WheelOnABarWithAltHeldShowsNoIntermediateValue)
{
    auto p = percentParameter (nullptr);
    BetterSlider s;
    s.setSliderStyle (juce::Slider::LinearBar);
    s.setBounds (0, 0, 200, 20);
    s.attachParameter (p.get(), 0);
    s.fineStep = 0.05;
    s.setValue (0.3, juce::dontSendNotification);
    Recorder rec (s);

    // At 195 of 200 pixels a press on the bar would stand for about 0.975, far from the expected
    // 0.35. A jump there and back would add entries to the recording, which the count of one rules
    // out.
    const juce::Point<float> farRight (195.0f, 10.0f);
    s.mouseWheelMove (mouseEvent (s, farRight, juce::ModifierKeys (juce::ModifierKeys::altModifier), farRight),
                      wheel (0.1f));

    ASSERT_EQ (rec.values.size(), 1u);
    EXPECT_NEAR (rec.values[0], 0.35, 1e-6);
}

//==============================================================================
TEST_F (BetterSliderTest, DoubleClickAndAltClickReset)
{
    for (auto index :
         { ParameterTable::keyStereoDiffParam, ParameterTable::thresholdParam, ParameterTable::dryWetParam })
    {
        auto& p = param (index);
        SCOPED_TRACE (p.getId().toStdString());
        const double reset = p.toNormalised (p.getResetValue());
        // At least 0.4 away from the reset position on either side of 0.5, so a reset that did
        // nothing cannot pass by chance.
        const double elsewhere = reset < 0.5 ? 0.9 : 0.1;

        BetterSlider s;
        s.setBounds (0, 0, 70, 92);
        s.attachParameter (&p, index);

        s.setValue (elsewhere);
        const juce::Point<float> centre (35.0f, 35.0f);
        s.mouseDown (mouseEvent (s, centre, juce::ModifierKeys (left), centre));
        s.mouseUp (mouseEvent (s, centre, juce::ModifierKeys (left), centre));
        s.mouseDoubleClick (mouseEvent (s, centre, juce::ModifierKeys (left), centre, 2));
        EXPECT_NEAR (s.getValue(), reset, 1e-6) << "double-click";

        // Moved away again, or the Alt-click check would pass on what the double-click left
        // behind.
        s.setValue (elsewhere);
        const juce::ModifierKeys alt (left | juce::ModifierKeys::altModifier);
        s.mouseDown (mouseEvent (s, centre, alt, centre));
        s.mouseUp (mouseEvent (s, centre, alt, centre));
        EXPECT_NEAR (s.getValue(), reset, 1e-6) << "Alt-click";
    }
}
