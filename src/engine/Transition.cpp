/*
 * Zeroes both lanes of the dry history, and mixes every stored pair in place through a two-by-two
 * matrix.
 */
#include "engine/Transition.h"

namespace vnx::engine
{

void DryHistory::clear()
{
    left.fill (0.0);
    right.fill (0.0);
    newest = 0;
}

void DryHistory::remap (double aa, double ab, double ba, double bb)
{
    for (size_t i = 0; i < (size_t) size; ++i)
    {
        const double a = left[i], b = right[i];
        left[i] = aa * a + ab * b;
        right[i] = ba * a + bb * b;
    }
}

} // namespace vnx::engine
