/*
 * Builds paged reports, finds open preview frames and waits for GUI events by polling: Pump
 * alternates a condition with a yield to the event loop. Stderr is captured by pointing descriptor
 * 2 at a temporary file until Text() or the destructor puts it back.
 */
#include "tests/gui/preview_fixture.h"

#include "print/print_texts.h"

#include <wx/print.h>
#include <wx/toplevel.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include <unistd.h>

std::string ReportOfPages(int pages)
{
    std::string html = "<html><body>";
    // Breaks go between pages, so 3 pages get 2 breaks.
    for (int page = 1; page <= pages; ++page)
        html += std::string(page > 1 ? "<div style=\"page-break-before:always\"></div>" : "") + "<p>\xd1\xf2\xf0. " +
                std::to_string(page) + "</p>";
    return html + "</body></html>";
}

wxPreviewFrame* OpenPreview()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* frame = dynamic_cast<wxPreviewFrame*>(window); frame && !frame->IsBeingDeleted())
            return frame;
    return nullptr;
}

void PreviewWindowTest::SetUp()
{
    UseRussianPrintTexts();
}

void PreviewWindowTest::TearDown()
{
    while (wxPreviewFrame* frame = OpenPreview())
    {
        frame->Close(true);
        // The condition is never true, so this runs the loop for the full 100 ms, giving the
        // closed frame time to be destroyed.
        Pump([] { return false; }, std::chrono::milliseconds(100));
    }
    wxTranslations::Set(nullptr);
}

bool PreviewWindowTest::Pump(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        m_loop.Yield();
        wxMilliSleep(10);
    }
    return true;
}

CapturedStderr::CapturedStderr() : m_file(std::tmpfile())
{
    std::fflush(stderr);
    m_saved = ::dup(2);
    if (m_file)
        ::dup2(::fileno(m_file), 2);
}

CapturedStderr::~CapturedStderr()
{
    Restore();
    if (m_file)
        std::fclose(m_file);
}

std::string CapturedStderr::Text()
{
    Restore();
    if (!m_file)
        return "(stderr was not captured)";
    std::string text;
    // Descriptor 2 shared this file's offset, which the captured writes left at the end.
    std::rewind(m_file);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;)
        text.append(buffer, got);
    return text;
}

void CapturedStderr::Restore()
{
    if (m_saved < 0)
        return;
    std::fflush(stderr);
    ::dup2(m_saved, 2);
    ::close(m_saved);
    // Marks the descriptor as restored, so the destructor's call after Text() does nothing.
    m_saved = -1;
}
