// A report laid out into pages: its body cut between the page header and footer, drawn on any DC.
#pragma once

#include "layout/page_breaks.h"
#include "layout/page_links.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <wx/string.h>

class PageHtmlParser;
class PageImages;
class PagedDocument;
class ReportBands;
struct ColumnExtents;
class wxDC;
class wxHtmlContainerCell;
class wxHtmlDCRenderer;

// What every page of a report carries besides its share of the body; lengths in millimetres.
struct PageFrame
{
    wxString header;  // HTML with @PAGENUM@ and @PAGESCNT@; empty for none
    wxString footer;
    float marginTop = 25;
    float marginBottom = 25;
    float marginLeft = 25;
    float marginRight = 25;
    float gap = 5;  // between the header and the body, and between the body and the footer
    bool fitToWidth = false;      // a body wider than the page is drawn smaller instead of cut off
    bool repeatCaptions = false;  // a table going on over a page break shows its first row again
};

// A page template with "@PAGENUM@" and "@PAGESCNT@" replaced wherever they stand.
wxString ExpandPagePlaceholders(const wxString& pageTemplate, int page, int pageCount);

// The page on the DC that lays it out or draws it: its size, and the scales of HTML's pixel
// lengths and font sizes on it.
struct PageScale
{
    int mmWidth, mmHeight;
    float pixelsPerMmX, pixelsPerMmY;
    double pixelScale, fontScale;
    int pageHeight;  // in device pixels
};

class ReportPages
{
public:
    // images gives the pictures of the body, the header and the footer.
    ReportPages(const PageFrame& frame, std::shared_ptr<PageImages> images);
    ~ReportPages();

    ReportPages(const ReportPages&) = delete;
    ReportPages& operator=(const ReportPages&) = delete;

    // A layout is SetPage, LayOutBody and Paginate, in this order. SetPage: the page of dc, on
    // which the body, the header and the footer are parsed and measured; dc must outlive the
    // pages.
    void SetPage(wxDC& dc, const PageScale& scale);
    // The body parsed on dc and laid out to the page's width, or to the width it needs when fitted;
    // document is emptied once the parser holds its copy, and dcKeepsWords is as for ParseBody.
    // progress, when given, is told the percent of the work done. std::bad_alloc goes through,
    // and Clear then drops what was made.
    void LayOutBody(wxDC& dc, wxString& document, bool dcKeepsWords, const std::function<void(int)>& progress);
    // As LayOutBody for the report of bands, whose long block tables are laid out a band of rows
    // at a time: the columns of each are measured over all its rows first, and from then on only
    // the band that a page needs is held. Pagination and each page lay out the bands they need on
    // dc again. A report where a long table stands in another one is laid out whole.
    void LayOutBands(wxDC& dc, std::shared_ptr<const ReportBands> bands, bool dcKeepsWords,
                     const std::function<void(int)>& progress);
    // As LayOutBands and Paginate together, for a preview that shows pages while the rest are
    // still to come: the columns are measured over the first band of rows only, and the pages of
    // that band cut. CountMorePages goes on from there.
    // A report laid out whole instead is laid out as by LayOutBody, progress told of it.
    void BeginBands(wxDC& dc, std::shared_ptr<const ReportBands> bands, bool dcKeepsWords,
                    const std::function<void(int)>& progress);
    // Measures the rest of the rows and cuts the pages on, a band at a time, until the time is up
    // or every page is cut; true while pages are still to come. pagesChanged tells that pages cut
    // before were cut again, as the rows further down had wider columns than the first band or
    // the page count changed the header's height; the pages up to shownPage are then there again.
    bool CountMorePages(std::chrono::steady_clock::time_point until, int shownPage, bool& pagesChanged);
    // True from BeginBands until CountMorePages has cut the last page.
    bool CountingPages() const { return m_counting; }
    // True while the body is laid out a band at a time.
    bool Banded() const { return m_bands != nullptr; }
    // True when the body is wider than the page and not fitted to it: its right is cut off.
    bool WiderThanPage() const;
    // The body cut into pages between the header and footer, measured with the page count.
    // progress, when given, is told the percent of a banded body's rows paginated.
    void Paginate(const std::function<void(int)>& progress = {});

    // No pages; Clear also drops the body.
    void ClearPages();
    void Clear();

    // Pages are counted from 1.
    int PageCount() const { return m_bands ? int(m_bandPages.size()) : m_breaks.PageCount(); }
    bool HasPage(int page) const { return page > 0 && page <= PageCount(); }
    // The words of the page's share of the body (HasPage), those whose tops stand on it, in the
    // order of the document and a blank after each: what two layouts of a report compare by.
    wxString PageText(int page);
    // Draws the page (HasPage) on dc, whose page is at scale: the DC of SetPage, or another one
    // that draws what was laid out there. links, when given, receives the
    // page's links (in the body, its repeated first rows, the header and the footer) and the
    // body's anchors, in dc's device pixels; the body's are gathered at the first such page.
    void RenderPage(wxDC& dc, const PageScale& scale, int page, PageLinkMarks* links = nullptr);

private:
    // Rows of the long tables, counted one table after the other: those from first on, count of
    // them, and what the band of them adds to the band's own pixels to stand where the whole
    // body has them.
    struct BandWindow
    {
        std::size_t first, count;
        int shift;
    };
    // A page of a body laid out in bands: its band, and the page in that band's pixels.
    struct BandPage
    {
        std::size_t window;
        int top, bottom;
        std::vector<TableSpan> captions;
    };

    // Where the pagination of the bands stands: the band to lay out next, from its first row, and
    // where the page to come starts and where that row's top stands in the whole body.
    struct PaginationCursor
    {
        std::size_t first, count;
        int pageTop, firstRowTop;
        bool done;
    };

    // What LayOutBands and BeginBands share: false when the report is laid out whole instead.
    bool SetUpBands(wxDC& dc, std::shared_ptr<const ReportBands> bands, bool dcKeepsWords,
                    const std::function<void(int)>& progress);
    // Adds the columns of the band of m_measuringBands to extents.
    void MeasureBand(std::size_t band, std::vector<ColumnExtents>& extents);
    void StartPagination();
    // Cuts the pages of the band at the cursor and moves it on; true once the last page is cut.
    bool PaginateNextBand(int bodyHeight);
    // Makes m_body the band of rows [first, first + count), laid out at m_layoutWidth unless
    // atPageWidth; false when a long table was not found in it as the scan found it.
    bool LayOutBand(std::size_t first, std::size_t count, bool atPageWidth);
    void GatherColumnExtents(const std::function<void(int)>& progress);
    // The body's band made the one of the window; nothing when it is already.
    void ShowWindow(std::size_t window);
    void PaginateBands(int bodyHeight, const std::function<void(int)>& progress);
    // The top of the row (first <= row < first + count of the band laid out) in the band.
    int BandRowTop(std::size_t row) const;
    // The long table that row belongs to, and its place in that table.
    std::pair<std::size_t, std::size_t> TableRow(std::size_t row) const;
    // Draws the body's share of the page: the first rows of the tables it goes on in, then the
    // band [top, bottom).
    void RenderBody(wxDC& dc, int x, int y, int top, int bottom, const PageCaptions& captions, PageLinkMarks* links,
                    PageLinkMarks& logical);

    // Of the page less its margins, in device pixels.
    int AreaHeight() const;
    // In the body's own pixels, which are smaller than the page's when the body is fitted.
    int BodyHeight() const;
    // Returns the width the body was last laid out at.
    int LayOutAtWidth(int pageWidth);
    // The page template with its placeholders filled in, as the renderer's cells.
    void SetFrameText(const wxString& pageTemplate, int page, int pageCount);
    int MeasureHeight(const wxString& pageTemplate, int pageCount);
    void AddFrameLinks(int left, int top, PageLinkMarks& links) const;

    PageFrame m_frame;
    std::shared_ptr<PageImages> m_images;
    // The header and footer are parsed here and laid out and drawn by the renderer.
    std::unique_ptr<PageHtmlParser> m_frameParser;
    std::unique_ptr<wxHtmlContainerCell> m_frameCells;
    std::unique_ptr<wxHtmlDCRenderer> m_frameRenderer;
    std::unique_ptr<wxHtmlContainerCell> m_body;
    std::unique_ptr<PagedDocument> m_pagedBody;
    PageBreaks m_breaks;
    PageLinks m_links;
    bool m_linksGathered = false;
    PageScale m_layoutScale{};  // of the page the body is laid out on
    wxDC* m_layoutDc = nullptr;
    int m_headerHeight = 0;
    int m_footerHeight = 0;
    int m_areaWidth = 0;     // of the page less its margins, in device pixels
    int m_layoutWidth = 0;   // of the body as laid out, in body pixels
    double m_bodyScale = 1;  // body pixels to device pixels: below 1 when fitted to the width

    std::shared_ptr<const ReportBands> m_bands;
    bool m_dcKeepsWords = false;
    std::vector<std::size_t> m_tableFirstRows;  // of each long table, counted as BandWindow does
    std::vector<ColumnExtents> m_extents;       // of each long table
    std::size_t m_rowPeriod = 1;                // a band starts at a row of a table that is a multiple of it
    std::vector<BandWindow> m_windows;
    std::vector<BandPage> m_bandPages;
    std::size_t m_shownWindow = SIZE_MAX;  // of the band laid out, when it is one of m_windows
    std::size_t m_bandFirst = 0, m_bandCount = 0;
    std::vector<wxHtmlContainerCell*> m_bandTables;  // the long tables in the band laid out
    std::vector<int> m_bandRowTops;
    std::size_t m_bandAsked = 0;  // the count of rows LayOutBand was asked for
    int m_bandWidth = -1;         // the band laid out is at this width, once laid out whole
    std::vector<std::pair<std::size_t, std::size_t>> m_measuringBands;  // (table, first row) of each band
    PaginationCursor m_cursor{};
    // Of pages counted a step at a time: the columns measured so far, over the first bands.
    std::vector<ColumnExtents> m_measured;
    std::size_t m_bandsMeasured = 0;
    bool m_counting = false;
};
