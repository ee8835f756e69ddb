// The PDF option as the run and the program's entry read it, and the private X server that a PDF
// run without a display starts and stops.
#include "app/command_line.h"
#include "app/private_display.h"
#include "app/wide_arguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>
#include <wx/cmdline.h>
#include <wx/msgout.h>

namespace {

// Replaces wxWidgets' global message output while it lives and drops the text. The parser reports
// a bad option through that output, so the rows with deliberate errors print nothing.
class SilentOutput : public wxMessageOutput
{
public:
    // Set returns the output in force until now; the destructor needs that pointer to put it back.
    SilentOutput() : m_previous(wxMessageOutput::Set(this)) {}
    ~SilentOutput() override { wxMessageOutput::Set(m_previous); }

protected:
    void Output(const wxString&) override {}

private:
    wxMessageOutput* m_previous;
};

// Each row is read twice, by AsksForPdf straight from the argument array and by the full parser,
// and both must agree. In the row "-u", "-o", "x.pdf" the "-o" is the value of -u, so neither
// reading may take it for the option.
TEST(PdfOption, IsReadAlikeByTheRunAndByTheProgramsEntry)
{
    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        bool pdf;
        const char* path;
    } cases[] = {
        {"none", {"-f", "r.ini"}, false, ""},
        {"short, value apart", {"-o", "out.pdf"}, true, "out.pdf"},
        {"short, value joined", {"-oout.pdf"}, true, "out.pdf"},
        {"short with =", {"-o=out.pdf"}, true, "out.pdf"},
        {"long with =", {"--pdf=out.pdf"}, true, "out.pdf"},
        {"long, value apart", {"--pdf", "out.pdf"}, true, "out.pdf"},
        {"Windows-1251 bytes", {"-o", "\xee\xf2\xf7\xb8\xf2.pdf"}, true, "\xee\xf2\xf7\xb8\xf2.pdf"},
        // An empty name is asked for all the same, and then cannot be written.
        {"an empty name", {"-o", ""}, true, ""},
        {"no value", {"-o"}, false, ""},
        {"the name of another option's value", {"-u", "-o", "x.pdf"}, false, ""},
        {"after an error the run goes on with the options before it", {"-o", "a.pdf", "-x"}, true, "a.pdf"},
        {"before help", {"-o", "a.pdf", "-h"}, false, ""},
        {"after --", {"--", "-o", "a.pdf"}, false, ""},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments = row.arguments;
        // wxCmdLineParser takes the first element for the program's name and reads options only
        // after it.
        arguments.insert(arguments.begin(), "reportprint");
        WideArguments argv(arguments);
        EXPECT_EQ(AsksForPdf(argv.count(), argv.pointers()), row.pdf);

        SilentOutput silent;
        wxCmdLineParser parser(argv.count(), argv.pointers());
        DeclareOptions(parser);
        // Parse returns -1 when help was asked for, and there are then no values to compare. A
        // syntax error gives a positive number instead, so the row with "-x" goes on to the checks
        // and must still yield "a.pdf".
        if (parser.Parse(false) == -1)
            continue;
        const CommandLineValues values = TakeOptionValues(parser);
        EXPECT_EQ(values.pdf, row.pdf);
        EXPECT_EQ(values.pdfPath, row.path);
    }
}

bool Answers(const std::string& display)
{
    // XOpenDisplay gives null when it cannot connect, so an opened connection proves that a server
    // serves this display.
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection)
        return false;
    XCloseDisplay(connection);
    return true;
}

// The children of this process that still run.
std::vector<pid_t> Children()
{
    std::vector<pid_t> children;
    // The kernel lists children by thread. The thread whose id equals the process id is the main
    // one, so these are the children it started.
    const std::string path = "/proc/self/task/" + std::to_string(getpid()) + "/children";
    if (std::FILE* file = std::fopen(path.c_str(), "r"))
    {
        int pid = 0;
        while (std::fscanf(file, "%d", &pid) == 1)
            children.push_back(pid);
        std::fclose(file);
    }
    return children;
}

TEST(PrivateDisplay, RunsOnAFreshDisplayUntilStopped)
{
    const char* before = std::getenv("DISPLAY");
    // Copied before Start changes DISPLAY, since the pointer from getenv need not survive a change
    // of the environment.
    const std::string ownDisplay = before ? before : "";
    const std::vector<pid_t> childrenBefore = Children();
    std::string display;
    pid_t server = 0;
    {
        PrivateDisplay privateDisplay;
        ASSERT_TRUE(privateDisplay.Start());
        display = std::getenv("DISPLAY");
        EXPECT_NE(display, ownDisplay);
        EXPECT_EQ(display[0], ':');
        EXPECT_TRUE(Answers(display));
        const std::vector<pid_t> children = Children();
        ASSERT_EQ(children.size(), childrenBefore.size() + 1);
        for (const pid_t child : children)
            if (std::find(childrenBefore.begin(), childrenBefore.end(), child) == childrenBefore.end())
                server = child;
        privateDisplay.Stop();
        EXPECT_FALSE(Answers(display));
        // Signal 0 delivers nothing and only asks whether the process exists. A server that had
        // ended but was not yet waited for would still be found, so -1 means that Stop also reaped
        // it.
        EXPECT_EQ(kill(server, 0), -1);
        // Started again, and then stopped by the destructor.
        ASSERT_TRUE(privateDisplay.Start());
        display = std::getenv("DISPLAY");
        EXPECT_TRUE(Answers(display));
    }
    EXPECT_FALSE(Answers(display));
    // The second server, stopped by the destructor, must leave no child behind either.
    EXPECT_EQ(Children(), childrenBefore);
    setenv("DISPLAY", ownDisplay.c_str(), 1);
}

TEST(PrivateDisplay, FailsWithoutXvfb)
{
    const std::string path = std::getenv("PATH");
    const char* display = std::getenv("DISPLAY");
    const std::string ownDisplay = display ? display : "";
    // With no real folder on the search path Xvfb cannot be found by name. PATH belongs to the
    // whole process, so it is put back right after Start.
    setenv("PATH", "/nonexistent", 1);
    PrivateDisplay privateDisplay;
    EXPECT_FALSE(privateDisplay.Start());
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(std::string(std::getenv("DISPLAY")), ownDisplay);
}

}  // namespace
