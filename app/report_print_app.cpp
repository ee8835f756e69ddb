#include "app/report_print_app.h"

#include "app/command_line.h"
#include "app/interrupt_signals.h"
#include "app/process_arguments.h"
#include "app/progress_window.h"
#include "app/screen_text.h"
#include "app/statement_wait_window.h"
#include "print/print_texts.h"
#include "print/printing.h"
#include "report/interruption.h"
#include "report/report_generation.h"
#include "settings/log_file.h"
#include "settings/settings_file.h"

#include <wx/cmdline.h>
#include <wx/msgdlg.h>
#include <wx/msgout.h>
#include <wx/time.h>

namespace {

// What the user sees of the run is message boxes. On Unix the class library prints the usage of
// a GUI program to stderr, which nobody reads when the program is started from a desktop.
void ShowMessagesInBoxes()
{
    delete wxMessageOutput::Set(new wxMessageOutputMessageBox);
    SetLogFailureHandler([](const std::string& text) {
        wxMessageBox(ScreenText(text), "Message", wxOK | wxCENTRE, nullptr);
    });
}

// Seconds; a missing, zero or negative value keeps the default.
std::uint32_t ConnectTimeoutFromSetting(const std::string& value)
{
    const int seconds = ReadSettingNumber(value);
    return seconds > 0 ? static_cast<std::uint32_t>(seconds) : kDefaultConnectTimeoutSeconds;
}

}  // namespace

ReportPrintApp::~ReportPrintApp() = default;

bool ReportPrintApp::OnInit()
{
    ShowMessagesInBoxes();
    // Before any print window exists: they take their texts from the catalogue when built.
    UseRussianPrintTexts();

    if (!ParseCommandLine())
        return false;
    if (m_settingsPath.empty())
        return false;
    if (!IsExistingFile(m_settingsPath))
    {
        ShowMissingFileUsage(*m_parser, m_settingsPath);
        return false;
    }

    const PrintMethod method =
        PrintMethodFromSetting(ReadSettingNumber(ReadParameter(m_settingsPath, "PrintMetod", false)));
    const std::string headerTemplate = ReadParameter(m_settingsPath, "HeaderTemplate", false);
    const std::string footerTemplate = ReadParameter(m_settingsPath, "FooterTemplate", false);
    const std::string templatePath = ReadParameter(m_settingsPath, "TemplateFile", false);
    const std::string caption = ReadParameter(m_settingsPath, "CaptionWindow", true);

    m_printing = CreatePrinting(caption, headerTemplate, footerTemplate);

    if (templatePath.empty() || !IsExistingFile(templatePath))
        return false;

    const std::uint32_t connectTimeout =
        ConnectTimeoutFromSetting(ReadParameter(m_settingsPath, "ConnectTimeout", false));
    if (!m_connection.Connect(m_server, static_cast<std::uint32_t>(m_port), m_user, m_password,
                              m_host, m_database, connectTimeout))
        return false;
    StatementWaitWindow statementWait;
    m_connection.SetStatementWait(&statementWait);

    // Read only now that the server has accepted the connection.
    const std::string notCreateTempFile = ReadParameter(m_settingsPath, "NotCreateTempFile", false);
    std::string reportPath;
    if (method != PrintMethod::GenerateOnly && notCreateTempFile == "1")
        m_reportText = ProcessToString(templatePath);
    else
        reportPath = ProcessToFile(templatePath);

    const bool output = OutputReport(m_printing, method, notCreateTempFile, reportPath, m_reportText);

    // The preview window lives on in the event loop, but never with the connection open.
    m_connection.SetStatementWait(nullptr);
    m_connection.Close();

    // After a direct print no window of the program is left, so the run ends whatever happened.
    return method == PrintMethod::Preview && output;
}

int ReportPrintApp::OnExit()
{
    m_server.clear();
    m_user.clear();
    m_password.clear();
    m_host.clear();
    m_database.clear();
    m_settingsPath.clear();
    m_reportText.clear();
    delete m_parser;
    m_parser = nullptr;
    return 0;
}

bool ReportPrintApp::ParseCommandLine()
{
    delete m_parser;
    m_parser = new wxCmdLineParser(argc, argv);
    DeclareOptions(*m_parser);
    // Before anything can wait for the user: a command-line error shows its box from within Parse.
    // The library has its own copy of the arguments by now; the process list shows the original.
    HideProcessPassword();
    const int parsed = m_parser->Parse(true);

    if (parsed == -1)
        return false;
    const CommandLineValues values = TakeOptionValues(*m_parser);
    m_server = values.server;
    m_port = values.port;
    m_user = values.user;
    m_password = values.password;
    m_host = values.host;
    m_database = values.database;
    m_settingsPath = values.settingsPath;
    return true;
}

std::string ReportPrintApp::ProcessToFile(const std::string& templatePath)
{
    std::string reportPath;
    {
        ProgressWindow progress(L"Запись результата в файл", m_progress);
        DatabaseBlocks blocks(m_connection, progress);
        const ReportFileSignals signals;
        // The report is named with the local time in seconds, as the class library counts it.
        reportPath = GenerateReportFile(templatePath, static_cast<std::uint32_t>(wxGetLocalTime()), blocks);
    }
    // The unfinished file is gone by now; the run ends as the signal asked.
    if (InterruptionRequested())
    {
        m_connection.Close();
        EndByInterruptSignal();
    }
    return reportPath;
}

std::string ReportPrintApp::ProcessToString(const std::string& templatePath)
{
    ProgressWindow progress(L"Обработка результата в памяти", m_progress);
    DatabaseBlocks blocks(m_connection, progress);
    return GenerateReportText(templatePath, blocks);
}
