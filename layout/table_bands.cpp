#include "layout/table_bands.h"

#include "layout/html_cell_access.h"

#include <algorithm>

namespace {

// A cell of no height with the least width least and the most width most.
class ExtentCell : public wxHtmlCell
{
public:
    ExtentCell(int least, int most) : m_most(most)
    {
        m_Width = least;
        m_Height = 0;
        m_Descent = 0;
        SetPos(0, 0);
    }
    int GetMaxTotalWidth() const override { return m_most; }
    void Draw(wxDC&, int, int, int, int, wxHtmlRenderingInfo&) override {}

private:
    int m_most;
};

}  // namespace

void AddColumnExtents(wxHtmlContainerCell& table, std::size_t columns, ColumnExtents& extents,
                      std::size_t cellsLeftOut)
{
    if (columns == 0)
        return;
    extents.least.resize(std::max(extents.least.size(), columns), 0);
    extents.most.resize(std::max(extents.most.size(), columns), 0);
    std::size_t cells = 0;
    for (wxHtmlCell* child = table.GetFirstChild(); child; child = child->GetNext())
        cells += dynamic_cast<wxHtmlContainerCell*>(child) != nullptr;
    std::size_t measured = cells > cellsLeftOut ? cells - cellsLeftOut : 0;
    std::size_t column = 0;
    for (wxHtmlCell* child = table.GetFirstChild(); child && measured > 0; child = child->GetNext())
    {
        auto* const cell = dynamic_cast<wxHtmlContainerCell*>(child);
        if (!cell)
            continue;
        --measured;
        // As wxHtmlTableCell::ComputeMinMaxWidths lays a cell out to measure it: at a width
        // narrower than any content.
        cell->Layout(1);
        extents.least[column] = std::max(extents.least[column], cell->GetWidth());
        extents.most[column] = std::max(extents.most[column], cell->GetMaxTotalWidth());
        column = (column + 1) % columns;
    }
}

void AskForColumnExtents(wxHtmlContainerCell& table, std::size_t columns, const ColumnExtents& extents)
{
    std::size_t column = 0;
    for (wxHtmlCell* child = table.GetFirstChild(); child && column < columns; child = child->GetNext())
    {
        auto* const cell = dynamic_cast<wxHtmlContainerCell*>(child);
        if (!cell)
            continue;
        const int indents = cell->GetIndent(wxHTML_INDENT_LEFT) + cell->GetIndent(wxHTML_INDENT_RIGHT);
        const int least = column < extents.least.size() ? std::max(0, extents.least[column] - indents) : 0;
        const int most = column < extents.most.size() ? std::max(least, extents.most[column] - indents) : least;
        // In a container of its own, so that it stands on a line of its own and adds nothing to the
        // widths of the cell's own lines.
        auto* const line = new wxHtmlContainerCell(cell);
        line->InsertCell(new ExtentCell(least, most));
        ++column;
    }
}
