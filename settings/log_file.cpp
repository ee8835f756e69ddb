#include "settings/log_file.h"

#include "settings/file_io.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

LogFailureHandler& FailureHandler()
{
    static LogFailureHandler handler = [](const std::string& text) {
        std::fprintf(stderr, "%s\n", text.c_str());
    };
    return handler;
}

ErrorLogEcho& Echo()
{
    static ErrorLogEcho echo;
    return echo;
}

bool Fail(const char* what, const std::string& logFileName)
{
    const std::string text = what + logFileName;
    if (FailureHandler())
        FailureHandler()(text);
    return false;
}

}  // namespace

std::string FormatLogTimestamp(std::time_t t)
{
    static const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local {};
    if (::localtime_r(&t, &local) == nullptr)
        local = std::tm {};
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", kWeekdays[local.tm_wday % 7],
                  kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec, local.tm_year + 1900);
    return text;
}

LogFailureHandler SetLogFailureHandler(LogFailureHandler handler)
{
    return std::exchange(FailureHandler(), std::move(handler));
}

ErrorLogEcho SetErrorLogEcho(ErrorLogEcho echo)
{
    return std::exchange(Echo(), std::move(echo));
}

bool WriteLogLine(const std::string& message, const std::string& logFileName)
{
    // First, so that the message is seen even when the log cannot take it.
    if (Echo() && logFileName == kErrorLog)
        Echo()(message);
    if (logFileName.find('\0') != std::string::npos)
        return Fail("Not create file ", logFileName);

    // A name that exists but is no regular file (a folder, a FIFO) counts as a log that cannot be
    // created, as it would for a text-file class that tests for a file and then creates one.
    struct stat info {};
    int fd = -1;
    if (::stat(logFileName.c_str(), &info) == 0)
    {
        if (!S_ISREG(info.st_mode))
            return Fail("Not create file ", logFileName);
        fd = ::open(logFileName.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        // The file is there, so a refusal of writing (its mode, a read-only mount, an immutable
        // file) is a log that cannot be written to; anything else, such as no descriptor left or
        // the file gone meanwhile, is one that could not be opened.
        if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
            return Fail("Not write line into log file ", logFileName);
        if (fd < 0)
            return Fail("Not open log file ", logFileName);
    }
    else
    {
        fd = ::open(logFileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            return Fail("Not create file ", logFileName);
    }

    const std::string entry = FormatLogTimestamp(std::time(nullptr)) + ": " + message + "\n";
    const bool written = WriteAll(fd, entry);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed)
        return Fail("Not write line into log file ", logFileName);
    return true;
}
