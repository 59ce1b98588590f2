/*
 * Draws a check box as the inherited raised button body with a glyph painted twice over it when
 * ticked, a faint copy first and the black one on top.
 */
#include "lookandfeel/LookAndFeelOverlayCheckbox.h"

#include "controls/IconGlyph.h"

// The base constructor has already run, so this table is applied after the colours set there.
LookAndFeelOverlayCheckbox::LookAndFeelOverlayCheckbox() { applyColourTable (*this, textFieldColourDifferences); }

LookAndFeelOverlayCheckbox::~LookAndFeelOverlayCheckbox() = default;

void LookAndFeelOverlayCheckbox::drawTickBox (juce::Graphics& g,
                                              juce::Component& component,
                                              float x,
                                              float y,
                                              float w,
                                              float h,
                                              bool ticked,
                                              bool,
                                              bool highlighted,
                                              bool down)
{
    // The shift of the box and the glyph offsets are fixed pixels at every scale.
    const juce::Rectangle<float> box (x, y + 3.0f, w, h);
    drawButtonShape (
        g, box.getX(), box.getY(), box.getWidth(), box.getHeight(), highlighted, down, component.isEnabled());

    if (! ticked)
        return;

    // Growing by the same amount on each side keeps the centre and gives the glyph more room than
    // the box: at scale 1 a 20 x 20 box at (0, 3) becomes 40 x 40 at (-10, -7).
    const float d = 10.0f * scale;
    const juce::Rectangle<float> grown (
        box.getX() - d, box.getY() - d, juce::jmax (0.0f, w + 2.0f * d), juce::jmax (0.0f, h + 2.0f * d));
    const float glyphHeight = 13.0f * scale;

    g.setColour (juce::Colour (0x22000000));
    drawIconGlyph (g, tickGlyph, glyphHeight, grown.translated (2.0f, -1.0f));

    g.setColour (juce::Colours::black);
    drawIconGlyph (g, tickGlyph, glyphHeight, grown.translated (1.0f, -2.0f));
}
