/*
 * Keeps up to eight clean-up functions in a fixed table of atomic slots.
 */
#include "processor/LastInstanceHooks.h"

#include <array>
#include <atomic>

namespace LastInstanceHooks
{
namespace
{
    std::array<std::atomic<Hook>, 8> hooks {};
}

bool add (Hook hook) noexcept
{
    if (hook == nullptr)
        return false;

    for (auto& slot : hooks)
    {
        Hook expected = nullptr;
        // Slots fill from the front and are never emptied, so a duplicate is met before a free
        // slot.
        if (slot.compare_exchange_strong (expected, hook) || expected == hook)
            return true;
    }

    return false;
}

void runAll()
{
    for (auto& slot : hooks)
        if (auto hook = slot.load())
            hook();
}
} // namespace LastInstanceHooks
