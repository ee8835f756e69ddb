// The preview driven by real key presses through the X server (XTest): the page keys, the zoom
// keys and the too-wide bar, with nothing written to stderr meanwhile. These tests take the X
// server's input focus, so ctest gives each an X server of its own (--own-display).
#include "layout/report_document.h"
#include "print/printing.h"
#include "print/report_printing.h"

#include "tests/gui/preview_fixture.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <string>

#include <wx/infobar.h>
#include <wx/print.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

namespace {

class PreviewKeyboard : public PreviewWindowTest
{
protected:
    static wxString Status(wxPreviewFrame& frame)
    {
        return frame.GetStatusBar() ? frame.GetStatusBar()->GetStatusText() : wxString("(no status bar)");
    }

    static wxPreviewCanvas* Canvas(wxPreviewFrame& frame)
    {
        wxPrintPreviewBase* preview = frame.GetControlBar() ? frame.GetControlBar()->GetPrintPreview() : nullptr;
        return preview ? preview->GetCanvas() : nullptr;
    }

    static int ScrollLine(wxPreviewFrame& frame) { return Canvas(frame)->GetScrollPos(wxVERTICAL); }
    static int LastScrollLine(wxPreviewFrame& frame)
    {
        return Canvas(frame)->GetScrollRange(wxVERTICAL) - Canvas(frame)->GetScrollThumb(wxVERTICAL);
    }

    // The window takes the X server's input focus, as a window manager would give it; no
    // window manager runs on the test server. It is set before every key, and synchronously:
    // while the server's focus follows the pointer (its default), GTK counts the window under
    // the pointer as active, and the keys went to whichever window lay on top there, another
    // test's preview in the same place: a key was lost so in three of five runs beside the other
    // GUI tests.
    bool Activate(wxPreviewFrame& frame)
    {
        gdk_window_focus(gtk_widget_get_window(frame.GetHandle()), GDK_CURRENT_TIME);
        gdk_display_sync(gtk_widget_get_display(frame.GetHandle()));
        return Pump([&] { return frame.IsActive(); });
    }

    // Types the key into the preview window and waits until changed() says it has been taken.
    testing::AssertionResult Type(wxPreviewFrame& frame, int key, const std::function<bool()>& changed,
                                  int modifiers = wxMOD_NONE)
    {
        if (!Activate(frame))
            return testing::AssertionFailure() << "the window never had the input focus";
        m_keys.Char(key, modifiers);
        if (Pump(changed))
            return testing::AssertionSuccess();
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(frame.GetHandle()));
        return testing::AssertionFailure() << "key " << key << " changed nothing; the window "
                                           << (frame.IsActive() ? "has" : "lost") << " the input focus, "
                                           << (focus ? G_OBJECT_TYPE_NAME(focus) : "nothing")
                                           << " has the window's focus";
    }

    wxPreviewFrame* OpenPreviewOf(const std::string& report, const wxString& firstStatus)
    {
        m_printing = CreatePrinting("Keys", "", "");
        if (!OutputReport(m_printing, PrintMethod::Preview, ReportSource::InMemory(report)))
            return nullptr;
        wxPreviewFrame* frame = OpenPreview();
        if (!frame || !Pump([&] { return Status(*frame).StartsWith(firstStatus); }))
            return nullptr;
        return frame;
    }

    wxUIActionSimulator m_keys;
};

TEST_F(PreviewKeyboard, PageKeysScrollEachPageAndTurnToTheNextAtItsEnd)
{
    CapturedStderr errors;
    wxPreviewFrame* frame = OpenPreviewOf(ReportOfPages(4), L"Страница 1 из 4");
    ASSERT_NE(frame, nullptr);
    const auto onPage = [&](int page) {
        return Status(*frame) == wxString::Format(L"Страница %d из 4", page);
    };
    ASSERT_GT(LastScrollLine(*frame), 0) << "the page fits in the window: nothing to scroll";
    ASSERT_TRUE(Activate(*frame));
    EXPECT_EQ(wxWindow::FindFocus(), Canvas(*frame));

    // Page Down goes down page 1 to its bottom, and from there to the top of page 2.
    int presses = 0;
    while (!onPage(2) && presses < 20)
    {
        const int line = ScrollLine(*frame);
        ASSERT_TRUE(Type(*frame, WXK_PAGEDOWN, [&] { return onPage(2) || ScrollLine(*frame) != line; }))
            << "Page Down on line " << line << " of page 1 did nothing";
        ++presses;
        if (!onPage(2))
            EXPECT_GT(ScrollLine(*frame), line);
        else
            EXPECT_EQ(line, LastScrollLine(*frame)) << "page 2 came before the bottom of page 1";
    }
    ASSERT_TRUE(onPage(2)) << Status(*frame);
    EXPECT_GT(presses, 1) << "page 1 was left without being scrolled";
    EXPECT_EQ(ScrollLine(*frame), 0) << "page 2 is not shown from its top";

    // Page Up at the top of page 2 shows the bottom of page 1; once more, it scrolls up.
    ASSERT_TRUE(Type(*frame, WXK_PAGEUP, [&] { return onPage(1); })) << Status(*frame);
    Pump([&] { return ScrollLine(*frame) == LastScrollLine(*frame); }, std::chrono::seconds(2));
    EXPECT_EQ(ScrollLine(*frame), LastScrollLine(*frame)) << "page 1 is not shown from its bottom";
    const int bottom = ScrollLine(*frame);
    ASSERT_TRUE(Type(*frame, WXK_PAGEUP, [&] { return ScrollLine(*frame) != bottom; }));
    EXPECT_TRUE(onPage(1)) << Status(*frame);

    // The arrows scroll a line and stay on the page.
    const int line = ScrollLine(*frame);
    ASSERT_TRUE(Type(*frame, WXK_DOWN, [&] { return ScrollLine(*frame) != line; }));
    EXPECT_EQ(ScrollLine(*frame), line + 1);
    EXPECT_TRUE(onPage(1)) << Status(*frame);

    // End and Home go to the last and the first page, as the toolbar's buttons do.
    ASSERT_TRUE(Type(*frame, WXK_END, [&] { return onPage(4); })) << Status(*frame);
    ASSERT_TRUE(Type(*frame, WXK_HOME, [&] { return onPage(1); })) << Status(*frame);
    // Ctrl with a page key turns the page at once, as wxWidgets' own preview does.
    ASSERT_TRUE(Type(*frame, WXK_PAGEDOWN, [&] { return onPage(2); }, wxMOD_CONTROL)) << Status(*frame);

    // The zoom keys keep what they do, on the page shown.
    const int zoom = frame->GetControlBar()->GetZoomControl();
    ASSERT_TRUE(Type(*frame, WXK_NUMPAD_ADD, [&] { return frame->GetControlBar()->GetZoomControl() > zoom; }));
    ASSERT_TRUE(Type(*frame, WXK_NUMPAD_SUBTRACT, [&] { return frame->GetControlBar()->GetZoomControl() == zoom; }));
    EXPECT_TRUE(onPage(2)) << Status(*frame);

    ASSERT_TRUE(Type(*frame, WXK_ESCAPE, [] { return OpenPreview() == nullptr; })) << "Escape left the preview open";
    EXPECT_EQ(errors.Text(), "");
}

// The layout's progress window takes the keyboard while it is shown; the page has it back after.
TEST_F(PreviewKeyboard, TheLongReportsPageHasTheKeysOnceItsProgressWindowHasGone)
{
    std::string report = "<html><body><table border=1>";
    for (int row = 1; row <= 8000; ++row)
        report += "<tr><td>" + std::to_string(row) + "</td><td>\xd1\xf2\xf0\xee\xea\xe0 \xb9" + std::to_string(row) +
                  "</td><td>" + std::to_string(row * 7 % 1000) + ".50</td></tr>";
    report += "</table></body></html>";
    wxPreviewFrame* frame = OpenPreviewOf(report, L"Страница 1 из ");
    ASSERT_NE(frame, nullptr);
    const wxString last = Status(*frame).AfterLast(' ');
    ASSERT_NE(last, L"1");
    ASSERT_TRUE(Activate(*frame));
    EXPECT_EQ(wxWindow::FindFocus(), Canvas(*frame));
    ASSERT_TRUE(Type(*frame, WXK_END, [&] { return Status(*frame) == L"Страница " + last + L" из " + last; }))
        << Status(*frame);
    ASSERT_TRUE(Type(*frame, WXK_HOME, [&] { return Status(*frame) == L"Страница 1 из " + last; })) << Status(*frame);
}

// The bar's close button, reached by Tab and pressed by Space, had the focus when the bar went,
// and left the window with none: Escape no longer closed it.
TEST_F(PreviewKeyboard, TheTooWideBarClosesByKeyboardAndLeavesThePageTheKeys)
{
    CapturedStderr errors;
    wxPreviewFrame* frame =
        OpenPreviewOf("<table width=3000 border=1><tr><td>wide</td></tr></table>" + ReportOfPages(2),
                      L"Страница 1 из 2");
    ASSERT_NE(frame, nullptr);
    wxInfoBar* bar = nullptr;
    for (wxWindow* child : frame->GetChildren())
        if (auto* found = dynamic_cast<wxInfoBar*>(child))
            bar = found;
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(Pump([&] { return bar->IsShownOnScreen(); }));
    GtkWidget* area = gtk_info_bar_get_action_area(GTK_INFO_BAR(bar->GetHandle()));
    GList* buttons = gtk_container_get_children(GTK_CONTAINER(area));
    ASSERT_NE(buttons, nullptr);
    GtkWidget* close = GTK_WIDGET(buttons->data);
    g_list_free(buttons);

    ASSERT_TRUE(Type(*frame, WXK_PAGEDOWN, [&] { return ScrollLine(*frame) > 0; }));
    for (int presses = 0; presses < 20 && !gtk_widget_has_focus(close); ++presses)
    {
        GtkWidget* before = gtk_window_get_focus(GTK_WINDOW(frame->GetHandle()));
        // A Tab that moved nothing is pressed again: one was lost once in a run beside the other
        // GUI tests, with the window active and a button of the bar focused.
        (void)Type(*frame, WXK_TAB, [&] { return gtk_window_get_focus(GTK_WINDOW(frame->GetHandle())) != before; });
    }
    ASSERT_TRUE(gtk_widget_has_focus(close)) << "Tab never reached the bar's button";
    ASSERT_TRUE(Type(*frame, WXK_SPACE, [&] { return !bar->IsShown(); }));
    EXPECT_EQ(wxWindow::FindFocus(), Canvas(*frame));
    ASSERT_TRUE(Type(*frame, WXK_PAGEDOWN, [&] { return Status(*frame) == L"Страница 2 из 2"; })) << Status(*frame);
    ASSERT_TRUE(Type(*frame, WXK_ESCAPE, [] { return OpenPreview() == nullptr; }))
        << "Escape left the preview open once the bar had gone";
    EXPECT_EQ(errors.Text(), "");
}


// F5 makes the report again whether the page or a button of the bar has the focus, and the new
// pages show at the page that was open; the too-wide bar stays one bar, and goes when the new
// report fits.
TEST_F(PreviewKeyboard, F5MakesTheReportAgainAtThePageThatWasOpen)
{
    CapturedStderr errors;
    const std::string wide = "<table width=3000 border=1><tr><td>wide</td></tr></table>";
    const std::vector<std::string> reports = {wide + ReportOfPages(3), wide + ReportOfPages(4), ReportOfPages(4)};
    std::size_t made = 0;
    m_printing = CreatePrinting("Keys", "", "");
    m_printing->SetRemake([&] {
        ++made;
        return made < reports.size() &&
               OutputReport(m_printing, PrintMethod::Preview, ReportSource::InMemory(reports[made]));
    });
    ASSERT_TRUE(OutputReport(m_printing, PrintMethod::Preview, ReportSource::InMemory(reports[0])));
    wxPreviewFrame* frame = OpenPreview();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(Pump([&] { return Status(*frame) == L"Страница 1 из 3"; })) << Status(*frame);
    const auto shownBars = [&] {
        int shown = 0;
        for (wxWindow* child : frame->GetChildren())
            if (auto* bar = dynamic_cast<wxInfoBar*>(child); bar && bar->IsShown())
                ++shown;
        return shown;
    };
    ASSERT_TRUE(Type(*frame, WXK_END, [&] { return Status(*frame) == L"Страница 3 из 3"; })) << Status(*frame);

    ASSERT_TRUE(Type(*frame, WXK_F5, [&] { return Status(*frame) == L"Страница 3 из 4"; })) << Status(*frame);
    EXPECT_EQ(made, 1u);
    EXPECT_EQ(shownBars(), 1);

    wxWindow* refresh = frame->GetControlBar()->FindWindow(wxID_REFRESH);
    ASSERT_NE(refresh, nullptr);
    refresh->SetFocus();
    ASSERT_TRUE(Type(*frame, WXK_F5, [&] { return made == 2; }));
    EXPECT_TRUE(Pump([&] { return shownBars() == 0; })) << shownBars() << " bars shown";
    EXPECT_TRUE(Pump([&] { return Status(*frame) == L"Страница 3 из 4"; })) << Status(*frame);

    ASSERT_TRUE(Type(*frame, WXK_ESCAPE, [] { return OpenPreview() == nullptr; })) << "Escape left the preview open";
    EXPECT_EQ(errors.Text(), "");
}

}  // namespace
