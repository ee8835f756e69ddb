// The application object: the whole run happens once, inside OnInit.
#pragma once

#include "db/db_connection.h"

#include <string>

#include <wx/app.h>

class wxCmdLineParser;
class ReportPrinting;
class wxProgressDialog;

class ReportPrintApp : public wxApp
{
public:
    ReportPrintApp() = default;
    ~ReportPrintApp() override;

    // Runs the run sequence once. True only when a preview window is open as it returns, so that
    // the event loop runs until the window is closed; false ends the process with status 255.
    bool OnInit() override;

    // After the event loop: forgets the option texts, releases the parser, returns 0.
    int OnExit() override;

private:
    // False when help was asked for; otherwise the option members hold their values.
    bool ParseCommandLine();

    // The report of the template in a new file in "temp" (its path is returned, empty when there
    // is none; SIGTERM or SIGINT while it is written ends the process), or in memory.
    std::string ProcessToFile(const std::string& templatePath);
    std::string ProcessToString(const std::string& templatePath);

    ReportPrinting* m_printing = nullptr;  // a wxHtmlEasyPrinting
    wxCmdLineParser* m_parser = nullptr;
    DbConnection m_connection;
    std::string m_server;
    std::string m_user;
    std::string m_password;
    std::string m_host;
    std::string m_database;
    std::string m_settingsPath;
    std::string m_reportText;
    int m_port = 0;
    wxProgressDialog* m_progress = nullptr;
};

wxDECLARE_APP(ReportPrintApp);
