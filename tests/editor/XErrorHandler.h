#pragma once

namespace guitest
{
/** Makes X errors non-fatal (counted) and creates the window-manager atoms JUCE
    expects; false when there is no X display. Call before JUCE opens windows. */
bool prepareXServer();

/** X errors seen so far. */
int xErrorCount();
} // namespace guitest
