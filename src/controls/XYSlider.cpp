/*
 * Turns mouse gestures into two values and listener calls. A press records the pointer position
 * and both values, and a drag computes from that record rather than from the last step, so
 * rounding doesn't build up. Changes go through the virtual setters, which lets a derived display
 * choose its repaint area. A listener may delete the slider, so notifying comes last or its result
 * is checked.
 */
#include "controls/XYSlider.h"

XYSlider::XYSlider() { setBufferedToImage (true); }

XYSlider::~XYSlider() { listeners.clear(); }

void XYSlider::addListener (Listener* listener) { listeners.add (listener); }

void XYSlider::setValueX (float x)
{
    valueX = (double) x;
    repaint();
}

void XYSlider::setValueY (float y)
{
    valueY = (double) y;
    repaint();
}

bool XYSlider::notify (void (Listener::*operation) (XYSlider*))
{
    const juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [this, operation] (Listener& l) { (l.*operation) (this); });
    // Reads the local checker alone, as the slider may be gone by now.
    return ! checker.shouldBailOut();
}

void XYSlider::resetToDefaults()
{
    setValueX ((float) defaultX);
    setValueY ((float) defaultY);
}

void XYSlider::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isAltDown())
    {
        // The reset comes before the values are recorded below, so a drag that follows an
        // Alt-click starts from the defaults.
        resetToDefaults();
        if (! notify (&Listener::xySliderValueChanged))
            return;
    }

    mouseDownPosition = e.getPosition();
    valueXAtMouseDown = valueX;
    valueYAtMouseDown = valueY;

    notify (&Listener::xySliderDragStarted);
}

void XYSlider::mouseDrag (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();
    const double unit = (double) dragPixelsPerUnit;

    if (xEnabled)
        valueX = valueXAtMouseDown + (double) (position.x - mouseDownPosition.x) / unit;
    if (yEnabled)
        valueY = valueYAtMouseDown - (double) (position.y - mouseDownPosition.y) / unit;

    // Limited here because the setters store whatever they are given.
    valueX = juce::jlimit (0.0, 1.0, valueX);
    valueY = juce::jlimit (0.0, 1.0, valueY);

    if (xEnabled)
        setValueX ((float) valueX);
    if (yEnabled)
        setValueY ((float) valueY);

    notify (&Listener::xySliderValueChanged);
}

void XYSlider::mouseUp (const juce::MouseEvent&)
{
    restoreMouseIfHidden();
    notify (&Listener::xySliderDragEnded);
}

void XYSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    resetToDefaults();
    notify (&Listener::xySliderValueChanged);
}

void XYSlider::restoreMouseIfHidden()
{
    for (auto source : juce::Desktop::getInstance().getMouseSources())
    {
        if (! source.isUnboundedMouseMovementEnabled())
            continue;

        source.enableUnboundedMouseMovement (false);
        const juce::Point<float> centre ((float) getWidth() / 2.0f, (float) getHeight() / 2.0f);
        source.setScreenPosition (localPointToGlobal (centre));
    }
}
