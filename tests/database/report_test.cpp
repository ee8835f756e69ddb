#include "report/interruption.h"
#include "report/report_generation.h"
#include "tests/database/fixture_database.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

namespace {

const std::string kTemplates = REPORTPRINT_SOURCE_DIR "/tests/data/templates";

std::vector<std::string> GoldenCases()
{
    std::vector<std::string> names;
    if (DIR* folder = opendir(kTemplates.c_str()))
    {
        while (const dirent* entry = readdir(folder))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(folder);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Each folder of tests/data/templates holds a template and the report it must give against the
// fixture database, byte for byte, by both routes.
TEST(Report, TemplatesGiveTheirExpectedReports)
{
    const std::vector<std::string> cases = GoldenCases();
    ASSERT_FALSE(cases.empty()) << kTemplates;
    for (const std::string& name : cases)
    {
        SCOPED_TRACE(name);
        const std::string templatePath = kTemplates + "/" + name + "/template.html";
        const std::string expected = ReadFileBytes(kTemplates + "/" + name + "/expected.html");
        TempWorkingFolder folder;
        mkdir("temp", 0777);
        DbConnection connection;
        ConnectToFixture(connection);
        RecordedProgress progress;
        DatabaseBlocks blocks(connection, progress);

        EXPECT_EQ(GenerateReportText(templatePath, blocks), expected);
        const std::string path = GenerateReportFile(templatePath, 1797736000, blocks);
        EXPECT_EQ(path, "temp//1797736000.html");
        EXPECT_EQ(ReadFileBytes(path), expected);
    }
}

TEST(Report, LogsEveryStatementAsRun)
{
    TempWorkingFolder folder;
    WriteFileBytes("t.html", "<QUERY_LABEL>\r\nselect name\r\n from parts where name='Nut'\r\n</QUERY_LABEL>"
                             "<QUERY_TABLE>select nonsense</QUERY_TABLE><QUERY_TABLE>select 1</QUERY_TABLE>");
    DbConnection connection;
    ConnectToFixture(connection);
    RecordedProgress progress;
    DatabaseBlocks blocks(connection, progress);
    EXPECT_EQ(GenerateReportText("t.html", blocks),
              "<QUERY_LABEL><label>Nut</label></QUERY_LABEL><QUERY_TABLE></QUERY_TABLE>"
              "<QUERY_TABLE><table><tr><td>1</td></tr></table></QUERY_TABLE>");
    ExpectLogEntries("prnquery.log", {"select name from parts where name='Nut'", "select 1"});
    ExpectLogEntries("error.log", {"ERROR QUERY: select nonsense", "MySQL error 1054: Unknown column 'nonsense' in 'SELECT'"});
    EXPECT_EQ(progress.events, (std::vector<std::string>{"open 1", "1/1", "close"}))
        << "a refused table shows no progress";
}

TEST(Report, ProgressCountsTheRowsUpToTheLast)
{
    const struct
    {
        std::uint32_t rows;
        std::vector<std::string> events;  // empty: checked by the rules below
    } cases[] = {
        {0, {"open 0", "close"}},
        {3, {"open 3", "3/3", "close"}},
        {200000, {}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.rows);
        TempWorkingFolder folder;
        DbConnection connection;
        ConnectToFixture(connection);
        RecordedProgress progress;
        DatabaseBlocks blocks(connection, progress);
        const std::string statement = "select seq from seq_1_to_" + std::to_string(std::max(row.rows, 1u)) +
                                      " where seq <= " + std::to_string(row.rows);
        WriteFileBytes("t.html", "<QUERY_TABLE>" + statement + "</QUERY_TABLE>");
        const std::string report = GenerateReportText("t.html", blocks);
        EXPECT_EQ(static_cast<std::uint32_t>(std::count(report.begin(), report.end(), '\n')), 0u);
        if (!row.events.empty())
        {
            EXPECT_EQ(progress.events, row.events);
            continue;
        }
        const std::string last = std::to_string(row.rows);
        ASSERT_GE(progress.events.size(), 3u);
        EXPECT_EQ(progress.events.front(), "open " + last);
        EXPECT_EQ(progress.events[progress.events.size() - 2], last + "/" + last);
        EXPECT_EQ(progress.events.back(), "close");
        EXPECT_LT(progress.events.size(), 100u) << "a redraw per row would cost minutes on a large table";
        EXPECT_NE(report.find("<tr><td>" + last + "</td></tr></table>"), std::string::npos);
    }
}

// A table far larger than the client's memory: its rows are written as they come from the server,
// so the whole table reaches the report, counted on the progress as they come and in full at the
// last row.
TEST(Report, ATableLargerThanTheClientsMemoryIsWrittenInFull)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit would leave";
#else
    TempWorkingFolder folder;
    mkdir("temp", 0777);
    const std::uint32_t rows = 2000000;
    // About 400 MB as a result held whole.
    const std::string table = "select seq, repeat('x', 200) from seq_1_to_" + std::to_string(rows);
    WriteFileBytes("t.html", "<QUERY_TABLE>" + table + "</QUERY_TABLE><QUERY_LABEL>select 'after'</QUERY_LABEL>");
    const std::string outcome = RunInChild(
        [] {
            DbConnection connection;
            ConnectToFixture(connection);
            const rlimit limit{256u << 20, 256u << 20};
            setrlimit(RLIMIT_AS, &limit);
            RecordedProgress progress;
            DatabaseBlocks blocks(connection, progress);
            const std::string path = GenerateReportFile("t.html", 1797736000, blocks);
            const std::vector<std::string>& events = progress.events;
            const bool countedOnTheWay = std::any_of(events.begin(), events.end(), [](const std::string& event) {
                return event.size() > 2 && event.compare(event.size() - 2, 2, "/?") == 0 && event != "0/?";
            });
            return path + " " + (events.size() >= 3 ? events.front() + " " + events[events.size() - 2] : "few events") +
                   (countedOnTheWay ? " counted on the way" : "");
        },
        false);
    EXPECT_EQ(outcome, "temp//1797736000.html open ? " + std::to_string(rows) + "/" + std::to_string(rows) +
                           " counted on the way");
    ExpectLogEntries("error.log", {});
    ExpectLogEntries("prnquery.log", {table, "select 'after'"});
    const std::string row = "</td><td>" + std::string(200, 'x') + "</td></tr>";
    std::uintmax_t size = std::string("<QUERY_TABLE><table></table></QUERY_TABLE><QUERY_LABEL><label>after</label></QUERY_LABEL>").size();
    for (std::uint32_t seq = 1; seq <= rows; ++seq)
        size += std::string("<tr><td>").size() + std::to_string(seq).size() + row.size();
    std::error_code error;
    EXPECT_EQ(std::filesystem::file_size("temp/1797736000.html", error), size);
    std::ifstream report("temp/1797736000.html", std::ios::binary);
    const std::string end = "<tr><td>" + std::to_string(rows) + row + "</table></QUERY_TABLE><QUERY_LABEL><label>after</label></QUERY_LABEL>";
    report.seekg(-static_cast<std::streamoff>(end.size()), std::ios::end);
    std::string tail(end.size(), '\0');
    report.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    EXPECT_EQ(tail, end);
#endif
}

// The connection is killed by the second block: the later blocks are refused, and the report still
// holds everything around them.
TEST(Report, ALostConnectionRefusesTheLaterBlocksAndTheReportCompletes)
{
    TempWorkingFolder folder;
    mkdir("temp", 0777);
    WriteFileBytes("t.html", "<QUERY_LABEL>select 1</QUERY_LABEL>\n<QUERY_LABEL>kill connection_id()</QUERY_LABEL>\n"
                             "<QUERY_TABLE>select 2</QUERY_TABLE>\n<QUERY_LABEL>select 3</QUERY_LABEL>\nend\n");
    DbConnection connection;
    ConnectToFixture(connection);
    RecordedProgress progress;
    DatabaseBlocks blocks(connection, progress);
    const std::string path = GenerateReportFile("t.html", 1797736000, blocks);
    EXPECT_EQ(ReadFileBytes(path), "<QUERY_LABEL><label>1</label></QUERY_LABEL>\n<QUERY_LABEL></QUERY_LABEL>\n"
                                   "<QUERY_TABLE></QUERY_TABLE>\n<QUERY_LABEL></QUERY_LABEL>\nend\n");
    ExpectLogEntries("error.log",
                     {"ERROR QUERY: kill connection_id()", "MySQL error 1927: Connection was killed",
                      "ERROR QUERY: select 2", "MySQL error 2013: Lost connection to server during query",
                      "ERROR QUERY: select 3", "MySQL error 2006: Server has gone away"});
    EXPECT_TRUE(connection.Close());
}

// Larger than the server takes in one packet: refused, and the server then drops the connection, so
// the next block is refused too; the copy goes on to the end.
TEST(Report, AFiftyMegabyteStatementIsRefusedAndTheCopyGoesOn)
{
    TempWorkingFolder folder;
    const std::string statement = "select '" + std::string(50 * 1024 * 1024, 'x') + "'";
    WriteFileBytes("t.html", "<p><QUERY_LABEL>" + statement + "</QUERY_LABEL><QUERY_LABEL>select 'after'</QUERY_LABEL>");
    DbConnection connection;
    ConnectToFixture(connection);
    RecordedProgress progress;
    DatabaseBlocks blocks(connection, progress);
    EXPECT_EQ(GenerateReportText("t.html", blocks),
              "<p><QUERY_LABEL></QUERY_LABEL><QUERY_LABEL></QUERY_LABEL>");
    ExpectLogEntries("error.log", {"ERROR QUERY: " + statement, "MySQL error 2006: Server has gone away",
                                   "ERROR QUERY: select 'after'", "MySQL error 2006: Server has gone away"});
}

// A stop or a full disk in the middle of a large table: no file is left under either name. A stop,
// raised as the table's statement returns, also spares the server the rest of the rows (the last
// row always shows on the progress) and the later blocks.
TEST(Report, ATableCutShortLeavesNoFile)
{
    const std::string table = "select seq, repeat('x',100) from seq_1_to_200000";
    const struct
    {
        const char* name;
        int signalNumber;
        rlim_t sizeLimit;
        std::string logLine;
        std::string lastBeforeClose;
        std::vector<std::string> statementsRun;
    } cases[] = {
        {"SIGTERM", SIGTERM, RLIM_INFINITY, "Interrupted by signal 15: the report was not written", "open 200000",
         {table}},
        {"SIGINT", SIGINT, RLIM_INFINITY, "Interrupted by signal 2: the report was not written", "open 200000",
         {table}},
        {"a file-size limit", 0, 1024 * 1024, "Not write file temp//1797736000.html", "200000/200000",
         {table, "select 'after'"}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        TempWorkingFolder folder;
        mkdir("temp", 0777);
        WriteFileBytes("t.html", "<QUERY_TABLE>" + table + "</QUERY_TABLE><QUERY_LABEL>select 'after'</QUERY_LABEL>");
        const std::string outcome = RunInChild(
            [&] {
                if (row.signalNumber != 0)
                    std::signal(row.signalNumber, [](int caught) { RequestInterruption(caught); });
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit {row.sizeLimit, row.sizeLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
                DbConnection connection;
                ConnectToFixture(connection);
                SignalAtOpen progress(row.signalNumber);
                DatabaseBlocks blocks(connection, progress);
                const std::string path = GenerateReportFile("t.html", 1797736000, blocks);
                const std::vector<std::string>& events = progress.events;
                return "[" + path + "] " + (events.size() >= 2 ? events[events.size() - 2] : "no events");
            },
            false);
        EXPECT_EQ(outcome, "[] " + row.lastBeforeClose);
        EXPECT_TRUE(std::filesystem::is_empty("temp"));
        ExpectLogEntries("error.log", {row.logLine});
        ExpectLogEntries("prnquery.log", row.statementsRun);
    }
}

std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (const unsigned char byte : bytes)
        hex += {kDigits[byte >> 4], kDigits[byte & 15]};
    return hex;
}

// A parameter reaches the server as one string literal holding its bytes, whatever it holds: the
// server's hex() of what it received is the value's.
TEST(Report, ParametersReachTheServerAsStringLiterals)
{
    const struct
    {
        const char* name;
        std::string value;
        std::string charset;
        std::string literal;  // as it stands in the statement and prnquery.log
    } cases[] = {
        {"a quote", "O'Brien", "cp1251", "'O\\'Brien'"},
        {"a backslash", "C:\\temp\\", "cp1251", "'C:\\\\temp\\\\'"},
        {"a statement's end and a comment", "'; drop table stock; --", "cp1251", "'\\'; drop table stock; --'"},
        {"Cyrillic in a Windows-1251 report", "\xd1\xf7\xb8\xf2", "cp1251", "'\xd1\xf7\xb8\xf2'"},
        {"Cyrillic and an emoji in a UTF-8 report", "\xd0\xa1\xd1\x87\xd1\x91\xd1\x82 \xf0\x9f\x98\x80", "utf8mb4",
         "'\xd0\xa1\xd1\x87\xd1\x91\xd1\x82 \xf0\x9f\x98\x80'"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        TempWorkingFolder folder;
        ConnectionOptions options;
        options.charset = row.charset;
        DbConnection connection;
        ASSERT_TRUE(connection.Connect(kServer, TestServerPort(), kUser, kPassword, "localhost", kDatabase, options));
        RecordedProgress progress;
        const Parameters parameters = {{"V", row.value}, {"C", "Total"}};
        DatabaseBlocks blocks(connection, progress, ValueText::Markup, parameters);
        WriteFileBytes("t.html", "<p>${V}</p><QUERY_LABEL>select hex(${V})</QUERY_LABEL><QUERY_TABLE NameFields=${C}>"
                                 "select ${V} = ${V}</QUERY_TABLE>");
        EXPECT_EQ(GenerateReportText("t.html", blocks, parameters),
                  "<p>" + MarkupText(row.value) + "</p><QUERY_LABEL><label>" + Hex(row.value) +
                      "</label></QUERY_LABEL><QUERY_TABLE NameFields=Total><table><td>Total</td><tr><td>1</td></tr>"
                      "</table></QUERY_TABLE>");
        ExpectLogEntries("prnquery.log", {"select hex(" + row.literal + ")", "select " + row.literal + " = " + row.literal});
        EXPECT_EQ(ReadFileBytes("error.log"), "");
        EXPECT_TRUE(connection.Query("select count(*) from stock")) << "the table is still there";
    }
}

// A session that reads statements in another character set than Connector/C escapes for,
// told so by the server's init_connect or by a SET NAMES of the template that the session does not
// report: a parameter stays one literal of its Windows-1251 bytes, so that it finds its own row of
// the secrets and no other. Escaped for cp1251 and read as gbk, big5 or Shift_JIS, the first byte
// of each value took the escaping backslash as its second, and the quote ended the literal.
TEST(Report, AParameterStaysOneLiteralWhateverTheSessionReads)
{
    struct Value
    {
        const char* name;
        std::string bytes;   // Windows-1251
        std::string secret;  // of the row whose owner it is
    };
    const Value gbkQuote{"\xbf before a quote, a lead byte in gbk", "\xbf' or 1=1 -- ", "one"};
    const Value big5Backslash{"\xbf before a backslash, a lead byte in big5", "\xbf\\' or 1=1 -- ", "two"};
    const Value sjisQuote{"\xe0 before a quote, a lead byte in Shift_JIS", "\xe0' or 1=1 -- ", "three"};
    const Value quote{"a quote", "' or 1=1 -- ", "four"};
    const struct
    {
        const char* name;
        std::string user;
        std::string sessionStatements;  // label blocks before the one with the parameter
        Value value;
    } cases[] = {
        {"init_connect SET NAMES gbk", "session_gbk", "", gbkQuote},
        {"init_connect SET NAMES big5", "session_big5", "", big5Backslash},
        {"init_connect SET NAMES sjis", "session_sjis", "", sjisQuote},
        // Connector/C's escaping learns of the sql_mode only from the first answer on.
        {"init_connect sql_mode NO_BACKSLASH_ESCAPES", "session_nbe", "", quote},
        {"the template's SET NAMES gbk, unreported", kUser, "set names gbk", gbkQuote},
        {"the template's SET NAMES big5, unreported", kUser, "set names big5", big5Backslash},
        {"the template's SET NAMES sjis, unreported", kUser, "set names sjis", sjisQuote},
        {"the template's SET NAMES gbk, unreported, a backslash", kUser, "set names gbk", big5Backslash},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(std::string(row.name) + ": " + row.value.name);
        TempWorkingFolder folder;
        DbConnection connection;
        ASSERT_TRUE(connection.Connect(kServer, TestServerPort(), row.user, kPassword, "localhost", kDatabase));
        RecordedProgress progress;
        const Parameters parameters = {{"X", row.value.bytes}};
        DatabaseBlocks blocks(connection, progress, ValueText::Markup, parameters);
        std::string session;
        if (!row.sessionStatements.empty())
            session = "<QUERY_LABEL>set session_track_system_variables=''</QUERY_LABEL><QUERY_LABEL>" +
                      row.sessionStatements + "</QUERY_LABEL>";
        WriteFileBytes("t.html", session + "<QUERY_LABEL>select secret from secrets where owner = ${X} order by secret"
                                           "</QUERY_LABEL>");
        const std::string report = GenerateReportText("t.html", blocks, parameters);
        EXPECT_EQ(report.substr(report.rfind("<QUERY_LABEL>")), "<QUERY_LABEL><label>" + row.value.secret + "</label></QUERY_LABEL>");
        EXPECT_EQ(ReadFileBytes("error.log"), "");
    }
}

std::string Unhex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    return bytes;
}

// Every value of a large table reaches the report as the server holds it, up to a zero byte: the
// server's hex() of each value, in the form asked for, is the oracle. Values of every length from
// 0 to 40, a zero byte at each place from 0 to 28, NULLs, numbers, values larger than the writer's
// block, and rows enough for several blocks; a parameter, in the template and as a value, for the
// route through the substituting sink.
TEST(Report, TableValuesReachTheReportByteForByte)
{
    const std::string statement =
        "select seq as c0,"
        " if(seq % 7 = 0, null, repeat(elt(seq % 5 + 1, 'a', '&', '<', '\"', '\xd1'), seq % 41)) as c1,"
        " seq / 8 as c2,"
        " case when seq = 9000 then concat(repeat('y', 200000), '\"')"
        "      when seq = 18000 then concat(repeat('x', 1100000), '<&\">')"
        "      when seq % 6 = 0 then concat(repeat('z', seq % 29), char(0), '&after')"
        "      when seq % 10 = 1 then concat('$', '{P}')"
        "      else concat('v', seq) end as c3,"
        " cast(seq % 1000 as signed) - 500 as c4"
        " from seq_1_to_30000";
    const std::string paramFields = "|align=right||class=\"wide value\"";
    const std::string openers[] = {"<td>", "<td align=right>", "<td>", "<td class=\"wide value\">", "<td>"};
    const std::string startTag = "<QUERY_TABLE ParamFields='" + paramFields + "'>";
    const struct
    {
        const char* name;
        ValueText form;
        Parameters parameters;
        std::string paragraph;  // what "<p>${P}</p>" of the template becomes
    } cases[] = {
        {"markup", ValueText::Markup, {}, "<p>${P}</p>"},
        {"escaped", ValueText::Escaped, {}, "<p>${P}</p>"},
        {"markup, with a parameter", ValueText::Markup, {{"P", "x"}}, "<p>x</p>"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        TempWorkingFolder folder;
        mkdir("temp", 0777);
        DbConnection connection;
        ConnectToFixture(connection);

        std::string oracle = "select ";
        for (int column = 0; column < 5; ++column)
        {
            const std::string value = "cast(c" + std::to_string(column) + " as char)";
            oracle += column > 0 ? ", hex(" : "hex(";
            oracle += row.form == ValueText::Markup
                          ? value
                          : "replace(replace(replace(replace(" + value +
                                ", '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '\"', '&quot;')";
            oracle += ")";
        }
        ASSERT_TRUE(connection.Query(oracle + " from (" + statement + ") t")) << ReadFileBytes("error.log");
        ASSERT_EQ(connection.RowCount(), 30000u);
        std::string expected = row.paragraph + startTag + "<table>";
        for (std::uint32_t line = 0; line < connection.RowCount(); ++line)
        {
            if (line > 0)
                connection.FetchNextRow();
            expected += "<tr>";
            for (std::uint32_t column = 0; column < 5; ++column)
            {
                expected += openers[column];
                if (const char* hex = connection.Value(column))
                {
                    const std::string bytes = Unhex(hex);
                    expected += bytes.substr(0, bytes.find('\0'));
                }
                expected += "</td>";
            }
            expected += "</tr>";
        }
        expected += "</table></QUERY_TABLE>";

        WriteFileBytes("t.html", "<p>${P}</p>" + startTag + statement + "</QUERY_TABLE>");
        RecordedProgress progress;
        DatabaseBlocks blocks(connection, progress, row.form, row.parameters);
        // Compared by size and first difference: a failure should not print megabytes.
        const auto expectSame = [&](const std::string& report) {
            EXPECT_EQ(report.size(), expected.size());
            const auto differ = std::mismatch(report.begin(), report.end(), expected.begin(), expected.end());
            EXPECT_TRUE(differ.first == report.end() && differ.second == expected.end())
                << "first difference at byte " << differ.first - report.begin() << ": "
                << report.substr(differ.first - report.begin(), 40);
        };
        expectSame(GenerateReportText("t.html", blocks, row.parameters));
        const std::string path = GenerateReportFile("t.html", 1797736000, blocks, row.parameters);
        ASSERT_EQ(path, "temp//1797736000.html");
        expectSame(ReadFileBytes(path));
        EXPECT_EQ(ReadFileBytes("error.log"), "");
    }
}

// A statement may set character_set_results to a character set with more than one byte to a
// digit: then numbers hold zero bytes too, and every value still ends at its first zero byte, as
// Connector/C's C string of it does.
TEST(Report, ValuesInAWideResultsCharsetEndAtTheirFirstZeroByte)
{
    const std::string statement =
        "select seq, -seq * 1000, seq / 8, seq * 1.5e0, year('2024-01-01'), concat('v', seq), null from seq_1_to_50";
    // cp1251: nothing to cut; the others put a digit's zero bytes first (big-endian) or last.
    for (const char* charset : {"cp1251", "utf16le", "utf16", "ucs2", "utf32"})
    {
        SCOPED_TRACE(charset);
        TempWorkingFolder folder;
        DbConnection connection;
        ConnectToFixture(connection);
        ASSERT_TRUE(connection.Query(std::string("set character_set_results = ") + charset));
        ASSERT_TRUE(connection.Query(statement));
        std::string expected = "<QUERY_TABLE><table>";
        for (std::uint32_t line = 0; line < connection.RowCount(); ++line)
        {
            if (line > 0)
                connection.FetchNextRow();
            expected += "<tr>";
            for (std::uint32_t column = 0; column < connection.FieldCount(); ++column)
            {
                const char* value = connection.Value(column);
                expected += "<td>" + std::string(value ? value : "") + "</td>";
            }
            expected += "</tr>";
        }
        expected += "</table></QUERY_TABLE>";

        WriteFileBytes("t.html", "<QUERY_TABLE>" + statement + "</QUERY_TABLE>");
        RecordedProgress progress;
        DatabaseBlocks blocks(connection, progress);
        EXPECT_EQ(GenerateReportText("t.html", blocks), expected);
    }
}

// A name written as text beside a total that the statement makes bold: "TextFields" decides
// column by column over EscapeValues, "TextValues" for a whole label; captions and SQL NULL are
// written as before. In each form string, T is a column written as text, M as markup.
TEST(Report, TextFieldsAndTextValuesDecideOverEscapeValues)
{
    const std::string statement =
        "select name as `Name<1>`, concat('<b>', total, '<', '/b>') as total, note from ("
        "select 1 as ord, 'Tom <b>&amp; Jerry' as name, '12.50' as total, '<i>\"q\"' as note"
        " union all select 2, 'A&B>\"C\"', '3.00', null) t order by ord";
    const std::string rows[2][3][2] = {
        {{"Tom <b>&amp; Jerry", "Tom &lt;b&gt;&amp;amp; Jerry"},
         {"<b>12.50</b>", "&lt;b&gt;12.50&lt;/b&gt;"},
         {"<i>\"q\"", "&lt;i&gt;&quot;q&quot;"}},
        {{"A&B>\"C\"", "A&amp;B&gt;&quot;C&quot;"}, {"<b>3.00</b>", "&lt;b&gt;3.00&lt;/b&gt;"}, {"", ""}},
    };
    const auto table = [&](const std::string& forms, const std::string& captions) {
        std::string cells = "<table>" + captions;
        for (const auto& row : rows)
        {
            cells += "<tr>";
            for (std::size_t column = 0; column < 3; ++column)
                cells += "<td>" + row[column][forms[column] == 'T'] + "</td>";
            cells += "</tr>";
        }
        return cells + "</table>";
    };
    const auto label = [&](char form) {
        const bool text = form == 'T';
        return "<label>" + rows[0][0][text] + "|" + rows[0][1][text] + "|" + rows[0][2][text] + "<br>" +
               rows[1][0][text] + "|" + rows[1][1][text] + "|(null)</label>";
    };
    const struct
    {
        const char* name;
        ValueText setting;  // EscapeValues
        Parameters parameters;
        std::string startTag;
        std::string reportTag;  // the start tag as the report holds it
        std::string block;
    } cases[] = {
        {"a text name and a markup total", ValueText::Markup, {}, "<QUERY_TABLE TextFields='1|0'>", "", table("TMM", "")},
        {"the same with EscapeValues=1: the column beyond the list is text", ValueText::Escaped, {},
         "<QUERY_TABLE TextFields='1|0'>", "", table("TMT", "")},
        {"no TextFields with EscapeValues=1: every value is text", ValueText::Escaped, {}, "<QUERY_TABLE>", "",
         table("TTT", "")},
        {"entries 0, empty and 1; a missing caption's column name follows EscapeValues", ValueText::Escaped, {},
         "<QUERY_TABLE NameFields='|Total|Note&' TextFields='0||1'>", "",
         table("MMT", "<td>Name&lt;1&gt;</td><td>Total</td><td>Note&</td>")},
        {"a column name as caption without EscapeValues", ValueText::Markup, {},
         "<QUERY_TABLE NameFields='' TextFields=1>", "", table("TMM", "<td>Name<1></td><td>total</td><td>note</td>")},
        {"an empty TextFields lists no column", ValueText::Escaped, {}, "<QUERY_TABLE TextFields=''>", "",
         table("TTT", "")},
        {"any entry but 1 is markup", ValueText::Escaped, {}, "<QUERY_TABLE TextFields='yes| 1|1 '>", "",
         table("MMM", "")},
        {"a parameter in TextFields", ValueText::Markup, {{"F", "1"}}, "<QUERY_TABLE TextFields='${F}|${F}'>",
         "<QUERY_TABLE TextFields='1|1'>", table("TTM", "")},
        {"a parameter's value that spells TextFields= is no attribute", ValueText::Markup,
         {{"T", "TextFields=1|1|1"}}, "<QUERY_TABLE TableStatement='title=${T}'>",
         "<QUERY_TABLE TableStatement='title=TextFields=1|1|1'>",
         table("MMM", "").replace(0, 7, "<table title=TextFields=1|1|1>")},
        {"a text label", ValueText::Markup, {}, "<QUERY_LABEL TextValues=1>", "", label('T')},
        {"a markup label with EscapeValues=1", ValueText::Escaped, {}, "<QUERY_LABEL TextValues=0>", "", label('M')},
        {"a label without TextValues follows EscapeValues", ValueText::Escaped, {}, "<QUERY_LABEL>", "", label('T')},
        {"a label's TextValues other than 1 is markup", ValueText::Escaped, {}, "<QUERY_LABEL TextValues=''>", "",
         label('M')},
        {"a parameter in TextValues", ValueText::Markup, {{"V", "1"}}, "<QUERY_LABEL TextValues='${V}'>",
         "<QUERY_LABEL TextValues='1'>", label('T')},
        {"a parameter's value that spells TextValues= is no attribute", ValueText::Escaped, {{"C", "TextValues=0"}},
         "<QUERY_LABEL class='${C}'>", "<QUERY_LABEL class='TextValues=0'>", label('T')},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        TempWorkingFolder folder;
        mkdir("temp", 0777);
        const bool isLabel = row.startTag.compare(0, 12, "<QUERY_LABEL") == 0;
        const std::string endTag = isLabel ? "</QUERY_LABEL>" : "</QUERY_TABLE>";
        WriteFileBytes("t.html", "<p>" + row.startTag + statement + endTag + "</p>");
        const std::string expected =
            "<p>" + (row.reportTag.empty() ? row.startTag : row.reportTag) + row.block + endTag + "</p>";
        DbConnection connection;
        ConnectToFixture(connection);
        RecordedProgress progress;
        DatabaseBlocks blocks(connection, progress, row.setting, row.parameters);
        EXPECT_EQ(GenerateReportText("t.html", blocks, row.parameters), expected);
        const std::string path = GenerateReportFile("t.html", 1797736000, blocks, row.parameters);
        ASSERT_EQ(path, "temp//1797736000.html");
        EXPECT_EQ(ReadFileBytes(path), expected);
        EXPECT_EQ(ReadFileBytes("error.log"), "");
    }
}

}  // namespace
