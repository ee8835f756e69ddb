// A report laid out into pages: its body cut between the page header and footer, drawn on any DC.
#pragma once

#include "layout/page_breaks.h"
#include "layout/page_links.h"

#include <functional>
#include <memory>

#include <wx/string.h>

class PageHtmlParser;
class PageImages;
class PagedDocument;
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
    // True when the body is wider than the page and not fitted to it: its right is cut off.
    bool WiderThanPage() const;
    // The body cut into pages between the header and footer, measured with the page count.
    void Paginate();

    // No pages; Clear also drops the body.
    void ClearPages();
    void Clear();

    // Pages are counted from 1.
    int PageCount() const { return m_breaks.PageCount(); }
    bool HasPage(int page) const { return m_breaks.HasPage(page); }
    // The words of the page's share of the body (HasPage), those whose tops stand on it, in the
    // order of the document and a blank after each: what two layouts of a report compare by.
    wxString PageText(int page) const;
    // Draws the page (HasPage) on dc, whose page is at scale: the DC of SetPage, or another one
    // that draws what was laid out there. links, when given, receives the
    // page's links (in the body, its repeated first rows, the header and the footer) and the
    // body's anchors, in dc's device pixels; the body's are gathered at the first such page.
    void RenderPage(wxDC& dc, const PageScale& scale, int page, PageLinkMarks* links = nullptr);

private:
    // Of the page less its margins, in device pixels.
    int AreaHeight() const;
    // In the body's own pixels, which are smaller than the page's when the body is fitted.
    int BodyHeight() const;
    void LayOutAtWidth(int pageWidth);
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
};
