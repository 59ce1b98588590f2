// The product editor's per-tick refresh with scripted display values and
// clock: parameter pushes, meter, max-GR box, lamps, arcs, curves, loudness
// readout, and the control states.

#include "editor/ProductEditorSupport.h"

#include <cmath>
#include <limits>

using namespace ParameterTable;
using edtest::ProductEditor;
using edtest::ScriptedClock;
using edtest::ScriptedProcessor;

// Each test scripts a processor, builds an editor on it, calls tick() by hand and reads the
// editor's own fields, so no real timer decides the result. State comes in by two routes:
// parameters through the two setters here, and display replies by id through setNumber and
// setCurve. In these tests, ids 0 to 2 carry side chain, mono input and host bypass, 3 the
// loudness ratio, 4 the FDR gain, 5 and 6 the reductions, 7 and 8 the detector levels, and 9 and
// 10 the two curves. A script must be in place before the tick that should see it.
class ProductEditorRefresh : public edtest::EditorFixture
{
protected:
    /** Sets a parameter as the host or a preset would. */
    static void set (VantrellLabsAudioProcessor& p, int index, float normalised)
    {
        // The change is addressed to all consumers, the editor included, because the refresh works
        // from per-consumer change flags and the next tick has to find this one.
        p.getParam (index).setNormalised (true, Parameter::allConsumers, normalised);
    }

    // Takes a plain value, such as 6.0 for a make-up of 6 dB, and lets the parameter's own range
    // turn it into the 0 to 1 form that set() expects.
    static void setValue (VantrellLabsAudioProcessor& p, int index, double value)
    {
        set (p, index, p.getParam (index).toNormalised (value));
    }
};

//==============================================================================
TEST_F (ProductEditorRefresh, EveryParameterIsPushedIntoItsControl)
{
    ScriptedProcessor p;
    ProductEditor e (p);
    using Check = std::function<bool()>;
    // Compares the knob with what the parameter reports after the change, not with the row's
    // number, so a parameter that rounds to steps still matches. The control and processor are
    // held by reference and read only when the check runs, after the tick.
    auto knob = [&] (BetterSlider& s, int index) -> Check
    { return [&s, &p, index] { return std::abs (s.getValue() - p.getParam (index).getNormalised()) < 1e-6; }; };
    auto on = [] (juce::Button& b) -> Check { return [&b] { return b.getToggleState(); }; };
    auto item = [] (juce::ComboBox& c, int id) -> Check { return [&c, id] { return c.getSelectedId() == id; }; };

    // One step of the table: the parameter to change, the normalised value to give it, and a check
    // that runs after a single tick.
    struct Row
    {
        int index;
        float value;
        Check check;
    };

    // The rows run in order on one editor and their changes add up, so a row sees the state left
    // by those above it. The max-GR row has to come before the inertia rows, because an inertia
    // mode puts its own limit into that box in place of the parameter.
    const Row rows[] = {
        { thresholdParam, 0.7f, knob (e.thresholdSlider, thresholdParam) },
        { peakCrestParam, 0.3f, knob (e.peakCrestSlider, peakCrestParam) },
        { ratioParam, 0.6f, knob (e.ratioSlider, ratioParam) },
        { softKneeParam, 0.4f, knob (e.kneeSlider, softKneeParam) },
        { maxGROnParam, 1.0f, on (e.maxGROnButton) },
        { maxGRParam, 0.25f, knob (e.maxGRSlider, maxGRParam) },
        { makeUpParam, 0.8f, knob (e.makeupSlider, makeUpParam) },
        { attackParam, 0.35f, knob (e.attackSlider, attackParam) },
        { releasePeakParam, 0.45f, knob (e.releasePeakSlider, releasePeakParam) },
        { releaseRMSParam, 0.55f, knob (e.releaseRMSSlider, releaseRMSParam) },
        { dryMixParam, 0.65f, knob (e.dryMixSlider, dryMixParam) },
        { dryWetParam, 0.75f, knob (e.dryWetSlider, dryWetParam) },
        { dryMixModeParam, 1.0f, [&] { return e.dryWetSlider.isVisible() && ! e.dryMixSlider.isVisible(); } },
        { inertiaParam,
          0.5f,
          [&] {
              // The middle position lights the plain button and the top position the inverse one.
              // Only the button of the current mode may be visible, so both halves of the swap are
              // checked.
              return e.inertiaButton.getToggleState() && e.inertiaButton.isVisible()
                     && ! e.invInertiaButton.isVisible();
          } },
        { inertiaParam,
          1.0f,
          [&] {
              return e.invInertiaButton.getToggleState() && e.invInertiaButton.isVisible()
                     && ! e.inertiaButton.isVisible();
          } },
        { keyHPFrequencyParam,
          0.3f,
          [&] {
              // One parameter drives two controls here, the knob and the horizontal handle
              // position in the display. The slope parameter below does the same with the vertical
              // position.
              return knob (e.scHPFreqSlider, keyHPFrequencyParam)() && std::abs (e.lowRelaxDisplay.valueX - 0.3) < 1e-6;
          } },
        { keyHPSlopeParam,
          0.6f,
          [&]
          {
              return knob (e.scHPSlopeSlider, keyHPSlopeParam)()
                     && std::abs (e.lowRelaxDisplay.valueY - p.getParam (keyHPSlopeParam).getNormalised()) < 1e-6;
          } },
        { outGainParam, 0.6f, knob (e.outGainSlider, outGainParam) },
        { keyStereoDiffParam,
          0.4f,
          [&]
          {
              return knob (e.scStereoDiffSlider, keyStereoDiffParam)()
                     && std::abs (e.stereoSensitivityDisplay.valueY - p.getParam (keyStereoDiffParam).getNormalised())
                            < 1e-6;
          } },
        { keyStereoBalanceParam,
          0.2f,
          [&] {
              return std::abs (e.stereoSensitivityDisplay.valueX - p.getParam (keyStereoBalanceParam).getNormalised())
                     < 1e-6;
          } },
        { keyStereoLinkParam, 1.0f, item (e.scStereoLinkCombo, 2) },
        { fdrVisibleParam,
          1.0f,
          [&]
          {
              // Opening the FDR page replaces the attack and release controls, so their
              // disappearance is part of the check. The next row closes the page again, which
              // proves the way back and leaves the release controls visible.
              return e.fdrEditButton.getToggleState() && e.fdrDisplay.isVisible() && e.fdrShapeCombo.isVisible()
                     && ! e.attackSlider.isVisible() && ! e.releasePeakLED.isVisible() && e.background.fdrFrameVisible;
          } },
        { fdrVisibleParam,
          0.0f,
          [&]
          {
              return ! e.fdrEditButton.getToggleState() && ! e.fdrDisplay.isVisible() && e.releaseRMSSlider.isVisible()
                     && e.releaseRMSLED.isVisible() && ! e.background.fdrFrameVisible;
          } },
        { fdrAmountParam,
          0.7f,
          [&]
          {
              return knob (e.fdrAmountSlider, fdrAmountParam)()
                     && std::abs (e.fdrDisplay.valueY - p.getParam (fdrAmountParam).getNormalised()) < 1e-6;
          } },
        { fdrFrequencyParam,
          0.3f,
          [&]
          {
              return knob (e.fdrFreqSlider, fdrFrequencyParam)()
                     && std::abs (e.fdrDisplay.valueX - p.getParam (fdrFrequencyParam).getNormalised()) < 1e-6;
          } },
        { fdrActiveParam, 1.0f, on (e.fdrActiveButton) },
        { fdrTypeParam, 1.0f, item (e.fdrShapeCombo, 5) },
        { yingParam, 1.0f, on (e.yinButton) },
        { yangParam, 1.0f, on (e.yangButton) },
        { qualityParam, 0.0f, [&] { return e.qualityButton.getButtonText() == "Eco"; } },
        { modeParam, 0.0f, item (e.stereoModeCombo, 1) },
        { deltaParam, 1.0f, on (e.deltaButton) },
        { bypassParam, 1.0f, on (e.bypassButton) },
        { grDispScaleParam, 1.0f, [&] { return e.reductionMeterDisplay.rangeIndex == 6; } },
        { grDispModeParam, 1.0f, [&] { return e.reductionMeterDisplay.displayMode == 1; } },
        { sidechainModeParam, 1.0f, item (e.sidechainModeCombo, 2) },
    };

    // Lets the editor settle on its starting values first, so the checks below follow from the one
    // change made in each row.
    e.tick();

    for (const auto& row : rows)
    {
        set (p, row.index, row.value);
        e.tick();
        EXPECT_TRUE (row.check()) << "parameter " << row.index << " at " << row.value;
        // The tick has to consume the editor's flag as well as move the control. A flag left
        // standing would make the same push happen again on later ticks.
        EXPECT_FALSE (p.getParam (row.index).hasChangeFlags (Parameter::changedForEditor)) << row.index;
    }
}

// Moving a control from code must not look like a user's edit. If a push reached the control's
// change handler, the editor would write the value back and the host would record an automation
// event.
TEST_F (ProductEditorRefresh, PushesNeverFeedBackIntoParameters)
{
    ScriptedProcessor p;
    ProductEditor e (p);
    edtest::HostRecorder host (p);

    // Flagging every parameter makes the single tick below push all of them, so one control that
    // notifies is enough to fail the test. The recorder is attached after the editor is built and
    // counts from there.
    for (int i = 0; i < numParameters; ++i)
        p.getParam (i).setChangeFlags (Parameter::changedForEditor);
    e.tick();

    EXPECT_EQ (host.events.size(), 0u);
}

//==============================================================================
TEST_F (ProductEditorRefresh, HoldOfSixDecibelsFallsToTwo)
{
    // Reductions arrive as negative decibels and the meter shows them as positive numbers, so -6
    // becomes a level of 6. The hold marker keeps the highest level for a while and then falls
    // towards the current one.
    ScriptedProcessor p;
    p.setNumber (5, -6.0);
    p.setNumber (6, -6.0);
    ProductEditor e (p);
    auto& meter = e.reductionMeterDisplay.meter;
    e.ticks (3);
    EXPECT_FLOAT_EQ (meter.level, 6.0f);
    EXPECT_FLOAT_EQ (meter.holdHigh, 6.0f);

    p.setNumber (5, -2.0);
    p.setNumber (6, -2.0);
    // The counts pin both the wait and the fall. The marker is still at 6 after 100 ticks at the
    // lower level, still above 2 after 153, and exactly 2 after 154. A change to the hold time or
    // fall rate has to change these numbers too.
    e.ticks (100);
    EXPECT_FLOAT_EQ (meter.holdHigh, 6.0f);
    e.ticks (53);
    EXPECT_GT (meter.holdHigh, 2.0f);
    e.ticks (1);
    EXPECT_FLOAT_EQ (meter.holdHigh, 2.0f);
    // The bar follows the present level and not the hold: 2 dB of reduction is a bar of two times
    // pixelsPerDb, measured from the top.
    EXPECT_EQ (meter.barArea, juce::Rectangle<float> (0.0f, 0.0f, (float) meter.getWidth(), 2.0f * meter.pixelsPerDb));
}

// With FDR active the level comes from number 4, a linear gain that needs a logarithm; otherwise
// it comes from numbers 5 and 6, already in decibels. A gain of 0 would give minus infinity and a
// negative one NaN, so both have to be caught before they reach the meter.
TEST_F (ProductEditorRefresh, UnusableLevelsCountAsZeroDecibels)
{
    // Columns are FDR on or off, then the replies for ids 4, 5 and 6.
    const std::tuple<bool, double, double, double> rows[] = {
        { true, 0.0, 0.0, 0.0 },
        { true, -1.0, 0.0, 0.0 },
        { true, std::nan (""), 0.0, 0.0 },
        { true, INFINITY, 0.0, 0.0 },
        { false, 1.0, std::nan (""), std::nan ("") },
        { false, 1.0, -INFINITY, -INFINITY },
    };

    for (auto [fdr, v4, v5, v6] : rows)
    {
        ScriptedProcessor p;
        p.setNumber (4, v4);
        p.setNumber (5, v5);
        p.setNumber (6, v6);
        if (fdr)
            p.getParam (fdrActiveParam).setNormalised (true, Parameter::allConsumers, 1.0f);
        ProductEditor e (p);
        e.ticks (3);
        const auto& m = e.reductionMeterDisplay;
        EXPECT_EQ (m.meter.level, 0.0f) << v4 << " " << v5;
        EXPECT_EQ (m.meter.holdHigh, 0.0f);
        // A bad level must not trigger the automatic zoom either: the shown range and its
        // parameter still have to agree after three ticks.
        EXPECT_EQ (p.getParam (grDispScaleParam).getIntValue(), m.rangeIndex);
        EXPECT_TRUE (m.meter.barArea.isFinite());
    }

    // A usable FDR gain: 0.5 is 6.02 dB.
    ScriptedProcessor p;
    p.setNumber (4, 0.5);
    p.getParam (fdrActiveParam).setNormalised (true, Parameter::allConsumers, 1.0f);
    ProductEditor e (p);
    e.ticks (2);
    EXPECT_NEAR (e.reductionMeterDisplay.meter.level, 6.0206f, 1e-3);
}

// The display widens its range by itself when the reduction no longer fits, and writes the new
// range to the parameter so both stay in step.
TEST_F (ProductEditorRefresh, ZoomsOutOnceTheLevelLeavesTheBar)
{
    ScriptedProcessor p;
    p.setNumber (5, -7.0);
    p.setNumber (6, -7.0);
    set (p, grDispScaleParam, p.getParam (grDispScaleParam).toNormalised (2));
    ProductEditor e (p);
    auto& display = e.reductionMeterDisplay;
    // Whether a level fits depends on the bar's height, so the height is fixed here. The assertion
    // below stops the test if the layout around the bar changes and the numbers no longer apply.
    display.setSize (display.getWidth(), 205); // a 150-pixel bar
    ASSERT_EQ (display.meter.getHeight(), 150);

    e.tick();
    EXPECT_EQ (display.rangeIndex, 3);
    // The display changes within the tick, but the parameter may follow later through the message
    // loop, so this waits up to two seconds for it.
    EXPECT_TRUE (pumpUntil ([&] { return p.getParam (grDispScaleParam).getIntValue() == 3; }, 2000));

    // Index 6 is the widest range. A 90 dB reduction cannot zoom out any further, so the index has
    // to stop there and not run past the end.
    set (p, grDispScaleParam, p.getParam (grDispScaleParam).toNormalised (6));
    p.setNumber (5, -90.0);
    e.ticks (3);
    EXPECT_EQ (display.rangeIndex, 6);
}

// In the inertia modes the box and the meter's limit line show a limit set by the mode, while the
// parameter keeps its own value. The limit is switched off here, so a visible line can only come
// from the mode.
TEST_F (ProductEditorRefresh, MaxGRBoxInTheInertiaModes)
{
    ScriptedProcessor p;
    ProductEditor e (p);
    auto& maxGR = p.getParam (maxGRParam);
    setValue (p, maxGROnParam, 0.0);

    setValue (p, inertiaParam, 1.0);
    e.tick();
    // Mode 1 shows a fixed 16 dB, whatever the parameter holds.
    EXPECT_NEAR (e.maxGRSlider.getValue(), maxGR.toNormalised (16.0), 1e-6);
    EXPECT_EQ (e.reductionMeterDisplay.meter.maxGrDb, 16.0f);
    EXPECT_TRUE (e.reductionMeterDisplay.meter.showMaxGr);

    setValue (p, ratioParam, 1.0); // the lowest ratio: 6 x 0 is below 1 dB
    setValue (p, inertiaParam, 2.0);
    e.tick();
    // Mode 2 takes its limit from the ratio and never shows less than 1 dB, so the lowest ratio
    // lands on that floor.
    EXPECT_NEAR (e.maxGRSlider.getValue(), maxGR.toNormalised (1.0), 1e-6);
    EXPECT_EQ (e.reductionMeterDisplay.meter.maxGrDb, 1.0f);

    setValue (p, inertiaParam, 0.0);
    e.tick();
    // Leaving the modes restores the parameter's own value in the box, which shows that the modes
    // never wrote to it. The line goes too, as the limit is still off.
    EXPECT_NEAR (e.maxGRSlider.getValue(), maxGR.getNormalised(), 1e-6);
    EXPECT_FALSE (e.reductionMeterDisplay.meter.showMaxGr);
}

TEST_F (ProductEditorRefresh, ReleaseLEDs)
{
    ScriptedProcessor p;
    p.setNumber (5, -6.0);
    p.setNumber (6, -5.9);
    set (p, peakCrestParam, 0.5f);
    ProductEditor e (p);
    e.ticks (2);
    EXPECT_FLOAT_EQ (e.releasePeakLED.level, 1.0f);
    EXPECT_NEAR (e.releaseRMSLED.level, 0.6f, 1e-4);

    p.setNumber (6, -5.0);
    e.tick();
    // At 1 dB apart the lamp has nothing left to show, but it fades by half on each tick instead
    // of going out at once: 0.6, 0.3, 0.15.
    EXPECT_NEAR (e.releaseRMSLED.level, 0.3f, 1e-4);
    e.tick();
    EXPECT_NEAR (e.releaseRMSLED.level, 0.15f, 1e-4);

    // Crest at 0: the RMS lamp never lights partly.
    set (p, peakCrestParam, 0.0f);
    p.setNumber (6, -5.9);
    e.ticks (2);
    EXPECT_LT (e.releaseRMSLED.level, 0.1f);

    p.setNumber (5, 0.0);
    p.setNumber (6, 0.0);
    e.ticks (12);
    // Halving alone never arrives at zero, so an exact 0 after twelve ticks means that a small
    // remainder is cut off.
    EXPECT_EQ (e.releasePeakLED.level, 0.0f);
    EXPECT_EQ (e.releaseRMSLED.level, 0.0f);
}

// Both arcs are drawn in knob positions from 0 to 1. The threshold arc starts at the louder
// detector level, and the make-up arc spans the setting and what is left of it after the
// reduction.
TEST_F (ProductEditorRefresh, ThresholdAndMakeupArcs)
{
    ScriptedProcessor p;
    p.setNumber (7, -20.0);
    p.setNumber (8, -30.0);
    p.setNumber (5, -4.0);
    p.setNumber (6, -4.0);
    setValue (p, makeUpParam, 6.0);
    ProductEditor e (p);
    e.ticks (2);

    // The louder of -20 and -30 dB counts, on a travel of 50 dB: 20 / 50 = 0.4.
    EXPECT_NEAR (e.thresholdSlider.levelStart, 0.4f, 1e-6);
    EXPECT_EQ (e.thresholdSlider.levelEnd, 1.0f);

    auto& makeup = p.getParam (makeUpParam);
    // 6 dB of make-up less 4 dB of reduction leaves 2 dB, so the arc runs from 2 to 6.
    EXPECT_NEAR (e.makeupSlider.levelStart, makeup.toNormalised (2.0), 1e-6);
    EXPECT_NEAR (e.makeupSlider.levelEnd, makeup.toNormalised (6.0), 1e-6);

    p.setNumber (5, 0.0);
    p.setNumber (6, 0.0);
    e.ticks (2);
    EXPECT_EQ (e.makeupSlider.levelStart, e.makeupSlider.levelEnd);

    // A gain (negative reduction) keeps the arc stored sorted and unchanged from tick to tick.
    p.setNumber (5, 3.0);
    p.setNumber (6, 3.0);
    e.ticks (2);
    // With a gain of 3 dB the far end is 6 + 3 = 9 dB, above the setting, so the ends have to swap
    // places to stay in order.
    EXPECT_LT (e.makeupSlider.levelStart, e.makeupSlider.levelEnd);
    const auto path = e.makeupSlider.arcPath;
    // Emptying the path works as a probe: a rebuild would fill it again, so a path that is still
    // empty after the tick proves the arc was left alone.
    e.makeupSlider.arcPath.clear();
    e.tick();
    EXPECT_TRUE (e.makeupSlider.arcPath.isEmpty()); // not rebuilt
    juce::ignoreUnused (path);
}

// NaN never equals itself, so an unfiltered NaN would look like a change on every tick and rebuild
// the arcs each time. The test covers both the drawn result and that repeated work.
TEST_F (ProductEditorRefresh, OddDetectorLevelsCountAsUnansweredForTheArcs)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();

    // Not finite: as never answered (0 dB); finite and huge: limited to the travel.
    const double levels[] = { nan, inf, -inf, 1e30, -1e30 };
    const auto usable = [] (double v) { return std::isfinite (v) ? v : 0.0; };

    for (double level : levels)
    {
        // Only number 8 differs between the two passes. The second one puts a normal level beside
        // the odd one, to show that the odd level is judged by itself before the louder is picked.
        for (bool both : { true, false })
        {
            SCOPED_TRACE (juce::String (level) + (both ? " in both" : " beside -20 dB"));
            ScriptedProcessor p;
            const double other = both ? level : -20.0;
            p.setNumber (7, level);
            p.setNumber (8, other);
            p.setNumber (5, level);
            p.setNumber (6, level);
            setValue (p, makeUpParam, 6.0);
            ProductEditor e (p);
            e.ticks (2);

            // An unusable level counts as 0 dB and so wins over -20, which starts the arc at 0. A
            // level of -1e30 is finite and loses to -20, giving 0.4; with both at -1e30 the start
            // is limited to 1.
            const auto louder = std::max (usable (level), usable (other));
            EXPECT_EQ (e.thresholdSlider.levelStart, juce::jlimit (0.0f, 1.0f, (float) (-louder / 50.0)));
            EXPECT_EQ (e.thresholdSlider.levelEnd, 1.0f);

            for (auto* knob : { &e.thresholdSlider, &e.makeupSlider })
            {
                EXPECT_TRUE (std::isfinite (knob->levelStart) && std::isfinite (knob->levelEnd));
                // Checks the drawn shape as well as the numbers, since an end beyond the travel
                // would sweep the arc outside the knob.
                EXPECT_TRUE (knob->getLocalBounds().toFloat().contains (knob->arcPath.getBounds()));
            }

            // Unchanged odd levels rebuild neither arc on the next tick.
            e.thresholdSlider.arcPath.clear();
            e.makeupSlider.arcPath.clear();
            e.tick();
            EXPECT_TRUE (e.thresholdSlider.arcPath.isEmpty());
            EXPECT_TRUE (e.makeupSlider.arcPath.isEmpty());
        }
    }
}

// A reply is taken whole or not at all: 90 points for the low relax curve and 123 for the FDR
// curve, each of them a number.
TEST_F (ProductEditorRefresh, CurvesOnlyFromFreshRepliesOfTheFullLength)
{
    // Returns n equal values. A constant is enough, because the rows test the length, the NaN
    // check and the unit conversion, not the shape.
    auto ramp = [] (int n, double v)
    {
        std::vector<double> values ((size_t) n, v);
        return values;
    };

    struct Row
    {
        const char* name;
        int id;
        std::vector<double> values;
        bool taken;
    };

    // The lengths sit one point either side of the right one, to catch a check that only tests for
    // too few or too many. One NaN, at the start or in the middle, has to reject the whole reply.
    const Row rows[] = {
        { "low relax", 9, ramp (90, 0.5), true },
        { "low relax short", 9, ramp (89, 0.5), false },
        { "low relax long", 9, ramp (91, 0.5), false },
        { "low relax NaN",
          9,
          [&]
          {
              auto v = ramp (90, 0.5);
              v[40] = std::nan ("");
              return v;
          }(),
          false },
        { "fdr", 10, ramp (123, 2.0), true },
        { "fdr short", 10, ramp (1, 2.0), false },
        { "fdr long", 10, ramp (124, 2.0), false },
        { "fdr NaN",
          10,
          [&]
          {
              auto v = ramp (123, 2.0);
              v[0] = std::nan ("");
              return v;
          }(),
          false },
    };

    for (const auto& row : rows)
    {
        ScriptedProcessor p;
        p.setCurve (row.id, row.values);
        // FDR has to be active, or its curve is never asked for and the rows that expect it to be
        // taken would fail.
        set (p, fdrActiveParam, 1.0f);
        set (p, fdrVisibleParam, 1.0f);
        ProductEditor e (p);
        e.ticks (3);

        auto& layer = row.id == 9 ? e.lowRelaxDisplay.curveLayer : e.fdrDisplay.curveLayer;
        EXPECT_EQ (! layer.hasNoData, row.taken) << row.name;

        if (row.taken && row.id == 9)
        {
            // The low relax reply is a linear gain and is stored in decibels: 0.5 becomes -6.02.
            EXPECT_NEAR (e.lowRelaxCurve[0], -6.0206, 1e-3);
        }
        if (row.taken && row.id == 10)
        {
            // The FDR reply is stored as its reciprocal, so 2.0 becomes 0.5. Reading the last of
            // the 123 points shows that the conversion reaches the end.
            EXPECT_NEAR (e.fdrCurve[122], 0.5, 1e-9);
        }
    }
}

// The last reply stays readable in its slot, so the editor has to go by freshness and not by the
// presence of data. Otherwise it would redo the curve on every tick.
TEST_F (ProductEditorRefresh, CurveIsNotTakenAgainFromAnOldReply)
{
    ScriptedProcessor p;
    p.setCurve (9, std::vector<double> (90, 0.5));
    ProductEditor e (p);
    e.ticks (3);
    auto& layer = e.lowRelaxDisplay.curveLayer;
    ASSERT_FALSE (layer.hasNoData);

    // The processor stops answering: its last reply stays in the slot, but is not fresh.
    p.setCurve (9, {});
    const std::vector<double> other (90, -3.0);
    // Plants a curve that no reply could have produced here. If the old reply were read again,
    // -6.02 would replace the -3.0 and the comparison below would fail.
    ASSERT_TRUE (layer.setCurveData (e.lowRelaxFrequencies.data(), other.data(), 90));
    e.ticks (3);
    EXPECT_EQ (layer.pointValues, other);
}

// A change of scale marks the curve displays dirty, and a display stays dirty until a new curve
// has been laid out at the new size.
TEST_F (ProductEditorRefresh, DirtyDisplayAsksForItsCurveUntilItArrives)
{
    ScriptedProcessor p;
    ProductEditor e (p);
    e.ticks (3);
    ASSERT_FALSE (e.lowRelaxDisplay.curveLayer.hasNoData);
    EXPECT_FALSE (e.lowRelaxDisplay.scaleDirty);

    // The FDR curve is neither asked for nor laid out while FDR is off.
    set (p, fdrActiveParam, 0.0f);
    e.setScale (1.5f);
    EXPECT_TRUE (e.lowRelaxDisplay.scaleDirty);
    e.ticks (3);
    EXPECT_FALSE (e.lowRelaxDisplay.scaleDirty);
    // The FDR display keeps its mark while FDR is off, so the new layout is put off and not lost.
    EXPECT_TRUE (e.fdrDisplay.scaleDirty);
    EXPECT_FALSE (p.isRequestPending (10));
}

//==============================================================================
TEST_F (ProductEditorRefresh, LoudnessReadoutAndLamp)
{
    // States seen below: 0 while the estimate is unsteady, 1 once it is steady, 2 after a trim.
    // The lamp and the text colour follow the state, and time moves only when the test advances
    // the clock.
    ScriptedClock clock;
    ScriptedProcessor p;
    p.setNumber (3, 0.5);
    ProductEditor e (p);
    e.ticks (2);
    // A ratio of 0.5 is -6.02 dB, shown with the opposite sign and one decimal.
    EXPECT_EQ (e.loudnessButton.getButtonText(), "6.0 dB");

    // Red and blinking while three readings a second apart do not agree yet.
    auto second = [&] (int ticksInside)
    {
        // Moves one second on and ticks, which takes one reading, then adds ticks 40 ms apart that
        // move the blink without reaching the next reading.
        ScriptedClock::now += 1000;
        e.tick();
        for (int i = 0; i < ticksInside; ++i)
        {
            ScriptedClock::now += 40;
            e.tick();
        }
    };

    second (0);
    EXPECT_EQ (e.equalLoudState, 0);
    EXPECT_EQ (e.equalLoudLED.colourIndex, 1);
    EXPECT_EQ (e.loudnessButton.findColour (juce::TextButton::textColourOnId), juce::Colour (0xffe52910));
    const float dark = e.equalLoudLED.level;
    // Twenty ticks of 40 ms stop at 800 ms, short of the next reading. This is the second reading,
    // so the state must still be 0 afterwards; the third one below turns it to 1.
    second (20); // 800 ms into the second: lit again
    EXPECT_GT (e.equalLoudLED.level, dark);

    EXPECT_EQ (e.equalLoudState, 0);
    second (0);
    EXPECT_EQ (e.equalLoudState, 1);
    EXPECT_EQ (e.equalLoudLED.colourIndex, 2);
    EXPECT_EQ (e.loudnessButton.findColour (juce::TextButton::textColourOnId), juce::Colour (0xff5dcc45));

    // Clears any modifier keys left in JUCE's global state, so that this counts as a plain click.
    juce::ModifierKeys::currentModifiers = {};
    e.trimButton.triggerClick();
    // triggerClick() only posts the click, so the message loop has to run before the state can
    // change. The lamp follows one tick later.
    pump (20);
    EXPECT_EQ (e.equalLoudState, 2);
    e.tick();
    EXPECT_EQ (e.equalLoudLED.colourIndex, 0);
    // More readings that agree must not take the state from 2 back to 1.
    second (0);
    second (0);
    EXPECT_EQ (e.equalLoudState, 2);
    EXPECT_EQ (e.loudnessButton.findColour (juce::TextButton::textColourOnId), juce::Colour (0xff05afff));

    // Bypassed: white at full level, the state frozen.
    set (p, bypassParam, 1.0f);
    // Thirty readings are far more than the three that normally settle the state, so a state still
    // running under bypass would have time to move.
    for (int i = 0; i < 30; ++i)
        second (0);
    EXPECT_EQ (e.equalLoudLED.colourIndex, 4);
    EXPECT_EQ (e.equalLoudLED.level, 1.0f);
    EXPECT_EQ (e.equalLoudState, 2);
}

// Zero, negative and NaN ratios have no logarithm, and the readout has to treat them like a reply
// that never came.
TEST_F (ProductEditorRefresh, NoLoudnessDataShowsNoNumber)
{
    ScriptedClock clock;

    for (auto ratio : { std::optional<double> { -1.0e300 },
                        std::optional<double> { 0.0 },
                        std::optional<double> { -2.0 },
                        std::optional<double> { std::nan ("") } })
    {
        ScriptedProcessor p;
        // -1.0e300 is only a marker in this table for the case without any reply; it is never sent
        // as a ratio.
        if (*ratio == -1.0e300)
            p.setCurve (3, {}); // never answered
        else
            p.setNumber (3, *ratio);
        ProductEditor e (p);
        // Five seconds would be enough for three equal readings. Missing data must not count as
        // agreement, or the lamp would report a steady estimate with no number behind it.
        for (int i = 0; i < 5; ++i)
        {
            ScriptedClock::now += 1000;
            e.tick();
        }
        EXPECT_EQ (e.loudnessButton.getButtonText(), "--");
        EXPECT_EQ (e.equalLoudState, 0) << "no steady estimate without data";
    }
}

// The hover area is the trim button's bounds moved 3 pixels to the right. For a button from x =
// 100 to 140 it covers 103 up to but not including 143: 142 is inside and 102 is not. The top edge
// belongs to it and the bottom edge does not.
TEST_F (ProductEditorRefresh, ReadoutShowsOverTheShiftedTrimArea)
{
    ScriptedProcessor p;
    p.setNumber (3, 0.5);
    ProductEditor e (p);
    e.ticks (5); // the curtain is gone
    const auto T = e.trimButton.getBounds();

    auto shownAt = [&] (float x, float y)
    {
        e.mouse = juce::Point<float> (x, y);
        e.tick();
        // Being visible is not enough, as the readout also has to be a direct child of the editor
        // to count as shown.
        return e.loudnessButton.getParentComponent() == &e && e.loudnessButton.isVisible();
    };

    EXPECT_TRUE (shownAt ((float) T.getRight() + 2.0f, (float) T.getCentreY()));
    // JUCE draws later children on top, so the last index means that nothing covers the readout.
    EXPECT_EQ (e.getIndexOfChildComponent (&e.loudnessButton), e.getNumChildComponents() - 1);
    EXPECT_FALSE (shownAt ((float) T.getX() + 2.0f, (float) T.getCentreY()));
    EXPECT_TRUE (shownAt ((float) T.getX() + 3.0f, (float) T.getY()));
    EXPECT_FALSE (shownAt ((float) T.getX() + 3.0f, (float) T.getBottom()));

    // The middle of the shifted area, well away from its edges, so from here on only the blocking
    // conditions decide: delta, a running drag, and an open help overlay.
    const float x = (float) T.getCentreX() + 3.0f, y = (float) T.getCentreY();
    set (p, deltaParam, 1.0f);
    EXPECT_FALSE (shownAt (x, y));
    set (p, deltaParam, 0.0f);
    EXPECT_TRUE (shownAt (x, y));

    e.sliderDragActive = true;
    EXPECT_FALSE (shownAt (x, y));
    e.sliderDragActive = false;

    e.helpOverlay = std::make_unique<DynamicHelpOverlay>();
    EXPECT_FALSE (shownAt (x, y));
    e.helpOverlay = nullptr;

    // A half-typed output gain is dropped when the readout appears.
    const double gain = p.getParam (outGainParam).getValue();
    // Takes the mouse away first, so that the readout is hidden while the text box opens and its
    // appearance below is a real change.
    e.mouse.reset();
    e.tick();
    e.outGainSlider.showTextBox();
    juce::Label* box = nullptr;
    // The slider does not hand out its text box, so the test looks for the label among its
    // children.
    for (auto* c : e.outGainSlider.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (c))
            box = l;
    ASSERT_NE (box, nullptr);
    ASSERT_NE (box->getCurrentTextEditor(), nullptr);
    // The text is set without a change message and without Return, so 15 exists only in the open
    // editor and has not reached the parameter.
    box->getCurrentTextEditor()->setText ("15", false);
    EXPECT_TRUE (shownAt (x, y));
    EXPECT_FALSE (box->isBeingEdited());
    EXPECT_EQ (p.getParam (outGainParam).getValue(), gain);
}

//==============================================================================
TEST_F (ProductEditorRefresh, ControlStates)
{
    // Each row gets a fresh processor and editor, so nothing carries over. The set-up runs before
    // the editor exists, which means the states also have to be right from the first ticks on.
    struct Row
    {
        const char* name;
        std::function<void (ScriptedProcessor&)> setUp;
        std::function<void (ProductEditor&)> check;
    };

    // Tests for less than half opacity, so the exact dimming strength can change without breaking
    // the rows.
    auto dimmed = [] (juce::Component& c) { return c.getAlpha() < 0.5f; };

    const Row rows[] = {
        { "bypass",
          [] (ScriptedProcessor& p) { set (p, bypassParam, 1.0f); },
          [&] (ProductEditor& e)
          {
              // The list type is spelled out because the controls have different classes, and a
              // plain braced list could not settle on one pointer type.
              for (juce::Component* c : std::initializer_list<juce::Component*> { &e.thresholdSlider,
                                                                                  &e.ratioSlider,
                                                                                  &e.kneeSlider,
                                                                                  &e.trimButton,
                                                                                  &e.peakCrestSlider,
                                                                                  &e.lowRelaxDisplay,
                                                                                  &e.reductionMeterDisplay.meter,
                                                                                  &e.reductionMeterDisplay.meterScale,
                                                                                  &e.releasePeakSlider,
                                                                                  &e.releaseRMSSlider,
                                                                                  &e.fdrShapeCombo,
                                                                                  &e.makeupSlider,
                                                                                  &e.outGainSlider,
                                                                                  &e.scHPFreqSlider,
                                                                                  &e.scStereoDiffSlider,
                                                                                  &e.maxGRSlider,
                                                                                  &e.maxGROnButton })
                  EXPECT_TRUE (dimmed (*c));
              EXPECT_FALSE (dimmed (e.releasePeakLED));
              EXPECT_FALSE (dimmed (e.releaseRMSLED));
              // Dimming and disabling are separate: under bypass the max-GR controls look faded
              // but can still be used. The inertia row below expects both at once.
              EXPECT_TRUE (e.maxGRSlider.isEnabled());
              EXPECT_TRUE (e.maxGROnButton.isEnabled());
          } },
        { "host bypass",
          [] (ScriptedProcessor& p) { p.setNumber (2, 1.0); },
          [&] (ProductEditor& e) { EXPECT_TRUE (dimmed (e.thresholdSlider)); } },
        { "inertia",
          [] (ScriptedProcessor& p) { set (p, inertiaParam, 0.5f); },
          [&] (ProductEditor& e)
          {
              EXPECT_TRUE (dimmed (e.maxGRSlider));
              // The mode supplies the limit here, so the knob, its text box and the switch are all
              // locked; an edit would not match the value on show.
              EXPECT_FALSE (e.maxGRSlider.isEnabled());
              EXPECT_FALSE (e.maxGRSlider.isTextBoxEditable());
              EXPECT_FALSE (e.maxGROnButton.isEnabled());
              EXPECT_TRUE (dimmed (e.maxGROnButton));
          } },
        { "GR limit off",
          [] (ScriptedProcessor& p) { set (p, maxGROnParam, 0.0f); },
          [&] (ProductEditor& e)
          {
              EXPECT_TRUE (dimmed (e.maxGRSlider));
              // With the limit off the knob only fades, so its value can still be set, and the
              // switch stays bright.
              EXPECT_TRUE (e.maxGRSlider.isEnabled());
              EXPECT_FALSE (dimmed (e.maxGROnButton));
          } },
        { "crest 0",
          [] (ScriptedProcessor& p) { set (p, peakCrestParam, 0.0f); },
          [&] (ProductEditor& e)
          {
              EXPECT_TRUE (dimmed (e.releaseRMSSlider));
              EXPECT_FALSE (dimmed (e.releasePeakSlider));
          } },
        { "crest 1 advanced link",
          [] (ScriptedProcessor& p)
          {
              set (p, peakCrestParam, 1.0f);
              set (p, keyStereoLinkParam, 1.0f);
              // Channel mode 1 is needed here, because mode 0 dims the stereo controls by itself
              // and would hide the effect of the link setting.
              set (p, modeParam, p.getParam (modeParam).toNormalised (1));
          },
          [&] (ProductEditor& e)
          {
              EXPECT_TRUE (dimmed (e.releasePeakSlider));
              EXPECT_TRUE (dimmed (e.scStereoDiffSlider));
              EXPECT_FALSE (dimmed (e.scStereoLinkCombo));
          } },
        { "EL curve",
          [] (ScriptedProcessor& p)
          {
              set (p, fdrActiveParam, 1.0f);
              set (p, fdrTypeParam, 1.0f);
              setValue (p, ratioParam, 4.0);
          },
          [&] (ProductEditor& e)
          {
              // This curve type takes away only the frequency knob; amount, shape and display stay
              // in use.
              EXPECT_TRUE (dimmed (e.fdrFreqSlider));
              EXPECT_FALSE (dimmed (e.fdrAmountSlider));
              EXPECT_FALSE (dimmed (e.fdrShapeCombo));
              EXPECT_FALSE (dimmed (e.fdrDisplay));
          } },
        { "FDR off",
          [] (ScriptedProcessor& p) { set (p, fdrActiveParam, 0.0f); },
          [&] (ProductEditor& e)
          {
              EXPECT_TRUE (dimmed (e.fdrAmountSlider));
              EXPECT_TRUE (dimmed (e.fdrDisplay));
          } },
        { "mono channel mode",
          [] (ScriptedProcessor& p) { set (p, modeParam, 0.0f); },
          [&] (ProductEditor& e)
          {
              EXPECT_TRUE (dimmed (e.stereoSensitivityDisplay));
              EXPECT_TRUE (dimmed (e.scStereoLinkCombo));
              EXPECT_TRUE (dimmed (e.scStereoDiffSlider));
          } },
        { "stereo with a mono input",
          [] (ScriptedProcessor& p)
          {
              // The mode asks for stereo but the input has one channel, so the input decides, and
              // the mode selector is dimmed as well.
              set (p, modeParam, p.getParam (modeParam).toNormalised (1));
              p.setNumber (1, 1.0);
          },
          [&] (ProductEditor& e)
          {
              EXPECT_TRUE (dimmed (e.stereoSensitivityDisplay));
              EXPECT_TRUE (dimmed (e.stereoModeCombo));
          } },
        { "no side chain",
          [] (ScriptedProcessor& p) { p.setNumber (0, 0.0); },
          [&] (ProductEditor& e) { EXPECT_TRUE (dimmed (e.sidechainModeCombo)); } },
        { "side chain",
          [] (ScriptedProcessor& p) { p.setNumber (0, 1.0); },
          [&] (ProductEditor& e) { EXPECT_FALSE (dimmed (e.sidechainModeCombo)); } },
        { "delta",
          [] (ScriptedProcessor& p) { set (p, deltaParam, 1.0f); },
          [&] (ProductEditor& e)
          {
              // Delta fades the output-level and loudness controls only; the threshold check below
              // guards against fading the whole editor as bypass does.
              for (juce::Component* c : std::initializer_list<juce::Component*> { &e.trimButton,
                                                                                  &e.makeupSlider,
                                                                                  &e.outGainSlider,
                                                                                  &e.equalLoudLED,
                                                                                  &e.loudnessCaption,
                                                                                  &e.readyLabel })
                  EXPECT_TRUE (dimmed (*c));
              EXPECT_FALSE (dimmed (e.thresholdSlider));
          } },
        { "FDR page hides the attack caption",
          [] (ScriptedProcessor& p) { set (p, fdrVisibleParam, 1.0f); },
          [&] (ProductEditor& e)
          {
              for (auto* label : e.controlLabels)
                  EXPECT_EQ (label->isVisible(), label->control->isVisible()) << label->getText();
              // Entry 5 is the attack caption, so a change in the order of controlLabels has to be
              // matched here.
              EXPECT_FALSE (e.controlLabels[5]->isVisible());
          } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ScriptedProcessor p;
        row.setUp (p);
        ProductEditor e (p);
        e.ticks (2);
        row.check (e);

        // Runs after every row: a caption must always have the same opacity as its control,
        // whatever dimmed it.
        for (auto* label : e.controlLabels)
            EXPECT_EQ (label->getAlpha(), label->control->getAlpha()) << label->getText();
    }
}
