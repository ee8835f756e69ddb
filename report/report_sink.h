// Where the report's bytes go: a file or a text in memory.
#pragma once

#include <cstddef>
#include <cstdint>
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
        if (m_bytes.size() + text.size() < m_drainSize)
        {
            m_bytes.append(text);
            return;
        }
        // A long text, such as a run of the template, goes on as it is, without a copy.
        Drain();
        if (text.size() >= m_drainSize / 2)
            PassCounted(text);
        else
            m_bytes.append(text);
    }

    // Where the next byte goes, for TakeBack.
    virtual std::uint64_t Mark() { return m_passed + m_bytes.size(); }
    // Drops every byte written since Mark gave the mark, as if none had been: a table whose rows
    // broke off on the way has been written up to there. False when the sink could not drop them.
    virtual bool TakeBack(std::uint64_t mark);

protected:
    explicit ReportSink(std::size_t drainSize) : m_drainSize(drainSize) {}
    // Hands bytes on to where the sink keeps them; only sinks with a drain size are asked.
    virtual void Pass(std::string_view /*bytes*/) {}
    // Drops what was handed on from the first mark bytes on.
    virtual bool TakeBackPassed(std::uint64_t /*mark*/) { return false; }

    void Drain()
    {
        PassCounted(m_bytes);
        m_bytes.clear();
    }

    std::string m_bytes;

private:
    void PassCounted(std::string_view bytes)
    {
        m_passed += bytes.size();
        Pass(bytes);
    }

    std::size_t m_drainSize;
    // Bytes handed on so far.
    std::uint64_t m_passed = 0;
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
// for a file that could not be created: the bytes are dropped. Once a stop is requested (see
// report/interruption.h) nothing more is written, since the file is going to be removed.
class FileReportSink : public ReportSink
{
public:
    explicit FileReportSink(int fd);
    ~FileReportSink() override;
    FileReportSink(const FileReportSink&) = delete;
    FileReportSink& operator=(const FileReportSink&) = delete;

    // Writes what is left and closes the file; false when any write or the close failed, or the
    // writing stopped for a stop request.
    bool Finish();

private:
    void Pass(std::string_view bytes) override;
    bool TakeBackPassed(std::uint64_t mark) override;

    int m_fd;
    bool m_failed = false;
};
