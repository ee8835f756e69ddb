/*
 * Estimates the memory a report's layout takes and reads from the system how much can still be
 * had. Both are in bytes, so a caller can compare them directly.
 */
#include "layout/layout_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

constexpr std::uint64_t kBytesPerCharacter = 70;
// A worker's stack and the heap arena that glibc's malloc reserves for it.
constexpr std::uint64_t kAddressSpacePerWorker = 72ull << 20;
// The largest value, so that std::min passes over an unknown figure.
constexpr std::uint64_t kUnknown = UINT64_MAX;

// Fields of /proc/meminfo, in bytes.
std::uint64_t MemInfoField(const std::string& name)
{
    std::ifstream info("/proc/meminfo");
    std::string field;
    std::uint64_t kib = 0;
    std::string unit;
    while (info >> field >> kib)
    {
        // Drops the rest of the line, so that the next read starts at a field name.
        std::getline(info, unit);
        if (field == name + ":")
            return kib << 10;
    }
    return kUnknown;
}

std::uint64_t AddressSpaceLeft()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kUnknown;
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    if (!(statm >> pages))
        return kUnknown;
    // The first figure of statm is the whole address space in pages, which is what RLIMIT_AS
    // limits.
    const std::uint64_t used = pages * std::uint64_t(sysconf(_SC_PAGESIZE));
    return used >= limit.rlim_cur ? 0 : limit.rlim_cur - used;
}

}  // namespace

std::uint64_t LayoutMemoryNeeded(std::size_t characters, bool measuredOnThreads)
{
    // A million characters measured on threads need 70,000,000 + 8 * 75,497,472 = 673,979,776
    // bytes.
    return characters * kBytesPerCharacter + (measuredOnThreads ? kMostMeasuringWorkers * kAddressSpacePerWorker : 0);
}

std::uint64_t MemoryAvailable()
{
    std::uint64_t memory = MemInfoField("MemAvailable");
    const std::uint64_t swap = MemInfoField("SwapFree");
    // Adding to kUnknown would wrap round to a small number.
    if (memory != kUnknown && swap != kUnknown)
        memory += swap;
    return std::min(memory, AddressSpaceLeft());
}
