// The run sequence, the same with and without a display: command line, settings, connection,
// report, and its hand-over to whatever shows or prints it.
#pragma once

#include "db/db_connection.h"
#include "print/page_setup.h"
#include "report/parameters.h"
#include "report/value_text.h"

#include <memory>
#include <string>

#include <wx/string.h>

struct ReportSource;
class RowProgress;
class StatementWait;
class wxCmdLineParser;
enum class PrintMethod;

// Exit statuses: the run did its job; the report was made but a block's statement was refused;
// no report was made or printed.
constexpr int kRunSucceeded = 0;
constexpr int kRunIncomplete = 1;
constexpr int kNothingMade = 255;

// What the run needs of its surroundings: windows on a display, the terminal without one.
class RunShell
{
public:
    virtual ~RunShell() = default;
    // Parsing has shown what it had to say (through wxMessageOutput); helpAsked tells whether
    // that was the usage asked for.
    virtual void CommandLineParsed(bool helpAsked) = 0;
    // Makes what previews or prints the report; false, after saying why, when the method needs
    // something this run lacks.
    // The texts are bytes in the report's charset, the one its template declares; templatePath
    // is the template's, whose folder the pages' pictures are read from.
    virtual bool PreparePrinting(PrintMethod method, const std::string& caption, const std::string& headerTemplate,
                                 const std::string& footerTemplate, const std::string& reportCharset,
                                 const std::string& templatePath) = 0;
    virtual std::unique_ptr<RowProgress> MakeRowProgress(const wxString& title) = 0;
    virtual StatementWait& StatementWaiting() = 0;
    // True, once PreparePrinting has run, when no window lets a user give up a statement that
    // keeps the run waiting: without a display, and for a PDF of -o.
    virtual bool Unattended() const = 0;
    // True when a preview window is open, the report went out to the printer or its PDF file
    // (pdfPath, with the Pdf method) is complete; GenerateOnly only releases what PreparePrinting
    // made. A PDF stops between pages once a stop is requested (report/interruption.h).
    virtual bool OutputReport(PrintMethod method, const ReportSource& report, const ReportPageSetup& pageSetup,
                              const std::string& pdfPath) = 0;
};

struct RunOutcome
{
    bool previewOpen = false;
    // Once the preview is closed, when one is open.
    int exitStatus = kNothingMade;
};

class ReportRun
{
public:
    ReportRun() = default;
    ReportRun(const ReportRun&) = delete;
    ReportRun& operator=(const ReportRun&) = delete;
    ~ReportRun();

    // argc and argv: the process arguments as wxWidgets holds them.
    RunOutcome MakeAndOutputReport(int argc, wxChar** argv, RunShell& shell);

    // For the preview window that MakeAndOutputReport left open: reads the settings file and the
    // template again and runs every statement on a new connection, with the same options and
    // parameters of the command line, and has the shell preview the new report. False, with the
    // failure in the logs as in any run, when no report was made or a statement was refused;
    // exitStatus becomes that of the new report when it is shown.
    bool RemakeReport(RunShell& shell, int& exitStatus);

    // After the event loop: forgets the option texts and releases the parser. Until then they
    // are kept, the password too, for the preview's RemakeReport.
    void ForgetOptionTexts();

private:
    // The run after the command line; again: for RemakeReport.
    RunOutcome MakeAndOutput(RunShell& shell, bool again);
    // False when the run ends here: help or the version was asked for.
    bool ParseCommandLine(int argc, wxChar** argv, RunShell& shell);

    // The report of the template in a new file in "temp" (its path is returned, empty when there
    // is none; SIGTERM or SIGINT while it is written ends the process), or in memory.
    std::string ProcessToFile(const std::string& templatePath, RunShell& shell);
    std::string ProcessToString(const std::string& templatePath, RunShell& shell);
    // Gives the finished report to the shell on the pages of pageSetup; a PDF is written with
    // SIGTERM and SIGINT as stop requests, which end the run once it is given up.
    bool OutputFinishedReport(PrintMethod method, const ReportSource& report, const ReportPageSetup& pageSetup,
                              RunShell& shell);

    wxCmdLineParser* m_parser = nullptr;
    DbConnection m_connection;
    std::string m_server;
    std::string m_user;
    std::string m_password;
    std::string m_host;
    std::string m_database;
    std::string m_settingsPath;
    int m_port = 0;
    bool m_pdf = false;
    std::string m_pdfPath;
    // TLS, socket and option file of the command line; the character set and timeout come from
    // the template and the settings.
    ConnectionOptions m_connectionOptions;
    ValueText m_values = ValueText::Markup;
    // The report parameters of the command line, as typed; those of the settings come later.
    std::vector<std::pair<std::string, std::string>> m_typedParameters;
    Parameters m_parameters;
};
