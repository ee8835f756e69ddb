/*
 * Splits a range of jobs into contiguous shares and forks one child for each, with a pipe back to
 * the parent. A child writes a tick after each job and then its framed result, while the parent
 * gathers the bytes of all pipes in one poll loop and kills children that stay silent. Once the
 * pipes are closed the parent reaps the children, and a share counts as done only when its child
 * exited with 0 and its result arrived whole. Shares left undone are returned as such for the
 * caller.
 */
#include "layout/child_workers.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a child writes: a tick byte after every job, then the result byte, its length and its bytes.
constexpr char kTick = 1;
// Must differ from kTick: the first byte of this value marks where the ticks end.
constexpr char kResult = 2;
// A child that has written nothing for this long is taken to hang.
constexpr std::chrono::seconds kStalled(60);

// A pipe may take only part of the data, so the rest is written in further rounds; a signal's
// interruption is retried and any other failure gives false.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

[[noreturn]] void RunChild(int fd, pid_t parent, const ChildShare& share,
                           const std::function<std::string(std::size_t, std::size_t, const std::function<void()>&)>& work)
{
    // A child must not outlive the run, nor run the run's exit handlers or flush its buffers.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before prctl took effect sends no signal any more; the changed parent pid
    // shows it.
    if (getppid() != parent)
        _exit(1);
    try
    {
        const std::function<void()> tick = [fd] {
            if (!WriteAll(fd, &kTick, 1))
                _exit(1);
        };
        const std::string bytes = work(share.first, share.last, tick);
        // Sent in the machine's own byte order, since both ends run on the same machine.
        const std::uint64_t length = bytes.size();
        char head[1 + sizeof length];
        head[0] = kResult;
        std::memcpy(head + 1, &length, sizeof length);
        if (!WriteAll(fd, head, sizeof head) || !WriteAll(fd, bytes.data(), bytes.size()))
            _exit(1);
    }
    catch (...)
    {
        _exit(1);
    }
    _exit(0);
}

struct Child
{
    pid_t pid = -1;
    // The parent's read end; -1 when no child was started or the pipe has been closed.
    int fd = -1;
    std::string received;
    std::chrono::steady_clock::time_point heard;
};

// The result in what the child wrote, when it is whole.
bool TakeResult(const std::string& received, std::string& bytes)
{
    // After three ticks and the result "ab", the marker is at 3 and the size must be 3 + 1 + 8 + 2
    // = 14; a shorter or longer text is refused.
    const std::size_t at = received.find(kResult);
    std::uint64_t length = 0;
    if (at == std::string::npos || received.size() < at + 1 + sizeof length)
        return false;
    std::memcpy(&length, received.data() + at + 1, sizeof length);
    if (received.size() != at + 1 + sizeof length + length)
        return false;
    bytes = received.substr(at + 1 + sizeof length);
    return true;
}

}  // namespace

std::size_t ProcessThreads()
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return 0;
    std::size_t threads = 0;
    // Leaves out "." and ".."; the other entries are one per thread.
    while (const dirent* entry = readdir(tasks))
        threads += entry->d_name[0] != '.';
    closedir(tasks);
    return threads;
}

std::vector<ChildShare> RunInChildren(std::size_t count, unsigned workers,
                                      const std::function<std::string(std::size_t, std::size_t,
                                                                      const std::function<void()>&)>& work)
{
    std::vector<ChildShare> shares;
    const std::size_t shareCount = std::min<std::size_t>(std::max(workers, 1u), count);
    // Neighbouring shares meet without gap or overlap: 10 jobs in 3 shares give [0, 3), [3, 6) and
    // [6, 10).
    for (std::size_t share = 0; share < shareCount; ++share)
        shares.push_back(ChildShare{count * share / shareCount, count * (share + 1) / shareCount, false, {}});
    // A count of 0, where the threads could not be told, also keeps the work in the caller.
    if (shareCount < 2 || ProcessThreads() != 1)
        return shares;

    // Output still buffered would be copied into each child, and written twice if the work flushed
    // it there.
    std::fflush(nullptr);
    const pid_t parent = getpid();
    std::vector<Child> children(shares.size());
    for (std::size_t share = 0; share < shares.size(); ++share)
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            break;
        const pid_t pid = fork();
        if (pid == 0)
        {
            close(ends[0]);
            RunChild(ends[1], parent, shares[share], work);
        }
        // Closed before the next fork, so that no later child inherits this write end and the
        // parent sees end of file when its own child exits.
        close(ends[1]);
        if (pid < 0)
        {
            close(ends[0]);
            break;
        }
        children[share].pid = pid;
        children[share].fd = ends[0];
        children[share].heard = std::chrono::steady_clock::now();
    }

    for (;;)
    {
        std::vector<pollfd> watched;
        std::vector<std::size_t> whose;
        for (std::size_t share = 0; share < children.size(); ++share)
        {
            if (children[share].fd >= 0)
            {
                watched.push_back(pollfd{children[share].fd, POLLIN, 0});
                whose.push_back(share);
            }
        }
        if (watched.empty())
            break;
        // Wakes at least once a second, so that silent children are checked against kStalled even
        // when no pipe has news.
        const int ready = poll(watched.data(), watched.size(), 1000);
        if (ready < 0 && errno != EINTR)
            break;
        const auto now = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < watched.size(); ++i)
        {
            Child& child = children[whose[i]];
            if (watched[i].revents == 0)
            {
                if (now - child.heard > kStalled)
                {
                    kill(child.pid, SIGKILL);
                    close(child.fd);
                    child.fd = -1;
                    child.received.clear();
                }
                continue;
            }
            char buffer[65536];
            // A closed write end also wakes poll; what is left in the pipe is read first, then
            // read returns 0 and the pipe is closed.
            const ssize_t got = read(child.fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
            {
                close(child.fd);
                child.fd = -1;
                continue;
            }
            child.received.append(buffer, std::size_t(got));
            child.heard = now;
        }
    }
    for (Child& child : children)
    {
        // Still open only when poll failed and ended the loop early.
        if (child.fd >= 0)
            close(child.fd);
    }
    for (std::size_t share = 0; share < children.size(); ++share)
    {
        if (children[share].pid <= 0)
            continue;
        int status = 0;
        while (waitpid(children[share].pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        shares[share].done = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                             TakeResult(children[share].received, shares[share].bytes);
    }
    return shares;
}
