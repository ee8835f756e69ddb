// What the print windows show on screen, read back from the GTK widgets themselves: the labels
// that GTK's stock buttons would leave English, the report's name in the progress window, and a
// report too wide for the page in the preview.
#include "app/progress_window.h"
#include "layout/report_document.h"
#include "print/print_progress.h"
#include "print/print_texts.h"
#include "print/printing.h"
#include "print/report_printing.h"

#include "tests/gui/preview_fixture.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <string>

#include <wx/button.h>
#include <wx/infobar.h>
#include <wx/modalhook.h>
#include <wx/print.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textdlg.h>

namespace {

// The label GTK shows on a button; a stock button's is its stock id ("gtk-ok"), whose text GTK
// translates on its own.
std::string ButtonText(wxWindow* button)
{
    const gchar* label = button ? gtk_button_get_label(GTK_BUTTON(button->GetHandle())) : nullptr;
    return label ? label : "(no button)";
}

std::set<std::string> StaticTexts(wxWindow& window)
{
    std::set<std::string> texts;
    for (wxWindow* child : window.GetChildren())
        if (dynamic_cast<wxStaticText*>(child))
            texts.insert(gtk_label_get_text(GTK_LABEL(child->GetHandle())));
    return texts;
}

// The printout lays out the report, and finds it too wide, when the first page is drawn; the
// status line counts the pages then.
bool IsLaidOut(wxPreviewFrame& frame)
{
    return frame.GetStatusBar() && frame.GetStatusBar()->GetStatusText() == wxString(L"Страница 1 из 1");
}

class PrintWindows : public PreviewWindowTest
{
};

// The preview's printout calls into the preview object when the report is too wide; on GTK that
// object is no wxPrintPreview, and the sanitized build stopped there.
TEST_F(PrintWindows, AReportTooWideForThePageIsReportedInThePreviewInRussian)
{
    const std::string wide = "<table width=3000 border=1><tr><td>wide</td></tr></table>";
    const struct
    {
        const char* name;
        bool fitToWidth;
        bool reported;
    } cases[] = {
        {"cut off at the right", false, true},
        {"fitted to the page", true, false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        m_printing = CreatePrinting("Wide", "", "");
        ReportPageSetup setup;
        setup.fitToWidth = row.fitToWidth;
        ASSERT_TRUE(OutputReport(m_printing, PrintMethod::Preview, ReportSource::InMemory(wide), setup));
        wxPreviewFrame* frame = OpenPreview();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(Pump([&] { return IsLaidOut(*frame); }));
        wxInfoBar* bar = nullptr;
        for (wxWindow* child : frame->GetChildren())
            if (auto* found = dynamic_cast<wxInfoBar*>(child))
                bar = found;
        ASSERT_EQ(bar != nullptr, row.reported);
        if (bar)
        {
            EXPECT_TRUE(bar->IsShown());
            ASSERT_EQ(bar->GetButtonCount(), 1u);
            EXPECT_EQ(bar->GetButtonId(0), wxID_CLOSE);
            GtkWidget* area = gtk_info_bar_get_action_area(GTK_INFO_BAR(bar->GetHandle()));
            GList* buttons = gtk_container_get_children(GTK_CONTAINER(area));
            ASSERT_NE(buttons, nullptr);
            EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(buttons->data)), "Закрыть");
            g_list_free(buttons);
        }
        frame->Close(true);
        Pump([] { return OpenPreview() == nullptr; });
        m_printing.reset();
    }
}

// A window manager lets the user drag the preview down to its least size: the page area left
// was once smaller than its scroll bar, and GTK wrote a line on stderr at every size on the way.
TEST_F(PrintWindows, ThePreviewShrunkToItsLeastSizeWritesNothingToStderr)
{
    const struct
    {
        const char* name;
        std::string report;
    } cases[] = {
        {"a page", "<p>one page</p>"},
        {"a page with the too-wide bar", "<table width=3000 border=1><tr><td>wide</td></tr></table>"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        m_printing = CreatePrinting("Small", "", "");
        ASSERT_TRUE(OutputReport(m_printing, PrintMethod::Preview, ReportSource::InMemory(row.report)));
        wxPreviewFrame* frame = OpenPreview();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(Pump([&] { return IsLaidOut(*frame); }));
        CapturedStderr errors;
        const int width = frame->GetSize().x;
        for (int height = frame->GetSize().y; height >= 0; height -= 3)
        {
            frame->SetSize(width, height);
            const int expected = std::max(height, frame->GetMinSize().y);
            // GTK lays the window out at the size once the X server has resized it.
            ASSERT_TRUE(Pump([&] { return gtk_widget_get_allocated_height(frame->GetHandle()) == expected; }))
                << height;
        }
        EXPECT_EQ(errors.Text(), "");
        frame->Close(true);
        Pump([] { return OpenPreview() == nullptr; });
        m_printing.reset();
    }
}

// Keeps what the go-to dialog's buttons show and answers it.
class GotoButtons : public wxModalDialogHook
{
public:
    GotoButtons() { Register(); }
    ~GotoButtons() override { Unregister(); }
    std::string ok, cancel;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (!dynamic_cast<wxTextEntryDialog*>(dialog))
            return wxID_CANCEL;
        ok = ButtonText(dialog->FindWindow(wxID_OK));
        cancel = ButtonText(dialog->FindWindow(wxID_CANCEL));
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

TEST_F(PrintWindows, TheGotoDialogsButtonsAreRussian)
{
    m_printing = CreatePrinting("Goto", "", "");
    ASSERT_TRUE(OutputReport(m_printing, PrintMethod::Preview, ReportSource::InMemory("<p>one page</p>")));
    wxPreviewFrame* frame = OpenPreview();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(Pump([&] { return IsLaidOut(*frame); }));
    GotoButtons buttons;
    wxCommandEvent click(wxEVT_BUTTON, wxID_PREVIEW_GOTO);
    frame->GetControlBar()->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(buttons.ok, "ОК");
    EXPECT_EQ(buttons.cancel, "Отмена");
    frame->Close(true);
    Pump([] { return OpenPreview() == nullptr; });
    m_printing.reset();
}

TEST_F(PrintWindows, TheProgressWindowShowsTheReportsNameAsItIs)
{
    for (const char* name : {"R&D", "A && B", "&", "Остатки"})
    {
        SCOPED_TRACE(name);
        auto* dialog = new PrintProgressDialog(nullptr, wxString::FromUTF8(name));
        const std::string expected = std::string("Пожалуйста подождите пока идет печать\n") + name;
        EXPECT_EQ(StaticTexts(*dialog), std::set<std::string>{expected});
        EXPECT_EQ(ButtonText(dialog->FindWindow(wxID_CANCEL)), "Отмена");
        delete dialog;
    }
}

TEST_F(PrintWindows, TheRowProgressDialogShowsItsTimesInRussian)
{
    wxProgressDialog* dialog = nullptr;
    {
        ProgressWindow progress(L"Запись результата в файл", dialog);
        progress.Begin();
        progress.Open(1000);
        // The dialog appears only once the block has run for a while.
        ASSERT_TRUE(Pump([&] {
            progress.Show(10, 1000);
            return dialog != nullptr;
        }));
        const std::set<std::string> texts = StaticTexts(*dialog);
        for (const char* label : {"Прошло времени:", "Всего времени:", "Осталось времени:"})
            EXPECT_EQ(texts.count(label), 1u) << label;
        for (const std::string& text : texts)
            EXPECT_EQ(text.find("time"), std::string::npos) << text;
    }
    EXPECT_EQ(dialog, nullptr);
}

// Rows still coming from the server: the rows written so far, a "?" for the total and no time left
// to guess, until the last row brings the total.
TEST_F(PrintWindows, TheRowProgressDialogWithoutATotalCountsTheRowsWritten)
{
    wxProgressDialog* dialog = nullptr;
    {
        ProgressWindow progress(L"Запись результата в файл", dialog);
        progress.Begin();
        progress.Open(RowProgress::kUnknownRowCount);
        ASSERT_TRUE(Pump([&] {
            progress.Show(65536, RowProgress::kUnknownRowCount);
            return dialog != nullptr;
        }));
        std::set<std::string> texts = StaticTexts(*dialog);
        EXPECT_EQ(texts.count("Всего записей ?\nОбработано      65536"), 1u);
        EXPECT_EQ(texts.count("Прошло времени:"), 1u);
        EXPECT_EQ(texts.count("Осталось времени:"), 0u);
        progress.Show(70000, 70000);
        texts = StaticTexts(*dialog);
        EXPECT_EQ(texts.count("Всего записей 70000\nОбработано      70000"), 1u);
    }
    EXPECT_EQ(dialog, nullptr);
}

}  // namespace
