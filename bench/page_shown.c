/* Waits until a preview window shows a drawn page, as a user would see it: no other window of its
 * process in view (a progress window), the page (white) in view and text and lines (near black)
 * on it. Polls every 5 ms.
 * Usage: page_shown WINDOW PID SECONDS [LEAST_DARK]  -- status 0 once shown, 1 when the time is up
 * or the window is gone. LEAST_DARK (5000) must lie above what a blank page shows (its shadow,
 * about 2,500 pixels in a 650 x 500 window) and below what the bench reports draw at 70% (8,000
 * and up). */
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static int ignore_errors(Display* display, XErrorEvent* error) { (void)display; (void)error; return 0; }

/* The viewable top-level windows of the process, by the _NET_WM_PID that GTK sets on them. */
static int windows_shown(Display* display, unsigned long pid)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root, parent, *children = NULL;
    unsigned int count = 0;
    int shown = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes;
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* value = NULL;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &value) == Success && value && items == 1 && format == 32)
            shown += *(unsigned long*)value == pid;
        if (value)
            XFree(value);
    }
    if (children)
        XFree(children);
    return shown;
}

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        fprintf(stderr, "usage: %s WINDOW PID SECONDS [LEAST_DARK]\n", argv[0]);
        return 2;
    }
    const Window window = strtoul(argv[1], NULL, 0);
    const unsigned long pid = strtoul(argv[2], NULL, 10);
    const double deadline = now() + atof(argv[3]);
    const long leastDark = argc > 4 ? atol(argv[4]) : 5000;
    Display* display = XOpenDisplay(NULL);
    if (!display)
        return 1;
    XSetErrorHandler(ignore_errors);
    while (now() < deadline)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes))
            return 1;
        XImage* image = attributes.map_state == IsViewable && windows_shown(display, pid) == 1
                            ? XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap)
                            : NULL;
        if (image)
        {
            long dark = 0, white = 0;
            /* Below the control bar. */
            for (int y = 60; y < attributes.height; ++y)
                for (int x = 0; x < attributes.width; ++x)
                {
                    const unsigned long pixel = XGetPixel(image, x, y);
                    const int r = (pixel >> 16) & 255, g = (pixel >> 8) & 255, b = pixel & 255;
                    dark += r < 100 && g < 100 && b < 100;
                    white += r > 250 && g > 250 && b > 250;
                }
            XDestroyImage(image);
            if (dark >= leastDark && white >= (long)attributes.width * attributes.height / 4)
                return 0;
        }
        struct timespec pause = {0, 5000000};
        nanosleep(&pause, NULL);
    }
    return 1;
}
