// The application object on a display: the run happens once, inside OnInit, and shows itself in
// windows and message boxes.
#pragma once

#include "app/report_run.h"
#include "app/statement_wait_window.h"
#include "app/terminal_progress.h"

#include <memory>

#include <wx/app.h>

class ReportPrinting;
class wxProgressDialog;

class ReportPrintApp : public wxApp, private RunShell
{
public:
    ReportPrintApp();
    ~ReportPrintApp() override;

    // Runs the run sequence once. True only when a preview window is open as it returns, so that
    // the event loop runs until the window is closed.
    bool OnInit() override;

    // After the event loop: forgets the option texts, releases the parser and the printing
    // object, returns 0.
    int OnExit() override;

    // The process's exit status is the run's (see report_run.h), not wxWidgets' -1 for an
    // OnInit that returned false: the event loop runs only while the preview is open.
    bool CallOnInit() override;
    int OnRun() override;
    // Memory running out while the preview is open ends the program with 255 and a line in
    // "error.log"; any other exception is wxWidgets' to handle.
    bool OnExceptionInMainLoop() override;

    int ExitStatus() const { return m_exitStatus; }

private:
    void CommandLineParsed(bool helpAsked) override;
    bool PreparePrinting(PrintMethod method, const std::string& caption, const std::string& headerTemplate,
                         const std::string& footerTemplate, const std::string& reportCharset,
                         const std::string& templatePath) override;
    std::unique_ptr<RowProgress> MakeRowProgress(const wxString& title) override;
    StatementWait& StatementWaiting() override;
    bool Unattended() const override { return m_unattended; }
    bool OutputReport(PrintMethod method, const ReportSource& report, const ReportPageSetup& pageSetup,
                      const std::string& pdfPath) override;
    // F5 and the refresh button of the preview: the run made again into the open preview window.
    bool RemakeReport();

    std::unique_ptr<ReportPrinting> m_printing;  // a wxHtmlEasyPrinting
    // A PDF run shows no window at all, on a display too: its progress and messages go to stderr.
    bool m_unattended = false;
    UnwatchedStatementWait m_unwatchedWait;
    ReportRun m_run;
    wxProgressDialog* m_progress = nullptr;
    StatementWaitWindow m_statementWait;
    int m_exitStatus = kNothingMade;
    bool m_previewOpen = false;
    bool m_remaking = false;
};

wxDECLARE_APP(ReportPrintApp);
