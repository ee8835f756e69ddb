/*
 * Runs the whole application inside the test process, from its command line and settings file to
 * the report, the message boxes, the log and the exit status. Most tests prepare a temporary
 * working folder with a settings file and a template, call RunProgram and compare what the run
 * left behind with a table row. Those that need a database take their login from FixtureLogin and
 * change single arguments of it. The preview tests at the end keep the application open instead of
 * using RunProgram, because they press the refresh button of a live window.
 */
#include "app/command_line.h"
#include "app/report_print_app.h"
#include "app/wide_arguments.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recorded_dialogs.h"
#include "tests/support/tcp_proxy.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_server.h"
#include "text/screen_text.h"

#include "tests/gui/preview_fixture.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtk/gtk.h>

#include <wx/infobar.h>
#include <wx/log.h>
#include <wx/print.h>
#include <wx/statusbr.h>

namespace {

// What a run leaves to check apart from its files. The fields are copied out of the application
// and the dialog recorder, so they stay valid after both have moved on to the next run.
struct ProgramRun
{
    bool result = false;
    int exitStatus = 0;
    std::vector<RecordedDialogs::MessageBox> boxes;
    std::vector<wxString> otherDialogs;
};

// Runs the application's OnInit on the given arguments, as wxWidgets would at start-up.
ProgramRun RunProgram(std::vector<std::string> arguments)
{
    // The callers give only the options; the program's name has to stand first, as in a real
    // argument array.
    arguments.insert(arguments.begin(), "reportprint");
    WideArguments argv(arguments);
    // The cast is unchecked: the test program must have created its wxTheApp as a ReportPrintApp.
    // The same object serves run after run, so its arguments are replaced here each time.
    auto& app = static_cast<ReportPrintApp&>(*wxTheApp);
    app.argc = argv.count();
    app.argv.Init(app.argc, argv.pointers());
    // Set up before OnInit, so that the boxes of the start-up are recorded. The lists are copied
    // only after OnExit, which takes in a box shown while the application closes.
    RecordedDialogs dialogs;
    ProgramRun run;
    run.result = app.OnInit();
    // Read before OnExit, so that it is the status the run itself arrived at.
    run.exitStatus = app.ExitStatus();
    app.OnExit();
    run.boxes = dialogs.boxes();
    run.otherDialogs = dialogs.otherDialogs();
    return run;
}

// A message box is matched by its beginning and its end, not by its whole text: the usage text in
// the middle changes with every option added. An empty string leaves that side unchecked, since
// every text starts and ends with it.
struct ExpectedBox
{
    wxString caption;  // empty: wxWidgets' own
    wxString starts;
    wxString ends;
};

// Gives only the beginning of the message, up to the word that opens the usage text. The path goes
// through ScreenText because it is held as bytes, which in the rows below are not always ASCII.
wxString MissingFileUsage(const std::string& path)
{
    return wxString(L"Файл ") + ScreenText(path) + L" не существует.\n\n" + ProgramLogo() + "\nUsage: ";
}

// A run that is expected to end before it has a database connection. A row that leaves out the
// last field expects 255; the rows for help and for the version set 0.
struct RunCase
{
    const char* name;
    std::vector<std::string> arguments;
    const char* settings;  // "report.ini" in the working folder; nullptr: no such file
    std::vector<ExpectedBox> boxes;
    std::vector<std::string> errorLog;  // messages of the entries added to "error.log"
    int exitStatus = 255;
};

// What Connector/C says when the default "localhost" finds no server on its socket.
std::string NoLocalServer()
{
    // Connector/C takes the socket's path from this variable and repeats it in its message, so the
    // expected text has to be built from the same place. The 2 in brackets is the system's error
    // number for a file that does not exist.
    const char* socket = std::getenv("MYSQL_UNIX_PORT");
    return std::string("MySQL error 2002: Can't connect to local server through socket '") + (socket ? socket : "") +
           "' (2)";
}

// The rows follow the run from its first step to its last one before a database: command line,
// settings file, caption, template, connection. Rows that must reach the connection name
// "report.ini" itself as the template, because that file is sure to exist and be readable. Faults
// of the command line and a missing settings file show a box; later ones only add to the log.
TEST(RunSequence, StopsWhereTheRunSaysWithoutADatabase)
{
    const RunCase cases[] = {
        {"no arguments and no settings file", {}, nullptr, {{"", MissingFileUsage("ini//report01.ini"), ""}}, {}},
        {"help", {"-h"}, "CaptionWindow=x\n", {{"", ProgramLogo() + "\nUsage: ", ""}}, {}, 0},
        {"help after valid options", {"-f", "report.ini", "--help"}, "", {{"", ProgramLogo() + "\nUsage: ", ""}}, {}, 0},
        {"the version shows no box", {"--version", "-f", "report.ini"}, "", {}, {}, 0},
        {"an invalid option before help is reported and the run goes on", {"-x", "-h"}, nullptr,
         {{"", ProgramLogo() + "\nUsage: ", "Unknown option 'x'\n"}, {"", MissingFileUsage("ini//report01.ini"), ""}}, {}},
        {"an empty settings path ends the run silently", {"-f", ""}, nullptr, {}, {}},
        {"a settings file named on the command line that does not exist", {"-f", "ini/\xee\xf2\xf7\xb8\xf2.ini"}, nullptr,
         {{"", MissingFileUsage("ini/\xee\xf2\xf7\xb8\xf2.ini"), ""}}, {}},
        {"a settings path that is a folder", {"-f", "."}, nullptr, {{"", MissingFileUsage("."), ""}}, {}},
        // A template that names no readable file no longer ends the run without a word.
        {"no CaptionWindow and no template", {"-f", "report.ini"}, "PrintMetod=0\r\nTemplateFile=absent.html\r\n", {},
         {"NOT EXISTS PARAMETER CaptionWindow INTO FILE report.ini", "Not exists file absent.html"}},
        {"an empty settings file", {"-f", "report.ini"}, "", {},
         {"NOT EXISTS PARAMETER CaptionWindow INTO FILE report.ini", "Not exists file "}},
        {"an empty caption is found and not logged", {"-f", "report.ini"}, "CaptionWindow=\nTemplateFile=\n", {},
         {"Not exists file "}},
        {"a template that is a folder", {"-f", "report.ini"}, "CaptionWindow=c\nTemplateFile=.\n", {}, {"Not exists file ."}},
        {"the connection with a database", {"-f", "report.ini", "-s", "db.example", "-p", "3310", "-u", "bob"},
         "CaptionWindow=c\nTemplateFile=report.ini\n", {},
         {"ERROR CONNECT: Server=db.example,Port=3310,User=bob,DataBase=mysql",
          "MySQL error 2005: Unknown server host 'db.example'*"}},
        {"the connection without a database", {"-f", "report.ini", "-d", "", "-c", "office"},
         "CaptionWindow=c\nTemplateFile=report.ini\n", {},
         {"ERROR CONNECT: Server=localhost,Port=3306,User=root@office,DataBase=", NoLocalServer()}},
        {"a port beyond 32 bits is refused and the run goes on", {"-p", "4294967297", "-f", "report.ini"},
         "CaptionWindow=c\nTemplateFile=report.ini\n",
         {{"", ProgramLogo() + "\nUsage: ", "'4294967297' is not a correct numeric value for option 'port'.\n"}},
         {"ERROR CONNECT: Server=localhost,Port=3306,User=root,DataBase=mysql", NoLocalServer()}},
        // A mark that an editor put in front of the first key: the key is still found.
        {"a settings file that begins with a UTF-8 byte order mark", {"-f", "report.ini"},
         "\xef\xbb\xbfPrintMetod=2\nCaptionWindow=c\nTemplateFile=absent.html\n", {}, {"Not exists file absent.html"}},
    };
    for (const RunCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        // A new folder for each row, so that a "report.ini" or "error.log" of one row cannot
        // decide the outcome of the next.
        TempWorkingFolder folder;
        // An empty string still creates the file, with no keys in it, which is a different case
        // from nullptr.
        if (row.settings)
            WriteFileBytes("report.ini", row.settings);
        const ProgramRun run = RunProgram(row.arguments);
        // OnInit gives false even after a successful request for help, since there is no window to
        // go on with. Only the exit status tells success from failure.
        EXPECT_FALSE(run.result);
        EXPECT_EQ(run.exitStatus, row.exitStatus);
        EXPECT_TRUE(run.otherDialogs.empty());
        // The count has to stop the test when it differs, because the loop below indexes both
        // lists with the same number.
        ASSERT_EQ(run.boxes.size(), row.boxes.size());
        for (size_t i = 0; i < run.boxes.size(); ++i)
        {
            const wxString& message = run.boxes[i].message;
            if (!row.boxes[i].caption.empty())
            {
                EXPECT_EQ(run.boxes[i].caption, row.boxes[i].caption);
            }
            EXPECT_TRUE(message.StartsWith(row.boxes[i].starts)) << message;
            EXPECT_TRUE(message.EndsWith(row.boxes[i].ends)) << message;
        }
        ExpectLogEntries("error.log", row.errorLog);
    }
}

// The folder made under the log's name keeps the file from being opened for writing. The settings
// leave out CaptionWindow, which gives a first entry to log, and name themselves as the template,
// so that the run gets as far as the failing connection and its two entries.
TEST(RunSequence, ALogThatCannotBeWrittenIsShownAndTheRunGoesOn)
{
    TempWorkingFolder folder;
    WriteFileBytes("report.ini", "TemplateFile=report.ini\n");
    ::mkdir("error.log", 0755);
    const ProgramRun run = RunProgram({"-f", "report.ini"});
    EXPECT_FALSE(run.result);
    // One box for the missing caption, one for the failed connection after it and one for its reason.
    ASSERT_EQ(run.boxes.size(), 3u);
    // Each box tells of the log that could not be written and not of the entry meant for it, so
    // all three are alike.
    for (const RecordedDialogs::MessageBox& box : run.boxes)
    {
        EXPECT_EQ(box.caption, "Message");
        EXPECT_EQ(box.message, "Not create file error.log");
    }
}

// A run on a display shows wxWidgets' own messages nowhere but in "error.log" and on stderr: a
// preview stood under a box of six identical warnings.
TEST(RunSequence, TheLibrarysMessagesGoToTheErrorLog)
{
    TempWorkingFolder folder;
    // A short run, so that the application has gone through its start-up and closing before the
    // library logs something.
    RunProgram({"--version"});
    // The recorder inside RunProgram is gone by now, so the warnings below need one of their own.
    RecordedDialogs dialogs;
    for (int i = 0; i < 6; ++i)
        wxLogWarning("Unknown image data format.");
    // A log target with windows of its own collects messages and shows them at the next flush.
    // Forcing the flush here would bring such a box up while the recorder is still there to see
    // it.
    wxLog::FlushActive();
    EXPECT_TRUE(dialogs.boxes().empty());
    // Six identical warnings are logged above, and one entry is expected for them.
    ExpectLogEntries("error.log", {"Unknown image data format."});
}

// The report files in a folder, by name.
std::vector<std::string> ReportFiles(const std::string& folder)
{
    // Names come in the order the folder yields them, unsorted, so callers first make sure that
    // there is one file and then use element 0. A folder that cannot be opened gives an empty
    // list, the same as one without reports.
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (const dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            // More than five characters are asked for, so a file called just ".html" does not
            // count; "a.html" with six does.
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0)
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// The order is part of the contract: callers overwrite element 3, the port, and element 7, the
// password. New options therefore belong at the end, where callers also append their own.
std::vector<std::string> FixtureLogin()
{
    return {"-s", kServer, "-p", std::to_string(TestServerPort()), "-u", kUser, "-a", kPassword, "-d", kDatabase,
            "-f", "report.ini"};
}

// The rows show that PrintMetod is read by its leading number, so "2abc" and "+2" select the same
// method as "2". A missing "temp" folder is logged but costs nothing: the report lands in the
// working folder and the status stays 0. Refused statements still give a whole report, but with
// status 1.
TEST(RunSequence, GenerateOnlyWritesTheReportFileAndEnds)
{
    const std::string templates = REPORTPRINT_SOURCE_DIR "/tests/data/templates/";
    const struct
    {
        const char* name;
        std::string templateCase;  // a folder of tests/data/templates
        std::string settings;      // TemplateFile follows
        bool tempFolder;
        std::vector<std::string> errorLog;
        int exitStatus;  // 1: the report is complete but for a refused statement
    } cases[] = {
        {"into temp", "stock", "PrintMetod=2\nCaptionWindow=c\n", true, {}, 0},
        {"NotCreateTempFile does not keep it in memory", "stock", "PrintMetod=2abc\r\nNotCreateTempFile=1\r\nCaptionWindow=c\r\n",
         true, {}, 0},
        {"no temp folder", "stock", "PrintMetod=+2\nCaptionWindow=c\n", false, {"Not exists directory temp!"}, 0},
        // The progress dialog of a table without rows, and of an UPDATE without fields.
        {"empty results and refused statements", "edge_blocks", "PrintMetod=2\nCaptionWindow=c\n", true,
         {"ERROR QUERY: select * from no_such_table",
          "MySQL error 1146: Table 'reportprint_test.no_such_table' doesn't exist",
          "ERROR QUERY: select * from no_such_table",
          "MySQL error 1146: Table 'reportprint_test.no_such_table' doesn't exist"},
         1},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const std::string folderOfCase = templates + row.templateCase + "/";
        TempWorkingFolder folder;
        if (row.tempFolder)
            ::mkdir("temp", 0777);
        // The template is named by its path in the source tree and not copied here. In the row
        // without "temp" the working folder itself is searched for reports, and a copied template
        // would be found as a second ".html" file.
        WriteFileBytes("report.ini", row.settings + "TemplateFile=" + folderOfCase + "template.html\n");
        const ProgramRun run = RunProgram(FixtureLogin());
        // False although the report was written: this method opens no window, so there is no event
        // loop to enter.
        EXPECT_FALSE(run.result);
        EXPECT_EQ(run.exitStatus, row.exitStatus);
        EXPECT_TRUE(run.boxes.empty());
        EXPECT_TRUE(run.otherDialogs.empty());
        const std::string reportFolder = row.tempFolder ? "temp" : ".";
        const std::vector<std::string> reports = ReportFiles(reportFolder);
        ASSERT_EQ(reports.size(), 1u);
        // Compared byte for byte with the file kept beside the template, so line ends and encoding
        // count too.
        EXPECT_EQ(ReadFileBytes(reportFolder + "/" + reports[0]), ReadFileBytes(folderOfCase + "expected.html"));
        ExpectLogEntries("error.log", row.errorLog);
    }
}

// The connection speaks the report's character set, so that the statement's bytes mean what the
// template's author wrote and the values come back in the report's own encoding.
TEST(RunSequence, TheConnectionSpeaksTheCharsetOfTheReport)
{
    // One word in three encodings serves this test: six bytes here, three bytes in the KOI8-R row.
    // A connection that speaks the wrong character set would not find it or would bring back other
    // bytes.
    const std::string utf8Yorsh = "\xd0\x81\xd1\x80\xd1\x88";
    // The values need sequences of two, three and four bytes. The four-byte one matters most,
    // because the server's older "utf8" stops at three and only "utf8mb4" can carry it.
    const std::string utf8Values = "Coffee \xe2\x98\x95 \xf0\x9f\x98\x80<br>\xe8\x9e\xba\xe4\xb8\x9d\xe9\x92\x89<br>"
                                   "Zo\xc3\xab \xc3\x9f<br>" + utf8Yorsh;
    // The two statements test the two directions. The first brings values back from the server;
    // the second sends a literal and finds its row only if the server reads those bytes as the
    // same word.
    const std::string wideBlocks = "<QUERY_LABEL>select name from wide order by id</QUERY_LABEL>"
                                   "<QUERY_LABEL>select id from wide where name = '" + utf8Yorsh + "'</QUERY_LABEL>";
    // The word is the last of the four values in order of id, and the second statement answers
    // with that id, 4.
    const std::string wideReport = "<QUERY_LABEL><label>" + utf8Values + "</label></QUERY_LABEL>"
                                   "<QUERY_LABEL><label>4</label></QUERY_LABEL>";
    const std::string cp1251Word = "\xce\xf1\xf2\xe0\xf2\xea\xe8";
    // Searching by the word as well as selecting it shows that a latin1 connection passes these
    // bytes unchanged both ways. The answer "1|" and the word is the id and the name joined by a
    // bar.
    const std::string legacyBlock = "<QUERY_LABEL>select id, name from legacy where name = '" + cp1251Word + "'</QUERY_LABEL>";
    // Two unknown names end differently. A ConnectionCharset that is not known fails the
    // connection: status 255 and no report. An unknown charset declared in the template only adds
    // a log entry, and the run goes on with cp1251 and status 0.
    const struct
    {
        const char* name;
        std::string settings;  // TemplateFile follows
        std::string templateText;
        std::string report;    // empty: no report
        std::vector<std::string> errorLog;
        int exitStatus;
    } cases[] = {
        {"UTF-8 declared in the HTML5 form", "", "<meta charset=\"utf-8\">" + wideBlocks,
         "<meta charset=\"utf-8\">" + wideReport, {}, 0},
        {"UTF-8 declared in the old form", "",
         "<head><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\"></head>" + wideBlocks,
         "<head><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\"></head>" + wideReport, {}, 0},
        {"KOI8-R against a koi8r column", "",
         "<meta charset=koi8-r><QUERY_LABEL>select name from koi where name = '\xb3\xd2\xdb'</QUERY_LABEL>",
         "<meta charset=koi8-r><QUERY_LABEL><label>\xb3\xd2\xdb</label></QUERY_LABEL>", {}, 0},
        // Windows-1251 bytes that an old client stored in a latin1 column come back unchanged.
        {"a latin1 connection for Windows-1251 bytes in latin1 columns", "ConnectionCharset=latin1\n", legacyBlock,
         "<QUERY_LABEL><label>1|" + cp1251Word + "</label></QUERY_LABEL>", {}, 0},
        {"a character set the server does not know ends the run", "ConnectionCharset=no_such_set\n", legacyBlock, "",
         {"ERROR CONNECT: Server=127.0.0.1,Port=" + std::to_string(TestServerPort()) +
              ",User=reporter,DataBase=reportprint_test",
          "MySQL error 2019: *"},
         255},
        {"a declared charset the table does not know keeps Windows-1251", "",
         "<meta charset=x-unknown><QUERY_LABEL>select name from stock where id = 2</QUERY_LABEL>",
         "<meta charset=x-unknown><QUERY_LABEL><label>\xc3\xe0\xe9\xea\xe0</label></QUERY_LABEL>",
         {"Unknown charset x-unknown of the template: the connection speaks cp1251"}, 0},
        {"values written as text", "EscapeValues=1\n",
         "<QUERY_TABLE NameFields='|'>select v as \"a<b\", v from marks order by id</QUERY_TABLE>"
         "<QUERY_LABEL>select v from marks order by id</QUERY_LABEL>",
         "<QUERY_TABLE NameFields='|'><table><td>a&lt;b</td><td>v</td>"
         "<tr><td>x&lt;y</td><td>x&lt;y</td></tr><tr><td>AT&amp;T</td><td>AT&amp;T</td></tr>"
         "<tr><td>say &quot;hi&quot;</td><td>say &quot;hi&quot;</td></tr></table></QUERY_TABLE>"
         "<QUERY_LABEL><label>x&lt;y<br>AT&amp;T<br>say &quot;hi&quot;</label></QUERY_LABEL>",
         {}, 0},
        {"values written as markup without the setting", "EscapeValues=0\n",
         "<QUERY_LABEL>select v from marks order by id</QUERY_LABEL>",
         "<QUERY_LABEL><label>x<y<br>AT&T<br>say \"hi\"</label></QUERY_LABEL>", {}, 0},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        TempWorkingFolder folder;
        ::mkdir("temp", 0777);
        // The template lies in the working folder while the reports go to "temp", so it is not
        // counted among them below.
        WriteFileBytes("t.html", row.templateText);
        WriteFileBytes("report.ini", "PrintMetod=2\nCaptionWindow=c\n" + row.settings + "TemplateFile=t.html\n");
        const ProgramRun run = RunProgram(FixtureLogin());
        EXPECT_EQ(run.exitStatus, row.exitStatus);
        const std::vector<std::string> reports = ReportFiles("temp");
        // An empty expected text means that no file at all may be there, not that an empty one is.
        // The test stops here on a wrong count, before element 0 is used.
        ASSERT_EQ(reports.size(), row.report.empty() ? 0u : 1u);
        if (!row.report.empty())
        {
            EXPECT_EQ(ReadFileBytes("temp/" + reports[0]), row.report);
        }
        ExpectLogEntries("error.log", row.errorLog);
    }
}

// One template for every customer: the parameters of the command line over those of the settings.
TEST(RunSequence, ParametersMakeOneTemplateServeEveryCustomer)
{
    // INVOICE stands in plain markup and CUSTOMER in two statements, so a run has to replace
    // parameters in both kinds of place, and a repeated one each time.
    const std::string invoice = "<h1>Invoice ${INVOICE}</h1><QUERY_LABEL>select name from customers where id = ${CUSTOMER}"
                                "</QUERY_LABEL><QUERY_TABLE>select item, qty from invoice_lines where customer = "
                                "${CUSTOMER} order by item</QUERY_TABLE>";
    // Customer 1 with two lines, in order of item. The next text is customer 2 with one line, so a
    // value that reached only one of the two statements would mix the customers and fail.
    const std::string acme = "<h1>Invoice 17</h1><QUERY_LABEL><label>Acme</label></QUERY_LABEL><QUERY_TABLE><table>"
                             "<tr><td>Bolt</td><td>10</td></tr><tr><td>Nut</td><td>5</td></tr></table></QUERY_TABLE>";
    const std::string globex = "<h1>Invoice 18</h1><QUERY_LABEL><label>Globex</label></QUERY_LABEL><QUERY_TABLE><table>"
                               "<tr><td>Washer</td><td>7</td></tr></table></QUERY_TABLE>";
    // A Cyrillic word as typed in a UTF-8 terminal.
    const std::string typedYorsh = "\xd0\x81\xd1\x80\xd1\x88";
    // The rows with status 255 are refused before a report exists: a parameter is missing, stands
    // inside a string or comment of a statement, or cannot be written in the report's charset. The
    // others expect the report's exact bytes and status 0.
    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        std::string settings;
        std::string templateText;
        std::string report;  // empty: none
        std::vector<std::string> errorLog;
        int exitStatus;
    } cases[] = {
        {"the first customer", {"-P", "CUSTOMER=1", "-P", "INVOICE=17"}, "", invoice, acme, {}, 0},
        {"the second customer, long forms", {"--param", "CUSTOMER=2", "--param=INVOICE=18"}, "", invoice, globex, {}, 0},
        {"defaults of the settings", {}, "Param.CUSTOMER=1\nParam.INVOICE=17\n", invoice, acme, {}, 0},
        {"the command line over the settings", {"-P", "CUSTOMER=2"}, "Param.CUSTOMER=1\nParam.INVOICE=18\n", invoice,
         globex, {}, 0},
        // Nothing reaches the server: no statement is logged as run, and there is no report.
        {"a parameter used but not given", {"-P", "INVOICE=17"}, "", invoice, "",
         {"NOT EXISTS PARAMETER ${CUSTOMER}"}, 255},
        {"a parameter of the page header not given", {"-P", "CUSTOMER=1"}, "HeaderTemplate=<b>${INVOICE}</b>\n",
         "<QUERY_LABEL>select 1</QUERY_LABEL>", "", {"NOT EXISTS PARAMETER ${INVOICE}"}, 255},
        // Where a value would end the string or comment around it and run as code of its own.
        {"a parameter inside a quoted string", {"-P", "X= or 1=1 or "}, "",
         "<QUERY_TABLE>select name from customers where name = '${X}'</QUERY_TABLE>", "",
         {"PARAMETER ${X} INSIDE A STRING OR COMMENT"}, 255},
        {"a parameter inside a comment", {"-P", "X=*/ union select item from invoice_lines /*"}, "",
         "<QUERY_LABEL>select name from customers where id = 1 /* ${X} */</QUERY_LABEL>", "",
         {"PARAMETER ${X} INSIDE A STRING OR COMMENT"}, 255},
        // A template written before parameters, in a run without any, is copied as it stands.
        {"no parameters, and a template of a script's, a statement's and a caption's own ${...}", {},
         "CaptionWindow=\xd1\xf7\xb8\xf2 ${N}\nHeaderTemplate=<b>${N}</b>\n",
         "<script>var s = `${total}`;</script><QUERY_LABEL>select '${a}'</QUERY_LABEL>",
         "<script>var s = `${total}`;</script><QUERY_LABEL><label>${a}</label></QUERY_LABEL>", {}, 0},
        // The block reads its attributes from the tag as the template holds it, and the report's
        // markup keeps the value inside the quotes around it.
        {"a value in a block's attribute adds none", {"-P", "B=1' NameFields='<script>x</script>' x='"}, "",
         "<QUERY_TABLE TableStatement='border=${B}' NameFields='A|B'>select 1, 2</QUERY_TABLE>",
         "<QUERY_TABLE TableStatement='border=1&#39; NameFields=&#39;&lt;script&gt;x&lt;/script&gt;&#39; x=&#39;' "
         "NameFields='A|B'><table border=1&#39; NameFields=&#39;&lt;script&gt;x&lt;/script&gt;&#39; x=&#39;>"
         "<td>A</td><td>B</td><tr><td>1</td><td>2</td></tr></table></QUERY_TABLE>",
         {}, 0},
        {"a typed value in a Windows-1251 report", {"-P", "V=" + typedYorsh}, "", "<QUERY_LABEL>select hex(${V})</QUERY_LABEL>",
         "<QUERY_LABEL><label>A8F0F8</label></QUERY_LABEL>", {}, 0},
        {"a typed value in a UTF-8 report", {"-P", "V=" + typedYorsh}, "",
         "<meta charset=utf-8><QUERY_LABEL>select hex(${V})</QUERY_LABEL>",
         "<meta charset=utf-8><QUERY_LABEL><label>D081D180D188</label></QUERY_LABEL>", {}, 0},
        {"a typed value the report's charset cannot hold", {"-P", "V=\xe2\x98\x95"}, "",
         "<QUERY_LABEL>select ${V}</QUERY_LABEL>", "", {"NOT CONVERTED PARAMETER ${V} INTO windows-1251"}, 255},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        TempWorkingFolder folder;
        ::mkdir("temp", 0777);
        WriteFileBytes("t.html", row.templateText);
        // The first line of a key counts: the row's own caption stands before the default one.
        WriteFileBytes("report.ini", row.settings + "PrintMetod=2\nCaptionWindow=c\nTemplateFile=t.html\n");
        std::vector<std::string> arguments = FixtureLogin();
        // The row's own arguments follow the login, so the positions within the login stay as they
        // are.
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        const ProgramRun run = RunProgram(arguments);
        EXPECT_EQ(run.exitStatus, row.exitStatus);
        // Faults of the parameters' use go to the log alone. A box is shown for an argument that
        // is malformed in itself, which the next test covers.
        EXPECT_TRUE(run.boxes.empty());
        const std::vector<std::string> reports = ReportFiles("temp");
        ASSERT_EQ(reports.size(), row.report.empty() ? 0u : 1u);
        if (!row.report.empty())
        {
            EXPECT_EQ(ReadFileBytes("temp/" + reports[0]), row.report);
        }
        else
        {
            // The log of statements is empty, which shows that the parameters are checked before
            // the first statement is run. A template whose second block is at fault must not have
            // run its first.
            EXPECT_EQ(ReadFileBytes("prnquery.log"), "");
        }
        ExpectLogEntries("error.log", row.errorLog);
    }
}

// The hyphen makes the name invalid. The template uses no parameter, so nothing is missing once
// the argument has been dropped, and the report can still be completed with status 0.
TEST(RunSequence, AParameterArgumentThatIsNoNameAndValueIsShown)
{
    TempWorkingFolder folder;
    ::mkdir("temp", 0777);
    WriteFileBytes("t.html", "<QUERY_LABEL>select 1</QUERY_LABEL>");
    WriteFileBytes("report.ini", "PrintMetod=2\nCaptionWindow=c\nTemplateFile=t.html\n");
    std::vector<std::string> arguments = FixtureLogin();
    arguments.insert(arguments.end(), {"-P", "no-name=1"});
    const ProgramRun run = RunProgram(arguments);
    EXPECT_EQ(run.exitStatus, 0) << "the run goes on, as after any other error of the command line";
    ASSERT_EQ(run.boxes.size(), 1u);
    // The whole text is compared: unlike the parser's own errors, this one comes without the
    // program's logo and usage.
    EXPECT_EQ(run.boxes[0].message,
              "'no-name' is not a parameter NAME=VALUE whose NAME has only letters, digits and _.\n");
}

// The run takes every key from one reading of the settings file, so that a file saved while the
// run goes on cannot give it some keys of each version; it used to open the file for every key,
// 14 times in this run.
TEST(RunSequence, OpensTheSettingsFileOnce)
{
    TempWorkingFolder folder;
    ::mkdir("temp", 0777);
    WriteFileBytes("t.html", "<QUERY_LABEL>select ${N}</QUERY_LABEL>");
    // Besides the basic keys there are a parameter and a paper size, so that settings used at
    // different stages of the run are all asked for.
    WriteFileBytes("report.ini", "PrintMetod=2\nCaptionWindow=c\nTemplateFile=t.html\nParam.N=1\nPaperSize=A4\n");
    // Non-blocking, so that the reading loop below ends when the queue is empty; a blocking read
    // would wait for ever for another event.
    const int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(events, 0);
    // With the closes watched too, no two events in a row are alike, and inotify merges no opens.
    ASSERT_GE(::inotify_add_watch(events, "report.ini", IN_OPEN | IN_CLOSE), 0);
    const ProgramRun run = RunProgram(FixtureLogin());
    int opens = 0;
    // The buffer is read as a row of inotify_event structures and so needs their alignment. One
    // read can return several events, but the kernel never splits one between two reads.
    alignas(inotify_event) char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(events, buffer, sizeof buffer)) > 0)
        for (ssize_t at = 0; at < got;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // The mask is a set of bits: an opening adds 1 and a closing adds 0.
            opens += (event->mask & IN_OPEN) != 0;
            // An event is its fixed part and then "len" bytes of name. With a file watched
            // directly there is no name and len is 0, so an opening and a closing of 16 bytes each
            // are met at 0 and 16, and the loop ends at 32.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    ::close(events);
    EXPECT_EQ(run.exitStatus, 0);
    // One opening proves something only if the run got to its end, so the status and the finished
    // report are checked beside the count.
    EXPECT_EQ(ReportFiles("temp").size(), 1u);
    EXPECT_EQ(opens, 1);
}

TEST(RunSequence, ARefusedLoginEndsTheRunWithoutAReport)
{
    TempWorkingFolder folder;
    ::mkdir("temp", 0777);
    WriteFileBytes("t.html", "<QUERY_LABEL>select 1</QUERY_LABEL>");
    WriteFileBytes("report.ini", "PrintMetod=2\nCaptionWindow=c\nTemplateFile=t.html\n");
    std::vector<std::string> arguments = FixtureLogin();
    // Element 7 is the password's value; the rest of the login stays right, so that the refusal
    // can have no other cause.
    arguments[7] = "not-the-password";
    const ProgramRun run = RunProgram(arguments);
    EXPECT_FALSE(run.result);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_TRUE(ReportFiles("temp").empty());
    EXPECT_EQ(run.exitStatus, 255);
    // Two entries for one failure: the program's line with the connection it tried, then the
    // server's reason. The password appears in neither; the second only says that one was used.
    ExpectLogEntries("error.log", {"ERROR CONNECT: Server=127.0.0.1,Port=" + arguments[3] +
                                   ",User=reporter,DataBase=reportprint_test",
                                   "MySQL error 1045: Access denied for user 'reporter'@'localhost' (using password: YES)"});
}

// A server that accepts and never answers: the run ends after the timeout of the settings, with
// the connection's failure line, where it used to hang with nothing on the screen.
TEST(RunSequence, ASilentServerEndsTheRunAfterTheConnectTimeout)
{
    TempWorkingFolder folder;
    // Listens on a port of its own and has to live until the run is over. Its port replaces the
    // real one in element 3 and so also turns up in the expected log line.
    TcpProxy silent(TestServerPort(), TcpProxy::Fault::Silent);
    WriteFileBytes("t.html", "<QUERY_LABEL>select 1</QUERY_LABEL>");
    // A timeout of one second keeps the test short, since the run really waits for it.
    WriteFileBytes("report.ini", "PrintMetod=2\nCaptionWindow=c\nTemplateFile=t.html\nConnectTimeout=1\n");
    std::vector<std::string> arguments = FixtureLogin();
    arguments[3] = std::to_string(silent.Port());
    const ProgramRun run = RunProgram(arguments);
    EXPECT_FALSE(run.result);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(run.exitStatus, 255);
    // The message names the reading of the server's first packet, so the connection itself was
    // made and only the answer was missing. On Linux 110 is the error number for a timeout.
    ExpectLogEntries("error.log", {"ERROR CONNECT: Server=127.0.0.1,Port=" + arguments[3] +
                                   ",User=reporter,DataBase=reportprint_test",
                                   "MySQL error 2013: Lost connection to server at 'handshake: reading initial "
                                   "communication packet', system error: 110"});
}


// The preview that the program opened, made again as F5 and its refresh button make it.
class PreviewRemake : public PreviewWindowTest
{
protected:
    // The tests of this class call OnInit themselves, so OnExit is left to be called here, which
    // also happens when an assertion has ended the test early. The base class finishes with the
    // window first.
    void TearDown() override
    {
        PreviewWindowTest::TearDown();
        static_cast<ReportPrintApp&>(*wxTheApp).OnExit();
    }

    // A missing status bar gives a text of its own and not a crash, so a wait that fails can print
    // why.
    static wxString Status(wxPreviewFrame& frame)
    {
        return frame.GetStatusBar() ? frame.GetStatusBar()->GetStatusText() : wxString("(no status bar)");
    }

    // Looks the printout up from the frame at every call, since a pointer kept from before a
    // refresh might no longer be the one on show. Null if the preview holds another kind of
    // printout.
    static ReportPrintout* Shown(wxPreviewFrame& frame)
    {
        return dynamic_cast<ReportPrintout*>(frame.GetControlBar()->GetPrintPreview()->GetPrintout());
    }

    static std::string PageText(wxPreviewFrame& frame, int page)
    {
        // A page that does not exist gives "(no page)", which matches none of the expected texts
        // and so fails the comparison with a readable reason.
        ReportPrintout* printout = Shown(frame);
        return printout && printout->Pages().HasPage(page) ? printout->Pages().PageText(page).utf8_string()
                                                           : std::string("(no page)");
    }

    // The text of the bar that says the new report failed; empty while it is hidden.
    static std::string FailureBarText(wxPreviewFrame& frame)
    {
        std::string text;
        // A hidden bar is passed over, so a bar that exists but has been dismissed gives the same
        // empty text as no bar.
        for (wxWindow* child : frame.GetChildren())
            if (auto* bar = dynamic_cast<wxInfoBar*>(child); bar && bar->IsShown())
            {
                // Only the content area is searched, which keeps the label of the bar's button out
                // of the result. Children that are not labels, such as an icon, are skipped below.
                GtkWidget* area = gtk_info_bar_get_content_area(GTK_INFO_BAR(bar->GetHandle()));
                GList* labels = gtk_container_get_children(GTK_CONTAINER(area));
                for (GList* item = labels; item; item = item->next)
                    if (GTK_IS_LABEL(item->data))
                        text += gtk_label_get_text(GTK_LABEL(item->data));
                // Frees the list that GTK built for the caller; the labels in it still belong to
                // the bar.
                g_list_free(labels);
            }
        return text;
    }
};

// Three pages, the third with the rows of a statement and a parameter of the command line.
std::string RemadeTemplate(const std::string& word, int pages, const std::string& statement)
{
    // Each page carries its word, its number and the parameter. With "old" and 3 pages, page 2
    // reads "old-2-author" once WHO is filled in, so a text found on a page tells which template
    // it was made from and that the parameter was applied.
    std::string html = "<html><body>";
    // The page break stands before every page but the first, which would otherwise leave an empty
    // page in front.
    for (int page = 1; page <= pages; ++page)
        html += std::string(page > 1 ? "<div style=\"page-break-before:always\"></div>" : "") + "<p>" + word + "-" +
                std::to_string(page) + "-${WHO}</p>";
    return html + "<QUERY_LABEL>" + statement + "</QUERY_LABEL></body></html>";
}

// The three refreshes act on one window in order, each starting from what the last one left. Every
// refresh has to read the template and run its statement anew, keep the open page if it still
// exists, and keep the old report if the new one fails.
TEST_F(PreviewRemake, ShowsTheTemplateAsItIsNowAtThePageThatWasOpen)
{
    const std::string parts = "select name from parts order by ord";
    TempWorkingFolder folder;
    ::mkdir("temp", 0777);
    WriteFileBytes("report.ini", "CaptionWindow=Remade\nTemplateFile=template.html\n");
    WriteFileBytes("template.html", RemadeTemplate("old", 3, parts));

    std::vector<std::string> arguments = FixtureLogin();
    arguments.insert(arguments.begin(), "reportprint");
    arguments.insert(arguments.end(), {"-P", "WHO=author"});
    // RunProgram will not do here: it calls OnExit at once, and the preview has to stay open. The
    // arguments are set by the same steps.
    WideArguments argv(arguments);
    auto& app = static_cast<ReportPrintApp&>(*wxTheApp);
    app.argc = argv.count();
    app.argv.Init(app.argc, argv.pointers());
    // True this time: the program has a window and would enter its event loop, whose place Pump
    // takes in the test.
    ASSERT_TRUE(app.OnInit());
    wxPreviewFrame* frame = OpenPreview();
    ASSERT_NE(frame, nullptr);
    // The pages are counted only when the first one is drawn, so the test has to let events run
    // before it can rely on the page count.
    ASSERT_TRUE(Pump([&] { return Status(*frame) == L"Страница 1 из 3"; })) << Status(*frame);
    wxWindow* button = frame->GetControlBar()->FindWindow(wxID_REFRESH);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetToolTipText(), L"Обновить");
    EXPECT_EQ(frame->GetSize(), wxSize(650, 500));
    // Leaves the first page, since a refresh that always went back to page 1 could not be told
    // from one that keeps the page.
    frame->GetControlBar()->GetPrintPreview()->SetCurrentPage(2);
    ASSERT_TRUE(Pump([&] { return Status(*frame) == L"Страница 2 из 3"; })) << Status(*frame);
    const std::string oldPage = PageText(*frame, 2);
    EXPECT_NE(oldPage.find("old-2-author"), std::string::npos) << oldPage;

    // The second row expects "new-2-author", the text of the first, because its own template fails
    // and the old pages remain. The third has a single page, so page 2 cannot be kept and page 1
    // is shown.
    const struct
    {
        const char* name;
        std::string templateText;  // written before the refresh
        const wchar_t* status;     // once the refresh is drawn
        int page;
        std::string text;          // on that page
        bool failed;
        std::vector<std::string> errorLog;  // added by the refresh
    } cases[] = {
        {"the template edited", RemadeTemplate("new", 3, parts), L"Страница 2 из 3", 2, "new-2-author", false, {}},
        // The old pages stay, and so does the page that was open.
        {"a statement broken", RemadeTemplate("broken", 3, "select * from no_such_table"), L"Страница 2 из 3", 2,
         "new-2-author", true,
         {"ERROR QUERY: select * from no_such_table",
          "MySQL error 1146: Table 'reportprint_test.no_such_table' doesn't exist"}},
        {"fewer pages, the statement mended", RemadeTemplate("short", 1, parts), L"Страница 1 из 1", 1,
         "short-1-author", false, {}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        ::unlink("error.log");
        // The file changes while the preview is open; nothing is redrawn until the refresh.
        WriteFileBytes("template.html", row.templateText);
        wxCommandEvent click(wxEVT_BUTTON, wxID_REFRESH);
        // The event goes straight to the button's handler, so the test needs no pointer and no
        // focus. F5 itself is not pressed.
        button->GetEventHandler()->ProcessEvent(click);
        // The refresh has to reuse the window and not open a second one, as "frame" and "button"
        // are used again in the next row.
        ASSERT_EQ(OpenPreview(), frame);
        EXPECT_TRUE(Pump([&] { return Status(*frame) == row.status; })) << Status(*frame);
        EXPECT_EQ(frame->GetControlBar()->GetPrintPreview()->GetCurrentPage(), row.page);
        const std::string text = PageText(*frame, row.page);
        EXPECT_NE(text.find(row.text), std::string::npos) << text;
        // Checked in every row, so the last one also shows that a successful refresh takes the bar
        // of the failed one away.
        EXPECT_EQ(FailureBarText(*frame),
                  row.failed ? "Не удалось обновить отчёт: подробности в error.log" : "");
        ExpectLogEntries("error.log", row.errorLog);
    }
    // The failed refresh in the middle leaves no mark on the exit status: the report was mended
    // afterwards, and the last refresh succeeded.
    EXPECT_EQ(app.ExitStatus(), 0);
}

}  // namespace
