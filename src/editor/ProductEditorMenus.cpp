// The product editor's quality menu: one instance or all of them.

#include "editor/VantrellLabsBrevastoCEAudioProcessorEditor.h"
#include "processor/ParameterTable.h"

#include <vector>

using namespace ParameterTable;
using Editor = VantrellLabsBrevastoCEAudioProcessorEditor;

//==============================================================================
juce::PopupMenu Editor::buildQualityMenu()
{
    // The current value decides which item is ticked. Item ids are the quality value plus one,
    // since JUCE keeps 0 for a menu closed without a choice.
    const int q = param (qualityParam).getIntValue();
    juce::PopupMenu menu;
    menu.setLookAndFeel (&toolbarLookAndFeel);
    menu.addSectionHeader ("Quality");
    menu.addItem (1, "Eco", true, q == 0);
    menu.addItem (2, "Precise", true, q == 1);
    menu.addItem (3, "Insane", true, q == 2);
    menu.addItem (4, "Live", true, q == 3);
    menu.addSeparator();
    menu.addItem (10, "Set quality for all instances", true, false);
    return menu;
}

void Editor::onQualityMenuResult (int result, Editor* editor)
{
    if (editor == nullptr)
        return;

    editor->repaintWindowSoon();

    if (result <= 0)
        return;

    auto& quality = editor->param (qualityParam);

    // With a maximum of 3, ids 1 to 4 pass and id 3 sets quality 2, "Insane". A maximum of 9 or
    // more would swallow id 10, the entry for all instances.
    if (result >= 1 && result < quality.getMaximumInt() + 2)
        editor->ownerProcessor.setParameterFromUi (qualityParam, quality.toNormalised (result - 1));
    else if (result == 10)
        setQualityForAllInstances (quality.getIntValue());
}

void Editor::setQualityForAllInstances (int q)
{
    // Hosts are called without the registry lock; an instance closed meanwhile is passed over.
    std::vector<InstanceNameHolder*> instances;
    {
        const juce::ScopedLock sl (liveProcessorRegistryLock());
        instances.assign (liveProcessorRegistry().begin(), liveProcessorRegistry().end());
    }

    for (auto* holder : instances)
    {
        VantrellLabsAudioProcessor* processor = nullptr;
        {
            // A holder in the copied list may be gone by now, so it is looked up by address first
            // and cast only if still registered.
            const juce::ScopedLock sl (liveProcessorRegistryLock());

            if (liveProcessorRegistry().count (holder) != 0)
                processor = dynamic_cast<VantrellLabsAudioProcessor*> (holder);
        }

        // The value is normalised by each instance's own parameter. Holders that are gone or of
        // another type leave the pointer null.
        if (processor != nullptr)
            processor->setParameterFromUi (qualityParam, processor->getParam (qualityParam).toNormalised (q));
    }
}
