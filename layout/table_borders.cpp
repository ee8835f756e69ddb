/*
 * Turns computed CSS borders into whole-pixel lines and paints them for a table and its cells in
 * one pass. BordersInPixels supplies the sides that AddCell and SetTable store, and cells must be
 * added in document order because both the neighbour search and the drawing loop rely on tops that
 * never decrease. Layout copies the table's height. Draw refreshes the neighbour links if the
 * table's size has changed, settles which box owns each shared edge, gathers segments for the
 * visible cells and hands them to DrawSegments, which merges them before anything is painted.
 */
#include "layout/table_borders.h"

#include <algorithm>
#include <cmath>

#include <wx/dc.h>
#include <wx/pen.h>

namespace {

// Every case that paints nothing (no style, a width of zero or less, a transparent colour) ends in
// a line whose Drawn() is false. Such a line loses to any drawn one in Beats and, except for its
// style, has the default values.
BorderLine LineInPixels(const BorderSide& side, const ComputedStyle& style, double pixelScale)
{
    BorderLine line;
    line.style = side.style.value_or(BorderStyle::None);
    if (line.style == BorderStyle::None)
        return line;
    const double widthPx = side.widthPx.value_or(3.0);
    if (widthPx <= 0)
        return BorderLine{};
    // Rounds half away from zero but never below one pixel, so a thin line survives a small scale:
    // 3 at 1.5 gives 4.5 and so 5, while 1 at 0.25 rounds to 0 and is raised to 1.
    line.width = std::max(1, int(std::lround(widthPx * pixelScale)));
    const StyleColour colour = side.colour ? *side.colour : style.color.value_or(StyleColour{});
    if (colour.transparent)
        return BorderLine{};
    line.rgb = std::uint32_t(colour.red) << 16 | std::uint32_t(colour.green) << 8 | colour.blue;
    return line;
}

int StyleRank(BorderStyle style)
{
    switch (style)
    {
    case BorderStyle::Solid:
        return 3;
    case BorderStyle::Dashed:
        return 2;
    case BorderStyle::Dotted:
        return 1;
    case BorderStyle::None:
        break;
    }
    return 0;
}

// A strict comparison: two equal lines, or two undrawn ones, beat each other in neither direction.
// StrongerLine depends on this to return its first argument on a tie.
bool Beats(const BorderLine& first, const BorderLine& second)
{
    if (!second.Drawn())
        return first.Drawn();
    if (!first.Drawn())
        return false;
    return first.width > second.width || (first.width == second.width && StyleRank(first.style) > StyleRank(second.style));
}

void SetLinePen(wxDC& dc, const BorderLine& line)
{
    wxPenStyle penStyle = wxPENSTYLE_SOLID;
    if (line.style == BorderStyle::Dashed)
        penStyle = wxPENSTYLE_SHORT_DASH;
    else if (line.style == BorderStyle::Dotted)
        penStyle = wxPENSTYLE_DOT;
    wxPen pen(wxColour((line.rgb >> 16) & 0xFF, (line.rgb >> 8) & 0xFF, line.rgb & 0xFF), line.width, penStyle);
    // Butt caps end the line exactly at its end points; the default round caps would push thick
    // lines out past the box.
    pen.SetCap(wxCAP_BUTT);
    dc.SetPen(pen);
}

// A line along a row or a column of the layout's pixels: y, or x, is its middle.
struct Segment
{
    bool across;  // drawn left to right
    int middle, from, to;
    BorderLine line;
};

// The four sides of the box at left, top of width x height, each inside it, the upright ones
// only where they cross the view.
void AddBox(std::vector<Segment>& segments, int left, int top, int width, int height, const BoxBorders& sides,
            int viewTop, int viewBottom)
{
    // Upright lines are cut to one pixel beyond the view at either end, so a tall box costs no
    // more than its visible part.
    const int uprightTop = std::max(top, viewTop - 1), uprightBottom = std::min(top + height, viewBottom + 1);
    if (sides.top.Drawn() && top >= viewTop - sides.top.width && top < viewBottom)
        segments.push_back(Segment{true, top + sides.top.width / 2, left, left + width, sides.top});
    // The middle is set so that the whole width falls inside the box: with the bottom edge at 50
    // and a width of 3 it is 50 - 3 + 1 = 48, which covers 47 to 49.
    if (sides.bottom.Drawn() && top + height <= viewBottom + sides.bottom.width && top + height > viewTop)
        segments.push_back(Segment{true, top + height - sides.bottom.width + sides.bottom.width / 2, left, left + width,
                                   sides.bottom});
    if (uprightBottom <= uprightTop)
        return;
    if (sides.left.Drawn())
        segments.push_back(Segment{false, left + sides.left.width / 2, uprightTop, uprightBottom, sides.left});
    if (sides.right.Drawn())
        segments.push_back(
            Segment{false, left + width - sides.right.width + sides.right.width / 2, uprightTop, uprightBottom, sides.right});
}

// The segments, those that continue each other in the same line joined: a page of a long table
// draws its lines across the rows and down the columns once each, not once a cell.
void DrawSegments(wxDC& dc, std::vector<Segment>& segments)
{
    // Sorting by direction, middle and start brings touching pieces together for the loop below.
    // It also puts the lines across first, so upright lines are painted over them where they
    // cross.
    std::sort(segments.begin(), segments.end(), [](const Segment& left, const Segment& right) {
        if (left.across != right.across)
            return left.across;
        if (left.middle != right.middle)
            return left.middle < right.middle;
        return left.from < right.from;
    });
    const BorderLine* penLine = nullptr;
    for (std::size_t i = 0; i < segments.size();)
    {
        Segment joined = segments[i++];
        // Pieces that touch or overlap are joined: 0 to 50 and 50 to 120 become 0 to 120. A gap or
        // a different line starts a new stroke.
        while (i < segments.size() && segments[i].across == joined.across && segments[i].middle == joined.middle &&
               segments[i].line == joined.line && segments[i].from <= joined.to)
            joined.to = std::max(joined.to, segments[i++].to);
        if (!penLine || !(*penLine == joined.line))
        {
            SetLinePen(dc, joined.line);
            // Points into segments, which must not grow or be reordered while this loop runs. The
            // last piece joined has the same line as the stroke, so it serves for the comparison.
            penLine = &segments[i - 1].line;
        }
        if (joined.across)
            dc.DrawLine(joined.from, joined.middle, joined.to, joined.middle);
        else
            dc.DrawLine(joined.middle, joined.from, joined.middle, joined.to);
    }
}

}  // namespace

BoxBorders BordersInPixels(const ComputedStyle& style, double pixelScale)
{
    // The initialisers follow the member order of BoxBorders: top, right, bottom, left.
    return BoxBorders{LineInPixels(style.borderTop, style, pixelScale), LineInPixels(style.borderRight, style, pixelScale),
                      LineInPixels(style.borderBottom, style, pixelScale),
                      LineInPixels(style.borderLeft, style, pixelScale)};
}

const BorderLine& StrongerLine(const BorderLine& first, const BorderLine& second)
{
    return Beats(second, first) ? second : first;
}

// Keeps the pointer without owning it, so the cell must outlive this object. Equal borders share
// one entry in m_kinds. Add the cells before the first Draw, since the links are found again only
// when the table's size changes.
void TableBordersCell::AddCell(const wxHtmlContainerCell* cell, const BoxBorders& borders)
{
    std::size_t kind = m_kinds.size();
    // Cells of one kind mostly follow each other, and a table has a few kinds.
    for (std::size_t i = m_kinds.size(); i-- > 0;)
    {
        if (m_kinds[i] == borders)
        {
            kind = i;
            break;
        }
    }
    if (kind == m_kinds.size())
        m_kinds.push_back(borders);
    m_entries.push_back(Entry{cell, std::uint32_t(kind)});
}

void TableBordersCell::SetTable(const wxHtmlContainerCell* table, const BoxBorders& borders)
{
    m_table = table;
    m_tableBorders = borders;
}

void TableBordersCell::Layout(int)
{
    // Its height is the table's, which its container has laid out just before, so that the
    // container draws it whenever the table is in view.
    m_Width = 0;
    m_Height = m_table ? m_table->GetHeight() : 0;
    m_Descent = 0;
}

// Links each cell to those whose edges it touches, comparing laid-out positions for exact
// equality, so it needs a finished layout. Cells with spacing between them get no links.
void TableBordersCell::FindNeighbours()
{
    m_tallest = 0;
    // The cells of a row follow each other with the row's top; a cell above another ends where
    // the other starts and covers its left edge.
    std::vector<std::int32_t> open, still;
    std::size_t rowStart = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
    {
        Entry& entry = m_entries[i];
        entry.left = entry.above = entry.below = -1;
        entry.hasRight = false;
        const wxHtmlContainerCell& cell = *entry.cell;
        m_tallest = std::max(m_tallest, cell.GetHeight());
        if (i > 0 && m_entries[i - 1].cell->GetPosY() == cell.GetPosY())
        {
            const wxHtmlContainerCell& before = *m_entries[i - 1].cell;
            if (before.GetPosX() + before.GetWidth() == cell.GetPosX())
            {
                entry.left = std::int32_t(i - 1);
                m_entries[i - 1].hasRight = true;
            }
        }
        else
        {
            still.clear();
            for (std::int32_t index : open)
            {
                // Keeps a cell that spans rows as a candidate until a row starts below its bottom.
                // With A from 0 to 40, B from 0 to 20 and C from 20 to 40, the row at 40 keeps A,
                // drops B and adds C.
                if (m_entries[index].cell->GetPosY() + m_entries[index].cell->GetHeight() >= cell.GetPosY())
                    still.push_back(index);
            }
            for (std::size_t j = rowStart; j < i; ++j)
                still.push_back(std::int32_t(j));
            open.swap(still);
            rowStart = i;
        }
        for (std::int32_t index : open)
        {
            const wxHtmlContainerCell& upper = *m_entries[index].cell;
            if (std::size_t(index) < rowStart && upper.GetPosY() + upper.GetHeight() == cell.GetPosY() &&
                upper.GetPosX() <= cell.GetPosX() && upper.GetPosX() + upper.GetWidth() > cell.GetPosX())
            {
                entry.above = index;
                if (m_entries[index].below < 0)
                    m_entries[index].below = std::int32_t(i);
                break;
            }
        }
    }
    m_neighboursWidth = m_table->GetWidth();
    m_neighboursHeight = m_table->GetHeight();
}

void TableBordersCell::Draw(wxDC& dc, int x, int y, int viewTop, int viewBottom, wxHtmlRenderingInfo&)
{
    if (!m_table)
        return;
    // Needed in the separate model too, because the search below uses m_tallest. The stored size
    // starts at -1, which forces the first run.
    if (m_table->GetWidth() != m_neighboursWidth || m_table->GetHeight() != m_neighboursHeight)
        FindNeighbours();
    const wxPen oldPen = dc.GetPen();
    std::vector<Segment> segments;
    const int tableLeft = x + m_table->GetPosX(), tableTop = y + m_table->GetPosY();
    const int tableWidth = m_table->GetWidth(), tableHeight = m_table->GetHeight();
    if (m_collapse)
        AddBox(segments, tableLeft, tableTop, tableWidth, tableHeight, m_tableBorders, viewTop, viewBottom);
    else
        AddBox(segments, tableLeft - m_tableBorders.left.width, tableTop - m_tableBorders.top.width,
                tableWidth + m_tableBorders.left.width + m_tableBorders.right.width,
                tableHeight + m_tableBorders.top.width + m_tableBorders.bottom.width, m_tableBorders, viewTop, viewBottom);

    // Skips cells that cannot reach the view even at the greatest height. With tableTop 0, viewTop
    // 500 and m_tallest 60, the search starts after the cells at 440 or higher up; shorter cells
    // that still end above the view are passed over in the loop.
    const auto first = std::partition_point(m_entries.begin(), m_entries.end(), [&](const Entry& entry) {
        return tableTop + entry.cell->GetPosY() + m_tallest <= viewTop;
    });
    const BorderLine none;
    for (auto entry = first; entry != m_entries.end(); ++entry)
    {
        const wxHtmlContainerCell& cell = *entry->cell;
        const int left = tableLeft + cell.GetPosX(), top = tableTop + cell.GetPosY();
        // Tops never decrease, so no later cell can be in view.
        if (top >= viewBottom)
            break;
        if (top + cell.GetHeight() <= viewTop)
            continue;
        const BoxBorders& own = m_kinds[entry->borders];
        if (!m_collapse)
        {
            AddBox(segments, left, top, cell.GetWidth(), cell.GetHeight(), own, viewTop, viewBottom);
            continue;
        }
        BoxBorders drawn = own;
        // The upper cell's side goes first and so wins a tie, as does the left cell's below.
        if (entry->above >= 0)
            drawn.top = StrongerLine(m_kinds[m_entries[entry->above].borders].bottom, own.top);
        if (entry->left >= 0)
            drawn.left = StrongerLine(m_kinds[m_entries[entry->left].borders].right, own.left);
        if (entry->hasRight)
            drawn.right = none;
        // A bottom at or past viewBottom means the row below starts outside the view and the loop
        // stops before drawing it, so this cell must draw the shared line. The arguments keep the
        // upper cell first, so both rows choose the same line.
        if (entry->below >= 0)
            drawn.bottom = top + cell.GetHeight() < viewBottom
                               ? none
                               : StrongerLine(own.bottom, m_kinds[m_entries[entry->below].borders].top);
        // On the table's edge a cell's line is drawn over the table's unless the table's is
        // stronger.
        if (cell.GetPosY() == 0 && Beats(m_tableBorders.top, drawn.top))
            drawn.top = none;
        if (cell.GetPosX() == 0 && Beats(m_tableBorders.left, drawn.left))
            drawn.left = none;
        if (cell.GetPosX() + cell.GetWidth() >= tableWidth && Beats(m_tableBorders.right, drawn.right))
            drawn.right = none;
        if (cell.GetPosY() + cell.GetHeight() >= tableHeight && Beats(m_tableBorders.bottom, drawn.bottom))
            drawn.bottom = none;
        AddBox(segments, left, top, cell.GetWidth(), cell.GetHeight(), drawn, viewTop, viewBottom);
    }
    // Drawn only once all cells are gathered, so that pieces from different cells can join.
    DrawSegments(dc, segments);
    dc.SetPen(oldPen);
}
