#include "app/report_print_app.h"

#include "app/progress_window.h"
#include "app/screen_text.h"
#include "app/terminal_text.h"
#include "print/print_texts.h"
#include "print/printing.h"
#include "settings/log_file.h"

#include <wx/msgdlg.h>
#include <wx/msgout.h>

namespace {

// What the user sees of the run is message boxes. On Unix the class library prints the usage of
// a GUI program to stderr, which nobody reads when the program is started from a desktop. The
// entries of "error.log" go to stderr as well, for a terminal that started the program.
void ShowMessagesInBoxes()
{
    delete wxMessageOutput::Set(new wxMessageOutputMessageBox);
    SetLogFailureHandler([](const std::string& text) {
        wxMessageBox(ScreenText(text), "Message", wxOK | wxCENTRE, nullptr);
    });
    SetErrorLogEcho([](const std::string& message) { WriteTerminalBytes(stderr, message + "\n"); });
}

}  // namespace

ReportPrintApp::~ReportPrintApp() = default;

bool ReportPrintApp::OnInit()
{
    ShowMessagesInBoxes();
    // Before any print window exists: they take their texts from the catalogue when built.
    UseRussianPrintTexts();
    const RunOutcome outcome = m_run.Run(argc, argv, *this);
    m_exitStatus = outcome.exitStatus;
    return outcome.previewOpen;
}

int ReportPrintApp::OnExit()
{
    m_run.Forget();
    return 0;
}

bool ReportPrintApp::CallOnInit()
{
    m_previewOpen = OnInit();
    return true;
}

int ReportPrintApp::OnRun()
{
    if (m_previewOpen)
        wxApp::OnRun();
    return m_exitStatus;
}

void ReportPrintApp::CommandLineParsed(bool) {}

bool ReportPrintApp::PreparePrinting(PrintMethod, const std::string& caption, const std::string& headerTemplate,
                                     const std::string& footerTemplate, const std::string& reportCharset)
{
    m_printing = CreatePrinting(caption, headerTemplate, footerTemplate, reportCharset);
    return true;
}

std::unique_ptr<RowProgress> ReportPrintApp::MakeRowProgress(const wxString& title)
{
    return std::make_unique<ProgressWindow>(title, m_progress);
}

bool ReportPrintApp::OutputReport(PrintMethod method, const std::string& notCreateTempFile,
                                  const std::string& reportPath, const std::string& reportText)
{
    return ::OutputReport(m_printing, method, notCreateTempFile, reportPath, reportText);
}
