/*
 * Defines the process-wide editor registry, its lock and the last-tick time.
 */
#include "editor/EditorStatics.h"

std::set<VantrellLabsEditor*> liveEditorRegistry;
juce::CriticalSection liveEditorRegistryLock;
std::atomic<juce::uint32> lastTickFireMs { 0 };
