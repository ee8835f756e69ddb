#include "layout/page_breaks.h"

#include "layout/paged_document.h"

#include <algorithm>
#include <climits>

#include <wx/html/htmlcell.h>

namespace {

// Repeated first rows may take at most the body's height on a page divided by this, so that every
// page moves on.
constexpr int kCaptionLimitDivisor = 2;

}  // namespace

void PageBreaks::FindTables(const std::vector<wxHtmlContainerCell*>& captionedTables)
{
    m_tables.clear();
    for (wxHtmlContainerCell* table : captionedTables)
    {
        const wxHtmlCell* first = table->GetFirstChild();
        if (!first)
            continue;
        // Every cell of the first row stands at the row's top; the next row starts further down.
        const int firstRow = first->GetPosY();
        int nextRow = INT_MAX;
        int bottom = 0;
        for (const wxHtmlCell* cell = first; cell; cell = cell->GetNext())
        {
            if (cell->GetPosY() > firstRow)
                nextRow = std::min(nextRow, cell->GetPosY());
            bottom = std::max(bottom, cell->GetPosY() + cell->GetHeight());
        }
        if (nextRow == INT_MAX)
            continue;
        const wxPoint at = table->GetAbsPos();
        m_tables.push_back(TableSpan{at.y, at.y + nextRow, at.y + bottom, at.x, table->GetWidth()});
    }
    // Inner tables were noted before the tables around them.
    std::stable_sort(m_tables.begin(), m_tables.end(), [](const TableSpan& a, const TableSpan& b) {
        return a.top != b.top ? a.top < b.top : a.bottom > b.bottom;
    });
}

void PageBreaks::Paginate(PagedDocument& pagedBody, int bodyHeight)
{
    PaginateFrom(pagedBody, bodyHeight, 0, {});
}

int PageBreaks::PaginateFrom(PagedDocument& pagedBody, int bodyHeight, int from,
                             const std::function<bool(int)>& mayStartAt)
{
    m_breaks.assign(1, from);
    m_pageCaptions.clear();
    std::size_t nextTable = 0;
    std::vector<const TableSpan*> open;
    for (int pos = from;;)
    {
        if (mayStartAt && !mayStartAt(pos))
            return pos;
        // The tables that go on from the page above into this one, below their first row.
        PageCaptions captions;
        int captionHeight = 0;
        if (pos > 0 && !m_tables.empty())
        {
            while (nextTable < m_tables.size() && m_tables[nextTable].top < pos)
                open.push_back(&m_tables[nextTable++]);
            open.erase(std::remove_if(open.begin(), open.end(), [pos](const TableSpan* t) { return t->bottom <= pos; }),
                       open.end());
            for (const TableSpan* table : open)
            {
                if (table->captionBottom <= pos)
                {
                    captions.push_back(table);
                    captionHeight += table->captionBottom - table->top;
                }
            }
            if (captionHeight > bodyHeight / kCaptionLimitDivisor)
            {
                captions.clear();
                captionHeight = 0;
            }
        }
        const int next = pagedBody.FindNextPageBreak(pos, bodyHeight - captionHeight);
        if (next == wxNOT_FOUND)
            return wxNOT_FOUND;
        m_pageCaptions.push_back(std::move(captions));
        m_breaks.push_back(next);
        pos = next;
    }
}

void PageBreaks::ClearPages()
{
    m_breaks.clear();
    m_pageCaptions.clear();
}

void PageBreaks::Clear()
{
    m_tables.clear();
    ClearPages();
}
