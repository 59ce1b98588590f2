// The framework's X declarations come with its Xlib headers: never in a batch with other code.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "editor/ScreenSync.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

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

    // A round trip takes the server's events into the connection's queue, where
    // the framework's descriptor callback would not see them: hand them to it
    // (an exposed area, a new size, a finished shared-memory put), then paint
    // what it asked for; a few rounds, for what one round brings in.
    const int fd = juce::X11Symbols::getInstance()->xConnectionNumber (display);

    for (int round = 0; round < 3; ++round)
    {
        syncWithServer (display);
        xws->processPendingPaintsForWindow (handle);
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
        peer->performAnyPendingRepaintsNow();
    }

    syncWithServer (display);
}
} // namespace guitest
