/*
 * Checks the log's timestamps and appends against real files in a temporary working folder, which
 * the writing tests create first because the log names are relative. Failure reports are caught
 * through SetLogFailureHandler and checked together with the returned success or failure. Cases
 * that need lowered limits or an unprivileged user run in a child process, so that nothing they
 * change reaches the tests that follow.
 */
#include "settings/log_file.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Collects what WriteLogLine reports instead of showing it.
class CapturedFailures
{
public:
    // The handler keeps a pointer to this object, so it must not be copied or moved while
    // installed; the replaced handler is kept for the destructor.
    CapturedFailures()
        : m_previous(SetLogFailureHandler([this](const std::string& text) { m_texts.push_back(text); }))
    {
    }
    ~CapturedFailures() { SetLogFailureHandler(m_previous); }
    const std::vector<std::string>& texts() const { return m_texts; }

private:
    // Declared before m_previous, whose initializer installs the handler: the list is already
    // built when the first report can arrive.
    std::vector<std::string> m_texts;
    LogFailureHandler m_previous;
};

class LocalTimeZone
{
public:
    explicit LocalTimeZone(const char* zone)
    {
        // The old value is copied because setenv may invalidate the pointer from getenv. The tzset
        // below makes the C library take up the new zone.
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~LocalTimeZone()
    {
        if (m_old.empty())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", m_old.c_str(), 1);
        ::tzset();
    }

private:
    std::string m_old;
};

TEST(FormatLogTimestamp, HasTheCtimeFormInLocalTime)
{
    LocalTimeZone zone("UTC");
    const struct
    {
        std::time_t time;
        const char* expected;
    } cases[] = {
        {1299488703, "Mon Mar  7 09:05:03 2011"},  // a day below 10: two blanks after the month
        {1797811199, "Sun Dec 20 23:59:59 2026"},
        {0, "Thu Jan  1 00:00:00 1970"},
        {951782400, "Tue Feb 29 00:00:00 2000"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(FormatLogTimestamp(row.time), row.expected);
    }
}

TEST(FormatLogTimestamp, AgreesWithCtimeAcrossZonesAndYears)
{
    for (const char* zoneName : {"UTC", "Europe/Moscow", "America/St_Johns"})
    {
        LocalTimeZone zone(zoneName);
        // The step is 37 days and 3671 seconds, 3200471 seconds in all, which gives 625 times per
        // zone. The odd 1 h 1 min 11 s moves the time of day too, so the hours, minutes and
        // seconds change from one step to the next.
        for (std::time_t t = 0; t < 2000000000; t += 86400 * 37 + 3671)
        {
            std::string expected = std::ctime(&t);
            // ctime ends its text with a line feed, which FormatLogTimestamp leaves out.
            expected.pop_back();
            ASSERT_EQ(FormatLogTimestamp(t), expected) << zoneName << " " << t;
        }
    }
}

TEST(WriteLogLine, AppendsOneEntryAfterTheBytesAlreadyThere)
{
    const struct
    {
        const char* name;
        bool exists;
        std::string before;
        std::string message;
    } cases[] = {
        {"a log that does not exist yet is created", false, "", "NOT EXISTS FILE ini//report01.ini"},
        {"an empty log", true, "", "first"},
        {"old lines keep their CR LF ends", true, "Mon Mar  7 09:05:03 2011: a\r\nTue Mar  8 09:05:03 2011: b\r\n", "c"},
        {"an unterminated last line is continued", true, "edited by hand", "next"},
        {"bytes that are not UTF-8 are never re-encoded", true, "select '\xce\xf1\xf2\xe0\xf2\xea\xe8'\n\x98\xff\xfe\n", "\xd1\xea\xeb\xe0\xe4 \x98"},
        {"bare carriage returns stay", true, "a\rb\r", "c"},
    };
    TempWorkingFolder folder;
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        ::unlink("prnquery.log");
        // Tells a missing log from an empty one, since before is empty in both rows.
        if (row.exists)
            WriteFileBytes("prnquery.log", row.before);
        CapturedFailures failures;
        EXPECT_TRUE(WriteLogLine(row.message, kQueryLog));
        EXPECT_TRUE(failures.texts().empty());
        const std::string after = ReadFileBytes("prnquery.log");
        // 24 characters of timestamp, 2 for the colon and blank, the message and a line feed:
        // "first" in an empty log makes 24 + 2 + 5 + 1 = 32 bytes. An assertion, because the cuts
        // below rely on this size.
        ASSERT_EQ(after.size(), row.before.size() + 24 + 2 + row.message.size() + 1);
        EXPECT_EQ(after.substr(0, row.before.size()), row.before);
        EXPECT_TRUE(IsLogEntry(after.substr(row.before.size(), after.size() - row.before.size() - 1), row.message));
        EXPECT_EQ(after.back(), '\n');
    }
}

TEST(WriteLogLine, ConcurrentWritersKeepEveryEntry)
{
    TempWorkingFolder folder;
    constexpr int kWriters = 8;
    constexpr int kEntries = 300;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w)
    {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit, so it runs neither the folder's destructor nor the rest
        // of the test program.
        if (pid == 0)
        {
            for (int e = 0; e < kEntries; ++e)
                WriteLogLine("writer " + std::to_string(w) + " entry " + std::to_string(e), kErrorLog);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children)
        ::waitpid(pid, nullptr, 0);
    const std::vector<std::string> lines = LogLines("error.log");
    ASSERT_EQ(lines.size(), static_cast<size_t>(kWriters * kEntries));
    // The next entry number expected from each writer. Lines of different writers may mix freely,
    // but those of one writer must come in order and without gaps.
    std::vector<int> next(kWriters, 0);
    for (const std::string& line : lines)
    {
        const size_t at = line.find(": writer ");
        ASSERT_NE(at, std::string::npos) << line;
        // 9 is the length of the searched text, and stoi stops at the blank after the number.
        const int writer = std::stoi(line.substr(at + 9));
        const std::string message = "writer " + std::to_string(writer) + " entry " + std::to_string(next[writer]++);
        ASSERT_TRUE(IsLogEntry(line, message)) << line;
    }
}

TEST(WriteLogLine, ReportsWhatCouldNotBeDone)
{
    TempWorkingFolder folder;
    ::mkdir("folder.log", 0755);
    ::mkfifo("fifo.log", 0644);
    const struct
    {
        const char* name;
        std::string logName;
        std::string expected;
    } cases[] = {
        {"the name is a folder", "folder.log", "Not create file folder.log"},
        {"the name is a FIFO", "fifo.log", "Not create file fifo.log"},
        {"the folder does not exist", "nowhere/error.log", "Not create file nowhere/error.log"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        CapturedFailures failures;
        EXPECT_FALSE(WriteLogLine("message", row.logName));
        EXPECT_EQ(failures.texts(), std::vector<std::string>{row.expected});
    }
}

// The rest needs permissions that root would ignore, so it runs as an unprivileged user.
TEST(WriteLogLine, ReportsPermissionAndWriteFailures)
{
    TempWorkingFolder folder;
    ::chmod(folder.path().c_str(), 0777);
    ::mkdir("readonly", 0555);
    WriteFileBytes("locked.log", "old\n");
    ::chmod("locked.log", 0444);
    WriteFileBytes("big.log", std::string(8192, 'x'));
    ::chmod("big.log", 0666);

    // To be run within RunInChild: the handler it sets refers to a local variable and is not put
    // back. Outcome and report are joined so that one comparison covers both.
    const auto attempt = [](const std::string& logName) {
        std::string reported;
        SetLogFailureHandler([&reported](const std::string& text) { reported = text; });
        const bool written = WriteLogLine("message", logName);
        return std::string(written ? "written" : "failed") + ": " + reported;
    };
    EXPECT_EQ(RunInChild([&] { return attempt("readonly/error.log"); }, true),
              "failed: Not create file readonly/error.log");
    // A read-only log is there, but cannot be written to.
    EXPECT_EQ(RunInChild([&] { return attempt("locked.log"); }, true),
              "failed: Not write line into log file locked.log");
    EXPECT_EQ(ReadFileBytes("locked.log"), "old\n");
    // With every descriptor taken, a writable log is there but cannot be opened.
    WriteFileBytes("kept.log", "old\n");
    ::chmod("kept.log", 0666);
    EXPECT_EQ(RunInChild([&] {
                  const rlimit limit {32, 32};
                  ::setrlimit(RLIMIT_NOFILE, &limit);
                  // Uses up the descriptors below the limit of 32 and leaves them open, so that
                  // the log's own open fails.
                  while (::open("/dev/null", O_RDONLY) >= 0)
                  {
                  }
                  return attempt("kept.log");
              }, true),
              "failed: Not open log file kept.log");
    EXPECT_EQ(ReadFileBytes("kept.log"), "old\n");
    // A file-size limit below the log's size makes the append itself fail, as a full disk would.
    EXPECT_EQ(RunInChild([&] {
                  ::signal(SIGXFSZ, SIG_IGN);
                  // The log already holds 8192 bytes, so appending goes past 4096. SIGXFSZ is
                  // ignored above because its default action would end the child before the write
                  // could return an error.
                  const rlimit limit {4096, 4096};
                  ::setrlimit(RLIMIT_FSIZE, &limit);
                  return attempt("big.log");
              }, false),
              "failed: Not write line into log file big.log");
    // A failed append must leave no part of the entry behind.
    EXPECT_EQ(ReadFileBytes("big.log"), std::string(8192, 'x'));
}

}  // namespace
