// One printout of the report: the body cut into pages between the page header and footer.
#pragma once

#include "layout/page_breaks.h"

#include <functional>
#include <memory>
#include <vector>

#include <wx/html/htmprint.h>
#include <wx/print.h>

class PageHtmlParser;
class PageImages;
class PagedDocument;
class PrintProgressDialog;
class wxFrame;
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
    bool fitToWidth = false;      // a body wider than the page is drawn smaller instead of cut off
    bool repeatCaptions = false;  // a table going on over a page break shows its first row again
};

// A page template with "@PAGENUM@" and "@PAGESCNT@" replaced wherever they stand.
wxString ExpandPagePlaceholders(const wxString& pageTemplate, int page, int pageCount);

class ReportPrintout : public wxPrintout
{
public:
    // title names the print job; documentName goes into the print progress dialog. loadDocument
    // gives the report's text each time the printout is laid out: the text takes four bytes a
    // character, and is released as soon as the parser holds its copy. images gives the pictures
    // of the body, the header and the footer. cancelJob stops
    // the print job that is running, when the user cancels it in that dialog. pagesCounted is told
    // the number of pages once a printout for the printer is laid out.
    ReportPrintout(const wxString& title, const wxString& documentName, const PageFrame& frame,
                   std::function<wxString()> loadDocument, std::shared_ptr<PageImages> images,
                   std::function<void()> cancelJob,
                   std::function<void(int)> pagesCounted = {});
    ~ReportPrintout() override;

    // The window that shows this printout as a preview, where a body too wide for the page is
    // reported; a preview's printout without one reports nothing.
    void SetPreviewFrame(wxFrame* frame) { m_previewFrame = frame; }

    // For a printout that no one watches, such as a PDF file: it shows no progress window and
    // asks nothing; a body too wide for the page is cut off at the right as printing it would.
    void SetUnattended() { m_unattended = true; }
    // True once an unattended printout has cut off the right of its body.
    bool CutOff() const { return m_cutOff; }

    // Told when the report could not be laid out for want of memory. The printout then has no
    // pages, one line went to "error.log", a preview's window closes and a print job is cancelled,
    // each once the user has read why.
    void SetOutOfMemoryHandler(std::function<void()> handler) { m_outOfMemory = std::move(handler); }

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
    // The page template with its placeholders filled in, as the renderer's cells.
    void SetFrameText(const wxString& pageTemplate, int page, int pageCount);
    int MeasureHeight(const wxString& pageTemplate, int pageCount);
    void LayOutBody(int pageWidth);
    // figures: what was needed and free, when known, for the line in "error.log".
    void GiveUpForWantOfMemory(std::size_t documentLength, const std::string& figures);
    // True when the body fits areaWidth or is to be printed cut off anyway: a preview shows a
    // warning bar, an unattended run marks the cut, and a print asks the user.
    bool WarnOrAskIfTooWide(int areaWidth);
    void RenderPage(wxDC& dc, int page);

    wxString m_documentName;
    PageFrame m_frame;
    std::function<wxString()> m_loadDocument;
    std::shared_ptr<PageImages> m_images;
    std::function<void()> m_cancelJob;
    std::function<void(int)> m_pagesCounted;
    std::function<void()> m_outOfMemory;
    wxFrame* m_previewFrame = nullptr;

    // The header and footer are parsed here and laid out and drawn by the renderer.
    std::unique_ptr<PageHtmlParser> m_frameParser;
    std::unique_ptr<wxHtmlContainerCell> m_frameCells;
    wxHtmlDCRenderer m_frameRenderer;
    std::unique_ptr<wxHtmlContainerCell> m_body;
    std::unique_ptr<PagedDocument> m_pages;
    PageBreaks m_breaks;
    int m_headerHeight = 0;
    int m_footerHeight = 0;
    int m_bodyWidth = 0;      // of the page area, in device pixels
    int m_layoutWidth = 0;    // of the body as laid out, in body pixels
    double m_bodyScale = 1;   // body pixels to device pixels: below 1 when fitted to the width
    bool m_prepared = false;
    bool m_failed = false;
    bool m_unattended = false;
    bool m_cutOff = false;
    bool m_noMemory = false;
    PrintProgressDialog* m_progress = nullptr;
};
