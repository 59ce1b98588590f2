#pragma once

#include <juce_core/juce_core.h>

// Number texts that always use "." as the decimal separator, whatever the
// process locale, so that files and host texts read the same everywhere.
namespace NumberText
{
// "%.*f": value with a fixed number of decimals.
juce::String formatFixed (double value, int decimals);

// "%d" of an already rounded whole number (clamped to the 64-bit range).
juce::String formatWhole (double wholeValue);

// The shortest text that reads back as exactly the same double ("0.1", "2",
// "1e-07"); "0" for NaN and infinities.
juce::String formatExact (double value);

// "%lf": skips leading white space, reads a number and ignores what follows.
// Fails for texts without a number and for NaN or infinite results
// ("nan", "inf", "1e999"). Does not touch "," (callers replace it first).
bool read (const juce::String& text, double& result);

// The whole text as one number: read as by read, with no white space before
// it and nothing after it. Fails for NaN and infinite results too.
bool readWhole (const juce::String& text, double& result);

// True when the text starts with something the number reader takes as a
// number, but whose value is NaN or infinite.
bool readsNonFinite (const juce::String& text);

// atoi: optional blanks and sign, then digits; 0 when there are none.
// Saturates instead of overflowing.
int readInt (const juce::String& text);
} // namespace NumberText

// floor (x + 0.5) as an int, clamped to the int range (NaN gives 0).
int roundHalfUpToInt (double x);
