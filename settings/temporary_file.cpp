#include "settings/temporary_file.h"

#include <cerrno>
#include <chrono>
#include <cstddef>

#include <fcntl.h>
#include <sys/random.h>

namespace {
// Each try draws a fresh suffix, so only a folder crowded on purpose runs out of them.
constexpr unsigned kMaxTemporaryAttempts = 100;
}  // namespace

int CreateTemporaryFileBeside(const std::string& path, std::string& temporaryPath)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (unsigned attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt)
    {
        unsigned char random[6];
        // Without the kernel's random bytes the clock still varies the name; O_EXCL keeps it safe.
        if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random))
        {
            const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
            for (std::size_t i = 0; i < sizeof random; ++i)
                random[i] = static_cast<unsigned char>((ticks >> (8 * i)) + attempt);
        }
        temporaryPath = path + ".";
        for (const unsigned char byte : random)
            temporaryPath += kLetters[byte % (sizeof kLetters - 1)];
        const int fd = open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}
