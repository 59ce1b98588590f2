#include "controls/RotaryVUSlider.h"

#include "controls/DrawingRoutines.h"

RotaryVUSlider::RotaryVUSlider() : BetterSlider (juce::String())
{
    setBufferedToImage (false);
}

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

void RotaryVUSlider::updateLevelArc()
{
    const auto square = KnobGeometry::square ((float) getWidth(), (float) knobAreaHeight());
    const float inner = 1.0f - 0.12f * arcWidth;

    arcPath.clear();
    arcPath.addPieSegment (square, KnobGeometry::angleOf (levelStart), KnobGeometry::angleOf (levelEnd), inner);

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
        drawn = level;
    };

    repaintBetween (levelStart, drawnLevelStart);
    repaintBetween (levelEnd, drawnLevelEnd);
}

void RotaryVUSlider::paintOverChildren (juce::Graphics& g)
{
    juce::Slider::paint (g);

    if (levelStart != levelEnd)
    {
        g.setColour (arcColour);
        g.fillPath (arcPath);
    }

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
