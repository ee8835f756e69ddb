// The GTK printer dialog of a direct print and of the preview's print button, with the pages and
// copies chosen in it: its own "Print to File" printer writes them into a PDF, which pdftotext
// reads back. The dialog is answered through the modal-dialog hook and GTK's own API.
#include "layout/report_document.h"
#include "print/print_texts.h"
#include "print/printing.h"
#include "print/report_printing.h"
#include "tests/support/file_bytes.h"
#include "tests/support/pdf_text.h"
#include "tests/support/picture_files.h"
#include "tests/support/temp_folder.h"

#include "tests/gui/preview_fixture.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <wx/gtk/print.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/print.h>

namespace {

constexpr int kPages = 8;

// Page k holds "Marker k" and nothing else; explicit breaks keep the count whatever the paper.
std::string ReportOfPages(int pages)
{
    std::string html = "<html><body>";
    for (int page = 1; page <= pages; ++page)
        html += std::string(page > 1 ? "<div style=\"page-break-before:always\"></div>" : "") + "<p>Marker " +
                std::to_string(page) + "</p>";
    return html + "</body></html>";
}

// The page of the report that each sheet of the PDF shows, in the order of the sheets.
std::vector<int> PrintedPages(const std::string& pdf)
{
    std::vector<int> pages;
    for (const std::string& text : PdfPageTexts(pdf))
    {
        const std::size_t at = text.find("Marker ");
        pages.push_back(at == std::string::npos ? 0 : std::stoi(text.substr(at + 7)));
    }
    return pages;
}

struct Choice
{
    int from = 0;  // 0: all pages
    int to = 0;
    int copies = 1;
};

// Opens the real printer dialog on GTK's "Print to File" printer with the choice made, and presses
// its Print button once the printer is listed and selected, as a user would.
class PrintToFile : public wxModalDialogHook
{
public:
    PrintToFile(const std::string& pdfPath, const Choice& choice) : m_pdfPath(pdfPath), m_choice(choice)
    {
        Register();
    }
    ~PrintToFile() override { Unregister(); }

    int dialogs = 0;
    int otherDialogs = 0;
    // A question asked after the printer dialog, such as whether to print a report too wide for
    // the page: its button labels, and the answer it gets.
    int questions = 0;
    wxString questionOk, questionCancel;
    int questionAnswer = wxID_CANCEL;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* question = dynamic_cast<wxMessageDialog*>(dialog))
        {
            ++questions;
            questionOk = question->GetOKLabel();
            questionCancel = question->GetCancelLabel();
            return questionAnswer;
        }
        auto* printer = dynamic_cast<wxGtkPrintDialog*>(dialog);
        if (!printer)
        {
            ++otherDialogs;
            return wxID_CANCEL;
        }
        ++dialogs;
        wxPrintDialogData& data = printer->GetPrintDialogData();
        if (m_choice.from > 0)
        {
            data.SetAllPages(false);
            data.SetFromPage(m_choice.from);
            data.SetToPage(m_choice.to);
        }
        wxPrintData& print = data.GetPrintData();
        print.SetPrinterName("Print to File");
        print.SetNoCopies(m_choice.copies);
        GtkPrintSettings* settings = static_cast<wxGtkPrintNativeData*>(print.GetNativeData())->GetPrintConfig();
        gchar* uri = g_filename_to_uri(m_pdfPath.c_str(), nullptr, nullptr);
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        g_free(uri);
        m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        g_timeout_add(50, &PrintToFile::ConfirmWhenReady, this);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    static gboolean ConfirmWhenReady(gpointer self)
    {
        auto& answer = *static_cast<PrintToFile*>(self);
        GList* windows = gtk_window_list_toplevels();
        GtkDialog* found = nullptr;
        bool ready = false;
        for (GList* item = windows; item; item = item->next)
        {
            if (!GTK_IS_PRINT_UNIX_DIALOG(item->data) || !gtk_widget_get_visible(GTK_WIDGET(item->data)))
                continue;
            found = GTK_DIALOG(item->data);
            GtkPrinter* selected = gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(found));
            ready = selected && std::string(gtk_printer_get_name(selected)) == "Print to File";
        }
        g_list_free(windows);
        if (found && (ready || std::chrono::steady_clock::now() > answer.m_deadline))
        {
            gtk_dialog_response(found, ready ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL);
            return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
    }

    std::string m_pdfPath;
    Choice m_choice;
    std::chrono::steady_clock::time_point m_deadline;
};

class PrinterDialogChoice : public PreviewWindowTest
{
protected:
    // The sheets of the finished PDF; the file printer may still be writing when the job returns.
    std::vector<int> SheetsOnceWritten(const std::string& pdf, std::size_t expected)
    {
        Pump([&] { return PdfInfoField(pdf, "Pages") == std::to_string(expected); });
        return PrintedPages(pdf);
    }
};

struct ChoiceCase
{
    const char* name;
    Choice choice;
    std::vector<int> sheets;  // in any order: copies may come collated or not
};

const ChoiceCase kChoices[] = {
    {"every page", {}, {1, 2, 3, 4, 5, 6, 7, 8}},
    // wxGTK set the job's page count to the number of chosen pages, counted from page 1:
    // this printed page 2 alone.
    {"a range inside the report", {2, 3, 1}, {2, 3}},
    // These printed nothing at all.
    {"a single page", {3, 3, 1}, {3}},
    {"a range to the last page", {5, 8, 1}, {5, 6, 7, 8}},
    {"two copies of a range", {2, 3, 2}, {2, 2, 3, 3}},
    {"three copies of one page", {7, 7, 3}, {7, 7, 7}},
};

TEST_F(PrinterDialogChoice, ADirectPrintPrintsExactlyThePagesAndCopiesChosen)
{
    for (const ChoiceCase& row : kChoices)
    {
        SCOPED_TRACE(row.name);
        TempWorkingFolder folder;
        const std::string pdf = folder.path() + "/chosen.pdf";
        PrintToFile answer(pdf, row.choice);
        m_printing = CreatePrinting("Pages", "", "");
        EXPECT_TRUE(OutputReport(m_printing, PrintMethod::Print, ReportSource::InMemory(ReportOfPages(kPages))));
        m_printing.reset();
        EXPECT_EQ(answer.dialogs, 1);
        EXPECT_EQ(answer.otherDialogs, 0);
        std::vector<int> sheets = SheetsOnceWritten(pdf, row.sheets.size());
        std::sort(sheets.begin(), sheets.end());
        EXPECT_EQ(sheets, row.sheets);
    }
}

// The paper that the preview shows and the printer dialog is opened with, the PDF of GTK's file
// printer as the outside oracle: @page's where the settings leave it undecided.
TEST_F(PrinterDialogChoice, TheReportsAtPageSetsThePaperOfThePreviewAndThePrinterDialog)
{
    const std::string report =
        "<html><head><style>@page { size: A5 landscape; margin: 10mm }</style></head><body><p>Marker 1</p></body>"
        "</html>";
    const struct
    {
        const char* name;
        ReportPageSetup setup;
        wxPaperSize paper;
        wxPrintOrientation orientation;
        const char* printedSize;
    } cases[] = {
        {"no key", PageSetupFromSettings("", "", "", ""), wxPAPER_A5, wxLANDSCAPE, "595.276 x 419.528 pts"},
        {"PaperSize decides the paper", PageSetupFromSettings("A4", "", "", ""), wxPAPER_A4, wxLANDSCAPE,
         "841.89 x 595.276 pts"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        TempWorkingFolder folder;
        m_printing = CreatePrinting("Pages", "", "");
        ASSERT_TRUE(OutputReport(m_printing, PrintMethod::Preview, ReportSource::InMemory(report), row.setup));
        wxPreviewFrame* frame = OpenPreview();
        ASSERT_NE(frame, nullptr);
        const wxPrintData& shown = frame->GetControlBar()->GetPrintPreview()->GetPrintDialogData().GetPrintData();
        EXPECT_EQ(shown.GetPaperId(), row.paper);
        EXPECT_EQ(shown.GetOrientation(), row.orientation);
        frame->Close(true);
        Pump([] { return OpenPreview() == nullptr; });

        const std::string pdf = folder.path() + "/paper.pdf";
        PrintToFile answer(pdf, {});
        EXPECT_TRUE(OutputReport(m_printing, PrintMethod::Print, ReportSource::InMemory(report), row.setup));
        m_printing.reset();
        EXPECT_EQ(answer.dialogs, 1);
        EXPECT_EQ(SheetsOnceWritten(pdf, 1), std::vector<int>{1});
        // pdfinfo names A4 after the points, and landscape A5 not.
        const std::string printedSize = PdfInfoField(pdf, "Page size");
        EXPECT_EQ(printedSize.rfind(row.printedSize, 0), 0u) << printedSize;
    }
}

TEST_F(PrinterDialogChoice, ThePreviewsPrintButtonPrintsExactlyThePagesChosen)
{
    for (const ChoiceCase& row : {kChoices[1], kChoices[2], kChoices[3]})
    {
        SCOPED_TRACE(row.name);
        TempWorkingFolder folder;
        const std::string pdf = folder.path() + "/chosen.pdf";
        m_printing = CreatePrinting("Pages", "", "");
        ASSERT_TRUE(OutputReport(m_printing, PrintMethod::Preview, ReportSource::InMemory(ReportOfPages(kPages))));
        wxPreviewFrame* frame = OpenPreview();
        ASSERT_NE(frame, nullptr);
        {
            PrintToFile answer(pdf, row.choice);
            wxCommandEvent click(wxEVT_BUTTON, wxID_PREVIEW_PRINT);
            frame->GetControlBar()->GetEventHandler()->ProcessEvent(click);
            EXPECT_EQ(answer.dialogs, 1);
        }
        std::vector<int> sheets = SheetsOnceWritten(pdf, row.sheets.size());
        std::sort(sheets.begin(), sheets.end());
        EXPECT_EQ(sheets, row.sheets);
        frame->Close(true);
        Pump([] { return OpenPreview() == nullptr; });
        m_printing.reset();
    }
}

// A block table of 3,000 rows, laid out a band of rows at a time, with its captions repeated; each
// row starts with its marker R10001, R10002, ...
std::string LongBlockTable()
{
    std::string html = "<html><body><QUERY_TABLE TableStatement=\"border=1\"><table border=1>"
                       "<td><b>N</b></td><td><b>Name</b></td>";
    for (int row = 1; row <= 3000; ++row)
        html += "<tr><td>R" + std::to_string(10000 + row) + "</td><td>Item " + std::to_string(row * 7 % 1000) +
                (row % 9 == 0 ? " with a name of some length that wraps onto a second line of its cell" : "") +
                "</td></tr>";
    return html + "</table></QUERY_TABLE></body></html>";
}

// A page range of a long table laid out in bands, printed directly and from the preview while it
// still counts its pages, prints the pages that the PDF of the same report has.
TEST_F(PrinterDialogChoice, ALongTablePrintsThePagesChosenAsItsPdfHasThem)
{
    const std::string report = LongBlockTable();
    ReportPageSetup setup;
    setup.repeatCaptions = true;
    TempWorkingFolder folder;
    const std::string whole = folder.path() + "/whole.pdf";
    m_printing = CreatePrinting("Pages", "", "@PAGENUM@");
    m_printing->SetWholeLayoutBudget(0);
    ASSERT_TRUE(OutputReport(m_printing, PrintMethod::Pdf, ReportSource::InMemory(report), setup, whole));
    const std::vector<std::string> pages = PdfPageTexts(whole);
    ASSERT_GT(pages.size(), 40u);
    const int last = int(pages.size());
    for (const bool fromPreview : {false, true})
    {
        SCOPED_TRACE(fromPreview ? "from the preview" : "direct");
        const Choice choice = fromPreview ? Choice{2, 4, 1} : Choice{last - 3, last, 1};
        const std::string pdf = folder.path() + (fromPreview ? "/preview.pdf" : "/direct.pdf");
        m_printing = CreatePrinting("Pages", "", "@PAGENUM@");
        m_printing->SetWholeLayoutBudget(0);
        if (fromPreview)
        {
            ASSERT_TRUE(OutputReport(m_printing, PrintMethod::Preview, ReportSource::InMemory(report), setup));
            wxPreviewFrame* frame = OpenPreview();
            ASSERT_NE(frame, nullptr);
            PrintToFile answer(pdf, choice);
            wxCommandEvent click(wxEVT_BUTTON, wxID_PREVIEW_PRINT);
            frame->GetControlBar()->GetEventHandler()->ProcessEvent(click);
            EXPECT_EQ(answer.dialogs, 1);
            frame->Close(true);
            Pump([] { return OpenPreview() == nullptr; });
        }
        else
        {
            PrintToFile answer(pdf, choice);
            EXPECT_TRUE(OutputReport(m_printing, PrintMethod::Print, ReportSource::InMemory(report), setup));
            EXPECT_EQ(answer.dialogs, 1);
        }
        m_printing.reset();
        SheetsOnceWritten(pdf, std::size_t(choice.to - choice.from + 1));
        const std::vector<std::string> printed = PdfPageTexts(pdf);
        ASSERT_EQ(printed.size(), std::size_t(choice.to - choice.from + 1));
        for (int page = choice.from; page <= choice.to; ++page)
            EXPECT_EQ(printed[std::size_t(page - choice.from)], pages[std::size_t(page - 1)]) << "page " << page;
    }
}

// Twelve columns that are together far wider than the paper; the last one says where it ends.
std::string WideTable()
{
    std::string html = "<table border=1><tr>";
    for (int column = 1; column <= 12; ++column)
        html += "<td>Column" + std::to_string(column) + "_wide_text</td>";
    return html + "</tr></table>";
}

TEST_F(PrinterDialogChoice, AReportTooWideForThePaperIsAskedAboutOrFitted)
{
    const struct
    {
        const char* name;
        bool fitToWidth;
        int answer;
        bool printed;
        int questions;
        bool lastColumnOnPaper;
    } cases[] = {
        {"declined", false, wxID_CANCEL, false, 1, false},
        {"printed cut off", false, wxID_OK, true, 1, false},
        {"fitted to the paper's width, without a question", true, wxID_CANCEL, true, 0, true},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        TempWorkingFolder folder;
        const std::string pdf = folder.path() + "/wide.pdf";
        PrintToFile answer(pdf, {});
        answer.questionAnswer = row.answer;
        m_printing = CreatePrinting("Wide", "", "");
        ReportPageSetup setup;
        setup.fitToWidth = row.fitToWidth;
        EXPECT_EQ(OutputReport(m_printing, PrintMethod::Print, ReportSource::InMemory(WideTable()), setup), row.printed);
        m_printing.reset();
        EXPECT_EQ(answer.questions, row.questions);
        if (row.questions > 0)
        {
            // GTK's stock buttons would show English "Print" and "Cancel".
            EXPECT_EQ(answer.questionOk, wxString(L"Печать"));
            EXPECT_EQ(answer.questionCancel, wxString(L"Отмена"));
        }
        if (!row.printed)
            continue;
        SheetsOnceWritten(pdf, 1);
        const std::vector<std::string> texts = PdfPageTexts(pdf);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find("Column1_wide_text"), std::string::npos);
        EXPECT_EQ(texts[0].find("Column12_wide_text") != std::string::npos, row.lastColumnOnPaper) << texts[0];
    }
}

// Cells with a background colour, as a table block's captions have them (ParamCaption='bgcolor=...').
const char kColouredCells[] =
    "<html><body><p>Before</p><table border=1 cellpadding=3>"
    "<tr><td bgcolor=#e0e0e0>Caption1</td><td bgcolor=#e0e0e0>Caption2</td></tr>"
    "<tr bgcolor=#ffe0e0><td>RowColoured</td><td style=\"background-color:#e0ffe0\">Styled</td></tr>"
    "</table><p>After</p></body></html>";

TEST_F(PrinterDialogChoice, CellBackgroundsStayInTheirCellsOnPaper)
{
    // GTK's printer DC painted a cell's background over the whole page, and drew the cell's words
    // off the page: a grey page without its captions.
    for (const PrintMethod method : {PrintMethod::Print, PrintMethod::Pdf})
    {
        SCOPED_TRACE(method == PrintMethod::Print ? "through the printer dialog" : "into a PDF file");
        TempWorkingFolder folder;
        const std::string pdf = folder.path() + "/coloured.pdf";
        PrintToFile answer(pdf, {});
        m_printing = CreatePrinting("Coloured", "", "");
        EXPECT_TRUE(OutputReport(m_printing, method, ReportSource::InMemory(kColouredCells), {}, pdf));
        m_printing.reset();
        SheetsOnceWritten(pdf, 1);
        const std::vector<std::string> texts = PdfPageTexts(pdf);
        ASSERT_EQ(texts.size(), 1u);
        for (const char* word : {"Before", "Caption1", "Caption2", "RowColoured", "Styled", "After"})
            EXPECT_NE(texts[0].find(word), std::string::npos) << word << " in:\n" << texts[0];
        const double tinted = PdfPageShareDarkerThan(pdf, 1, 250);
        EXPECT_GE(tinted, 0.0);
        EXPECT_LT(tinted, 0.05);
    }
}

TEST_F(PrinterDialogChoice, PicturesArePrintedAsInThePdf)
{
    for (const PrintMethod method : {PrintMethod::Print, PrintMethod::Pdf})
    {
        SCOPED_TRACE(method == PrintMethod::Print ? "through the printer dialog" : "into a PDF file");
        TempWorkingFolder folder;
        ASSERT_EQ(::mkdir("templates", 0755), 0);
        ASSERT_TRUE(MakePicture("templates/logo.png", 80, 60, "#ff0000"));
        ASSERT_TRUE(MakePicture("templates/photo.jpg", 70, 50, "#0000ff"));
        ASSERT_TRUE(MakePicture("templates/sign.gif", 60, 40, "#00c000"));
        ASSERT_TRUE(MakePicture("stamp.bmp", 50, 30, "#ffff00"));
        WriteFileBytes("templates/broken.png", "garbage, not a picture\n");
        const std::string pdf = folder.path() + "/pictures.pdf";
        PrintToFile answer(pdf, {});
        m_printing = CreatePrinting("Pictures", "<img src=\"sign.gif\"> Header", "", "", "templates/report.html");
        EXPECT_TRUE(OutputReport(m_printing, method,
                                 ReportSource::InMemory("<p>Pictures</p><img src=\"logo.png\"><img src=\"photo.jpg\">"
                                                        "<img src=\"broken.png\"><img src=\"sign.gif\">"
                                                        "<img src=\"stamp.bmp\">"),
                                 {}, pdf));
        m_printing.reset();
        EXPECT_EQ(answer.otherDialogs, 0);
        SheetsOnceWritten(pdf, 1);
        EXPECT_EQ(PdfImageSizes(pdf), (std::vector<std::string>{"50x30", "60x40", "60x40", "70x50", "80x60"}));
        ExpectLogEntries("error.log", {"Not load image broken.png"});
    }
}

// The report's charset is found in its own bytes, whether they are kept in memory or read from
// the report file: "Ёрш" in each charset's bytes.
TEST_F(PrinterDialogChoice, APdfDecodesTheReportInTheCharsetItDeclaresFromMemoryAndFromItsFile)
{
    const struct
    {
        const char* name;
        std::string report;
    } charsets[] = {
        {"UTF-8 in the HTML5 form", "<html><head><meta charset=\"utf-8\"></head><body><p>\xd0\x81\xd1\x80\xd1\x88</p>"},
        {"KOI8-R in the old form",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\"></head>"
         "<body><p>\xb3\xd2\xdb</p>"},
        {"none: Windows-1251", "<html><body><p>\xa8\xf0\xf8</p>"},
    };
    for (const auto& row : charsets)
        for (const bool inMemory : {true, false})
        {
            SCOPED_TRACE(std::string(row.name) + (inMemory ? ", from memory" : ", from the report file"));
            TempWorkingFolder folder;
            WriteFileBytes("report.html", row.report);
            const std::string pdf = folder.path() + "/charset.pdf";
            const ReportSource report =
                inMemory ? ReportSource::InMemory(row.report) : ReportSource::InFile("report.html");
            m_printing = CreatePrinting("Charset", "", "");
            EXPECT_TRUE(OutputReport(m_printing, PrintMethod::Pdf, report, {}, pdf));
            m_printing.reset();
            const std::vector<std::string> texts = PdfPageTexts(pdf);
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_NE(texts[0].find("\xd0\x81\xd1\x80\xd1\x88"), std::string::npos) << texts[0];
        }
}

}  // namespace
