/*
 * Keeps a report's bytes in memory or writes them to a file, and can drop the latest of them
 * again. Positions count from the first byte written: m_passed bytes have been handed on and the
 * rest lie in m_bytes. A file sink remembers a failure, which stops further writing and makes
 * Finish return false.
 */
#include "report/report_sink.h"

#include "report/interruption.h"

#include <cerrno>
#include <cstdint>

#include <unistd.h>

namespace {
constexpr std::size_t kFileDrainSize = 256 * 1024;
}

bool ReportSink::TakeBack(std::uint64_t mark)
{
    if (mark > Mark())
        return false;
    if (mark >= m_passed)
    {
        // The mark lies in the buffer: with 100 bytes passed, mark 120 keeps the first 20.
        m_bytes.resize(static_cast<std::size_t>(mark - m_passed));
        return true;
    }
    m_bytes.clear();
    if (!TakeBackPassed(mark))
        return false;
    m_passed = mark;
    return true;
}

// A drain size that is never reached keeps the whole text in m_bytes.
StringReportSink::StringReportSink() : ReportSink(SIZE_MAX) {}

FileReportSink::FileReportSink(int fd) : ReportSink(kFileDrainSize), m_fd(fd)
{
    m_bytes.reserve(kFileDrainSize + 4096);
}

FileReportSink::~FileReportSink()
{
    Finish();
}

void FileReportSink::Pass(std::string_view bytes)
{
    const char* next = bytes.data();
    std::size_t left = bytes.size();
    while (m_fd >= 0 && !m_failed && left > 0)
    {
        if (InterruptionRequested())
        {
            m_failed = true;
            break;
        }
        const ssize_t written = write(m_fd, next, left);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            m_failed = true;
            break;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
}

bool FileReportSink::TakeBackPassed(std::uint64_t mark)
{
    // The sink writes its file from the start and in order, so the file's length is what was
    // handed on. Without a file there is nothing to take back, and a failed one is removed.
    if (m_fd < 0 || m_failed)
        return true;
    const auto length = static_cast<off_t>(mark);
    // Cutting the file leaves its offset where it was; without the seek the next write would leave
    // a gap of zeros.
    if (ftruncate(m_fd, length) != 0 || lseek(m_fd, length, SEEK_SET) != length)
    {
        m_failed = true;
        return false;
    }
    return true;
}

bool FileReportSink::Finish()
{
    if (m_fd < 0)
        return false;
    Drain();
    if (close(m_fd) != 0)
        m_failed = true;
    // A second Finish, as from the destructor, then closes nothing.
    m_fd = -1;
    return !m_failed;
}
