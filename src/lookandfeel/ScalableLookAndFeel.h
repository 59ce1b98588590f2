#pragma once

#include "controls/UiScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>

namespace juce
{
/** LookAndFeel_V4 with the UI scale of the window it draws for (1.0, 1.25 or
    1.5). Owners write `scale` directly; every paint and layout reads it. */
class ScalableLookAndFeel : public LookAndFeel_V4
{
public:
    ScalableLookAndFeel() = default;

    float scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE (ScalableLookAndFeel)
};
} // namespace juce

/** One entry of a look-and-feel's colour table. */
struct ColourTableEntry
{
    int id;
    juce::uint32 argb;
};

/** Sets every colour of the table on the look-and-feel, in table order. */
template <std::size_t N>
void applyColourTable (juce::LookAndFeel& lf, const ColourTableEntry (&table)[N])
{
    for (const auto& entry : table)
        lf.setColour (entry.id, juce::Colour (entry.argb));
}

/** The 98 colour ids every look sets, each with the colour most of the looks
    give it (a light framework scheme). A look applies it, then its differences. */
extern const ColourTableEntry baseColourTable[98];

/** Sets the base table, then the look's differences from it: the look's full table. */
template <std::size_t N>
void applyColourTables (juce::LookAndFeel& lf, const ColourTableEntry (&differences)[N])
{
    applyColourTable (lf, baseColourTable);
    applyColourTable (lf, differences);
}

/** The colour with its alpha set to (int) (a x 255.996): 0.5 gives 0x7f, 0.7 0xb3. */
inline juce::Colour withAlphaOf (juce::Colour colour, float alpha)
{
    return colour.withAlpha ((juce::uint8) juce::jlimit (0, 255, (int) (alpha * 255.996f)));
}

/** The colour with its 8-bit alpha replaced. */
inline juce::Colour withAlphaByte (juce::Colour colour, juce::uint8 alpha) { return colour.withAlpha (alpha); }

/** An embedded PNG with the end-cap width it is three-sliced with. */
struct SlicedImage
{
    const char* data;
    int size;
    int cap;
};

/** The variant for a UI scale: exactly 1.25 or 1.5 pick theirs, anything else the 100 % one. */
template <typename T>
const T& variantForScale (float scale, const T& at100, const T& at125, const T& at150)
{
    if (scale == 1.25f)
        return at125;
    if (scale == 1.5f)
        return at150;
    return at100;
}
