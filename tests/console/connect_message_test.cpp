/*
 * Compares the whole text of ConnectFailureMessage for an empty and a non-empty database name:
 * root@localhost appears in the first case, root alone in the second.
 */
#include "db/db_connection.h"

#include <gtest/gtest.h>

namespace {

TEST(ConnectFailureMessage, NamesTheBranchThatWasTaken)
{
    const struct
    {
        const char* name;
        std::string database;
        // Unsigned, so the last row's -1 wraps to 2^32 - 1 = 4294967295 and must be printed as
        // that.
        std::uint32_t port;
        const char* expected;
    } cases[] = {
        {"without a database the user is user@host", "", 3306,
         "ERROR CONNECT: Server=localhost,Port=3306,User=root@localhost,DataBase="},
        {"with a database the host is left out", "mysql", 3306,
         "ERROR CONNECT: Server=localhost,Port=3306,User=root,DataBase=mysql"},
        {"the port is written unsigned", "stock", static_cast<std::uint32_t>(-1),
         "ERROR CONNECT: Server=localhost,Port=4294967295,User=root,DataBase=stock"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ConnectFailureMessage("localhost", row.port, "root", "localhost", row.database), row.expected);
    }
}

}  // namespace
