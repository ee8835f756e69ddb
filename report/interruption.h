// A stop request from a signal handler, read by the code that writes a report.
#pragma once

// Async-signal-safe: records that the run was asked to stop, by which signal.
void RequestInterruption(int signalNumber) noexcept;
bool InterruptionRequested() noexcept;
int InterruptionSignal() noexcept;
