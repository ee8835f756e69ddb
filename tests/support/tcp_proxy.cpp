/*
 * One thread relays bytes between clients and a loopback server, and breaks the relay where the
 * chosen fault says so. The constructor listens before it starts the thread, so clients can
 * connect as soon as it returns. Run then polls the stop pipe, the listener and the live links in
 * one loop, with a separate count of server bytes for each link. The destructor wakes the loop
 * through the pipe and joins the thread before it closes the descriptors that the loop uses.
 */
#include "tests/support/tcp_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace {

constexpr auto kLifetime = std::chrono::seconds(60);

// A client and the server connection opened for it. Closed links stay in the list with both
// descriptors at -1, and the loop passes over them.
struct Link
{
    int client = -1;
    int server = -1;
    std::size_t fromServer = 0;
    // A stalled link keeps its sockets open but is no longer polled, so neither side sees the
    // connection end while the loop runs.
    bool stalled = false;
};

int ConnectToServer(std::uint32_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// One send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into
// an error return; the default SIGPIPE would end the whole test process.
bool SendAll(int fd, const char* bytes, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t sent = send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

void CloseLink(Link& link)
{
    for (int* fd : {&link.client, &link.server})
        if (*fd >= 0)
        {
            close(*fd);
            *fd = -1;
        }
}

}  // namespace

TcpProxy::TcpProxy(std::uint32_t serverPort, Fault fault, std::size_t bytes)
    : m_serverPort(serverPort), m_fault(fault), m_bytes(bytes)
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed address holds port 0, so the kernel picks a free port and getsockname reads it
    // back. If a step fails, no thread starts and Port() stays 0.
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 8) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe2(m_stop, O_CLOEXEC) != 0)
        return;
    m_port = ntohs(address.sin_port);
    // Reserved here, so that the thread allocates nothing while it waits: a test that forks a
    // child meanwhile gave the child the allocator's lock held, and the child hung in its first
    // malloc (under AddressSanitizer, some runs in four).
    m_watched.reserve(2 + 2 * kReservedLinks);
    m_thread = std::thread([this] { Run(); });
}

TcpProxy::~TcpProxy()
{
    if (m_stop[1] >= 0)
        (void)!write(m_stop[1], "x", 1);
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_listener, m_stop[0], m_stop[1]})
        if (fd >= 0)
            close(fd);
}

void TcpProxy::Run()
{
    const auto end = std::chrono::steady_clock::now() + kLifetime;
    std::vector<Link> links;
    std::vector<int> silent;
    char buffer[16384];
    while (std::chrono::steady_clock::now() < end)
    {
        std::vector<pollfd>& watched = m_watched;
        watched.assign({{m_stop[0], POLLIN, 0}, {m_listener, POLLIN, 0}});
        for (const Link& link : links)
            if (!link.stalled && link.client >= 0)
            {
                watched.push_back({link.client, POLLIN, 0});
                watched.push_back({link.server, POLLIN, 0});
            }
        // The timeout brings the loop back to its lifetime check even when nothing arrives.
        if (poll(watched.data(), watched.size(), 100) <= 0)
            continue;
        if (watched[0].revents)
            break;
        // Entries 0 and 1 are the pipe and the listener. The links are walked in the same order
        // and with the same test as when the list was filled, which keeps next on the right pair.
        std::size_t next = 2;
        for (Link& link : links)
        {
            if (link.stalled || link.client < 0)
                continue;
            const pollfd& fromClient = watched[next++];
            const pollfd& fromServer = watched[next++];
            bool open = true;
            // A hang-up or error also sets revents; the read then returns 0 or less and the link
            // is closed.
            if (fromClient.revents)
            {
                const ssize_t got = read(link.client, buffer, sizeof buffer);
                open = got > 0 && SendAll(link.server, buffer, static_cast<std::size_t>(got));
            }
            if (open && fromServer.revents)
            {
                // The read is cut to what remains before the fault, so nothing past it is
                // forwarded: with m_bytes at 20000 and 16384 already counted, want drops to 3616.
                std::size_t want = sizeof buffer;
                if (m_fault != Fault::None && link.fromServer + want > m_bytes)
                    want = m_bytes - link.fromServer;
                const ssize_t got = want > 0 ? read(link.server, buffer, want) : 0;
                open = got > 0 && SendAll(link.client, buffer, static_cast<std::size_t>(got));
                if (got > 0)
                    link.fromServer += static_cast<std::size_t>(got);
                if (m_fault != Fault::None && link.fromServer >= m_bytes)
                {
                    if (m_fault == Fault::StallAfter)
                        link.stalled = true;
                    else
                        open = false;
                }
            }
            if (!open)
                CloseLink(link);
        }
        // After the links: a new one is not among the watched yet.
        if (watched[1].revents & POLLIN)
        {
            // Silent clients are kept in a list of their own, open but unread, until the loop
            // ends.
            const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0 && m_fault == Fault::Silent)
                silent.push_back(client);
            else if (client >= 0)
            {
                const int server = ConnectToServer(m_serverPort);
                if (server < 0)
                    close(client);
                else
                    links.push_back({client, server});
            }
        }
    }
    for (Link& link : links)
        CloseLink(link);
    for (int fd : silent)
        close(fd);
}
