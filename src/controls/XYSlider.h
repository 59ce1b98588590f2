#pragma once

#include "controls/ScalableComp.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The two-axis drag pad. It holds two normalised values, moves them while the
    user drags (200 pixels per unit, measured from the press point), restores the
    stored defaults on Alt-click and double-click, and reports value changes and
    the start and end of each drag to its listeners. It draws nothing itself: the
    displays that derive from it do. The owner writes the public fields directly. */
class XYSlider : public ScalableComp, public juce::ChangeBroadcaster
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void xySliderValueChanged (XYSlider* slider) = 0;
        virtual void xySliderDragStarted (XYSlider* slider) = 0;
        virtual void xySliderDragEnded (XYSlider* slider) = 0;
    };

    XYSlider();
    ~XYSlider() override;

    /** Appends the listener unless it is already registered. */
    void addListener (Listener* listener);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}
    void resized() override {}

    /** Store the value (no clamping, no comparison, no notification) and repaint. */
    virtual void setValueX (float x);
    virtual void setValueY (float y);

    int dragPixelsPerUnit = 200;
    juce::ListenerList<Listener> listeners;
    juce::Point<int> mouseDownPosition;
    double valueXAtMouseDown = 0.0, valueYAtMouseDown = 0.0;
    double valueX = 0.0, valueY = 0.0;
    double defaultX = 0.0, defaultY = 0.0;
    bool xEnabled = true, yEnabled = true;

protected:
    /** Calls the operation on every listener, the last added first; false when a
        listener deleted the slider (then no member may be touched). */
    bool notify (void (Listener::*operation) (XYSlider*));

    /** Both values back to their defaults (both axes, enabled or not). */
    void resetToDefaults();

    /** Switches unbounded movement off for every pointer that has it on and puts
        that pointer back at the slider's centre. */
    void restoreMouseIfHidden();
};
