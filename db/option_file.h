// The option file of --defaults-file, read by the program itself rather than left to Connector/C,
// which re-applies every line of a file it reads over the options set before the connection (a
// line "ssl-verify-server-cert=0" undid the command line's), drops bare lines (a bare
// "ssl-verify-server-cert" never took effect), and gives nothing back of what it read.
#pragma once

#include "db/connection_options.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One option of a group that is read: its name with "_" as "-" and without a "loose-" prefix,
// its value without the quotes around it and with its escapes (\n \t \r \b \s \\ \" \') read;
// a bare name has no value.
struct OptionFileLine
{
    std::string name;
    std::optional<std::string> value;
};

// Appends the options of the groups [client], [client-server], [client-mariadb] and
// [reportprint] (in any letter case) in the order the file and what it includes give them, with
// the syntax of the MariaDB command-line client: "#" or ";" starts a comment line, "#" outside
// quotes ends a value, "!include FILE" reads a file and "!includedir FOLDER" its *.cnf files by
// name, each from no group on. A missing included file or folder is passed over. False, after one
// line in "error.log", when the file is missing, unreadable or a folder ("Could not open required
// defaults file: " and its absolute path, as the client words it), or when a line stands before
// any group or opens a group without closing it.
bool ReadOptionFile(const std::string& path, std::vector<OptionFileLine>& options);

// What an option file gives a connection, each value from the last line that names it.
struct OptionFileConnection
{
    // Empty (0 for the port): not given, or given empty, which leaves the built-in default.
    std::string host;
    std::uint32_t port = 0;
    std::string user;
    std::string password;
    std::string database;
    std::string socket;
    // As the client takes them: "ssl" and each of the TLS files turn TLS on, "skip-ssl",
    // "disable-ssl" and "ssl=0" off again; the files are used only when TLS is on in the end.
    TlsOptions tls;
    // Every other option, as the text of an option file for Connector/C.
    std::string otherOptions;
};

OptionFileConnection ConnectionFromOptionFile(const std::vector<OptionFileLine>& options);

// The login of a connection: what the command line gave, and its built-in defaults.
struct ConnectionLogin
{
    std::string server;
    std::uint32_t port = 0;
    std::string user;
    std::string password;
    std::string database;
};

// Puts the file's values under what the command line gave: a login value that options.fromFile
// marks takes the file's, where the file has one. TLS is on when either asks for it, the command
// line's TLS files win over the file's, and the server's certificate is checked when either asks:
// a file never weakens what the command line asks for. The file's other options go to
// options.otherOptions.
void TakeOptionFile(const OptionFileConnection& file, ConnectionLogin& login, ConnectionOptions& options);

// An option file in memory, for Connector/C, which reads options only from a path: the path names
// the file while the object lives. Nothing of it reaches the disk.
class InMemoryOptionFile
{
public:
    explicit InMemoryOptionFile(const std::string& text);
    ~InMemoryOptionFile();
    InMemoryOptionFile(const InMemoryOptionFile&) = delete;
    InMemoryOptionFile& operator=(const InMemoryOptionFile&) = delete;

    // False, after a line in "error.log", when the file could not be made.
    bool Made() const { return m_fd >= 0; }
    std::string Path() const;

private:
    int m_fd = -1;
};
