/*
 * Paints a knob with a level arc above it. updateLevelArc() turns the two levels into a stored
 * path and requests a repaint just for the sections between the old and new ends;
 * paintOverChildren() fills that path without recomputing it. A resize rebuilds the arc for the
 * new size and then repaints everything.
 */
#include "controls/RotaryVUSlider.h"

#include "controls/DrawingRoutines.h"

#include <cmath>

RotaryVUSlider::RotaryVUSlider() : BetterSlider (juce::String()) { setBufferedToImage (false); }

RotaryVUSlider::~RotaryVUSlider() = default;

void RotaryVUSlider::setArcColour (juce::Colour colour)
{
    if (colour == arcColour)
        return;

    arcColour = colour;
    repaint();
}

void RotaryVUSlider::setArcWidth (float width)
{
    arcWidth = width;
    repaint();
}

namespace
{
/** A level as drawn: on the knob's travel; a non-finite one at its start. */
float drawableLevel (float level) { return std::isfinite (level) ? juce::jlimit (0.0f, 1.0f, level) : 0.0f; }
} // namespace

void RotaryVUSlider::updateLevelArc()
{
    const auto square = KnobGeometry::square ((float) getWidth(), (float) knobAreaHeight());
    // Width 1 leaves an inner radius of 0.88. The upper limit is the width at which the inner
    // radius reaches 0, so it can't turn negative.
    const float inner = 1.0f - 0.12f * juce::jlimit (0.0f, 1.0f / 0.12f, std::isfinite (arcWidth) ? arcWidth : 1.0f);
    const float start = drawableLevel (levelStart);
    const float end = drawableLevel (levelEnd);

    arcPath.clear();
    arcPath.addPieSegment (square, KnobGeometry::angleOf (start), KnobGeometry::angleOf (end), inner);

    auto repaintBetween = [&] (float level, float& drawn)
    {
        const float from = KnobGeometry::angleOf (level);
        const float to = KnobGeometry::angleOf (drawn);
        if (from != to)
        {
            juce::Path section;
            section.addPieSegment (square, from, to, inner);
            repaintArcSection (section.getBounds().getSmallestIntegerContainer());
        }
        // Remembered for the next comparison; paintOverChildren() also skips the arc while both
        // drawn ends are equal.
        drawn = level;
    };

    repaintBetween (start, drawnLevelStart);
    repaintBetween (end, drawnLevelEnd);
}

void RotaryVUSlider::paintOverChildren (juce::Graphics& g)
{
    juce::Slider::paint (g);

    if (drawnLevelStart != drawnLevelEnd)
    {
        g.setColour (arcColour);
        g.fillPath (arcPath);
    }

    // The marker starts from full opacity, whatever alpha the arc colour had.
    g.setOpacity (1.0f);

    if (markerEnabled)
        drawRotaryMarker (g, getWidth(), knobAreaHeight(), markerPosition, scale);
}

void RotaryVUSlider::resized()
{
    juce::Slider::resized();
    layOutRuler();
    updateLevelArc();
    repaint();
}
