// PagedDocument against wxHtml's own renderer on the same cells: its page breaks, the pixels of
// its pages and what its drawing leaves in the DC must be wxHtml's, but for the breaks across
// table rows, which move rows whole or cut them between lines where wxHtml cuts each cell at a
// line of its own: those are checked on the cells themselves.
#include "layout/page_breaks.h"
#include "layout/paged_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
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
    // wxHtml cuts the rows of its tables at a break, each cell at its own line: its page breaks
    // are no oracle for these, which TableRows.* check on the cells instead. Its drawing still is.
    bool rowsLieAcrossBreaks = false;
};

std::vector<DocumentCase> Cases()
{
    return {
        {"a long table with a border", LongTable(300), {97, 300, 551}, true},
        {"nested tables", NestedTables(), {120, 333}, true},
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
        if (row.rowsLieAcrossBreaks)
            continue;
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
        // The library's last break, a few pixels below the one before, cuts a line of the left
        // column where the block on the right begins; the row is cut at the page's height instead,
        // as no place between lines of both columns lies on that page.
        EXPECT_TRUE(std::equal(expected.begin(), expected.end() - 1, actual.begin()))
            << "the same until the library's last break";
        EXPECT_EQ(std::adjacent_find(actual.begin(), actual.end(), std::greater_equal<int>()), actual.end())
            << "every page advances";
        EXPECT_GE(actual.back(), document.body->GetHeight()) << "the last page reaches the end";
    }
    if (heightsTried == 0)
        GTEST_SKIP() << "no page height made the library give up on this document";
}

// The class of wxHtml's table cells, which is declared only in the library's sources: that of the
// first container above a table cell's word that is not a plain container.
std::type_index TableType()
{
    Document reference("<table><tr><td>x</td></tr></table>");
    const wxHtmlCell* word = reference.body.get();
    while (word && !dynamic_cast<const wxHtmlWordCell*>(word))
    {
        const auto* container = word->IsTerminalCell() ? nullptr : dynamic_cast<const wxHtmlContainerCell*>(word);
        if (container && container->GetFirstChild())
            word = container->GetFirstChild();
        else
        {
            while (word && !word->GetNext())
                word = word->GetParent();
            if (word)
                word = word->GetNext();
        }
    }
    const wxHtmlCell* table = word ? word->GetParent() : nullptr;
    while (table && typeid(*table) == typeid(wxHtmlContainerCell))
        table = table->GetParent();
    return table ? std::type_index(typeid(*table)) : std::type_index(typeid(void));
}

struct Extent
{
    int top, bottom;  // in the body
};

// The tables of a laid-out body, the extents of their cells (inner tables' among them), and of
// every word.
struct TableCells
{
    std::vector<wxHtmlContainerCell*> tables;
    std::vector<Extent> cells;
    std::vector<Extent> words;
};

void CollectTableCells(wxHtmlCell& cell, int parentTop, const std::type_index& tableType, TableCells& found)
{
    const int top = parentTop + cell.GetPosY();
    if (dynamic_cast<wxHtmlWordCell*>(&cell))
        found.words.push_back(Extent{top, top + cell.GetHeight()});
    if (cell.IsTerminalCell())
        return;
    auto* const container = dynamic_cast<wxHtmlContainerCell*>(&cell);
    if (!container)
        return;
    const bool isTable = std::type_index(typeid(*container)) == tableType;
    if (isTable)
        found.tables.push_back(container);
    for (wxHtmlCell* child = container->GetFirstChild(); child; child = child->GetNext())
    {
        if (isTable)
            found.cells.push_back(Extent{top + child->GetPosY(), top + child->GetPosY() + child->GetHeight()});
        CollectTableCells(*child, top, tableType, found);
    }
}

// The first two rows of a table, in the body; the second is {INT_MAX, INT_MAX} when there is none.
std::pair<Extent, Extent> FirstRows(const wxHtmlContainerCell& table)
{
    const int tableTop = table.GetAbsPos().y;
    const int firstTop = table.GetFirstChild()->GetPosY();
    Extent first{firstTop, firstTop};
    Extent second{INT_MAX, INT_MAX};
    for (const wxHtmlCell* cell = table.GetFirstChild(); cell; cell = cell->GetNext())
    {
        if (cell->GetPosY() == firstTop)
            first.bottom = std::max(first.bottom, cell->GetPosY() + cell->GetHeight());
        else if (cell->GetPosY() < second.top)
            second = Extent{cell->GetPosY(), cell->GetPosY() + cell->GetHeight()};
        else if (cell->GetPosY() == second.top)
            second.bottom = std::max(second.bottom, cell->GetPosY() + cell->GetHeight());
    }
    first = Extent{tableTop + first.top, tableTop + first.bottom};
    if (second.top != INT_MAX)
        second = Extent{tableTop + second.top, tableTop + second.bottom};
    return {first, second};
}

wxString Lines(int count, const wxString& word)
{
    wxString text;
    for (int line = 1; line <= count; ++line)
        text << (line > 1 ? "<br>" : "") << word << " line " << line;
    return text;
}

wxString MultiLineRows()
{
    wxString html = "<p>Goods</p><table border=1 cellpadding=3><tr><th>No</th><th>Name</th><th>Note</th></tr>";
    for (int row = 1; row <= 80; ++row)
        html << "<tr><td>" << row << "</td><td>" << Lines(row % 4 + 1, wxString::Format("name %d", row))
             << "</td><td>" << Lines((row * 3 + 2) % 4 + 1, wxString::Format("note %d", row)) << "</td></tr>";
    return html + "</table><p>After the table</p>";
}

wxString JoinedRows()
{
    wxString html = "<table border=1 cellspacing=0><tr><th>Group</th><th>Item</th></tr>";
    for (int group = 1; group <= 25; ++group)
    {
        const int span = group % 3 + 1;
        html << "<tr><td rowspan=" << span << ">" << Lines(span + 1, wxString::Format("group %d", group)) << "</td>";
        for (int item = 1; item <= span; ++item)
            html << (item > 1 ? "<tr>" : "") << "<td>" << Lines(item % 2 + 1, wxString::Format("item %d", item))
                 << "</td></tr>";
    }
    return html + "</table>";
}

wxString RowTallerThanAPage()
{
    // The right column's larger lines rarely end where the left column's do, but between its
    // paragraphs there is room for a break below a line of the left column.
    wxString html = "<table border=1><tr><th>Left</th><th>Right</th></tr>";
    for (int row = 1; row <= 6; ++row)
        html << "<tr><td>" << Lines(row % 3 + 1, "before") << "</td><td>short</td></tr>";
    html << "<tr><td>" << Lines(60, "tall left") << "</td><td><font size=+1>";
    for (int paragraph = 1; paragraph <= 10; ++paragraph)
        html << "<p>" << Lines(paragraph % 3 + 2, wxString::Format("paragraph %d", paragraph)) << "</p>";
    html << "</font></td></tr>";
    for (int row = 1; row <= 6; ++row)
        html << "<tr><td>after</td><td>" << Lines(row % 3 + 1, "after") << "</td></tr>";
    return html + "</table>";
}

wxString TablesInRows()
{
    // The eighth group's table is taller than a page, so that its outer row must be cut, between
    // the rows of the inner table. The group's name stands at the top of its cell: in the middle
    // of a cell that tall it would lie across a row of the table beside it, and leave no place
    // that cuts neither.
    wxString html = "<table border=1><tr><th>Group</th><th>Items</th></tr>";
    for (int group = 1; group <= 16; ++group)
    {
        html << "<tr><td valign=top>" << Lines(group % 2 + 1, wxString::Format("group %d", group))
             << "</td><td><table border=1><tr><th>Item</th><th>Count</th></tr>";
        const int items = group == 8 ? 40 : group % 5 + 1;
        for (int item = 1; item <= items; ++item)
            html << "<tr><td>" << Lines(item % 3 + 1, wxString::Format("item %d", item)) << "</td><td>" << item * group
                 << "</td></tr>";
        html << "</table></td></tr>";
    }
    return html + "</table>";
}

struct RowsCase
{
    const char* name;
    wxString html;
    std::vector<int> pageHeights;
};

std::vector<RowsCase> RowsCases()
{
    return {
        {"cells of one to four lines", MultiLineRows(), {150, 233, 400}},
        {"rows joined by rowspan", JoinedRows(), {150, 233, 400}},
        {"a row taller than a page", RowTallerThanAPage(), {150, 233, 400}},
        {"tables in the rows of a table", TablesInRows(), {150, 233, 400}},
        {"a long table with a border", LongTable(300), {97, 300, 551}},
        {"nested tables", NestedTables(), {120, 333}},
    };
}

TEST(TableRows, LieWithinOnePageOrAreCutBetweenLines)
{
    const std::type_index tableType = TableType();
    ASSERT_NE(tableType, std::type_index(typeid(void))) << "no table class found";
    for (const RowsCase& row : RowsCases())
    for (const bool repeatCaptions : {false, true})
    {
        SCOPED_TRACE(testing::Message() << row.name << (repeatCaptions ? ", captions repeated" : ""));
        Document document(row.html);
        TableCells found;
        CollectTableCells(*document.body, 0, tableType, found);
        ASSERT_FALSE(found.tables.empty());
        PagedDocument pages(*document.body);
        PageBreaks breaks;
        breaks.FindTables(repeatCaptions ? found.tables : std::vector<wxHtmlContainerCell*>());
        bool captionsSeen = false;
        for (int pageHeight : row.pageHeights)
        {
            SCOPED_TRACE(testing::Message() << "page height " << pageHeight);
            breaks.Paginate(pages, pageHeight);
            ASSERT_GT(breaks.PageCount(), 2);
            ASSERT_GE(breaks.PageBottom(breaks.PageCount()), document.body->GetHeight());
            // What the captions leave on any page is what a row must fit in to move whole.
            int roomLeft = pageHeight;
            bool anyCaptions = false;
            for (int page = 1; page <= breaks.PageCount(); ++page)
            {
                int captionHeight = 0;
                for (const TableSpan* table : breaks.Captions(page))
                    captionHeight += table->captionBottom - table->top;
                roomLeft = std::min(roomLeft, pageHeight - captionHeight);
                anyCaptions = anyCaptions || captionHeight > 0;
            }
            EXPECT_TRUE(repeatCaptions || !anyCaptions);
            captionsSeen = captionsSeen || anyCaptions;
            const auto pageOf = [&](int y) {
                int page = 1;
                while (page < breaks.PageCount() && breaks.PageBottom(page) <= y)
                    ++page;
                return page;
            };

            int cellsCut = 0;
            for (const Extent& cell : found.cells)
            {
                const int page = pageOf(cell.top);
                if (cell.bottom - cell.top <= roomLeft && cell.bottom > breaks.PageBottom(page))
                {
                    if (++cellsCut <= 3)
                        ADD_FAILURE() << "the cell " << cell.top << " to " << cell.bottom << " that fits on a page"
                                      << " is cut at " << breaks.PageBottom(page);
                }
            }
            EXPECT_EQ(cellsCut, 0) << "cells cut";

            int wordsCut = 0;
            for (const Extent& word : found.words)
            {
                const int page = pageOf(word.top);
                if (word.bottom > breaks.PageBottom(page) && page < breaks.PageCount())
                {
                    if (++wordsCut <= 3)
                        ADD_FAILURE() << "the line " << word.top << " to " << word.bottom << " is cut at "
                                      << breaks.PageBottom(page);
                }
            }
            EXPECT_EQ(wordsCut, 0) << "lines cut";

            // A table's first row does not end a page alone, where the rows above it on the page
            // take at least its own height and it fits on a page with the next row.
            for (const wxHtmlContainerCell* table : found.tables)
            {
                const auto rows = FirstRows(*table);
                const Extent& first = rows.first;
                const Extent& second = rows.second;
                const int page = pageOf(first.top);
                if (second.top != INT_MAX && second.bottom - first.top <= roomLeft &&
                    first.top - breaks.PageTop(page) >= second.top - first.top && breaks.PageBottom(page) <= second.top)
                    ADD_FAILURE() << "the first row at " << first.top << " is alone at the foot of page " << page;
            }
        }
        EXPECT_EQ(captionsSeen, repeatCaptions) << "captions repeated on some page";
    }
}


}  // namespace
