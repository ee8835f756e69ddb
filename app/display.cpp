#include "app/display.h"

#include <cstdlib>

#include <X11/Xlib.h>

bool CanOpenDisplay()
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland)
        return true;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return false;
    Display* display = XOpenDisplay(name);
    if (!display)
        return false;
    // Kept open while the process runs: an X server without -noreset, such as a bare Xvfb, resets
    // when its last client leaves and refuses the connections made meanwhile, and GTK's comes right
    // after this one ("Unable to initialize GTK+" in about one run of fifty in the tests).
    static Display* const kept = display;
    if (kept != display)
        XCloseDisplay(display);
    return true;
}
