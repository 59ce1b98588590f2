#pragma once

#include "controls/ScalableComp.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The gain-reduction bar: the current reduction, its recent extremes and a
    dashed line at the max-GR setting. The editor writes the public fields each
    frame and repaints the strips that moved. */
class ReductionMeter : public ScalableComp, public juce::ActionBroadcaster
{
public:
    ReductionMeter();
    ~ReductionMeter() override;

    void paint (juce::Graphics&) override;

    /** The two hint areas ("-" at the top, "+" at the bottom), clipped to the bar. */
    juce::Rectangle<int> upperHintArea() const;
    juce::Rectangle<int> lowerHintArea() const;

    /** Stores a different hover state and repaints both hint areas. */
    void setHintHover (int hover);

    /** Repaints the whole bar and makes the three remembered areas the whole bar. */
    void reset();

    juce::Colour barColour { 0xff0582ff };
    juce::Colour holdColour { 0x320582ff };
    float pixelsPerDb = 22.0f;
    float zeroOffsetPx = 0.0f;
    float level = 0.0f;
    int meterMode = 0;
    int hintHover = 0;
    int minusHintCounter = 0, plusHintCounter = 0;
    int holdTicks = 100;
    int holdHighCounter = 0, holdLowCounter = 0;
    float maxGrDb = 30.0f;
    bool showMaxGr = false;
    float holdLow = 0.0f, holdHigh = 0.0f;
    juce::Rectangle<float> barArea, holdArea, maxGrArea;
};

/** The dB scale left of the bar. */
class ReductionMeterScale : public ScalableComp, public juce::ActionBroadcaster
{
public:
    ReductionMeterScale();
    ~ReductionMeterScale() override;

    void paint (juce::Graphics&) override;

    juce::Colour majorTickColour { 0x96ffffff };
    juce::Colour minorTickColour { 0x96ffffff };
    juce::Colour labelColour { 0xffffffff };
    float offsetPx = 0.0f;
    float pixelsPerDb = 22.0f;
    float topMarginPx = 5.0f;
    int scaleMode = 0;
};

/** The meter panel: title, dB scale and bar, in gain-reduction mode (bar from
    the top edge down) or total-gain mode (zero line a quarter down, scale in
    output gain). Clicks on the bar zoom, a click on the title switches the
    mode; both send "ReductionMeterDisplay_change". The wheel zooms silently. */
class ReductionMeterDisplay : public ScalableComp, public juce::ActionBroadcaster
{
public:
    static constexpr const char* changeMessage = "ReductionMeterDisplay_change";
    static constexpr int rangeCount = 7;

    /** Pixels per dB at scale 1.0, by range index, of the two modes. */
    static const int grPixelsPerDb[rangeCount];
    static const int totalGainPixelsPerDb[rangeCount];

    ReductionMeterDisplay();
    ~ReductionMeterDisplay() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Pixels per dB and zero offsets of the bar and the scale from the range,
        the mode, the gain values and the UI scale; repaints what changed. */
    void updateRange();

    /** Sets the mode (the children follow for 0 and 1), updates the range and,
        when asked, sends the change message. */
    void setMode (int mode, bool notify);

    /** The pixels-per-dB table of a mode at scale 1.0. */
    static const int* tableFor (int mode);

    /** Static gain in dB of total-gain mode: makeup and dry mix summed when the
        dry mix is on (above -60 dB), plus the output gain. Non-finite is 0;
        magnitudes stop at maxDrawableDb. */
    double staticGainDb() const;

    /** Whether a zoom-in keeps the current level inside the visible span, so
        that the automatic zoom-out does not undo it at once. */
    bool canZoomIn() const;

    /** Whether the level lies beyond the visible span: the automatic zoom-out's test. */
    bool levelExceedsRange() const;

    /** One step out when the level exceeds the visible span and a coarser range
        exists; sends the change message. Returns whether it zoomed. */
    bool zoomOutIfNeeded();

    /** The dB value drawn and compared for a level, hold or max-GR value:
        a non-finite value counts as 0 dB, and magnitudes stop at maxDrawableDb. */
    static float drawableDb (float db);

    /** Far beyond any visible span; keeps every drawn position a safe integer. */
    static constexpr float maxDrawableDb = 1000.0f;

    ReductionMeter meter;
    ReductionMeterScale meterScale;
    int displayMode = 0;
    int rangeIndex = 0;
    float dryMixDb = 0.0f, makeupDb = 0.0f, outGainDb = 0.0f;

private:
    /** Visible span factor of the zoom rules: 0.7 in total-gain mode, else 1. */
    float spanFactor() const;
    void zoomTo (int newIndex);
};
