#pragma once

#include "lookandfeel/LookAndFeelOverlay.h"

/** The overlay look for buttons whose text is one icon-font glyph: the close
    cross of the banner and the icon buttons of the settings dialog. Colours are
    the overlay look's; the glyph takes the button's own text colours. */
class LookAndFeelOverlaySymbol : public LookAndFeelOverlay
{
public:
    LookAndFeelOverlaySymbol();
    ~LookAndFeelOverlaySymbol() override;

    /** The glyph at 11 x scale, centred: an opaque white copy at y = yIndent (one
        lower while down), then the text colour (half alpha when disabled) one
        pixel higher; yIndent = min (4, roundToInt (0.3 x height)). */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    /** Only the glyph, once, centred at y = yIndent in the text-button text
        colours (half alpha when disabled): 10 x scale for the arrow and caret
        glyphs, 11 x scale for anything else. No box, background or copy. */
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    /** True for the six one-glyph texts drawn at the smaller height (arrows and carets). */
    static bool isSmallGlyph (const juce::String& text);

    /** The icon font at the given height. */
    static juce::Font iconFont (float height);
};
