#pragma once

#include "params/ParamList.h"

// Where user step lists are kept, by parameter id (the product settings file's
// section "snap"). The configuration store implements it over its cached
// document and takes its locks around loadStepList / saveStepLists.
class StepListStore
{
public:
    virtual ~StepListStore() = default;

    // The stored step-list text for the key; false when none is stored.
    virtual bool findStepList (const juce::String& key, juce::String& text) const = 0;

    // Stores (adds or replaces) the step-list text for the key.
    virtual void storeStepList (const juce::String& key, const juce::String& text) = 0;
};

// Gives the parameter its step list: the one stored under its id when useStored,
// a store is given and the stored text is accepted by setSnapList; otherwise
// defaultText. A refused stored list is left in the store untouched.
void loadStepList (Parameter& parameter, const juce::String& defaultText, const StepListStore* store, bool useStored);

// Stores the snap list (as getSnapListText) of every parameter that has one and
// has nothing stored under its id or alternative id yet. Returns how many were
// added, so the caller knows whether to write its file.
int saveStepLists (const ParamList& list, StepListStore& store);
