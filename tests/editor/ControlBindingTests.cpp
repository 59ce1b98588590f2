// The product editor's control table, row by row through the real components:
// a user action writes the row's parameter with the host gestures expected,
// and a host change comes back to the control at the next tick.

#include "editor/ProductEditorSupport.h"

#include <map>
#include <string>

using namespace ParameterTable;
using edtest::HostRecorder;
using edtest::ProductEditor;
using edtest::ScriptedProcessor;
using Kind = ControlBinding::Kind;

class ControlBindings : public edtest::EditorFixture
{
protected:
    // currentModifiers is static, so a left button still set here would look held to the tests
    // that follow.
    ~ControlBindings() override { juce::ModifierKeys::currentModifiers = {}; }

    static void click (juce::Button& b)
    {
        const juce::Point<float> centre ((float) b.getWidth() / 2.0f, (float) b.getHeight() / 2.0f);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        // Button declares its mouse handlers protected; through the Component base, where they are
        // public, the call compiles and still reaches the button's override.
        juce::Component& c = b;
        c.mouseDown (guitest::mouseEvent (b, centre, juce::ModifierKeys::currentModifiers, centre));
        // Cleared before mouseUp, so code that reads the global state and code that reads the
        // event agree that the button is up.
        juce::ModifierKeys::currentModifiers = {};
        c.mouseUp (guitest::mouseEvent (b, centre, {}, centre));
    }

    /** A vertical mouse drag from the centre, in steps of dy pixels. */
    static void drag (juce::Component& c, float dy)
    {
        const juce::Point<float> start ((float) c.getWidth() / 2.0f, (float) c.getHeight() / 2.0f);
        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        c.mouseDown (guitest::mouseEvent (c, start, left, start));
        // Each position is counted from the start: with dy -15 the steps lie at -15, -30, -45 and
        // -60. Several drag events let the test tell one gesture for the whole drag from one
        // gesture per step.
        for (int i = 1; i <= 4; ++i)
            c.mouseDrag (guitest::mouseEvent (c, start.translated (0.0f, dy * (float) i), left, start, 1, true));
        c.mouseUp (guitest::mouseEvent (c, start.translated (0.0f, dy * 4.0f), {}, start, 1, true));
    }
};

// Each bound row is taken in both directions: user action to parameter and host, then host change
// to control. One processor and editor serve all the rows, so a row starts from whatever the
// earlier ones left, and the actions pick their direction from the current value instead of
// assuming a default.
TEST_F (ControlBindings, EveryBoundRowWritesItsParameterAndShowsTheHostsValue)
{
    ScriptedProcessor p;
    ProductEditor e (p);
    e.tick();

    // Each bound control and its parameters, written out here to catch a wrong row.
    const std::map<std::string, std::pair<int, int>> expected = {
        { "thresholdSlider", { thresholdParam, -1 } },
        { "peakCrestSlider", { peakCrestParam, -1 } },
        { "ratioSlider", { ratioParam, -1 } },
        { "kneeSlider", { softKneeParam, -1 } },
        { "maxGRSlider", { maxGRParam, -1 } },
        { "maxGROnButton", { maxGROnParam, -1 } },
        { "makeupSlider", { makeUpParam, -1 } },
        { "attackSlider", { attackParam, -1 } },
        { "releasePeakSlider", { releasePeakParam, -1 } },
        { "releaseRMSSlider", { releaseRMSParam, -1 } },
        { "dryMixSlider", { dryMixParam, -1 } },
        { "dryWetSlider", { dryWetParam, -1 } },
        { "scHPFreqSlider", { keyHPFrequencyParam, -1 } },
        { "scHPSlopeSlider", { keyHPSlopeParam, -1 } },
        { "outGainSlider", { outGainParam, -1 } },
        { "scStereoDiffSlider", { keyStereoDiffParam, -1 } },
        { "scStereoLinkCombo", { keyStereoLinkParam, -1 } },
        { "fdrFreqSlider", { fdrFrequencyParam, -1 } },
        { "fdrAmountSlider", { fdrAmountParam, -1 } },
        { "fdrShapeCombo", { fdrTypeParam, -1 } },
        { "stereoModeCombo", { modeParam, -1 } },
        { "yinButton", { yingParam, -1 } },
        { "yangButton", { yangParam, -1 } },
        { "fdrActiveButton", { fdrActiveParam, -1 } },
        { "fdrEditButton", { fdrVisibleParam, -1 } },
        { "deltaButton", { deltaParam, -1 } },
        { "bypassButton", { bypassParam, -1 } },
        { "stereoSensitivityDisplay", { keyStereoBalanceParam, keyStereoDiffParam } },
        { "lowRelaxDisplay", { keyHPFrequencyParam, keyHPSlopeParam } },
        { "fdrDisplay", { fdrFrequencyParam, fdrAmountParam } },
        { "sidechainModeCombo", { sidechainModeParam, -1 } },
    };

    size_t bound = 0;

    for (const auto& row : e.controlTable())
    {
        if (row.kind == Kind::other)
            continue;

        SCOPED_TRACE (row.name);
        ++bound;
        // Catches a bound row that the list lacks; the count after the loop catches the opposite,
        // a listed control missing from the table.
        ASSERT_EQ (expected.count (row.name), 1u);
        const auto [x, y] = expected.at (row.name);
        ASSERT_EQ (row.param, x);
        ASSERT_EQ (row.paramY, y);

        // New for each row, so the counts below hold this row's events alone.
        HostRecorder host (p);
        auto& px = p.getParam (x);
        const auto event = [] (const char* what, int index)
        { return std::string (what) + " " + std::to_string (index); };

        // 1. The user's action through the component.
        switch (row.kind)
        {
            case Kind::knob:
            {
                auto& s = dynamic_cast<BetterSlider&> (*row.control);
                // Velocity mode would make the change depend on the speed of the drag; without it
                // the distance decides, which suits events sent back to back.
                s.setVelocityBasedMode (false);
                const double before = s.getValue();
                // Moves away from the nearer end of the range: a knob at 1.0 goes down and one at
                // 0.0 goes up. Dragged the other way it would stay pinned and the value would not
                // change.
                drag (s, before > 0.5 ? 15.0f : -15.0f);
                EXPECT_NE (s.getValue(), before);
                EXPECT_NEAR (px.getNormalised(), s.getValue(), 1e-6);
                break;
            }
            case Kind::toggle:
            {
                auto& b = dynamic_cast<juce::Button&> (*row.control);
                const bool before = px.getBoolValue();
                click (b);
                EXPECT_EQ (px.getBoolValue(), ! before);
                EXPECT_EQ (b.getToggleState(), ! before);
                break;
            }
            case Kind::selector:
            {
                auto& box = dynamic_cast<juce::ComboBox&> (*row.control);
                const int before = px.getIntValue();
                const bool last = box.getSelectedItemIndex() == box.getNumItems() - 1;
                // Down on the last item has nowhere to go, so that one steps up: in a box of
                // three, index 2 goes up to 1, while 0 goes down to 1.
                box.keyPressed (juce::KeyPress (last ? juce::KeyPress::upKey : juce::KeyPress::downKey));
                // A ComboBox reports its change asynchronously, so the parameter follows once the
                // message loop has run.
                EXPECT_TRUE (pumpUntil ([&] { return px.getIntValue() != before; }, 2000));
                EXPECT_EQ (px.getIntValue(), box.getSelectedItemIndex());
                break;
            }
            case Kind::xyPad:
            {
                auto& pad = dynamic_cast<XYSlider&> (*row.control);
                // Four steps of 4 pixels make 16, or 0.08 of the range at XYSlider's default of
                // 200 pixels per unit. X does not move, yet its parameter is expected to be
                // written too, since a drag event sets an enabled axis even without movement.
                drag (pad, pad.valueY > 0.5 ? 4.0f : -4.0f);
                EXPECT_NEAR (px.getNormalised(), pad.valueX, 1e-6);
                EXPECT_NEAR (p.getParam (y).getNormalised(), pad.valueY, 1e-6);
                break;
            }
            case Kind::other:
                break;
        }

        // 2. What the host heard: a drag inside its gesture, a click or a choice without one.
        EXPECT_GE (host.count (event ("value", x)), 1);

        if (row.kind == Kind::knob || row.kind == Kind::xyPad)
        {
            for (int index : { x, y })
            {
                if (index < 0)
                    continue;

                EXPECT_EQ (host.count (event ("begin", index)), 1) << index;
                EXPECT_EQ (host.count (event ("end", index)), 1) << index;
                EXPECT_LT (host.indexOf (event ("begin", index)), host.indexOf (event ("value", index))) << index;
                EXPECT_GT (host.indexOf (event ("end", index)), host.indexOf (event ("value", index))) << index;
            }
        }
        else
        {
            EXPECT_EQ (host.count (event ("begin", x)), 0);
            EXPECT_EQ (host.count (event ("end", x)), 0);
        }

        // 3. A change from the host (flagged as the host's path flags it) reaches the
        // control at the next tick, and the push sends nothing back.
        const auto fromHost = Parameter::changedForDsp | Parameter::changedForEditor;
        // Jumps to the far end, so the value is sure to change: 0.3 goes to 1, 0.8 goes to 0.
        px.setNormalised (true, fromHost, px.getNormalised() < 0.5f ? 1.0f : 0.0f);

        // X was sent to 0 or 1, so a different value here makes swapped axes show.
        if (y >= 0)
            p.getParam (y).setNormalised (true, fromHost, 0.25f);

        // Emptied after the host's writes and before the tick, so that an event found afterwards
        // can come from the push alone.
        host.events.clear();
        e.tick();
        EXPECT_TRUE (host.events.empty());

        switch (row.kind)
        {
            case Kind::knob:
                EXPECT_NEAR (dynamic_cast<juce::Slider&> (*row.control).getValue(), px.getNormalised(), 1e-6);
                break;
            case Kind::toggle:
                EXPECT_EQ (dynamic_cast<juce::Button&> (*row.control).getToggleState(), px.getBoolValue());
                break;
            case Kind::selector:
                EXPECT_EQ (dynamic_cast<juce::ComboBox&> (*row.control).getSelectedItemIndex(), px.getIntValue());
                break;
            case Kind::xyPad:
            {
                auto& pad = dynamic_cast<XYSlider&> (*row.control);
                // Compared with what the parameter reports, not with the number sent, so a
                // parameter that rounds its value to steps still passes.
                EXPECT_NEAR (pad.valueX, px.getNormalised(), 1e-6);
                EXPECT_NEAR (pad.valueY, p.getParam (y).getNormalised(), 1e-6);
                break;
            }
            case Kind::other:
                break;
        }
    }

    EXPECT_EQ (bound, expected.size());
}
