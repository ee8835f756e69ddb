// wxWidgets' own messages and assertions as lines of "error.log", under a real GTK session,
// where wxWidgets' default shows each message in a box.
#include "app/library_log.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recorded_dialogs.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <wx/debug.h>
#include <wx/image.h>
#include <wx/log.h>

namespace {

TEST(LibraryLog, MessagesAreLinesOfTheErrorLogInPlaceOfBoxes)
{
    TempWorkingFolder folder;
    RecordedDialogs dialogs;
    LogLibraryMessages();
    LogLibraryMessages();
    // What a picture wxWidgets could not read said six times over, in six boxes.
    for (int i = 0; i < 6; ++i)
        wxLogWarning("Unknown image data format.");
    wxLogError("Could not start printing.");
    wxLogMessage(L"Сообщение");
    // Neither is a problem; neither ever opened a box.
    wxLogStatus("Status text");
    wxLogVerbose("Verbose text");
    wxLogWarning("Unknown image data format.");
    wxLogError("Failed to print:\nthe printer went away");
    wxLog::FlushActive();
    EXPECT_TRUE(dialogs.boxes().empty()) << dialogs.boxes().front().message;
    EXPECT_TRUE(dialogs.otherDialogs().empty());
    ExpectLogEntries("error.log", {"Unknown image data format.", "Could not start printing.",
                                   "\xd1\xee\xee\xe1\xf9\xe5\xed\xe8\xe5", "Unknown image data format.",
                                   "Failed to print: the printer went away"});
}

TEST(LibraryLog, AFailedAssertionIsALineOfTheErrorLog)
{
    TempWorkingFolder folder;
    RecordedDialogs dialogs;
    // The test program's own handler fails the test on any assertion; it comes back afterwards.
    const wxAssertHandler_t testHandler = wxTheAssertHandler;
    LogLibraryAssertions();
    const int width = wxImage().GetWidth();
    wxSetAssertHandler(testHandler);
    EXPECT_EQ(width, 0);
    EXPECT_TRUE(dialogs.boxes().empty());
    const std::vector<std::string> lines = LogLines("error.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(IsLogEntry(lines[0], "wxWidgets assertion failed: \"IsOk()\" in GetWidth() at *")) << lines[0];
    EXPECT_NE(lines[0].find(": invalid image"), std::string::npos) << lines[0];
}

}  // namespace
