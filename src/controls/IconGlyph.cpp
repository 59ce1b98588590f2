/*
 * Creates a typeface from embedded font bytes once and draws single characters with it, so
 * repeated drawing does not load the font again.
 */
#include "controls/IconGlyph.h"

#include "VnxIconFont.h"

juce::Typeface::Ptr iconGlyphTypeface()
{
    static const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor (
        VnxIconFont::fontAwesome_otf, (size_t) VnxIconFont::fontAwesome_otfSize);
    return typeface;
}

void drawIconGlyph (juce::Graphics& g, juce::juce_wchar codePoint, float fontHeight, juce::Rectangle<float> area)
{
    juce::Font font (iconGlyphTypeface());
    font.setHeight (fontHeight);
    g.setFont (font);
    // No ellipsis, which could replace a glyph wider than its area.
    g.drawText (juce::String::charToString (codePoint), area, juce::Justification::centred, false);
}
