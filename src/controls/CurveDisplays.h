#pragma once

#include "controls/PlotLayer.h"
#include "controls/XYSlider.h"

/** Draws white text in the shared regular font, centred in the box and
    shortened with an ellipsis when it does not fit. */
void drawCentredText (juce::Graphics& g, const juce::String& text, int x, int y, int w, int h, float fontHeight);

/** The label column of a fraction of the plot width:
    trunc(trunc(fraction * width) - 0.5). */
int curveLabelColumn (float plotWidth, float fraction);

/** The low-frequency relax pad: the side-chain high-pass filter's magnitude
    response (-48 .. 0 dB over 10 .. 1678 Hz) with the labels 50 and 500 Hz.
    valueX is the filter frequency, valueY its slope. */
class LowRelaxDisplay : public XYSlider
{
public:
    /** Fractions of the plot width of the two frequency labels (50 and 500 Hz). */
    static constexpr float labelFractions[2] = { 0.3141438f, 0.7635821f };

    LowRelaxDisplay();
    ~LowRelaxDisplay() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The box of frequency label 0 ("50") or 1 ("500") for the current plot area. */
    juce::Rectangle<int> labelBox (int index) const;

    juce::Rectangle<float> plotArea;
    PlotLayer curveLayer;
    Plot plot;
};

/** The frequency-dependent ratio pad: the ratio's compression slope (0 .. 1.16
    over 20 .. 22387.21 Hz) with frequency labels 100, 1k, 10k and ratio labels
    1:1, 2:1, 7:1. valueX is the FDR frequency, valueY its amount. */
class FdrDisplay : public XYSlider
{
public:
    static constexpr float frequencyLabelHz[3] = { 100.0f, 1000.0f, 10000.0f };

    FdrDisplay();
    ~FdrDisplay() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Draws text in the shared regular font with the given justification and
        colour, shortened with an ellipsis when it does not fit. */
    static void drawLabel (juce::Graphics& g,
                           const juce::String& text,
                           int x,
                           int y,
                           int w,
                           int h,
                           juce::Justification justification,
                           juce::Colour colour,
                           float fontHeight);

    /** Text and box of frequency label 0 .. 2 for the current plot area. */
    static juce::String frequencyLabelText (int index);
    juce::Rectangle<int> frequencyLabelBox (int index) const;

    /** Box of ratio label 0 .. 2 ("1:1", "2:1", "7:1"). */
    juce::Rectangle<int> ratioLabelBox (int index) const;

    juce::Rectangle<float> plotArea;
    Plot plot;
    PlotLayer curveLayer;
};
