/*
 * Moves snap lists between parameters and a store, with an accepted stored text winning over the
 * default on loading and over the parameter's current list on saving.
 */
#include "params/StepListStore.h"

void loadStepList (Parameter& parameter, const juce::String& defaultText, const StepListStore* store, bool useStored)
{
    juce::String stored;

    if (useStored && store != nullptr && store->findStepList (parameter.getId(), stored)
        && parameter.setSnapList (stored))
        return;

    parameter.setSnapList (defaultText);
}

int saveStepLists (const ParamList& list, StepListStore& store)
{
    int added = 0;

    for (int i = 0; i < list.size(); ++i)
    {
        const auto& p = list.getParam (i);

        // InvalidParameter is recognised by its address.
        if (&p == &InvalidParameter || p.getSnapValues().isEmpty())
            continue;

        juce::String existing;

        // Only the presence of a text counts here; existing is not read.
        if (store.findStepList (p.getId(), existing) || (p.hasAltId() && store.findStepList (p.getAltId(), existing)))
            continue;

        store.storeStepList (p.getId(), p.getSnapListText());
        ++added;
    }

    return added;
}
