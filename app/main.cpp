#include "app/process_arguments.h"
#include "app/report_print_app.h"
#include "app/screen_text.h"

#include <string>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(ReportPrintApp);

// The program's own entry in place of the library's: the process's argument memory is known only
// here, and the arguments go to the library with every byte kept (see BytesAsWxString).
int main(int argc, char** argv)
{
    RememberProcessArguments(argc, argv);

    std::vector<std::wstring> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(BytesAsWxString(argv[i]).ToStdWstring());
    std::vector<wchar_t*> pointers;
    for (std::wstring& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    return wxEntry(argc, pointers.data());
}
