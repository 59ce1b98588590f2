#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The texts the editor puts into its settings dialog. */
namespace SettingsTexts
{
/** " VST3", " LV2", " Standalone", " AU" or " AAX" for the plug-in format; empty for any other. */
juce::String formatName (juce::AudioProcessor::WrapperType);

/** "Version: ", "Build date: ", "Format: " with the format and " 64bit (x86-64)",
    then the credits and a line naming the maker. */
juce::String aboutText (juce::AudioProcessor::WrapperType);

/** "Plugin Latency: N samples (M ms)\n\nI/O Sample-Rate: R Hz". M has three
    decimals and is 0.000 unless N is positive and the rate positive and finite;
    R is in general form with six significant digits (44100). */
juce::String latencyText (int latencySamples, double sampleRate);
} // namespace SettingsTexts
