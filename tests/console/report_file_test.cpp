/*
 * Checks how a template becomes a report file: the name it gets, its mode, its bytes, and what is
 * left on disk and in error.log when something fails. The tests drive GenerateReportFile with
 * small block writers that either echo the statement or run a step of the test while the file is
 * still open. That step is how a test looks into the folder, takes a name or raises a signal in
 * the middle of the writing. Cases that change limits, signal handling or the user run in a child
 * process, which hands its findings back as one string.
 */
#include "report/report_generation.h"
#include "report/report_sink.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

#include "report/interruption.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Labels show their statement; table blocks are not used here.
class EchoBlocks : public BlockWriter
{
public:
    void WriteTable(const std::string&, const std::string&, ReportSink&) override {}
    void WriteLabel(const std::string&, const std::string& query, ReportSink& sink) override
    {
        // The brackets make the statement visible as the generator passed it on, so kReport can
        // show that the line feeds around select 1 are gone by then.
        sink.Write("[" + query + "]");
    }
};

// Runs a step of the test's own while the report is being written: at each label, or at each
// table block after it wrote its bytes.
class MeanwhileBlocks : public BlockWriter
{
public:
    explicit MeanwhileBlocks(std::function<void(ReportSink&)> step) : m_step(std::move(step)) {}
    // For a table block the step is the only writer: what it puts into the sink is the block's
    // whole content.
    void WriteTable(const std::string&, const std::string&, ReportSink& sink) override { m_step(sink); }
    void WriteLabel(const std::string&, const std::string& query, ReportSink& sink) override
    {
        sink.Write("[" + query + "]");
        m_step(sink);
    }

private:
    // The steps below capture locals of their test by reference, so the writer must not outlive
    // them.
    std::function<void(ReportSink&)> m_step;
};

// The names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives the names in no fixed order, and the tests compare whole vectors.
    std::sort(names.begin(), names.end());
    return names;
}

// The expected names below spell this number out, so a change here has to be made there too.
constexpr std::uint32_t kSeconds = 1797736000;
// The CRLF line ends and the byte C0, which is not valid UTF-8, show that text outside the blocks
// is copied byte for byte.
const std::string kTemplate = "<p>\r\n<QUERY_LABEL>\nselect 1\n</QUERY_LABEL>\xc0\r\n";
const std::string kReport = "<p>\r\n<QUERY_LABEL>[select 1]</QUERY_LABEL>\xc0\r\n";

TEST(ReportFile, IsNamedAfterTheLocalTimeInTheTempFolder)
{
    TempWorkingFolder folder;
    mkdir("temp", 0777);
    WriteFileBytes("t.html", kTemplate);
    EchoBlocks blocks;
    // The double slash is part of the returned string and is compared literally. To the file
    // system it is the same path as with one slash, which the next line uses.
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
    // The plain name and -2 are taken, so the numbering, which starts at 2, reaches -3. The second
    // call finds that one taken as well and moves on to -4.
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
        // A plain file called temp must count as no folder: the fallback and the log entry are the
        // same as without it.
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
    // User nobody has to create the template, the temp folder and the log in here.
    chmod(".", 0777);
    const std::string outcome = RunInChild(
        [] {
            mkdir("temp", 0777);
            WriteFileBytes("secret.html", kTemplate);
            chmod("secret.html", 0);
            EchoBlocks blocks;
            // An unreadable template still yields a path, but no content.
            std::string seen = GenerateReportFile("secret.html", kSeconds, blocks) + ";";
            seen += ReadFileBytes("temp/1797736000.html") + ";";
            seen += GenerateReportText("secret.html", blocks) + ";";

            WriteFileBytes("t.html", kTemplate);
            // Mode 0555 still lets names be looked up but no file be added. The next second gives
            // the failing report a name of its own in the log.
            chmod("temp", 0555);
            seen += GenerateReportFile("t.html", kSeconds + 1, blocks);
            return seen;
        },
        true);
    EXPECT_EQ(outcome, "temp//1797736000.html;;;");
    ExpectLogEntries("error.log",
                     {"Not read file secret.html", "Not read file secret.html", "Not create file temp//1797736001.html"});
}

// Another run may take the report's name while this one is still writing: the report then takes
// the next free name when it is complete, and until then stands under a temporary name only.
TEST(ReportFile, TakesItsNameOnlyOnceCompleteWithTheUmasksMode)
{
    const struct
    {
        const char* name;
        mode_t umask;
        std::vector<std::string> takenMeanwhile;
        std::string expectedPath;
        // The mode is 0666 without the umask's bits: 022 gives 0644, 077 gives 0600. In the last
        // row only -2 is taken, which does not matter while the plain name is free.
        mode_t expectedMode;
    } cases[] = {
        {"a free name", 022, {}, "temp//1797736000.html", 0644},
        {"the name taken meanwhile", 077, {"1797736000.html"}, "temp//1797736000-2.html", 0600},
        {"two names taken meanwhile", 0, {"1797736000.html", "1797736000-2.html"}, "temp//1797736000-3.html", 0666},
        {"a group-writable umask", 002, {"1797736000-2.html"}, "temp//1797736000.html", 0664},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        TempWorkingFolder folder;
        mkdir("temp", 0777);
        WriteFileBytes("t.html", kTemplate);
        std::vector<std::string> seenWhileWriting;
        MeanwhileBlocks blocks([&](ReportSink&) {
            // The listing comes before the names are taken, so it shows only what the generator
            // itself has put there. The template has one label, so this runs once.
            seenWhileWriting = FolderEntries("temp");
            for (const std::string& taken : row.takenMeanwhile)
                WriteFileBytes("temp/" + taken, "another run's report");
        });
        const mode_t previousUmask = umask(row.umask);
        const std::string path = GenerateReportFile("t.html", kSeconds, blocks);
        // The umask belongs to the whole process and would otherwise carry over into later rows
        // and tests.
        umask(previousUmask);

        ASSERT_EQ(seenWhileWriting.size(), 1u);
        // The six characters at the end differ from run to run, so only the length and the fixed
        // beginning are checked.
        EXPECT_EQ(seenWhileWriting[0].size(), std::string("1797736000.html.XXXXXX").size());
        EXPECT_EQ(seenWhileWriting[0].rfind("1797736000.html.", 0), 0u) << seenWhileWriting[0];

        EXPECT_EQ(path, row.expectedPath);
        EXPECT_EQ(ReadFileBytes(path), kReport);
        struct stat status;
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, row.expectedMode);
        std::vector<std::string> expectedEntries = row.takenMeanwhile;
        // Six is the length of temp//, which leaves the bare file name as the listing gives it.
        expectedEntries.push_back(path.substr(6));
        std::sort(expectedEntries.begin(), expectedEntries.end());
        EXPECT_EQ(FolderEntries("temp"), expectedEntries) << "no temporary file is left";
        for (const std::string& taken : row.takenMeanwhile)
            EXPECT_EQ(ReadFileBytes("temp/" + taken), "another run's report");
        EXPECT_EQ(ReadFileBytes("error.log"), "");
    }
}

// A file-size limit stands for a full disk; SIGXFSZ is ignored so the write fails with EFBIG.
TEST(ReportFile, AFailedWriteLeavesNoFileAndIsLogged)
{
    const struct
    {
        const char* name;
        std::size_t templateSize;
        rlim_t limit;
    } cases[] = {
        // Guards the last bytes, which go out only as the file is closed.
        {"the final write", 6000, 4096},
        {"a write in the middle of the copy", 3 * 1024 * 1024, 1024 * 1024},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        TempWorkingFolder folder;
        mkdir("temp", 0777);
        WriteFileBytes("t.html", std::string(row.templateSize, 'a') + kTemplate);
        const std::string outcome = RunInChild(
            [&] {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit {row.limit, row.limit};
                // The limit holds for each file separately, so the short entry in error.log still
                // fits under 4096 bytes. Both limits are lowered, and an ordinary process cannot
                // raise the hard one again, which is one more reason for the child.
                setrlimit(RLIMIT_FSIZE, &limit);
                EchoBlocks blocks;
                // The brackets tell an empty path from a child that returned nothing at all.
                return "[" + GenerateReportFile("t.html", kSeconds, blocks) + "]";
            },
            false);
        EXPECT_EQ(outcome, "[]") << "no report to show";
        EXPECT_EQ(FolderEntries("temp"), std::vector<std::string>{});
        ExpectLogEntries("error.log", {"Not write file temp//1797736000.html"});
    }
}

// A real signal in the middle of the writing, caught the way the program catches it: the file is
// removed, and nothing more was written to it after the signal.
TEST(ReportFile, AnInterruptionLeavesNoFileAndIsLogged)
{
    for (const int signalNumber : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(signalNumber);
        TempWorkingFolder folder;
        mkdir("temp", 0777);
        // The signal comes in the first block. The megabyte of text and the second block after it
        // give the generator plenty it could still write.
        WriteFileBytes("t.html", "<p><QUERY_TABLE>select</QUERY_TABLE>" + std::string(1024 * 1024, 'b') +
                                     "<QUERY_TABLE>select</QUERY_TABLE>");
        const std::string outcome = RunInChild(
            [&] {
                std::signal(signalNumber, [](int caught) { RequestInterruption(caught); });
                const auto temporarySize = [] {
                    const std::vector<std::string> entries = FolderEntries("temp");
                    // Any other number of entries yields a text that cannot match the expected
                    // sizes, so a stray file fails the test as well.
                    struct stat status;
                    return entries.size() == 1 && stat(("temp/" + entries[0]).c_str(), &status) == 0
                               ? std::to_string(status.st_size)
                               : "no single temporary file";
                };
                std::string sizes;
                MeanwhileBlocks blocks([&](ReportSink& sink) {
                    sink.Write(std::string(512 * 1024, 'c'));
                    // Should the second block still be reached, its step must not overwrite the
                    // recorded sizes or send the signal again.
                    if (InterruptionRequested())
                        return;
                    sizes = temporarySize();
                    // With the signal unblocked and a single thread, POSIX delivers it before kill
                    // returns, so the handler has already run when the next write starts.
                    kill(getpid(), signalNumber);
                    sink.Write(std::string(512 * 1024, 'c'));
                    sizes += " " + temporarySize();
                });
                return "[" + GenerateReportFile("t.html", kSeconds, blocks) + "] " + sizes;
            },
            false);
        // The opening text has 16 bytes and the first write 524288, so both sizes must be 524304.
        // The first also shows that the bytes had reached the file by then and were not waiting in
        // a buffer.
        const std::string before = std::to_string(std::string("<p><QUERY_TABLE>").size() + 512 * 1024);
        EXPECT_EQ(outcome, "[] " + before + " " + before) << "written before the signal, nothing after it";
        EXPECT_EQ(FolderEntries("temp"), std::vector<std::string>{});
        ExpectLogEntries("error.log",
                         {"Interrupted by signal " + std::to_string(signalNumber) + ": the report was not written"});
    }
}

}  // namespace
