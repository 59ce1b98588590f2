// Per-frame cost of the editor's moving displays at UI scale 1.5 (the largest):
// the gain-reduction bar repainting the strip its level moved over, and the two
// curve layers taking new points, recalculating and painting into an image.
// "core%@25fps" is the share of one core that this costs at 25 frames per second
// (the whole editor has 2 ms per frame, 5 %, for everything it does).
#include "controls/CurveDisplays.h"
#include "controls/ReductionMeter.h"
#include "controls/StereoSensitivityDisplay.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{
constexpr float uiScale = 1.5f;

int scaled (float v) { return (int) (v * uiScale + 0.5f); }

/** Times the loop's frames; reports the share of one core they cost at 25 frames per second. */
template <typename Frame>
void runFrames (benchmark::State& state, Frame&& frame)
{
    int n = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        frame (n++);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (state.iterations() > 0)
        state.counters["core%@25fps"] = elapsed.count() / (double) state.iterations() * 25.0 * 100.0;
}

/** The meter at its editor size with a level that moves every frame. */
struct MovingMeter
{
    MovingMeter()
    {
        display.setScale (uiScale);
        display.setBounds (0, 0, scaled (82.0f), scaled (285.0f));
        display.rangeIndex = 3;
        display.updateRange();
        barImage = juce::Image (juce::Image::ARGB, display.meter.getWidth(), display.meter.getHeight(), true);
        juce::Graphics g (barImage);
        display.meter.paint (g);
    }

    /** The level moves; the strip between the old and the new bar end is repainted. */
    void frame (int n)
    {
        auto& bar = display.meter;
        const float oldEnd = bar.level * bar.pixelsPerDb + bar.zeroOffsetPx;
        bar.level = 6.0f + 4.0f * std::sin ((float) n * 0.21f);
        const float newEnd = bar.level * bar.pixelsPerDb + bar.zeroOffsetPx;

        const auto strip =
            juce::Rectangle<float> (
                0.0f, juce::jmin (oldEnd, newEnd) - 1.0f, (float) bar.getWidth(), std::abs (newEnd - oldEnd) + 2.0f)
                .getSmallestIntegerContainer();
        juce::Graphics g (barImage);
        g.reduceClipRegion (strip);
        bar.paint (g);
    }

    ReductionMeterDisplay display;
    juce::Image barImage;
};

/** A curve display whose layer gets new points every frame and is painted whole. */
template <typename Display, int count>
struct MovingCurve
{
    MovingCurve (int width, int height, double firstLog10, double valueScale, double valueOffset)
        : scaleOfValues (valueScale), offsetOfValues (valueOffset)
    {
        for (int k = 0; k < count; ++k)
            hz[k] = std::pow (10.0, firstLog10 + k / 40.0);

        display.setScale (uiScale);
        display.setBounds (0, 0, width, height);
        image = juce::Image (juce::Image::ARGB, display.curveLayer.getWidth(), display.curveLayer.getHeight(), true);
    }

    void frame (int n)
    {
        for (int k = 0; k < count; ++k)
            values[k] = offsetOfValues + scaleOfValues * std::tanh ((k - 40.0 - 10.0 * std::sin (n * 0.1)) / 12.0);

        auto& layer = display.curveLayer;
        layer.setCurveData (hz, values, count);
        image.clear (image.getBounds());
        juce::Graphics g (image);
        layer.paint (g);
    }

    Display display;
    juce::Image image;
    double hz[count] {}, values[count] {};
    double scaleOfValues, offsetOfValues;
};

struct LowRelaxCurve : MovingCurve<LowRelaxDisplay, 90>
{
    LowRelaxCurve() : MovingCurve (scaled (99.0f), scaled (48.0f), 1.0, 20.0, -24.0) {}
};

struct FdrCurve : MovingCurve<FdrDisplay, 123>
{
    FdrCurve() : MovingCurve (scaled (269.0f), scaled (58.0f), 1.3, 0.3, 0.5) {}
};

void meterStrip (benchmark::State& state)
{
    MovingMeter meter;
    runFrames (state, [&] (int n) { meter.frame (n); });
}

void lowRelaxCurve (benchmark::State& state)
{
    LowRelaxCurve curve;
    runFrames (state, [&] (int n) { curve.frame (n); });
}

void fdrCurve (benchmark::State& state)
{
    FdrCurve curve;
    runFrames (state, [&] (int n) { curve.frame (n); });
}

/** One editor frame of the moving displays: meter strip plus both curves. */
void movingDisplaysFrame (benchmark::State& state)
{
    MovingMeter meter;
    LowRelaxCurve low;
    FdrCurve fdr;
    runFrames (state,
               [&] (int n)
               {
                   meter.frame (n);
                   low.frame (n);
                   fdr.frame (n);
               });
}

/** For comparison: the whole meter panel (title, scale and bar) painted, as after a zoom or mode change. */
void meterWholePanel (benchmark::State& state)
{
    MovingMeter meter;
    auto image = juce::Image (juce::Image::ARGB, meter.display.getWidth(), meter.display.getHeight(), true);
    runFrames (state,
               [&] (int)
               {
                   juce::Graphics g (image);
                   meter.display.paintEntireComponent (g, true);
                   meter.display.meterScale.repaint(); // the scale's cached image is redrawn next time
               });
}

/** The stereo pad drawn after a value change. */
void stereoDisplay (benchmark::State& state)
{
    StereoSensitivityDisplay display;
    display.setScale (uiScale);
    display.setBounds (0, 0, scaled (99.0f), scaled (48.0f));
    auto image = juce::Image (juce::Image::ARGB, display.getWidth(), display.getHeight(), true);
    runFrames (state,
               [&] (int n)
               {
                   display.valueX = 0.5 + 0.5 * std::sin (n * 0.1);
                   display.valueY = 0.5;
                   image.clear (image.getBounds());
                   juce::Graphics g (image);
                   display.paint (g);
               });
}

BENCHMARK (meterStrip)->Unit (benchmark::kMicrosecond);
BENCHMARK (lowRelaxCurve)->Unit (benchmark::kMicrosecond);
BENCHMARK (fdrCurve)->Unit (benchmark::kMicrosecond);
BENCHMARK (movingDisplaysFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (meterWholePanel)->Unit (benchmark::kMicrosecond);
BENCHMARK (stereoDisplay)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
