#include "app/batch_app.h"
#include "app/display.h"
#include "app/process_arguments.h"
#include "app/report_print_app.h"
#include "app/wide_arguments.h"

wxIMPLEMENT_APP_NO_MAIN(ReportPrintApp);

// The program's own entry in place of the library's: the process's argument memory is known only
// here, and the library's own conversion would drop an argument that is not valid in the
// locale's encoding, such as a Windows-1251 path under a UTF-8 locale. Without a display the run
// takes the application object that needs no GTK, which could not start there.
int main(int argc, char** argv)
{
    RememberProcessArguments(argc, argv);
    WideArguments arguments(std::vector<std::string>(argv, argv + argc));
    if (!CanOpenDisplay())
        wxApp::SetInitializerFunction([]() -> wxAppConsole* { return new BatchApp; });
    int count = arguments.count();
    return wxEntry(count, arguments.pointers());
}
