// The links of a laid-out report and the anchors they may lead to, gathered once after its layout
// and looked up for each page by the band of the body the page shows.
#pragma once

#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxHtmlCell;
class wxHtmlContainerCell;

// A new zero-size cell for the place of an <a name="..."> or <a id="...">, which PageLinks finds:
// wxHtml's own anchor cell keeps its name to itself. It answers wxHtml's anchor search as that
// one does.
wxHtmlCell* NewPageAnchorCell(const wxString& name);

// One link or anchor of the page, in the DC's pixels.
struct PageLinkArea
{
    wxRect area;
    // As the href stands (a "#name" leads inside the report).
    wxString target;
};
struct PageAnchorPlace
{
    wxPoint at;
    wxString name;
};
struct PageLinkMarks
{
    std::vector<PageLinkArea> links;
    std::vector<PageAnchorPlace> anchors;
};

// Where a band of cells is drawn: a cell at (x, y) in the cells' own pixels goes to
// ((originX + x) * scale, (originY + y - from) * scale) in the DC's logical pixels.
struct BandPlacement
{
    int from, to;
    int originX, originY;
    double scale;
};

class PageLinks
{
public:
    // Every word of a link and every anchor of root (laid out), by their tops. Cheap to keep:
    // two words of the same link side by side on one line make one area.
    void Gather(const wxHtmlContainerCell& root);
    void Clear();

    bool Empty() const { return m_links.empty() && m_anchors.empty(); }

    // The areas of the links whose tops lie in the band [placement.from, placement.to), and the
    // anchors there too when withAnchors, added to marks in logical pixels of the DC.
    void AddBand(const BandPlacement& placement, bool withAnchors, PageLinkMarks& marks) const;

private:
    struct LinkSpan
    {
        int top;
        wxRect area;  // in the cells' pixels
        wxString target;
    };
    struct Anchor
    {
        int top;
        int left;
        wxString name;
    };
    std::vector<LinkSpan> m_links;
    std::vector<Anchor> m_anchors;
};

// The links and anchors of a small cell tree, such as a page header, placed as for AddBand, for
// trees that are made again on every page.
void AddAllLinks(const wxHtmlContainerCell& root, const BandPlacement& placement, PageLinkMarks& marks);
