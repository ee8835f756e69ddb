// A private X server for a run that needs GTK where no display can be opened: writing a PDF.
#pragma once

#include <sys/types.h>

// True when the arguments ask for a PDF file (-o or --pdf), as the run's own parser reads them;
// nothing is shown for an error in them, which the run itself reports.
bool AsksForPdf(int argc, wchar_t** argv);

// Xvfb, from the xvfb package, started on a display number of its own choosing. It is stopped by
// Stop and by the destructor, and also gets SIGTERM when the process ends in any other way (a
// signal, a crash), so that it never outlives the run.
class PrivateDisplay
{
public:
    PrivateDisplay() = default;
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    ~PrivateDisplay() { Stop(); }

    // Starts the server and points DISPLAY at it once it accepts connections; false when it
    // could not be started (no Xvfb installed, or it failed).
    bool Start();
    void Stop();

private:
    pid_t m_pid = -1;
};
