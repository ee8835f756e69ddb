// The memory left for a layout, under a real limit on the address space of a child process.
#include "layout/layout_memory.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace {

std::uint64_t AddressSpaceUsed()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * std::uint64_t(sysconf(_SC_PAGESIZE));
}

TEST(LayoutMemory, IsTheLeastOfTheFreeMemoryAndTheAddressSpaceLeft)
{
    const std::uint64_t unlimited = MemoryAvailable();
    EXPECT_GT(unlimited, 0u);
    EXPECT_LT(unlimited, UINT64_MAX) << "/proc/meminfo should be readable";

    const std::uint64_t room = 200ull << 20;
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        const rlimit limit{AddressSpaceUsed() + room, RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(2);
        const std::uint64_t left = MemoryAvailable();
        // Measured after the limit was set: the process grew a little meanwhile, at most.
        _exit(left <= room && left > room - (16ull << 20) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the address space left under the limit was not what MemoryAvailable said";
}

TEST(LayoutMemory, GrowsWithTheReportAndTheWorkers)
{
    EXPECT_LT(LayoutMemoryNeeded(1000000, false), LayoutMemoryNeeded(2000000, false));
    EXPECT_LT(LayoutMemoryNeeded(1000000, false), LayoutMemoryNeeded(1000000, true));
    // A 74 MB report took 5.5 GB: it must not look as if it fitted in 3 GB.
    EXPECT_GT(LayoutMemoryNeeded(74000000, true), 3ull << 30);
}

}  // namespace
