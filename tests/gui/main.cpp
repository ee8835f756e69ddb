// The GUI test program: the application object runs inside a real GTK session on the X server
// given by DISPLAY, with every modal dialog answered by the tests.
#include "app/private_display.h"
#include "app/report_print_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <wx/init.h>

wxIMPLEMENT_APP_NO_MAIN(ReportPrintApp);

namespace {

// wxWidgets' debug assertions would otherwise open a modal dialog and block the test.
void FailOnAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                     const wxString& message)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "assertion in " << function.utf8_str().data() << ": " << condition.utf8_str().data() << " "
        << message.utf8_str().data();
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    wxSetAssertHandler(FailOnAssertion);
    // The tests that type into their windows get an X server of their own: on a shared one, a
    // window that another test's program shows meanwhile takes the input focus, and their keys.
    PrivateDisplay ownDisplay;
    char** const ownDisplayOption = std::find(argv + 1, argv + argc, std::string_view("--own-display"));
    const bool wantsOwnDisplay = ownDisplayOption != argv + argc;
    if (wantsOwnDisplay)
    {
        std::copy(ownDisplayOption + 1, argv + argc + 1, ownDisplayOption);
        --argc;
    }
    if (wantsOwnDisplay && !ownDisplay.Start())
    {
        std::fprintf(stderr, "Xvfb could not be started for a display of the tests' own\n");
        return 2;
    }
    if (!wxEntryStart(argc, argv))
    {
        std::fprintf(stderr, "The GUI tests need an X server: DISPLAY=%s\n", std::getenv("DISPLAY"));
        return 2;
    }
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
