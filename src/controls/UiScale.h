#pragma once

#include <cmath>

/** Whole pixels from a size at 100 % and the UI scale (1.0, 1.25 or 1.5). The
    GUI uses three rules; each helper is named for its rule, and every call site
    keeps the rule its layout was drawn with. All arithmetic is in float. */
namespace UiScale
{
/** floor (v x s + 0.5): to nearest, halves up (also below zero: -2.5 gives -2). */
inline int roundPx (float v, float s) { return (int) std::floor (v * s + 0.5f); }

/** (int) (v x s): truncated toward zero. */
inline int truncPx (float v, float s) { return (int) (v * s); }

/** (int) (v x s + 0.5): a half added, then truncated toward zero. Equals roundPx
    from v x s = -0.5 up; below that it gives one more (-1.2 gives 0, not -1). */
inline int truncPxPlusHalf (float v, float s) { return (int) (v * s + 0.5f); }
} // namespace UiScale
