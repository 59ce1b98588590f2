#pragma once

// Small helpers shared by the product editor's source files.

#include "platform/EditorSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ProductEditorHelpers
{
constexpr double dbPerLn = 8.685889638065; // 20 / ln 10

/** A length at the scale, rounded as the editor's settings round. */
inline int R (float v, float s) { return EditorSettings::scaled (v, s); }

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
