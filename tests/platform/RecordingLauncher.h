#pragma once

#include "platform/ExternalLauncher.h"

#include <vector>

namespace guitest
{
/** A launcher for tests: records what would be opened and for which component. */
class RecordingLauncher : public ExternalLauncher
{
public:
    void open (const juce::String& target, juce::Component& owner) override
    {
        opened.add (target);
        owners.push_back (&owner);
    }

    juce::StringArray opened;
    std::vector<juce::Component*> owners;
};
} // namespace guitest
