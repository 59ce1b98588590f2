#pragma once

#include "controls/ParamManagerComponent.h"
#include "controls/RotaryRuler.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The knob and value box of the editor: a slider over the normalised value of
    one parameter, with snap stepping (drag with a modifier, wheel), a fine wheel
    step, a scale ring laid out under the knob and an optional position marker. */
class BetterSlider : public juce::Slider, public ParamManagerComponent
{
public:
    explicit BetterSlider (const juce::String& componentName = {});
    ~BetterSlider() override;

    void attachParameter (Parameter* parameter, int index) override;

    /** Stores a different scale, passes it to the ruler and lays the slider out. */
    void setScale (float newScale);

    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override {}
    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override {}
    void resized() override;
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;
    double snapValue (double attemptedValue, DragMode dragMode) override;

    /** The attached parameter's snap values as normalised positions, in list order. */
    juce::Array<float> getSnapPositions() const;

    /** The nearest of 0, the snap positions and 1 (ties keep the earlier). */
    static float nearestSnapPosition (const juce::Array<float>& positions, float value);

    /** The finite positions limited to lo ... hi, ascending, each value once:
        the stops of one wheel notch each. */
    static juce::Array<float> valueOrderedSteps (const juce::Array<float>& positions, float lo, float hi);

    bool markerEnabled = false;
    float markerPosition = 0.5f;
    RotaryRuler ruler;
    float scale = 1.0f;
    double fineStep = 0.05;
    bool snapByDefault = false;
    bool mouseIsDown = false;
    juce::ModifierKeys lastModifiers;

protected:
    /** The ruler's bounds: the slider minus its text box. */
    void layOutRuler();
    int knobAreaHeight() const;
    bool parameterIsInverted() const;
};
