#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where the product editor's controls sit: one rectangle per control and
    scale (100, 125 and 150 %), in editor coordinates (the toolbar included).
    The toolbar's own selectors are placed from the help button instead. */
namespace ProductLayout
{
/** The column of a scale in the table: 0 for 100 %, 1 for 125 %, 2 for 150 %. */
int scaleColumn (float scale);

/** The bounds of the named control at the scale; false when the table has no row for it. */
bool boundsOf (const char* name, float scale, juce::Rectangle<int>& bounds);
} // namespace ProductLayout
