// Reports with long block tables laid out a band of rows at a time against the same reports
// laid out whole: the same pages, page for page, in their words and in their pixels.
#include "layout/page_images.h"
#include "layout/report_bands.h"
#include "layout/report_pages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

namespace {

// A4 at 96 dpi, one layout pixel a CSS pixel.
const PageScale kScale{210, 297, 3.78f, 3.78f, 1, 1, 1123};

// A row as a QUERY_TABLE block writes it: rows of one to four lines, long words here and there.
std::string BlockRow(int row, int columns, const std::string& opener, int wideRow)
{
    std::string name = "Изделие " + std::to_string(row);
    if (row == wideRow)
        name += " " + std::string(160, 'w');
    for (int word = 0; word < row % 13; ++word)
        name += word % 5 == 4 ? " оцинкованное-крупноразмерное" : " с покрытием";
    const std::string values[] = {std::to_string(row), name, std::to_string(row * 37 % 1000) + " шт.",
                                  row % 23 == 0 ? "нет на складе до конца квартала" : "есть", "x&amp;y"};
    std::string html = "<tr>";
    for (int column = 0; column < columns; ++column)
        html += (column == 0 ? opener : std::string("<td>")) + values[column % 5] + "</td>";
    return html + "</tr>";
}

// A block's table: tableStatement as TableStatement gives it, captions when named.
std::string BlockTable(const std::string& tableStatement, int rows, int columns, bool captions,
                       const std::string& firstOpener = "<td>", int wideRow = 0)
{
    std::string html = "<QUERY_TABLE TableStatement='" + tableStatement + "'>";
    html += tableStatement.empty() ? "<table>" : "<table " + tableStatement + ">";
    if (captions)
    {
        for (int column = 0; column < columns; ++column)
            html += "<td><b>Графа " + std::to_string(column + 1) + "</b></td>";
    }
    for (int row = 1; row <= rows; ++row)
        html += BlockRow(row, columns, firstOpener, wideRow);
    return html + "</table></QUERY_TABLE>";
}

std::string Report(const std::string& head, const std::string& body)
{
    return "<html><head><meta charset=\"utf-8\">" + head + "</head><body>" + body + "</body></html>";
}

struct BandedCase
{
    const char* name;
    std::string report;  // UTF-8
    bool fitToWidth;
    std::size_t bandRows;
};

enum class Layout
{
    Whole,
    Banded,
    // As a preview does: pages from the first band's columns at once, the rest counted in steps,
    // a page drawn between some of them.
    Stepped,
};

// The pages of the report, laid out whole or in bands on a DC of their own, which they keep.
struct LaidOutPages
{
    LaidOutPages(const BandedCase& c, Layout layout) : bitmap(794, 1123, 24), dc(bitmap)
    {
        PageFrame frame;
        frame.header = wxString::FromUTF8("<p align=right>Стр. @PAGENUM@ из @PAGESCNT@</p>");
        frame.footer = "<i>@PAGENUM@</i>";
        frame.repeatCaptions = true;
        frame.fitToWidth = c.fitToWidth;
        pages = std::make_unique<ReportPages>(frame, std::make_shared<PageImages>());
        pages->SetPage(dc, kScale);
        const auto bytes = std::make_shared<const std::string>(c.report);
        auto bands = std::make_shared<const ReportBands>(bytes, c.bandRows);
        if (layout == Layout::Stepped)
        {
            pages->BeginBands(dc, bands, false, {});
            countedAtFirst = pages->PageCount();
            bool changed = false;
            for (int step = 0; pages->CountingPages(); ++step)
            {
                if (step % 3 == 0)
                    Page(1);
                pages->CountMorePages(std::chrono::steady_clock::now(), 1, changed);
                cutAgain = cutAgain || changed;
            }
            return;
        }
        if (layout == Layout::Banded)
            pages->LayOutBands(dc, bands, false, {});
        else
        {
            wxString document = bands->WholeText();
            pages->LayOutBody(dc, document, false, {});
        }
        pages->Paginate();
    }

    wxImage Page(int page)
    {
        wxBitmap drawn(794, 1123, 24);
        wxMemoryDC target(drawn);
        target.SetBackground(*wxWHITE_BRUSH);
        target.Clear();
        pages->RenderPage(target, kScale, page);
        target.SelectObject(wxNullBitmap);
        return drawn.ConvertToImage();
    }

    wxBitmap bitmap;
    wxMemoryDC dc;
    std::unique_ptr<ReportPages> pages;
    int countedAtFirst = 0;
    bool cutAgain = false;
};

int DifferingPixels(const wxImage& a, const wxImage& b)
{
    int differing = 0;
    const unsigned char* const left = a.GetData();
    const unsigned char* const right = b.GetData();
    for (int at = 0; at < a.GetWidth() * a.GetHeight() * 3; at += 3)
        differing += left[at] != right[at] || left[at + 1] != right[at + 1] || left[at + 2] != right[at + 2];
    return differing;
}

}  // namespace

TEST(BandedPages, AreThePagesOfTheWholeLayout)
{
    const std::string zebra =
        "<style>table.data { border-collapse: collapse } table.data td { border: 1px solid #336; padding: 2px }"
        " tr:nth-child(even) td { background-color: #dde } tr:last-child td { font-weight: bold }"
        " td.num { text-align: right; color: #600 }</style>";
    const BandedCase cases[] = {
        {"captions repeated over rows of one to four lines",
         Report("", "<h3>Остатки</h3>" + BlockTable("border=1 width=100%", 300, 4, true) + "<p>Итого</p>"), false, 20},
        // A band whose first row is odd would stripe every other page the other way round.
        {"zebra rows, a right column and a bold last row from the style sheet",
         Report(zebra, BlockTable("class=data", 260, 5, true, "<td class=num>")), false, 16},
        {"every third row", Report("<style>tr:nth-child(3n+1) td { background-color: #ccc }</style>",
                                   BlockTable("border=1", 200, 3, true)),
         false, 10},
        // The word that makes the table wider than the page is in a row far from the first band.
        {"fitted to the width of a table made wide by one row",
         Report("", "<p>Вступление</p>" + BlockTable("border=1", 700, 4, true, "<td>", 490)), true, 20},
        {"two long tables, the second without captions, and text between them",
         Report("", BlockTable("border=1", 150, 3, true) + "<p>Между таблицами</p>" +
                        BlockTable("border=0 cellpadding=4", 180, 2, false) + "<p>Конец</p>"),
         false, 12},
    };
    for (const BandedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LaidOutPages whole(c, Layout::Whole);
        ASSERT_FALSE(whole.pages->Banded());
        ASSERT_GT(whole.pages->PageCount(), 5);
        for (const Layout layout : {Layout::Banded, Layout::Stepped})
        {
            SCOPED_TRACE(layout == Layout::Banded ? "banded" : "stepped");
            LaidOutPages banded(c, layout);
            ASSERT_TRUE(banded.pages->Banded());
            ASSERT_EQ(banded.pages->PageCount(), whole.pages->PageCount());
            for (int page = 1; page <= whole.pages->PageCount(); ++page)
            {
                SCOPED_TRACE("page " + std::to_string(page));
                EXPECT_EQ(banded.pages->PageText(page), whole.pages->PageText(page));
            }
            // From the last page back to the first, as a page range or the preview may go, each
            // page's band laid out again.
            for (int page = whole.pages->PageCount(); page >= 1; --page)
            {
                SCOPED_TRACE("drawn page " + std::to_string(page));
                EXPECT_EQ(DifferingPixels(banded.Page(page), whole.Page(page)), 0);
            }
            if (layout == Layout::Stepped)
            {
                // The first band's pages come before the rest are counted.
                EXPECT_GT(banded.countedAtFirst, 0);
                EXPECT_LT(banded.countedAtFirst, whole.pages->PageCount());
                // The wide row far down widens the columns of the first band's pages.
                EXPECT_TRUE(banded.cutAgain || !c.fitToWidth);
            }
        }
    }
}
