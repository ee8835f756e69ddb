// Where the report's bytes go: a file or a text in memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Collects bytes in a buffer of its own; a file sink hands them on to its file in large writes,
// so the template processor and the blocks can write single bytes and short texts cheaply.
class ReportSink
{
public:
    virtual ~ReportSink() = default;

    void PutC(char byte)
    {
        m_bytes.push_back(byte);
        if (m_bytes.size() >= m_drainSize)
            Drain();
    }

    void Write(std::string_view text)
    {
        m_bytes.append(text);
        if (m_bytes.size() >= m_drainSize)
            Drain();
    }

protected:
    explicit ReportSink(std::size_t drainSize) : m_drainSize(drainSize) {}
    // Takes the collected bytes out of m_bytes.
    virtual void Drain() {}

    std::string m_bytes;

private:
    std::size_t m_drainSize;
};

// The report as a text.
class StringReportSink : public ReportSink
{
public:
    StringReportSink();
    const std::string& Text() const { return m_bytes; }
    std::string TakeText() { return std::move(m_bytes); }
};

// The report written to an open file descriptor, which the sink owns. A descriptor of -1 stands
// for a file that could not be created: the bytes are dropped.
class FileReportSink : public ReportSink
{
public:
    explicit FileReportSink(int fd);
    ~FileReportSink() override;
    FileReportSink(const FileReportSink&) = delete;
    FileReportSink& operator=(const FileReportSink&) = delete;

    // Writes what is left and closes the file; false when any write or the close failed.
    bool Finish();

private:
    void Drain() override;

    int m_fd;
    bool m_failed = false;
};
