#include "layout/page_links.h"

#include <algorithm>
#include <set>

#include <wx/html/htmlcell.h>

namespace {

class PageAnchorCell : public wxHtmlCell
{
public:
    explicit PageAnchorCell(const wxString& name) : m_name(name) {}

    const wxString& Name() const { return m_name; }

    const wxHtmlCell* Find(int condition, const void* param) const override
    {
        if (condition == wxHTML_COND_ISANCHOR && m_name == *static_cast<const wxString*>(param))
            return this;
        return wxHtmlCell::Find(condition, param);
    }

private:
    wxString m_name;
};

// The href of a cell's own link, empty for none; containers answer GetLink with the link of the
// child at a point, which is not theirs.
wxString OwnLinkTarget(const wxHtmlCell& cell)
{
    const wxHtmlLinkInfo* link = cell.wxHtmlCell::GetLink();
    return link ? link->GetHref() : wxString();
}

// Calls visit(cell, left, top) for every cell below root and root itself, with its place in
// root's coordinates, in document order; without recursion, as the nesting of cells is deep
// where the nesting of tags is.
template <typename Visit>
void WalkCells(const wxHtmlContainerCell& root, Visit&& visit)
{
    struct Frame
    {
        const wxHtmlCell* cell;
        int left, top;  // of the cell's parent
    };
    std::vector<Frame> stack{{&root, 0, 0}};
    while (!stack.empty())
    {
        const Frame frame = stack.back();
        stack.pop_back();
        const wxHtmlCell& cell = *frame.cell;
        if (cell.GetNext())
            stack.push_back({cell.GetNext(), frame.left, frame.top});
        const int left = frame.left + cell.GetPosX();
        const int top = frame.top + cell.GetPosY();
        visit(cell, left, top);
        if (cell.IsTerminalCell())
            continue;
        if (const wxHtmlCell* child = cell.GetFirstChild())
            stack.push_back({child, left, top});
    }
}

// Whether a word continues the area of the link before it: the same target, on the same line,
// to its right.
bool Continues(const wxRect& area, const wxString& target, const wxRect& previous, const wxString& previousTarget)
{
    return target == previousTarget && area.y == previous.y && area.height == previous.height &&
           area.x >= previous.GetRight();
}

wxRect Placed(const wxRect& area, const BandPlacement& placement)
{
    const auto x = [&](int value) { return int((placement.originX + value) * placement.scale); };
    const auto y = [&](int value) { return int((placement.originY + value - placement.from) * placement.scale); };
    const int left = x(area.x);
    const int top = y(area.y);
    return wxRect(left, top, std::max(1, x(area.x + area.width) - left), std::max(1, y(area.y + area.height) - top));
}

}  // namespace

wxHtmlCell* NewPageAnchorCell(const wxString& name)
{
    return new PageAnchorCell(name);
}

void PageLinks::Gather(const wxHtmlContainerCell& root)
{
    Clear();
    std::set<wxString> anchorNames;
    const auto noteAnchor = [&](const wxString& name, int left, int top) {
        // The first of several anchors of one name is the one a link leads to, as in a browser.
        if (!name.empty() && anchorNames.insert(name).second)
            m_anchors.push_back(Anchor{top, left, name});
    };
    WalkCells(root, [&](const wxHtmlCell& cell, int left, int top) {
        if (const auto* anchor = dynamic_cast<const PageAnchorCell*>(&cell))
        {
            // It stands on the line's baseline, as wxHtml's own anchor cell after it does; a view
            // that goes to it shows the whole line of the word that follows.
            int lineTop = top;
            const wxHtmlCell* next = cell.GetNext();
            for (int step = 0; next && step < 4 && next->GetHeight() == 0; ++step)
                next = next->GetNext();
            if (next)
                lineTop = std::min(lineTop, top - cell.GetPosY() + next->GetPosY());
            noteAnchor(anchor->Name(), left, lineTop);
            return;
        }
        // wxHtml keeps the id of a table cell and of a picture.
        noteAnchor(cell.GetId(), left, top);
        if (!cell.IsTerminalCell())
            return;
        const wxString target = OwnLinkTarget(cell);
        if (target.empty())
            return;
        const wxRect area(left, top, cell.GetWidth(), cell.GetHeight());
        if (!m_links.empty() && Continues(area, target, m_links.back().area, m_links.back().target))
        {
            wxRect& joined = m_links.back().area;
            joined.width = area.GetRight() + 1 - joined.x;
            return;
        }
        m_links.push_back(LinkSpan{top, area, target});
    });
    const auto byTop = [](const auto& a, const auto& b) { return a.top < b.top; };
    std::stable_sort(m_links.begin(), m_links.end(), byTop);
    std::stable_sort(m_anchors.begin(), m_anchors.end(), byTop);
}

void PageLinks::Clear()
{
    m_links.clear();
    m_anchors.clear();
}

void PageLinks::AddBand(const BandPlacement& placement, bool withAnchors, PageLinkMarks& marks) const
{
    const auto from = [&](const auto& spans) {
        return std::lower_bound(spans.begin(), spans.end(), placement.from,
                                [](const auto& span, int top) { return span.top < top; });
    };
    for (auto link = from(m_links); link != m_links.end() && link->top < placement.to; ++link)
        marks.links.push_back(PageLinkArea{Placed(link->area, placement), link->target});
    if (!withAnchors)
        return;
    for (auto anchor = from(m_anchors); anchor != m_anchors.end() && anchor->top < placement.to; ++anchor)
        marks.anchors.push_back(
            PageAnchorPlace{Placed(wxRect(anchor->left, anchor->top, 1, 1), placement).GetTopLeft(), anchor->name});
}

void AddAllLinks(const wxHtmlContainerCell& root, const BandPlacement& placement, PageLinkMarks& marks)
{
    PageLinks links;
    links.Gather(root);
    links.AddBand(placement, false, marks);
}
