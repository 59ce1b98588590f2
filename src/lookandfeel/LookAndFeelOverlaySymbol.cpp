/*
 * Draws buttons whose text is an icon-font glyph: text buttons get a white copy under the glyph,
 * toggle buttons a single pass. Both methods take the font from iconFont, the vertical inset from
 * glyphIndent and the colour from glyphColour, so toggle state and enabled state show in the
 * glyph's colour.
 */
#include "lookandfeel/LookAndFeelOverlaySymbol.h"

#include "controls/IconGlyph.h"

namespace
{
/** The colour with its alpha halved (rounded) when the component is disabled. */
juce::Colour dimmedWhenDisabled (juce::Colour colour, const juce::Component& c)
{
    if (c.isEnabled())
        return colour;

    // The cast picks the overload that takes alpha as 0 to 255: an opaque 255 becomes 127.5 and
    // rounds to 128.
    return colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt ((float) colour.getAlpha() * 0.5f)));
}

/** The text-button text colour for the button's toggle state, looked up on the button. */
juce::Colour glyphColour (const juce::Button& button)
{
    return dimmedWhenDisabled (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                          : juce::TextButton::textColourOffId),
                               button);
}

int glyphIndent (const juce::Component& c) { return juce::jmin (4, juce::roundToInt ((float) c.getHeight() * 0.3f)); }
} // namespace

LookAndFeelOverlaySymbol::LookAndFeelOverlaySymbol() = default;

LookAndFeelOverlaySymbol::~LookAndFeelOverlaySymbol() = default;

juce::Font LookAndFeelOverlaySymbol::iconFont (float height)
{
    juce::Font font (iconGlyphTypeface());
    font.setHeight (height);
    return font;
}

bool LookAndFeelOverlaySymbol::isSmallGlyph (const juce::String& text)
{
    // Longer or empty texts leave here, so text[0] below is the whole text.
    if (text.length() != 1)
        return false;

    switch (text[0])
    {
        case 0xf060: // arrow left
        case 0xf061: // arrow right
        case 0xf062: // arrow up
        case 0xf063: // arrow down
        case 0xf0d7: // caret down
        case 0xf0d8: // caret up
            return true;
        default:
            return false;
    }
}

void LookAndFeelOverlaySymbol::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    g.setFont (iconFont (11.0f * scale));

    const int yIndent = glyphIndent (button);
    // White copy and glyph both hang on y, so a press moves them together: a height of 20 gives an
    // indent of 4, with white at 4 and the glyph at 3, or 5 and 4 while down.
    const int y = yIndent + (down ? 1 : 0);
    const int w = button.getWidth() - 2;
    const int h = button.getHeight() - 2 * yIndent;
    const auto text = button.getButtonText();

    g.setColour (juce::Colours::white);
    // A minimum horizontal scale of 0 selects the JUCE default.
    g.drawFittedText (text, 1, y, w, h, juce::Justification::centred, 2, 0.0f);

    g.setColour (glyphColour (button));
    g.drawFittedText (text, 1, y - 1, w, h, juce::Justification::centred, 2, 0.0f);
}

void LookAndFeelOverlaySymbol::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto text = button.getButtonText();
    g.setFont (iconFont ((isSmallGlyph (text) ? 10.0f : 11.0f) * scale));
    g.setColour (glyphColour (button));

    const int yIndent = glyphIndent (button);
    g.drawFittedText (text,
                      1,
                      yIndent,
                      button.getWidth() - 2,
                      button.getHeight() - 2 * yIndent,
                      juce::Justification::centred,
                      2,
                      0.0f);
}
