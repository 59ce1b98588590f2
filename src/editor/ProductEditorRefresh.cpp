// The product editor's per-tick refresh: display values, parameter pushes,
// meter, max-GR box, release lamps, curves, arcs and the loudness readout.

#include "editor/EditorStatics.h"
#include "editor/ProductEditorHelpers.h"
#include "editor/VantrellLabsBrevastoCEAudioProcessorEditor.h"
#include "params/ValueLaws.h"
#include "processor/ParameterTable.h"

#include <cmath>

using namespace ParameterTable;
using ProductEditorHelpers::dbPerLn;
using ProductEditorHelpers::roundHalfUp;
using Editor = VantrellLabsBrevastoCEAudioProcessorEditor;

//==============================================================================
void Editor::tick()
{
    productProcessor.serviceDisplayRequests();

    pushParameters();

    // Meter level: dB of gain reduction, 0 for anything unusable.
    float level = 0.0f;

    if (fdrActiveButton.getToggleState())
    {
        double g = displayNumber (fdrGainId);

        // A gain of exactly 0 has no finite logarithm, so it is read as 1, which gives 0 dB.
        if (g == 0.0)
            g = 1.0;

        // Turns a linear gain into positive dB of reduction: 0.5 gives 0.693 x 8.686, about 6.02.
        if (g > 0.0 && std::isfinite (g))
            level = (float) (-std::log (g) * dbPerLn);
    }
    else
    {
        float a = (float) displayNumber (peakPathGainId);
        float b = (float) displayNumber (rmsPathGainId);
        a = std::isfinite (a) ? a : 0.0f;
        b = std::isfinite (b) ? b : 0.0f;
        // The path gains are already in dB, so the lower one is the stronger reduction: -3 and -5
        // give a level of 5.
        level = -juce::jmin (a, b);
    }

    if (! std::isfinite (level))
        level = 0.0f;

    // Runs before updateMeter(), which draws the limit line at the returned value. That value can
    // differ from the parameter while either inertia button is on.
    const float maxGr = updateMaxGR();
    const bool showMaxGr =
        param (maxGROnParam).getIntValue() == 1 || inertiaButton.getToggleState() || invInertiaButton.getToggleState();

    updateMeter (level, maxGr, showMaxGr);
    reductionMeterDisplay.zoomOutIfNeeded();

    const auto dryMix = (float) param (dryMixParam).getValue();
    const auto makeup = (float) param (makeUpParam).getValue();
    const auto outGain = (float) param (outGainParam).getValue();

    if (dryMix != reductionMeterDisplay.dryMixDb || makeup != reductionMeterDisplay.makeupDb
        || outGain != reductionMeterDisplay.outGainDb)
    {
        reductionMeterDisplay.dryMixDb = dryMix;
        reductionMeterDisplay.makeupDb = makeup;
        reductionMeterDisplay.outGainDb = outGain;
        reductionMeterDisplay.updateRange();
    }

    updateReleaseLEDs();
    updateCurves();
    updateArcs (level);
    updateLoudness();
    // Sent after the readers above have run; the replies are meant for a later tick.
    requestNextDisplayValues();

    VantrellLabsEditor::tick();
}

float Editor::updateMaxGR()
{
    auto& maxGR = param (maxGRParam);
    // Moves the box without notifying its listeners, so a limit that is only displayed is not
    // taken for an edit by the user.
    auto setBox = [this] (float position)
    { maxGRSlider.setValue (maxGRSlider.snapValue (position, juce::Slider::notDragging), juce::dontSendNotification); };

    // Inertia is tested first, so it wins when both buttons are on.
    if (inertiaButton.getToggleState())
    {
        setBox (maxGR.toNormalised (16.0));
        return 16.0f;
    }

    if (invInertiaButton.getToggleState())
    {
        // The limit follows the ratio's normalised position, with a floor of 1 dB: position 0.5
        // gives 3 dB, and 0.1 would give 0.6 but is raised to 1.
        const RatioParameter law ({}, {}, 1.0);
        const float r = law.toNormalised (param (ratioParam).getValue());
        const float m = juce::jmax (6.0f * r, 1.0f);
        setBox (maxGR.toNormalised ((double) m));
        return m;
    }

    if (maxGRSlider.getValue() != (double) maxGR.getNormalised())
        setBox (maxGR.getNormalised());

    return (float) maxGR.getValue();
}

// Stores the new level and limit, moves the two hold marks, works out the three areas to draw, and
// repaints just the strips where they differ from the areas of the previous tick.
void Editor::updateMeter (float L, float m, bool show)
{
    auto& meter = reductionMeterDisplay.meter;
    const float s = meter.scale;

    meter.maxGrDb = m;
    // The old flag is kept because a line that appears or disappears without moving needs a full
    // repaint further down.
    const bool oldShow = meter.showMaxGr;
    meter.showMaxGr = show;
    meter.level = L;

    if (meter.holdLow >= L)
    {
        meter.holdLowCounter = 0;
        meter.holdLow = L;
    }
    else if (meter.holdLowCounter++ >= meter.holdTicks)
    {
        meter.holdLow += juce::jmax (meter.holdLow - L, 0.075f);
    }

    // A new peak is taken at once and restarts the count. With holdTicks at 3 it stands for three
    // lower ticks and starts falling on the fourth.
    if (L >= meter.holdHigh)
    {
        meter.holdHighCounter = 0;
        meter.holdHigh = L;
    }
    else if (meter.holdHigh > 0.0f && meter.holdHighCounter++ >= meter.holdTicks)
    {
        // Falls by at most 0.075 dB a tick and lands exactly on the level: from 3.05 with a level
        // of 3.0 it drops by 0.05.
        meter.holdHigh -= juce::jmin (meter.holdHigh - L, 0.075f);
    }

    const float p = meter.pixelsPerDb;
    const float z = meter.zeroOffsetPx;
    const auto W = (float) meter.getWidth();
    juce::Rectangle<float> bar, hold, line;

    if (meter.meterMode == 0)
    {
        // In this mode the areas start at the zero offset and grow with the level: 6 dB at 4
        // pixels per dB is a bar 24 high.
        bar = { 0.0f, z, W, L * p };
        hold = { 0.0f, z, W, meter.holdHigh * p };
        line = { 0.0f, m * p - (float) roundHalfUp (s), W, (float) roundHalfUp (2.0f * s) };
    }
    else
    {
        // Here the level is a thin marker and the hold area spans the lowest to the highest held
        // level. At scale 1.5 the marker starts 2 pixels above the level and is 3 high.
        bar = { 0.0f, L * p + z - (float) roundHalfUp (1.1f * s), W, (float) roundHalfUp (2.2f * s) };
        hold = { 0.0f, meter.holdLow * p + z, W, juce::jmax ((meter.holdHigh - meter.holdLow) * p, 0.0f) };
        line = { 0.0f, m * p + z - (float) roundHalfUp (s), W, (float) roundHalfUp (2.0f * s) };
    }

    // Repaints the strip between an edge's old and new place, for the top and the bottom edge. A
    // bar whose bottom moves from 24 to 30 repaints from 23 to 31, one spare pixel at each end. An
    // old area without width is skipped.
    auto repaintEdges = [&meter] (juce::Rectangle<float> old, juce::Rectangle<float> next, bool holdArea)
    {
        if ((int) old.getWidth() <= 0)
            return;

        // Edges of odd levels lie far outside the meter: held to just beyond
        // its border, so they convert to int.
        const auto edge = [h = (float) meter.getHeight()] (float y)
        { return std::isnan (y) ? 0.0f : juce::jlimit (-2.0f, h + 2.0f, y); };

        for (auto [a, b] : { std::pair { edge (old.getY()), edge (next.getY()) },
                             std::pair { edge (old.getBottom()), edge (next.getBottom()) } })
        {
            // The hold area starts its strip a pixel earlier, so an edge resting at 24 still gives
            // 23 to 24 and is redrawn. For the bar and the line the same edge gives 24 to 24 and
            // nothing is repainted.
            const int lo = holdArea ? (int) (juce::jmin (a, b) - 0.5f) : (int) (juce::jmin (a, b) + 0.5f);
            const int hi = (int) (juce::jmax (a, b) + 0.5f);

            if (hi - lo > 0)
                meter.repaint ((int) old.getX(), lo - 1, (int) old.getWidth(), hi - lo + 2);
        }
    };

    repaintEdges (meter.barArea, bar, false);
    repaintEdges (meter.holdArea, hold, true);

    // The edge strips miss a line that is switched on or off in place, so its whole old and new
    // areas are repainted.
    if ((int) meter.maxGrArea.getWidth() > 0 && oldShow != show)
    {
        meter.repaint (meter.maxGrArea.getSmallestIntegerContainer());
        meter.repaint (line.getSmallestIntegerContainer());
    }

    repaintEdges (meter.maxGrArea, line, false);

    // These become the old areas of the next tick, so they may be replaced only after the
    // comparisons above.
    meter.barArea = bar;
    meter.holdArea = hold;
    meter.maxGrArea = line;
}

// Lights the lamp of the path with the lower gain in full, and the other one partly when the two
// gains are close. The levels live in the editor between ticks, which lets a lamp fade out.
void Editor::updateReleaseLEDs()
{
    const auto a = (float) displayNumber (peakPathGainId);
    const auto b = (float) displayNumber (rmsPathGainId);
    const auto c = (float) peakCrestSlider.getValue();
    // Halves the level on each tick; from full it reaches 0.0078 after seven ticks and is set to 0
    // on the eighth.
    auto fade = [] (float& level) { level = level > 0.01f ? level * 0.5f : 0.0f; };

    // Gains above -0.01 dB count as no reduction, and both lamps fade.
    if (a > -0.01f && b > -0.01f)
    {
        fade (releaseRMSLEDLevel);
        fade (releasePeakLEDLevel);
    }
    else if (b > a)
    {
        releasePeakLEDLevel = 1.0f;
        const float d = b - a;

        // Within 0.25 dB the second lamp shows how close the paths are: a difference of 0.1 gives
        // 0.6, and 0.25 gives 0. With the crest slider at 0 the RMS lamp can only fade here.
        if (d <= 0.25f && c != 0.0f)
            releaseRMSLEDLevel = 1.0f - 4.0f * d;
        else
            fade (releaseRMSLEDLevel);
    }
    else
    {
        // Equal gains land here too, with a difference of 0, so both lamps are full unless the
        // crest slider is at 1.
        releaseRMSLEDLevel = 1.0f;
        const float d = a - b;

        if (d <= 0.25f && c != 1.0f)
            releasePeakLEDLevel = 1.0f - 4.0f * d;
        else
            fade (releasePeakLEDLevel);
    }

    releasePeakLED.setLevel (releasePeakLEDLevel);
    releaseRMSLED.setLevel (releaseRMSLEDLevel);
}

void Editor::updateCurves()
{
    // A curve is taken only from a fresh reply of the full length.
    auto freshArray = [this] (int id, int count, juce::var& reply)
    { return productProcessor.readReply (id, reply) && reply.isArray() && reply.size() == count; };

    // The flag stays set until a full curve arrives, so this control is sent again on every tick
    // until then.
    if (lowRelaxDisplay.scaleDirty)
        productProcessor.sendControl (keyFilterCurveControl, {});

    juce::var reply;

    if (freshArray (keyFilterCurveId, numLowRelaxPoints, reply))
    {
        // The reply holds linear gains, turned into dB here: 2.0 becomes about 6.02.
        for (int k = 0; k < numLowRelaxPoints; ++k)
            lowRelaxCurve[(size_t) k] = std::log ((double) reply[k]) * dbPerLn;

        // The display is laid out for the new scale only once there is a curve to go with it.
        if (lowRelaxDisplay.scaleDirty)
        {
            lowRelaxDisplay.scaleDirty = false;
            lowRelaxDisplay.resized();
        }

        lowRelaxDisplay.curveLayer.setCurveData (lowRelaxFrequencies.data(), lowRelaxCurve.data(), numLowRelaxPoints);
    }

    // While this is off the second display keeps its dirty flag, and its new layout waits until it
    // is on again.
    if (! param (fdrActiveParam).getBoolValue())
        return;

    if (fdrDisplay.scaleDirty)
        productProcessor.sendControl (fdrCurveControl, {});

    if (freshArray (fdrCurveId, numFdrPoints, reply))
    {
        // Maps 1 to 0, 2 to 0.5 and 4 to 0.75, approaching 1 for large values.
        for (int k = 0; k < numFdrPoints; ++k)
            fdrCurve[(size_t) k] = 1.0 - 1.0 / (double) reply[k];

        if (fdrDisplay.scaleDirty)
        {
            fdrDisplay.scaleDirty = false;
            fdrDisplay.resized();
        }

        fdrDisplay.curveLayer.setCurveData (fdrFrequencies.data(), fdrCurve.data(), numFdrPoints);
    }
}

// Sets the level arcs of two sliders in normalised positions: the threshold arc from the louder of
// two levels, the make-up arc from the current reduction.
void Editor::updateArcs (float level)
{
    // A level that is not finite counts as never answered.
    const auto finiteOrZero = [] (double v) { return std::isfinite (v) ? v : 0.0; };

    auto& threshold = param (thresholdParam);
    const auto range = (float) (threshold.getMaximum() - threshold.getMinimum());
    const float louder =
        (float) juce::jmax (finiteOrZero (displayNumber (firstLevelId)), finiteOrZero (displayNumber (secondLevelId)));
    // With a range of 60 dB, a level of -20 starts the arc at 0.33 and a level of 0 at 0, so
    // louder input gives a longer arc. The finite test also covers a range of zero.
    const float t = std::isfinite (louder / range) ? juce::jlimit (0.0f, 1.0f, -louder / range) : 0.0f;

    if (thresholdSlider.levelStart != t || thresholdSlider.levelEnd != 1.0f)
    {
        thresholdSlider.levelStart = t;
        thresholdSlider.levelEnd = 1.0f;
        thresholdSlider.updateLevelArc();
    }

    auto& makeup = param (makeUpParam);
    const double mk = makeup.getValue();
    // The arc runs from the make-up gain less the reduction to the make-up gain itself: 6 dB with
    // 4 dB of reduction spans 2 to 6. Clamping comes first so that toNormalised() gets a value
    // within the parameter's range.
    const double a = juce::jlimit (makeup.getMinimum(), makeup.getMaximum(), mk - finiteOrZero ((double) level));
    const float p1 = juce::jlimit (0.0f, 1.0f, makeup.toNormalised (a));
    const float p2 = juce::jlimit (0.0f, 1.0f, makeup.toNormalised (mk));
    const float lo = juce::jmin (p1, p2);
    const float hi = juce::jmax (p1, p2);

    // Compared sorted, as stored: an unchanged arc is not rebuilt.
    if (makeupSlider.levelStart != lo || makeupSlider.levelEnd != hi)
    {
        makeupSlider.levelStart = lo;
        makeupSlider.levelEnd = hi;
        makeupSlider.updateLevelArc();
    }
}

// Gives the gain that cancels a loudness ratio: 2.0 needs about -6.02 dB. For a ratio that is
// zero, negative or not finite it returns false and leaves gainDb as it was.
bool Editor::trimGainFor (double ratio, double& gainDb)
{
    if (! std::isfinite (ratio) || ratio <= 0.0)
        return false;

    gainDb = -std::log (ratio) * dbPerLn;
    return std::isfinite (gainDb);
}

juce::Point<float> Editor::mouseScreenPosition() const
{
    return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
}

// Turns the loudness ratio into the readout text, the hover display and the lamp. Under bypass it
// returns before the estimate, so the stored readings and the state stand still until bypass ends.
void Editor::updateLoudness()
{
    auto& outGain = param (outGainParam);
    const auto slot = productProcessor.getReplySlot (loudnessRatioId);
    // A missing reply becomes 0, which trimGainFor() refuses, and the readout shows "--".
    const double r = slot.isVoid() ? 0.0 : (double) slot;
    double trim = 0.0;
    const bool usable = trimGainFor (r, trim);
    const bool bypassed = bypassButton.getToggleState() || displayFlag (hostBypassedId);

    // 1. Readout
    const auto text = usable ? juce::String (juce::jlimit (outGain.getMinimum(), outGain.getMaximum(), trim), 1) + " dB"
                             : juce::String ("--");

    if (loudnessButton.getButtonText() != text)
    {
        loudnessButton.setButtonText (text);
        loudnessButton.repaint();
    }

    // 2. Bypass
    float target = 1.0f;

    if (bypassed)
        equalLoudLED.setColourIndex (4);

    // 3. Hover display over TRIM's area moved 3 pixels right
    const auto screen = mouseScreenPosition();
    const auto m = getLocalPoint (nullptr, juce::Point<int> (juce::roundToInt (screen.x), juce::roundToInt (screen.y)));
    const auto T = trimButton.getBounds();
    const bool over =
        T.getX() + 3 <= m.x && m.x < T.getX() + 3 + T.getWidth() && T.getY() <= m.y && m.y < T.getBottom();

    if (! bypassed && ! deltaButton.getToggleState() && helpOverlay == nullptr && ! sliderDragActive && over)
    {
        // The button is added again only when it is not already a visible child, and raised only
        // when another child lies above it, so a resting mouse does not reorder the children on
        // every tick.
        if (loudnessButton.getParentComponent() != this || ! loudnessButton.isVisible())
            addAndMakeVisible (loudnessButton);
        else if (getIndexOfChildComponent (&loudnessButton) != getNumChildComponents() - 1)
            loudnessButton.toFront (false);

        // A half-typed output gain is dropped, not committed.
        for (auto* child : outGainSlider.getChildren())
            if (auto* box = dynamic_cast<juce::Label*> (child); box != nullptr && box->isBeingEdited())
                box->hideEditor (true);
    }
    else if (loudnessButton.getParentComponent() == this)
    {
        removeChildComponent (&loudnessButton);
    }

    if (bypassed)
    {
        // Under bypass the lamp goes straight to full, without the fade used below.
        if (equalLoudLED.level != target)
            equalLoudLED.setLevel (target);

        return;
    }

    // 4. Estimate, once a second
    const auto now = EditorClock::millisecondCounter();

    if (now - lastLoudnessCheckMs >= 1000)
    {
        // This time also paces the blinking further down.
        lastLoudnessCheckMs = now;

        if (! usable)
        {
            // No estimate to rate.
            equalLoudState = 0;
        }
        else
        {
            const double cur = r;
            // The estimate counts as steady when all three readings lie within 0.2 dB of their
            // mean, a factor of about 0.977 to 1.023. Readings of 1.00, 1.01 and 1.02 pass; 1.0,
            // 1.0 and 1.1 have a mean of 1.033 and fail, because 1.1 exceeds 1.057.
            const double avg = (latestLoudness + cur + previousLoudness) / 3.0;
            const double up = std::exp (0.2 * std::log (10.0) / 20.0);
            const double down = std::exp (-0.2 * std::log (10.0) / 20.0);
            auto outside = [&] (double v) { return v > avg * up || v < avg * down; };

            if (outside (previousLoudness) || outside (latestLoudness) || outside (cur))
            {
                equalLoudState = 0;
            }
            else
            {
                if (equalLoudState == 0)
                    equalLoudState = 1;

                // The output gain is inverted to compare it with the ratio: -6.02 dB gives 2.0,
                // which matches a ratio of 2.0. State 2 means a match within 0.2 dB, state 1 a
                // steady estimate with another gain set.
                const double g = std::exp (-outGain.getValue() * std::log (10.0) / 20.0);
                equalLoudState = (cur * down <= g && g <= cur * up) ? 2 : 1;
            }

            // The older reading must be shifted before the newer one is overwritten. Unusable
            // estimates do not enter this history.
            previousLoudness = latestLoudness;
            latestLoudness = cur;
        }
    }

    // 5. Colour by state
    static const int ledColours[] = { 1, 2, 0 };
    static const juce::uint32 textColours[] = { 0xffe52910, 0xff5dcc45, 0xff05afff };
    // The state indexes both colour tables, so it is held to their three entries.
    const int state = juce::jlimit (0, 2, equalLoudState);

    equalLoudLED.setColourIndex (ledColours[state]);
    loudnessButton.setColour (juce::TextButton::textColourOnId, juce::Colour (textColours[state]));

    // Without a steady estimate the lamp blinks once a second: its target is dark for the first
    // 500 ms after a check and lit for the rest.
    if (state == 0)
        target = now - lastLoudnessCheckMs > 499 ? 1.0f : 0.0f;

    // 6. Fade towards the target
    if (equalLoudLED.level != target)
    {
        // Each tick covers a fifth of the remaining way: from 0 towards 1 it goes 0.2, 0.36,
        // 0.488. The steps alone would only creep up on the target, so the ends snap at 0.99 and
        // 0.01.
        float level = equalLoudLED.level + (target - equalLoudLED.level) * 0.2f;

        if (level > 0.99f)
            level = 1.0f;
        else if (level < 0.01f)
            level = 0.0f;

        equalLoudLED.setLevel (level);
    }
}

void Editor::requestNextDisplayValues()
{
    // Relies on the ids being consecutive; a display value numbered outside these two ends is not
    // requested by this loop.
    for (int d = sidechainPresentId; d <= keyFilterCurveId; ++d)
        productProcessor.requestDisplayValue (d);

    // Matches updateCurves(), which does not read this curve while the parameter is off.
    if (param (fdrActiveParam).getBoolValue())
        productProcessor.requestDisplayValue (fdrCurveId);
}
