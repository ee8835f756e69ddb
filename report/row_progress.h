// How a table block shows the rows it has written.
#pragma once

#include <chrono>
#include <cstdint>

class RowProgress
{
public:
    // The row count of a table whose rows are still being read from the server.
    static constexpr std::uint32_t kUnknownRowCount = UINT32_MAX;

    virtual ~RowProgress() = default;
    // The block's statement is about to run.
    virtual void Begin() {}
    // The block's statement has run and returned rowCount rows, or kUnknownRowCount when they
    // are counted only as they come; Show then gets the count once the last row is written.
    virtual void Open(std::uint32_t rowCount) = 0;
    virtual void Show(std::uint32_t rowsWritten, std::uint32_t rowCount) = 0;
    // The block has written its rows.
    virtual void Close() = 0;
};

// Says when a progress window is due for a redraw: each one costs a window update and an event
// yield (about 0.6 ms measured here), which one per row would turn into minutes for a large table.
class ProgressPacer
{
public:
    using Clock = std::chrono::steady_clock;

    ProgressPacer(std::chrono::milliseconds interval, Clock::time_point start)
        : m_interval(interval), m_last(start)
    {
    }

    // True, and counts as shown, when at least the interval has passed since the last showing.
    bool Due(Clock::time_point now)
    {
        if (now - m_last < m_interval)
            return false;
        m_last = now;
        return true;
    }

private:
    std::chrono::milliseconds m_interval;
    Clock::time_point m_last;
};
