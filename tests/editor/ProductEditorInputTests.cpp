// The product editor's input handling through the real processor: what each
// control writes, what the host hears and what the undo history records.

#include "editor/ProductEditorSupport.h"

#include <thread>

using namespace ParameterTable;
using edtest::HostRecorder;
using edtest::ProductEditor;
using edtest::ScriptedProcessor;

// Drives the editor's buttons, knobs, pads and menus with synthetic mouse events or direct
// callbacks, then compares the processor's parameters, the recorded host events and the number of
// undo entries. A test builds the processor first and the editor on top of it, and attaches a
// recorder afterwards where it needs one, so that the event list starts close to the action under
// test. Where a parameter is changed behind the editor's back, a tick has to run before the
// controls are checked.
class ProductEditorInput : public edtest::EditorFixture
{
protected:
    // JUCE keeps the current modifiers in static state shared by the whole process, so clearing
    // them here stops a held Alt from leaking into the next test.
    ~ProductEditorInput() override { juce::ModifierKeys::currentModifiers = {}; }

    /** A mouse click on the button with the given modifiers held. */
    static void click (juce::Button& b, juce::ModifierKeys mods = {})
    {
        const juce::Point<float> centre ((float) b.getWidth() / 2.0f, (float) b.getHeight() / 2.0f);
        // For the press, Alt becomes Alt plus left button, both in the global state and in the
        // event, so a handler sees the same keys whichever of the two it reads.
        juce::ModifierKeys::currentModifiers = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        // juce::Button declares its mouse overrides protected while Component has them public; the
        // virtual call through the base still reaches the button's version.
        juce::Component& c = b; // the button's handlers, as the framework calls them
        c.mouseDown (guitest::mouseEvent (b, centre, juce::ModifierKeys::currentModifiers, centre));
        // The left button is up but the modifiers stay held through mouseUp, where a JUCE button
        // triggers its click by default. Clearing them sooner would make an Alt-click look plain
        // to a handler that reads the global state.
        juce::ModifierKeys::currentModifiers = mods;
        c.mouseUp (guitest::mouseEvent (b, centre, mods, centre));
        juce::ModifierKeys::currentModifiers = {};
    }

    int undoEntries (VantrellLabsAudioProcessor& p)
    {
        auto& m = p.getPresetManager();
        // The lock lives until the return value has been computed, so the history is not read
        // while another holder of the lock changes it.
        const juce::ScopedLock sl (m.getLock());
        return m.getHistory().numUndoable();
    }
};

TEST_F (ProductEditorInput, SwitchesWriteTheirParameterAndTheHostHearsIt)
{
    ScriptedProcessor p;
    ProductEditor e (p);
    HostRecorder host (p);

    // Pairs a button with the index of the parameter it must write; the index also names the host
    // event to look for, such as "value " followed by the number.
    const std::pair<juce::ToggleButton*, int> switches[] = {
        { &e.bypassButton, bypassParam },      { &e.deltaButton, deltaParam }, { &e.maxGROnButton, maxGROnParam },
        { &e.yinButton, yingParam },           { &e.yangButton, yangParam },   { &e.fdrActiveButton, fdrActiveParam },
        { &e.fdrEditButton, fdrVisibleParam },
    };

    for (auto [button, index] : switches)
    {
        // The expected result is the opposite of the present value, so the check holds whether a
        // switch starts on or off.
        const bool before = p.getParam (index).getBoolValue();
        click (*button);
        EXPECT_EQ (p.getParam (index).getBoolValue(), ! before) << index;
        EXPECT_EQ (button->getToggleState(), ! before) << index;
        EXPECT_GE (host.count ("value " + std::to_string (index)), 1) << index;
    }
}

TEST_F (ProductEditorInput, SelectorsWriteTheSelectedIndex)
{
    ScriptedProcessor p;
    ProductEditor e (p);

    // The last number is a zero-based item index and must arrive unchanged as the parameter's
    // integer value. ComboBox item IDs cannot be zero, so storing the ID instead of the index
    // would show up here.
    const std::tuple<juce::ComboBox*, int, int> rows[] = {
        { &e.stereoModeCombo, modeParam, 3 },
        { &e.fdrShapeCombo, fdrTypeParam, 4 },
        { &e.sidechainModeCombo, sidechainModeParam, 1 },
        { &e.scStereoLinkCombo, keyStereoLinkParam, 1 },
    };

    for (auto [box, index, item] : rows)
    {
        // The synchronous notification runs the box's listeners before the call returns; an
        // asynchronous one would leave the parameter unwritten when the next line reads it.
        box->setSelectedItemIndex (item, juce::sendNotificationSync);
        EXPECT_EQ (p.getParam (index).getIntValue(), item) << index;
    }
}

TEST_F (ProductEditorInput, KnobDragHostGestureEnclosesOneUndoEntry)
{
    ScriptedProcessor p;
    ProductEditor e (p);
    HostRecorder host (p);
    auto& knob = e.ratioSlider;
    // In velocity mode the result depends on how fast the mouse moves, which synthetic events do
    // not reproduce; without it the value follows the distance dragged.
    knob.setVelocityBasedMode (false);
    const float before = p.getParam (ratioParam).getNormalised();
    const int entries = undoEntries (p);

    // No real count is negative, so -1 remains if the end event for this parameter does not
    // arrive, and the last check fails.
    int entriesAtHostEnd = -1;
    // Runs while the host event is being reported, which captures the undo count at that moment
    // rather than after mouseUp has finished.
    host.onGesture = [&] (const std::string& event)
    {
        if (event == "end " + std::to_string (ratioParam))
            entriesAtHostEnd = undoEntries (p);
    };

    const juce::Point<float> start (35.0f, 40.0f);
    knob.mouseDown (guitest::mouseEvent (knob, start, juce::ModifierKeys::leftButtonModifier, start));
    EXPECT_TRUE (e.sliderDragActive);
    // Six steps of 10 pixels upwards, since y grows downwards. The release below happens at the
    // last drag position, so it adds no further movement.
    for (int dy = 10; dy <= 60; dy += 10)
        knob.mouseDrag (guitest::mouseEvent (
            knob, start.translated (0.0f, (float) -dy), juce::ModifierKeys::leftButtonModifier, start, 1, true));
    knob.mouseUp (guitest::mouseEvent (knob, start.translated (0.0f, -60.0f), {}, start, 1, true));
    EXPECT_FALSE (e.sliderDragActive);

    EXPECT_GT (p.getParam (ratioParam).getNormalised(), before);
    const auto begin = host.indexOf ("begin " + std::to_string (ratioParam));
    const auto firstValue = host.indexOf ("value " + std::to_string (ratioParam));
    const auto end = host.indexOf ("end " + std::to_string (ratioParam));
    // A missing begin event would give a negative index, and that would pass the "less than" check
    // below, so its presence has to be established first.
    ASSERT_GE (begin, 0);
    EXPECT_LT (begin, firstValue);
    EXPECT_LT (firstValue, end);
    // Six drag events must collapse into a single undo entry.
    EXPECT_EQ (undoEntries (p), entries + 1);
    EXPECT_EQ (entriesAtHostEnd, entries + 1); // the undo gesture was closed first
}

TEST_F (ProductEditorInput, UnboundSlidersOnlyMarkTheDrag)
{
    ScriptedProcessor p;
    ProductEditor e (p);
    HostRecorder host (p);
    const int entries = undoEntries (p);
    juce::Slider plain;
    BetterSlider unbound; // no parameter attached

    for (juce::Slider* s : std::initializer_list<juce::Slider*> { &plain, &unbound })
    {
        // Sets the value without calling listeners, so the three slider callbacks below are the
        // only ones exercised, in the order of a real drag.
        s->setValue (0.7, juce::dontSendNotification);
        e.sliderDragStarted (s);
        EXPECT_TRUE (e.sliderDragActive);
        e.sliderValueChanged (s);
        e.sliderDragEnded (s);
        EXPECT_FALSE (e.sliderDragActive);
    }

    // Neither slider leads to a parameter, so a full drag cycle leaves both the host record and
    // the undo history as they were.
    EXPECT_TRUE (host.events.empty());
    EXPECT_EQ (undoEntries (p), entries);
}

TEST_F (ProductEditorInput, PadDragMovesTwoParametersInsideTheirGestures)
{
    ScriptedProcessor p;
    ProductEditor e (p);
    HostRecorder host (p);
    auto& pad = e.lowRelaxDisplay;

    const juce::Point<float> start (40.0f, 20.0f);
    pad.mouseDown (guitest::mouseEvent (pad, start, juce::ModifierKeys::leftButtonModifier, start));
    // Moves the pointer to offsets (5, -4), (10, -8) and (15, -12) from the start; the release
    // repeats the last offset.
    for (int i = 1; i <= 3; ++i)
        pad.mouseDrag (guitest::mouseEvent (pad,
                                            start.translated ((float) (5 * i), (float) (-4 * i)),
                                            juce::ModifierKeys::leftButtonModifier,
                                            start,
                                            1,
                                            true));
    pad.mouseUp (guitest::mouseEvent (pad, start.translated (15.0f, -12.0f), {}, start, 1, true));

    // One value per axis for each of the three drag events, so neither the press nor the release
    // may send another.
    EXPECT_EQ (host.count ("value 15"), 3);
    EXPECT_EQ (host.count ("value 16"), 3);
    EXPECT_LT (host.indexOf ("begin 15"), host.indexOf ("begin 16"));
    // Together with the line above, both gestures must be open before the first value goes out.
    EXPECT_LT (host.indexOf ("begin 16"), host.indexOf ("value 15"));
    EXPECT_LT (host.indexOf ("end 15"), host.indexOf ("end 16"));
    // Leaves only the last two positions for this event. With ten events the index must exceed 7,
    // and as "end 16" comes later, "end 15" has to be at 8 and "end 16" at 9.
    EXPECT_GT (host.indexOf ("end 15"), (int) host.events.size() - 3);
    EXPECT_NEAR (p.getParam (keyHPFrequencyParam).getNormalised(), pad.valueX, 1e-6);
    EXPECT_NEAR (p.getParam (keyHPSlopeParam).getNormalised(), pad.valueY, 1e-6);

    // The stereo pad's x follows nobody's drag but is sent all the same.
    host.events.clear();
    // Calls the pad's listener method directly, with no mouse event. Both axes must send one
    // value, although this pad's x is disabled for dragging.
    e.xySliderValueChanged (&e.stereoSensitivityDisplay);
    EXPECT_EQ (host.count ("value 19"), 1);
    EXPECT_EQ (host.count ("value 17"), 1);
}

TEST_F (ProductEditorInput, DryModeDoubleClickArea)
{
    ScriptedProcessor p;
    ProductEditor e (p);
    auto& mode = p.getParam (dryMixModeParam);

    const std::tuple<float, float, float, bool> rows[] = {
        { 1.0f, 680.0f, 50.0f, true },   { 1.0f, 696.0f, 50.0f, false }, { 1.0f, 674.0f, 46.0f, true },
        { 1.0f, 680.0f, 66.0f, false },  { 1.5f, 1011.0f, 69.0f, true }, { 1.5f, 1043.0f, 98.0f, true },
        { 1.5f, 1044.0f, 98.0f, false },
    };

    // The rows share one editor and a hit changes the mode, so the comparison is against the value
    // just before the click. The area scales with the window: x 674 and y 46 hit at 1.0, and so do
    // 1011 and 69 at 1.5, while 696 misses at 1.0 as 1044 does at 1.5.
    for (auto [scale, x, y, toggles] : rows)
    {
        e.setScale (scale);
        const int before = mode.getIntValue();
        e.mouseDoubleClick (guitest::mouseEvent (e, { x, y }, juce::ModifierKeys::leftButtonModifier, { x, y }, 2));
        EXPECT_EQ (mode.getIntValue() != before, toggles) << scale << " " << x << "," << y;
    }

    e.tick();
    EXPECT_EQ (e.dryWetSlider.isVisible(), mode.getBoolValue());
    // The two knobs occupy the same bounds, so exactly one may be visible in either mode.
    EXPECT_NE (e.dryMixSlider.isVisible(), mode.getBoolValue());
}

TEST_F (ProductEditorInput, AltBypassResetsGainStagingAsOneEntryAndTellsTheHost)
{
    ScriptedProcessor p;
    ProductEditor e (p);
    const int gainStaging[] = { thresholdParam, makeUpParam, dryMixParam, dryWetParam, outGainParam };

    // Picks a target on the other side of the middle, which moves each value by at least 0.3 from
    // where it started and makes the reset observable.
    for (int i : gainStaging)
        p.getParam (i).setNormalised (
            true, Parameter::allConsumers, p.getParam (i).getNormalised() < 0.5f ? 0.8f : 0.2f);
    // Clears pending host flags for the whole table, so a flag found after the click can only come
    // from the reset.
    for (int i = 0; i < numParameters; ++i)
        p.getParam (i).consumeChangeFlags (Parameter::changedForHost); // the host is up to date
    e.tick();

    HostRecorder host (p);
    const int entries = undoEntries (p);
    const bool bypass = p.getParam (bypassParam).getBoolValue();

    click (e.bypassButton, juce::ModifierKeys::altModifier);

    for (int i : gainStaging)
    {
        auto& q = p.getParam (i);
        EXPECT_FLOAT_EQ (q.getNormalised(), q.toNormalised (q.getDefault())) << i;
        EXPECT_EQ (host.count ("value " + std::to_string (i)), 1) << i;
        // The reset has already told the host directly; a flag left pending would mark the same
        // change for reporting again.
        EXPECT_FALSE (q.hasChangeFlags (Parameter::changedForHost)) << i;
    }

    // The click lands on a toggle button, which would normally flip. With Alt held, neither the
    // parameter nor the button's own state may change.
    EXPECT_EQ (p.getParam (bypassParam).getBoolValue(), bypass);
    EXPECT_EQ (e.bypassButton.getToggleState(), bypass);
    EXPECT_EQ (host.count ("value " + std::to_string (bypassParam)), 0);
    EXPECT_GE (host.count ("changed"), 1);
    // Five parameters change, yet one undo step must bring them back together.
    EXPECT_EQ (undoEntries (p), entries + 1);
}

TEST_F (ProductEditorInput, AltInertiaSwitchesBetweenInverseAndNormal)
{
    ScriptedProcessor p;
    ProductEditor e (p);
    auto& inertia = p.getParam (inertiaParam);
    // The steps below expect absolute values, so the starting state is required rather than
    // assumed: plain clicks go 0, 1, 0, then Alt gives 2, and Alt on the inverse button gives 1.
    ASSERT_EQ (inertia.getIntValue(), 0);

    click (e.inertiaButton);
    EXPECT_EQ (inertia.getIntValue(), 1);
    click (e.inertiaButton);
    EXPECT_EQ (inertia.getIntValue(), 0);

    click (e.inertiaButton, juce::ModifierKeys::altModifier);
    EXPECT_EQ (inertia.getIntValue(), 2);
    // The inverse button shares its place with the normal one and is shown by the tick, not by the
    // click itself.
    e.tick();
    EXPECT_TRUE (e.invInertiaButton.isVisible());
    click (e.invInertiaButton, juce::ModifierKeys::altModifier);
    EXPECT_EQ (inertia.getIntValue(), 1);
}

TEST_F (ProductEditorInput, TrimActsOnlyOnAUsableLoudnessRatio)
{
    // The gain is -20 log10 of the ratio: 0.5 gives 6.0206. For 0.05 the formula gives 26.02, but
    // the expected gain stops at 20. An empty gain means the click must leave the output gain
    // alone.
    const std::tuple<const char*, std::optional<double>, std::optional<double>> rows[] = {
        { "half", 0.5, 6.0206 },
        { "a twentieth", 0.05, 20.0 },
        { "zero", 0.0, std::nullopt },
        { "negative", -0.5, std::nullopt },
        { "NaN", std::nan (""), std::nullopt },
        { "infinite", INFINITY, std::nullopt },
        { "never answered", std::nullopt, std::nullopt },
    };

    for (auto& [name, ratio, gain] : rows)
    {
        // A new processor per row keeps the gain set by one row from becoming the starting point
        // of the next. The answer is prepared before the editor exists, and two ticks run before
        // the click.
        ScriptedProcessor p;
        if (ratio)
            p.setNumber (3, *ratio);
        else
            p.setCurve (3, {});
        ProductEditor e (p);
        e.ticks (2);

        const double before = p.getParam (outGainParam).getValue();
        click (e.trimButton);
        const double after = p.getParam (outGainParam).getValue();

        if (gain)
            EXPECT_NEAR (after, *gain, 0.01) << name;
        else
            EXPECT_EQ (after, before) << name;

        EXPECT_TRUE (std::isfinite (after)) << name;
    }
}

TEST_F (ProductEditorInput, QualityMenuAndItsResults)
{
    ScriptedProcessor p, other;
    ProductEditor e (p);
    auto& quality = p.getParam (qualityParam);

    // Menu results count from 1 and the parameter from 0, so result 4 stores 3.
    for (int result = 1; result <= 4; ++result)
    {
        VantrellLabsBrevastoCEAudioProcessorEditor::onQualityMenuResult (result, &e);
        EXPECT_EQ (quality.getIntValue(), result - 1);
    }

    // The menu ticks the current mode.
    VantrellLabsBrevastoCEAudioProcessorEditor::onQualityMenuResult (2, &e);
    auto menu = e.buildQualityMenu();
    juce::StringArray texts;
    juce::Array<int> ticked;
    // Separators have no text, so they are recorded as "-" to keep their position in the
    // comparison.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        texts.add (item.isSeparator ? "-" : item.text);
        if (item.isTicked)
            ticked.add (item.itemID);
    }
    EXPECT_EQ (texts.joinIntoString ("|"), "Quality|Eco|Precise|Insane|Live|-|Set quality for all instances");
    EXPECT_EQ (ticked, juce::Array<int> ({ 2 }));

    // Dismissed, null editor or unknown result: nothing.
    for (int result : { 0, -1, 5, 9, 11 })
        VantrellLabsBrevastoCEAudioProcessorEditor::onQualityMenuResult (result, &e);
    VantrellLabsBrevastoCEAudioProcessorEditor::onQualityMenuResult (3, nullptr);
    // Still 1 from the earlier result 2, so none of the ignored calls has written anything.
    EXPECT_EQ (quality.getIntValue(), 1);

    // 10: every instance gets this one's quality, through its own parameter path.
    other.setParameterFromUi (qualityParam, other.getParam (qualityParam).toNormalised (3));
    // Attached after the other instance was moved to 3, so its record holds just what the
    // broadcast causes. Starting from 3 also makes the switch to 1 a real change.
    HostRecorder otherHost (other);
    bool registryFreeWhileHostCalled = false;
    otherHost.onValue = [&]
    {
        // Another thread can take the registry lock: this one does not hold it.
        std::thread probe (
            [&]
            {
                // A JUCE CriticalSection is re-entrant, so trying it on the calling thread would
                // succeed even while held; hence the second thread. Using tryEnter instead of
                // enter matters too: a blocked probe would never finish and the join would hang.
                if (liveProcessorRegistryLock().tryEnter())
                {
                    registryFreeWhileHostCalled = true;
                    liveProcessorRegistryLock().exit();
                }
            });
        // Waits for the probe before returning, because it writes to a local of the test by
        // reference.
        probe.join();
    };
    VantrellLabsBrevastoCEAudioProcessorEditor::onQualityMenuResult (10, &e);
    EXPECT_TRUE (registryFreeWhileHostCalled);
    EXPECT_EQ (other.getParam (qualityParam).getIntValue(), 1);
    EXPECT_EQ (otherHost.count ("value " + std::to_string (qualityParam)), 1);
    EXPECT_EQ (quality.getIntValue(), 1);

    // The button shows the mode at the next tick.
    p.getParam (qualityParam).setNormalised (true, Parameter::allConsumers, quality.toNormalised (3));
    e.tick();
    EXPECT_EQ (e.qualityButton.getButtonText(), "Live");
}

TEST_F (ProductEditorInput, MeterPanelChangeIsStoredInItsParameters)
{
    ScriptedProcessor p;
    ProductEditor e (p);

    // Set before the mode, because the setMode call is what leads to both values being stored.
    e.reductionMeterDisplay.rangeIndex = 4;
    e.reductionMeterDisplay.setMode (1, true);
    // The store does not have to happen inside setMode, so messages are pumped until the mode
    // arrives. The scale is then checked without a wait of its own and must be there by that time.
    EXPECT_TRUE (pumpUntil ([&] { return p.getParam (grDispModeParam).getIntValue() == 1; }, 2000));
    EXPECT_EQ (p.getParam (grDispScaleParam).getIntValue(), 4);
}
