// TLS and option files against the second private server of scripts/test, which speaks TLS with a
// certificate of its own test CA and has a user who may log in only over TLS.
#include "db/db_connection.h"
#include "tests/database/fixture_database.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const std::string kSecureUser = "secure";
const std::string kSecurePassword = "Secure-pass";

std::string TlsSetting(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        ADD_FAILURE() << "No TLS test server: run the tests through scripts/test, which starts one (" << name
                      << " is not set).";
    return value ? value : "";
}

std::uint32_t TlsPort() { return static_cast<std::uint32_t>(std::stoul("0" + TlsSetting("REPORTPRINT_TEST_TLS_PORT"))); }
std::string TlsFile(const std::string& name) { return TlsSetting("REPORTPRINT_TEST_TLS_DIR") + "/" + name; }

// The value of the session's status variable, or "(refused)".
std::string SessionStatus(DbConnection& connection, const std::string& name)
{
    if (!connection.Query("show session status like '" + name + "'") || connection.RowCount() != 1)
        return "(refused)";
    return connection.Value(1) ? connection.Value(1) : "";
}

std::string CurrentUser(DbConnection& connection)
{
    if (!connection.Query("select current_user()") || !connection.Value(0))
        return "(refused)";
    return connection.Value(0);
}

TEST(SecureConnection, AUserWhoMustUseTlsIsLetInOnlyOverIt)
{
    const struct
    {
        const char* name;
        std::string password;
        bool ssl;
        std::string ca;
        bool verify;
        bool connects;
        std::string reason;  // the entry after the failure line; "*" ends a prefix
    } cases[] = {
        {"without TLS", kSecurePassword, false, "", false, false,
         "MySQL error 1045: Access denied for user 'secure'@'localhost' (using password: YES)"},
        {"TLS without checking the server", kSecurePassword, true, "", false, true, ""},
        {"the test CA, the server's certificate and name checked", kSecurePassword, false, "ca.pem", true, true, ""},
        // The reason tells a certificate refusal from a wrong password.
        {"a CA that signed nothing of the server's", kSecurePassword, false, "other-ca.pem", true, false,
         "MySQL error 2026: TLS/SSL error: *"},
        {"a wrong password over TLS", "not-the-password", false, "ca.pem", true, false,
         "MySQL error 1045: Access denied for user 'secure'@'localhost' (using password: YES)"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        TempWorkingFolder folder;
        ConnectionOptions options;
        options.ssl = row.ssl;
        options.sslCa = row.ca.empty() ? "" : TlsFile(row.ca);
        options.verifyServerCert = row.verify;
        DbConnection connection;
        ASSERT_EQ(connection.Connect(kServer, TlsPort(), kSecureUser, row.password, "localhost", kDatabase, options),
                  row.connects);
        if (row.connects)
        {
            EXPECT_NE(SessionStatus(connection, "Ssl_cipher"), "");
            EXPECT_EQ(ReadFileBytes("error.log"), "");
        }
        else
        {
            ExpectLogEntries("error.log", {"ERROR CONNECT: Server=127.0.0.1,Port=" + std::to_string(TlsPort()) +
                                               ",User=secure,DataBase=reportprint_test",
                                           row.reason});
        }
        EXPECT_EQ(ReadFileBytes("error.log").find(kSecurePassword), std::string::npos);
    }
}

// The command line wins, then the file, then the built-in defaults ("root", no password).
TEST(SecureConnection, AnOptionFileGivesWhatTheCommandLineLeavesOut)
{
    const struct
    {
        const char* name;
        std::string user;
        std::string password;
        bool userFromFile;
        bool passwordFromFile;
        std::string currentUser;
    } cases[] = {
        {"user, password and TLS from the file", "root", "", true, true, "secure@%"},
        {"a user of the command line wins over the file's", kUser, kPassword, false, false, "reporter@%"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        TempWorkingFolder folder;
        WriteFileBytes("my.cnf", "[client]\nuser=nobody\npassword=wrong\n[reportprint]\nuser=secure\npassword=" +
                                     kSecurePassword + "\nssl-ca=" + TlsFile("ca.pem") + "\nssl-verify-server-cert\n");
        ConnectionOptions options;
        options.defaultsFile = "my.cnf";
        options.fromFile.user = row.userFromFile;
        options.fromFile.password = row.passwordFromFile;
        DbConnection connection;
        ASSERT_TRUE(connection.Connect(kServer, TlsPort(), row.user, row.password, "localhost", kDatabase, options))
            << ReadFileBytes("error.log");
        EXPECT_EQ(CurrentUser(connection), row.currentUser);
        EXPECT_NE(SessionStatus(connection, "Ssl_cipher"), "") << "ssl-ca of the file";
    }
}

}  // namespace
