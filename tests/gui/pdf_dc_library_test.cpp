// The PDF's printer DC against GTK's own printer DC: the same report's pages, one written as -o
// writes them, the other drawn on wxGtkPrinterDCImpl through the same kind of GTK export, must
// look the same once poppler has drawn both.
#include "layout/page_images.h"
#include "layout/report_document.h"
#include "print/pdf_output.h"
#include "print/report_printout.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <wx/dcprint.h>
#include <wx/gtk/print.h>
#include <wx/print.h>

namespace {

// GTK's printer DC itself, whatever factory wxWidgets' printer DCs come from, but for the
// two faults of it that PdfPrinterDC mends on purpose. SetBackground paints the whole page under
// what is drawn already, which the HTML renderer's cell backgrounds filled with their colour; and
// a word on a background of its own is drawn with that background filled at the page's origin,
// whose path takes the word off the page too. Here the brush is only kept, and such a word's
// background is GTK's own rectangle under GTK's own text.
class GtkPrinterDCImpl : public wxGtkPrinterDCImpl
{
public:
    using wxGtkPrinterDCImpl::wxGtkPrinterDCImpl;

    void SetBackground(const wxBrush& brush) override { m_backgroundBrush = brush; }

protected:
    void DoDrawRotatedText(const wxString& text, wxCoord x, wxCoord y, double angle) override
    {
        if (m_backgroundMode != wxBRUSHSTYLE_SOLID || angle != 0.0 || !m_textBackgroundColour.IsOk())
        {
            wxGtkPrinterDCImpl::DoDrawRotatedText(text, x, y, angle);
            return;
        }
        wxCoord width = 0, height = 0;
        DoGetTextExtent(text, &width, &height, nullptr, nullptr, nullptr);
        const wxBrush brush = m_brush;
        const wxPen pen = m_pen;
        SetBrush(wxBrush(m_textBackgroundColour));
        SetPen(*wxTRANSPARENT_PEN);
        DoDrawRectangle(x, y, width, height);
        SetBrush(brush);
        if (pen.IsOk())
            SetPen(pen);
        m_backgroundMode = wxBRUSHSTYLE_TRANSPARENT;
        wxGtkPrinterDCImpl::DoDrawRotatedText(text, x, y, angle);
        m_backgroundMode = wxBRUSHSTYLE_SOLID;
    }
};

class GtkOwnPrinterDC : public wxPrinterDC
{
public:
    explicit GtkOwnPrinterDC(const wxPrintData& data) : wxPrinterDC(new GtkPrinterDCImpl(this, data)) {}
};

// The printout's pages on GTK's own printer DC, exported by a GTK print operation as WritePdf
// exports them on its own: the operation's settings and default page setup from the paper, the
// DC made from the settings and print context that the operation begins with.
struct GtkExport
{
    wxPrintout& printout;
    wxPrintData data;
    std::unique_ptr<wxPrinterDC> dc;
    int firstPage = 1;
    int lastPage = 0;

    wxGtkPrintNativeData& Native() { return *static_cast<wxGtkPrintNativeData*>(data.GetNativeData()); }
};

extern "C" void OnBeginExport(GtkPrintOperation* operation, GtkPrintContext* context, gpointer data)
{
    auto& job = *static_cast<GtkExport*>(data);
    job.Native().SetPrintConfig(gtk_print_operation_get_print_settings(operation));
    job.data.ConvertFromNative();
    job.Native().SetPrintContext(context);
    job.dc = std::make_unique<GtkOwnPrinterDC>(job.data);
    int from = 0, to = 0;
    if (!job.dc->IsOk() || !job.printout.SetUp(*job.dc))
    {
        gtk_print_operation_cancel(operation);
        return;
    }
    job.printout.OnPreparePrinting();
    job.printout.GetPageInfo(&job.firstPage, &job.lastPage, &from, &to);
    job.printout.OnBeginPrinting();
    gtk_print_operation_set_n_pages(operation, std::max(job.lastPage - job.firstPage + 1, 1));
}

extern "C" void OnExportPage(GtkPrintOperation*, GtkPrintContext*, gint pageIndex, gpointer data)
{
    auto& job = *static_cast<GtkExport*>(data);
    const int page = job.firstPage + pageIndex;
    if (page == job.firstPage)
        job.printout.OnBeginDocument(job.firstPage, job.lastPage);
    job.dc->StartPage();
    job.printout.OnPrintPage(page);
    job.dc->EndPage();
    if (page == job.lastPage)
        job.printout.OnEndDocument();
}

bool ExportOnGtkPrinterDC(wxPrintout& printout, const wxPrintData& paper, const std::string& path)
{
    GtkExport job{printout, {}, {}};
    job.data.SetPaperId(paper.GetPaperId());
    job.data.SetOrientation(paper.GetOrientation());
    job.data.ConvertToNative();
    GtkPrintOperation* operation = gtk_print_operation_new();
    GtkPrintSettings* settings = job.Native().GetPrintConfig();
    gtk_print_operation_set_print_settings(operation, settings);
    GtkPageSetup* setup = gtk_page_setup_new();
    gtk_page_setup_set_orientation(setup, gtk_print_settings_get_orientation(settings));
    if (GtkPaperSize* size = gtk_print_settings_get_paper_size(settings))
    {
        gtk_page_setup_set_paper_size_and_default_margins(setup, size);
        gtk_paper_size_free(size);
    }
    gtk_print_operation_set_default_page_setup(operation, setup);
    g_object_unref(setup);
    gtk_print_operation_set_export_filename(operation, path.c_str());
    g_signal_connect(operation, "begin-print", G_CALLBACK(OnBeginExport), &job);
    g_signal_connect(operation, "draw-page", G_CALLBACK(OnExportPage), &job);
    const GtkPrintOperationResult result =
        gtk_print_operation_run(operation, GTK_PRINT_OPERATION_ACTION_EXPORT, nullptr, nullptr);
    printout.OnEndPrinting();
    printout.SetDC(nullptr);
    job.dc.reset();
    job.Native().SetPrintContext(nullptr);
    g_object_unref(operation);
    return result == GTK_PRINT_OPERATION_RESULT_APPLY;
}

// A page as pdftoppm draws it at 100 dpi, in colour.
struct Page
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    int Grey(int x, int y) const
    {
        const unsigned char* pixel = &rgb[(std::size_t(y) * width + x) * 3];
        return (pixel[0] * 30 + pixel[1] * 59 + pixel[2] * 11) / 100;
    }
};

std::vector<Page> Pages(const std::string& pdf)
{
    std::vector<Page> pages;
    const std::string images = CommandOutput("pdftoppm -q -r 100 '" + pdf + "' 2>/dev/null");
    // One binary PPM a page: "P6", width, height and the largest value, then three bytes a pixel.
    for (std::size_t at = 0; at < images.size();)
    {
        std::istringstream header(images.substr(at, 64));
        std::string magic;
        Page page;
        int largest = 0;
        if (!(header >> magic >> page.width >> page.height >> largest) || magic != "P6" || largest != 255)
            break;
        const std::size_t start = at + static_cast<std::size_t>(header.tellg()) + 1;
        const std::size_t size = std::size_t(page.width) * std::size_t(page.height) * 3;
        if (images.size() < start + size)
            break;
        page.rgb.assign(images.begin() + start, images.begin() + start + size);
        pages.push_back(std::move(page));
        at = start + size;
    }
    return pages;
}

// What is drawn in ink: the share of pixels whose greys, each the mean of the 3 x 3 around it,
// are more than a quarter of the range apart. The edge of a glyph or line that the two DCs place
// a fraction of a pixel apart differs less: the lines that PdfPrinterDC strokes as one path are
// lighter where they overlap than GTK's, one stroke each, by up to 54 of 255.
double InkDifference(const Page& a, const Page& b)
{
    std::size_t differing = 0;
    for (int y = 1; y + 1 < a.height; ++y)
        for (int x = 1; x + 1 < a.width; ++x)
        {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += a.Grey(x + dx, y + dy) - b.Grey(x + dx, y + dy);
            differing += std::abs(sum) > 64 * 9;
        }
    return double(differing) / double(a.width * a.height);
}

// What is drawn in areas of colour, pale as a cell's background: the share of 8 x 8 squares of
// which a colour's mean differs by more than 20 of 255.
double AreaDifference(const Page& a, const Page& b)
{
    constexpr int kSide = 8;
    std::size_t squares = 0, differing = 0;
    for (int top = 0; top + kSide <= a.height; top += kSide)
        for (int left = 0; left + kSide <= a.width; left += kSide)
        {
            ++squares;
            int sums[3] = {};
            for (int y = top; y < top + kSide; ++y)
                for (int x = left; x < left + kSide; ++x)
                    for (int c = 0; c < 3; ++c)
                    {
                        const std::size_t at = (std::size_t(y) * a.width + x) * 3 + c;
                        sums[c] += a.rgb[at] - b.rgb[at];
                    }
            differing += std::any_of(std::begin(sums), std::end(sums),
                                     [](int sum) { return std::abs(sum) > 20 * kSide * kSide; });
        }
    return double(differing) / double(squares);
}

// Text in several fonts and colours, a bordered table with shaded cells over four pages, rules,
// and a header and footer with the page numbers.
std::string Report()
{
    std::string html = "<html><body><h3>Stock <font color=#c00000>in the warehouse</font></h3>"
                       "<p><b>Bold</b>, <i>italic</i>, <u>underlined</u>, <tt>fixed</tt> and "
                       "<font size=+2>larger</font> text, <font bgcolor=#ffff80>on yellow</font>.</p><hr>"
                       "<table border=1 cellpadding=3 cellspacing=0 width=\"100%\">"
                       "<tr><th bgcolor=#c0c0c0>No.</th><th>Item</th><th bgcolor=#e0e8ff>Price</th></tr>";
    for (int row = 1; row <= 150; ++row)
        html += "<tr><td align=right>" + std::to_string(row) + "</td><td" +
                (row % 3 == 0 ? " bgcolor=#e0ffe0" : "") + ">Bolt <b>M" + std::to_string(row % 12 + 4) +
                "</b> <i>zinc</i></td><td align=right>" + std::to_string(row * 7 % 100) + ".50</td></tr>";
    return html + "</table><p>End of the report.</p></body></html>";
}

// The same table styled by rules: zebra rows and a header row coloured on their cells, collapsed
// borders drawn over them, and a box with a background over the text of a paragraph.
std::string StyledReport()
{
    std::string html = "<html><head><style>table { border-collapse: collapse; width: 100% }"
                       " td, th { border: 1px solid #404040; padding: 2px 4px }"
                       " tr:nth-child(even) { background-color: #e0ffe0 } th { background-color: #c0c0c0 }"
                       " td.num { text-align: right } p.box { background-color: #ffe0e0 }</style></head><body>"
                       "<p class=box>A paragraph on a background of its own</p>"
                       "<table><tr><th>No.</th><th>Item</th><th>Price</th></tr>";
    for (int row = 1; row <= 150; ++row)
        html += "<tr><td class=num>" + std::to_string(row) + "</td><td>Bolt <b>M" + std::to_string(row % 12 + 4) +
                "</b> <i>zinc</i></td><td class=num>" + std::to_string(row * 7 % 100) + ".50</td></tr>";
    return html + "</table><p>End of the report.</p></body></html>";
}

void ExpectThePagesOfGtksOwnPrinterDC(const std::string& report)
{
    TempWorkingFolder folder;
    PageFrame frame;
    frame.header = L"<b>Page @PAGENUM@ of @PAGESCNT@</b>";
    frame.footer = L"<i>Stock report</i> <font color=#0000c0>footer</font>";
    const auto printout = [&] {
        auto made = std::make_unique<ReportPrintout>(
            L"Printing", L"Report", frame, [&] { return DecodeReport(report); }, std::make_shared<PageImages>(),
            [] {});
        made->SetUnattended();
        return made;
    };
    wxPrintData paper;
    paper.SetPaperId(wxPAPER_A4);
    paper.SetOrientation(wxPORTRAIT);

    const std::string own = folder.path() + "/own.pdf";
    const std::string gtk = folder.path() + "/gtk.pdf";
    ASSERT_EQ(WritePdf(*printout(), paper, own, L"Report", {}), PdfOutcome::Written);
    ASSERT_TRUE(ExportOnGtkPrinterDC(*printout(), paper, gtk));

    const std::vector<Page> ownPages = Pages(own);
    const std::vector<Page> gtkPages = Pages(gtk);
    ASSERT_GE(gtkPages.size(), 3u);
    ASSERT_EQ(ownPages.size(), gtkPages.size());
    // Measured on these four pages: no pixel over the ink's threshold and up to 0.09% of the
    // squares over the areas'; with the glyphs drawn 2 of the printer DC's pixels lower, 0.37% to
    // 0.43% of the pixels and 0.5% to 0.7% of the squares; with no rectangle drawn, the
    // backgrounds gone, 7.8% to 8.8% of the squares.
    for (std::size_t page = 0; page < gtkPages.size(); ++page)
    {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        const Page& drawn = ownPages[page];
        const Page& expected = gtkPages[page];
        ASSERT_EQ(drawn.width, expected.width);
        ASSERT_EQ(drawn.height, expected.height);
        EXPECT_LT(InkDifference(drawn, expected), 0.0005);
        EXPECT_LT(AreaDifference(drawn, expected), 0.005);
    }
}

// A word, a filled rectangle drawn over it, and a word after the rectangle, at the PDF's
// device pixels.
class WordUnderFillPrintout : public wxPrintout
{
public:
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override
    {
        *minPage = *pageFrom = 1;
        *maxPage = *pageTo = 1;
    }
    bool OnPrintPage(int) override
    {
        wxDC* dc = GetDC();
        dc->SetFont(wxFontInfo(40).Family(wxFONTFAMILY_SWISS));
        dc->SetTextForeground(*wxBLACK);
        dc->DrawText("HIDDEN WORDS", 150, 150);
        dc->SetPen(*wxTRANSPARENT_PEN);
        dc->SetBrush(wxBrush(wxColour(255, 0, 0)));
        dc->DrawRectangle(60, 60, 1500, 600);
        dc->DrawText("SHOWN WORDS", 150, 1000);
        return true;
    }
};

TEST(PdfPrinterDC, AFillOverWordsDrawnBeforeItCoversThem)
{
    TempWorkingFolder folder;
    WordUnderFillPrintout printout;
    wxPrintData paper;
    paper.SetPaperId(wxPAPER_A4);
    const std::string pdf = folder.path() + "/fill.pdf";
    ASSERT_EQ(WritePdf(printout, paper, pdf, L"Fill", {}), PdfOutcome::Written);
    const std::vector<Page> pages = Pages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    // At 100 dpi the rectangle is x 20 to 520, y 20 to 220; the words below it from y 333 on.
    int darkInFill = 0, darkBelow = 0;
    for (int y = 0; y < pages[0].height && y < 600; ++y)
    {
        for (int x = 0; x < pages[0].width && x < 600; ++x)
        {
            const bool dark = pages[0].Grey(x, y) < 60;
            darkInFill += dark && y >= 25 && y < 215 && x >= 25 && x < 515 ? 1 : 0;
            darkBelow += dark && y >= 300 ? 1 : 0;
        }
    }
    EXPECT_EQ(darkInFill, 0);
    EXPECT_GT(darkBelow, 100);
}

TEST(PdfPrinterDC, DrawsThePagesOfGtksOwnPrinterDC)
{
    {
        SCOPED_TRACE("attributes");
        ExpectThePagesOfGtksOwnPrinterDC(Report());
    }
    {
        // The backgrounds of cells wait with the words and lines, and are drawn before them.
        SCOPED_TRACE("style sheet");
        ExpectThePagesOfGtksOwnPrinterDC(StyledReport());
    }
}

}  // namespace
