// Work shared among child processes of the run, each doing a share of it on a copy of the
// process as it stands, for work that only measures and hands back a few bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// A share of the jobs: [first, last), and what its child handed back, when it did.
struct ChildShare
{
    std::size_t first = 0, last = 0;
    bool done = false;
    std::string bytes;
};

// The jobs [0, count) in up to workers shares, each run by a child process as work(first, last,
// tick) whose result comes back as the share's bytes; tick is to be called after every job, so
// that a child that stops moving is given up. A share whose child failed, was given up or could
// not be started is not done: the caller does it itself. Children are made only where the process
// runs no other thread, since a child has only the thread that made it, and a lock that another
// thread held would stay held in the child for ever; otherwise no share is done.
std::vector<ChildShare> RunInChildren(std::size_t count, unsigned workers,
                                      const std::function<std::string(std::size_t, std::size_t,
                                                                      const std::function<void()>&)>& work);

// The number of threads the process runs; 0 when it cannot be told.
std::size_t ProcessThreads();
