// The pages of a laid-out body: where each one starts and ends, and the first rows of the tables
// that go on into it from the page above, drawn again above its share of the body.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

class PagedDocument;
class wxHtmlContainerCell;

// A table of the body, in body coordinates: its first row ends at captionBottom, its last one at
// bottom.
struct TableSpan
{
    int top, captionBottom, bottom, left, width;
};

// The first rows drawn above the body of one page, from the outermost table in.
using PageCaptions = std::vector<const TableSpan*>;

class PageBreaks
{
public:
    // The tables whose first row is repeated: of captionedTables (laid out), those with a second
    // row. None by default.
    void FindTables(const std::vector<wxHtmlContainerCell*>& captionedTables);

    // The body cut into pages of bodyHeight (> 0) where pagedBody breaks them. A page that tables
    // go on into from the page above shows their first rows at its top, in its height, unless they
    // would take more of it than kCaptionLimitDivisor allows.
    void Paginate(PagedDocument& pagedBody, int bodyHeight);
    // As Paginate, from the page that starts at from, for as long as mayStartAt allows the next
    // page to start where it would: returns where that page would start, or wxNOT_FOUND once the
    // body has ended.
    int PaginateFrom(PagedDocument& pagedBody, int bodyHeight, int from, const std::function<bool(int)>& mayStartAt);

    // No pages; Clear also forgets the tables.
    void ClearPages();
    void Clear();

    // Pages are counted from 1.
    int PageCount() const { return m_breaks.empty() ? 0 : int(m_breaks.size()) - 1; }
    bool HasPage(int page) const { return page > 0 && std::size_t(page) < m_breaks.size(); }
    int PageTop(int page) const { return m_breaks[page - 1]; }
    int PageBottom(int page) const { return m_breaks[page]; }
    const PageCaptions& Captions(int page) const { return m_pageCaptions[page - 1]; }

private:
    std::vector<int> m_breaks;  // top of each page in the body, then its end; empty for no pages
    std::vector<TableSpan> m_tables;  // by their tops
    std::vector<PageCaptions> m_pageCaptions;  // [page - 1]
};
