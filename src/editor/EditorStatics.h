#pragma once

#include "platform/EditorClock.h"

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
