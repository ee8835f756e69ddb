#include "layout/paged_document.h"

#include "layout/html_cell_access.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>
#include <typeinfo>
#include <unordered_set>

#include <wx/dc.h>
#include <wx/html/htmlcell.h>

// wxHtmlDCRenderer::FindNextPageBreak asks every cell of the body for every page, and
// wxHtmlContainerCell::Draw walks every child of a container (all the cells of a table are one
// list) for every page it draws. On a bordered 5-column table with 800-pixel pages wxHtml
// paginated 5,000 rows in 1.3 s, 20,000 in 20 s and 50,000 in 101 s, and drew a page in 17 ms at
// 5,000 rows and 75 ms or more at 50,000. Over the lists made here once (0.1 s at 50,000 rows)
// the 50,000 rows paginate in 0.02 s and a page draws in 5 to 9 ms at any length.


// A cell of our own put where children were cut off a list: it sets the font and colours that
// the cut cells would have left, by replaying the last cells that set them, in document order.
class PagedDocument::StyleReplayCell : public wxHtmlCell
{
public:
    StyleReplayCell(const PagedDocument& document, int style, wxHtmlCell* next)
    {
        // wxHtmlCell leaves the position unset, and the container's Draw reads it.
        SetPos(0, 0);
        SetNext(next);
        const StyleState& state = document.m_styles[style];
        // In document order, so that of two cells that both set the background the later one wins.
        int order[] = {state.font, state.foreground, state.background, state.transparentBackground};
        std::sort(std::begin(order), std::end(order));
        for (int i = 0; i < 4; ++i)
        {
            if (order[i] >= 0 && (i == 0 || order[i] != order[i - 1]))
                m_cells[m_count++] = document.m_styleCells[order[i]];
        }
    }

    void Draw(wxDC& dc, int x, int y, int, int, wxHtmlRenderingInfo& info) override
    {
        DrawInvisible(dc, x, y, info);
    }

    void DrawInvisible(wxDC& dc, int x, int y, wxHtmlRenderingInfo& info) override
    {
        for (int i = 0; i < m_count; ++i)
            m_cells[i]->DrawInvisible(dc, x, y, info);
    }

private:
    wxHtmlCell* m_cells[4] = {};
    int m_count = 0;
};

// The cut of the child lists for one band: every container that the band's drawing reaches keeps
// only the children that may lie in the band, and gets its whole list back on destruction.
class PagedDocument::BandCut
{
public:
    BandCut(PagedDocument& document, int viewTop, int viewBottom)
        : m_document(document), m_viewTop(viewTop), m_viewBottom(viewBottom)
    {
    }

    ~BandCut()
    {
        for (auto cut = m_cuts.rbegin(); cut != m_cuts.rend(); ++cut)
        {
            ContainerAccess::FirstChild(*cut->container) = cut->firstChild;
            if (cut->lastKept)
                cut->lastKept->SetNext(cut->lastKeptNext);
        }
    }

    BandCut(const BandCut&) = delete;
    BandCut& operator=(const BandCut&) = delete;

    // A container that will be drawn, with its top in view coordinates: it keeps the children that
    // may lie in the band.
    void CutToBand(int index, wxHtmlContainerCell& container, int top)
    {
        const ContainerSpan& span = m_document.m_containers[index];
        if (span.count == 0)
            return;
        const auto first = m_document.m_slots.begin() + span.firstSlot;
        const auto last = first + span.count;
        // The same tests as wxHtmlContainerCell::Draw, with the container's top moved across.
        const int above = m_viewTop - top;
        const int below = m_viewBottom - top;
        const auto endsAbove = [above](const ChildSlot& slot) { return slot.maxBottom <= above; };
        const auto startsInOrAbove = [below](const ChildSlot& slot) { return slot.minTop <= below; };
        const auto keepFirst = std::partition_point(first, last, endsAbove);
        const auto keepEnd = std::partition_point(keepFirst, last, startsInOrAbove);
        if (keepFirst == keepEnd)
        {
            CutAllChildren(index, container);
            return;
        }
        for (auto slot = keepFirst; slot != keepEnd; ++slot)
        {
            if (slot->container < 0)
                continue;
            auto& child = static_cast<wxHtmlContainerCell&>(*slot->cell);
            const int childTop = top + child.GetPosY();
            if (childTop <= m_viewBottom && childTop + child.GetHeight() > m_viewTop)
                CutToBand(slot->container, child, childTop);
            else
                CutAllChildren(slot->container, child);
        }
        if (keepFirst == first && keepEnd == last)
            return;

        Cut cut{&container, first->cell, nullptr, nullptr};
        wxHtmlCell* head = keepFirst->cell;
        if (keepFirst->styleBefore != first->styleBefore)
            head = Replay(keepFirst->styleBefore, head);
        if (keepEnd != last)
        {
            cut.lastKept = (keepEnd - 1)->cell;
            cut.lastKeptNext = cut.lastKept->GetNext();
            cut.lastKept->SetNext(keepEnd->styleBefore != span.styleAtEnd ? Replay(span.styleAtEnd, nullptr)
                                                                          : nullptr);
        }
        ContainerAccess::FirstChild(container) = head;
        m_cuts.push_back(cut);
    }

    // A container that will only be passed over: it keeps none of its children. wxHtml would
    // still walk all of its cells through DrawInvisible, where only the last font and colours set
    // among them count.
    void CutAllChildren(int index, wxHtmlContainerCell& container)
    {
        const ContainerSpan& span = m_document.m_containers[index];
        if (span.count == 0)
            return;
        const ChildSlot& first = m_document.m_slots[span.firstSlot];
        m_cuts.push_back(Cut{&container, first.cell, nullptr, nullptr});
        ContainerAccess::FirstChild(container) =
            span.styleAtEnd != first.styleBefore ? Replay(span.styleAtEnd, nullptr) : nullptr;
    }

private:
    struct Cut
    {
        wxHtmlContainerCell* container;
        wxHtmlCell* firstChild;
        wxHtmlCell* lastKept;  // the kept child whose successor was replaced; nullptr: none
        wxHtmlCell* lastKeptNext;
    };

    wxHtmlCell* Replay(int style, wxHtmlCell* next)
    {
        m_replays.push_back(std::make_unique<StyleReplayCell>(m_document, style, next));
        return m_replays.back().get();
    }

    PagedDocument& m_document;
    const int m_viewTop;
    const int m_viewBottom;
    std::vector<Cut> m_cuts;
    std::vector<std::unique_ptr<StyleReplayCell>> m_replays;
};

// The containers that get a list of their children, and the room the lists take.
struct PagedDocument::ListedContainers
{
    std::unordered_set<const wxHtmlContainerCell*> containers;
    std::size_t children = 0;  // of all the listed containers together
    std::size_t cells = 0;     // below the root
};

// A container on the way down the walk in document order.
struct PagedDocument::WalkFrame
{
    wxHtmlCell* next;
    int slot;           // the next child's slot; -1: the container has no list
    int container;      // -1: the container has no list
    int top;            // in the body
    bool breaksInside;  // the page-break recursion reaches the children
    bool rows = false;  // a table whose children, its cells, go into bands
    int band = -1;      // the band of the table being listed; -1: none
    int bands = 0;      // of the table so far
    int firstBandTop = INT_MIN;
};

// The break entries of the bands being listed, innermost last; the lists are kept for the next
// bands, so that a table of many rows does not allocate one for each.
struct PagedDocument::BandLists
{
    std::vector<std::vector<BreakEntry>> lists;
    std::size_t open = 0;
};

PagedDocument::PagedDocument(wxHtmlContainerCell& root, std::size_t smallestListedSubtree)
    : m_root(root)
{
    const ListedContainers listed = ChooseListedContainers(root, smallestListedSubtree);
    // Grown by doubling, the lists would take twice their memory while they move. Room reserved
    // and never written takes no memory.
    m_slots.reserve(listed.children);
    m_containers.reserve(listed.containers.size());
    m_breakEntries.reserve(listed.cells + 1);
    m_bandEntries.reserve(listed.cells);
    ListCells(listed);
    BoundBreakEntries();
}

PagedDocument::ListedContainers PagedDocument::ChooseListedContainers(wxHtmlContainerCell& root,
                                                                      std::size_t smallestListedSubtree)
{
    // Lists for every container took about 45 bytes a cell, 1.2 KB a table row, at the memory
    // peak of a long report. Drawing walks a container without a list whole, which costs little
    // when few cells lie below it; a container with many below it, and so every container above
    // that one, gets a list.
    ListedContainers listed;
    listed.containers.insert(&root);
    struct Open
    {
        wxHtmlContainerCell* container;
        wxHtmlCell* next;
        std::size_t children;
        std::size_t cellsBelow;
    };
    std::vector<Open> open{Open{&root, root.GetFirstChild(), 0, 0}};
    while (!open.empty())
    {
        Open& top = open.back();
        if (!top.next)
        {
            const Open done = top;
            open.pop_back();
            if (done.container == &root || done.cellsBelow >= smallestListedSubtree)
            {
                listed.containers.insert(done.container);
                listed.children += done.children;
            }
            if (!open.empty())
                open.back().cellsBelow += done.cellsBelow;
            else
                listed.cells = done.cellsBelow;
            continue;
        }
        wxHtmlCell* const cell = top.next;
        top.next = cell->GetNext();
        ++top.children;
        ++top.cellsBelow;
        auto* const container = cell->IsTerminalCell() ? nullptr : dynamic_cast<wxHtmlContainerCell*>(cell);
        if (container)
            open.push_back(Open{container, container->GetFirstChild(), 0, 0});
    }
    return listed;
}

void PagedDocument::ListCells(const ListedContainers& listed)
{
    // One walk in document order. Containers that the page-break recursion enters are not asked
    // themselves (their AdjustPagebreak only passes the break on to their children); the others
    // are asked whole, as wxHtmlContainerCell::AdjustPagebreak does when they cannot be split.
    // The cells of a table's rows, and the tables inside them, are listed apart for each band;
    // the band stands in their place.
    std::vector<WalkFrame> stack;
    BandLists bandLists;
    const auto entries = [this, &bandLists]() -> std::vector<BreakEntry>& {
        return bandLists.open ? bandLists.lists[bandLists.open - 1] : m_breakEntries;
    };
    const bool rootBreaksInside = CellAccess::CanLiveOnPagebreak(m_root);
    if (!rootBreaksInside)
        m_breakEntries.push_back(BreakEntry{&m_root, 0, 0, 0, -1});
    OpenContainer(m_root, m_root.GetPosY(), rootBreaksInside, listed, stack);

    int style = -1;
    while (!stack.empty())
    {
        WalkFrame& frame = stack.back();
        if (!frame.next)
        {
            if (frame.container >= 0)
                m_containers[frame.container].styleAtEnd = style;
            if (frame.band >= 0)
                CloseBand(frame, bandLists);
            stack.pop_back();
            continue;
        }
        wxHtmlCell* const cell = frame.next;
        frame.next = cell->GetNext();
        const int slot = frame.slot >= 0 ? frame.slot++ : -1;
        if (slot >= 0)
            m_slots[slot].styleBefore = style;
        const int parentTop = frame.top;
        const bool breaksInside = frame.breaksInside;
        if (frame.rows)
            PlaceInBand(frame, parentTop + cell->GetPosY(), parentTop + cell->GetPosY() + cell->GetHeight(),
                        bandLists);

        auto* const container = cell->IsTerminalCell() ? nullptr : dynamic_cast<wxHtmlContainerCell*>(cell);
        if (container)
        {
            const bool canLive = CellAccess::CanLiveOnPagebreak(*container);
            if (breaksInside && !canLive)
                entries().push_back(BreakEntry{cell, parentTop, 0, 0, -1});
            const int index =
                OpenContainer(*container, parentTop + cell->GetPosY(), breaksInside && canLive, listed, stack);
            if (slot >= 0)
                m_slots[slot].container = index;
            if (breaksInside && canLive && IsHtmlTable(*container))
                stack.back().rows = true;
            continue;
        }

        if (AddStyle(*cell, style))
            style = int(m_styleCells.size()) - 1;
        else if (breaksInside)
            entries().push_back(BreakEntry{cell, parentTop, 0, 0, -1});
    }
}

void PagedDocument::PlaceInBand(WalkFrame& table, int cellTop, int cellBottom, BandLists& lists)
{
    // A table lists its cells row by row, so a cell that starts above the bottom of the band so
    // far is one of its rows or of a row joined to them.
    if (table.band >= 0)
    {
        RowBand& band = m_bands[table.band];
        if (cellTop < band.bottom)
        {
            band.bottom = std::max(band.bottom, cellBottom);
            return;
        }
        CloseBand(table, lists);
    }
    const int index = int(m_bands.size());
    m_bands.push_back(RowBand{cellTop, cellBottom, 0, 0, table.bands == 1 ? table.firstBandTop : INT_MIN});
    if (table.bands++ == 0)
        table.firstBandTop = cellTop;
    table.band = index;
    (lists.open ? lists.lists[lists.open - 1] : m_breakEntries).push_back(BreakEntry{nullptr, 0, 0, 0, index});
    if (lists.open == lists.lists.size())
        lists.lists.emplace_back();
    lists.lists[lists.open++].clear();
}

void PagedDocument::CloseBand(WalkFrame& table, BandLists& lists)
{
    std::vector<BreakEntry>& list = lists.lists[--lists.open];
    RowBand& band = m_bands[table.band];
    band.firstEntry = int(m_bandEntries.size());
    band.entryCount = int(list.size());
    m_bandEntries.insert(m_bandEntries.end(), list.begin(), list.end());
    table.band = -1;
}

int PagedDocument::OpenContainer(wxHtmlContainerCell& container, int top, bool breaksInside,
                                 const ListedContainers& listed, std::vector<WalkFrame>& stack)
{
    if (!listed.containers.count(&container))
    {
        stack.push_back(WalkFrame{container.GetFirstChild(), -1, -1, top, breaksInside});
        return -1;
    }
    const int index = int(m_containers.size());
    const int firstSlot = int(m_slots.size());
    int maxBottom = INT_MIN;
    for (wxHtmlCell* child = container.GetFirstChild(); child; child = child->GetNext())
    {
        maxBottom = std::max(maxBottom, child->GetPosY() + child->GetHeight());
        m_slots.push_back(ChildSlot{child, maxBottom, 0, -1, -1});
    }
    int minTop = INT_MAX;
    for (int slot = int(m_slots.size()) - 1; slot >= firstSlot; --slot)
    {
        minTop = std::min(minTop, m_slots[slot].cell->GetPosY());
        m_slots[slot].minTop = minTop;
    }
    m_containers.push_back(ContainerSpan{firstSlot, int(m_slots.size()) - firstSlot, -1});
    stack.push_back(WalkFrame{container.GetFirstChild(), firstSlot, index, top, breaksInside});
    return index;
}

bool PagedDocument::AddStyle(wxHtmlCell& cell, int previous)
{
    // Font and colour cells take no room, so their AdjustPagebreak never moves a break.
    if (!cell.IsFormattingCell())
        return false;
    StyleState state = previous >= 0 ? m_styles[previous] : StyleState{-1, -1, -1, -1};
    const int index = int(m_styleCells.size());
    if (dynamic_cast<wxHtmlFontCell*>(&cell))
    {
        state.font = index;
    }
    else if (auto* const colour = dynamic_cast<wxHtmlColourCell*>(&cell))
    {
        const unsigned flags = ColourAccess::Flags(*colour);
        if (flags & wxHTML_CLR_FOREGROUND)
            state.foreground = index;
        if (flags & wxHTML_CLR_BACKGROUND)
            state.background = index;
        if (flags & wxHTML_CLR_TRANSPARENT_BACKGROUND)
            state.transparentBackground = index;
    }
    else
    {
        return false;
    }
    m_styleCells.push_back(&cell);
    m_styles.push_back(state);
    return true;
}

int PagedDocument::EntryTop(const BreakEntry& entry) const
{
    return entry.cell ? entry.parentTop + entry.cell->GetPosY() : m_bands[entry.band].top;
}

int PagedDocument::EntryBottom(const BreakEntry& entry) const
{
    return entry.cell ? entry.parentTop + entry.cell->GetPosY() + entry.cell->GetHeight() : m_bands[entry.band].bottom;
}

void PagedDocument::BoundBreakEntries()
{
    BoundEntryList(m_breakEntries.begin(), m_breakEntries.end());
    for (const RowBand& band : m_bands)
    {
        const auto first = m_bandEntries.begin() + band.firstEntry;
        BoundEntryList(first, first + band.entryCount);
    }
}

void PagedDocument::BoundEntryList(std::vector<BreakEntry>::iterator first, std::vector<BreakEntry>::iterator last)
{
    int maxBottom = INT_MIN;
    for (auto entry = first; entry != last; ++entry)
    {
        maxBottom = std::max(maxBottom, EntryBottom(*entry));
        entry->maxBottom = maxBottom;
    }
    int minTop = INT_MAX;
    for (auto entry = last; entry != first;)
    {
        --entry;
        minTop = std::min(minTop, EntryTop(*entry));
        entry->minTop = minTop;
    }
}

PagedDocument::~PagedDocument() = default;

int PagedDocument::FindNextPageBreak(int pos, int pageHeight)
{
    if (pos != 0 && pos >= m_root.GetHeight())
        return wxNOT_FOUND;

    // wxHtml's cells move the break only upwards, and only when they lie across the page
    // above it: an entry that ends at or above pos, while the break is still pos + pageHeight, or
    // that starts at or below pos + pageHeight, cannot move it.
    const int target = pos + pageHeight;
    const auto endsAbove = [pos](const BreakEntry& entry) { return entry.maxBottom <= pos; };
    const auto startsAbove = [target](const BreakEntry& entry) { return entry.minTop < target; };
    const auto entries = m_breakEntries.begin();
    const auto end = m_breakEntries.end();
    if (pos < m_lastPos)
        m_firstEntry = std::partition_point(entries, end, endsAbove) - entries;
    if (target < m_lastTarget)
        m_endEntry = std::partition_point(entries, end, startsAbove) - entries;
    m_lastPos = pos;
    m_lastTarget = target;
    while (m_firstEntry < m_breakEntries.size() && endsAbove(m_breakEntries[m_firstEntry]))
        ++m_firstEntry;
    while (m_endEntry < m_breakEntries.size() && startsAbove(m_breakEntries[m_endEntry]))
        ++m_endEntry;

    // The recursion hands each cell the break in its parent's coordinates and takes it back so.
    int pageBreak = target;
    for (std::size_t i = m_firstEntry; i < m_endEntry; ++i)
        pageBreak = AdjustBreak(m_breakEntries[i], pageBreak, pos, pageHeight);
    // The renderer stops at such a break ("Bug in AdjustPagebreak()") and the rest of the report
    // would be lost.
    return pageBreak > pos ? pageBreak : target;
}

int PagedDocument::AdjustBreak(const BreakEntry& entry, int pageBreak, int pos, int pageHeight) const
{
    if (entry.cell)
    {
        int local = pageBreak - entry.parentTop;
        return entry.cell->AdjustPagebreak(&local, pageHeight) ? local + entry.parentTop : pageBreak;
    }
    const RowBand& band = m_bands[entry.band];
    if (band.top >= pageBreak || band.bottom <= pageBreak)
        return pageBreak;
    // A band that starts at or above pos, though it would fit, got there from a page that ended
    // inside it for a reason of its own: moving the break to its top would not move on.
    if (band.top > pos && band.bottom - band.top <= pageHeight)
    {
        // The first row goes along only from below as much of the page as it takes itself, so
        // that the page it leaves is not left empty.
        if (band.firstRowTop > pos && band.firstRowTop - pos >= band.top - band.firstRowTop &&
            band.bottom - band.firstRowTop <= pageHeight)
            return band.firstRowTop;
        return band.top;
    }
    return CutBand(band, pageBreak, pos, pageHeight);
}

int PagedDocument::CutBand(const RowBand& band, int pageBreak, int pos, int pageHeight) const
{
    // Each cell moves the break only up to a line of its own, which may lie across a line of a
    // cell asked before it; so they are asked again until none moves it.
    const auto first = m_bandEntries.begin() + band.firstEntry;
    const auto last = first + band.entryCount;
    const auto asked = std::partition_point(first, last, [pos](const BreakEntry& entry) { return entry.maxBottom <= pos; });
    int cut = pageBreak;
    for (;;)
    {
        const auto end = std::partition_point(asked, last, [cut](const BreakEntry& entry) { return entry.minTop < cut; });
        int next = cut;
        for (auto entry = asked; entry != end; ++entry)
            next = AdjustBreak(*entry, next, pos, pageHeight);
        if (next == cut)
            break;
        cut = next;
    }
    return cut > pos ? cut : pageBreak;
}

void PagedDocument::Render(wxDC& dc, int x, int y, int from, int to, int width)
{
    const int height = to - from;
    wxHtmlRenderingInfo info;
    wxDefaultHtmlRenderingStyle style;
    info.SetStyle(&style);
    dc.SetBrush(*wxWHITE_BRUSH);
    wxDCClipper clip(dc, x, y, width, height);
    BandCut cut(*this, y, y + height);
    cut.CutToBand(0, m_root, y - from + m_root.GetPosY());
    m_root.Draw(dc, x, y - from, y, y + height, info);
}
