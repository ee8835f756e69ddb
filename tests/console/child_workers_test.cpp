/*
 * Checks how RunInChildren divides numbered jobs among child processes and reports on each share.
 * Numbers is the usual work: its text shows which jobs ran and in what order. The first test needs
 * a process with a single thread, which it asserts at the start; the second adds a thread and
 * expects every share to be left undone.
 */
#include "layout/child_workers.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

// The jobs' numbers, each followed by a blank: what a share's child hands back.
std::string Numbers(std::size_t first, std::size_t last, const std::function<void()>& tick)
{
    std::string text;
    for (std::size_t job = first; job < last; ++job)
    {
        text += std::to_string(job) + ' ';
        tick();
    }
    return text;
}

}  // namespace

TEST(ChildWorkers, EachShareComesBackFromItsChildOrIsLeftToTheCaller)
{
    ASSERT_EQ(ProcessThreads(), 1u);
    const std::vector<ChildShare> shares = RunInChildren(10, 3, Numbers);
    ASSERT_EQ(shares.size(), 3u);
    std::string all;
    std::size_t next = 0;
    for (const ChildShare& share : shares)
    {
        // Shares are half-open ranges in job order, each starting where the one before ended, so
        // joining their bytes gives the result of a single run.
        EXPECT_EQ(share.first, next);
        next = share.last;
        EXPECT_TRUE(share.done);
        all += share.bytes;
    }
    EXPECT_EQ(next, 10u);
    EXPECT_EQ(all, "0 1 2 3 4 5 6 7 8 9 ");

    // A child that ends early, one that throws: their shares are the caller's to do.
    const std::vector<ChildShare> failed =
        RunInChildren(9, 3, [](std::size_t first, std::size_t last, const std::function<void()>& tick) {
            // Nine jobs in three shares start at 0, 3 and 6, so each failure hits one child. The
            // exit status here is 0, so a clean exit without a result must not count as done.
            if (first == 3)
                _exit(0);
            if (first == 6)
                throw std::runtime_error("no memory");
            return Numbers(first, last, tick);
        });
    ASSERT_EQ(failed.size(), 3u);
    EXPECT_TRUE(failed[0].done);
    EXPECT_EQ(failed[0].bytes, "0 1 2 ");
    EXPECT_FALSE(failed[1].done);
    EXPECT_FALSE(failed[2].done);
    // Nothing more in bytes than a result: an empty one comes back too.
    const std::vector<ChildShare> empty =
        RunInChildren(2, 2, [](std::size_t, std::size_t, const std::function<void()>&) { return std::string(); });
    // With empty bytes, done is what tells a finished share from a failed one.
    EXPECT_TRUE(empty[0].done && empty[1].done);
}

TEST(ChildWorkers, NoChildIsMadeBesideAnotherThread)
{
    std::mutex lock;
    std::condition_variable changed;
    bool started = false, stop = false;
    std::thread other([&] {
        std::unique_lock<std::mutex> held(lock);
        started = true;
        changed.notify_all();
        changed.wait(held, [&] { return stop; });
    });
    {
        std::unique_lock<std::mutex> held(lock);
        // The predicate covers the case where the thread has set started before this wait begins.
        changed.wait(held, [&] { return started; });
    }
    EXPECT_EQ(ProcessThreads(), 2u);
    // The shares are still returned, marked as not done. EXPECT lets the test go on to the join
    // after a failure; leaving with the thread still joinable would terminate the program.
    for (const ChildShare& share : RunInChildren(4, 2, Numbers))
        EXPECT_FALSE(share.done);
    {
        std::lock_guard<std::mutex> held(lock);
        stop = true;
    }
    changed.notify_all();
    other.join();
}
