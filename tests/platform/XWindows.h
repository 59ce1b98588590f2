#pragma once

#include <cstdint>
#include <vector>

// Xlib stays in XWindows.cpp: its macros clash with JUCE names.
namespace xwindows
{
/** Grows every window under the given one that is smaller than its largest
    child to that child's size (JUCE 7.0.5's LV2 host may leave its embedding
    window at 1 x 1). Returns how many windows it resized. */
int growEmbeddingWindows (unsigned long window);

/** The screen's pixels in the rectangle as 0xAARRGGBB values, row by row; empty on failure. */
std::vector<std::uint32_t> grabScreen (int x, int y, int w, int h);
} // namespace xwindows
