/*
 * Runs DbConnection against the fixture server and checks both what its calls return and what they
 * write to error.log and prnquery.log. One test walks through logins, accepted and refused; the
 * second follows a single connection through a series of statements, where each accepted one
 * replaces the held result; the third sends Windows-1251 bytes there and back. Each connection
 * works in a temporary folder, because the logs are opened by relative name and are compared in
 * full.
 */
#include "db/db_connection.h"
#include "tests/database/fixture_database.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

struct ConnectCase
{
    const char* name;
    std::string user;
    std::string password;
    // Not the server's address, which is kServer in each row: it becomes part of the login only
    // when the database is empty, as in reporter@localhost.
    std::string host;
    std::string database;
    bool portClosed;
    bool connects;
    std::string failureLine;  // with PORT for the port
    std::string reason;       // Connector/C's own words, which never hold the password
};

// Replaces the first "PORT" only. The search is case-sensitive, so in "Port=PORT" the label stays
// and port 1 gives "Port=1"; a line without the mark comes back unchanged.
std::string WithPort(std::string line, std::uint32_t port)
{
    const std::size_t at = line.find("PORT");
    return at == std::string::npos ? line : line.replace(at, 4, std::to_string(port));
}

TEST(DbConnection, ConnectsOrLogsTheRefusalWithoutThePassword)
{
    const ConnectCase cases[] = {
        {"the fixture login", kUser, kPassword, "ignored", kDatabase, false, true, "", ""},
        {"without a database the login is user@host", kUser, kPassword, "office", "", false, true, "", ""},
        {"a wrong password", kUser, "wrong-secret", "office", kDatabase, false, false,
         "ERROR CONNECT: Server=127.0.0.1,Port=PORT,User=reporter,DataBase=reportprint_test",
         "MySQL error 1045: Access denied for user 'reporter'@'localhost' (using password: YES)"},
        {"no such database", kUser, kPassword, "office", "no_such_db", false, false,
         "ERROR CONNECT: Server=127.0.0.1,Port=PORT,User=reporter,DataBase=no_such_db",
         "MySQL error 1044: Access denied for user 'reporter'@'%' to database 'no_such_db'"},
        {"no such user@host", kUser, kPassword, "localhost", "", false, false,
         "ERROR CONNECT: Server=127.0.0.1,Port=PORT,User=reporter@localhost,DataBase=",
         "MySQL error 1045: Access denied for user 'reporter@localhost'@'localhost' (using password: YES)"},
        {"nothing listens on the port", kUser, kPassword, "office", kDatabase, true, false,
         "ERROR CONNECT: Server=127.0.0.1,Port=PORT,User=reporter,DataBase=reportprint_test",
         "MySQL error 2002: Can't connect to server on '127.0.0.1' (115)"},
    };
    const std::uint32_t serverPort = TestServerPort();
    for (const ConnectCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        TempWorkingFolder folder;
        // Port 1 is privileged and unused here: the attempt is refused at once.
        const std::uint32_t port = row.portClosed ? 1 : serverPort;
        // Declared after the folder, so the connection is destroyed first, while its working
        // folder still exists.
        DbConnection connection;
        EXPECT_EQ(connection.Connect(kServer, port, row.user, row.password, row.host, row.database), row.connects);
        if (row.connects)
            EXPECT_EQ(ReadFileBytes("error.log"), "");
        else
            ExpectLogEntries("error.log", {WithPort(row.failureLine, port), row.reason});
        // Must come before the query below, which may add to the log. An empty password would be
        // found at position 0 and fail here, so each row needs a non-empty one.
        EXPECT_EQ(ReadFileBytes("error.log").find(row.password), std::string::npos);
        // A failed attempt keeps its handle: statements are refused by Connector/C.
        EXPECT_EQ(connection.Query("select 1"), row.connects);
        // The first Close succeeds even after a refused login, since the handle is still held; the
        // second finds nothing to close.
        EXPECT_TRUE(connection.Close());
        EXPECT_FALSE(connection.Close());
    }
}

TEST(DbConnection, HoldsTheResultOfTheLastAcceptedStatement)
{
    TempWorkingFolder folder;
    DbConnection connection;
    ConnectToFixture(connection);

    ASSERT_TRUE(connection.Query("select name, qty as amount from parts order by ord"));
    EXPECT_EQ(connection.RowCount(), 2u);
    EXPECT_EQ(connection.FieldCount(), 2u);
    EXPECT_STREQ(connection.FieldName(0), "name");
    EXPECT_STREQ(connection.FieldName(1), "amount");
    // The first row is current as soon as Query returns; FetchNextRow is needed only from the
    // second row on.
    EXPECT_STREQ(connection.Value(0), "Bolt");
    EXPECT_STREQ(connection.Value(1), "10");
    connection.FetchNextRow();
    EXPECT_STREQ(connection.Value(0), "Nut");
    EXPECT_EQ(connection.Value(1), nullptr) << "SQL NULL";

    // A refused statement leaves the previous result in place.
    EXPECT_FALSE(connection.Query("select * from no_such_table"));
    EXPECT_EQ(connection.RowCount(), 2u);
    EXPECT_STREQ(connection.Value(0), "Nut");

    ASSERT_TRUE(connection.Query("select id, name from nothing"));
    EXPECT_EQ(connection.RowCount(), 0u);
    EXPECT_EQ(connection.FieldCount(), 2u);
    EXPECT_STREQ(connection.FieldName(1), "name");
    // Null stands for SQL NULL as well as for a missing row, so RowCount has to tell the two
    // apart.
    EXPECT_EQ(connection.Value(0), nullptr) << "no current row";

    ASSERT_TRUE(connection.Query("update touched set n = n + 1"));
    // An accepted statement without a result set still drops the previous result: no fields at
    // all, whereas the empty select above kept its two.
    EXPECT_EQ(connection.RowCount(), 0u);
    EXPECT_EQ(connection.FieldCount(), 0u);

    EXPECT_TRUE(connection.Close());
    EXPECT_EQ(connection.RowCount(), 0u);
    EXPECT_FALSE(connection.Close());
    EXPECT_FALSE(connection.Query("select 1")) << "after Close";

    // Only accepted statements are listed here; the refused select and the one after Close appear
    // in error.log instead.
    ExpectLogEntries("prnquery.log", {"select name, qty as amount from parts order by ord",
                                      "select id, name from nothing", "update touched set n = n + 1"});
    ExpectLogEntries("error.log", {"ERROR QUERY: select * from no_such_table",
                                   "MySQL error 1146: Table 'reportprint_test.no_such_table' doesn't exist",
                                   "ERROR CONNECT DYURRING QUERY", "No connection to the server"});
}

TEST(DbConnection, StatementsAndValuesKeepTheirWindows1251Bytes)
{
    TempWorkingFolder folder;
    DbConnection connection;
    ConnectToFixture(connection);
    // "Гайка" in Windows-1251, compared with a cp1251 column.
    const std::string statement = "select id, name, '\xa8\xb8\x98' from stock where name = '\xc3\xe0\xe9\xea\xe0'";
    ASSERT_TRUE(connection.Query(statement));
    ASSERT_EQ(connection.RowCount(), 1u);
    EXPECT_STREQ(connection.Value(0), "2");
    EXPECT_STREQ(connection.Value(1), "\xc3\xe0\xe9\xea\xe0");
    // A conversion to Unicode and back could not be relied on to keep this byte, so its return
    // shows that the text passed through unconverted.
    EXPECT_STREQ(connection.Value(2), "\xa8\xb8\x98") << "0x98, which cp1251 leaves undefined, too";
    ExpectLogEntries("prnquery.log", {statement});
}

}  // namespace
