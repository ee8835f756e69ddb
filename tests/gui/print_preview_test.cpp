#include "layout/report_document.h"
#include "layout/tag_nesting.h"
#include "print/printing.h"
#include "print/print_progress.h"
#include "print/print_texts.h"
#include "print/report_printing.h"
#include "tests/support/file_bytes.h"
#include "tests/support/pdf_text.h"
#include "tests/support/picture_files.h"
#include "tests/support/recorded_dialogs.h"
#include "tests/support/temp_folder.h"

#include "tests/gui/preview_fixture.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>

#include <sys/stat.h>

#include <wx/gtk/print.h>
#include <wx/button.h>
#include <wx/eventfilter.h>
#include <wx/gauge.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/print.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textdlg.h>

namespace {

class PrintPreview : public PreviewWindowTest
{
protected:
    wxString StatusOnceDrawn(wxPreviewFrame& frame, const wxString& expected)
    {
        Pump([&] { return frame.GetStatusBar() && frame.GetStatusBar()->GetStatusText() == expected; });
        return frame.GetStatusBar() ? frame.GetStatusBar()->GetStatusText() : wxString("(no status bar)");
    }

    void Press(wxPreviewFrame& frame, int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        frame.GetControlBar()->GetEventHandler()->ProcessEvent(click);
    }

};

// Answers the go-to-page dialog with a page and keeps its caption and prompt.
class GotoAnswer : public wxModalDialogHook
{
public:
    explicit GotoAnswer(const wxString& page) : m_page(page) { Register(); }
    ~GotoAnswer() override { Unregister(); }
    wxString caption, prompt;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* entry = dynamic_cast<wxTextEntryDialog*>(dialog);
        if (!entry)
            return wxID_CANCEL;
        caption = entry->GetTitle();
        for (wxWindow* child : entry->GetChildren())
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                prompt += text->GetLabel();
        entry->SetValue(m_page);
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

private:
    wxString m_page;
};

TEST_F(PrintPreview, OpensTheRussianWindowOnPageOne)
{
    m_printing = CreatePrinting("\xce\xf1\xf2\xe0\xf2\xea\xe8", "<b>@PAGENUM@</b>", "@PAGESCNT@");
    ASSERT_TRUE(OutputReport(m_printing, PrintMethod::Preview, ReportSource::InMemory(ReportOfPages(3))));
    wxPreviewFrame* frame = OpenPreview();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetTitle(), wxString(L"Остатки (предварительный просмотр)"));
    EXPECT_EQ(frame->GetSize(), wxSize(650, 500));
    EXPECT_EQ(StatusOnceDrawn(*frame, L"Страница 1 из 3"), wxString(L"Страница 1 из 3"));
    EXPECT_EQ(frame->GetControlBar()->GetZoomControl(), 70);

    const struct
    {
        int id;
        const wchar_t* label;
    } buttons[] = {
        {wxID_PREVIEW_CLOSE, L"&Закрыть"}, {wxID_PREVIEW_PRINT, L"&Печать..."}, {wxID_PREVIEW_GOTO, L"&Перейти..."}};
    for (const auto& button : buttons)
    {
        SCOPED_TRACE(button.id);
        auto* control = dynamic_cast<wxButton*>(frame->GetControlBar()->FindWindow(button.id));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetLabel(), wxString(button.label));
    }
    auto* last = frame->GetControlBar()->FindWindow(wxID_PREVIEW_LAST);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetToolTipText(), wxString(L"Последняя страница"));

    Press(*frame, wxID_PREVIEW_LAST);
    EXPECT_EQ(StatusOnceDrawn(*frame, L"Страница 3 из 3"), wxString(L"Страница 3 из 3"));
    {
        GotoAnswer answer("2");
        Press(*frame, wxID_PREVIEW_GOTO);
        EXPECT_EQ(answer.caption, wxString(L"Переход на страницу"));
        EXPECT_EQ(answer.prompt, wxString(L"Введите номер страницы между 1 и 3:"));
    }
    EXPECT_EQ(StatusOnceDrawn(*frame, L"Страница 2 из 3"), wxString(L"Страница 2 из 3"));

    // Closing the only window is what ends the program's event loop.
    frame->Close();
    EXPECT_TRUE(Pump([] { return OpenPreview() == nullptr; }));
}

TEST_F(PrintPreview, AnEmptyReportHasOnePage)
{
    m_printing = CreatePrinting("", "", "");
    ASSERT_TRUE(OutputReport(m_printing, PrintMethod::Preview, ReportSource::InMemory("")));
    wxPreviewFrame* frame = OpenPreview();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetTitle(), wxString(L" (предварительный просмотр)"));
    EXPECT_EQ(StatusOnceDrawn(*frame, L"Страница 1 из 1"), wxString(L"Страница 1 из 1"));
}

TEST_F(PrintPreview, ShowsNothingWithoutAReportToShow)
{
    const struct
    {
        const char* name;
        PrintMethod method;
        ReportSource report;
        bool keepsPrinting;
    } cases[] = {
        {"generate only releases the printing object", PrintMethod::GenerateOnly, ReportSource::InMemory("<p>x"),
         false},
        {"no report path", PrintMethod::Preview, ReportSource::InFile(""), true},
        {"a report file that is not there", PrintMethod::Preview, ReportSource::InFile("temp/absent.html"), true},
        {"a folder", PrintMethod::Preview, ReportSource::InFile("/"), true},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        m_printing = CreatePrinting("c", "", "");
        EXPECT_FALSE(OutputReport(m_printing, row.method, row.report));
        EXPECT_EQ(m_printing != nullptr, row.keepsPrinting);
        EXPECT_EQ(OpenPreview(), nullptr);
        m_printing.reset();
    }
}

// Sees the GTK printer dialog after the printing object has named the job, and cancels it.
class PrinterDialogSeen : public wxModalDialogHook
{
public:
    PrinterDialogSeen() { Register(); }
    ~PrinterDialogSeen() override { Unregister(); }
    int dialogs = 0;
    wxString jobName;
    bool allPages = false;
    int copies = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* printer = dynamic_cast<wxGtkPrintDialog*>(dialog);
        if (!printer)
            return wxID_NONE;
        ++dialogs;
        wxPrintDialogData& data = printer->GetPrintDialogData();
        allPages = data.GetAllPages();
        copies = data.GetNoCopies();
        auto* native = dynamic_cast<wxGtkPrintNativeData*>(data.GetPrintData().GetNativeData());
        gchar* name = nullptr;
        if (native && native->GetPrintJob())
            g_object_get(native->GetPrintJob(), "job-name", &name, nullptr);
        jobName = wxString::FromUTF8(name ? name : "");
        g_free(name);
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

TEST_F(PrintPreview, ThePrinterDialogOpensOnAllPagesOfANamedJob)
{
    for (const char* caption : {"\xce\xf1\xf2\xe0\xf2\xea\xe8", ""})
    {
        SCOPED_TRACE(caption);
        // Registered first, so that the printing object's own hook names the job before it looks.
        PrinterDialogSeen seen;
        m_printing = CreatePrinting(caption, "", "");
        EXPECT_FALSE(OutputReport(m_printing, PrintMethod::Print, ReportSource::InMemory(ReportOfPages(3))));
        EXPECT_EQ(seen.dialogs, 1);
        EXPECT_EQ(seen.jobName, wxString(L"Печать ") + (*caption ? L"Остатки" : L""));
        EXPECT_TRUE(seen.allPages);
        EXPECT_EQ(seen.copies, 1);
        m_printing.reset();
    }
}

// The pixels of the preview's page that pass seen(red, green, blue) as the preview paints it, into
// a bitmap of its own: the screen is shared with the other tests' windows.
long PixelsPainted(wxPreviewFrame& frame, const std::function<bool(int, int, int)>& seen)
{
    wxPrintPreviewBase* preview = frame.GetControlBar() ? frame.GetControlBar()->GetPrintPreview() : nullptr;
    wxPreviewCanvas* canvas = preview ? preview->GetCanvas() : nullptr;
    if (!canvas)
        return 0;
    const wxSize size = canvas->GetClientSize();
    wxBitmap bitmap(std::max(size.x, 1), std::max(size.y, 1), 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        if (!preview->PaintPage(canvas, dc))
            return 0;
    }
    const wxImage image = bitmap.ConvertToImage();
    const unsigned char* rgb = image.GetData();
    long count = 0;
    for (long i = 0; i < long(image.GetWidth()) * image.GetHeight(); ++i, rgb += 3)
        count += seen(rgb[0], rgb[1], rgb[2]);
    return count;
}

// The nearly black pixels: text and lines.
long DarkPixelsPainted(wxPreviewFrame& frame)
{
    return PixelsPainted(frame, [](int red, int green, int blue) { return red < 100 && green < 100 && blue < 100; });
}

// What the window showing a layout's progress said and how far its bar went.
class LayoutProgressSeen : public wxEventFilter
{
public:
    LayoutProgressSeen() { wxEvtHandler::AddFilter(this); }
    ~LayoutProgressSeen() override { wxEvtHandler::RemoveFilter(this); }
    bool shown = false;
    wxString title, message;
    int furthest = -1;

    int FilterEvent(wxEvent& event) override
    {
        auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        auto* dialog = window ? dynamic_cast<LayoutProgressDialog*>(wxGetTopLevelParent(window)) : nullptr;
        if (!dialog)
            return Event_Skip;
        shown = shown || dialog->IsShown();
        title = dialog->GetTitle();
        for (wxWindow* child : dialog->GetChildren())
        {
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                message = text->GetLabel();
            if (auto* gauge = dynamic_cast<wxGauge*>(child))
                furthest = std::max(furthest, gauge->GetValue());
        }
        return Event_Skip;
    }
};

// A report long enough to take a while shows the progress of its layout, and then its first page:
// drawing the progress window once left the page blank.
TEST_F(PrintPreview, ALongReportShowsTheProgressOfItsLayoutThenItsFirstPage)
{
    const auto status = [](wxPreviewFrame& frame) {
        return frame.GetStatusBar() ? frame.GetStatusBar()->GetStatusText() : wxString();
    };
    // The page once drawn, which the status line tells.
    const auto settledDarkPixels = [&](wxPreviewFrame& frame) {
        Pump([&] { return status(frame).StartsWith(L"Страница 1 из "); });
        return DarkPixelsPainted(frame);
    };

    m_printing = CreatePrinting("c", "", "");
    ASSERT_TRUE(OutputReport(m_printing, PrintMethod::Preview, ReportSource::InMemory("")));
    wxPreviewFrame* frame = OpenPreview();
    ASSERT_NE(frame, nullptr);
    const long blankPage = settledDarkPixels(*frame);
    frame->Close(true);
    ASSERT_TRUE(Pump([] { return OpenPreview() == nullptr; }));
    ASSERT_GT(blankPage, 0) << "no page was shown";

    // Some 460,000 characters, which take a tenth of a second or more.
    std::string report = "<html><body><table border=1>";
    for (int row = 1; row <= 8000; ++row)
        report += "<tr><td>" + std::to_string(row) + "</td><td>\xd1\xf2\xf0\xee\xea\xe0 \xb9" + std::to_string(row) +
                  "</td><td>" + std::to_string(row * 7 % 1000) + ".50</td></tr>";
    report += "</table></body></html>";
    LayoutProgressSeen seen;
    m_printing = CreatePrinting("\xce\xf1\xf2\xe0\xf2\xea\xe8", "", "");
    ASSERT_TRUE(OutputReport(m_printing, PrintMethod::Preview, ReportSource::InMemory(report)));
    frame = OpenPreview();
    ASSERT_NE(frame, nullptr);
    const long shown = settledDarkPixels(*frame);
    EXPECT_TRUE(status(*frame).StartsWith(L"Страница 1 из ")) << status(*frame);
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, wxString(L"Остатки"));
    EXPECT_EQ(seen.message, wxString(L"Подготовка страниц..."));
    EXPECT_GT(seen.furthest, 0);
    EXPECT_GT(shown, 2 * blankPage) << "dark pixels on the page; " << blankPage << " on a blank one";
    EXPECT_TRUE(frame->IsEnabled());
}

// A price list of 2,000 rows of one to four lines, some made by <br>, some by wrapping; every row
// starts with its marker R0001, R0002, ...
std::string PriceList()
{
    const char* const words[] = {"\xc1\xee\xeb\xf2", "\xc3\xe0\xe9\xea\xe0", "\xf8\xe5\xf1\xf2\xe8\xe3\xf0\xe0\xed\xed\xe0\xff",
                                 "\xd8\xe0\xe9\xe1\xe0", "M8x40", "DIN 933", "\xee\xf6\xe8\xed\xea\xee\xe2\xe0\xed\xed\xfb\xe9"};
    std::string html = "<html><body><table border=1 cellpadding=2 width=\"100%\"><tr><th>\xb9</th>"
                       "<th>\xd1\xea\xeb\xe0\xe4</th><th nowrap>";
    // A caption of some 150 mm, wider than an A5 page: a fitted page is drawn smaller.
    for (int word = 0; word < 7; ++word)
        html += "\xcd\xe0\xe8\xec\xe5\xed\xee\xe2\xe0\xed\xe8\xe5 ";
    html += "</th><th>\xd6\xe5\xed\xe0</th></tr>";
    for (int row = 1; row <= 2000; ++row)
    {
        char marker[8];
        std::snprintf(marker, sizeof marker, "R%04d", row);
        html += std::string("<tr><td>") + marker + "</td><td>";
        for (int line = 0; line <= row % 4; ++line)
            html += (line ? "<br>" : "") + std::string(words[(row + line) % 7]);
        html += "</td><td>";
        for (int word = 0; word < row * 7 % 23; ++word)
            html += std::string(words[(row * 3 + word) % 7]) + " ";
        html += "</td><td align=right>" + std::to_string(row * 7919 % 1000) + " " + std::to_string(row * 31 % 1000) +
                ",20</td></tr>";
    }
    return html + "</table></body></html>";
}

// The marker of the first row that starts on each page.
std::vector<std::string> FirstRows(const std::vector<std::string>& pages)
{
    std::vector<std::string> first;
    for (const std::string& page : pages)
    {
        const std::size_t at = page.find('R');
        std::size_t marker = at;
        while (marker != std::string::npos &&
               !(marker + 5 <= page.size() && std::isdigit(static_cast<unsigned char>(page[marker + 1])) &&
                 std::isdigit(static_cast<unsigned char>(page[marker + 4]))))
            marker = page.find('R', marker + 1);
        first.push_back(marker == std::string::npos ? "(none)" : page.substr(marker, 5));
    }
    return first;
}

TEST_F(PrintPreview, ShowsThePagesOfThePdf)
{
    const std::string report = PriceList();
    const struct
    {
        const char* name;
        ReportPageSetup setup;
        const char* header;
        const char* footer;
    } cases[] = {
        {"A4 portrait, captions repeated", PageSetupFromSettings("A4", "", "", "1"), "", ""},
        {"A4 landscape, header and footer", PageSetupFromSettings("A4", "Landscape", "", ""),
         "<b>\xcf\xf0\xe0\xe9\xf1</b>", "<p align=right>@PAGENUM@ / @PAGESCNT@</p>"},
        {"A5 portrait, fitted", PageSetupFromSettings("A5", "", "1", "1"), "", "@PAGENUM@"},
        {"A5 landscape, margins", PageSetupFromSettings("A5", "Landscape", "", "1", "10, 15.5, 12, 8"), "", ""},
        {"A4 landscape, fitted, margins", PageSetupFromSettings("A4", "Landscape", "1", "1", "5"), "@PAGENUM@", ""},
    };
    TempWorkingFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_printing = CreatePrinting("\xcf\xf0\xe0\xe9\xf1", c.header, c.footer);
        const std::string pdf = folder.path() + "/pages.pdf";
        ASSERT_TRUE(OutputReport(m_printing, PrintMethod::Pdf, ReportSource::InMemory(report), c.setup, pdf));
        const std::vector<std::string> printed = FirstRows(PdfPageTexts(pdf));
        ASSERT_GT(printed.size(), 3u);

        ASSERT_TRUE(OutputReport(m_printing, PrintMethod::Preview, ReportSource::InMemory(report), c.setup));
        wxPreviewFrame* frame = OpenPreview();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(Pump([&] {
            return frame->GetStatusBar() && frame->GetStatusBar()->GetStatusText().StartsWith(L"Страница 1 из ");
        }));
        auto* printout = dynamic_cast<ReportPrintout*>(frame->GetControlBar()->GetPrintPreview()->GetPrintout());
        ASSERT_NE(printout, nullptr);
        ReportPages& pages = printout->Pages();
        std::vector<std::string> shown;
        for (int page = 1; pages.HasPage(page); ++page)
            shown.push_back(pages.PageText(page).utf8_string());
        EXPECT_EQ(FirstRows(shown), printed);
        EXPECT_EQ(frame->GetStatusBar()->GetStatusText(),
                  wxString::Format(L"Страница 1 из %d", int(printed.size())));
        frame->Close(true);
        ASSERT_TRUE(Pump([] { return OpenPreview() == nullptr; }));
    }
}

// A long block table laid out a band of rows at a time shows its first page before its pages are
// counted, "Страница 1 из 12..." in the status line meanwhile, and then the pages of its PDF; a row
// far down is wider than those of the first band, so that the pages shown first are cut again.
TEST_F(PrintPreview, ALongTableShowsItsFirstPageWhileItsPagesAreCounted)
{
    std::string report = "<html><body><QUERY_TABLE TableStatement=\"border=1\"><table border=1>"
                         "<td><b>\xca\xee\xe4</b></td><td><b>\xd2\xee\xe2\xe0\xf0</b></td>";
    for (int row = 1; row <= 3000; ++row)
    {
        std::string name = "\xd2\xee\xe2\xe0\xf0 \xb9" + std::to_string(row);
        if (row == 2700)
            name += " " + std::string(60, 'W');
        report += "<tr><td>R" + std::to_string(10000 + row) + "</td><td>" + name + "</td></tr>";
    }
    report += "</table></QUERY_TABLE></body></html>";
    const auto status = [](wxPreviewFrame& frame) {
        return frame.GetStatusBar() ? frame.GetStatusBar()->GetStatusText() : wxString();
    };
    TempWorkingFolder folder;
    m_printing = CreatePrinting("c", "", "@PAGENUM@ / @PAGESCNT@");
    // Laid out in bands at any length.
    m_printing->SetWholeLayoutBudget(0);
    const std::string pdf = folder.path() + "/pages.pdf";
    ASSERT_TRUE(OutputReport(m_printing, PrintMethod::Pdf, ReportSource::InMemory(report), {}, pdf));
    const std::vector<std::string> printed = PdfPageTexts(pdf);
    ASSERT_GT(printed.size(), 20u);
    const int pageCount = int(printed.size());

    ASSERT_TRUE(OutputReport(m_printing, PrintMethod::Preview, ReportSource::InMemory(report)));
    wxPreviewFrame* frame = OpenPreview();
    ASSERT_NE(frame, nullptr);
    wxPrintPreviewBase* preview = frame->GetControlBar()->GetPrintPreview();
    ASSERT_TRUE(Pump([&] { return status(*frame).EndsWith("..."); })) << status(*frame);
    EXPECT_TRUE(status(*frame).StartsWith(L"Страница 1 из ")) << status(*frame);
    EXPECT_LT(preview->GetMaxPage(), pageCount);
    ASSERT_TRUE(Pump([&] { return status(*frame) == wxString::Format(L"Страница 1 из %d", pageCount); }))
        << status(*frame);
    EXPECT_EQ(preview->GetMaxPage(), pageCount);

    auto* printout = dynamic_cast<ReportPrintout*>(preview->GetPrintout());
    ASSERT_NE(printout, nullptr);
    ReportPages& pages = printout->Pages();
    ASSERT_EQ(pages.PageCount(), pageCount);
    for (const int page : {1, 2, pageCount / 2, pageCount})
    {
        SCOPED_TRACE("page " + std::to_string(page));
        const std::string shown = pages.PageText(page).utf8_string();
        const std::string& inPdf = printed[std::size_t(page) - 1];
        // The first and the last row of the page are those of the PDF's page.
        const std::size_t first = inPdf.find('R'), last = inPdf.rfind('R');
        ASSERT_NE(first, std::string::npos);
        EXPECT_NE(shown.find(inPdf.substr(first, 6)), std::string::npos) << shown;
        EXPECT_NE(shown.find(inPdf.substr(last, 6)), std::string::npos) << shown;
    }
    Press(*frame, wxID_PREVIEW_LAST);
    EXPECT_EQ(StatusOnceDrawn(*frame, wxString::Format(L"Страница %d из %d", pageCount, pageCount)),
              wxString::Format(L"Страница %d из %d", pageCount, pageCount));

    // The report shown again in the open window goes back to the page that was open, once its
    // pages are counted that far.
    const int open = pageCount - 1;
    preview->SetCurrentPage(open);
    ASSERT_TRUE(OutputReport(m_printing, PrintMethod::Preview, ReportSource::InMemory(report)));
    ASSERT_EQ(OpenPreview(), frame);
    const wxString expected = wxString::Format(L"Страница %d из %d", open, pageCount);
    EXPECT_EQ(StatusOnceDrawn(*frame, expected), expected);
}

// Values like these overflowed the stack in wxHtml's parser and ended the program: the
// preview lays out the report with the tags beyond the bound dropped from what it is given.
// The parser frees the tags of each table row once it has gone past the row: rows whose last cell
// ends in content the parser skips (a title), rows with tables of their own, rows left open and a
// row outside any table must lay out as the same rows without the skipped content.
TEST_F(PrintPreview, TablesLayOutAlikeWhateverTheirRowsEndIn)
{
    const auto table = [](bool withTitles) {
        std::string rows;
        for (int row = 1; row <= 400; ++row)
        {
            const std::string title = withTitles ? "<title>t<b>" + std::to_string(row) + "</b></title>" : "";
            rows += "<tr><td>" + std::to_string(row) + "</td><td>\xf1\xf2\xf0\xee\xea\xe0" + title + "</td>";
            if (row % 50 == 0)
                rows += "<td><table border=1><tr><td>a" + title + "</td></tr><tr><td>b</td></tr></table></td>";
            rows += row % 7 == 0 ? "" : "</tr>";
        }
        // A row outside any table, at the top of the tag tree.
        return "<tr><td>0</td></tr><html><body><table border=1>" + rows +
               "</table><p>\xea\xee\xed\xe5\xf6</p></body></html>";
    };
    TempWorkingFolder folder;
    wxString statuses[2];
    for (const bool withTitles : {false, true})
    {
        SCOPED_TRACE(withTitles ? "with titles" : "without");
        const std::string report = table(withTitles);
        WriteFileBytes("report.html", report);
        m_printing = CreatePrinting("c", "", "");
        ASSERT_TRUE(OutputReport(m_printing, PrintMethod::Preview, ReportSource::InFile("report.html")));
        wxPreviewFrame* frame = OpenPreview();
        ASSERT_NE(frame, nullptr);
        const auto status = [&] { return frame->GetStatusBar() ? frame->GetStatusBar()->GetStatusText() : wxString(); };
        EXPECT_TRUE(Pump([&] { return status().StartsWith(L"Страница 1 из "); }))
            << status();
        statuses[withTitles] = status();
        frame->Close(true);
        EXPECT_TRUE(Pump([] { return OpenPreview() == nullptr; }));
    }
    EXPECT_EQ(statuses[1], statuses[0]);
    EXPECT_NE(statuses[0], L"Страница 1 из 1") << "the table should run over pages";
}

TEST_F(PrintPreview, ShowsAReportWithValuesNestedTooDeep)
{
    const auto repeat = [](const std::string& text, int times) {
        std::string repeated;
        for (int i = 0; i < times; ++i)
            repeated += text;
        return repeated;
    };
    const struct
    {
        const char* name;
        std::string value;
        bool inMemory;
    } cases[] = {
        {"unclosed fonts, from memory", repeat("<font size=+1>", 10000) + "x", true},
        {"unclosed fonts, from the report file", repeat("<font size=+1>", 10000) + "x", false},
        {"nested lists", repeat("<ul><li>", 100000) + "x", false},
        // The handler that took the most stack a level, about 1.1 KB: the bound must hold for it too.
        {"unclosed links", repeat("<a href=x>", 10000) + "x", false},
    };
    TempWorkingFolder folder;
    std::vector<std::string> logged;
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const std::string report = "<html><body><table border=1><tr><td>" + row.value +
                                   "</td><td>\xea\xee\xed\xe5\xf6</td></tr></table></body></html>";
        WriteFileBytes("report.html", report);
        std::string bounded = report;
        logged.push_back("Too deeply nested tags in the report: " + std::to_string(BoundTagNesting(bounded)) +
                         " dropped beyond depth 500 (8 for lists, 2 for pre)");

        m_printing = CreatePrinting("c", "", "");
        ASSERT_TRUE(OutputReport(m_printing, PrintMethod::Preview,
                                 row.inMemory ? ReportSource::InMemory(report) : ReportSource::InFile("report.html")));
        wxPreviewFrame* frame = OpenPreview();
        ASSERT_NE(frame, nullptr);
        const auto status = [&] { return frame->GetStatusBar() ? frame->GetStatusBar()->GetStatusText() : wxString(); };
        EXPECT_TRUE(Pump([&] { return status().StartsWith(L"Страница 1 из "); })) << status();
        frame->Close(true);
        EXPECT_TRUE(Pump([] { return OpenPreview() == nullptr; }));
        EXPECT_EQ(ReadFileBytes("report.html"), report);
    }
    ExpectLogEntries("error.log", logged);
}

// The header and footer are laid out by wxHtml's parser as the body is: this overflowed its
// stack and ended the program.
TEST_F(PrintPreview, ShowsAHeaderAndFooterNestedTooDeep)
{
    TempWorkingFolder folder;
    std::string deep;
    for (int i = 0; i < 10000; ++i)
        deep += "<font size=+1>";
    m_printing = CreatePrinting("c", deep + "\xd8\xe0\xef\xea\xe0", deep + "@PAGENUM@");
    ASSERT_TRUE(OutputReport(m_printing, PrintMethod::Preview, ReportSource::InMemory(ReportOfPages(2))));
    wxPreviewFrame* frame = OpenPreview();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(StatusOnceDrawn(*frame, L"Страница 1 из 2"), wxString(L"Страница 1 из 2"));
    EXPECT_GT(DarkPixelsPainted(*frame), 0);
    frame->Close(true);
    EXPECT_TRUE(Pump([] { return OpenPreview() == nullptr; }));
    ExpectLogEntries("error.log",
                     {"Too deeply nested tags in the page header: 9500 dropped beyond depth 500 (8 for lists, 2 for pre)",
                      "Too deeply nested tags in the page footer: 9500 dropped beyond depth 500 (8 for lists, 2 for "
                      "pre)"});
}

// wxWidgets registered no picture format, so every picture was a box "Unknown image data
// format." over an empty place, and its relative source was looked for beside the report file.
TEST_F(PrintPreview, ShowsTheTemplatesPicturesWithoutABox)
{
    TempWorkingFolder folder;
    ASSERT_EQ(::mkdir("templates", 0755), 0);
    const struct
    {
        const char* path;
        const char* colour;
        std::function<bool(int, int, int)> seen;
    } pictures[] = {
        {"templates/logo.png", "#ff0000", [](int r, int g, int b) { return r > 200 && g < 60 && b < 60; }},
        {"templates/photo.jpg", "#0000ff", [](int r, int g, int b) { return r < 60 && g < 60 && b > 200; }},
        {"templates/sign.gif", "#00c000", [](int r, int g, int b) { return r < 60 && g > 150 && b < 60; }},
        // Not beside the template: read from the working folder.
        {"stamp.bmp", "#ffff00", [](int r, int g, int b) { return r > 200 && g > 200 && b < 60; }},
        // In the page header.
        {"templates/head.png", "#ff00ff", [](int r, int g, int b) { return r > 200 && g < 60 && b > 200; }},
    };
    for (const auto& picture : pictures)
        ASSERT_TRUE(MakePicture(picture.path, 80, 60, picture.colour)) << picture.path;
    // The template's own picture of this name hides the working folder's.
    ASSERT_TRUE(MakePicture("logo.png", 80, 60, "#00ffff"));
    WriteFileBytes("templates/broken.png", "garbage, not a picture\n");
    const std::string report = "<html><body><p>\xca\xe0\xf0\xf2\xe8\xed\xea\xe8</p><img src=\"logo.png\"> "
                               "<img src=\"photo.jpg\"> <img src=\"sign.gif\"> <img src=\"stamp.bmp\"> "
                               "<img src=\"broken.png\"> <img src=\"missing.png\"></body></html>";

    RecordedDialogs dialogs;
    m_printing = CreatePrinting("c", "<img src=\"head.png\">", "<img src=\"broken.png\">@PAGENUM@", "",
                                "templates/report.html");
    ASSERT_TRUE(OutputReport(m_printing, PrintMethod::Preview, ReportSource::InMemory(report)));
    wxPreviewFrame* frame = OpenPreview();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(StatusOnceDrawn(*frame, L"Страница 1 из 1"), wxString(L"Страница 1 из 1"));
    for (const auto& picture : pictures)
        EXPECT_GT(PixelsPainted(*frame, picture.seen), 200) << picture.path;
    EXPECT_EQ(PixelsPainted(*frame, [](int r, int g, int b) { return r < 60 && g > 200 && b > 200; }), 0);
    frame->Close(true);
    EXPECT_TRUE(Pump([] { return OpenPreview() == nullptr; }));
    // wxWidgets shows what it logged when it next has the time; this is that time.
    wxLog::FlushActive();
    EXPECT_TRUE(dialogs.boxes().empty()) << dialogs.boxes().front().message;
    EXPECT_TRUE(dialogs.otherDialogs().empty());
    ExpectLogEntries("error.log", {"Not load image broken.png", "Not load image missing.png"});
}

}  // namespace
