#include "overlays/AbstractOverlay.h"

#include "controls/SharedFonts.h"

AbstractOverlay::AbstractOverlay() = default;

AbstractOverlay::~AbstractOverlay() = default;

void AbstractOverlay::setScale (float newScale)
{
    scale = newScale;
    overlayLookAndFeel.scale = newScale;
    resized();
    repaint();
}

void AbstractOverlay::drawMultiLineTextWithShadow (juce::Graphics& g,
                                                   const juce::String& text,
                                                   int x,
                                                   int baselineY,
                                                   int maxLineWidth,
                                                   juce::Colour colour)
{
    g.setFont (makeRegularFont (14.0f * scale));
    g.setColour (juce::Colour (0x99ffffff));
    g.drawMultiLineText (text, x, baselineY + 1, maxLineWidth);
    g.setColour (colour);
    g.drawMultiLineText (text, x, baselineY, maxLineWidth);
}
