#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>

class ReaperExtensions;

// The name of one live instance, unique among the instances in the live-
// processor registry. The processor derives from it; the registry holds
// pointers to it. Names are compared exactly (case-sensitive).
class InstanceNameHolder
{
public:
    static constexpr const char* productName = "VNX Brevasto CE";

    InstanceNameHolder();
    // Leaves the registry when still in it.
    virtual ~InstanceNameHolder();

    InstanceNameHolder (const InstanceNameHolder&) = delete;
    InstanceNameHolder& operator= (const InstanceNameHolder&) = delete;

    // The current name as a whole (safe from any thread).
    juce::String getInstanceName() const;
    // True while the name is the automatic one.
    bool hasDefaultInstanceName() const noexcept { return defaultInstanceName.load(); }

    // makeUnique: the first free "<name or product name> (n)", n = 1..999.
    // Otherwise the name as given when no other instance has it, else (for a name
    // like "Bass 2") the first free "Bass (n)", else nothing changes.
    void setInstanceName (const juce::String& name, bool makeUnique);

    // With a REAPER context and the automatic name still in place: names the
    // instance after its take or track, once.
    void refreshInstanceNameFromHost (const ReaperExtensions* context);

    // Gives the instance its first free automatic name and enters the registry,
    // both under one hold of the registry lock, so that instances made on
    // different threads never share a name.
    void joinLiveRegistry();

    // Leaves the registry; calls whenLastGone, still under the registry lock,
    // when this was the last live instance.
    void leaveLiveRegistry (const std::function<void()>& whenLastGone = {});

private:
    void storeName (const juce::String& name, bool isDefault);

    mutable std::mutex nameMutex;
    juce::String instanceName;
    std::atomic<bool> defaultInstanceName { true };
    bool registered = false; // changed under the registry lock
};

// The process-wide set of live instances, ordered by address, and its
// recursive lock; hold the lock for every walk of the set.
juce::CriticalSection& liveProcessorRegistryLock();
std::set<InstanceNameHolder*>& liveProcessorRegistry();

// True when a live instance other than except carries name.
bool isInstanceNameTaken (const juce::String& name, const InstanceNameHolder* except = nullptr);
