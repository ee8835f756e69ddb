#include "layout/report_pages.h"

#include "layout/body_parser.h"
#include "layout/page_images.h"
#include "layout/paged_document.h"

#include <algorithm>
#include <climits>
#include <vector>

#include <wx/html/htmlcell.h>
#include <wx/dc.h>
#include <wx/html/htmprint.h>

namespace {

// The shares of the progress: parsing is most of the work, the layout and the page index the rest.
constexpr int kParsedPercent = 85;
constexpr int kLaidOutPercent = 95;

void ToDevicePixels(const wxDC& dc, const PageLinkMarks& logical, PageLinkMarks& device)
{
    const auto point = [&dc](int x, int y) { return wxPoint(dc.LogicalToDeviceX(x), dc.LogicalToDeviceY(y)); };
    for (const PageLinkArea& link : logical.links)
        device.links.push_back(PageLinkArea{
            wxRect(point(link.area.x, link.area.y), point(link.area.x + link.area.width, link.area.y + link.area.height)),
            link.target});
    for (const PageAnchorPlace& anchor : logical.anchors)
        device.anchors.push_back(PageAnchorPlace{point(anchor.at.x, anchor.at.y), anchor.name});
}

}  // namespace

wxString ExpandPagePlaceholders(const wxString& pageTemplate, int page, int pageCount)
{
    wxString text = pageTemplate;
    text.Replace("@PAGENUM@", wxString::Format("%d", page));
    text.Replace("@PAGESCNT@", wxString::Format("%d", pageCount));
    return text;
}

ReportPages::ReportPages(const PageFrame& frame, std::shared_ptr<PageImages> images)
    : m_frame(frame), m_images(std::move(images)), m_frameParser(std::make_unique<PageHtmlParser>(m_images)),
      m_frameRenderer(std::make_unique<wxHtmlDCRenderer>())
{
}

ReportPages::~ReportPages() = default;

void ReportPages::SetPage(wxDC& dc, const PageScale& scale)
{
    m_layoutScale = scale;
    m_layoutDc = &dc;
    m_areaWidth = std::max(1, int(scale.pixelsPerMmX * (scale.mmWidth - m_frame.marginLeft - m_frame.marginRight)));
    m_frameRenderer->SetDC(&dc, scale.pixelScale, scale.fontScale);
    m_frameRenderer->SetSize(m_areaWidth, AreaHeight());
    m_frameParser->SetDC(&dc, scale.pixelScale, scale.fontScale);
    m_frameParser->SetFonts(wxString(), wxString(), kPageFontSizes);
}

void ReportPages::LayOutBody(wxDC& dc, wxString& document, bool dcKeepsWords,
                             const std::function<void(int)>& progress)
{
    std::function<void(double)> parsed;
    if (progress)
        parsed = [&progress](double share) { progress(int(share * kParsedPercent)); };
    ParsedBody body = ParseBody(dc, m_layoutScale.pixelScale, m_layoutScale.fontScale, dcKeepsWords, m_images,
                                document, parsed);
    m_body = std::move(body.cells);
    std::vector<std::string> frameSheets = std::move(body.styleSheets);
    for (const wxString* pageTemplate : {&m_frame.header, &m_frame.footer})
    {
        for (std::string& sheet : GatherStyleSheets(*pageTemplate))
            frameSheets.push_back(std::move(sheet));
    }
    m_frameParser->SetStyleSheets(frameSheets);
    if (progress)
        progress(kParsedPercent);
    m_body->SetIndent(0, wxHTML_INDENT_ALL, wxHTML_UNITS_PIXELS);
    LayOutAtWidth(m_areaWidth);
    if (progress)
        progress(kLaidOutPercent);
    m_pagedBody = std::make_unique<PagedDocument>(*m_body);
    m_links.Clear();
    m_linksGathered = false;
    m_breaks.FindTables(m_frame.repeatCaptions ? body.captionedTables : std::vector<wxHtmlContainerCell*>());
}

void ReportPages::LayOutAtWidth(int pageWidth)
{
    m_body->Layout(pageWidth);
    m_layoutWidth = pageWidth;
    m_bodyScale = 1;
    if (!m_frame.fitToWidth || m_body->GetWidth() <= pageWidth)
        return;
    // Laid out again at the width it needs, so that its text fills that width as a whole; a table
    // given a share of the width grows with it, hence a few rounds.
    for (int round = 0; round < 4 && m_body->GetWidth() > m_layoutWidth; ++round)
    {
        m_layoutWidth = m_body->GetWidth();
        m_body->Layout(m_layoutWidth);
    }
    m_layoutWidth = std::max(m_layoutWidth, m_body->GetWidth());
    m_bodyScale = double(pageWidth) / m_layoutWidth;
}

bool ReportPages::WiderThanPage() const
{
    return m_body->GetWidth() > m_areaWidth && !m_frame.fitToWidth;
}

void ReportPages::Paginate()
{
    // The header and footer are measured with the real page count, which is known only after
    // pagination: a count with more digits can wrap a line and change the page area.
    m_headerHeight = MeasureHeight(m_frame.header, 1);
    m_footerHeight = MeasureHeight(m_frame.footer, 1);
    m_breaks.Paginate(*m_pagedBody, BodyHeight());
    const int pageCount = m_breaks.PageCount();
    const int headerHeight = MeasureHeight(m_frame.header, pageCount);
    const int footerHeight = MeasureHeight(m_frame.footer, pageCount);
    if (headerHeight != m_headerHeight || footerHeight != m_footerHeight)
    {
        m_headerHeight = headerHeight;
        m_footerHeight = footerHeight;
        m_breaks.Paginate(*m_pagedBody, BodyHeight());
    }
}

int ReportPages::AreaHeight() const
{
    return std::max(1, int(m_layoutScale.pixelsPerMmY *
                           (m_layoutScale.mmHeight - m_frame.marginTop - m_frame.marginBottom)));
}

int ReportPages::BodyHeight() const
{
    const int areaHeight = AreaHeight();
    int height = areaHeight;
    if (m_headerHeight)
        height -= int(m_headerHeight + m_frame.gap * m_layoutScale.pixelsPerMmY);
    if (m_footerHeight)
        height -= int(m_footerHeight + m_frame.gap * m_layoutScale.pixelsPerMmY);
    // A header and footer that fill the page would leave pages of a few pixels each.
    return std::max(1, int(std::max(height, areaHeight / 4) / m_bodyScale));
}

void ReportPages::ClearPages()
{
    m_breaks.ClearPages();
}

void ReportPages::Clear()
{
    m_pagedBody.reset();
    m_body.reset();
    m_breaks.Clear();
    m_links.Clear();
    m_linksGathered = false;
}

void ReportPages::SetFrameText(const wxString& pageTemplate, int page, int pageCount)
{
    std::unique_ptr<wxHtmlContainerCell> cells(
        static_cast<wxHtmlContainerCell*>(m_frameParser->Parse(ExpandPagePlaceholders(pageTemplate, page, pageCount))));
    // The renderer lays them out without taking them; the cells it had go only after that.
    m_frameRenderer->SetHtmlCell(*cells);
    m_frameCells = std::move(cells);
}

int ReportPages::MeasureHeight(const wxString& pageTemplate, int pageCount)
{
    if (pageTemplate.empty())
        return 0;
    SetFrameText(pageTemplate, 1, pageCount);
    return m_frameRenderer->GetTotalHeight();
}

wxString ReportPages::PageText(int page) const
{
    const int top = m_breaks.PageTop(page);
    const int bottom = m_breaks.PageBottom(page);
    wxString text;
    struct Open
    {
        const wxHtmlCell* cell;
        int top;  // of the cell's parent in the body
    };
    std::vector<Open> open{{m_body->GetFirstChild(), m_body->GetPosY()}};
    while (!open.empty())
    {
        Open& at = open.back();
        const wxHtmlCell* const cell = at.cell;
        if (!cell)
        {
            open.pop_back();
            continue;
        }
        at.cell = cell->GetNext();
        const int cellTop = at.top + cell->GetPosY();
        if (cellTop >= bottom || cellTop + cell->GetHeight() <= top)
            continue;
        if (cell->GetFirstChild())
            open.push_back(Open{cell->GetFirstChild(), cellTop});
        else if (cellTop >= top && cell->IsTerminalCell())
            text += cell->ConvertToText(nullptr) + ' ';
    }
    return text;
}

void ReportPages::AddFrameLinks(int left, int top, PageLinkMarks& links) const
{
    AddAllLinks(*m_frameCells, BandPlacement{0, INT_MAX, left, top, 1}, links);
}

void ReportPages::RenderPage(wxDC& dc, const PageScale& scale, int page, PageLinkMarks* links)
{
    if (links && !m_linksGathered)
    {
        m_links.Gather(*m_body);
        m_linksGathered = true;
    }
    PageLinkMarks logical;
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const int left = int(scale.pixelsPerMmX * m_frame.marginLeft);
    const int bodyTop = int(scale.pixelsPerMmY * (m_frame.marginTop + (m_headerHeight == 0 ? 0 : m_frame.gap))) +
                        m_headerHeight;
    {
        double userScaleX = 1, userScaleY = 1;
        dc.GetUserScale(&userScaleX, &userScaleY);
        dc.SetUserScale(userScaleX * m_bodyScale, userScaleY * m_bodyScale);
        const int x = int(left / m_bodyScale);
        int y = int(bodyTop / m_bodyScale);
        for (const TableSpan* table : m_breaks.Captions(page))
        {
            const int height = table->captionBottom - table->top;
            wxDCClipper tableOnly(dc, x + table->left, y, table->width, height);
            m_pagedBody->Render(dc, x, y, table->top, table->captionBottom, m_layoutWidth);
            if (links)
                m_links.AddBand(BandPlacement{table->top, table->captionBottom, x, y, m_bodyScale}, false, logical);
            y += height;
        }
        m_pagedBody->Render(dc, x, y, m_breaks.PageTop(page), m_breaks.PageBottom(page), m_layoutWidth);
        if (links)
            m_links.AddBand(BandPlacement{m_breaks.PageTop(page), m_breaks.PageBottom(page), x, y, m_bodyScale}, true,
                            logical);
        dc.SetUserScale(userScaleX, userScaleY);
    }

    // The header and footer are parsed on the DC the body was laid out on, so that their lines
    // break where they broke when they were measured, and drawn on dc.
    const int pageCount = m_breaks.PageCount();
    m_frameParser->SetDC(m_layoutDc, m_layoutScale.pixelScale, m_layoutScale.fontScale);
    m_frameRenderer->SetDC(&dc, scale.pixelScale, scale.fontScale);
    if (!m_frame.header.empty())
    {
        SetFrameText(m_frame.header, page, pageCount);
        const int top = int(scale.pixelsPerMmY * m_frame.marginTop);
        m_frameRenderer->Render(left, top);
        if (links)
            AddFrameLinks(left, top, logical);
    }
    if (!m_frame.footer.empty())
    {
        SetFrameText(m_frame.footer, page, pageCount);
        const int top = int(scale.pageHeight - scale.pixelsPerMmY * m_frame.marginBottom - m_footerHeight);
        m_frameRenderer->Render(left, top);
        if (links)
            AddFrameLinks(left, top, logical);
    }
    if (links)
        ToDevicePixels(dc, logical, *links);
}
