// The run's HTML printing object: its name, page header and footer, and the hand-over of a report
// document to the preview window or the printer.
#pragma once

#include "print/page_setup.h"
#include "print/report_printout.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <wx/html/htmprint.h>
#include <wx/weakref.h>

class PageImages;
class ReportBands;
class ReportPreviewFrame;
struct ReportSource;
class wxPrintout;

class ReportPrinting : public wxHtmlEasyPrinting
{
public:
    // name: the title prefix of the preview window and the document name of every printout.
    explicit ReportPrinting(const wxString& name);
    ~ReportPrinting() override;

    void SetPageHeader(const wxString& header);
    void SetPageFooter(const wxString& footer);
    // The template whose folder relative picture sources are read from first, and the charset it
    // declares; without it they are read from the working folder.
    void SetTemplate(const std::string& templatePath, const std::string& charset);
    // Paper, orientation, margins, fitting and repeated captions for every later preview, print
    // and PDF, each report's @page rule deciding what the setup leaves undecided (WithPageRule);
    // the system's default paper and portrait unless one of them names others. Without a setup
    // the print data stay as they are.
    void SetPageSetup(const ReportPageSetup& setup);

    // What F5 and the refresh button of a later preview window run: it makes the report again
    // and previews it (PreviewDocument), or returns false when the new report failed. Without
    // one the window has neither.
    void SetRemake(std::function<bool()> remake) { m_remake = std::move(remake); }

    // Each reads the whole report before it returns.
    // True when the preview window is open; false when no printer lets a preview be set up. While
    // a preview window is open, its pages are replaced by the report's.
    bool PreviewDocument(const ReportSource& report);
    // True only when the printer dialog was confirmed and every page went out.
    bool PrintDocument(const ReportSource& report);
    // The pages, as printing them would make them, in the PDF file pdfPath (bytes of a path),
    // without a window or dialog. True once the file is complete under its name; on failure
    // "Not write file <pdfPath>" goes to "error.log", and path is left as it was.
    bool WriteDocumentPdf(const ReportSource& report, const std::string& pdfPath,
                          const std::function<bool()>& stopRequested);

    // For every later printout: the memory a report that could be laid out in bands may take laid
    // out whole (see ReportPrintout).
    void SetWholeLayoutBudget(std::uint64_t bytes) { m_wholeLayoutBudget = bytes; }

    // True once a printout could not be laid out for want of memory: a preview then closes
    // itself, and the run has shown nothing.
    bool RanOutOfMemory() const { return m_outOfMemory; }

private:
    // report: the report's bytes after BoundReport (or those of the rest of the report beside
    // its bands); bands: the report as bands, whose text a printout lays out.
    ReportPrintout* CreateReportPrintout(std::shared_ptr<const std::string> report,
                                         std::shared_ptr<const ReportBands> bands);
    // The page setup completed by the @page rule of report (bytes after BoundReport) as the print
    // data and the page frame, before the report's printouts are made.
    void ApplyPageSetup(const std::string& report);
    void CancelRunningJob();
    void RecordPageCount(int pages);

    class JobSetup;
    std::unique_ptr<JobSetup> m_jobSetup;
    PageFrame m_frame;
    std::optional<ReportPageSetup> m_pageSetup;
    // Shared by every printout of the run, so that a picture is read and refused once.
    std::shared_ptr<PageImages> m_images;
    std::function<bool()> m_remake;
    wxWeakRef<ReportPreviewFrame> m_previewFrame;
    bool m_outOfMemory = false;
    std::optional<std::uint64_t> m_wholeLayoutBudget;
};
