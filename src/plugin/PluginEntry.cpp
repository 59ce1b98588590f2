/*
 * Installs the product editor, then gives the plug-in wrapper a new processor to own.
 */
#include "plugin/EditorFactory.h"
#include "processor/VantrellLabsBrevastoCEAudioProcessor.h"

// The plug-in wrappers' factory.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    installProductEditorFactory();
    return new VantrellLabsBrevastoCEAudioProcessor();
}
