// One printout of the report: the body cut into pages between the page header and footer.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/html/htmprint.h>
#include <wx/print.h>

class PagedDocument;
class PrintProgressDialog;
class wxHtmlContainerCell;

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
};

// A page template with "@PAGENUM@" and "@PAGESCNT@" replaced wherever they stand.
wxString ExpandPagePlaceholders(const wxString& pageTemplate, int page, int pageCount);

class ReportPrintout : public wxPrintout
{
public:
    // title names the print job; documentName goes into the print progress dialog. cancelJob stops
    // the print job that is running, when the user cancels it in that dialog.
    ReportPrintout(const wxString& title, const wxString& documentName, const PageFrame& frame,
                   const wxString& document, const wxString& basePath, std::function<void()> cancelJob);
    ~ReportPrintout() override;

    void OnPreparePrinting() override;
    void GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo) override;
    bool HasPage(int page) override;
    bool OnBeginDocument(int startPage, int endPage) override;
    void OnBeginPrinting() override;
    bool OnPrintPage(int page) override;
    void OnEndPrinting() override;

    // True when a document could not be started or the user cancelled: the job is incomplete.
    bool Failed() const { return m_failed; }

private:
    struct Scale
    {
        int mmWidth, mmHeight;
        float pixelsPerMmX, pixelsPerMmY;
        double pixelScale, fontScale;
        int pageHeight;
    };
    Scale PrepareDc(wxDC& dc);
    int MeasureHeight(const wxString& pageTemplate, int pageCount);
    void Paginate(int bodyHeight);
    bool AcceptWidth(int areaWidth);
    void RenderPage(wxDC& dc, int page);

    wxString m_documentName;
    PageFrame m_frame;
    wxString m_document;
    wxString m_basePath;
    std::function<void()> m_cancelJob;

    wxHtmlDCRenderer m_frameRenderer;
    std::unique_ptr<wxHtmlContainerCell> m_body;
    std::unique_ptr<PagedDocument> m_pages;
    std::vector<int> m_breaks;  // top of each page in the body, then its end
    int m_headerHeight = 0;
    int m_footerHeight = 0;
    int m_bodyWidth = 0;
    bool m_prepared = false;
    bool m_failed = false;
    PrintProgressDialog* m_progress = nullptr;
};
