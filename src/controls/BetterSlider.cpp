/*
 * Maps a knob and its text box onto one parameter's normalised value. Attaching a parameter sets
 * the range, interval, value and reset point, and drags, wheel notches and typed text then work
 * within them. The mouse handlers record the button state and modifiers that snapValue reads, so
 * drags snap there, while the wheel works out its own target. With no parameter attached, values
 * stay unsnapped and text falls back to plain numbers.
 */
#include "controls/BetterSlider.h"

#include "controls/DrawingRoutines.h"
#include "params/Parameter.h"

#include <algorithm>
#include <cmath>
#include <vector>

BetterSlider::BetterSlider (const juce::String& componentName) : juce::Slider (componentName)
{
    setRepaintsOnMouseActivity (false);
    setOpaque (false);
    setBufferedToImage (true);
}

BetterSlider::~BetterSlider() = default;

bool BetterSlider::parameterIsInverted() const
{
    return parameter != nullptr && (parameter->getFlags() & Parameter::inverted) != 0;
}

void BetterSlider::attachParameter (Parameter* p, int index)
{
    jassert (p != nullptr);
    parameter = p;
    parameterIndex = index;

    // Inversion swaps the two limits, so lo then holds the normalised position of the upper limit;
    // parameter must already be set, as parameterIsInverted reads it.
    float lo = p->toNormalised (p->getLimitedMinimum());
    float hi = p->toNormalised (p->getLimitedMaximum());
    if (parameterIsInverted())
        std::swap (lo, hi);

    if (ruler.rangeStart != lo || ruler.rangeEnd != hi)
    {
        ruler.rangeStart = lo;
        ruler.rangeEnd = hi;
        ruler.repaint();
    }

    const int n = p->getNumSteps();
    // Five steps give 1 / 4 = 0.25, as both ends count as steps; 0 or 1 step leaves the interval
    // at 0, which means continuous.
    const double interval = n >= 2 ? 1.0 / (double) (n - 1) : 0.0;
    setRange (lo, hi, interval);
    // The range must be in place first, because setValue constrains to it; listeners are not told
    // about the attach.
    setValue (snapValue (p->getNormalised(), notDragging), juce::dontSendNotification);

    fineStep = (double) p->getNiceInterval (true);
    setDoubleClickReturnValue (true, p->toNormalised (p->getResetValue()), juce::ModifierKeys::altModifier);

    if (n == 0)
        setTextBoxIsEditable (true);
}

void BetterSlider::setScale (float newScale)
{
    if (newScale == scale)
        return;

    scale = newScale;
    ruler.setScale (newScale);
    resized();
}

//==============================================================================
juce::Array<float> BetterSlider::getSnapPositions() const
{
    juce::Array<float> positions;
    if (parameter != nullptr)
        for (auto v : parameter->getSnapValues())
            positions.add (parameter->toNormalised (v));
    return positions;
}

float BetterSlider::nearestSnapPosition (const juce::Array<float>& positions, float value)
{
    float best = 0.0f;
    // Position 0 is the first candidate, and its distance equals value only while value is not
    // negative. For 0.75 and a single position 0.5, both 0.5 and 1 lie 0.25 away, and the strict
    // comparisons keep 0.5.
    float bestDistance = value;

    for (auto p : positions)
    {
        const float distance = std::abs (p - value);
        if (distance < bestDistance)
        {
            best = p;
            bestDistance = distance;
        }
    }

    if (std::abs (1.0f - value) < bestDistance)
        best = 1.0f;

    return best;
}

juce::Array<float> BetterSlider::valueOrderedSteps (const juce::Array<float>& positions, float lo, float hi)
{
    std::vector<float> steps;

    // NaN would break the ordering that std::sort relies on. Limiting comes before sorting because
    // it can create duplicates: with lo 0.2, the list 0.9, 0.1, 0.2 becomes 0.2, 0.9.
    for (auto p : positions)
        if (std::isfinite (p))
            steps.push_back (juce::jlimit (lo, hi, p));

    std::sort (steps.begin(), steps.end());
    steps.erase (std::unique (steps.begin(), steps.end()), steps.end());
    return juce::Array<float> (steps.data(), (int) steps.size());
}

double BetterSlider::snapValue (double attemptedValue, DragMode)
{
    if (parameter == nullptr || parameter->getSnapValues().isEmpty() || ! mouseIsDown)
        return attemptedValue;

    // With snapByDefault off, Ctrl or the right button turns snapping on; with it on, they turn it
    // off.
    const bool modifierSnaps = lastModifiers.isCtrlDown() || lastModifiers.isRightButtonDown();
    if (modifierSnaps == snapByDefault)
        return attemptedValue;

    return (double) nearestSnapPosition (getSnapPositions(), (float) attemptedValue);
}

//==============================================================================
void BetterSlider::mouseDown (const juce::MouseEvent& e)
{
    // Set before the base call, which may already ask snapValue for a value during the press.
    mouseIsDown = true;
    lastModifiers = e.mods;
    juce::Slider::mouseDown (e);
}

void BetterSlider::mouseDrag (const juce::MouseEvent& e)
{
    mouseIsDown = true;
    lastModifiers = e.mods;
    juce::Slider::mouseDrag (e);
}

void BetterSlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    // Cleared last, so that snapping still applies to whatever the base does on release.
    mouseIsDown = false;
}

void BetterSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A non-finite delta (a broken trackpad report) moves nothing.
    if (wheel.deltaY == 0.0f || ! std::isfinite (wheel.deltaY))
        return;

    const bool flip = parameterIsInverted() && snapByDefault;
    const double current = getValue();
    double target = current;

    const auto positions = getSnapPositions();
    const bool snapStepping = e.mods.isCtrlDown() != snapByDefault && ! positions.isEmpty();

    if (snapStepping)
    {
        // A notch steps in value order: a list keeps its own order and may repeat
        // values (an inverted parameter's default list starts and ends at both
        // ends), and values beyond the range count as its ends.
        const auto steps = valueOrderedSteps (positions, (float) getMinimum(), (float) getMaximum());
        const float v = (float) current;
        const float c = nearestSnapPosition (steps, v);

        int i = steps.indexOf (c);
        // nearestSnapPosition also offers 0 and 1, which need not be in steps; the first or last
        // stop then stands in. An empty list can give -1 here, which the isEmpty check below
        // catches.
        if (i < 0)
            i = v < 0.5f ? 0 : steps.size() - 1;

        int d = wheel.isSmooth ? 0 : (wheel.deltaY > 0.0f ? 1 : -1);
        if (flip)
            d = -d;
        if (wheel.isReversed)
            d = -d;

        if (! steps.isEmpty())
        {
            // The nearest stop is itself the target when it lies ahead in the turning direction.
            // From 0.4 with stops 0.2, 0.5 and 0.8, up goes to 0.5 and down to 0.2.
            const float p = steps.getUnchecked (i);
            if (d > 0 && v >= p)
                ++i;
            else if (d < 0 && p >= v)
                --i;

            target = (double) steps.getUnchecked (juce::jlimit (0, steps.size() - 1, i));
        }
    }
    else
    {
        const double interval = getInterval();
        double step;

        if (interval != 0.0)
        {
            step = wheel.isSmooth ? 0.0 : (wheel.deltaY > 0.0f ? interval : -interval);
        }
        else
        {
            // With fineStep 0.05, a notch moves 0.05, or 0.005 with Shift, and a smooth delta of
            // 0.1 moves 25.6 * 0.1 * 0.05 = 0.128.
            const double base = wheel.isSmooth ? (double) (25.6f * wheel.deltaY) : (wheel.deltaY > 0.0f ? 1.0 : -1.0);
            step = base * fineStep;
            if (e.mods.isShiftDown() && ! e.mods.isCommandDown())
                step *= 0.1;
        }

        if (flip)
            step = -step;
        if (wheel.isReversed)
            step = -step;

        target = current + step;
    }

    target = juce::jlimit (getMinimum(), getMaximum(), target);

    // One framed step: listeners see drag start and end around the new value,
    // and nothing else moves the value in between.
    const ScopedDragNotification drag (*this);
    setValue (snapValue (target, notDragging), juce::sendNotificationSync);
}

//==============================================================================
double BetterSlider::getValueFromText (const juce::String& text)
{
    float result = 0.0f;
    if (parameter != nullptr && parameter->parseNormalisedWithUnit (text, result))
        return (double) result;

    return getValue();
}

juce::String BetterSlider::getTextFromValue (double value)
{
    if (parameter != nullptr)
        return parameter->getTextWithUnitForNormalised ((float) value);

    return juce::String (value, 2);
}

//==============================================================================
int BetterSlider::knobAreaHeight() const
{
    const int textBox = getTextBoxPosition() == NoTextBox ? 0 : getTextBoxHeight();
    return juce::jmax (0, getHeight() - textBox);
}

void BetterSlider::paintOverChildren (juce::Graphics& g)
{
    // paint() is empty, so the knob is drawn here, after the children, and the marker on top of
    // it.
    juce::Slider::paint (g);

    if (markerEnabled)
        drawRotaryMarker (g, getWidth(), knobAreaHeight(), markerPosition, scale);
}

void BetterSlider::layOutRuler() { ruler.setBounds (0, 0, getWidth(), knobAreaHeight()); }

void BetterSlider::resized()
{
    juce::Slider::resized();
    layOutRuler();
}
