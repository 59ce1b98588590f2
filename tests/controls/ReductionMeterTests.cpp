/*
 * These tests drive a ReductionMeterDisplay, whose zoom index selects the pixels per dB that its
 * bar and its scale share. A test puts the display into a state by writing public fields, applies
 * an index with updateRange() or setMode(), and then sends mouse events straight to the display or
 * asks its zoom rules directly. Results are read back from the fields, from snapshots of the bar
 * and from recorded text drawing. Change messages arrive through the message loop, so it has to
 * run before they are counted.
 */
#include "controls/ReductionMeter.h"
#include "controls/WidgetTestSupport.h"

#include <cmath>
#include <limits>

using widgettest::mouseAt;

namespace
{
using widgettest::scales;

using widgettest::scaled;

class ReductionMeterTest : public guitest::GuiTest
{
protected:
    ReductionMeterTest() { display.addActionListener (&actions); }
    // The recorder is declared after the display and so is destroyed before it. Unregistering in
    // the destructor body happens while both still exist, so the display never holds a pointer to
    // a dead listener.
    ~ReductionMeterTest() override { display.removeActionListener (&actions); }

    /** The panel at a scale with a bar of the given height. */
    void layOut (float s, int barHeight)
    {
        display.setScale (s);
        // The bar gets the panel height less 55 scaled pixels: at 1.0 a panel of 285 leaves 230,
        // and at 1.25 one of 356 leaves 287, as 68.75 rounds to 69.
        display.setBounds (0, 0, scaled (82.0f, s), barHeight + scaled (55.0f, s));
        // A failed ASSERT returns from this helper only; the calling test carries on with the
        // wrong layout.
        ASSERT_EQ (display.meter.getHeight(), barHeight);
    }

    // Runs the loop first, because action messages are posted and not delivered at once. Clearing
    // the recorder makes each call return just what arrived since the call before, so tests also
    // use it to discard messages from their set-up.
    juce::StringArray messages()
    {
        widgettest::runMessageLoop();
        auto m = actions.messages;
        actions.messages.clear();
        return m;
    }

    // Coordinates are those of the display, which handles the press for its children too. No
    // release follows.
    void click (juce::Point<int> p) { display.mouseDown (mouseAt (display, p.toFloat(), widgettest::left)); }

    ReductionMeterDisplay display;
    widgettest::ActionRecorder actions;
};
} // namespace

TEST_F (ReductionMeterTest, ConstructionDefaults)
{
    EXPECT_EQ (display.meter.barColour, juce::Colour (0xff0582ff));
    EXPECT_EQ (display.meter.holdColour, juce::Colour (0x320582ff));
    EXPECT_EQ (display.meterScale.majorTickColour, juce::Colour (0x96ffffff));
    EXPECT_EQ (display.meterScale.minorTickColour, juce::Colour (0x96ffffff));
    EXPECT_EQ (display.meterScale.labelColour, juce::Colour (0xffffffff));
    EXPECT_EQ (display.meter.pixelsPerDb, 22.0f);
    EXPECT_EQ (display.meter.holdTicks, 100);
    EXPECT_EQ (display.meter.maxGrDb, 30.0f);
    EXPECT_EQ (display.meterScale.topMarginPx, 5.0f);
    // JUCE does not draw what lies behind an opaque component, so both paint methods have to fill
    // their whole area.
    EXPECT_TRUE (display.meter.isOpaque());
    EXPECT_TRUE (display.meterScale.isOpaque());
    EXPECT_EQ (display.meter.getCachedComponentImage(), nullptr) << "the bar is not buffered";
    EXPECT_NE (display.meterScale.getCachedComponentImage(), nullptr) << "the scale is";

    // Both start as true, so a call that wrote nothing would fail the test. With both false, a
    // press on the bar falls through to the display, which does the zooming.
    bool self = true, children = true;
    display.meter.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
}

TEST_F (ReductionMeterTest, PixelsPerDbByScaleModeAndIndex)
{
    struct Row
    {
        float s;
        int mode, index;
        float expected;
    };
    // Scaled values are rounded to whole pixels: 22 * 1.25 = 27.5 becomes 28, and 54 * 1.25 = 67.5
    // becomes 68. The last two rows show that an index outside 0 to 6 is clamped: 9 reads as 6 and
    // -3 as 0.
    const Row rows[] = {
        { 1.0f, 0, 2, 22.0f },  { 1.25f, 0, 2, 28.0f }, { 1.5f, 0, 2, 33.0f }, { 1.0f, 1, 2, 16.0f },
        { 1.25f, 1, 2, 20.0f }, { 1.5f, 1, 2, 24.0f },  { 1.0f, 0, 0, 72.0f }, { 1.25f, 0, 6, 8.0f },
        { 1.5f, 1, 6, 6.0f },   { 1.25f, 1, 0, 68.0f }, { 1.0f, 0, 9, 6.0f },  { 1.0f, 1, -3, 54.0f },
    };

    for (const auto& row : rows)
    {
        ReductionMeterDisplay d;
        d.setScale (row.s);
        d.setBounds (0, 0, 82, 285);
        // The index is written before setMode(), which applies it to both children. It does so for
        // mode 0 as well, although the display starts in that mode.
        d.rangeIndex = row.index;
        d.setMode (row.mode, false);
        EXPECT_EQ (d.meter.pixelsPerDb, row.expected) << row.s << " mode " << row.mode << " index " << row.index;
        EXPECT_EQ (d.meterScale.pixelsPerDb, row.expected) << row.s << " mode " << row.mode << " index " << row.index;
    }
}

TEST_F (ReductionMeterTest, ChildrenLayoutByScale)
{
    struct Row
    {
        float s;
        int h;
        juce::Rectangle<int> scale, bar;
    };
    // The bar starts one scaled top margin below the scale and both end on the same row. At 1.0
    // that is 52 + 5 = 57 and 52 + 235 = 57 + 230 = 287; at 1.5 it is 78 + 8 = 86 and 78 + 353 =
    // 86 + 345 = 431.
    const Row rows[] = {
        { 1.0f, 285, { 5, 52, 25, 235 }, { 38, 57, 30, 230 } },
        { 1.25f, 356, { 6, 65, 31, 293 }, { 48, 71, 38, 287 } },
        { 1.5f, 428, { 8, 78, 38, 353 }, { 57, 86, 45, 345 } },
    };

    for (const auto& row : rows)
    {
        ReductionMeterDisplay d;
        d.setScale (row.s);
        // The width is the same for all three scales, so the horizontal positions have to come
        // from the scale factor.
        d.setBounds (0, 0, 123, row.h);
        EXPECT_EQ (d.meterScale.getBounds(), row.scale) << row.s;
        EXPECT_EQ (d.meter.getBounds(), row.bar) << row.s;
        EXPECT_EQ (d.meter.scale, row.s);
        EXPECT_EQ (d.meterScale.scale, row.s);
    }
}

TEST_F (ReductionMeterTest, ClicksZoomOrSwitchTheMode)
{
    layOut (1.0f, 230);
    // The clickable area covers the bar, the scale and the gap between them: x from 5 to 68, y
    // from 52 to 287. Its middle row is 52 + 235 / 2 = 169, which still zooms in; 170 is the first
    // row that zooms out.
    const auto area = display.meter.getBounds().getUnion (display.meterScale.getBounds());
    const int middle = area.getY() + area.getHeight() / 2;

    struct Row
    {
        const char* name;
        int startIndex;
        juce::Point<int> at;
        int index, mode;
        bool message;
    };
    const Row rows[] = {
        { "upper half zooms in", 3, { 50, area.getY() + 10 }, 2, 0, true },
        { "middle row counts as upper", 3, { 50, middle }, 2, 0, true },
        { "lower half zooms out", 3, { 50, middle + 1 }, 4, 0, true },
        { "on the scale too", 3, { 10, area.getBottom() - 2 }, 4, 0, true },
        { "upper half at index 0", 0, { 50, area.getY() + 10 }, 0, 0, false },
        { "lower half at index 6", 6, { 50, area.getBottom() - 2 }, 6, 0, false },
        { "title switches the mode", 3, { 40, 20 }, 3, 1, true },
        { "beside the bar", 3, { area.getRight() + 3, middle }, 3, 0, false },
        { "left of the scale", 3, { 1, middle }, 3, 0, false },
    };

    for (const auto& row : rows)
    {
        // All rows share the fixture's display, so each one starts by undoing the last: the title
        // row changes the mode, and others move the index.
        display.setMode (0, false);
        display.rangeIndex = row.startIndex;
        display.updateRange();
        // A level of 0 dB leaves zooming in allowed, so the index limits alone decide the outcome
        // of a press on either half.
        display.meter.level = 0.0f;
        // Drops whatever the set-up may have sent, so that the count below belongs to the press.
        messages();

        click (row.at);
        EXPECT_EQ (display.rangeIndex, row.index) << row.name;
        EXPECT_EQ (display.displayMode, row.mode) << row.name;
        const auto sent = messages();
        EXPECT_EQ (sent.size(), row.message ? 1 : 0) << row.name;
        if (row.message)
        {
            EXPECT_EQ (sent[0], "ReductionMeterDisplay_change") << row.name;
        }
    }

    // The title again: back to gain reduction.
    click ({ 40, 20 });
    click ({ 40, 20 });
    // The last table row leaves mode 0, so the first press goes to 1 and the second returns to 0.
    // The bar and the scale have to follow, and each press sends its own message.
    EXPECT_EQ (display.displayMode, 0);
    EXPECT_EQ (display.meter.meterMode, 0);
    EXPECT_EQ (display.meterScale.scaleMode, 0);
    EXPECT_EQ (messages().size(), 2);
}

TEST_F (ReductionMeterTest, WheelZoomsWithoutAMessage)
{
    layOut (1.0f, 230);

    struct Row
    {
        int start;
        float deltaY;
        bool reversed;
        int expected;
    };
    // A negative delta zooms out and so raises the index by one; the reversed flag swaps the
    // directions. At 0 and 6 the index stays put, and a delta of zero must not count as either
    // direction.
    const Row rows[] = {
        { 3, -0.1f, false, 4 }, { 3, 0.1f, false, 2 }, { 3, 0.1f, true, 4 },  { 3, -0.1f, true, 2 },
        { 6, -0.1f, false, 6 }, { 0, 0.1f, false, 0 }, { 3, 0.0f, false, 3 },
    };

    for (const auto& row : rows)
    {
        display.rangeIndex = row.start;
        display.updateRange();
        display.mouseWheelMove (mouseAt (display, 40.0f, 100.0f), guitest::wheel (row.deltaY, false, row.reversed));
        EXPECT_EQ (display.rangeIndex, row.expected) << row.start << " " << row.deltaY << " " << row.reversed;
    }
    EXPECT_TRUE (messages().isEmpty());

    display.setEnabled (false);
    display.rangeIndex = 3;
    // The handler is called directly, past JUCE's own event routing, so it has to check the
    // enabled state itself. When enabled, the same movement goes from 3 to 4.
    display.mouseWheelMove (mouseAt (display, 40.0f, 100.0f), guitest::wheel (-0.1f));
    EXPECT_EQ (display.rangeIndex, 3) << "disabled";
}

TEST_F (ReductionMeterTest, ZoomInAtFullScaleInGainReductionMode)
{
    // A 150-pixel bar at index 3: trunc(150 / 22) = 6 dB fit at index 2.
    layOut (1.0f, 150);

    struct Row
    {
        float level;
        bool allowed;
    };
    // The level must lie strictly below the 6 dB that fit: 6.0 is refused and 5.99 is allowed.
    const Row rows[] = { { 12.0f, false }, { 6.0f, false }, { 5.99f, true }, { 5.0f, true }, { 0.0f, true } };

    for (const auto& row : rows)
    {
        display.rangeIndex = 3;
        display.updateRange();
        display.meter.level = row.level;
        messages();
        EXPECT_EQ (display.canZoomIn(), row.allowed) << row.level;

        // The press has to obey canZoomIn(): a refused one changes no index and sends no message
        // either.
        click ({ 50, display.meter.getY() + 5 });
        EXPECT_EQ (display.rangeIndex, row.allowed ? 2 : 3) << row.level;
        EXPECT_EQ (messages().size(), row.allowed ? 1 : 0) << row.level;
    }
}

TEST_F (ReductionMeterTest, AtFullScaleTheZoomInRuleIsTheTableRule)
{
    // Gain-reduction mode at 100 %: trunc(H / table[r - 1]) > level.
    for (int h : { 40, 100, 150, 230, 345 })
    {
        ReductionMeterDisplay d;
        d.setBounds (0, 0, 82, h + 55);
        for (int r = 0; r < 7; ++r)
        {
            // Quarter steps are exact in a float, so the loop hits the whole-dB limits exactly. It
            // starts below zero because the limit itself can be 0: a 40-pixel bar at r = 1 gives
            // 40 / 72 = 0, and only negative levels pass.
            for (float level = -1.0f; level < 40.0f; level += 0.25f)
            {
                // No updateRange() is needed here: canZoomIn() has to answer from the index, not
                // from the pixels per dB applied last.
                d.rangeIndex = r;
                d.meter.level = level;
                // The integer division truncates before the cast: for h = 100 and r = 3, 100 / 22
                // gives 4, so 3.75 passes and 4.0 does not. Testing r > 0 first keeps r - 1 from
                // reading before the table.
                const bool expected = r > 0 && (float) (h / ReductionMeterDisplay::grPixelsPerDb[r - 1]) > level;
                ASSERT_EQ (d.canZoomIn(), expected) << "h " << h << " r " << r << " level " << level;
            }
        }
    }
}

TEST_F (ReductionMeterTest, AnAllowedZoomInIsNotUndoneByTheZoomOut)
{
    // The rule under test: if canZoomIn() says yes, the level must still fit after the step, or
    // the automatic zoom-out would take the user straight back.
    int allowedZoomIns = 0, oldRuleReverted = 0;

    for (float s : scales)
    {
        for (int mode : { 0, 1 })
        {
            for (int h : { 60, 150, 230, 345 })
            {
                ReductionMeterDisplay d;
                d.setScale (s);
                d.setBounds (0, 0, 123, h + scaled (55.0f, s));
                d.setMode (mode, false);

                // Index 0 has no finer range, and both the table lookup and the step below use r -
                // 1.
                for (int r = 1; r < 7; ++r)
                {
                    for (float level = 0.0f; level < 60.0f; level += 0.25f)
                    {
                        d.rangeIndex = r;
                        d.updateRange();
                        d.meter.level = level;

                        // What the old rule (unscaled table, whole height) allowed.
                        const int* table = ReductionMeterDisplay::tableFor (mode);
                        // At scale 1.5 with h = 230 and r = 3 this gives 230 / 22 = 10 dB, while
                        // the bar then draws 33 pixels per dB and shows just under 7 dB. A level
                        // of 8 is allowed here but would not fit after the step.
                        const bool oldAllowed = (float) (h / table[r - 1]) > level;

                        if (! d.canZoomIn())
                        {
                            if (oldAllowed)
                            {
                                // Takes the refused step anyway, to count how often the zoom-out
                                // would have reversed it. The next pass sets the index again, so
                                // nothing has to be restored.
                                d.rangeIndex = r - 1;
                                d.updateRange();
                                oldRuleReverted += d.levelExceedsRange() ? 1 : 0;
                            }
                            continue;
                        }

                        ++allowedZoomIns;
                        d.rangeIndex = r - 1;
                        d.updateRange();
                        ASSERT_FALSE (d.levelExceedsRange())
                            << "scale " << s << " mode " << mode << " h " << h << " r " << r << " level " << level;
                    }
                }
            }
        }
    }

    // The assertion above runs only for allowed steps, so a canZoomIn() that refused everything
    // would pass unnoticed without this lower bound. The second bound likewise shows that the
    // tried heights and scales reach cases where the two rules differ.
    EXPECT_GT (allowedZoomIns, 1000);
    EXPECT_GT (oldRuleReverted, 100) << "the old rule let the zoom-out undo zoom-ins";
}

TEST_F (ReductionMeterTest, ZoomInTableAtOtherScalesAndInTotalGain)
{
    // Bar 230 pixels. Index 3 -> 2: at 1.25 round(22 * 1.25) = 28 -> 8 dB fit;
    // at 1.5, 33 -> 6 dB; total gain at 1.0: trunc(0.7 * 230 / 16) = 10 dB.
    struct Row
    {
        float s;
        int mode;
        float level;
        bool allowed;
    };
    // In the last two rows total gain has 16 * 1.5 = 24 pixels per dB, and trunc(0.7 * 230 / 24) =
    // 6 dB fit: 6.0 is refused and 5.5 passes.
    const Row rows[] = {
        { 1.25f, 0, 8.0f, false }, { 1.25f, 0, 7.9f, true }, { 1.5f, 0, 6.0f, false }, { 1.5f, 0, 5.9f, true },
        { 1.0f, 1, 10.0f, false }, { 1.0f, 1, 9.9f, true },  { 1.5f, 1, 6.0f, false }, { 1.5f, 1, 5.5f, true },
    };

    for (const auto& row : rows)
    {
        ReductionMeterDisplay d;
        widgettest::ActionRecorder sent;
        d.addActionListener (&sent);
        d.setScale (row.s);
        d.setBounds (0, 0, 123, 230 + scaled (55.0f, row.s));
        d.setMode (row.mode, false);
        d.rangeIndex = 3;
        d.updateRange();
        d.meter.level = row.level;

        EXPECT_EQ (d.canZoomIn(), row.allowed) << row.s << " mode " << row.mode << " level " << row.level;

        // The hover hint follows the same rule.
        d.mouseMove (mouseAt (d, 50.0f, (float) d.meter.getY() + 5.0f));
        EXPECT_EQ (d.meter.hintHover, row.allowed ? -1 : 0) << row.s << " mode " << row.mode << " level " << row.level;

        d.mouseDown (mouseAt (d, 50.0f, (float) d.meter.getY() + 5.0f, widgettest::left));
        EXPECT_EQ (d.rangeIndex, row.allowed ? 2 : 3);

        // The automatic zoom-out leaves an allowed zoom-in alone.
        EXPECT_FALSE (d.zoomOutIfNeeded());
        EXPECT_EQ (d.rangeIndex, row.allowed ? 2 : 3);
        widgettest::runMessageLoop();
        // One message at most: zoomOutIfNeeded() changed nothing, so it must not have sent one
        // either.
        EXPECT_EQ (sent.messages.size(), row.allowed ? 1 : 0);
        // The recorder is destroyed before the display, so it has to be unregistered here.
        d.removeActionListener (&sent);
    }
}

TEST_F (ReductionMeterTest, AutomaticZoomOut)
{
    layOut (1.0f, 150);
    display.rangeIndex = 2;
    display.updateRange();

    display.meter.level = 6.8f; // 150 / 22 = 6.82 dB visible
    // Zooming out compares with the untruncated 6.82 dB, while zooming in to this index demands a
    // level below 6. A level between the two therefore stays in the range it is in.
    EXPECT_FALSE (display.zoomOutIfNeeded());

    display.meter.level = 7.0f;
    EXPECT_TRUE (display.zoomOutIfNeeded());
    // One call moves one index at most, and its result tells whether the index changed.
    EXPECT_EQ (display.rangeIndex, 3);
    EXPECT_EQ (messages(), juce::StringArray ("ReductionMeterDisplay_change"));

    display.rangeIndex = 6;
    display.updateRange();
    display.meter.level = 100.0f;
    // At 6 pixels per dB, 100 dB does not fit into 150 pixels, but index 6 is the coarsest range,
    // so the result is false and no step follows.
    EXPECT_FALSE (display.zoomOutIfNeeded());
    EXPECT_EQ (display.rangeIndex, 6);
}

TEST_F (ReductionMeterTest, HoverShowsTheHintOfTheHalfAndRepaintsOnlyTheHints)
{
    layOut (1.0f, 150);
    display.rangeIndex = 3;
    display.updateRange();
    widgettest::RepaintProbe probe (display);

    // Hovering splits the bar at 57 + 150 / 2 = 132: row 131 gives the zoom-in hint (-1), row 132
    // the zoom-out hint (1).
    const int middle = display.meter.getY() + display.meter.getHeight() / 2;
    display.mouseMove (mouseAt (display, 50.0f, (float) middle - 1.0f));
    EXPECT_EQ (display.meter.hintHover, -1);

    const auto bar = display.meter.getBounds();
    // Each hint is 20 by 10 pixels, centred on the 30-pixel bar. The areas are in the display's
    // coordinates because the probe watches the display, hence the bar's own offset.
    const juce::Rectangle<int> upper (bar.getX() + 15 - 10, bar.getY() + 4, 20, 10);
    const juce::Rectangle<int> lower (bar.getX() + 15 - 10, bar.getBottom() - 20, 20, 10);
    // Both hints are repainted even though only one lights up. The count is asserted because the
    // next lines index into the list.
    ASSERT_EQ (probe.areas.size(), 2u);
    EXPECT_EQ (probe.areas[0], upper);
    EXPECT_EQ (probe.areas[1], lower);

    probe.clear();
    display.mouseMove (mouseAt (display, 50.0f, (float) middle - 2.0f));
    EXPECT_TRUE (probe.areas.empty()) << "no change, no repaint";

    display.mouseMove (mouseAt (display, 50.0f, (float) middle));
    EXPECT_EQ (display.meter.hintHover, 1);

    // Index 2 fits 6 dB on this bar, so at 12 dB the upper half shows no hint.
    display.meter.level = 12.0f; // zooming in not allowed now
    display.mouseMove (mouseAt (display, 50.0f, (float) middle - 1.0f));
    EXPECT_EQ (display.meter.hintHover, 0);

    // Written without updateRange(): the hover rule has to look at the index itself.
    display.rangeIndex = 6;
    display.mouseMove (mouseAt (display, 50.0f, (float) middle + 5.0f));
    EXPECT_EQ (display.meter.hintHover, 0) << "no zooming out at index 6";

    // The hint is already 0 at this point, so it is set by hand to give mouseExit() something to
    // clear.
    display.meter.hintHover = 1;
    display.mouseExit (mouseAt (display, 50.0f, 0.0f));
    EXPECT_EQ (display.meter.hintHover, 0);
}

TEST_F (ReductionMeterTest, StaticGainOfTotalGainMode)
{
    struct Row
    {
        float makeup, dry, out;
        double expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Makeup and dry mix are added as linear amplitudes before the output gain. In the first row a
    // dry mix of -60 dB counts as silence: adding its 0.001 would give about 4.004, far outside
    // the tolerance. In the last row a NaN makeup counts as 0 dB.
    const Row rows[] = {
        { 6.0f, -60.0f, -2.0f, 4.0 },
        { 6.0f, -6.0f, -2.0f, 20.0 * std::log10 (std::pow (10.0, 0.3) + std::pow (10.0, -0.3)) - 2.0 },
        { 0.0f, -80.0f, 0.0f, 0.0 },
        { nan, -60.0f, 0.0f, 0.0 },
    };

    for (const auto& row : rows)
    {
        display.makeupDb = row.makeup;
        display.dryMixDb = row.dry;
        display.outGainDb = row.out;
        EXPECT_NEAR (display.staticGainDb(), row.expected, 1e-6) << row.makeup << " " << row.dry << " " << row.out;
    }
    // Checks the formula in the table against a plain number: 1.995 + 0.501 = 2.496, which is 7.95
    // dB, less 2.
    EXPECT_NEAR (rows[1].expected, 5.95, 0.01);
}

TEST_F (ReductionMeterTest, TotalGainScaleReadsTheStaticGainAtTheZeroLine)
{
    for (float s : scales)
    {
        ReductionMeterDisplay d;
        d.setScale (s);
        d.setBounds (0, 0, scaled (82.0f, s), scaled (285.0f, s));
        // With the dry mix at -60 dB the static gain is 6 - 2 = 4 dB, so the label on the zero
        // line has to read 4. The gains and the index are written before setMode(), which applies
        // them.
        d.makeupDb = 6.0f;
        d.dryMixDb = -60.0f;
        d.outGainDb = -2.0f;
        d.rangeIndex = 2;
        d.setMode (1, false);

        // The offset is a quarter of the scale's height, not of the bar's: at 1.0 it is 235 / 4 =
        // 58.75 pixels.
        EXPECT_FLOAT_EQ (d.meter.zeroOffsetPx, (float) d.meterScale.getHeight() * 0.25f) << s;

        auto& sc = d.meterScale;
        const auto texts =
            widgettest::textsDrawn (sc.getWidth(), sc.getHeight(), [&] (juce::Graphics& g) { sc.paint (g); });
        const float zeroLine = (float) d.meter.getY() + d.meter.zeroOffsetPx;
        const float ppd = sc.pixelsPerDb;

        auto rowOf = [&] (const char* text)
        {
            const auto* t = widgettest::findText (texts, text);
            // A label's baseline lies 4 scaled pixels below its row, so this gives the row in the
            // display's coordinates. A label that was not drawn yields a value far off, so the
            // check fails instead of reading through a null pointer.
            return t == nullptr ? -1.0e6f : (float) sc.getY() + t->baseline - (float) scaled (4.0f, s);
        };

        EXPECT_NEAR (rowOf ("4"), zeroLine, 1.0f) << "scale " << s;
        EXPECT_NEAR (rowOf ("5"), zeroLine - ppd, 1.0f) << "one row up: 5";
        EXPECT_NEAR (rowOf ("3"), zeroLine + ppd, 1.0f) << "one row down: 3";
        // Values fall going down, so 0 lies four rows below the label 4 and -1 one row further: 64
        // and 80 pixels at 1.0.
        EXPECT_NEAR (rowOf ("0"), zeroLine + 4.0f * ppd, 1.0f);
        EXPECT_NEAR (rowOf ("-1"), zeroLine + 5.0f * ppd, 1.0f);

        for (const auto& t : texts)
            EXPECT_EQ (t.height, (float) scaled (14.0f, s)) << t.text;
    }
}

TEST_F (ReductionMeterTest, GainReductionScaleCountsDownFromZero)
{
    layOut (1.0f, 230);
    display.rangeIndex = 2; // 22 pixels per dB: every row labelled, two sub-dB ticks
    display.updateRange();
    auto& sc = display.meterScale;
    const auto texts =
        widgettest::textsDrawn (sc.getWidth(), sc.getHeight(), [&] (juce::Graphics& g) { sc.paint (g); });

    ASSERT_NE (widgettest::findText (texts, "0"), nullptr);
    // Zero lies at the 5-pixel top margin, and the baseline 4 pixels below that. The label 3
    // follows 3 * 22 = 66 pixels further down.
    EXPECT_EQ (widgettest::findText (texts, "0")->baseline, 5.0f + 4.0f);
    ASSERT_NE (widgettest::findText (texts, "3"), nullptr);
    EXPECT_EQ (widgettest::findText (texts, "3")->baseline, 66.0f + 5.0f + 4.0f);
    EXPECT_EQ (widgettest::findText (texts, "-1"), nullptr);

    // The coarsest range (6 pixels per dB) labels every 3rd dB: 2 x 6 < 14 <= 3 x 6.
    display.rangeIndex = 6;
    display.updateRange();
    const auto coarse =
        widgettest::textsDrawn (sc.getWidth(), sc.getHeight(), [&] (juce::Graphics& g) { sc.paint (g); });
    EXPECT_NE (widgettest::findText (coarse, "3"), nullptr);
    EXPECT_EQ (widgettest::findText (coarse, "2"), nullptr);
    EXPECT_NE (widgettest::findText (coarse, "6"), nullptr);
}

TEST_F (ReductionMeterTest, TitlesByMode)
{
    for (float s : scales)
    {
        ReductionMeterDisplay d;
        d.setScale (s);
        d.setBounds (0, 0, scaled (82.0f, s), scaled (285.0f, s));

        for (int mode : { 0, 1 })
        {
            d.setMode (mode, false);
            const auto texts =
                widgettest::textsDrawn (d.getWidth(), d.getHeight(), [&] (juce::Graphics& g) { d.paint (g); });
            const char* expected[3] = { mode == 0 ? "Gain" : "Total", mode == 0 ? "Reduction" : "Gain", "dB" };
            const float baselines[3] = { 15.0f, 29.0f, 43.0f };

            // The lines are compared in drawing order, top to bottom, and the loop indexes into
            // the list, so a wrong count has to end the test here.
            ASSERT_EQ (texts.size(), 3u) << s << " " << mode;
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_EQ (texts[(size_t) i].text, expected[i]) << s;
                EXPECT_EQ (texts[(size_t) i].baseline, (float) scaled (baselines[i], s));
                EXPECT_EQ (texts[(size_t) i].height, (float) scaled (14.0f, s));
                EXPECT_EQ (texts[(size_t) i].colour, juce::Colours::white);
                const float centre = (texts[(size_t) i].left + texts[(size_t) i].right) / 2.0f;
                EXPECT_NEAR (centre, (float) (d.getWidth() / 2), 8.0f) << expected[i];
            }
        }
    }
}

TEST_F (ReductionMeterTest, BarDrawsLevelAndHold)
{
    layOut (1.0f, 230);
    display.rangeIndex = 2; // 22 pixels per dB
    display.updateRange();
    auto& bar = display.meter;
    bar.level = 3.0f;
    bar.holdHigh = 5.0f;

    // Level 3 reaches 3 * 22 = 66 pixels and the hold 5 * 22 = 110. The sampled rows 30, 90 and
    // 120 therefore fall inside the level, between level and hold, and below both.
    const auto image = guitest::snapshot (bar);
    EXPECT_EQ (image.getPixelAt (15, 30), juce::Colour (0xff0582ff)) << "bar down to 66";
    const auto hold = image.getPixelAt (15, 90); // hold area down to 110
    // The hold colour is translucent, so the expected value is its blend over the background, with
    // a tolerance of 1 for rounding.
    EXPECT_TRUE (guitest::near (hold, juce::Colour (0xff040404).overlaidWith (juce::Colour (0x320582ff)), 1))
        << guitest::describe (hold);
    EXPECT_EQ (image.getPixelAt (15, 120), juce::Colour (0xff040404));
}

TEST_F (ReductionMeterTest, NonFiniteValuesDrawAsZeroDb)
{
    layOut (1.0f, 150);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    for (int mode : { 0, 1 })
    {
        display.setMode (mode, false);
        auto& bar = display.meter;

        // Sets all five inputs on each call, so no odd value survives into the next picture.
        auto paintWith = [&] (float level, float low, float high, float maxGr, bool showMaxGr)
        {
            bar.level = level;
            bar.holdLow = low;
            bar.holdHigh = high;
            bar.maxGrDb = maxGr;
            bar.showMaxGr = showMaxGr;
            return guitest::snapshot (bar);
        };

        const auto zero = paintWith (0.0f, 0.0f, 0.0f, 0.0f, false);
        // The last comparison shows the maximum line, so it needs a reference of its own with that
        // line at 0 dB.
        const auto zeroWithLine = paintWith (0.0f, 0.0f, 0.0f, 0.0f, true);

        // Negative infinity also has to draw as 0 dB, not as a value far beyond the other end.
        for (float odd : { nan, inf, -inf })
        {
            EXPECT_TRUE (widgettest::samePixels (paintWith (odd, 0.0f, 0.0f, 0.0f, false), zero))
                << "level, mode " << mode;
            EXPECT_TRUE (widgettest::samePixels (paintWith (0.0f, odd, 0.0f, 0.0f, false), zero))
                << "low hold, mode " << mode;
            EXPECT_TRUE (widgettest::samePixels (paintWith (0.0f, 0.0f, odd, 0.0f, false), zero))
                << "high hold, mode " << mode;
            EXPECT_TRUE (widgettest::samePixels (paintWith (odd, odd, odd, odd, true), zeroWithLine))
                << "all, mode " << mode;
        }

        // Total gain draws a line at the level even at 0 dB, so only gain reduction leaves the bar
        // empty.
        if (mode == 0)
        {
            const int lit = widgettest::countPixels (
                zero, zero.getBounds(), [] (juce::Colour c) { return c != juce::Colour (0xff040404); });
            EXPECT_EQ (lit, 0) << "an empty bar";
        }

        bar.level = nan;
        display.rangeIndex = 3;
        display.updateRange();
        // A comparison with NaN is false whichever way round it is, so without replacing the NaN
        // first the zoom-in would be refused.
        EXPECT_TRUE (display.canZoomIn()) << "a NaN level counts as 0 dB";
        EXPECT_FALSE (display.levelExceedsRange());
    }
}

TEST_F (ReductionMeterTest, HugeValuesDrawLikeValuesJustBeyondTheBar)
{
    // Far past the bar, a value must still draw as "past the bar": the pixel
    // positions it gives stay in integer range for the renderer.
    layOut (1.5f, 345);
    display.rangeIndex = 0; // 108 pixels per dB: the largest positions
    display.updateRange();
    auto& bar = display.meter;

    struct Row
    {
        const char* name;
        float level, low, high;
        float refLevel, refLow, refHigh;
    };
    // The reference of 100 dB is already 10800 pixels down a 345-pixel bar. 1.0e30 would give
    // positions no int can hold, and 3.0e38 * 108 overflows even a float to infinity, so limiting
    // only the product to finite values is not enough.
    const Row rows[] = {
        { "level", 1.0e30f, 0.0f, 0.0f, 100.0f, 0.0f, 0.0f },
        { "largest level", 3.0e38f, 0.0f, 0.0f, 100.0f, 0.0f, 0.0f },
        { "high hold", 0.0f, 0.0f, 1.0e30f, 0.0f, 0.0f, 100.0f },
        { "low hold below", 0.0f, -1.0e30f, 0.0f, 0.0f, -100.0f, 0.0f },
        { "low hold far down", 0.0f, 1.0e30f, 1.0e30f, 0.0f, 100.0f, 100.0f },
    };

    for (int mode : { 0, 1 })
    {
        display.setMode (mode, false);
        for (const auto& row : rows)
        {
            bar.level = row.refLevel;
            bar.holdLow = row.refLow;
            bar.holdHigh = row.refHigh;
            const auto expected = guitest::snapshot (bar);

            bar.level = row.level;
            bar.holdLow = row.low;
            bar.holdHigh = row.high;
            EXPECT_TRUE (widgettest::samePixels (guitest::snapshot (bar), expected)) << row.name << ", mode " << mode;
        }

        bar.level = 1.0e30f;
        display.rangeIndex = 3;
        display.updateRange();
        EXPECT_FALSE (display.canZoomIn()) << "mode " << mode;
        EXPECT_TRUE (display.levelExceedsRange()) << "mode " << mode;
        // Returns to the finest range, so the second mode also draws its rows with its largest
        // positions.
        display.rangeIndex = 0;
        display.updateRange();
    }

    // The scale's row offset from a huge static gain stays an integer too.
    display.makeupDb = 1.0e30f;
    display.dryMixDb = -60.0f;
    // The dry mix adds nothing at -60 dB, so the result is the huge makeup cut down to the
    // drawable limit.
    EXPECT_EQ (display.staticGainDb(), (double) ReductionMeterDisplay::maxDrawableDb);
}

TEST_F (ReductionMeterTest, TotalGainBarDrawsALevelLine)
{
    layOut (1.0f, 230);
    display.rangeIndex = 2; // 16 pixels per dB in total gain
    display.setMode (1, false);
    auto& bar = display.meter;
    bar.level = 2.0f;

    const auto image = guitest::snapshot (bar);
    // A positive level lies below the zero line, here by 2 * 16 = 32 pixels. The background 4
    // pixels to either side shows that a line is drawn and not a filled bar.
    const int line = (int) (bar.zeroOffsetPx + 2.0f * 16.0f);
    EXPECT_EQ (image.getPixelAt (15, line), juce::Colour (0xff0582ff));
    EXPECT_EQ (image.getPixelAt (15, line - 4), juce::Colour (0xff040404));
    EXPECT_EQ (image.getPixelAt (15, line + 4), juce::Colour (0xff040404));
}

TEST_F (ReductionMeterTest, ModeOtherThanZeroOrOneIsStoredOnly)
{
    layOut (1.0f, 230);
    display.setMode (1, false);
    display.setMode (2, false);
    EXPECT_EQ (display.displayMode, 2);
    // The bar and the scale keep the last mode they know, although the display itself reports 2.
    EXPECT_EQ (display.meter.meterMode, 1);
    EXPECT_EQ (display.meterScale.scaleMode, 1);
    EXPECT_EQ (display.meter.zeroOffsetPx, 0.0f) << "offsets of gain-reduction mode";
    // The index was never written in this test, and 72 is index 0 of the gain-reduction table;
    // total gain would give 54.
    EXPECT_EQ (display.meter.pixelsPerDb, 72.0f) << "and its table";
    EXPECT_TRUE (messages().isEmpty());
}

TEST_F (ReductionMeterTest, ModeChangeResetsTheBarAreas)
{
    layOut (1.0f, 230);
    // Emptied by hand, so the check fails unless the mode change sets the area again.
    display.meter.barArea = {};
    // The second argument asks for the change message; with false, as in the other tests,
    // setMode() stays silent.
    display.setMode (1, true);
    EXPECT_EQ (display.meter.barArea, display.meter.getLocalBounds().toFloat());
    EXPECT_EQ (display.meter.holdArea, display.meter.getLocalBounds().toFloat());
    EXPECT_EQ (display.meter.maxGrArea, display.meter.getLocalBounds().toFloat());
    EXPECT_EQ (messages(), juce::StringArray ("ReductionMeterDisplay_change"));
}
