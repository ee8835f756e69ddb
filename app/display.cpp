#include "app/display.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <X11/Xlib.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string g_unansweredDisplay;

// libwayland-client's rule: an absolute name is the socket itself, any other lies in
// XDG_RUNTIME_DIR, and without that folder there is no connection at all.
bool WaylandSocketAnswers(const std::string& name)
{
    std::string path = name;
    if (name[0] != '/')
    {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime)
            return false;
        path = std::string(runtime) + "/" + name;
    }
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A Unix socket's connect waits, up to the send timeout, while the listener's backlog is full.
    timeval timeout {kDisplayAnswerSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

long MillisecondsSince(const timespec& start)
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

enum class XAnswer
{
    Opened,
    Refused,
    Silent,
};

// XOpenDisplay waits without a limit for the server's reply to the connection setup, so a server
// that accepts and then says nothing would hold the run (and GTK after it) for good. Xlib reads
// DISPLAY, its transports and the authority file as nothing else could, so it is asked in a
// child that can be given up on. That child keeps its connection until the parent's own is made:
// a server without -noreset, such as a bare Xvfb, resets when its last client leaves and refuses
// the connections made meanwhile.
XAnswer OpenInTime(const char* name, Display*& display)
{
    int link[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, link) != 0)
        return XAnswer::Refused;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0)
    {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
        close(link[0]);
        if (!XOpenDisplay(name))
            _exit(1);
        const char opened = 1;
        if (write(link[1], &opened, 1) != 1)
            _exit(1);
        char ignored;
        while (read(link[1], &ignored, 1) < 0 && errno == EINTR)
        {
        }
        _exit(0);
    }
    close(link[1]);
    if (child < 0)
    {
        close(link[0]);
        return XAnswer::Refused;
    }

    timespec start {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    XAnswer answer = XAnswer::Silent;
    for (;;)
    {
        const long left = kDisplayAnswerSeconds * 1000L - MillisecondsSince(start);
        pollfd ready {link[0], POLLIN, 0};
        const int polled = left > 0 ? poll(&ready, 1, static_cast<int>(left)) : 0;
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            break;
        char opened = 0;
        const ssize_t got = read(link[0], &opened, 1);
        if (got < 0 && errno == EINTR)
            continue;
        answer = got == 1 ? XAnswer::Opened : XAnswer::Refused;
        break;
    }
    if (answer == XAnswer::Opened)
    {
        display = XOpenDisplay(name);
        if (!display)
            answer = XAnswer::Refused;
    }
    else if (answer == XAnswer::Silent)
        kill(child, SIGKILL);
    close(link[0]);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR)
    {
    }
    return answer;
}

}  // namespace

bool CanOpenDisplay()
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland && WaylandSocketAnswers(wayland))
        return true;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return false;
    Display* display = nullptr;
    const XAnswer answer = OpenInTime(name, display);
    if (answer == XAnswer::Silent)
        g_unansweredDisplay = name;
    if (answer != XAnswer::Opened)
        return false;
    // Kept open while the process runs, for the reset described at OpenInTime: GTK's connection
    // comes right after this one ("Unable to initialize GTK+" in about one run of fifty in the
    // tests when it was closed).
    static Display* const kept = display;
    if (kept != display)
        XCloseDisplay(display);
    return true;
}

std::string UnansweredDisplay()
{
    return g_unansweredDisplay;
}
