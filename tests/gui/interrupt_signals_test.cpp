#include "app/interrupt_signals.h"
#include "report/interruption.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The wait status of a forked child that runs body and ends with its result, unless a signal
// ends it first. The flag and the dispositions change in the child only.
int ChildStatus(const std::function<int()>& body)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = -1;
    waitpid(pid, &status, 0);
    return status;
}

bool IsDefault(int signalNumber)
{
    struct sigaction current {};
    return sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_DFL;
}

// A stop signal during the writing is only recorded, and the run then ends by that very signal;
// a file-size signal is ignored meanwhile; one the program was started with ignored (SIGINT of a
// background job) stays ignored throughout.
TEST(ReportFileSignals, ActOnlyWhileTheReportIsWritten)
{
    const struct
    {
        const char* name;
        int signalNumber;
        bool ignoredAtStart;
        bool stops;
        int expectedStatus;  // as a shell shows it
    } cases[] = {
        {"SIGTERM", SIGTERM, false, true, 128 + SIGTERM},
        {"SIGINT", SIGINT, false, true, 128 + SIGINT},
        {"SIGINT ignored at start", SIGINT, true, false, 0},
        {"SIGXFSZ", SIGXFSZ, false, false, 0},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const int status = ChildStatus([&] {
            if (row.ignoredAtStart)
                std::signal(row.signalNumber, SIG_IGN);
            {
                const ReportFileSignals signals;
                raise(row.signalNumber);
                if (InterruptionRequested() != row.stops)
                    return 10;
            }
            if (IsDefault(row.signalNumber) == row.ignoredAtStart)
                return 11;
            if (InterruptionRequested())
            {
                if (InterruptionSignal() != row.signalNumber)
                    return 12;
                EndByInterruptSignal();
            }
            return 0;
        });
        const int shown = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        EXPECT_EQ(shown, row.expectedStatus) << "10: the flag, 11: the disposition after, 12: the signal's number";
    }
}

}  // namespace
