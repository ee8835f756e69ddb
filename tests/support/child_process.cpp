/*
 * Captures as a string what another process produces, either a forked copy of the test running a
 * function or a shell command. Both read a pipe until its writing end closes.
 */
#include "tests/support/child_process.h"

#include <cerrno>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

std::string RunInChild(const std::function<std::string()>& body, bool asNobody)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "fork failed";
    if (pid == 0)
    {
        ::close(fds[0]);
        std::string result;
        // The group is dropped first, because once the user id is no longer root the process may
        // not change its group.
        if (asNobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            result = "could not become nobody";
        else
            result = body();
        size_t done = 0;
        // A write may take only part of the data, so the rest is sent from done onwards.
        while (done < result.size())
        {
            const ssize_t n = ::write(fds[1], result.data() + done, result.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string output;
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fds[0]);
    // Waiting comes after reading: a child whose result overfills the pipe blocks until it is
    // read, and would never exit.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return output;
}

std::string CommandOutput(const std::string& command)
{
    std::string output;
    if (std::FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[65536];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        pclose(pipe);
    }
    return output;
}
