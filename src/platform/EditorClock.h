#pragma once

#include <juce_core/juce_core.h>

/** The clocks of the editor's tick and the update texts; tests replace them. */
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
