// The application object without a display: the same run, with no GTK, its messages on the
// terminal; it can only write the report file.
#pragma once

#include "app/report_run.h"
#include "app/terminal_progress.h"

#include <wx/app.h>

class BatchApp : public wxAppConsole, private RunShell
{
public:
    BatchApp() = default;
    ~BatchApp() override;

    // The whole run; the process's exit status comes from OnRun.
    bool OnInit() override;
    int OnRun() override { return m_exitStatus; }
    int OnExit() override;

private:
    void CommandLineParsed(bool helpAsked) override;
    bool PreparePrinting(PrintMethod method, const std::string& caption, const std::string& headerTemplate,
                         const std::string& footerTemplate, const std::string& reportCharset,
                         const std::string& templatePath) override;
    std::unique_ptr<RowProgress> MakeRowProgress(const wxString& title) override;
    StatementWait& StatementWaiting() override { return m_statementWait; }
    bool Unattended() const override { return true; }
    bool OutputReport(PrintMethod method, const ReportSource& report, const ReportPageSetup& pageSetup,
                      const std::string& pdfPath) override;

    ReportRun m_run;
    UnwatchedStatementWait m_statementWait;
    int m_exitStatus = kNothingMade;
};
