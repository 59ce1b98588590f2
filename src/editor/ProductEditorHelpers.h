#pragma once

// Small helpers shared by the product editor's source files.

#include "controls/UiScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ProductEditorHelpers
{
constexpr double dbPerLn = 8.685889638065; // 20 / ln 10

/** trunc (x + 0.5) as the meter rounds. */
inline int roundHalfUp (float x) { return (int) (x + 0.5f); }

inline void setAlphaIfDifferent (juce::Component& c, float alpha)
{
    if (c.getAlpha() != alpha)
        c.setAlpha (alpha);
}

inline void setVisibleIfDifferent (juce::Component& c, bool visible)
{
    if (c.isVisible() != visible)
        c.setVisible (visible);
}
} // namespace ProductEditorHelpers
