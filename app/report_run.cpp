#include "app/report_run.h"

#include "app/command_line.h"
#include "app/interrupt_signals.h"
#include "app/process_arguments.h"
#include "db/server_charset.h"
#include "layout/report_document.h"
#include "print/printing.h"
#include "report/interruption.h"
#include "report/report_generation.h"
#include "report/row_progress.h"
#include "report/statement_parameters.h"
#include "settings/log_file.h"
#include "settings/run_settings.h"
#include "settings/settings_file.h"
#include "text/screen_text.h"
#include "text/terminal_text.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include <unistd.h>
#include <wx/cmdline.h>
#include <wx/intl.h>
#include <wx/msgout.h>
#include <wx/time.h>

namespace {

// Seconds; a missing, zero or negative value keeps the default.
std::uint32_t ConnectTimeoutFromSetting(int seconds)
{
    return seconds > 0 ? static_cast<std::uint32_t>(seconds) : kDefaultConnectTimeoutSeconds;
}

// Seconds; a missing, zero or negative value sets none.
std::uint32_t ReadTimeoutFromSetting(int seconds)
{
    return seconds > 0 ? static_cast<std::uint32_t>(seconds) : 0;
}

bool IsReadableFile(const std::string& path)
{
    return IsExistingFile(path) && access(path.c_str(), R_OK) == 0;
}

// Enough for any document head; the declaration must stand before the body.
constexpr std::size_t kCharsetScan = 1 << 20;

// The charset the template declares, read the way the preview reads the report; empty for none.
std::string TemplateCharset(const std::string& templatePath)
{
    std::ifstream file(templatePath, std::ios::binary);
    std::string head(kCharsetScan, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return DeclaredCharset(head);
}

// The settings' ConnectionCharset, else the server's name for the template's charset, else
// Windows-1251, so that statements and values are in the report's own encoding.
std::string ConnectionCharset(const std::string& configured, const std::string& declared)
{
    if (!configured.empty())
        return configured;
    if (declared.empty())
        return "cp1251";
    const std::string server = ServerCharsetOf(declared);
    if (!server.empty())
        return server;
    WriteLogLine("Unknown charset " + declared + " of the template: the connection speaks cp1251", kErrorLog);
    return "cp1251";
}

// The settings' Param.NAME lines as they stand, then the command line's values, typed in the
// environment's encoding, in the report's charset over them. False, after a line in "error.log",
// when a typed value has a character the report's charset lacks.
bool CollectParameters(const std::vector<std::pair<std::string, std::string>>& settingsParameters,
                       const std::vector<std::pair<std::string, std::string>>& typed,
                       const std::string& reportCharset, Parameters& parameters)
{
    parameters.clear();
    for (const auto& [name, value] : settingsParameters)
        parameters[name] = value;
    for (const auto& [name, value] : typed)
    {
        std::string converted;
        if (!TypedBytesInCharset(value, reportCharset, converted))
        {
            WriteLogLine("NOT CONVERTED PARAMETER ${" + name + "} INTO " +
                             (reportCharset.empty() ? std::string("windows-1251") : reportCharset),
                         kErrorLog);
            return false;
        }
        parameters[name] = converted;
    }
    return true;
}

// True when every parameter that the template, its header, footer and caption use is given;
// otherwise "NOT EXISTS PARAMETER ${NAME}" for each one that is not, before any statement runs.
bool EveryUsedParameterGiven(const std::string& templatePath, const std::vector<std::string>& texts,
                             const Parameters& parameters)
{
    // A run without parameters copies templates written before them as they stand, with the
    // "${...}" of their scripts and statements.
    if (parameters.empty())
        return true;
    std::vector<std::string> used = ParameterNamesInFile(templatePath);
    for (const std::string& text : texts)
        for (std::string& name : ParameterNamesIn(text))
            if (std::find(used.begin(), used.end(), name) == used.end())
                used.push_back(std::move(name));
    bool given = true;
    for (const std::string& name : used)
        if (parameters.count(name) == 0)
        {
            WriteLogLine("NOT EXISTS PARAMETER ${" + name + "}", kErrorLog);
            given = false;
        }
    return given;
}

// True when no statement of the template has a parameter inside a quoted string or name or a
// comment, where its literal would not stand on its own and a value could end what is around
// it; otherwise "PARAMETER ${NAME} INSIDE A STRING OR COMMENT" for each such one.
bool NoParameterInsideStringOrComment(const std::string& templatePath, const Parameters& parameters)
{
    if (parameters.empty())
        return true;
    std::vector<std::string> inside;
    for (const std::string& statement : StatementsInFile(templatePath))
        for (std::string& name : ParametersInsideStringsOrComments(statement))
            if (std::find(inside.begin(), inside.end(), name) == inside.end())
                inside.push_back(std::move(name));
    for (const std::string& name : inside)
        WriteLogLine("PARAMETER ${" + name + "} INSIDE A STRING OR COMMENT", kErrorLog);
    return inside.empty();
}

}  // namespace

ReportRun::~ReportRun()
{
    delete m_parser;
}

RunOutcome ReportRun::MakeAndOutputReport(int argc, wxChar** argv, RunShell& shell)
{
    if (!ParseCommandLine(argc, argv, shell))
    {
        RunOutcome outcome;
        outcome.exitStatus = kRunSucceeded;
        return outcome;
    }
    return MakeAndOutput(shell, false);
}

bool ReportRun::RemakeReport(RunShell& shell, int& exitStatus)
{
    const RunOutcome outcome = MakeAndOutput(shell, true);
    if (outcome.previewOpen)
        exitStatus = outcome.exitStatus;
    return outcome.previewOpen;
}

RunOutcome ReportRun::MakeAndOutput(RunShell& shell, bool again)
{
    RunOutcome outcome;
    if (m_settingsPath.empty())
        return outcome;
    if (!IsExistingFile(m_settingsPath))
    {
        ShowMissingFileUsage(*m_parser, m_settingsPath);
        return outcome;
    }

    const RunSettings settings = ReadRunSettings(m_settingsPath);
    // A PDF asked for on the command line is made whatever the settings say; a report made again
    // goes to the preview that asked for it.
    const PrintMethod method =
        again ? PrintMethod::Preview : m_pdf ? PrintMethod::Pdf : PrintMethodFromSetting(settings.printMethod);
    const std::string& templatePath = settings.templatePath;

    const std::string reportCharset = IsReadableFile(templatePath) ? TemplateCharset(templatePath) : std::string();
    if (!CollectParameters(settings.parameters, m_typedParameters, reportCharset, m_parameters))
        return outcome;
    // Both checks log what they find, so that one run names every fault of the template.
    const bool given = EveryUsedParameterGiven(
        templatePath, {settings.headerTemplate, settings.footerTemplate, settings.caption}, m_parameters);
    if (!NoParameterInsideStringOrComment(templatePath, m_parameters) || !given)
        return outcome;
    // The caption names windows and the print job, which show text, not markup.
    const auto asIs = [](const std::string& value) { return value; };
    if (!shell.PreparePrinting(method, SubstituteParameters(settings.caption, m_parameters, asIs),
                               SubstituteParameters(settings.headerTemplate, m_parameters, MarkupText),
                               SubstituteParameters(settings.footerTemplate, m_parameters, MarkupText), reportCharset,
                               templatePath))
        return outcome;

    if (!IsReadableFile(templatePath))
    {
        WriteLogLine("Not exists file " + templatePath, kErrorLog);
        return outcome;
    }

    ConnectionOptions connection = m_connectionOptions;
    connection.connectTimeoutSeconds = ConnectTimeoutFromSetting(settings.connectTimeout);
    connection.charset = ConnectionCharset(settings.connectionCharset, reportCharset);
    // Where a window shows the wait, the user decides how long a statement may take.
    if (shell.Unattended())
        connection.readTimeoutSeconds = ReadTimeoutFromSetting(settings.readTimeout);
    if (!m_connection.Connect(m_server, static_cast<std::uint32_t>(m_port), m_user, m_password, m_host, m_database,
                              connection))
        return outcome;
    m_connection.SetStatementWait(&shell.StatementWaiting());

    m_values = settings.escapeValues ? ValueText::Escaped : ValueText::Markup;
    const bool inMemory = method != PrintMethod::GenerateOnly && settings.notCreateTempFile;
    const ReportSource report = inMemory ? ReportSource::InMemory(ProcessToString(templatePath, shell))
                                         : ReportSource::InFile(ProcessToFile(templatePath, shell));

    const ReportPageSetup pageSetup = PageSetupFromSettings(settings.paperSize, settings.orientation,
                                                            settings.fitToWidth, settings.repeatCaptions,
                                                            settings.margins);
    const bool refused = m_connection.RefusedStatements() > 0;
    // A report made again with a refused statement has failed: the preview keeps the pages it has.
    const bool output = !(again && refused) && OutputFinishedReport(method, report, pageSetup, shell);

    // The preview window lives on in the event loop, but never with the connection open.
    m_connection.SetStatementWait(nullptr);
    m_connection.Close();

    const bool done = method == PrintMethod::GenerateOnly ? !report.path.empty() : output;
    if (done)
        outcome.exitStatus = refused ? kRunIncomplete : kRunSucceeded;
    // After a direct print no window of the program is left, so the run ends whatever happened.
    outcome.previewOpen = method == PrintMethod::Preview && output;
    return outcome;
}

void ReportRun::ForgetOptionTexts()
{
    m_server.clear();
    m_user.clear();
    m_password.clear();
    m_host.clear();
    m_database.clear();
    m_settingsPath.clear();
    m_pdfPath.clear();
    delete m_parser;
    m_parser = nullptr;
}

bool ReportRun::ParseCommandLine(int argc, wxChar** argv, RunShell& shell)
{
    delete m_parser;
    m_parser = new wxCmdLineParser(argc, argv);
    DeclareOptions(*m_parser);
    // Before anything can wait for the user: a command-line error shows its box from within Parse.
    // wxWidgets has its own copy of the arguments by now; the process list shows the original.
    HideProcessPassword();
    const int parsed = m_parser->Parse(true);
    shell.CommandLineParsed(parsed == -1);

    if (parsed == -1)
        return false;
    if (parsed == 0 && m_parser->Found(wxGetTranslation("version")))
    {
        std::printf("%s\n", ProgramVersion().c_str());
        std::fflush(stdout);
        return false;
    }
    const CommandLineValues values = TakeOptionValues(*m_parser);
    m_server = values.server;
    m_port = values.port;
    m_user = values.user;
    m_password = values.password;
    m_host = values.host;
    m_database = values.database;
    m_settingsPath = values.settingsPath;
    m_pdf = values.pdf;
    m_pdfPath = values.pdfPath;
    m_connectionOptions = TakeConnectionOptions(*m_parser);

    m_typedParameters.clear();
    for (auto& [name, value] : TakeParameterArguments(*m_parser))
    {
        if (IsParameterName(name))
            m_typedParameters.emplace_back(std::move(name), std::move(value));
        else if (wxMessageOutput* output = wxMessageOutput::Get())
            output->Printf("%s\n", wxString::Format(wxGetTranslation("'%s' is not a parameter NAME=VALUE whose "
                                                                       "NAME has only letters, digits and _."),
                                                     BytesAsWxString(name)));
    }
    return true;
}

bool ReportRun::OutputFinishedReport(PrintMethod method, const ReportSource& report,
                                     const ReportPageSetup& pageSetup, RunShell& shell)
{
    if (method != PrintMethod::Pdf)
        return shell.OutputReport(method, report, pageSetup, m_pdfPath);
    bool written = false;
    {
        // As while the report file is written: SIGTERM and SIGINT stop the PDF between two pages,
        // and a file-size limit fails its write instead of killing the run mid-file.
        const ReportFileSignals signals;
        written = shell.OutputReport(method, report, pageSetup, m_pdfPath);
    }
    if (InterruptionRequested())
    {
        if (!written)
            WriteLogLine("Interrupted by signal " + std::to_string(InterruptionSignal()) + ": the PDF was not written",
                         kErrorLog);
        m_connection.Close();
        EndByInterruptSignal();
    }
    return written;
}

std::string ReportRun::ProcessToFile(const std::string& templatePath, RunShell& shell)
{
    std::string reportPath;
    {
        const std::unique_ptr<RowProgress> progress = shell.MakeRowProgress(L"Запись результата в файл");
        DatabaseBlocks blocks(m_connection, *progress, m_values, m_parameters);
        const ReportFileSignals signals;
        // The report is named with the local time in seconds, as wxWidgets counts it.
        reportPath = GenerateReportFile(templatePath, static_cast<std::uint32_t>(wxGetLocalTime()), blocks,
                                        m_parameters);
    }
    // The unfinished file is gone by now; the run ends as the signal asked.
    if (InterruptionRequested())
    {
        m_connection.Close();
        EndByInterruptSignal();
    }
    return reportPath;
}

std::string ReportRun::ProcessToString(const std::string& templatePath, RunShell& shell)
{
    const std::unique_ptr<RowProgress> progress = shell.MakeRowProgress(L"Обработка результата в памяти");
    DatabaseBlocks blocks(m_connection, *progress, m_values, m_parameters);
    return GenerateReportText(templatePath, blocks, m_parameters);
}
