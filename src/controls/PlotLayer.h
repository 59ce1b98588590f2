#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** A plain container that stacks its layers over its whole area. The layers
    are not owned: they are members of the display that owns the plot. */
class Plot : public juce::Component
{
public:
    Plot() = default;

    /** Appends the layer, adds it as a child on top and hides it until it has data. */
    void addLayer (juce::Component* layer);

    void paint (juce::Graphics&) override {}
    void resized() override;

    juce::Array<juce::Component*> layers;
};

/** Ranges and the value-to-pixel flags of a curve layer. */
class PlotLayerBase : public juce::Component
{
public:
    PlotLayerBase() = default;

    /** Stores the ranges and the logarithms of the frequency range, then recalculates. */
    virtual void setRanges (float newYMin, float newYMax, float newXMin, float newXMax);
    virtual void recalculate() {}
    /** Recalculates, then repaints the whole layer when asked. */
    virtual void update (bool repaintNow);
    virtual void setCentred (bool shouldBeCentred) { centred = shouldBeCentred; }
    virtual void setYOffset (float offset) { yOffset = offset; }
    virtual void setNegated (bool shouldBeNegated) { negated = shouldBeNegated; }

    void resized() override {}

    float yMin = -12.0f, yMax = 12.0f;
    float xMin = 9.0f, xMax = 44000.0f;
    float logXMin = std::log (9.0f), logXMax = std::log (44000.0f);
    bool negated = true;
    float yOffset = 0.0f;
    bool centred = true;
};

/** One curve over a logarithmic frequency axis from a short array of
    (frequency, value) points: a cubic Hermite spline in the logarithm of the
    frequency, evaluated once per pixel column and stroked with faded ends.
    Only the column segments whose curve moved are repainted. */
class PlotLayer : public PlotLayerBase
{
public:
    PlotLayer();
    ~PlotLayer() override;

    void paint (juce::Graphics&) override;
    void recalculate() override;
    /** Marks every column as changed (so every segment off the bottom edge
        repaints), recalculates, then repaints the whole layer when asked. */
    void update (bool repaintNow) override;

    /** Stores a different line style and updates the layer (without a full repaint). */
    void setLine (bool enabled, float thickness, juce::Colour colour);

    /** 20-pixel fades at both edges; the first call forces a full segment repaint. */
    void resetLayout();

    /** Takes new point data: at least two points with distinct, increasing
        frequencies. The frequency table is cached by its address, so the caller
        keeps it unchanged between calls. The call is refused, changing nothing,
        unless both arrays exist, there are at least two points and every value
        and frequency is finite with a magnitude below 100000. Returns whether
        it was taken. */
    bool setCurveData (const double* frequencies, const double* values, int count);

    /** The decimated polyline of the columns fromColumn .. toColumn - 1. */
    void buildCurvePath (juce::Path& path, int fromColumn, int toColumn) const;

    /** True when the data passes the checks of setCurveData. */
    static bool isUsableCurveData (const double* frequencies, const double* values, int count);

    static constexpr int maxSegments = 32;

    int fadeLeft = 0, fadeRight = 0;
    bool layoutChanged = false;
    juce::Path linePaths[5];
    std::vector<float> columnY;
    std::vector<float> previousColumnY;
    bool hasNoData = true;
    bool lineEnabled = true;
    juce::Colour lineColour { 0xffff0000 };
    float lineThickness = 2.0f;
    float pathEndSentinel = -200.0f;
    float pathBendThreshold = 0.0001f;
    int cachedCount = 0;
    const double* cachedFrequencies = nullptr;
    std::vector<double> logFrequencies, pointValues, tangents;
    int interpolationMode = 0;
    bool interpolate = true;
    int dirtySegmentCount = 8;
    juce::Rectangle<int> segmentRepaintAreas[maxSegments];

private:
    void computeTangents();
    double valueAt (double q, int& k) const;
    float pixelOf (double value) const;
    void repaintChangedSegments();
};
