// The CSS borders of a table and of its cells. wxHtml draws a table's border of its own only as
// a raised frame around every cell; these are drawn by one cell of ours placed after the table,
// once its cells are drawn, so that no cell's background covers a neighbour's line.
#pragma once

#include "style/computed_style.h"

#include <cstdint>
#include <deque>
#include <vector>

#include <wx/html/htmlcell.h>

// One side of a box's border, in the layout's pixels.
struct BorderLine
{
    int width = 0;
    BorderStyle style = BorderStyle::None;
    std::uint32_t rgb = 0;

    bool Drawn() const { return width > 0 && style != BorderStyle::None; }
    bool operator==(const BorderLine& other) const
    {
        return width == other.width && style == other.style && rgb == other.rgb;
    }
};

struct BoxBorders
{
    BorderLine top, right, bottom, left;

    bool Any() const { return top.Drawn() || right.Drawn() || bottom.Drawn() || left.Drawn(); }
    bool operator==(const BoxBorders& other) const
    {
        return top == other.top && right == other.right && bottom == other.bottom && left == other.left;
    }
};

// The borders of style at pixelScale layout pixels a CSS pixel; a side without a colour takes the
// element's text colour, and one with a style but no width is "medium", 3 pixels.
BoxBorders BordersInPixels(const ComputedStyle& style, double pixelScale);

// Of two lines on the same edge of collapsed borders, the one CSS draws: the wider, then the
// solid before the dashed before the dotted; first on a tie.
const BorderLine& StrongerLine(const BorderLine& first, const BorderLine& second);

// Drawn after the table it follows in their container. In the separate model every box draws its
// own four sides inside itself, and the table's frame lies around the table (in the indent of its
// container). In the collapsed model (no spacing between the cells) a line between two cells is
// drawn once, inside the cell to its right or below it, as the stronger of the two sides; at a
// page's foot a row draws its own bottom line.
class TableBordersCell : public wxHtmlCell
{
public:
    explicit TableBordersCell(bool collapse) : m_collapse(collapse) {}

    // cell: a cell of the table, in document order; borders: its sides.
    void AddCell(const wxHtmlContainerCell* cell, const BoxBorders& borders);
    void SetTable(const wxHtmlContainerCell* table, const BoxBorders& borders);

    void Layout(int width) override;
    void Draw(wxDC& dc, int x, int y, int viewTop, int viewBottom, wxHtmlRenderingInfo& info) override;
    void DrawInvisible(wxDC&, int, int, wxHtmlRenderingInfo&) override {}
    bool AdjustPagebreak(int*, int) const override { return false; }
    // It stays on the line of the table, however wide the table is.
    bool IsLinebreakAllowed() const override { return false; }

private:
    struct Entry
    {
        const wxHtmlContainerCell* cell;
        std::uint32_t borders;  // in m_kinds
        std::int32_t left = -1, above = -1, below = -1;  // neighbours among the entries
        bool hasRight = false;
    };

    void FindNeighbours();

    bool m_collapse;
    const wxHtmlContainerCell* m_table = nullptr;
    BoxBorders m_tableBorders;
    std::deque<BoxBorders> m_kinds;  // the distinct borders of the cells: a few a table
    std::vector<Entry> m_entries;
    int m_tallest = 0;
    int m_neighboursWidth = -1, m_neighboursHeight = -1;  // the table's size they were found for
};
