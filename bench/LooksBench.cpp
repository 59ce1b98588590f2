// Editor drawing costs per paint, in microseconds: the knob renderer on a
// 70 x 92 area, and a level-arc knob repainting only the section its moving
// levels dirtied, both at the UI scales 1.0 and 1.5.
#include "controls/DrawingRoutines.h"
#include "controls/RotaryVUSlider.h"
#include "lookandfeel/LookAndFeelCustom.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace
{
float scaleOf (const benchmark::State& state) { return (float) state.range (0) / 100.0f; }

int scaled (int n, float scale) { return juce::roundToInt ((float) n * scale); }

void rotaryKnob (benchmark::State& state)
{
    const float scale = scaleOf (state);
    const int w = scaled (70, scale), h = scaled (92, scale);

    juce::Slider slider;
    slider.setRange (0.0, 1.0);
    slider.setValue (0.37);

    juce::Image image (juce::Image::ARGB, w, h, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        drawRotaryKnob (g, 0, 0, w, h, slider, scale);
    }
}

/** A level-arc knob that collects the areas its arc updates dirty. */
struct ArcKnob : RotaryVUSlider
{
    void repaintArcSection (juce::Rectangle<int> area) override { dirty = dirty.getUnion (area); }

    juce::Rectangle<int> dirty;
};

void levelArcRepaint (benchmark::State& state)
{
    const float scale = scaleOf (state);
    const int side = scaled (70, scale);

    LookAndFeelCustom look;
    look.scale = scale;

    ArcKnob knob;
    knob.setLookAndFeel (&look);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setScale (scale);
    knob.addAndMakeVisible (knob.ruler);
    knob.setBounds (0, 0, side, side);
    knob.setValue (0.5);
    knob.levelStart = 0.2f;

    juce::Image frame (juce::Image::ARGB, side, side, true);
    int step = 0;
    double dirtyPixels = 0.0;

    for (auto _ : state)
    {
        // A meter-like level: the arc's end moves a little every frame.
        knob.levelEnd = 0.6f + 0.3f * std::sin ((float) step++ * 0.15f);
        knob.dirty = {};
        knob.updateLevelArc();

        juce::Graphics g (frame);
        g.reduceClipRegion (knob.dirty);
        knob.paintEntireComponent (g, false);
        dirtyPixels += (double) (knob.dirty.getWidth() * knob.dirty.getHeight());
    }

    state.counters["dirty_px"] = dirtyPixels / (double) std::max<benchmark::IterationCount> (1, state.iterations());
    knob.setLookAndFeel (nullptr);
}

BENCHMARK (rotaryKnob)->ArgName ("scale%")->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);
BENCHMARK (levelArcRepaint)->ArgName ("scale%")->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);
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
