// A loopback proxy in front of the test server, for faults of the link that a real site meets:
// it forwards both ways and, on each connection, cuts or stalls the link once the server has sent
// a number of bytes, or it accepts and never answers at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include <poll.h>

class TcpProxy
{
public:
    enum class Fault
    {
        None,
        CutAfter,    // both sides closed after `bytes` from the server
        StallAfter,  // nothing more forwarded either way after `bytes` from the server
        Silent,      // connections are accepted and nothing is ever sent or read
    };

    // Ends by itself after a minute at the latest, so that a test that hangs on it still ends.
    TcpProxy(std::uint32_t serverPort, Fault fault, std::size_t bytes = 0);
    ~TcpProxy();
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    std::uint32_t Port() const { return m_port; }

private:
    void Run();

    std::uint32_t m_serverPort;
    Fault m_fault;
    std::size_t m_bytes;
    int m_listener = -1;
    int m_stop[2] = {-1, -1};
    std::uint32_t m_port = 0;
    // Links the proxy watches without allocating.
    static constexpr std::size_t kReservedLinks = 8;
    std::vector<pollfd> m_watched;
    std::thread m_thread;
};
