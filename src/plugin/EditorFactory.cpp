#include "plugin/EditorFactory.h"

#include "editor/VantrellLabsBrevastoCEAudioProcessorEditor.h"
#include "processor/VantrellLabsBrevastoCEAudioProcessor.h"

namespace
{
juce::AudioProcessorEditor* makeProductEditor (VantrellLabsBrevastoCEAudioProcessor& processor)
{
    return new VantrellLabsBrevastoCEAudioProcessorEditor (processor);
}

// Programs that link the factory get the editor before main runs.
const bool productEditorFactoryInstalled = (installProductEditorFactory(), true);
} // namespace

void installProductEditorFactory() { VantrellLabsBrevastoCEAudioProcessor::setEditorFactory (makeProductEditor); }
