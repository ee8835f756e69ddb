// Page breaks and page drawing of a laid-out HTML cell tree, in a time per page that does not grow
// with the length of the report.
#pragma once

#include <climits>
#include <cstddef>
#include <vector>

class wxDC;
class wxHtmlCell;
class wxHtmlContainerCell;

// The results of wxHtmlDCRenderer's FindNextPageBreak and Render for the same cells, but for the
// rows of tables: where wxHtml cuts every cell of a row at its own line, a row here moves to the
// next page whole, and one taller than a page is cut between lines of all its cells at once. The
// cells are taken to be wxHtml's kinds: containers break and draw as wxHtmlContainerCell does, a
// cell moves a break only when it lies across the page above the break, and off the page only font
// and colour cells change how the cells after them are drawn.
class PagedDocument
{
public:
    // root: the laid-out body (Layout already called); not owned, must outlive this object and
    // must not be laid out again meanwhile. A container with fewer cells below it than
    // smallestListedSubtree is drawn whole, as wxHtml draws it.
    explicit PagedDocument(wxHtmlContainerCell& root, std::size_t smallestListedSubtree = 64);
    ~PagedDocument();

    PagedDocument(const PagedDocument&) = delete;
    PagedDocument& operator=(const PagedDocument&) = delete;

    // The break after the page that starts at pos, as the renderer's with pageHeight (> 0) finds
    // it; wxNOT_FOUND when pos != 0 and pos >= the body's height. Where the renderer would give up
    // on a break <= pos, the result is pos + pageHeight. Fastest with pos increasing.
    // A band of table rows whose cells overlap (rows joined by a rowspan) that lies across the
    // break and fits in pageHeight below pos ends the page above itself, and so does a table's
    // first row that would be left alone at the foot of the page with the next band of its table
    // moved on; a band that does not fit is cut where no line of any of its cells lies across the
    // break (its cells asked again until none moves it, only up), or, when there is no such place
    // below pos, at the break as it came to the band.
    int FindNextPageBreak(int pos, int pageHeight);

    // Draws the band [from, to) of the body at (x, y) on dc, clipped to width x (to - from), as
    // the renderer's Render(x, y, from, to) does for that width (to == INT_MAX is no special
    // case here); the cells are cut for the drawing and left as they were.
    void Render(wxDC& dc, int x, int y, int from, int to, int width);

private:
    class BandCut;
    class StyleReplayCell;
    struct ListedContainers;
    struct WalkFrame;
    struct BandLists;

    // A cell that the renderer's page-break recursion asks, in the order it asks them, or a band
    // of table rows in the place of the cells in its rows.
    struct BreakEntry
    {
        wxHtmlCell* cell;  // nullptr for a band
        int parentTop;     // the top of the cell's parent in the body
        int maxBottom;     // the largest bottom of this entry and those before it in its list, in the body
        int minTop;        // the smallest top of this entry and those after it in its list, in the body
        int band;          // index into m_bands; -1 for a cell
    };

    // Consecutive rows of a table whose cells overlap; every cell of the table is in one band.
    struct RowBand
    {
        int top, bottom;  // in the body
        // The break entries of its cells, a list of their own in m_bandEntries.
        int firstEntry, entryCount;
        int firstRowTop;  // of the table's first band when this is the second one; INT_MIN otherwise
    };

    // One child of a container; the children of each container are consecutive.
    struct ChildSlot
    {
        wxHtmlCell* cell;
        int maxBottom;    // the largest bottom of this child and those before it, in the container
        int minTop;       // the smallest top of this child and those after it, in the container
        int styleBefore;  // index into m_styles: the state just before the child; -1: none yet
        int container;    // index into m_containers when the child is a container with a list; -1 otherwise
    };

    struct ContainerSpan
    {
        int firstSlot;
        int count;
        int styleAtEnd;  // the state after the container's last descendant
    };

    // The last font, text colour, background and transparent background cells before a point of
    // the tree, as indexes into m_styleCells (-1: none). The two backgrounds are kept apart since
    // only a solid one sets the DC's background brush.
    struct StyleState
    {
        int font;
        int foreground;
        int background;
        int transparentBackground;
    };

    // The root and every container with at least smallestListedSubtree cells below it.
    static ListedContainers ChooseListedContainers(wxHtmlContainerCell& root, std::size_t smallestListedSubtree);
    // The break entries, the child lists of the listed containers and the styles between them.
    void ListCells(const ListedContainers& listed);
    // The maxBottom and minTop of every break entry.
    void BoundBreakEntries();
    void BoundEntryList(std::vector<BreakEntry>::iterator first, std::vector<BreakEntry>::iterator last);
    // The cell of a table that the break recursion reaches goes into the band it overlaps, or
    // starts the next band.
    void PlaceInBand(WalkFrame& table, int cellTop, int cellBottom, BandLists& lists);
    void CloseBand(WalkFrame& table, BandLists& lists);
    int EntryTop(const BreakEntry& entry) const;
    int EntryBottom(const BreakEntry& entry) const;
    // The break after entry has been asked, for the page that starts at pos.
    int AdjustBreak(const BreakEntry& entry, int pageBreak, int pos, int pageHeight) const;
    int CutBand(const RowBand& band, int pageBreak, int pos, int pageHeight) const;
    // Lists the children of a listed container; returns its index, or -1 when it gets no list.
    int OpenContainer(wxHtmlContainerCell& container, int top, bool breaksInside, const ListedContainers& listed,
                      std::vector<WalkFrame>& stack);
    // False for a cell that is no font or colour cell.
    bool AddStyle(wxHtmlCell& cell, int previous);

    wxHtmlContainerCell& m_root;
    std::vector<BreakEntry> m_breakEntries;  // those the page-break recursion asks outside the bands
    std::vector<RowBand> m_bands;
    std::vector<BreakEntry> m_bandEntries;
    std::vector<ChildSlot> m_slots;
    std::vector<ContainerSpan> m_containers;  // [0] is the root
    std::vector<wxHtmlCell*> m_styleCells;    // font and colour cells, in document order
    std::vector<StyleState> m_styles;         // [i]: the state right after m_styleCells[i]

    // The entries that can move the break of the last call lie in [m_firstEntry, m_endEntry).
    std::size_t m_firstEntry = 0;
    std::size_t m_endEntry = 0;
    int m_lastPos = INT_MIN;
    int m_lastTarget = INT_MIN;
};
