// Connections to the fixture database, and a record of what a table block showed.
#pragma once

#include "db/db_connection.h"
#include "report/row_progress.h"
#include "tests/support/test_server.h"

#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

// Opens the connection as the fixture's login on the fixture database.
void ConnectToFixture(DbConnection& connection);

// What a table block showed of its rows.
class RecordedProgress : public RowProgress
{
public:
    void Open(std::uint32_t rowCount) override { events.push_back("open " + Count(rowCount)); }
    void Show(std::uint32_t rowsWritten, std::uint32_t rowCount) override
    {
        events.push_back(std::to_string(rowsWritten) + "/" + Count(rowCount));
    }
    void Close() override { events.push_back("close"); }

    std::vector<std::string> events;

private:
    static std::string Count(std::uint32_t rows) { return rows == kUnknownRowCount ? "?" : std::to_string(rows); }
};

// A progress that raises the signal (none for 0) as the table's statement returns, as a stop in
// the middle of the table would come.
class SignalAtOpen : public RecordedProgress
{
public:
    explicit SignalAtOpen(int signalNumber) : m_signalNumber(signalNumber) {}
    void Open(std::uint32_t rowCount) override
    {
        RecordedProgress::Open(rowCount);
        if (m_signalNumber != 0)
            kill(getpid(), m_signalNumber);
    }

private:
    int m_signalNumber;
};
