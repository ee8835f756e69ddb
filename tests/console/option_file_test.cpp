// The option file reader against the MariaDB client's own: my_print_defaults (of mariadb-client)
// prints what the client reads from the same file for the same groups.
#include "db/option_file.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace {

// Splits at line feeds and drops them. Text ending in a line feed gives no empty last line, while
// a blank line between others is kept.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// What the client reads, as "name=value" or "name", its names written as the reader gives them.
std::vector<std::string> ClientReading(const std::string& path)
{
    std::vector<std::string> options;
    for (std::string line : Lines(CommandOutput("my_print_defaults --defaults-file=" + path +
                                                " client client-server client-mariadb reportprint 2>&1")))
    {
        // The command's error output is joined to its normal output, so a refusal arrives here as
        // a line without the dashes. It is marked, so that it cannot pass for an option.
        if (line.compare(0, 2, "--") != 0)
        {
            options.push_back("(not an option) " + line);
            continue;
        }
        line.erase(0, 2);
        // A bare option has no =, so find returns npos and the whole line counts as the name.
        const std::size_t nameEnd = std::min(line.find('='), line.size());
        // Only the name is changed; an underscore in a value stays. This comes before the loose-
        // test so that one form is enough to look for: loose_ssl_cert=c becomes loose-ssl-cert=c
        // and then ssl-cert=c.
        std::replace(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(nameEnd), '_', '-');
        if (line.compare(0, 6, "loose-") == 0)
            line.erase(0, 6);
        options.push_back(line);
    }
    return options;
}

// Writes the program's reading in the same form as ClientReading. An option without a value gives
// its bare name, one with an empty value would give name=.
std::vector<std::string> OurReading(const std::string& path)
{
    std::vector<OptionFileLine> read;
    // On failure the message shows error.log, where the reader writes its reason.
    EXPECT_TRUE(ReadOptionFile(path, read)) << ReadFileBytes("error.log");
    std::vector<std::string> options;
    for (const OptionFileLine& option : read)
        options.push_back(option.value ? option.name + "=" + *option.value : option.name);
    return options;
}

TEST(OptionFile, IsReadAsTheClientReadsIt)
{
    // Each expected list is checked against both readers, so a wrong row fails on the client's
    // side too. In the escapes row, a\sb gives a blank, \q is no known escape and keeps its
    // backslash, and a doubled backslash gives one.
    const struct
    {
        const char* name;
        std::string text;
        std::vector<std::string> expected;
    } cases[] = {
        // The later line wins, whichever group it stands in: the order must stay the file's.
        {"the groups read, in the file's order",
         "[client]\nuser=one\n[reportprint]\nuser=two\n[client]\nuser=three\n[mysqld]\nuser=server\n"
         "[client-server]\nport=1\n[client-mariadb]\nport=2\n[mysql]\nport=3\n",
         {"user=one", "user=two", "user=three", "port=1", "port=2"}},
        {"group names in any case, blanks before the bracket",
         "[CLIENT  ]\nhost=a\n[ client]\nhost=b\n[ReportPrint]\nhost=c\n", {"host=a", "host=c"}},
        {"comment lines and comments after a value",
         "[client]\n# user=x\n; user=y\n  # user=z\n\nhost = db # the main one\n", {"host=db"}},
        {"a # within quotes is kept", "[client]\nssl-ca=\"/etc/a #1/ca.pem\" # ours\n", {"ssl-ca=/etc/a #1/ca.pem"}},
        {"quotes only around the whole value",
         "[client]\np1=\"a b\"\np2='c'\np3=\"d'\np4=\"\np5=  \"  e  \"  \n",
         {"p1=a b", "p2=c", "p3=\"d'", "p4=\"", "p5=  e  "}},
        {"escapes", "[client]\np1=a\\sb\np2=\"q\\\"x\"\np3=\\q\\\\\np4=tab\\there\n",
         {"p1=a b", "p2=q\"x", "p3=\\q\\", "p4=tab\there"}},
        {"_ is -, and loose- is dropped", "[client]\nssl_verify_server_cert\nloose-ssl-key=k\nloose_ssl_cert=c\n",
         {"ssl-verify-server-cert", "ssl-key=k", "ssl-cert=c"}},
        {"bare options, also as the last line without a line feed", "[client]\nssl\ncompress\nssl-verify-server-cert",
         {"ssl", "compress", "ssl-verify-server-cert"}},
        {"carriage returns before the line feeds", "[client]\r\nuser=a\r\nssl\r\n", {"user=a", "ssl"}},
        {"!include reads a file from no group on, then the group goes on",
         "[client]\nuser=one\n!include included.cnf\npassword=after\n", {"user=one", "user=inc", "password=after"}},
        {"!includedir reads its .cnf files by name", "[reportprint]\n!includedir conf.d\nuser=last\n",
         {"port=1", "port=2", "user=last"}},
        {"a missing included file is passed over", "[client]\n!include no-such.cnf\nuser=a\n", {"user=a"}},
    };
    TempWorkingFolder folder;
    // The included file names its own groups, as the [client] of the including file does not carry
    // over into it.
    WriteFileBytes("included.cnf", "[mysqld]\nuser=server\n[reportprint]\nuser=inc\n");
    ::mkdir("conf.d", 0700);
    // Written before a.cnf, so that the expected port=1, port=2 follows from the names and not
    // from the order of creation; c.txt must not add port=3.
    WriteFileBytes("conf.d/b.cnf", "[client]\nport=2\n");
    WriteFileBytes("conf.d/a.cnf", "[client]\nport=1\n");
    WriteFileBytes("conf.d/c.txt", "[client]\nport=3\n");
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        WriteFileBytes("my.cnf", row.text);
        EXPECT_EQ(OurReading("my.cnf"), row.expected);
        EXPECT_EQ(ClientReading("my.cnf"), row.expected);
    }
}

// A file that cannot be read, or that the client gives up on, refuses the run, with the client's
// first line (the rest is "Fatal error in defaults handling. Program aborted").
TEST(OptionFile, RefusesWhatTheClientRefuses)
{
    TempWorkingFolder folder;
    ::mkdir("folder.cnf", 0700);
    // The messages name the file by its absolute path, with symbolic links in the temporary
    // folder's path resolved.
    const std::string here = std::filesystem::canonical(folder.path()).string();
    const struct
    {
        const char* name;
        std::string path;
        std::string text;  // written to path unless empty
        std::string message;
    } cases[] = {
        {"a missing file, named by its absolute path", "missing.cnf", "",
         "Could not open required defaults file: " + here + "/missing.cnf"},
        // The client reads a folder as an empty file and logs in with its built-in defaults.
        {"a folder", "folder.cnf", "", "Could not open required defaults file: " + here + "/folder.cnf"},
        {"an option before any group", "early.cnf", "# a comment\nuser=a\n[client]\n",
         "error: Found option without preceding group in config file: " + here + "/early.cnf at line: 2"},
        {"a group not closed", "open.cnf", "[client]\nuser=a\n[reportprint\nssl\n",
         "error: Wrong group definition in config file: " + here + "/open.cnf at line 3"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // Rows share the folder, so the log of the row before has to go before this row's entries
        // are compared.
        std::remove("error.log");
        if (!row.text.empty())
            WriteFileBytes(row.path, row.text);
        std::vector<OptionFileLine> read;
        EXPECT_FALSE(ReadOptionFile(row.path, read));
        ExpectLogEntries("error.log", {row.message});
        const std::vector<std::string> client = ClientReading(row.path);
        // The one row where the two differ: the client prints nothing for a folder, while the
        // reader refuses it. For the others only the client's first line is compared, with the
        // mark that ClientReading put before it.
        if (row.path == "folder.cnf")
            EXPECT_TRUE(client.empty()) << client.at(0);
        else
            EXPECT_EQ(client.at(0), "(not an option) " + row.message);
    }
}

}  // namespace
