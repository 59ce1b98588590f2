/*
 * Holds one pair of typefaces for the process behind an atomic pointer. The usual path of
 * getInstance() is a single load without the lock; creating and deleting the pair happen under the
 * lock. deleteInstance() is registered as a hook before the pair is made, and a later request
 * builds a new one.
 */
#include "controls/SharedFonts.h"

#include "processor/LastInstanceHooks.h"

#include "VnxBinaryData.h"

#include <atomic>

namespace
{
struct Holder
{
    juce::CriticalSection lock;
    std::atomic<SharedFonts*> instance { nullptr };
    // The lock is re-entrant, so a nested call on the constructing thread gets through it. This
    // flag makes that call return null instead of constructing again.
    bool constructing = false;
};

Holder& holder()
{
    static Holder h;
    return h;
}

juce::Font fontOn (const juce::Typeface::Ptr& typeface, float height)
{
    juce::Font font (typeface);
    font.setHeight (height);
    return font;
}
} // namespace

SharedFonts::SharedFonts()
{
    semiBold = juce::Typeface::createSystemTypefaceFor (VnxBinaryData::openSansSemiBold_ttf,
                                                        (size_t) VnxBinaryData::openSansSemiBold_ttfSize);
    regular = juce::Typeface::createSystemTypefaceFor (VnxBinaryData::openSansRegular_ttf,
                                                       (size_t) VnxBinaryData::openSansRegular_ttfSize);
}

SharedFonts::~SharedFonts()
{
    semiBold = nullptr;
    regular = nullptr;
}

SharedFonts* SharedFonts::getInstance()
{
    auto& h = holder();

    if (auto* existing = h.instance.load (std::memory_order_acquire))
        return existing;

    // Outside the holder's lock: the processor runs its hooks under the
    // registry lock and then takes this one.
    LastInstanceHooks::add (&SharedFonts::deleteInstance);

    const juce::ScopedLock sl (h.lock);
    // Loaded again because another thread may have created the instance while this one waited for
    // the lock.
    auto* current = h.instance.load (std::memory_order_acquire);

    if (current == nullptr && ! h.constructing)
    {
        h.constructing = true;
        current = new SharedFonts();
        h.instance.store (current, std::memory_order_release);
        h.constructing = false;
    }

    return current;
}

void SharedFonts::deleteInstance()
{
    auto& h = holder();
    const juce::ScopedLock sl (h.lock);
    // The pointer is cleared before the delete, and deleting null does nothing, so a repeated call
    // is harmless. Callers must not keep the instance pointer across this.
    delete h.instance.exchange (nullptr, std::memory_order_acq_rel);
}

bool SharedFonts::hasInstance() noexcept { return holder().instance.load (std::memory_order_acquire) != nullptr; }

juce::Font makeRegularFont (float height) { return fontOn (SharedFonts::getInstance()->regular, height); }

juce::Font makeSemiBoldFont (float height) { return fontOn (SharedFonts::getInstance()->semiBold, height); }
