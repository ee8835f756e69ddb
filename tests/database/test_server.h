// The private MariaDB server that scripts/test starts and fills from tests/data/fixture.sql.
#pragma once

#include "db/db_connection.h"
#include "report/row_progress.h"

#include <cstdint>
#include <string>
#include <vector>

inline const std::string kServer = "127.0.0.1";
inline const std::string kDatabase = "reportprint_test";
inline const std::string kUser = "reporter";
inline const std::string kPassword = "Rep0rt-pass";

// The server's loopback port; fails the test, saying why, when no server was started.
std::uint32_t TestServerPort();

// Opens the connection as the fixture's login on the fixture database.
void ConnectToFixture(DbConnection& connection);

// What a table block showed of its rows.
class RecordedProgress : public RowProgress
{
public:
    void Open(std::uint32_t rowCount) override { events.push_back("open " + std::to_string(rowCount)); }
    void Show(std::uint32_t rowsWritten, std::uint32_t rowCount) override
    {
        events.push_back(std::to_string(rowsWritten) + "/" + std::to_string(rowCount));
    }
    void Close() override { events.push_back("close"); }

    std::vector<std::string> events;
};
