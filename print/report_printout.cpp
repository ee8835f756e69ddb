#include "print/report_printout.h"

#include "layout/body_parser.h"
#include "layout/layout_memory.h"
#include "layout/page_images.h"
#include "layout/paged_document.h"
#include "print/layout_warnings.h"
#include "print/pdf_dc.h"
#include "print/print_progress.h"
#include "settings/log_file.h"

#include <algorithm>
#include <climits>
#include <new>
#include <string>

#include <wx/app.h>
#include <wx/utils.h>
#include <wx/html/htmlcell.h>

namespace {

// Pixel lengths in HTML are screen pixels of 96 per inch, scaled to the printer's resolution.
constexpr double kScreenDpi = 96.0;

// Parsing is most of the layout's work, the layout and the page index the rest.
constexpr int kParsedPercent = 85;
constexpr int kLaidOutPercent = 95;

}  // namespace

wxString ExpandPagePlaceholders(const wxString& pageTemplate, int page, int pageCount)
{
    wxString text = pageTemplate;
    text.Replace("@PAGENUM@", wxString::Format("%d", page));
    text.Replace("@PAGESCNT@", wxString::Format("%d", pageCount));
    return text;
}

ReportPrintout::ReportPrintout(const wxString& title, const wxString& documentName, const PageFrame& frame,
                               std::function<wxString()> loadDocument, std::shared_ptr<PageImages> images,
                               std::function<void()> cancelJob, std::function<void(int)> pagesCounted)
    : wxPrintout(title), m_documentName(documentName), m_frame(frame), m_loadDocument(std::move(loadDocument)),
      m_images(std::move(images)), m_cancelJob(std::move(cancelJob)), m_pagesCounted(std::move(pagesCounted)),
      m_frameParser(std::make_unique<PageHtmlParser>(m_images))
{
}

ReportPrintout::~ReportPrintout()
{
    if (m_progress)
        m_progress->Destroy();
}

ReportPrintout::Scale ReportPrintout::PrepareDc(wxDC& dc)
{
    int pageWidth = 0, pageHeight = 0, mmWidth = 0, mmHeight = 0;
    GetPageSizePixels(&pageWidth, &pageHeight);
    GetPageSizeMM(&mmWidth, &mmHeight);
    int ppiX = 0, ppiPrinterY = 0, ppiScreenY = 0;
    GetPPIPrinter(&ppiX, &ppiPrinterY);
    GetPPIScreen(&ppiX, &ppiScreenY);
    int dcWidth = 0, dcHeight = 0;
    dc.GetSize(&dcWidth, &dcHeight);
    pageWidth = std::max(pageWidth, 1);
    pageHeight = std::max(pageHeight, 1);
    dc.SetUserScale(double(dcWidth) / pageWidth, double(dcHeight) / pageHeight);
    Scale scale;
    scale.mmWidth = mmWidth;
    scale.mmHeight = mmHeight;
    scale.pixelsPerMmX = float(pageWidth) / std::max(mmWidth, 1);
    scale.pixelsPerMmY = float(pageHeight) / std::max(mmHeight, 1);
    scale.pixelScale = ppiPrinterY / kScreenDpi;
    scale.fontScale = double(ppiPrinterY) / std::max(ppiScreenY, 1);
    scale.pageHeight = pageHeight;
    return scale;
}

void ReportPrintout::SetFrameText(const wxString& pageTemplate, int page, int pageCount)
{
    std::unique_ptr<wxHtmlContainerCell> cells(
        static_cast<wxHtmlContainerCell*>(m_frameParser->Parse(ExpandPagePlaceholders(pageTemplate, page, pageCount))));
    // The renderer lays them out without taking them; the cells it had go only after that.
    m_frameRenderer.SetHtmlCell(*cells);
    m_frameCells = std::move(cells);
}

int ReportPrintout::MeasureHeight(const wxString& pageTemplate, int pageCount)
{
    if (pageTemplate.empty())
        return 0;
    SetFrameText(pageTemplate, 1, pageCount);
    return m_frameRenderer.GetTotalHeight();
}

void ReportPrintout::OnPreparePrinting()
{
    // Laying out a long report takes seconds, and nothing else shows that the program works.
    wxBusyCursor busy;
    wxDC& dc = *GetDC();
    const Scale scale = PrepareDc(dc);
    m_bodyWidth =
        std::max(1, int(scale.pixelsPerMmX * (scale.mmWidth - m_frame.marginLeft - m_frame.marginRight)));
    const int areaHeight =
        std::max(1, int(scale.pixelsPerMmY * (scale.mmHeight - m_frame.marginTop - m_frame.marginBottom)));

    m_frameRenderer.SetDC(&dc, scale.pixelScale, scale.fontScale);
    m_frameRenderer.SetSize(m_bodyWidth, areaHeight);
    m_frameParser->SetDC(&dc, scale.pixelScale, scale.fontScale);
    m_frameParser->SetFonts(wxString(), wxString(), kPageFontSizes);

    std::vector<wxHtmlContainerCell*> captionedTables;
    wxString document = m_loadDocument();
    // Laid out only once, as nothing waits to print it again.
    if (m_unattended)
        m_loadDocument = nullptr;
    const std::size_t documentLength = document.length();
    // Running out halfway is met too late: the libraries under the parser fail on their own
    // allocations, and a crash is all that shows.
    const std::uint64_t needed = LayoutMemoryNeeded(documentLength, !IsPdfPrinterDC(dc));
    const std::uint64_t available = MemoryAvailable();
    if (needed > available)
    {
        GiveUpForWantOfMemory(documentLength, " (about " + std::to_string(needed >> 20) + " MiB needed, " +
                                                  std::to_string(available >> 20) + " MiB free)");
        return;
    }
    auto progress = std::make_unique<LayoutProgress>(documentLength, m_unattended,
                                                     IsPreview() ? m_previewFrame : nullptr, m_documentName);
    const std::function<void(int)> advance = progress->Advancer();
    try
    {
        std::function<void(double)> parsed;
        if (advance)
            parsed = [&advance](double share) { advance(int(share * kParsedPercent)); };
        ParsedBody body =
            ParseBody(dc, scale.pixelScale, scale.fontScale, IsPdfPrinterDC(dc), m_images, document, parsed);
        m_body = std::move(body.cells);
        captionedTables = std::move(body.captionedTables);
        if (advance)
            advance(kParsedPercent);
        m_body->SetIndent(0, wxHTML_INDENT_ALL, wxHTML_UNITS_PIXELS);
        LayOutBody(m_bodyWidth);
        if (advance)
            advance(kLaidOutPercent);
        m_pages = std::make_unique<PagedDocument>(*m_body);
        m_breaks.FindTables(m_frame.repeatCaptions ? captionedTables : std::vector<wxHtmlContainerCell*>());
    }
    catch (const std::bad_alloc&)
    {
        progress->CloseWindow();
        GiveUpForWantOfMemory(documentLength, "");
        return;
    }

    // In the body's own pixels, which are smaller than the page's when the body is fitted.
    const auto bodyHeight = [&] {
        int height = areaHeight;
        if (m_headerHeight)
            height -= int(m_headerHeight + m_frame.gap * scale.pixelsPerMmY);
        if (m_footerHeight)
            height -= int(m_footerHeight + m_frame.gap * scale.pixelsPerMmY);
        // A header and footer that fill the page would leave pages of a few pixels each.
        return std::max(1, int(std::max(height, areaHeight / 4) / m_bodyScale));
    };

    // Paginating takes a moment; the question about the width must not stand under the window.
    progress.reset();
    m_breaks.ClearPages();
    if (!WarnOrAskIfTooWide(m_bodyWidth) && !IsPreview())
    {
        m_failed = true;
        m_cancelJob();
        m_prepared = true;
        return;
    }

    // The header and footer are measured with the real page count, which is known only after
    // pagination: a count with more digits can wrap a line and change the page area.
    m_headerHeight = MeasureHeight(m_frame.header, 1);
    m_footerHeight = MeasureHeight(m_frame.footer, 1);
    m_breaks.Paginate(*m_pages, bodyHeight());
    const int pageCount = m_breaks.PageCount();
    const int headerHeight = MeasureHeight(m_frame.header, pageCount);
    const int footerHeight = MeasureHeight(m_frame.footer, pageCount);
    if (headerHeight != m_headerHeight || footerHeight != m_footerHeight)
    {
        m_headerHeight = headerHeight;
        m_footerHeight = footerHeight;
        m_breaks.Paginate(*m_pages, bodyHeight());
    }
    m_prepared = true;
    if (!IsPreview() && m_pagesCounted)
        m_pagesCounted(m_breaks.PageCount());
}

void ReportPrintout::GiveUpForWantOfMemory(std::size_t documentLength, const std::string& figures)
{
    m_pages.reset();
    m_body.reset();
    m_breaks.Clear();
    m_noMemory = true;
    m_failed = true;
    m_prepared = true;
    WriteLogLine("Not enough memory to lay out the report of " + std::to_string(documentLength) + " characters" +
                     figures,
                 kErrorLog);
    if (m_outOfMemory)
        m_outOfMemory();
    if (m_unattended)
        return;
    ShowNotEnoughMemory(m_documentName, IsPreview() ? m_previewFrame : nullptr);
    if (!IsPreview())
        m_cancelJob();
    else if (m_previewFrame)
        m_previewFrame->Close(true);
}

void ReportPrintout::LayOutBody(int pageWidth)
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

bool ReportPrintout::WarnOrAskIfTooWide(int areaWidth)
{
    if (m_body->GetWidth() <= areaWidth || m_frame.fitToWidth)
        return true;
    if (IsPreview())
    {
        if (m_previewFrame)
            ShowTooWideBar(*m_previewFrame);
        return true;
    }
    if (m_unattended)
    {
        m_cutOff = true;
        return true;
    }
    return AskToPrintTooWide(m_documentName);
}

void ReportPrintout::GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo)
{
    *minPage = 1;
    *selPageFrom = 1;
    if (!m_prepared)
    {
        // Before pagination the printer dialog asks for the range: reporting every page as chosen
        // makes it open on "All Pages" instead of on page 1 alone.
        *maxPage = INT_MAX;
        *selPageTo = INT_MAX;
        return;
    }
    // A job without pages would make the library assert; the declined one prints nothing anyway.
    // A PDF without pages is refused, as it should be when the report could not be laid out.
    *maxPage = m_noMemory && m_unattended ? 0 : std::max(1, m_breaks.PageCount());
    *selPageTo = *maxPage;
}

bool ReportPrintout::HasPage(int page)
{
    return m_breaks.HasPage(page);
}

bool ReportPrintout::OnBeginDocument(int startPage, int endPage)
{
    if (wxPrintout::OnBeginDocument(startPage, endPage))
        return true;
    m_failed = true;
    return false;
}

void ReportPrintout::OnBeginPrinting()
{
    if (IsPreview() || m_failed || m_unattended)
        return;
    m_progress = new PrintProgressDialog(wxTheApp->GetTopWindow(), m_documentName);
}

bool ReportPrintout::OnPrintPage(int page)
{
    wxDC* dc = GetDC();
    if (!dc || !dc->IsOk())
        return false;
    if (m_progress && m_progress->Cancelled())
    {
        if (!m_failed)
        {
            m_failed = true;
            m_cancelJob();
        }
        return false;
    }
    if (HasPage(page))
        RenderPage(*dc, page);
    return true;
}

void ReportPrintout::OnEndPrinting()
{
    if (m_progress)
    {
        m_progress->Destroy();
        m_progress = nullptr;
    }
}

void ReportPrintout::RenderPage(wxDC& dc, int page)
{
    const Scale scale = PrepareDc(dc);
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
            m_pages->Render(dc, x, y, table->top, table->captionBottom, m_layoutWidth);
            y += height;
        }
        m_pages->Render(dc, x, y, m_breaks.PageTop(page), m_breaks.PageBottom(page), m_layoutWidth);
        dc.SetUserScale(userScaleX, userScaleY);
    }

    const int pageCount = m_breaks.PageCount();
    m_frameRenderer.SetDC(&dc, scale.pixelScale, scale.fontScale);
    m_frameParser->SetDC(&dc, scale.pixelScale, scale.fontScale);
    if (!m_frame.header.empty())
    {
        SetFrameText(m_frame.header, page, pageCount);
        m_frameRenderer.Render(left, int(scale.pixelsPerMmY * m_frame.marginTop));
    }
    if (!m_frame.footer.empty())
    {
        SetFrameText(m_frame.footer, page, pageCount);
        m_frameRenderer.Render(left, int(scale.pageHeight - scale.pixelsPerMmY * m_frame.marginBottom -
                                         m_footerHeight));
    }
}
