// What the GUI tests of the preview and print windows share: the Russian print texts, an event
// loop to run while they wait for a window, a page or a file, and no preview left open after.
#pragma once

#include "print/report_printing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include <wx/evtloop.h>

class wxPreviewFrame;

// Whatever the process writes to its stderr (file descriptor 2) while this object lives: GTK
// writes its warnings there.
class CapturedStderr
{
public:
    CapturedStderr();
    ~CapturedStderr();
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;

    // Ends the capture.
    std::string Text();

private:
    void Restore();

    std::FILE* m_file;
    int m_saved = -1;
};

// A Windows-1251 report of that many pages, one paragraph each, whatever the machine's default
// paper: each starts with an explicit page break. A page is taller than the window at 70%.
std::string ReportOfPages(int pages);

// The preview frame that is open and not being closed; nullptr when none is.
wxPreviewFrame* OpenPreview();

class PreviewWindowTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the event loop until done() or the time is up; the preview pages as it draws.
    bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

    wxEventLoop m_loop;
    wxEventLoopActivator m_active{&m_loop};
    // A test's printing object, which outlives the windows that TearDown closes, as the program's
    // outlives its preview: those windows' printouts call back into it.
    std::unique_ptr<ReportPrinting> m_printing;
};
