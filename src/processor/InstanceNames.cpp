/*
 * Keeps the names of live instances distinct through one process-wide set of holders. Every name
 * change runs under the registry lock, so checking for a free name and storing it form one step.
 * Each holder's own mutex guards just the string, which lets other threads read a name without the
 * registry lock. Where both are needed, the registry lock is taken first.
 */
#include "processor/InstanceNames.h"

#include "processor/ReaperExtensions.h"

juce::CriticalSection& liveProcessorRegistryLock()
{
    static juce::CriticalSection lock;
    return lock;
}

std::set<InstanceNameHolder*>& liveProcessorRegistry()
{
    static std::set<InstanceNameHolder*> registry;
    return registry;
}

// Takes the lock itself, which callers such as setInstanceName may already hold because it is
// recursive.
bool isInstanceNameTaken (const juce::String& name, const InstanceNameHolder* except)
{
    const juce::ScopedLock sl (liveProcessorRegistryLock());

    for (auto* holder : liveProcessorRegistry())
        if (holder != except && holder->getInstanceName() == name)
            return true;

    return false;
}

//==============================================================================
InstanceNameHolder::InstanceNameHolder() = default;

// Passes no whenLastGone, so an owner that wants the last-instance call must leave the registry
// explicitly beforehand.
InstanceNameHolder::~InstanceNameHolder() { leaveLiveRegistry(); }

juce::String InstanceNameHolder::getInstanceName() const
{
    const std::lock_guard<std::mutex> lg (nameMutex);
    return instanceName;
}

void InstanceNameHolder::storeName (const juce::String& name, bool isDefault)
{
    {
        const std::lock_guard<std::mutex> lg (nameMutex);
        instanceName = name;
    }

    defaultInstanceName.store (isDefault);
}

void InstanceNameHolder::setInstanceName (const juce::String& name, bool makeUnique)
{
    const juce::ScopedLock sl (liveProcessorRegistryLock());

    if (makeUnique)
    {
        const juce::String base = name.isNotEmpty() ? name : juce::String (productName);

        std::set<juce::String> taken;
        for (auto* holder : liveProcessorRegistry())
            if (holder != this)
                taken.insert (holder->getInstanceName());

        // With "Bass (1)" held by another instance, "Bass" becomes "Bass (2)". An empty request
        // numbers the product name and is the one case that marks the name as automatic.
        for (int n = 1; n <= 999; ++n)
        {
            const juce::String candidate = base + " (" + juce::String (n) + ")";

            if (taken.count (candidate) == 0)
            {
                storeName (candidate, name.isEmpty());
                return;
            }
        }

        return; // every numbered name is taken: keep the current one
    }

    if (! isInstanceNameTaken (name, this))
    {
        storeName (name, false);
        return;
    }

    // If "Bass 2" is taken, the part before the last space is kept and "Bass (1)" is tried first.
    // The nested call takes the makeUnique branch, so it goes no deeper.
    if (name.isNotEmpty() && juce::CharacterFunctions::isDigit (name.getLastCharacter()) && name.containsChar (' '))
        setInstanceName (name.upToLastOccurrenceOf (" ", false, false), true);
}

void InstanceNameHolder::refreshInstanceNameFromHost (const ReaperExtensions* context)
{
    if (context == nullptr || ! hasDefaultInstanceName())
        return;

    // Ask REAPER before taking the registry lock.
    const juce::String hostName = context->getTakeOrTrackName();

    if (hostName.isEmpty())
        return;

    const juce::ScopedLock sl (liveProcessorRegistryLock());

    // Checked again because the name may have been set while the host was being asked. A track
    // "Vox" gives the product name followed by "Vox" in quotes and (1), which is no longer
    // automatic.
    if (hasDefaultInstanceName())
        setInstanceName (juce::String (productName) + " \"" + hostName + "\"", true);
}

void InstanceNameHolder::joinLiveRegistry()
{
    const juce::ScopedLock sl (liveProcessorRegistryLock());
    setInstanceName ({}, true);
    liveProcessorRegistry().insert (this);
    registered = true;
}

void InstanceNameHolder::leaveLiveRegistry (const std::function<void()>& whenLastGone)
{
    const juce::ScopedLock sl (liveProcessorRegistryLock());

    if (! registered)
        return;

    auto& registry = liveProcessorRegistry();
    registry.erase (this);
    registered = false;

    // Still under the lock, so no new instance can join while the callback runs.
    if (registry.empty() && whenLastGone != nullptr)
        whenLastGone();
}
