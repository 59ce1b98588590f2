#include "editor/VantrellLabsBrevastoCEAudioProcessorEditor.h"
#include "processor/VantrellLabsBrevastoCEAudioProcessor.h"

juce::AudioProcessorEditor* VantrellLabsBrevastoCEAudioProcessor::createEditor()
{
    return new VantrellLabsBrevastoCEAudioProcessorEditor (*this);
}
