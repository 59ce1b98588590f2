/*
 * Draws a knob's scale ring from two filled paths, small ticks and larger marks, each painted
 * first in the shadow colour, shifted by the scale in both directions, and then in the tick
 * colour. resized() fits the ring to the component, and paint() takes its angles from the public
 * fields. The result is kept as an image, which is why the tick, fade and origin setters end in
 * repaint().
 */
#include "controls/RotaryRuler.h"

#include "controls/DrawingRoutines.h"

RotaryRuler::RotaryRuler()
{
    setInterceptsMouseClicks (false, false);
    setBufferedToImage (true);
}

float RotaryRuler::tickSizeFor (float unscaledDiameter)
{
    if (unscaledDiameter < 60.0f)
        return 0.0644f;
    if (unscaledDiameter < 80.0f)
        return 0.0552f;
    return 0.046f;
}

void RotaryRuler::setTickCount (int count)
{
    tickCount = count;
    repaint();
}

void RotaryRuler::setFadeMode (int mode)
{
    fadeMode = mode;
    repaint();
}

void RotaryRuler::setOriginPosition (float position)
{
    if (position == originPosition)
        return;

    originPosition = position;
    repaint();
}

void RotaryRuler::setScale (float newScale)
{
    if (newScale == scale)
        return;

    scale = newScale;
    resized();
}

void RotaryRuler::resized() { ringBounds = KnobGeometry::square ((float) getWidth(), (float) getHeight()); }

void RotaryRuler::paint (juce::Graphics& g)
{
    // Dividing by the scale brings the ring back to its size at 100 %, so a 90 pixel ring at scale
    // 1.5 counts as 60 and gets 0.0552.
    const float t = tickSizeFor (ringBounds.getWidth() / scale);
    const int n = tickCount;

    juce::Path ticks;
    if (n > 0)
    {
        // The bound is inclusive because n steps need n + 1 ticks: 48 ticks over 264 degrees stand
        // 5.5 degrees apart, from -132 to 132.
        for (int i = 0; i <= n; ++i)
        {
            const float a = juce::degreesToRadians (startAngle + (float) i * sweepAngle / (float) n);
            ticks.addPieSegment (ringBounds, a - 0.4f * t, a + 0.4f * t, 0.904f);
        }
    }

    auto faint = [] (juce::Colour c) { return c.withMultipliedAlpha (0.1f); };
    juce::Colour tickFrom = tickColour, tickTo = tickColour, shadowFrom = shadowColour, shadowTo = shadowColour;
    // Mode 0 fades the left side, mode 1 the right; with other values both ends keep the full
    // colour.
    if (fadeMode == 0)
    {
        tickFrom = faint (tickColour);
        shadowFrom = faint (shadowColour);
    }
    else if (fadeMode == 1)
    {
        tickTo = faint (tickColour);
        shadowTo = faint (shadowColour);
    }

    const auto left = ringBounds.getTopLeft();
    const auto right = ringBounds.getTopRight();
    const auto shift = juce::AffineTransform::translation (scale, scale);

    g.setGradientFill (juce::ColourGradient (shadowFrom, left, shadowTo, right, false));
    g.fillPath (ticks, shift);
    g.setGradientFill (juce::ColourGradient (tickFrom, left, tickTo, right, false));
    g.fillPath (ticks);

    // End marks (and the origin), a little larger than the ticks.
    const auto markArea = ringBounds.expanded (scale / 2.0f);
    juce::Path marks;
    auto addMark = [&] (float degrees)
    {
        const float a = juce::degreesToRadians (degrees);
        marks.addPieSegment (markArea, a - 0.6f * t, a + 0.6f * t, 0.88f);
    };

    addMark (startAngle);
    addMark (n > 0 ? startAngle + (sweepAngle / (float) n) * (float) n : startAngle + sweepAngle);
    // The default of -1 draws no origin mark, and equal range ends would divide by zero. Position
    // 0.5 in the range 0 to 1 lands at 0 degrees, the top.
    if (originPosition > 0.0f && rangeEnd != rangeStart)
        addMark (startAngle + (originPosition - rangeStart) * sweepAngle / (rangeEnd - rangeStart));

    g.setColour (shadowColour);
    g.fillPath (marks, shift);
    g.setColour (tickColour);
    g.fillPath (marks);
}
