#include "report/interruption.h"

#include <csignal>

namespace
{
// Zero while no stop was asked for. A handler may only store to a volatile sig_atomic_t (or a
// lock-free atomic); sig_atomic_t keeps this usable from any handler without further checks.
volatile std::sig_atomic_t g_interruptionSignal = 0;
}

void RequestInterruption(int signalNumber) noexcept
{
    g_interruptionSignal = signalNumber;
}

bool InterruptionRequested() noexcept
{
    return g_interruptionSignal != 0;
}

int InterruptionSignal() noexcept
{
    return g_interruptionSignal;
}
