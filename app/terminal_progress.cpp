#include "app/terminal_progress.h"

#include "report/interruption.h"
#include "text/terminal_text.h"

#include <unistd.h>
#include <wx/string.h>

namespace {

constexpr auto kQuietTime = std::chrono::milliseconds(300);

class SilentProgress : public RowProgress
{
public:
    void Open(std::uint32_t) override {}
    void Show(std::uint32_t, std::uint32_t) override {}
    void Close() override {}
};

class TerminalProgress : public RowProgress
{
public:
    explicit TerminalProgress(std::FILE* stream) : m_stream(stream) {}

    void Begin() override { m_begun = ProgressPacer::Clock::now(); }
    void Open(std::uint32_t) override { Close(); }

    // The table block calls at most ten times a second, and once for its last row.
    void Show(std::uint32_t rowsWritten, std::uint32_t rowCount) override
    {
        if (!m_shown && ProgressPacer::Clock::now() - m_begun < kQuietTime)
            return;
        m_shown = true;
        // Rows still coming from the server have no total yet; the total the last row brings is
        // at least as long as the "?", so its line covers the one before.
        const wxString total = rowCount == kUnknownRowCount ? wxString("?") : wxString::Format("%u", rowCount);
        WriteTerminalText(m_stream, wxString::Format(L"\rВсего записей %s, обработано %u", total, rowsWritten));
    }

    void Close() override
    {
        if (m_shown)
            WriteTerminalText(m_stream, wxString("\n"));
        m_shown = false;
    }

    ~TerminalProgress() override { Close(); }

private:
    std::FILE* m_stream;
    ProgressPacer::Clock::time_point m_begun = ProgressPacer::Clock::now();
    bool m_shown = false;
};

}  // namespace

std::unique_ptr<RowProgress> MakeTerminalProgress(std::FILE* stream)
{
    if (isatty(fileno(stream)))
        return std::make_unique<TerminalProgress>(stream);
    return std::make_unique<SilentProgress>();
}

bool UnwatchedStatementWait::Continue(std::chrono::milliseconds)
{
    return !InterruptionRequested();
}
