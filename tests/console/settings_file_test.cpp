/*
 * Writes small settings files into a temporary working folder and reads them back, first key by
 * key through SettingsFile, then as a whole run through ReadRunSettings. File names are relative,
 * so the TempWorkingFolder has to exist before the first write, and the log is looked for as
 * error.log in the same folder. The last tests take the two helpers by themselves: the check for a
 * regular file and the reading of a number.
 */
#include "settings/log_file.h"
#include "settings/run_settings.h"
#include "settings/settings_file.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <sys/stat.h>
#include <tuple>
#include <vector>

namespace {

using namespace std::string_literals;

// One file and one key looked up in it. An empty expected value stands both for a missing key and
// for a key with nothing after its equals sign, as Value answers the same for both.
struct LookupCase
{
    const char* name;
    std::string content;
    std::string key;
    std::string expected;
};

TEST(SettingsFile, FollowsTheLineRules)
{
    // Contents with a zero byte carry the s suffix, since a std::string made from a plain literal
    // would end at that byte and the row would test a shorter file.
    const LookupCase cases[] = {
        {"line feeds", "PrintMetod=1\nTemplateFile=t.html\n", "TemplateFile", "t.html"},
        {"carriage return and line feed", "PrintMetod=1\r\nTemplateFile=t.html\r\n", "TemplateFile", "t.html"},
        {"bare carriage returns", "PrintMetod=1\rTemplateFile=t.html\r", "TemplateFile", "t.html"},
        {"last line without an end", "PrintMetod=1\r\nTemplateFile=t.html", "TemplateFile", "t.html"},
        {"CR CR LF is an empty line between two lines", "a=1\r\r\nTemplateFile=2\r\n", "TemplateFile", "2"},
        {"value holds no line end", "CaptionWindow=x\r\n", "CaptionWindow", "x"},
        {"first equals sign splits", "TemplateFile=a=b.html\n", "TemplateFile", "a=b.html"},
        {"blank before the equals sign is part of the name", "PrintMetod = 1\n", "PrintMetod", ""},
        {"blank after the equals sign is part of the value", "PrintMetod= 1\n", "PrintMetod", " 1"},
        {"trailing blanks stay", "NotCreateTempFile=1 \t\n", "NotCreateTempFile", "1 \t"},
        {"names compared case-sensitively", "printmetod=1\n", "PrintMetod", ""},
        {"first line wins", "TemplateFile=one\nTemplateFile=two\n", "TemplateFile", "one"},
        {"headings and switched-off lines are ignored", "[print]\n#PrintMetod=1\n;PrintMetod=3\nPrintMetod=2\n", "PrintMetod", "2"},
        {"a line starting with = counts for no key", "=x\nCaptionWindow=y\n", "CaptionWindow", "y"},
        {"quotes are ordinary bytes", "CaptionWindow=\"a b\"\n", "CaptionWindow", "\"a b\""},
        {"empty value", "CaptionWindow=\n", "CaptionWindow", ""},
        {"Windows-1251 bytes untouched", "CaptionWindow=\xce\xf1\xf2\xe0\xf2\xea\xe8 \x98\xff\r\n", "CaptionWindow", "\xce\xf1\xf2\xe0\xf2\xea\xe8 \x98\xff"},
        {"zero bytes are kept in the value", "CaptionWindow=a\0b\nX=1"s, "CaptionWindow", "a\0b"s},
        {"a zero byte in a name makes another name", "Caption\0Window=a\nCaptionWindow=b\n"s, "CaptionWindow", "b"},
        {"empty file", "", "CaptionWindow", ""},
        // Saved by an editor as UTF-8 with a mark: the first key used to be missed.
        {"a UTF-8 byte order mark is not part of the first key", "\xef\xbb\xbfPrintMetod=2\n", "PrintMetod", "2"},
        {"a byte order mark elsewhere is part of the line", "a=1\n\xef\xbb\xbfPrintMetod=2\n", "PrintMetod", ""},
        {"file of line ends only", "\r\n\n\r", "CaptionWindow", ""},
    };
    TempWorkingFolder folder;
    for (const LookupCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        // The same file is rewritten for each row, so a new SettingsFile has to be built after the
        // write to see the new lines.
        WriteFileBytes("report.ini", row.content);
        EXPECT_EQ(SettingsFile("report.ini").Value(row.key), row.expected);
    }
}

TEST(SettingsFile, ReadsAKeyAfterATenMegabyteLine)
{
    TempWorkingFolder folder;
    // 10 * 1024 * 1024 is 10,485,760 bytes on one line. The first lookup shows that the value is
    // not cut, the second that reading goes on at the next line and not somewhere inside the long
    // one.
    const std::string longValue(size_t{10} * 1024 * 1024, 'v');
    WriteFileBytes("report.ini", "HeaderTemplate=" + longValue + "\r\nCaptionWindow=c\r\n");
    const SettingsFile file("report.ini");
    EXPECT_EQ(file.Value("HeaderTemplate"), longValue);
    EXPECT_EQ(file.Value("CaptionWindow"), "c");
}

// One run of ReadRunSettings on a file and the messages it should log; an empty list means that
// nothing may be logged.
struct LoggingCase
{
    const char* name;
    std::string path;
    std::vector<std::string> expectedLines;
};

TEST(ReadRunSettings, LogsOnlyAMissingCaption)
{
    const LoggingCase cases[] = {
        {"the caption found, every other key missing", "report.ini", {}},
        {"missing caption", "missing-key.ini", {"NOT EXISTS PARAMETER CaptionWindow INTO FILE missing-key.ini"}},
        {"missing file", "ini//absent.ini", {"NOT EXISTS FILE ini//absent.ini"}},
        {"a folder counts as a missing file", "folder.ini", {"NOT EXISTS FILE folder.ini"}},
        {"empty file", "empty.ini", {"NOT EXISTS PARAMETER CaptionWindow INTO FILE empty.ini"}},
    };
    TempWorkingFolder folder;
    // The caption is present but empty, which counts as found: this file logs nothing, while
    // missing-key.ini, which gives the same empty caption, logs a message.
    WriteFileBytes("report.ini", "CaptionWindow=\r\n");
    WriteFileBytes("missing-key.ini", "PrintMetod=1\r\n");
    WriteFileBytes("empty.ini", "");
    ::mkdir("folder.ini", 0755);
    for (const LoggingCase& row : cases)
    {
        // The old log goes before each read, so the entries compared belong to this row alone.
        // Before the first row there may be no log yet, and the failure of unlink is ignored.
        SCOPED_TRACE(row.name);
        ::unlink("error.log");
        EXPECT_EQ(ReadRunSettings(row.path).caption, "");
        ExpectLogEntries("error.log", row.expectedLines);
    }
}

TEST(ReadRunSettings, AnUnreadableFileReadsAsEmptyAndLogsTheMissingCaption)
{
    TempWorkingFolder folder;
    ::chmod(folder.path().c_str(), 0777);
    WriteFileBytes("locked.ini", "CaptionWindow=secret\nTemplateFile=t.html\n");
    ::chmod("locked.ini", 0);
    // The child's findings come back as one string: caption, template path, a bar, then the log.
    // Both values are empty exactly when the bar comes first; "secret" or "t.html" in front of it
    // would show that the file was read.
    const std::string result = RunInChild([] {
        const RunSettings settings = ReadRunSettings("locked.ini");
        return settings.caption + settings.templatePath + "|" + ReadFileBytes("error.log");
    }, true);
    // This has to stop the test on failure: with an empty result the substr(1, ...) below would
    // throw. The length of size - 2 leaves out the bar in front and the last byte, the line end of
    // the log entry.
    ASSERT_EQ(result.substr(0, 1), "|");
    EXPECT_TRUE(IsLogEntry(result.substr(1, result.size() - 2), "NOT EXISTS PARAMETER CaptionWindow INTO FILE locked.ini")) << result;
}

// Ties the fields into a tuple of references, which brings the comparison the tests need. The
// settings must outlive the tuple; a temporary passed inside EXPECT_EQ does, as it lives to the
// end of that statement. A field not listed here is not compared.
auto Fields(const RunSettings& settings)
{
    return std::tie(settings.printMethod, settings.connectTimeout, settings.readTimeout, settings.notCreateTempFile,
                    settings.escapeValues, settings.templatePath, settings.caption, settings.headerTemplate,
                    settings.footerTemplate, settings.connectionCharset, settings.paperSize, settings.orientation,
                    settings.fitToWidth, settings.repeatCaptions, settings.margins, settings.parameters);
}

TEST(ReadRunSettings, TakesEveryKeyOfARun)
{
    // The expected values differ from the text only where a number or flag is read: " +5" becomes
    // 5, while the margins and the footer keep their blanks. Of the two lines for Param.N the
    // first, 7, counts.
    RunSettings all;
    all.printMethod = 1;
    all.connectTimeout = 5;
    all.readTimeout = -1;
    all.notCreateTempFile = true;
    all.escapeValues = true;
    all.templatePath = "t.html";
    all.caption = "\xce\xf1\xf2\xe0\xf2\xea\xe8 ${N}";
    all.headerTemplate = "<b>@PAGENUM@</b>";
    all.footerTemplate = " f ";
    all.connectionCharset = "koi8r";
    all.paperSize = "A5";
    all.orientation = "Landscape";
    all.fitToWidth = "1";
    all.repeatCaptions = "0";
    all.margins = " 10, 12.5 ,10,12.5";
    all.parameters = {{"N", "7"}, {"M", ""}};
    // Only the print method differs from the defaults, so "1 " with its blank and "yes" must both
    // leave their flags as they were.
    RunSettings offFlags;
    offFlags.printMethod = 2;
    const struct
    {
        const char* name;
        std::string content;
        RunSettings expected;
    } cases[] = {
        {"every key",
         "PrintMetod=1\r\nConnectTimeout= +5\r\nReadTimeout=-1\r\nNotCreateTempFile=1\r\nEscapeValues=1\r\n"
         "TemplateFile=t.html\r\nCaptionWindow=\xce\xf1\xf2\xe0\xf2\xea\xe8 ${N}\r\n"
         "HeaderTemplate=<b>@PAGENUM@</b>\r\nFooterTemplate= f \r\nConnectionCharset=koi8r\r\n"
         "PaperSize=A5\r\nOrientation=Landscape\r\nFitToWidth=1\r\nRepeatCaptions=0\r\nMargins= 10, 12.5 ,10,12.5\r\n"
         "Param.N=7\r\nParam.M=\r\nParam.N=8\r\n",
         all},
        {"no key", "", {}},
        // The flags are on for exactly "1", as the page setup's are; a number ends at its first other byte.
        {"flags other than 1 and numbers with more", "PrintMetod=2abc\nNotCreateTempFile=1 \nEscapeValues=yes\n",
         offFlags},
    };
    TempWorkingFolder folder;
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        WriteFileBytes("report.ini", row.content);
        EXPECT_EQ(Fields(ReadRunSettings("report.ini")), Fields(row.expected));
    }
}

TEST(SettingsFile, TakesEveryKeyOfAPrefixOnceInOrder)
{
    TempWorkingFolder folder;
    WriteFileBytes("report.ini", "\xef\xbb\xbfParam.FROM=2026-01-01\r\nPrintMetod=2\r\nParam.TO=\r\n"
                                 "Param.FROM=ignored\nparam.X=case\nParam.=no name\nParam.Q=a=b \xc0\n");
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Three pairs remain: the second FROM is a repeat, "param.X" differs in case, and "Param." has
    // no name left after the prefix. Q is split at its first equals sign, so its value keeps the
    // other one.
    EXPECT_EQ(SettingsFile("report.ini").ValuesWithPrefix("Param."),
              (Pairs{{"FROM", "2026-01-01"}, {"TO", ""}, {"Q", "a=b \xc0"}}));
    EXPECT_TRUE(SettingsFile("missing.ini").ValuesWithPrefix("Param.").empty());
    // SettingsFile by itself logs nothing about a missing file; the messages tested above appear
    // when ReadRunSettings does the reading.
    EXPECT_EQ(ReadFileBytes("error.log"), "");
}

TEST(IsExistingFile, TrueOnlyForRegularFiles)
{
    TempWorkingFolder folder;
    WriteFileBytes("file", "x");
    ::mkdir("folder", 0755);
    ::mkfifo("fifo", 0644);
    // The file's kind has to be looked at, not just whether the name exists. Opening a FIFO for
    // reading would wait until somebody writes to it.
    EXPECT_TRUE(IsExistingFile("file"));
    EXPECT_FALSE(IsExistingFile("folder"));
    EXPECT_FALSE(IsExistingFile("fifo"));
    EXPECT_FALSE(IsExistingFile("absent"));
    EXPECT_FALSE(IsExistingFile(""));
    // The system call would stop at the zero byte and find "file".
    EXPECT_FALSE(IsExistingFile("file\0.ini"s));
}

TEST(ReadSettingNumber, ReadsLikeStrtolInBase10)
{
    // Two literals are written in halves because an escape takes the digits after it: "\xa01"
    // would be read as one hexadecimal number and "\05" as one octal byte. Without saturation
    // 4294967297, which is 2^32 + 1, would turn into 1 in a 32-bit int.
    const struct
    {
        std::string value;
        int expected;
    } cases[] = {
        {"", 0}, {"abc", 0}, {"1", 1}, {"2", 2}, {"2xyz", 2}, {" +1", 1}, {"\t\r\n\v\f-3", -3},
        {"0x2", 0}, {"01", 1}, {"- 1", 0}, {"+", 0}, {"1 ", 1}, {"\xa0" "1", 0},
        {"2\0" "5"s, 2},
        // Beyond the int range the number saturates instead of wrapping into 1 or 2.
        {"4294967297", INT_MAX}, {"99999999999999999999999", INT_MAX}, {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(ReadSettingNumber(row.value), row.expected);
    }
}

}  // namespace
