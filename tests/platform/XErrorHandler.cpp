// Xlib stays in this file: its macros clash with JUCE names.
#include "platform/XErrorHandler.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>

namespace
{
std::atomic<int> errorCount { 0 };

// Xlib's default handler ends the process on a protocol error; returning from this one lets the
// program go on.
int countError (Display*, XErrorEvent* event)
{
    ++errorCount;

    // The fourth and later errors are counted but not printed, which keeps a repeating error from
    // flooding the output.
    if (errorCount.load() <= 3)
        std::fprintf (
            stderr, "X error (not fatal): code %d, request %d\n", (int) event->error_code, (int) event->request_code);

    return 0;
}
} // namespace

namespace guitest
{
bool prepareXServer()
{
    // Xlib wants this before any other Xlib call in the process when several threads use it.
    XInitThreads();
    // The handler is process-wide, so it also covers connections that other code opens later.
    XSetErrorHandler (&countError);

    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    // JUCE looks these up "only if it exists"; without a window manager they do not.
    const char* atoms[] = { "WM_PROTOCOLS",
                            "WM_TAKE_FOCUS",
                            "WM_DELETE_WINDOW",
                            "_NET_WM_PING",
                            "WM_CHANGE_STATE",
                            "WM_STATE",
                            "_NET_WM_WINDOW_TYPE",
                            "_NET_WM_STATE",
                            "_NET_WM_STATE_HIDDEN",
                            "_NET_FRAME_EXTENTS",
                            "_NET_WORKAREA",
                            "_MOTIF_WM_HINTS",
                            "_NET_WM_ALLOWED_ACTIONS",
                            "_NET_WM_WINDOW_TYPE_NORMAL",
                            "_NET_WM_WINDOW_TYPE_COMBO",
                            "_NET_WM_STATE_FULLSCREEN" };

    // False makes the server create a missing atom instead of returning None.
    for (auto* name : atoms)
        XInternAtom (display, name, False);

    XSync (display, False);
    XCloseDisplay (display);
    return true;
}

int xErrorCount() { return errorCount.load(); }
} // namespace guitest
