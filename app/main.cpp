#include "app/batch_app.h"
#include "app/display.h"
#include "app/private_display.h"
#include "app/process_arguments.h"
#include "app/report_print_app.h"
#include "app/standard_streams.h"
#include "app/wide_arguments.h"

#include <cstdlib>

wxIMPLEMENT_APP_NO_MAIN(ReportPrintApp);

namespace {

// Static, so that a run that ends through exit() stops it too.
PrivateDisplay g_privateDisplay;

}  // namespace

// The program's own entry in place of wxWidgets': the process's argument memory is known only
// here, and wxWidgets' own conversion would drop an argument that is not valid in the locale's
// encoding, such as a Windows-1251 path under a UTF-8 locale. Without a display the run takes
// the application object that needs no GTK, which could not start there, unless it is to write
// a PDF: wxHtml asks GTK for the system font, which needs a display, so the run gets an X server
// of its own.
int main(int argc, char** argv)
{
    // Nothing here draws with OpenGL, yet GTK opens the display's GL driver to choose its visuals:
    // with Mesa's software driver that maps LLVM, some 55 MB of every run's memory. A GDK_GL the
    // user set stays as it is.
    setenv("GDK_GL", "disable", 0);
    SettleStandardStreams();
    RememberProcessArguments(argc, argv);
    WideArguments arguments(std::vector<std::string>(argv, argv + argc));
    int count = arguments.count();
    if (!CanOpenDisplay())
    {
        bool privateDisplay = false;
        if (AsksForPdf(count, arguments.pointers()))
        {
            // The server's start takes a moment, in which the process list must not show the password.
            HideProcessPassword();
            privateDisplay = g_privateDisplay.Start();
        }
        if (!privateDisplay)
            wxApp::SetInitializerFunction([]() -> wxAppConsole* { return new BatchApp; });
    }
    const int status = wxEntry(count, arguments.pointers());
    g_privateDisplay.Stop();
    return status;
}
