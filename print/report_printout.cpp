#include "print/report_printout.h"

#include "layout/report_bands.h"

#include "layout/layout_memory.h"
#include "layout/measuring_dc.h"
#include "print/layout_warnings.h"
#include "print/pdf_dc.h"
#include "print/pdf_links.h"
#include "print/preview_page_dc.h"
#include "print/print_progress.h"
#include "settings/log_file.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <memory>
#include <new>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/utils.h>

namespace {

// Pixel lengths in HTML are screen pixels of 96 per inch, scaled to the printer's resolution.
constexpr double kScreenDpi = 96.0;

}  // namespace

ReportPrintout::ReportPrintout(const wxString& title, const wxString& documentName, const PageFrame& frame,
                               std::function<wxString()> loadDocument, std::shared_ptr<PageImages> images,
                               std::function<void()> cancelJob, std::function<void(int)> pagesCounted)
    : wxPrintout(title), m_documentName(documentName), m_loadDocument(std::move(loadDocument)),
      m_cancelJob(std::move(cancelJob)), m_pagesCounted(std::move(pagesCounted)), m_pages(frame, std::move(images))
{
}

ReportPrintout::~ReportPrintout()
{
    if (m_progress)
        m_progress->Destroy();
    if (m_countsInIdle && m_previewFrame)
        m_previewFrame->Unbind(wxEVT_IDLE, &ReportPrintout::CountMorePages, this);
}

PageScale ReportPrintout::PrepareDc(wxDC& dc)
{
    int pageWidth = 0, pageHeight = 0, mmWidth = 0, mmHeight = 0;
    GetPageSizePixels(&pageWidth, &pageHeight);
    GetPageSizeMM(&mmWidth, &mmHeight);
    int ppiX = 0, ppiPrinterY = 0, ppiScreenY = 0;
    GetPPIPrinter(&ppiX, &ppiPrinterY);
    GetPPIScreen(&ppiX, &ppiScreenY);
    if (m_paper.resolution > 0)
    {
        // wxWidgets' preview takes the paper from a table of its own, a few pixels off GTK's.
        pageWidth = m_paper.pixels.x;
        pageHeight = m_paper.pixels.y;
        mmWidth = m_paper.mm.x;
        mmHeight = m_paper.mm.y;
        ppiPrinterY = m_paper.resolution;
    }
    int dcWidth = 0, dcHeight = 0;
    dc.GetSize(&dcWidth, &dcHeight);
    pageWidth = std::max(pageWidth, 1);
    pageHeight = std::max(pageHeight, 1);
    dc.SetUserScale(double(dcWidth) / pageWidth, double(dcHeight) / pageHeight);
    PageScale scale;
    scale.mmWidth = mmWidth;
    scale.mmHeight = mmHeight;
    scale.pixelsPerMmX = float(pageWidth) / std::max(mmWidth, 1);
    scale.pixelsPerMmY = float(pageHeight) / std::max(mmHeight, 1);
    scale.pixelScale = ppiPrinterY / kScreenDpi;
    scale.fontScale = double(ppiPrinterY) / std::max(ppiScreenY, 1);
    scale.pageHeight = pageHeight;
    return scale;
}

void ReportPrintout::OnPreparePrinting()
{
    // Laying out a long report takes seconds, and nothing else shows that the program works.
    wxBusyCursor busy;
    const PageScale scale = PrepareDc(*GetDC());
    wxDC& dc = LayoutDc();
    m_pages.SetPage(dc, scale);
    // A preview counts the pages of a long table after showing the first: laid out whole, even a
    // short one kept it waiting longer.
    if (m_bands && m_bands->Streams() && IsPreview() && m_previewFrame)
    {
        if (!BeginCountingPages(dc))
            return;
        WarnOrAskIfTooWide();
        m_prepared = true;
        return;
    }
    const bool banded = m_bands && m_bands->Streams() && LaidOutInBands(dc);
    if (banded)
    {
        if (!EnoughMemoryToLayOut(dc, m_bands->BandLength()) || !LayOutBands(dc))
            return;
    }
    else
    {
        if (m_knownLength > 0 && !EnoughMemoryToLayOut(dc, m_knownLength))
            return;
        wxString document = LoadDocument();
        if (!EnoughMemoryToLayOut(dc, document.length()) || !LayOutBody(dc, document))
            return;
        m_pages.ClearPages();
    }
    if (!WarnOrAskIfTooWide() && !IsPreview())
    {
        m_failed = true;
        m_cancelJob();
        m_prepared = true;
        return;
    }
    if (!banded)
        m_pages.Paginate();
    m_prepared = true;
    if (!IsPreview() && m_pagesCounted)
        m_pagesCounted(m_pages.PageCount());
}

wxDC& ReportPrintout::LayoutDc()
{
    if (m_paper.resolution <= 0)
        return *GetDC();
    // The words of the screen's DC, with hinted metrics at a fraction of the printer's scale, are
    // wider or narrower than on paper: lines broke elsewhere, and a long report had other pages.
    if (!m_paperDc)
        m_paperDc = std::make_unique<PaperMeasuringDC>(m_paper.resolution, m_paper.pixels, m_paper.mm);
    return *m_paperDc;
}

wxString ReportPrintout::LoadDocument()
{
    wxString document = m_loadDocument();
    // Laid out only once, as nothing waits to print it again.
    if (m_unattended)
        m_loadDocument = nullptr;
    return document;
}

bool ReportPrintout::EnoughMemoryToLayOut(wxDC& dc, std::size_t documentLength)
{
    // Running out halfway is met too late: the libraries under the parser fail on their own
    // allocations, and a crash is all that shows.
    const std::uint64_t needed = LayoutMemoryNeeded(documentLength, !IsPdfPrinterDC(dc));
    const std::uint64_t available = MemoryAvailable();
    if (needed <= available)
        return true;
    GiveUpForWantOfMemory(documentLength, " (about " + std::to_string(needed >> 20) + " MiB needed, " +
                                              std::to_string(available >> 20) + " MiB free)");
    return false;
}

bool ReportPrintout::LayOutBody(wxDC& dc, wxString& document)
{
    const std::size_t documentLength = document.length();
    // Gone on return: paginating takes a moment, and the question about the width must not stand
    // under the window.
    LayoutProgress progress(documentLength, m_unattended, IsPreview() ? m_previewFrame : nullptr, m_documentName);
    try
    {
        m_pages.LayOutBody(dc, document, IsPdfPrinterDC(dc), progress.Advancer());
    }
    catch (const std::bad_alloc&)
    {
        progress.CloseWindow();
        GiveUpForWantOfMemory(documentLength, "");
        return false;
    }
    return true;
}

bool ReportPrintout::LaidOutInBands(wxDC& dc) const
{
    // Bands lay every row out three times (measured, paginated, drawn), so a report whose whole
    // layout takes little memory is laid out whole, as much faster.
    const std::uint64_t whole = LayoutMemoryNeeded(m_bands->ReportLength(), !IsPdfPrinterDC(dc));
    return whole > std::min<std::uint64_t>(m_wholeLayoutBudget, MemoryAvailable() / 4);
}

bool ReportPrintout::LayOutBands(wxDC& dc)
{
    // The page count comes from laying out every band once more, so both go under one window.
    LayoutProgress progress(m_bands->BandLength() * 4, m_unattended, IsPreview() ? m_previewFrame : nullptr,
                            m_documentName);
    const std::function<void(int)> advance = progress.Advancer();
    const auto share = [&advance](int from, int to) {
        std::function<void(int)> part;
        if (advance)
            part = [&advance, from, to](int percent) { advance(from + percent * (to - from) / 100); };
        return part;
    };
    // Every word of these layouts is measured again by the layout of its page, which draws it.
    KeepMeasuredWords(dc, false);
    try
    {
        m_pages.LayOutBands(dc, m_bands, IsPdfPrinterDC(dc), share(0, 50));
        m_pages.Paginate(share(50, 100));
        KeepMeasuredWords(dc, true);
    }
    catch (const std::bad_alloc&)
    {
        KeepMeasuredWords(dc, true);
        progress.CloseWindow();
        GiveUpForWantOfMemory(m_bands->BandLength(), "");
        return false;
    }
    return true;
}

namespace {

// The share of the preview's idle time taken by each step of its page counting: short enough that
// the window answers the keys and the mouse as it would without.
constexpr std::chrono::milliseconds kCountingStep{40};

}  // namespace

bool ReportPrintout::BeginCountingPages(wxDC& dc)
{
    if (!EnoughMemoryToLayOut(dc, m_bands->BandLength()))
        return false;
    // Made only for a report that turns out to be laid out whole: the window would stand for a
    // moment before every first page.
    std::unique_ptr<LayoutProgress> wholeProgress;
    std::function<void(int)> advance;
    const auto progress = [&](int percent) {
        if (!wholeProgress)
        {
            wholeProgress = std::make_unique<LayoutProgress>(m_bands->ReportLength(), m_unattended, m_previewFrame,
                                                             m_documentName);
            advance = wholeProgress->Advancer();
        }
        if (advance)
            advance(percent);
    };
    try
    {
        m_pages.BeginBands(dc, m_bands, IsPdfPrinterDC(dc), progress);
        if (!m_pages.Banded())
            m_pages.Paginate();
    }
    catch (const std::bad_alloc&)
    {
        if (wholeProgress)
            wholeProgress->CloseWindow();
        GiveUpForWantOfMemory(m_bands->BandLength(), "");
        return false;
    }
    if (m_pages.CountingPages())
    {
        m_previewFrame->Bind(wxEVT_IDLE, &ReportPrintout::CountMorePages, this);
        m_countsInIdle = true;
    }
    return true;
}

void ReportPrintout::CountMorePages(wxIdleEvent& event)
{
    event.Skip();
    if (!m_pages.CountingPages())
        return;
    bool recut = false;
    try
    {
        m_pages.CountMorePages(std::chrono::steady_clock::now() + kCountingStep, m_shownPage, recut);
    }
    catch (const std::bad_alloc&)
    {
        GiveUpForWantOfMemory(m_bands->BandLength(), "");
        return;
    }
    const bool counting = m_pages.CountingPages();
    // Once counted, the page count in the header and footer of the page on view is the final one.
    if (m_counted)
        m_counted(recut || !counting, counting);
    ShowPageStatus();
    if (counting)
        event.RequestMore();
    else
        WarnOrAskIfTooWide();
}

void ReportPrintout::ShowPageStatus()
{
    if (!m_previewFrame || !m_pages.HasPage(m_shownPage))
        return;
    const wxString status = m_pages.CountingPages() ? wxGetTranslation("Page %d of %d...") : wxGetTranslation("Page %d of %d");
    m_previewFrame->SetStatusText(wxString::Format(status, m_shownPage, m_pages.PageCount()));
}

void ReportPrintout::GiveUpForWantOfMemory(std::size_t documentLength, const std::string& figures)
{
    m_pages.Clear();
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

bool ReportPrintout::WarnOrAskIfTooWide()
{
    if (!m_pages.WiderThanPage())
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
    // A job without pages would make wxWidgets assert; the declined one prints nothing anyway.
    // A PDF without pages is refused, as it should be when the report could not be laid out.
    *maxPage = m_noMemory && m_unattended ? 0 : std::max(1, m_pages.PageCount());
    *selPageTo = *maxPage;
}

bool ReportPrintout::HasPage(int page)
{
    return m_pages.HasPage(page);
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
    if (!HasPage(page))
        return true;
    // The preview's page is a bitmap of a twentieth of the printer's pixels or less, on which
    // lines thinner than its pixels fade away.
    if (auto* bitmap = IsPreview() ? dynamic_cast<wxMemoryDC*>(dc) : nullptr)
    {
        PreviewPageDC previewPage(*bitmap);
        m_pages.RenderPage(previewPage, PrepareDc(previewPage), page);
        m_shownPage = page;
        // wxWidgets writes its own status line once the page is drawn.
        if (m_countsInIdle && m_previewFrame)
            m_previewFrame->CallAfter([this, alive = std::weak_ptr<bool>(m_alive)] {
                if (alive.lock())
                    ShowPageStatus();
            });
        return true;
    }
    // The PDF's DC, which print jobs share; a preview has no use for links.
    if (IsPdfPrinterDC(*dc))
    {
        PageLinkMarks links;
        m_pages.RenderPage(*dc, PrepareDc(*dc), page, &links);
        MarkPdfLinks(*dc, links);
    }
    else
        m_pages.RenderPage(*dc, PrepareDc(*dc), page);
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
