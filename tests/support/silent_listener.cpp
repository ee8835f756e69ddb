// A server that accepts connections and never answers, for the program tests: as an X server
// that hangs, on a display number of its own choosing, or on a Unix socket path given to it.
//
//   silent_listener        listens as display N on TCP 127.0.0.1:6000+N, the abstract socket
//                          "/tmp/.X11-unix/XN" and the path of that name; prints N
//   silent_listener PATH   listens on the Unix socket PATH; prints "ready"
//
// Once ready it prints that line on stdout and keeps every connection open, reading and dropping
// what the clients send, until SIGTERM or SIGINT; it then removes the socket path it made. Killed
// with SIGKILL it leaves that path behind: a stale socket, with nothing listening on it.
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void Stop(int)
{
    g_stop = 1;
}

int ListenOn(const sockaddr* address, socklen_t length)
{
    const int fd = socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (bind(fd, address, length) != 0 || listen(fd, 16) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

int ListenOnTcp(int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ListenOn(reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

int ListenOnUnix(const std::string& path, bool abstract)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    return ListenOn(reinterpret_cast<const sockaddr*>(&address), length);
}

// A display number that no X server uses, with its three listeners, or false.
bool ListenAsDisplay(std::vector<int>& listeners, std::string& path, int& number)
{
    mkdir("/tmp/.X11-unix", 01777);
    for (number = 50; number < 1000; ++number)
    {
        path = "/tmp/.X11-unix/X" + std::to_string(number);
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        if (access(path.c_str(), F_OK) == 0 || access(lock.c_str(), F_OK) == 0)
            continue;
        const int tcp = ListenOnTcp(6000 + number);
        if (tcp < 0)
            continue;
        const int abstract = ListenOnUnix(path, true);
        if (abstract < 0)
        {
            close(tcp);
            continue;
        }
        const int named = ListenOnUnix(path, false);
        if (named < 0)
        {
            close(tcp);
            close(abstract);
            continue;
        }
        listeners = {tcp, abstract, named};
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    struct sigaction action {};
    action.sa_handler = Stop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::vector<int> listeners;
    std::string path;
    std::string readyLine;
    if (argc > 1)
    {
        path = argv[1];
        const int fd = ListenOnUnix(path, false);
        if (fd < 0)
        {
            std::fprintf(stderr, "silent_listener: cannot listen on %s: %s\n", path.c_str(), std::strerror(errno));
            return 1;
        }
        listeners.push_back(fd);
        readyLine = "ready";
    }
    else
    {
        int number = 0;
        if (!ListenAsDisplay(listeners, path, number))
        {
            std::fprintf(stderr, "silent_listener: no free display number\n");
            return 1;
        }
        readyLine = std::to_string(number);
    }
    std::printf("%s\n", readyLine.c_str());
    std::fflush(stdout);

    std::vector<pollfd> watched;
    for (const int fd : listeners)
        watched.push_back({fd, POLLIN, 0});
    const std::size_t listenerCount = watched.size();
    while (!g_stop)
    {
        if (poll(watched.data(), watched.size(), -1) < 0)
            continue;
        for (std::size_t i = 0; i < watched.size(); ++i)
        {
            if (!(watched[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (i < listenerCount)
            {
                const int client = accept4(watched[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0)
                    watched.push_back({client, POLLIN, 0});
                continue;
            }
            char buffer[4096];
            if (read(watched[i].fd, buffer, sizeof buffer) <= 0)
            {
                close(watched[i].fd);
                watched[i].fd = -1;
            }
        }
    }
    unlink(path.c_str());
    return 0;
}
