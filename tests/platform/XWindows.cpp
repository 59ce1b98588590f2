/*
 * Looks at and changes windows through a display connection opened and closed within each call.
 * One function walks a window tree from the leaves up and enlarges parents; the other copies part
 * of the root window into a vector. When no display opens, they give 0 and an empty vector.
 */
#include "platform/XWindows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xwindows
{
namespace
{
    int grow (Display* display, Window window)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return 0;

        int resized = 0;
        unsigned int widest = 0, tallest = 0;

        for (unsigned int i = 0; i < count; ++i)
        {
            // Children go first, so growth travels upwards: with an 800 x 600 window inside two
            // nested 1 x 1 windows, the inner one grows, then the outer, and the result is 2.
            resized += grow (display, children[i]);

            XWindowAttributes a;
            if (XGetWindowAttributes (display, children[i], &a) != 0)
            {
                if ((unsigned int) a.width > widest)
                    widest = (unsigned int) a.width;
                if ((unsigned int) a.height > tallest)
                    tallest = (unsigned int) a.height;
            }
        }

        if (children != nullptr)
            XFree (children);

        XWindowAttributes own;
        if (count > 0 && XGetWindowAttributes (display, window, &own) != 0
            && ((unsigned int) own.width < widest || (unsigned int) own.height < tallest))
        {
            XResizeWindow (display, window, widest, tallest);
            ++resized;
        }

        return resized;
    }
} // namespace

int growEmbeddingWindows (unsigned long window)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return 0;

    const int resized = grow (display, (Window) window);
    // Resize requests may still be buffered; this waits until the server has handled them.
    XSync (display, False);
    XCloseDisplay (display);
    return resized;
}

std::vector<std::uint32_t> grabScreen (int x, int y, int w, int h)
{
    std::vector<std::uint32_t> pixels;
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr || w <= 0 || h <= 0)
    {
        if (display != nullptr)
            XCloseDisplay (display);
        return pixels;
    }

    if (XImage* image = XGetImage (
            display, DefaultRootWindow (display), x, y, (unsigned int) w, (unsigned int) h, AllPlanes, ZPixmap))
    {
        pixels.reserve ((size_t) (w * h));
        // Rows are the outer loop, so a pixel lands at row * w + col: with w = 4, column 1 of row
        // 2 is element 9.
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                pixels.push_back (0xff000000u | (std::uint32_t) (XGetPixel (image, col, row) & 0xffffff));
        XDestroyImage (image);
    }

    XCloseDisplay (display);
    return pixels;
}
} // namespace xwindows
