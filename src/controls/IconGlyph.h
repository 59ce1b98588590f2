#pragma once

#include <juce_graphics/juce_graphics.h>

/** The one typeface of the embedded icon font, made on first use anywhere in
    the process (thread-safe) and kept until the process ends. */
juce::Typeface::Ptr iconGlyphTypeface();

/** Draws one glyph of the icon font centred in area, in g's current colour.
    The height is limited to 0.1 .. 10000; g keeps the icon font afterwards. */
void drawIconGlyph (juce::Graphics& g, juce::juce_wchar codePoint, float fontHeight, juce::Rectangle<float> area);
