#include "app/interrupt_signals.h"

#include "report/interruption.h"

#include <signal.h>
#include <unistd.h>

namespace {

constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGXFSZ};

extern "C" void OnInterruptSignal(int signalNumber)
{
    RequestInterruption(signalNumber);
}

}  // namespace

ReportFileSignals::ReportFileSignals()
{
    for (int i = 0; i < 3; ++i)
    {
        struct sigaction previous {};
        // A shell starts background jobs with SIGINT ignored; catching it would undo that.
        if (sigaction(kSignals[i], nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_handler = kSignals[i] == SIGXFSZ ? SIG_IGN : OnInterruptSignal;
        sigemptyset(&action.sa_mask);
        // Writes and the server's socket go on undisturbed; the flag is read between rows and
        // between writes.
        action.sa_flags = SA_RESTART;
        m_changed[i] = sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

ReportFileSignals::~ReportFileSignals()
{
    for (int i = 0; i < 3; ++i)
        if (m_changed[i])
            signal(kSignals[i], SIG_DFL);
}

void EndByInterruptSignal()
{
    const int signalNumber = InterruptionSignal();
    signal(signalNumber, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signalNumber);
    // Not reached while the default action ends the process; a clear status all the same.
    _exit(128 + signalNumber);
}
