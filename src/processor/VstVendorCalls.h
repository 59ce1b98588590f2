#pragma once

#include "params/ParamList.h"

// Answers the host's VST2 vendor-specific calls about parameters:
// index 8 asks whether parameter `value` is stepped (0xbeef when it is, else 0);
// index 27 turns the text at ptr into parameter `value`'s normalised position,
// written back into the same buffer as "%f" text (emptied when it does not
// parse) and answers 0xbeef. Any other index answers 0.
juce::pointer_sized_int answerVstVendorCall (const ParamList& params,
                                             juce::int32 index,
                                             juce::pointer_sized_int value,
                                             void* ptr,
                                             float opt);
