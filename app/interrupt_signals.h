// The signals that matter while a report file is written.
#pragma once

// While one lives, SIGTERM and SIGINT only request a stop (report/interruption.h), so that the
// run can remove the report it was writing before it ends, and SIGXFSZ is ignored, so that a
// file-size limit fails the write as a full disk does rather than killing the process with the
// file left behind. A signal the program was started with ignored stays ignored. Before and
// after, the three keep their default action: there is nothing to clean up then.
class ReportFileSignals
{
public:
    ReportFileSignals();
    ~ReportFileSignals();
    ReportFileSignals(const ReportFileSignals&) = delete;
    ReportFileSignals& operator=(const ReportFileSignals&) = delete;

private:
    bool m_changed[3] = {false, false, false};
};

// Ends the process by the signal that requested the stop, with its default action, so that the
// parent sees the run killed by it (status 128 + the signal's number in a shell).
[[noreturn]] void EndByInterruptSignal();
