#include "processor/VantrellLabsBrevastoCEAudioProcessor.h"

// The plug-in wrappers' factory.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VantrellLabsBrevastoCEAudioProcessor();
}
