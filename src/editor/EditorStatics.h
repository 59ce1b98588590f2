#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <set>

class VantrellLabsEditor;

/** Every base editor that is constructed and not yet destroyed. Read and
    changed only while liveEditorRegistryLock is held. */
extern std::set<VantrellLabsEditor*> liveEditorRegistry;

/** Guards liveEditorRegistry (recursive). */
extern juce::CriticalSection liveEditorRegistryLock;

/** The millisecond counter when any editor's tick message was last delivered. */
extern std::atomic<juce::uint32> lastTickFireMs;

/** The clocks of the tick and the update texts; tests replace them. */
namespace EditorClock
{
using MillisecondCounter = juce::uint32 (*)();
using CurrentTimeMillis = juce::int64 (*)();

/** juce::Time::getMillisecondCounter unless replaced. */
juce::uint32 millisecondCounter();

/** juce::Time::currentTimeMillis unless replaced. */
juce::int64 currentTimeMillis();

/** Replace the clocks; null restores the framework's. */
void setMillisecondCounter (MillisecondCounter);
void setCurrentTimeMillis (CurrentTimeMillis);
} // namespace EditorClock
