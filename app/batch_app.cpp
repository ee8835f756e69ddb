/*
 * Runs the whole report inside OnInit and keeps its exit status for OnRun to return, so the event
 * loop is never entered. The run calls back into this object through RunShell: CommandLineParsed
 * releases the parser's held text to the terminal, and PreparePrinting decides whether the chosen
 * method can work without a display. Messages go to stderr, except a requested usage, which goes
 * to stdout.
 */
#include "app/batch_app.h"

#include "app/display.h"
#include "app/library_log.h"
#include "app/terminal_messages.h"
#include "app/terminal_progress.h"
#include "print/print_texts.h"
#include "print/printing.h"
#include "report/interruption.h"
#include "settings/log_file.h"
#include "text/terminal_text.h"

#include <wx/msgout.h>

namespace {

// Holds what the command-line parser says until it is known whether that is the usage asked
// for, which belongs on stdout, or a complaint, which belongs on stderr.
class HeldMessages : public wxMessageOutput
{
public:
    // Appends, because one parse may deliver its text in several calls.
    void Output(const wxString& text) override { m_text += text; }
    const wxString& Text() const { return m_text; }

private:
    wxString m_text;
};

}  // namespace

BatchApp::~BatchApp() = default;

bool BatchApp::OnInit()
{
    // Set hands back the previous output, which the caller then owns. The swap must come before
    // the run, or the parser would write straight to the old output.
    delete wxMessageOutput::Set(new HeldMessages);
    SetLogFailureHandler([](const std::string& text) { WriteTerminalBytes(stderr, text + "\n"); });
    SetErrorLogEcho([](const std::string& message) { WriteTerminalBytes(stderr, message + "\n"); });
    LogLibraryMessages();
    LogLibraryAssertions();
    // As on a display, so that every text the run shows is the same.
    UseRussianPrintTexts();
    m_exitStatus = m_run.MakeAndOutputReport(argc, argv, *this).exitStatus;
    // True even when the run failed: on false wxWidgets would skip OnRun and OnExit, and
    // m_exitStatus would be lost.
    return true;
}

int BatchApp::OnExit()
{
    m_run.ForgetOptionTexts();
    return 0;
}

void BatchApp::CommandLineParsed(bool helpAsked)
{
    auto* held = dynamic_cast<HeldMessages*>(wxMessageOutput::Get());
    // Copied before the next line deletes the object that held points to. If another output is
    // installed, the cast gives null and nothing is printed.
    const wxString text = held ? held->Text() : wxString();
    delete wxMessageOutput::Set(new TerminalMessages);
    if (!text.empty())
        WriteTerminalText(helpAsked ? stdout : stderr, text.EndsWith("\n") ? text : text + "\n");
}

bool BatchApp::PreparePrinting(PrintMethod method, const std::string&, const std::string&, const std::string&,
                               const std::string&, const std::string&)
{
    if (method == PrintMethod::GenerateOnly)
        return true;
    // Set only after a timeout; an unset DISPLAY or a refusing server leaves it empty, and just
    // the second message appears.
    const std::string unanswered = UnansweredDisplay();
    if (!unanswered.empty())
        WriteTerminalText(stderr, wxString::Format(L"X-сервер дисплея %s (DISPLAY) не ответил за %d с, "
                                                   L"и программа работает как без дисплея.\n",
                                                   wxString::FromUTF8(unanswered), kDisplayAnswerSeconds));
    // A PDF is made here only when the private X server could not be started (app/private_display.h).
    if (method == PrintMethod::Pdf)
        WriteTerminalText(stderr, wxString(L"Для записи PDF без дисплея программа запускает свой X-сервер, Xvfb, "
                                           L"но запустить его не удалось. Установите пакет xvfb: "
                                           L"sudo apt-get install xvfb\n"));
    else
        WriteTerminalText(stderr, wxString(L"Для предварительного просмотра и печати нужен дисплей (X-сервер), "
                                           L"а его нет. Без дисплея отчёт можно записать в файл: "
                                           L"PrintMetod=2 в файле настроек, или в PDF: -o ФАЙЛ (--pdf=ФАЙЛ) "
                                           L"в командной строке.\n"));
    return false;
}

std::unique_ptr<RowProgress> BatchApp::MakeRowProgress(const wxString&)
{
    return MakeTerminalProgress(stderr);
}

// Only GenerateOnly gets past PreparePrinting, so no preview, printing or PDF is attempted here.
bool BatchApp::OutputReport(PrintMethod, const ReportSource&, const ReportPageSetup&, const std::string&)
{
    return false;
}
