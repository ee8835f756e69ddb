// A long table laid out a band of rows at a time, with the column extents of every band asked
// for in each, against the same table laid out whole: the same columns, the same row heights.
#include "layout/body_parser.h"
#include "layout/html_cell_access.h"
#include "layout/page_images.h"
#include "layout/table_bands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

namespace {

// Both the caption row and Row() write this many cells, and the index arithmetic in the test
// counts on it.
constexpr std::size_t kColumns = 4;

// Searches depth first, a cell before its children and its children before its next sibling, so an
// outer table is found ahead of one nested in it. A null start gives null. The result still
// belongs to the tree searched.
wxHtmlContainerCell* FindTable(wxHtmlCell* cell)
{
    for (; cell; cell = cell->GetNext())
    {
        if (IsHtmlTable(*cell))
            return static_cast<wxHtmlContainerCell*>(cell);
        if (wxHtmlContainerCell* inner = FindTable(cell->GetFirstChild()))
            return inner;
    }
    return nullptr;
}

// Rows of 1 to 4 lines at 700 pixels and of words from short to long, as a price list has them.
wxString Row(int row)
{
    wxString name = wxString::Format(L"Изделие %d", row);
    // Gives 0 to 16 extra words, with every fifth one long: row 16 gets three long words, row 17
    // none. Neighbouring bands therefore differ in what their name column needs.
    for (int word = 0; word < row % 17; ++word)
        name += word % 5 == 4 ? L" оцинкованное-крупноразмерное" : L" с покрытием";
    // The long note first comes in row 23, so with bands of 7 the first three bands never hold it
    // and can learn of its width only through the shared extents.
    return wxString::Format(L"<tr><td>%d</td><td>%ls</td><td>%d шт.</td><td>%s</td></tr>", row, name.wc_str(),
                            row * 37 % 1000, row % 23 == 0 ? "нет на складе до конца квартала" : "есть");
}

struct TableCase
{
    const char* name;
    wxString open;  // the table's start tag
    int rows, band;
};

// A cell's place in its table: x, width, and the row's height, which every cell of it has.
struct CellBox
{
    // The y position is left out because a band's rows stand higher in its own short table than in
    // the whole one.
    int x, width, height;
};

// Relies on the table's direct children being its cells, row after row, which the size check in
// the test confirms for the whole table.
std::vector<CellBox> CellBoxes(wxHtmlContainerCell& table)
{
    std::vector<CellBox> boxes;
    for (wxHtmlCell* cell = table.GetFirstChild(); cell; cell = cell->GetNext())
        boxes.push_back(CellBox{cell->GetPosX(), cell->GetWidth(), cell->GetHeight()});
    return boxes;
}

ParsedBody Parse(wxDC& dc, const wxString& html)
{
    wxString document = html;
    return ParseBody(dc, 1, 1, false, std::make_shared<PageImages>(), document, {});
}

TEST(TableBands, LayOutAsTheWholeTableWithTheExtentsOfEveryBand)
{
    const wxString captions = L"<td>Код</td><td>Наименование</td><td>Количество</td><td>Примечание</td>";
    const std::vector<TableCase> cases = {
        {"bordered, bands of 50", L"<table border=1 cellpadding=2>", 300, 50},
        {"the page's width, bands of 7", L"<table width=100% cellspacing=0>", 120, 7},
        {"a band of a row", L"<table border=1>", 40, 1},
        {"padding and collapsed borders from rules, bands of 13",
         L"<style>table { border-collapse: collapse } td { padding: 3px 8px; border: 1px solid #999999 }</style><table>",
         150, 13},
    };
    wxBitmap bitmap(800, 600, 24);
    wxMemoryDC dc(bitmap);
    for (const TableCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        wxString rows;
        for (int row = 1; row <= c.rows; ++row)
            rows += Row(row);
        ParsedBody whole = Parse(dc, L"<html><body>" + c.open + captions + rows + L"</table></body></html>");
        whole.cells->Layout(700);
        wxHtmlContainerCell* const wholeTable = FindTable(whole.cells.get());
        ASSERT_TRUE(wholeTable);
        const std::vector<CellBox> expected = CellBoxes(*wholeTable);
        // The added row is the captions: 300 rows make 301 * 4 = 1204 cells.
        ASSERT_EQ(expected.size(), std::size_t(c.rows + 1) * kColumns);

        // Each band repeats the start tag and captions. The last may be short: 120 rows in bands
        // of 7 end with a band of row 120 alone.
        const auto band = [&](int first) {
            wxString html = L"<html><body>" + c.open + captions;
            for (int row = first; row < first + c.band && row <= c.rows; ++row)
                html += Row(row);
            return html + L"</table></body></html>";
        };
        // Filled from every band before any band is laid out, since a later band may hold a
        // column's widest cell.
        ColumnExtents extents;
        for (int first = 1; first <= c.rows; first += c.band)
        {
            ParsedBody parsed = Parse(dc, band(first));
            AddColumnExtents(*FindTable(parsed.cells.get()), kColumns, extents);
        }
        bool differs = false;
        for (int first = 1; first <= c.rows && !differs; first += c.band)
        {
            ParsedBody parsed = Parse(dc, band(first));
            wxHtmlContainerCell* const table = FindTable(parsed.cells.get());
            // Has to come before Layout, which is where the column widths are settled.
            AskForColumnExtents(*table, kColumns, extents);
            parsed.cells->Layout(700);
            const std::vector<CellBox> boxes = CellBoxes(*table);
            for (std::size_t i = 0; i < boxes.size() && !differs; ++i)
            {
                // The band's first cells are the captions, the whole table's first ones too.
                const std::size_t wholeIndex = i < kColumns ? i : (std::size_t(first) * kColumns + i - kColumns);
                // With first = 8, cell 4 maps to 8 * 4 + 4 - 4 = 32, the first cell of row 8, as
                // the captions take 0 to 3.
                ASSERT_LT(wholeIndex, expected.size());
                const CellBox& want = expected[wholeIndex];
                if (boxes[i].x != want.x || boxes[i].width != want.width || boxes[i].height != want.height)
                {
                    // One mismatch ends this case, sparing a report for every later cell, while
                    // the remaining cases still run.
                    differs = true;
                    ADD_FAILURE() << "band from row " << first << ", cell " << i << ": x " << boxes[i].x << " width "
                                  << boxes[i].width << " height " << boxes[i].height << ", the whole table's x "
                                  << want.x << " width " << want.width << " height " << want.height;
                }
            }
        }
    }
}

}  // namespace
