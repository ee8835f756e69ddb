/*
 * Repeats read and write until all bytes are through, as one call may move fewer than asked for.
 */
#include "settings/file_io.h"

#include <cerrno>

#include <unistd.h>

bool ReadAllFrom(int fd, std::string& content)
{
    char buffer[65536];
    for (;;)
    {
        // What arrived before a failure stays in content.
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            content.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0)
            return true;
        else if (errno != EINTR)
            return false;
    }
}

bool WriteAll(int fd, std::string_view bytes)
{
    std::size_t written = 0;
    while (written < bytes.size())
    {
        // After 4 of 10 bytes, the next turn writes the 6 from offset 4.
        const ssize_t done = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (done > 0)
            written += static_cast<std::size_t>(done);
        else if (done < 0 && errno == EINTR)
            continue;
        else
            return false;
    }
    return true;
}
