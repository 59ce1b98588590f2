// The framework's X declarations come with its Xlib headers: never in a batch with other code.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "editor/ScreenSync.h"

namespace guitest
{
namespace
{
    void syncWithServer (::Display* display)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xSync (display, False);
    }
} // namespace

void flushPaintsToScreen (juce::Component& window)
{
    auto* peer = window.getPeer();
    auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = xws != nullptr ? xws->getDisplay() : nullptr;

    if (peer == nullptr || display == nullptr)
        return;

    const auto handle = (::Window) peer->getNativeHandle();

    // A shared-memory put still in flight holds the peer's next paint back: let
    // the server finish it, take its completion event, then paint; twice, for
    // a paint that the first one left behind.
    for (int round = 0; round < 2; ++round)
    {
        syncWithServer (display);
        xws->processPendingPaintsForWindow (handle);
        peer->performAnyPendingRepaintsNow();
    }

    syncWithServer (display);
}
} // namespace guitest
