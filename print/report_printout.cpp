#include "print/report_printout.h"

#include "print/paged_document.h"
#include "print/print_progress.h"

#include <algorithm>
#include <climits>

#include <wx/app.h>
#include <wx/utils.h>
#include <wx/filesys.h>
#include <wx/html/htmlcell.h>
#include <wx/html/winpars.h>
#include <wx/infobar.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

namespace {

// The renderer's own sizes for HTML font sizes 1 to 7, in points: size 3 is ordinary text.
const int kFontSizes[7] = {7, 8, 10, 12, 16, 22, 30};

// Pixel lengths in HTML are screen pixels of 96 per inch, scaled to the printer's resolution.
constexpr double kScreenDpi = 96.0;

}  // namespace

wxString ExpandPagePlaceholders(const wxString& pageTemplate, int page, int pageCount)
{
    wxString text = pageTemplate;
    text.Replace("@PAGENUM@", wxString::Format("%d", page));
    text.Replace("@PAGESCNT@", wxString::Format("%d", pageCount));
    return text;
}

ReportPrintout::ReportPrintout(const wxString& title, const wxString& documentName, const PageFrame& frame,
                               const wxString& document, const wxString& basePath,
                               std::function<void()> cancelJob)
    : wxPrintout(title), m_documentName(documentName), m_frame(frame), m_document(document),
      m_basePath(basePath), m_cancelJob(std::move(cancelJob))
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

int ReportPrintout::MeasureHeight(const wxString& pageTemplate, int pageCount)
{
    if (pageTemplate.empty())
        return 0;
    m_frameRenderer.SetHtmlText(ExpandPagePlaceholders(pageTemplate, 1, pageCount));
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
    m_frameRenderer.SetFonts(wxString(), wxString(), kFontSizes);
    m_frameRenderer.SetSize(m_bodyWidth, areaHeight);

    wxFileSystem files;
    files.ChangePathTo(m_basePath, false);
    wxHtmlWinParser parser;
    parser.SetFS(&files);
    parser.SetDC(&dc, scale.pixelScale, scale.fontScale);
    parser.SetFonts(wxString(), wxString(), kFontSizes);
    m_body.reset(static_cast<wxHtmlContainerCell*>(parser.Parse(m_document)));
    m_body->SetIndent(0, wxHTML_INDENT_ALL, wxHTML_UNITS_PIXELS);
    m_body->Layout(m_bodyWidth);
    m_pages = std::make_unique<PagedDocument>(*m_body);

    const auto bodyHeight = [&] {
        int height = areaHeight;
        if (m_headerHeight)
            height -= int(m_headerHeight + m_frame.gap * scale.pixelsPerMmY);
        if (m_footerHeight)
            height -= int(m_footerHeight + m_frame.gap * scale.pixelsPerMmY);
        // A header and footer that fill the page would leave pages of a few pixels each.
        return std::max(height, areaHeight / 4);
    };

    m_breaks.clear();
    if (!AcceptWidth(m_bodyWidth) && !IsPreview())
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
    Paginate(bodyHeight());
    const int pageCount = int(m_breaks.size()) - 1;
    const int headerHeight = MeasureHeight(m_frame.header, pageCount);
    const int footerHeight = MeasureHeight(m_frame.footer, pageCount);
    if (headerHeight != m_headerHeight || footerHeight != m_footerHeight)
    {
        m_headerHeight = headerHeight;
        m_footerHeight = footerHeight;
        Paginate(bodyHeight());
    }
    m_prepared = true;
}

void ReportPrintout::Paginate(int bodyHeight)
{
    m_breaks.assign(1, 0);
    for (int pos = m_pages->FindNextPageBreak(0, bodyHeight); pos != wxNOT_FOUND;
         pos = m_pages->FindNextPageBreak(pos, bodyHeight))
        m_breaks.push_back(pos);
}

bool ReportPrintout::AcceptWidth(int areaWidth)
{
    if (m_body->GetWidth() <= areaWidth)
        return true;
    if (wxPrintPreview* preview = GetPreview())
    {
        wxFrame* frame = preview->GetFrame();
        if (frame && frame->GetSizer())
        {
            auto* bar = new wxInfoBar(frame);
            frame->GetSizer()->Add(bar, wxSizerFlags().Expand());
            bar->ShowMessage(wxGetTranslation("This document doesn't fit on the page horizontally and "
                                              "will be truncated when it is printed."),
                             wxICON_WARNING);
        }
        return true;
    }
    wxMessageDialog question(nullptr,
                             wxString::Format(wxGetTranslation("The document \"%s\" doesn't fit on the page "
                                                               "horizontally and will be truncated if printed.\n"
                                                               "\n"
                                                               "Would you like to proceed with printing it "
                                                               "nevertheless?"),
                                              m_documentName),
                             wxGetTranslation("Printing"),
                             wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION);
    question.SetExtendedMessage(wxGetTranslation("If possible, try changing the layout parameters to "
                                                 "make the printout more narrow."));
    question.SetOKLabel(wxID_PRINT);
    return question.ShowModal() != wxID_CANCEL;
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
    *maxPage = std::max(1, int(m_breaks.size()) - 1);
    *selPageTo = *maxPage;
}

bool ReportPrintout::HasPage(int page)
{
    return page > 0 && std::size_t(page) < m_breaks.size();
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
    if (IsPreview() || m_failed)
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
    m_pages->Render(dc, left, bodyTop, m_breaks[page - 1], m_breaks[page], m_bodyWidth);

    const int pageCount = int(m_breaks.size()) - 1;
    m_frameRenderer.SetDC(&dc, scale.pixelScale, scale.fontScale);
    if (!m_frame.header.empty())
    {
        m_frameRenderer.SetHtmlText(ExpandPagePlaceholders(m_frame.header, page, pageCount));
        m_frameRenderer.Render(left, int(scale.pixelsPerMmY * m_frame.marginTop));
    }
    if (!m_frame.footer.empty())
    {
        m_frameRenderer.SetHtmlText(ExpandPagePlaceholders(m_frame.footer, page, pageCount));
        m_frameRenderer.Render(left, int(scale.pageHeight - scale.pixelsPerMmY * m_frame.marginBottom -
                                         m_footerHeight));
    }
}
