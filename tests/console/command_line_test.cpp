/*
 * Runs argument lists through DeclareOptions and a wxCmdLineParser and compares what comes out:
 * the parser's result, the values taken from it and the text shown to the user. Parse holds the
 * common path and builds a fresh parser for each list, so no row sees options left by another.
 * Shown text is caught by putting a CapturedOutput in place of the library's global message
 * output, which has to happen before parsing.
 */
#include "app/command_line.h"
#include "app/wide_arguments.h"
#include "text/screen_text.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>

#include <tuple>
#include <vector>

#include <wx/cmdline.h>
#include <wx/msgout.h>

namespace {

// Keeps what the parser shows the user instead of putting up a box.
class CapturedOutput : public wxMessageOutput
{
public:
    // Set returns the output that was active until now, and it is kept so that the destructor can
    // put it back. The library holds only a pointer, so the object must stay where it is while it
    // is installed.
    CapturedOutput() : m_previous(wxMessageOutput::Set(this)) {}
    ~CapturedOutput() override { wxMessageOutput::Set(m_previous); }
    const wxString& text() const { return m_text; }

protected:
    void Output(const wxString& text) override { m_text += text; }

private:
    wxMessageOutput* m_previous;
    wxString m_text;
};

struct Parsed
{
    // What wxCmdLineParser::Parse returned: 0 for success, -1 when help was asked for, a positive
    // number for a syntax error.
    int result = 0;
    CommandLineValues values;
    wxString shown;
};

Parsed Parse(std::vector<std::string> arguments)
{
    // The parser skips the first argument as the program's name. Without this, the first real
    // option of a row would be lost.
    arguments.insert(arguments.begin(), "reportprint");
    WideArguments argv(arguments);
    wxCmdLineParser parser;
    parser.SetCmdLine(argv.count(), argv.pointers());
    DeclareOptions(parser);
    // Installed before parsing and kept until the values are taken, because a refused port is
    // reported while they are taken: 98701 gives result 0 and still shows a message.
    CapturedOutput output;
    Parsed parsed;
    parsed.result = parser.Parse(true);
    // A syntax error does not stop the taking: the options read before it are expected in the
    // values, as bob is for -u bob -x. After help the values stay as constructed.
    if (parsed.result != -1)
        parsed.values = TakeOptionValues(parser);
    parsed.shown = output.text();
    return parsed;
}

// The tuple supplies the comparison. A member missing here is not compared by the tests, so a new
// value has to be added.
auto Fields(const CommandLineValues& v)
{
    return std::make_tuple(v.server, v.port, v.user, v.password, v.host, v.database, v.settingsPath);
}

CommandLineValues Defaults()
{
    return {"localhost", 3306, "root", "", "localhost", "mysql", "ini//report01.ini"};
}

// Starts from the defaults; a plain function pointer is enough because the rows' lambdas capture
// nothing.
CommandLineValues With(void (*change)(CommandLineValues&))
{
    CommandLineValues values = Defaults();
    change(values);
    return values;
}

TEST(CommandLine, TakesValuesAndDefaults)
{
    // Two kinds of refusal show in the results. For 33a the parser itself fails with 1 and stops,
    // so -d stock is lost and the database stays mysql. For 98701 parsing succeeds with 0, stock
    // is taken, and the port alone falls back to 3306.
    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        int result;
        CommandLineValues expected;
        const char* message;  // the end of what is shown after the usage; empty: nothing shown
    } cases[] = {
        {"no arguments", {}, 0, Defaults(), ""},
        {"every option by short name",
         {"-s", "db1", "-p", "3307", "-u", "bob", "-a", "pw", "-c", "h1", "-d", "stock", "-f", "x.ini"}, 0,
         {"db1", 3307, "bob", "pw", "h1", "stock", "x.ini"}, ""},
        {"every option by long name",
         {"--server=db1", "--port=3307", "--user=bob", "--password=pw", "--host=h1", "--database=stock", "--file=x.ini"}, 0,
         {"db1", 3307, "bob", "pw", "h1", "stock", "x.ini"}, ""},
        {"values joined to short names, in any order", {"-fx.ini", "-p3308", "-u=bob", "-d:stock"}, 0,
         {"localhost", 3308, "bob", "", "localhost", "stock", "x.ini"}, ""},
        {"a long option's value in the next argument", {"--port", "3313"}, 0,
         With([](CommandLineValues& v) { v.port = 3313; }), ""},
        {"the settings file given empty", {"-f", ""}, 0, With([](CommandLineValues& v) { v.settingsPath = ""; }), ""},
        {"Windows-1251 bytes reach the values unchanged", {"-f", "\xee\xf2\xf7\xb8\xf2.ini", "-a", "\xef\x98\xff"}, 0,
         With([](CommandLineValues& v) { v.settingsPath = "\xee\xf2\xf7\xb8\xf2.ini"; v.password = "\xef\x98\xff"; }), ""},
        {"a port with letters keeps 3306 and ignores what follows", {"-u", "bob", "-p", "33a", "-d", "stock"}, 1,
         With([](CommandLineValues& v) { v.user = "bob"; }), "'33a' is not a correct numeric value for option 'p'.\n"},
        {"a port beyond 32 bits keeps 3306", {"-p", "4294967297", "-d", "stock"}, 0,
         With([](CommandLineValues& v) { v.database = "stock"; }), "'4294967297' is not a correct numeric value for option 'port'.\n"},
        // Taken, it would connect to 98701 - 65536 = 33165.
        {"a port above 65535 keeps 3306", {"-p", "98701", "-d", "stock"}, 0,
         With([](CommandLineValues& v) { v.database = "stock"; }), "'98701' is not a correct numeric value for option 'port'.\n"},
        {"the highest port is taken", {"-p", "65535"}, 0, With([](CommandLineValues& v) { v.port = 65535; }), ""},
        {"a negative port within 32 bits is taken", {"-p", "-1"}, 0, With([](CommandLineValues& v) { v.port = -1; }), ""},
        {"an undeclared option", {"-u", "bob", "-x", "-d", "stock"}, 1,
         With([](CommandLineValues& v) { v.user = "bob"; }), "Unknown option 'x'\n"},
        {"an undeclared long option", {"--colour=red", "-u", "bob"}, 1, Defaults(), "Unknown long option 'colour'\n"},
        {"a bare argument", {"-u", "bob", "extra", "-d", "stock"}, 1,
         With([](CommandLineValues& v) { v.user = "bob"; }), "Unexpected parameter 'extra'\n"},
        {"the file option last without its value", {"-u", "bob", "-f"}, 1,
         With([](CommandLineValues& v) { v.user = "bob"; }), "Option 'f' requires a value.\n"},
        {"an invalid option before help is reported instead", {"-x", "-h"}, 1, Defaults(), "Unknown option 'x'\n"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const Parsed parsed = Parse(row.arguments);
        EXPECT_EQ(parsed.result, row.result);
        EXPECT_EQ(Fields(parsed.values), Fields(row.expected));
        // A row without a message demands that nothing at all was shown; the checks below would
        // fail on empty text.
        if (*row.message == '\0')
        {
            EXPECT_TRUE(parsed.shown.empty()) << parsed.shown;
            continue;
        }
        EXPECT_TRUE(parsed.shown.StartsWith(ProgramLogo())) << parsed.shown;
        EXPECT_TRUE(parsed.shown.EndsWith(row.message)) << parsed.shown;
    }
}

TEST(CommandLine, TakesTheConnectionsTlsSocketAndOptionFile)
{
    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        std::tuple<std::string, bool, std::string, std::string, std::string, bool, std::string> expected;
        // True where the command line supplied the value. An empty text counts too: -a followed by
        // an empty argument marks the password as given.
        std::array<bool, 5> given;  // server, port, user, password, database
    } cases[] = {
        {"none", {}, {"", false, "", "", "", false, ""}, {false, false, false, false, false}},
        {"every one", {"--socket=/run/db.sock", "--ssl", "--ssl-ca=ca.pem", "--ssl-cert", "c.pem", "--ssl-key=k.pem",
                       "--ssl-verify-server-cert", "--defaults-file=my.cnf"},
         {"/run/db.sock", true, "ca.pem", "c.pem", "k.pem", true, "my.cnf"}, {false, false, false, false, false}},
        // What the command line gives wins over the option file; a refused port gives nothing.
        {"the login values given", {"-s", "db", "-p", "3307", "-u", "bob", "-a", "", "-d", "stock"},
         {"", false, "", "", "", false, ""}, {true, true, true, true, true}},
        {"a refused port is not given", {"-p", "98701", "--defaults-file=my.cnf"},
         {"", false, "", "", "", false, "my.cnf"}, {false, false, false, false, false}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments = row.arguments;
        arguments.insert(arguments.begin(), "reportprint");
        WideArguments argv(arguments);
        wxCmdLineParser parser;
        parser.SetCmdLine(argv.count(), argv.pointers());
        DeclareOptions(parser);
        CapturedOutput output;
        parser.Parse(true);
        const ConnectionOptions taken = TakeConnectionOptions(parser);
        const TlsOptions& tls = taken.tls;
        EXPECT_EQ(std::make_tuple(taken.socket, tls.ssl, tls.sslCa, tls.sslCert, tls.sslKey, tls.verifyServerCert,
                                  taken.defaultsFile),
                  row.expected);
        // The flags in fromFile say the opposite, that the value may come from the option file, so
        // each is negated. The outer parentheses keep the commas within the braces from splitting
        // the macro's arguments.
        EXPECT_EQ((std::array<bool, 5>{!taken.fromFile.server, !taken.fromFile.port, !taken.fromFile.user,
                                       !taken.fromFile.password, !taken.fromFile.database}),
                  row.given);
    }
}

TEST(CommandLine, HelpShowsTheUsageAlone)
{
    // In the last list help comes before the undeclared -x, so parsing ends at -h and x is not
    // reported. The first list names its type because the element type is deduced from it.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-h"}, {"--help"}, {"-u", "bob", "-h", "-x"}})
    {
        SCOPED_TRACE(arguments.back());
        const Parsed parsed = Parse(arguments);
        EXPECT_EQ(parsed.result, -1);
        EXPECT_TRUE(parsed.shown.StartsWith(ProgramLogo() + "\nUsage: ")) << parsed.shown;
        EXPECT_EQ(parsed.shown.Find("Unknown"), wxNOT_FOUND);
    }
}

TEST(CommandLine, UsageListsTheEntriesInOrderWithTheirDescriptions)
{
    wxCmdLineParser parser;
    DeclareOptions(parser);
    const wxString usage = parser.GetUsageString();
    const wchar_t* const entries[][2] = {
        {L"-h, --help", L"\tэто окно"},
        {L"--version", L"\tназвание и версия программы"},
        {L"-s, --server=<str>", L"ip или имя компьютера с mysql сервером(localhost)"},
        {L"-p, --port=<num>", L"порт mysql сервера(3306)"},
        {L"-u, --user=<str>", L"имя пользователя(root)"},
        {L"-a, --password=<str>", L"пароль пользователя"},
        {L"-c, --host=<str>", L"ip или имя компьютера для авторизации(localhost)"},
        {L"-d, --database=<str>", L"название базы(mysql)"},
        {L"-f, --file=<str>", L"\tфайл с настройками для печати(report01.ini)"},
        {L"--socket=<str>", L"сокет сервера вместо TCP"},
        {L"--ssl", L"\tсоединение только через TLS"},
        {L"--ssl-ca=<str>", L"сертификат центра сертификации (TLS)"},
        {L"--ssl-cert=<str>", L"сертификат клиента (TLS)"},
        {L"--ssl-key=<str>", L"ключ клиента (TLS)"},
        {L"--ssl-verify-server-cert", L"проверять сертификат и имя сервера"},
        {L"--defaults-file=<str>", L"файл параметров соединения, группы [client] и [reportprint]"},
    };
    EXPECT_TRUE(usage.StartsWith(wxString(L"ПЕЧАТЬ НА ПРИНТЕРЕ РЕЗУЛЬТАТОВ ЗАПРОСА К MySQL СЕРВЕРУ\nВерсия 1.1\n")));
    EXPECT_EQ(ProgramLogo().Freq('\n'), 3u);
    // Moves past each line found, so an entry that stands too early in the usage is missed and
    // fails the test.
    size_t from = 0;
    for (const auto& entry : entries)
    {
        SCOPED_TRACE(entry[0]);
        const size_t name = usage.find(entry[0], from);
        ASSERT_NE(name, wxString::npos) << usage;
        const size_t lineEnd = usage.find('\n', name);
        // The description must stand on the entry's own line. If that is the last line and has no
        // line feed, lineEnd is npos and the cut runs to the end of the text.
        EXPECT_NE(usage.substr(name, lineEnd - name).find(entry[1]), wxString::npos) << usage;
        from = lineEnd;
    }
}

TEST(CommandLine, MissingFileUsageOpensWithThePathAsTyped)
{
    wxCmdLineParser parser;
    DeclareOptions(parser);
    for (const std::string& path : {std::string("ini//report01.ini"), std::string("\xee\xf2\xf7\xb8\xf2.ini")})
    {
        // One capture for each path, so the text starts with this path's message.
        CapturedOutput output;
        ShowMissingFileUsage(parser, path);
        SCOPED_TRACE(path);
        EXPECT_TRUE(output.text().StartsWith(wxString(L"Файл ") + ScreenText(path) + L" не существует.\n\n" +
                                             ProgramLogo() + "\nUsage: "))
            << output.text();
    }
}

}  // namespace
