/*
 * Builds plain texts from values passed in and keeps no state between calls. aboutText joins the
 * version, the compile time, formatName's result and the credits; latencyText turns a sample count
 * and a rate into milliseconds.
 */
#include "platform/SettingsTexts.h"

#include "platform/UpdateCheck.h"
#include "processor/EmbeddedResources.h"

#include <cmath>

namespace SettingsTexts
{
juce::String formatName (juce::AudioProcessor::WrapperType type)
{
    switch (type)
    {
        case juce::AudioProcessor::wrapperType_VST3:
            return " VST3";
        case juce::AudioProcessor::wrapperType_LV2:
            return " LV2";
        case juce::AudioProcessor::wrapperType_Standalone:
            return " Standalone";
        case juce::AudioProcessor::wrapperType_AudioUnit:
            return " AU";
        case juce::AudioProcessor::wrapperType_AAX:
            return " AAX";
        default:
            return {};
    }
}

juce::String aboutText (juce::AudioProcessor::WrapperType type)
{
    juce::String credits;
    int size = 0;

    // The resource call reports its length in bytes through size, which fromUTF8 needs as its
    // limit. If the resource is absent or empty, the built-in credits stand in, so the text always
    // has a credits part.
    if (const auto* data = EmbeddedResources::getNamedResource ("authors_txt", size); data != nullptr && size > 0)
        credits = juce::String::fromUTF8 (data, size);
    else
        credits = "Design and development: Vantrell Labs.\n"
                  "Built with the JUCE framework. Icons: FontAwesome 4.4.0 (SIL Open Font License 1.1). "
                  "Text: Open Sans (Apache License 2.0).";

    juce::String text;
    // __DATE__ and __TIME__ are fixed when this source file is compiled, so rebuilding other files
    // alone leaves them as they were.
    text << "Version: " << UpdateCheck::buildVersion << "\n"
         << "Build date: " << __DATE__ << ", " << __TIME__ << "\n"
         << "Format: " << formatName (type) << " 64bit (x86-64)"
         << "\n\n"
         << credits << "\n\n"
         << UpdateCheck::productName << " is a product of Vantrell Labs. All rights reserved.\n";
    return text;
}

juce::String latencyText (int latencySamples, double sampleRate)
{
    // Guards the division: a rate of zero, infinity or NaN gives 0.000 ms. For example, 480
    // samples at 48000 Hz give 480 * (1000 / 48000) = 10.000 ms.
    const bool usable = latencySamples > 0 && sampleRate > 0.0 && std::isfinite (sampleRate);
    const double ms = usable ? (double) latencySamples * (1000.0 / sampleRate) : 0.0;

    return "Plugin Latency: " + juce::String (latencySamples) + " samples (" + juce::String (ms, 3) + " ms)\n\n"
           + "I/O Sample-Rate: " + juce::String::formatted ("%g", sampleRate) + " Hz";
}
} // namespace SettingsTexts
