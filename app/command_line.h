// The command line: the option table, its defaults and the usage texts.
#pragma once

#include "db/connection_options.h"

#include <string>
#include <utility>
#include <vector>

class wxCmdLineParser;
class wxString;

// What the command line gives a run, as the bytes that were typed; every option that is absent
// or refused takes its default ("localhost", 3306, "root", "", "localhost", "mysql",
// "ini//report01.ini").
struct CommandLineValues
{
    std::string server;
    int port = 3306;
    std::string user;
    std::string password;
    std::string host;
    std::string database;
    std::string settingsPath;
    // -o / --pdf: the PDF file to write the report into instead of showing or printing it.
    bool pdf = false;
    std::string pdfPath{};
};

// The program's name and version, "reportprint 1.1", as --version prints it.
std::string ProgramVersion();

// The three lines at the head of every usage text, each ended by a line feed.
wxString ProgramLogo();

// Declares the help and version switches and the seven options in the order of the usage listing, with their
// descriptions, and sets the logo.
void DeclareOptions(wxCmdLineParser& parser);

// The values after Parse. A port above 65535 is refused like a value that is no number: the
// usage and the parser's numeric-value message are shown, and the port keeps its default.
CommandLineValues TakeOptionValues(const wxCmdLineParser& parser);
// The connection's socket, TLS and option file as given (empty or false when not); the login
// values that the command line did not give (a refused port counts as none) are marked to come
// from the option file. The character set and the timeout keep their defaults.
ConnectionOptions TakeConnectionOptions(const wxCmdLineParser& parser);

// The report parameters of -P/--param NAME=VALUE, in their order, as the bytes that were typed,
// cut at the first "="; the names are not checked here.
std::vector<std::pair<std::string, std::string>> TakeParameterArguments(const wxCmdLineParser& parser);

// Shows the usage headed by "Файл <path> не существует." and a blank line.
void ShowMissingFileUsage(wxCmdLineParser& parser, const std::string& settingsPath);
