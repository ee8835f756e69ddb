// One printout of the report: the pages of the page engine, previewed, printed or written to a
// PDF file.
#pragma once

#include "layout/report_pages.h"
#include "print/paper_geometry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <wx/print.h>

class PageImages;
class PrintProgressDialog;
class ReportBands;
class wxFrame;
class wxIdleEvent;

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

    // For a printout drawn on another DC than the printer's, such as a preview's: its pages are
    // laid out as a printer DC of paper would lay them out, and drawn scaled to the DC it is given.
    void SetPaper(const PaperGeometry& paper) { m_paper = paper; }

    // For a printout that no one watches, such as a PDF file: it shows no progress window and
    // asks nothing; a body too wide for the page is cut off at the right as printing it would.
    void SetUnattended() { m_unattended = true; }
    // True once an unattended printout has cut off the right of its body.
    bool CutOff() const { return m_cutOff; }

    // Told when the report could not be laid out for want of memory. The printout then has no
    // pages, one line went to "error.log", a preview's window closes and a print job is cancelled,
    // each once the user has read why.
    void SetOutOfMemoryHandler(std::function<void()> handler) { m_outOfMemory = std::move(handler); }
    // The report's length in characters when it is known before its text is made: a report too
    // long for the memory left is then refused before its text takes four bytes a character.
    void SetKnownLength(std::size_t characters) { m_knownLength = characters; }
    // The report as bands of rows: when they stream, its long tables are laid out a band at a
    // time, and loadDocument is not called.
    void SetBands(std::shared_ptr<const ReportBands> bands) { m_bands = std::move(bands); }
    // The memory a report that could be laid out in bands may take laid out whole (256 MiB, or a
    // quarter of what is free when that is less).
    void SetWholeLayoutBudget(std::uint64_t bytes) { m_wholeLayoutBudget = bytes; }
    // Told after each step of a preview's page counting whether the page on view is to be drawn
    // again (pages shown were cut again, or the count is final for the header and footer), and
    // whether pages are still being counted.
    void SetCountingHandler(std::function<void(bool redraw, bool counting)> handler)
    {
        m_counted = std::move(handler);
    }
    // The pages laid out so far; 0 before the layout.
    int PagesSoFar() const { return m_prepared ? m_pages.PageCount() : 0; }
    // True while a preview's pages are still being counted.
    bool CountingPages() const { return m_pages.CountingPages(); }

    void OnPreparePrinting() override;
    void GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo) override;
    bool HasPage(int page) override;
    bool OnBeginDocument(int startPage, int endPage) override;
    void OnBeginPrinting() override;
    bool OnPrintPage(int page) override;
    void OnEndPrinting() override;

    ReportPages& Pages() { return m_pages; }

    // True when a document could not be started or the user cancelled: the job is incomplete.
    bool Failed() const { return m_failed; }

private:
    PageScale PrepareDc(wxDC& dc);
    // The DC the pages are laid out on: the printout's own, or the paper's.
    wxDC& LayoutDc();
    // The steps of OnPreparePrinting. Each one that returns false has given up on the layout.
    wxString LoadDocument();
    bool EnoughMemoryToLayOut(wxDC& dc, std::size_t documentLength);
    bool LayOutBody(wxDC& dc, wxString& document);
    // The report laid out in bands and paginated.
    bool LayOutBands(wxDC& dc);
    // Whether the report, whose bands stream, is laid out in bands on dc.
    bool LaidOutInBands(wxDC& dc) const;
    // A preview's long report: its first pages at once, the rest counted in the window's idle
    // time while it shows them.
    bool BeginCountingPages(wxDC& dc);
    void CountMorePages(wxIdleEvent& event);
    // "Page 3 of 120..." in the preview's status line while the count grows, without the dots
    // once it is final; wxWidgets' own line keeps the count of the first pages.
    void ShowPageStatus();
    // True when the body fits the page or is to be printed cut off anyway: a preview shows a
    // warning bar, an unattended run marks the cut, and a print asks the user.
    bool WarnOrAskIfTooWide();
    // figures: what was needed and free, when known, for the line in "error.log".
    void GiveUpForWantOfMemory(std::size_t documentLength, const std::string& figures);

    wxString m_documentName;
    std::function<wxString()> m_loadDocument;
    std::function<void()> m_cancelJob;
    std::function<void(int)> m_pagesCounted;
    std::function<void()> m_outOfMemory;
    std::function<void(bool redraw, bool counting)> m_counted;
    std::size_t m_knownLength = 0;
    std::uint64_t m_wholeLayoutBudget = std::uint64_t(256) << 20;
    std::shared_ptr<const ReportBands> m_bands;
    wxFrame* m_previewFrame = nullptr;
    PaperGeometry m_paper;  // resolution 0: laid out on the printout's DC
    std::unique_ptr<wxDC> m_paperDc;
    ReportPages m_pages;
    bool m_prepared = false;
    bool m_failed = false;
    bool m_unattended = false;
    bool m_cutOff = false;
    bool m_noMemory = false;
    PrintProgressDialog* m_progress = nullptr;
    // Of a preview that counts its pages in its window's idle time.
    bool m_countsInIdle = false;
    int m_shownPage = 1;
    // Shared with the status updates queued after a page is drawn, which find it gone with the
    // printout when the preview was replaced meanwhile.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
