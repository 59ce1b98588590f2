/*
 * Gives overlays their scale handling and two ways to draw text over a light copy set one pixel
 * lower. The copy is painted first so that the text covers it. Positions and widths are used as
 * passed in, so callers must scale them themselves.
 */
#include "overlays/AbstractOverlay.h"

#include "controls/SharedFonts.h"

AbstractOverlay::AbstractOverlay() { setBufferedToImage (true); }

AbstractOverlay::~AbstractOverlay() = default;

void AbstractOverlay::setScale (float newScale)
{
    if (newScale == scale)
        return;

    // Stored before resized() so that the new layout already reads it. resized() is called
    // directly because a new scale need not change the bounds, and without a change of size the
    // framework would not call it.
    scale = newScale;
    resized();
    repaint();
}

void AbstractOverlay::drawFittedTextWithShadow (juce::Graphics& g,
                                                const juce::String& text,
                                                int x,
                                                int y,
                                                int width,
                                                int height,
                                                bool semiBold,
                                                juce::Justification justification,
                                                bool useColour,
                                                juce::Colour colour,
                                                float fontHeight)
{
    g.setFont (semiBold ? makeSemiBoldFont (fontHeight) : makeRegularFont (fontHeight));

    g.setColour (juce::Colour (0x7fffffff));
    g.drawText (
        text, juce::Rectangle<float> ((float) x, (float) (y + 1), (float) width, (float) height), justification, true);

    g.setColour (useColour ? colour : juce::Colour (0x55000000));
    g.drawText (
        text, juce::Rectangle<float> ((float) x, (float) y, (float) width, (float) height), justification, true);
}

void AbstractOverlay::drawSingleLineTextWithShadow (juce::Graphics& g,
                                                    const juce::String& text,
                                                    int x,
                                                    int baselineY,
                                                    int maximumLineWidth,
                                                    juce::Colour colour)
{
    // The font height is scaled here, unlike in drawFittedTextWithShadow, which takes a finished
    // height.
    g.setFont (makeRegularFont (14.0f * scale));
    g.setColour (juce::Colour (0x99ffffff));
    g.drawMultiLineText (text, x, baselineY + 1, maximumLineWidth);
    g.setColour (colour);
    g.drawMultiLineText (text, x, baselineY, maximumLineWidth);
}
