// PagedDocument against wxHtml's own renderer on the same cells: its page breaks, the pixels of
// its pages and what its drawing leaves in the DC must be wxHtml's.
#include "layout/paged_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/html/htmlcell.h>
#include <wx/html/htmprint.h>
#include <wx/html/winpars.h>
#include <wx/image.h>

namespace {

constexpr int kWidth = 480;
constexpr int kMargin = 9;  // around the band, to see anything drawn outside it

// The cells of one document, parsed as wxHtmlDCRenderer parses them and laid out by it; both
// sides then work on the very same cells.
struct Document
{
    explicit Document(const wxString& html) : bitmap(kWidth, 64, 24), dc(bitmap)
    {
        parser.SetDC(&dc);
        parser.SetStandardFonts(12);  // the renderer's own size for printing
        body.reset(static_cast<wxHtmlContainerCell*>(parser.Parse(html)));
        renderer.SetDC(&dc);
        renderer.SetSize(kWidth, 100);
        renderer.SetHtmlCell(*body);
    }

    wxBitmap bitmap;
    wxMemoryDC dc;
    wxHtmlWinParser parser;
    std::unique_ptr<wxHtmlContainerCell> body;
    wxHtmlDCRenderer renderer;
};

// The page breaks as wxHtmlPrintout::CountPages collects them.
std::vector<int> Breaks(const std::function<int(int)>& next)
{
    std::vector<int> breaks;
    for (int pos = 0; pos != wxNOT_FOUND; pos = next(pos))
        breaks.push_back(pos);
    return breaks;
}

std::vector<int> LibraryBreaks(Document& document, int pageHeight)
{
    document.renderer.SetSize(kWidth, pageHeight);
    return Breaks([&](int pos) { return document.renderer.FindNextPageBreak(pos); });
}

std::vector<int> OurBreaks(PagedDocument& pages, int pageHeight)
{
    return Breaks([&](int pos) { return pages.FindNextPageBreak(pos, pageHeight); });
}

wxString Describe(const wxColour& colour)
{
    return colour.IsOk() ? colour.GetAsString(wxC2S_HTML_SYNTAX) : wxString("none");
}

// What the drawing leaves in the DC for whatever is drawn after it, such as a page footer.
wxString DcState(const wxDC& dc)
{
    const wxPen& pen = dc.GetPen();
    const wxBrush& brush = dc.GetBrush();
    return wxString::Format("font %s, text %s on %s, mode %d, background %s, pen %s %d, brush %s",
                            dc.GetFont().GetNativeFontInfoDesc(), Describe(dc.GetTextForeground()),
                            Describe(dc.GetTextBackground()), dc.GetBackgroundMode(),
                            Describe(dc.GetBackground().GetColour()), Describe(pen.GetColour()), pen.GetWidth(),
                            Describe(brush.GetColour()));
}

struct Drawing
{
    wxImage image;
    std::string dcState;
};

Drawing DrawBand(int bandHeight, const std::function<void(wxDC&)>& draw)
{
    wxBitmap bitmap(kWidth + 2 * kMargin, bandHeight + 2 * kMargin, 24);
    std::string dcState;
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        draw(dc);
        dcState = DcState(dc).utf8_str().data();
    }
    return {bitmap.ConvertToImage(), dcState};
}

// Empty when equal, otherwise where the first pixel differs.
std::string FirstDifference(const wxImage& expected, const wxImage& actual)
{
    const unsigned char* a = expected.GetData();
    const unsigned char* b = actual.GetData();
    for (int y = 0; y < expected.GetHeight(); ++y)
        for (int x = 0; x < expected.GetWidth(); ++x, a += 3, b += 3)
            if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2])
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") differs";
    return {};
}

bool HasInk(const wxImage& image)
{
    const unsigned char* data = image.GetData();
    const long size = long(image.GetWidth()) * image.GetHeight() * 3;
    return std::any_of(data, data + size, [](unsigned char c) { return c != 0xff; });
}

// Counts wxWidgets' assertions instead of failing on them, where it is expected to give up.
class AssertionCounter
{
public:
    AssertionCounter() : m_previous(wxSetAssertHandler(&Count)) { s_count = 0; }
    ~AssertionCounter() { wxSetAssertHandler(m_previous); }
    AssertionCounter(const AssertionCounter&) = delete;
    AssertionCounter& operator=(const AssertionCounter&) = delete;
    int count() const { return s_count; }

private:
    static void Count(const wxString&, int, const wxString&, const wxString&, const wxString&) { ++s_count; }
    static inline int s_count = 0;
    wxAssertHandler_t m_previous;
};

wxString LongTable(int rows)
{
    wxString html = "<p>Stock on hand</p><table border=1 cellpadding=2>"
                    "<tr><th>No</th><th>Name</th><th>Qty</th><th>Note</th><th>State</th></tr>";
    for (int row = 1; row <= rows; ++row)
    {
        html << (row % 7 == 0 ? "<tr bgcolor=#e0e8ff>" : "<tr>") << "<td>" << row << "</td><td>Item " << row
             << "</td><td align=right>" << row * 37 % 1000 << "</td><td>"
             << (row % 5 == 0 ? "a longer note that has to wrap onto a second line of its cell" : "pcs")
             << "</td><td>ok</td></tr>";
    }
    return html + "</table><p>End of the report</p>";
}

wxString NestedTables()
{
    wxString html = "<p>Groups</p><table border=1>";
    for (int group = 1; group <= 30; ++group)
    {
        html << "<tr><td>Group " << group << "</td><td><table border=1 cellspacing=0>";
        for (int row = 1; row <= group % 4 + 1; ++row)
            html << "<tr><td>item " << row << "</td><td bgcolor=#ffe0e0>" << group * row << "</td></tr>";
        html << "</table></td></tr>";
    }
    return html + "</table>";
}

wxString StyledParagraphs()
{
    // The colours and fonts set far above a page must still hold on it.
    wxString html = "<body bgcolor=#fff8e0 text=#202060><font color=#006000>";
    for (int paragraph = 1; paragraph <= 40; ++paragraph)
    {
        html << "<p>Paragraph " << paragraph << ": <b>bold words</b> plain <i>italic words</i> "
             << "<font color=#c00000 size=+1>red and larger text that goes on long enough to wrap</font> "
             << "<a href=\"x\">an underlined link that is long enough to wrap onto the next line</a> "
             << "<u>underlined words</u> <font bgcolor=#80ff80>on green</font> "
             << "<span style=\"background-color:#ffff80\">marked</span></p>";
        if (paragraph % 10 == 0)
            html << "<ul><li>one<li>two</ul><hr>";
    }
    return html + "</font></body>";
}

wxString UnbreakableBlocks()
{
    wxString html;
    for (int block = 1; block <= 12; ++block)
    {
        html << "<p>Text before block " << block << "</p><div style=\"page-break-inside:avoid\">";
        for (int line = 1; line <= block % 5 + 2; ++line)
            html << "Block " << block << " line " << line << "<br>";
        html << "</div>";
    }
    return html;
}

wxString ForcedBreaks()
{
    const wxString pageBreak = "<div style=\"page-break-before:always\"></div>";
    wxString html = pageBreak + "<p>First</p>";
    for (int section = 1; section <= 6; ++section)
        html << "<p>Section " << section << " one</p><p>Section " << section << " two</p>" << pageBreak
             << (section % 3 == 0 ? pageBreak : wxString());
    return html + "<p>Last</p>";
}

wxString ColoursChangedInCells()
{
    // The red set in the tall left cell is taken back at the cell's end, below a page on which it
    // starts; the text colour of a <body> in the short middle cell is never taken back, and holds
    // on the next page, where that cell is not drawn. Both reach the right cell beside them.
    wxString html = "<table border=1><tr><td>";
    for (int line = 1; line <= 40; ++line)
        html << (line == 25 ? "<font color=#c00000>" : "") << "left " << line << "<br>";
    html << "</td><td>short <body text=#0000c0>cell</td><td>";
    for (int line = 1; line <= 40; ++line)
        html << "right " << line << "<br>";
    return html + "</td></tr></table><p>After the table</p>";
}

wxString ShortParagraphs()
{
    wxString html;
    for (int paragraph = 1; paragraph <= 20; ++paragraph)
        html << "<p>Paragraph" << paragraph << "</p>";  // one word: no other cell moves the break as it does
    return html;
}

struct DocumentCase
{
    const char* name;
    wxString html;
    std::vector<int> pageHeights;  // the pages of the first are drawn
};

std::vector<DocumentCase> Cases()
{
    return {
        {"a long table with a border", LongTable(300), {97, 300, 551}},
        {"nested tables", NestedTables(), {120, 333}},
        {"fonts and colours set pages above", StyledParagraphs(), {90, 250}},
        // the blocks move breaks up to their top
        {"blocks that must not be cut", UnbreakableBlocks(), {100, 160, 400}},
        // a page-break cell moves the break but must not stop the next page at itself
        {"forced page breaks", ForcedBreaks(), {150, 1000}},
        {"colours changed inside table cells", ColoursChangedInCells(), {130, 200}},
        // the gap above a paragraph is taller than the page less a line: the first cell below the
        // top of a page is the one that moves its break
        {"pages hardly taller than a line", ShortParagraphs(), {20, 30}},
        {"an empty document", "", {100}},
        // taller than the page: cut, since it could never fit
        {"one word taller than the page", "<font size=7>Tall</font>", {10, 25}},
    };
}

TEST(PagedDocument, FindsTheLibrarysPageBreaks)
{
    for (const DocumentCase& row : Cases())
    {
        SCOPED_TRACE(row.name);
        Document document(row.html);
        // One object for every height: a smaller height after a larger one goes back in the body.
        PagedDocument pages(*document.body);
        for (int pageHeight : row.pageHeights)
        {
            SCOPED_TRACE(testing::Message() << "page height " << pageHeight);
            const std::vector<int> expected = LibraryBreaks(document, pageHeight);
            EXPECT_EQ(OurBreaks(pages, pageHeight), expected);
            if (document.body->GetHeight() > 2 * pageHeight)
            {
                EXPECT_GT(expected.size(), 3u) << "the document should run over several pages";
            }
        }
    }
}

TEST(PagedDocument, DrawsThePagesAsTheLibrary)
{
    // Every container cut to the band, and only those with many cells below them.
    for (const std::size_t smallestListedSubtree : {std::size_t(0), std::size_t(64)})
    for (const DocumentCase& row : Cases())
    {
        SCOPED_TRACE(testing::Message() << row.name << ", lists from " << smallestListedSubtree << " cells");
        Document document(row.html);
        PagedDocument pages(*document.body, smallestListedSubtree);
        const std::vector<int> breaks = LibraryBreaks(document, row.pageHeights.front());
        std::vector<std::pair<int, int>> bands;
        for (std::size_t page = 1; page < breaks.size(); ++page)
            bands.emplace_back(breaks[page - 1], breaks[page]);
        // A band that starts and ends inside lines.
        const int middle = document.body->GetHeight() / 2 + 3;
        bands.emplace_back(middle, middle + 77);

        bool anyInk = false;
        // Named copies, not a structured binding: C++17 lambdas cannot capture one, and clang refuses it.
        for (const auto& band : bands)
        {
            const int from = band.first;
            const int to = band.second;
            SCOPED_TRACE(testing::Message() << "band " << from << " to " << to);
            const Drawing expected = DrawBand(to - from, [&](wxDC& dc) {
                document.renderer.SetDC(&dc);
                document.renderer.Render(kMargin, kMargin, from, to);
            });
            const Drawing actual =
                DrawBand(to - from, [&](wxDC& dc) { pages.Render(dc, kMargin, kMargin, from, to, kWidth); });
            EXPECT_EQ(FirstDifference(expected.image, actual.image), "");
            EXPECT_EQ(actual.dcState, expected.dcState);
            anyInk = anyInk || HasInk(expected.image);
        }
        if (document.body->GetHeight() > 0)
        {
            EXPECT_TRUE(anyInk) << "the pages should show something";
        }
    }
}

TEST(PagedDocument, AdvancesWhereTheLibraryGivesUp)
{
    // A word of the left column lies across the break and moves it up to its own top; then the
    // block on the right, which must not be cut and starts where the page starts, lies across
    // that break and moves it up to the top of the page.
    wxString html = "<p>Introduction</p><table cellspacing=0 cellpadding=0><tr><td><font size=2>";
    for (int line = 1; line <= 60; ++line)
        html << "left " << line << "<br>";
    html << "</font></td><td><div style=\"page-break-inside:avoid\">";
    for (int line = 1; line <= 8; ++line)
        html << "right " << line << "<br>";
    html << "</div></td></tr></table><p>The end</p>";
    Document document(html);
    PagedDocument pages(*document.body);

    int heightsTried = 0;
    for (int pageHeight = 40; pageHeight <= 400; ++pageHeight)
    {
        std::vector<int> expected;
        {
            AssertionCounter assertions;
            expected = LibraryBreaks(document, pageHeight);
            if (assertions.count() == 0)
                continue;
        }
        SCOPED_TRACE(testing::Message() << "page height " << pageHeight);
        ++heightsTried;
        const std::vector<int> actual = OurBreaks(pages, pageHeight);
        ASSERT_GE(actual.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), actual.begin()))
            << "the same until the library stops";
        EXPECT_EQ(std::adjacent_find(actual.begin(), actual.end(), std::greater_equal<int>()), actual.end())
            << "every page advances";
        EXPECT_GE(actual.back(), document.body->GetHeight()) << "the last page reaches the end";
    }
    if (heightsTried == 0)
        GTEST_SKIP() << "no page height made the library give up on this document";
}

}  // namespace
