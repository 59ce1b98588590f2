#pragma once

/** Set by the GUI test main: an X display was found. */
extern bool editorTestsHaveDisplay;

/** In a test body or SetUp: skips the test, with the reason, when there is no
    X display (a window opened without one ends the process). */
#define VNX_SKIP_WITHOUT_DISPLAY() \
    if (! editorTestsHaveDisplay)  \
    GTEST_SKIP() << "needs an X display, and there is none"

namespace guitest
{
/** Makes X errors non-fatal (counted) and creates the window-manager atoms JUCE
    expects; false when there is no X display. Call before JUCE opens windows. */
bool prepareXServer();

/** X errors seen so far. */
int xErrorCount();
} // namespace guitest
