#include "tests/gui/preview_fixture.h"

#include "print/print_texts.h"

#include <wx/print.h>
#include <wx/toplevel.h>
#include <wx/translation.h>
#include <wx/utils.h>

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
