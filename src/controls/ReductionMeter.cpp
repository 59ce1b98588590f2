/*
 * Draws a level bar beside its dB scale and lets the mouse choose how many pixels one dB takes.
 * The display panel holds the mode, range index and gain values; updateRange turns them into pixel
 * values and writes these into the bar and the scale, which paint from their own fields. Both
 * children ignore the mouse, so the panel does the hit testing in its own coordinates. Zooming in
 * is allowed only where the level still fits, which keeps it from fighting zoomOutIfNeeded. Code
 * that writes a gain value, the range index or the mode field directly must call updateRange for
 * it to show.
 */
#include "controls/ReductionMeter.h"

#include "controls/SharedFonts.h"
#include "controls/UiScale.h"

#include <cmath>

namespace
{
// Skips rectangles without a positive size, such as the zero height at 0 dB or the negative height
// that a hold value below 0 dB gives.
void fillIfNotEmpty (juce::Graphics& g, juce::Rectangle<float> r)
{
    if (r.getWidth() > 0.0f && r.getHeight() > 0.0f)
        g.fillRect (r);
}
} // namespace

//==============================================================================
ReductionMeter::ReductionMeter()
{
    // Opaque means nothing is painted behind the bar, so paint must fill the whole area with a
    // solid colour first.
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

ReductionMeter::~ReductionMeter() = default;

juce::Rectangle<int> ReductionMeter::upperHintArea() const
{
    const float s = scale;
    return juce::Rectangle<int> (getWidth() / 2 - UiScale::truncPxPlusHalf (10.0f, s),
                                 UiScale::truncPxPlusHalf (4.0f, s),
                                 UiScale::truncPxPlusHalf (20.0f, s),
                                 UiScale::truncPxPlusHalf (10.0f, s))
        .getIntersection (getLocalBounds());
}

juce::Rectangle<int> ReductionMeter::lowerHintArea() const
{
    const float s = scale;
    return juce::Rectangle<int> (getWidth() / 2 - UiScale::truncPxPlusHalf (10.0f, s),
                                 getHeight() - UiScale::truncPxPlusHalf (20.0f, s),
                                 UiScale::truncPxPlusHalf (20.0f, s),
                                 UiScale::truncPxPlusHalf (10.0f, s))
        .getIntersection (getLocalBounds());
}

void ReductionMeter::setHintHover (int hover)
{
    if (hover == hintHover)
        return;

    // Both areas are repainted because moving from one half to the other clears one sign and
    // lights the other.
    hintHover = hover;
    repaint (upperHintArea());
    repaint (lowerHintArea());
}

// Used after the mode, the zero position or the pixels per dB change, when areas remembered from
// the old geometry no longer match what is drawn.
void ReductionMeter::reset()
{
    repaint();
    barArea = holdArea = maxGrArea = getLocalBounds().toFloat();
}

void ReductionMeter::paint (juce::Graphics& g)
{
    const float s = scale;
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float ppd = pixelsPerDb;
    const float z = zeroOffsetPx;

    const float shownLevel = ReductionMeterDisplay::drawableDb (level);
    const float shownLow = ReductionMeterDisplay::drawableDb (holdLow);
    const float shownHigh = ReductionMeterDisplay::drawableDb (holdHigh);

    g.fillAll (juce::Colour (0xff040404));

    // A negative level is held at zero, so the bar is empty in mode 0 and the marker rests on the
    // zero line in the other mode.
    const float bar = juce::jmax (shownLevel * ppd, 0.0f);

    if (meterMode == 0)
    {
        // The hold colour goes first and the bar covers it, leaving only the excess visible. At 22
        // pixels per dB, a level of 3 and a high hold of 5 give a 66 pixel bar with 44 pixels of
        // hold below it.
        g.setColour (holdColour);
        fillIfNotEmpty (g, { 0.0f, z, w, shownHigh * ppd });
        g.setColour (barColour);
        fillIfNotEmpty (g, { 0.0f, z, w, bar });
    }
    else
    {
        const float t = (float) UiScale::truncPxPlusHalf (1.5f, s);
        g.setColour (holdColour);
        fillIfNotEmpty (g, { 0.0f, shownLow * ppd + z - t, w, juce::jmin ((shownHigh - shownLow) * ppd, 0.0f) + t });
        g.setColour (barColour);
        // This mode shows the level as a thin line rather than a filled bar. Starting about half
        // the line's height higher centres it on the level.
        fillIfNotEmpty (g,
                        { 0.0f,
                          bar + z - (float) UiScale::truncPxPlusHalf (1.1f, s),
                          w,
                          (float) UiScale::truncPxPlusHalf (2.2f, s) });
    }

    if (showMaxGr)
    {
        // The same mapping as the bar, dB times pixels per dB plus the zero offset, so the line
        // meets the bar's end exactly when the level reaches the setting.
        const float y = ReductionMeterDisplay::drawableDb (maxGrDb) * ppd + z;
        const float dash = (float) UiScale::truncPxPlusHalf (2.0f, s);
        const float dashes[] = { dash, dash };
        g.setColour (barColour);
        g.drawDashedLine ({ 0.0f, y, w, y }, dashes, 2, (float) UiScale::truncPxPlusHalf (1.6f, s));
    }

    // Hints: the sign of the half under the pointer.
    auto fadeOut = [] (int& counter)
    {
        if (counter > 0)
            --counter;
    };
    auto light = [] (int& counter)
    {
        if (counter <= 0)
            counter = 1;
    };

    // The signs follow the step of the range index, not the magnification: -1 belongs to the upper
    // half, which lowers the index and gives more pixels per dB. The counters change before the
    // text is drawn, so a sign lit at 1 drops to 0 and vanishes in the first paint after the
    // pointer leaves.
    if (hintHover == 1)
    {
        fadeOut (minusHintCounter);
        light (plusHintCounter);
    }
    else if (hintHover == -1)
    {
        fadeOut (plusHintCounter);
        light (minusHintCounter);
    }
    else
    {
        fadeOut (minusHintCounter);
        fadeOut (plusHintCounter);
    }

    const int centreX = getWidth() / 2;
    g.setFont (makeSemiBoldFont ((float) UiScale::truncPxPlusHalf (15.0f, s)));
    g.setColour (juce::Colours::white.withAlpha (plusHintCounter > 0 ? 1.0f : 0.0f));
    g.drawSingleLineText (
        "+", centreX, (int) h - UiScale::truncPxPlusHalf (12.0f, s), juce::Justification::horizontallyCentred);

    g.setFont (makeSemiBoldFont ((float) UiScale::truncPxPlusHalf (18.0f, s)));
    g.setColour (juce::Colours::white.withAlpha (minusHintCounter > 0 ? 1.0f : 0.0f));
    g.drawSingleLineText ("-", centreX, UiScale::truncPxPlusHalf (12.0f, s), juce::Justification::horizontallyCentred);
}

//==============================================================================
ReductionMeterScale::ReductionMeterScale()
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    // The scale is kept as an image and reused when its surroundings repaint, so a change to its
    // fields shows only after a call to repaint().
    setBufferedToImage (true);
}

ReductionMeterScale::~ReductionMeterScale() = default;

void ReductionMeterScale::paint (juce::Graphics& g)
{
    const float s = scale;
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float ppd = pixelsPerDb;

    g.fillAll (juce::Colour (0xff000000));

    // The label font height is also the smallest distance allowed between two labels.
    const int t14 = UiScale::truncPxPlusHalf (14.0f, s);
    // The step of 24 remains when even 12 dB is too short for a label.
    int labelStep = 24, minorPerDb = 0;
    if (ppd >= (float) t14)
    {
        labelStep = 1;
        if (ppd - (float) t14 > (float) UiScale::truncPxPlusHalf (40.0f, s))
            minorPerDb = 4;
        else if (ppd - (float) t14 > (float) UiScale::truncPxPlusHalf (10.0f, s))
            minorPerDb = 2;
    }
    else
    {
        // Takes the first step whose labels do not collide. With t14 at 14, 11 pixels per dB gives
        // 22 at step 2, while 6 gives only 12 at step 2 and so uses step 3 with 18.
        for (int step : { 2, 3, 4, 6, 12 })
        {
            if ((float) step * ppd >= (float) t14)
            {
                labelStep = step;
                break;
            }
        }
    }

    const int tickStep = (float) UiScale::truncPxPlusHalf (4.0f, s) > ppd ? 2 : 1;
    // One row more than fits, so the last partial dB is covered. The division needs pixelsPerDb
    // above zero.
    const int rows = (int) (h / ppd + 1.0f);
    const bool totalGain = scaleMode == 1;
    // In total-gain mode the offset can move row 0 far down, so rows above it are needed for
    // positive gains. The range is generous, and the tests in the loop drop the rows outside the
    // view.
    const int firstRow = totalGain ? -60 : 0;
    const int endRow = totalGain ? rows + 120 : rows;

    const int rowPitch = (int) ppd;
    // The scale starts 5 unscaled pixels above the bar, and the default top margin makes up for
    // it, so row 0 lines up with the bar's top edge when the offset is 0.
    const int rowOffset = (int) offsetPx + UiScale::truncPxPlusHalf (topMarginPx, s);
    const int margin10 = UiScale::truncPxPlusHalf (10.0f, s);
    const int labelRight = (int) w - UiScale::truncPxPlusHalf (8.0f, s);

    g.setFont (makeRegularFont ((float) t14));

    for (int i = firstRow; i < endRow; ++i)
    {
        const int y = rowPitch * i + rowOffset;

        // Rows just above the edge are still drawn, because the lower part of their label can
        // reach into view.
        if (totalGain && y + margin10 < 0)
            continue;

        // With 72 pixels per dB and 4 parts, the ticks fall at 0, 18, 36 and 54 pixels; the first
        // lies on the row's own line.
        for (int k = 0; k < minorPerDb; ++k)
        {
            g.setColour (majorTickColour);
            g.drawRect (juce::Rectangle<float> (w - (float) UiScale::truncPxPlusHalf (2.0f, s),
                                                (float) (y + (int) (ppd / (float) minorPerDb) * k),
                                                2.0f * s,
                                                s),
                        1.0f);
        }

        // The remainder is also zero for negative multiples, so rows above row 0 are labelled at
        // the same spacing.
        if (i % labelStep == 0)
        {
            // A label too close to the bottom edge is left out, but its tick is still drawn.
            if ((float) (y + 4) < h)
            {
                // Rows count downwards while output gain grows upwards, so total-gain labels flip
                // the sign: row -6 reads 6.
                const int number = totalGain && i != 0 ? -i : i;
                g.setColour (labelColour);
                g.drawSingleLineText (juce::String (number),
                                      labelRight,
                                      y + UiScale::truncPxPlusHalf (4.0f, s),
                                      juce::Justification::right);
            }

            g.setColour (majorTickColour);
            g.drawRect (juce::Rectangle<float> (w - (float) UiScale::truncPxPlusHalf (3.0f, s), (float) y, 3.0f * s, s),
                        1.0f);
        }
        else if (i % tickStep == 0)
        {
            g.setColour (minorTickColour);
            g.drawRect (juce::Rectangle<float> (w - (float) UiScale::truncPxPlusHalf (2.0f, s), (float) y, 2.0f * s, s),
                        1.0f);
        }

        if (totalGain && (float) (y + margin10) > h)
            break;
    }
}

//==============================================================================
const int ReductionMeterDisplay::grPixelsPerDb[rangeCount] = { 72, 36, 22, 14, 11, 8, 6 };
// Like the other table, this runs from fine to coarse, so a higher range index zooms out. Each
// entry is smaller than its gain-reduction counterpart, which fits more dB into the same height.
const int ReductionMeterDisplay::totalGainPixelsPerDb[rangeCount] = { 54, 27, 16, 10, 8, 6, 4 };

ReductionMeterDisplay::ReductionMeterDisplay()
{
    addAndMakeVisible (meter);
    addAndMakeVisible (meterScale);
}

ReductionMeterDisplay::~ReductionMeterDisplay() = default;

// Any mode other than 1 uses the gain-reduction table.
const int* ReductionMeterDisplay::tableFor (int mode) { return mode == 1 ? totalGainPixelsPerDb : grPixelsPerDb; }

float ReductionMeterDisplay::drawableDb (float db)
{
    // Kept well inside the range where pixel positions (dB times pixels per dB,
    // and the renderer's 1/256-pixel steps) still fit an int.
    return std::isfinite (db) ? juce::jlimit (-maxDrawableDb, maxDrawableDb, db) : 0.0f;
}

// The two paths add as amplitudes, not as dB: makeup 0 and dry mix 0 give 20 * log10 (2), about 6
// dB, before the output gain. With the dry mix at -60, makeup 6 and output -2 simply give 4.
double ReductionMeterDisplay::staticGainDb() const
{
    double gain;
    if (dryMixDb > -60.0f)
        gain = 20.0 * std::log10 (std::pow (10.0, (double) makeupDb / 20.0) + std::pow (10.0, (double) dryMixDb / 20.0))
               + (double) outGainDb;
    else
        gain = (double) makeupDb + (double) outGainDb;

    // The scale's row offset is made an integer from it.
    return std::isfinite (gain) ? juce::jlimit (-(double) maxDrawableDb, (double) maxDrawableDb, gain) : 0.0;
}

// The zero line sits a quarter of the way down in total-gain mode, leaving about three quarters
// below it; 0.7 stays slightly under that, so the level counts as too large a little before it
// reaches the bottom.
float ReductionMeterDisplay::spanFactor() const { return displayMode == 1 ? 0.7f : 1.0f; }

bool ReductionMeterDisplay::canZoomIn() const
{
    if (rangeIndex <= 0)
        return false;

    const int finer = juce::jlimit (0, rangeCount - 1, rangeIndex - 1);
    const int ppd = UiScale::truncPxPlusHalf ((float) tableFor (displayMode)[finer], scale);
    // Cutting the span to whole dB makes this test stricter than levelExceedsRange. A 370 pixel
    // bar at 36 pixels per dB spans 10.3 dB, so a level of 9.9 may zoom in, but 10.1 may not.
    const int visibleDb = (int) (spanFactor() * (float) meter.getHeight() / (float) ppd);
    return (float) visibleDb > drawableDb (meter.level);
}

bool ReductionMeterDisplay::levelExceedsRange() const
{
    // Written as a negation so that NaN is turned away along with zero and negative values before
    // the division.
    if (! (meter.pixelsPerDb > 0.0f))
        return false;

    return drawableDb (meter.level) > spanFactor() * (float) meter.getHeight() / meter.pixelsPerDb;
}

bool ReductionMeterDisplay::zoomOutIfNeeded()
{
    // Index 6 is the coarsest range, so 5 is the last one that can step out.
    if (! levelExceedsRange() || rangeIndex > 5)
        return false;

    // Moves a single step even if the level needs more, so a large jump takes several calls. The
    // new range is applied before the message goes out.
    zoomTo (juce::jmax (0, rangeIndex + 1));
    sendActionMessage (changeMessage);
    return true;
}

// Stores the index as given, so callers keep it within the table. It sends no message; callers
// that want one send it themselves, and the wheel does not.
void ReductionMeterDisplay::zoomTo (int newIndex)
{
    rangeIndex = newIndex;
    updateRange();
}

void ReductionMeterDisplay::resized()
{
    const float s = scale;
    const int h = getHeight();

    meterScale.setBounds (UiScale::truncPxPlusHalf (5.0f, s),
                          UiScale::truncPxPlusHalf (52.0f, s),
                          UiScale::truncPxPlusHalf (25.0f, s),
                          h - UiScale::truncPxPlusHalf (50.0f, s));
    meter.setBounds (UiScale::truncPxPlusHalf (38.0f, s),
                     UiScale::truncPxPlusHalf (57.0f, s),
                     UiScale::truncPxPlusHalf (30.0f, s),
                     h - UiScale::truncPxPlusHalf (55.0f, s));

    meter.setScale (s);
    meterScale.setScale (s);

    // Must come after the children's bounds are set, because the zero line is taken from the
    // scale's height.
    updateRange();
}

void ReductionMeterDisplay::updateRange()
{
    // Only the lookup is clamped; an index outside the table stays in rangeIndex.
    const int index = juce::jlimit (0, rangeCount - 1, rangeIndex);
    const float ppd = (float) UiScale::truncPxPlusHalf ((float) tableFor (displayMode)[index], scale);

    if (meterScale.pixelsPerDb != ppd)
    {
        meterScale.pixelsPerDb = ppd;
        meterScale.repaint();
    }

    if (meter.pixelsPerDb != ppd)
    {
        meter.pixelsPerDb = ppd;
        meter.reset();
    }

    // The bar's zero line and the scale's row 0 differ by the static gain, so the label at the
    // zero line reads that gain. With a scale height of 400, 16 pixels per dB and a static gain of
    // 6, zero is 100 and offset 196; row -6, labelled 6, then falls 96 pixels higher, level with
    // the zero line.
    float zero = 0.0f, offset = 0.0f;
    if (displayMode == 1)
    {
        zero = (float) meterScale.getHeight() / ppd * 0.25f * ppd;
        offset = ppd * (float) staticGainDb() + zero;
    }

    if (meter.zeroOffsetPx != zero)
    {
        meter.zeroOffsetPx = zero;
        meter.reset();
    }

    if (meterScale.offsetPx != offset)
    {
        meterScale.offsetPx = offset;
        meterScale.repaint();
    }

    // Refreshes the scale's stored image even when neither compared value has changed.
    meterScale.repaint();
}

void ReductionMeterDisplay::setMode (int mode, bool notify)
{
    // Stored before updateRange, which picks the table and the zero line by it. For a mode other
    // than 0 or 1 the children keep their previous one.
    displayMode = mode;

    if (mode == 0 || mode == 1)
    {
        if (meterScale.scaleMode != mode)
        {
            meterScale.scaleMode = mode;
            meterScale.repaint();
        }

        if (meter.meterMode != mode)
        {
            meter.meterMode = mode;
            meter.reset();
        }
    }

    updateRange();

    if (notify)
        sendActionMessage (changeMessage);
}

// A hint lights only where a zoom step is possible, using the same limits as a click.
void ReductionMeterDisplay::mouseMove (const juce::MouseEvent& e)
{
    const auto bar = meter.getBounds();
    const int middle = bar.getY() + bar.getHeight() / 2;
    const int y = e.getPosition().y;

    if (y < middle)
        meter.setHintHover (canZoomIn() ? -1 : 0);
    else
        meter.setHintHover (rangeIndex <= 5 ? 1 : 0);
}

void ReductionMeterDisplay::mouseExit (const juce::MouseEvent&) { meter.setHintHover (0); }

void ReductionMeterDisplay::mouseDown (const juce::MouseEvent& e)
{
    // The union takes in the scale, so a click on the dB numbers zooms as well.
    const auto area = meter.getBounds().getUnion (meterScale.getBounds());
    const auto p = e.getPosition();

    if (area.contains (p))
    {
        const int middle = area.getY() + area.getHeight() / 2;

        if (p.y <= middle)
        {
            if (canZoomIn())
            {
                zoomTo (juce::jlimit (0, rangeCount - 1, rangeIndex - 1));
                sendActionMessage (changeMessage);
            }
            else
            {
                // The level may have risen since the last mouse move, so a hint that no longer
                // applies is cleared here.
                meter.setHintHover (0);
            }
        }
        else
        {
            if (rangeIndex <= 5)
            {
                zoomTo (juce::jmax (0, rangeIndex + 1));
                sendActionMessage (changeMessage);
            }
            else
            {
                meter.setHintHover (0);
            }
        }
    }
    else if (p.y < area.getY())
    {
        // Any click above the bar and scale counts as a title click, whatever its horizontal
        // position.
        setMode (displayMode == 0 ? 1 : 0, true);
        // The panel paints the title itself, and setMode repaints only the children.
        repaint();
    }
}

void ReductionMeterDisplay::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled() || wheel.deltaY == 0.0f)
        return;

    // Wheel up zooms in. Flipping a reversed wheel makes the physical direction count, whatever
    // the system's scroll setting. Each event moves at most one step, however large its delta.
    int direction = wheel.deltaY > 0.0f ? -1 : 1;
    if (wheel.isReversed)
        direction = -direction;

    if (direction == 1)
    {
        if (rangeIndex <= 5)
            zoomTo (juce::jmax (0, rangeIndex + 1));
    }
    else if (canZoomIn())
    {
        zoomTo (juce::jlimit (0, rangeCount - 1, rangeIndex - 1));
    }
}

void ReductionMeterDisplay::paint (juce::Graphics& g)
{
    const float s = scale;
    const bool gainReduction = displayMode == 0;
    const char* const lines[3] = { gainReduction ? "Gain" : "Total", gainReduction ? "Reduction" : "Gain", "dB" };
    // The last baseline, at 43, stays above the scale, which starts at 52 before scaling.
    const float baselines[3] = { 15.0f, 29.0f, 43.0f };

    g.setColour (juce::Colours::white);
    g.setFont (makeSemiBoldFont ((float) UiScale::truncPxPlusHalf (14.0f, s)));

    for (int i = 0; i < 3; ++i)
        g.drawSingleLineText (lines[i],
                              getWidth() / 2,
                              UiScale::truncPxPlusHalf (baselines[i], s),
                              juce::Justification::horizontallyCentred);
}
