/*
 * Routes the editor's time queries through two replaceable function pointers. Each query loads its
 * pointer once into a local, so a setter on another thread cannot turn it null between the test
 * and the call.
 */
#include "platform/EditorClock.h"

#include <atomic>

namespace EditorClock
{
namespace
{
    std::atomic<MillisecondCounter> counter { nullptr };
    std::atomic<CurrentTimeMillis> currentTime { nullptr };
} // namespace

juce::uint32 millisecondCounter()
{
    const auto f = counter.load();
    return f != nullptr ? f() : juce::Time::getMillisecondCounter();
}

juce::int64 currentTimeMillis()
{
    const auto f = currentTime.load();
    return f != nullptr ? f() : juce::Time::currentTimeMillis();
}

void setMillisecondCounter (MillisecondCounter f) { counter = f; }
void setCurrentTimeMillis (CurrentTimeMillis f) { currentTime = f; }
} // namespace EditorClock
