#include "report/report_generation.h"
#include "report/report_sink.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Labels show their statement; table blocks are not used here.
class EchoBlocks : public BlockWriter
{
public:
    void WriteTable(const std::string&, const std::string&, ReportSink&) override {}
    void WriteLabel(const std::string& query, ReportSink& sink) override { sink.Write("[" + query + "]"); }
};

constexpr std::uint32_t kSeconds = 1797736000;
const std::string kTemplate = "<p>\r\n<QUERY_LABEL>\nselect 1\n</QUERY_LABEL>\xc0\r\n";
const std::string kReport = "<p>\r\n<QUERY_LABEL>[select 1]</QUERY_LABEL>\xc0\r\n";

TEST(ReportFile, IsNamedAfterTheLocalTimeInTheTempFolder)
{
    TempWorkingFolder folder;
    mkdir("temp", 0777);
    WriteFileBytes("t.html", kTemplate);
    EchoBlocks blocks;
    EXPECT_EQ(GenerateReportFile("t.html", kSeconds, blocks), "temp//1797736000.html");
    EXPECT_EQ(ReadFileBytes("temp/1797736000.html"), kReport);
    EXPECT_EQ(GenerateReportText("t.html", blocks), kReport);
    EXPECT_EQ(ReadFileBytes("error.log"), "");
}

TEST(ReportFile, NeverReplacesAReportMadeInTheSameSecond)
{
    TempWorkingFolder folder;
    mkdir("temp", 0777);
    WriteFileBytes("t.html", kTemplate);
    WriteFileBytes("temp/1797736000.html", "earlier report");
    WriteFileBytes("temp/1797736000-2.html", "another");
    EchoBlocks blocks;
    EXPECT_EQ(GenerateReportFile("t.html", kSeconds, blocks), "temp//1797736000-3.html");
    EXPECT_EQ(GenerateReportFile("t.html", kSeconds, blocks), "temp//1797736000-4.html");
    EXPECT_EQ(ReadFileBytes("temp/1797736000.html"), "earlier report");
    EXPECT_EQ(ReadFileBytes("temp/1797736000-2.html"), "another");
    EXPECT_EQ(ReadFileBytes("temp/1797736000-4.html"), kReport);
}

TEST(ReportFile, GoesToTheWorkingFolderWithoutATempFolder)
{
    for (const bool tempIsAFile : {false, true})
    {
        SCOPED_TRACE(tempIsAFile ? "a file named temp" : "no temp");
        TempWorkingFolder folder;
        if (tempIsAFile)
            WriteFileBytes("temp", "");
        WriteFileBytes("t.html", "");
        EchoBlocks blocks;
        EXPECT_EQ(GenerateReportFile("t.html", kSeconds, blocks), "1797736000.html");
        EXPECT_EQ(ReadFileBytes("1797736000.html"), "");
        ExpectLogEntries("error.log", {"Not exists directory temp!"});
    }
}

// Permissions that root ignores: the checks run as user nobody.
TEST(ReportFile, AnUnreadableTemplateOrAReadOnlyTempFolderIsLoggedAndEndsTheCopy)
{
    TempWorkingFolder folder;
    chmod(".", 0777);
    const std::string outcome = RunInChild(
        [] {
            mkdir("temp", 0777);
            WriteFileBytes("secret.html", kTemplate);
            chmod("secret.html", 0);
            EchoBlocks blocks;
            std::string seen = GenerateReportFile("secret.html", kSeconds, blocks) + ";";
            seen += ReadFileBytes("temp/1797736000.html") + ";";
            seen += GenerateReportText("secret.html", blocks) + ";";

            WriteFileBytes("t.html", kTemplate);
            chmod("temp", 0555);
            seen += GenerateReportFile("t.html", kSeconds + 1, blocks);
            return seen;
        },
        true);
    EXPECT_EQ(outcome, "temp//1797736000.html;;;temp//1797736001.html");
    ExpectLogEntries("error.log",
                     {"Not read file secret.html", "Not read file secret.html", "Not create file temp//1797736001.html"});
}

}  // namespace
