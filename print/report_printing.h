// The run's HTML printing object: its name, page header and footer, and the hand-over of a report
// document to the preview window or the printer.
#pragma once

#include "print/report_printout.h"

#include <memory>

#include <wx/html/htmprint.h>

class wxPrintout;

class ReportPrinting : public wxHtmlEasyPrinting
{
public:
    // name: the title prefix of the preview window and the document name of every printout.
    explicit ReportPrinting(const wxString& name);
    ~ReportPrinting() override;

    void SetPageHeader(const wxString& header);
    void SetPageFooter(const wxString& footer);

    // The location is a local file or any location of the file system's handlers ("memory:...").
    // Both read the whole document before they return.
    // True when the preview window is open; false when no printer lets a preview be set up.
    bool PreviewDocument(const wxString& location);
    // True only when the printer dialog was confirmed and every page went out.
    bool PrintDocument(const wxString& location);

private:
    ReportPrintout* CreateReportPrintout(const wxString& document, const wxString& location);
    void CancelRunningJob();

    class JobNaming;
    std::unique_ptr<JobNaming> m_jobNaming;
    PageFrame m_frame;
};
