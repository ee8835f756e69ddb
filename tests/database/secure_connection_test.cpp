// TLS and option files against the second private server of scripts/test, which speaks TLS with a
// certificate of its own test CA and has a user who may log in only over TLS, and against the
// first, which speaks no TLS.
#include "db/db_connection.h"
#include "tests/database/fixture_database.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
        options.tls.ssl = row.ssl;
        options.tls.sslCa = row.ca.empty() ? "" : TlsFile(row.ca);
        options.tls.verifyServerCert = row.verify;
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

// The login values as the run passes them when the command line gives none: the built-in
// defaults, each marked to take the option file's value.
ConnectionOptions AllFromFile(const std::string& path)
{
    ConnectionOptions options;
    options.defaultsFile = path;
    options.fromFile = {true, true, true, true, true};
    return options;
}

bool ConnectWithDefaults(DbConnection& connection, const ConnectionOptions& options)
{
    return connection.Connect("localhost", 3306, "root", "", "localhost", "mysql", options);
}

std::string PlainServerLogin(const std::string& password = kPassword)
{
    return "host=127.0.0.1\nport=" + std::to_string(TestServerPort()) + "\nuser=" + kUser + "\npassword=" + password +
           "\ndatabase=" + kDatabase + "\n";
}

std::string TlsServerLogin()
{
    return "host=127.0.0.1\nport=" + std::to_string(TlsPort()) + "\nuser=" + kSecureUser + "\npassword=" +
           kSecurePassword + "\ndatabase=" + kDatabase + "\n";
}

std::string FailureLine(std::uint32_t port, const std::string& user)
{
    return "ERROR CONNECT: Server=127.0.0.1,Port=" + std::to_string(port) + ",User=" + user + ",DataBase=" + kDatabase;
}

// The TLS settings of an option file bind as the command line's do, and the file cannot loosen
// what the command line asks for. Left to Connector/C, which read the file itself, every
// case but the second went otherwise.
TEST(SecureConnection, AnOptionFileAsksForTlsAsTheCommandLineDoes)
{
    const std::string ca = "ssl-ca=" + TlsFile("ca.pem") + "\n";
    const std::string noTlsThere = "MySQL error 2026: TLS/SSL error: SSL is required, but the server does not support it";
    const struct
    {
        const char* name;
        std::string file;
        bool commandLineCheck;  // --ssl-ca of the test CA and --ssl-verify-server-cert
        bool tlsServer;
        bool connects;
        std::string reason;
    } cases[] = {
        {"the README's example against a server without TLS",
         "[reportprint]\n" + PlainServerLogin() + ca + "ssl-verify-server-cert\n", false, false, false, noTlsThere},
        {"the README's example against the TLS server",
         "[reportprint]\n" + TlsServerLogin() + ca + "ssl-verify-server-cert\n", false, true, true, ""},
        {"a bare ssl in [client] lets in a user who must use TLS", "[client]\n" + TlsServerLogin() + "ssl\n", false,
         true, true, ""},
        // Connector/C sets the check off for a bare option without a line end.
        {"the check as the last line, without a line feed",
         "[reportprint]\n" + PlainServerLogin() + ca + "ssl-verify-server-cert", false, false, false, noTlsThere},
        {"the command line's check wins over the file's \"=0\"",
         "[client]\n" + PlainServerLogin() + "ssl-verify-server-cert=0\n", true, false, false, noTlsThere},
        {"skip-ssl leaves the check on, as in the client",
         "[client]\n" + PlainServerLogin() + ca + "ssl-verify-server-cert\nskip-ssl\n", false, false, false,
         noTlsThere},
        {"ssl=0 after the CA asks for no TLS, as in the client", "[client]\n" + TlsServerLogin() + ca + "ssl=0\n",
         false, true, false, "MySQL error 1045: Access denied for user 'secure'@'localhost' (using password: YES)"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        TempWorkingFolder folder;
        WriteFileBytes("my.cnf", row.file);
        ConnectionOptions options = AllFromFile("my.cnf");
        if (row.commandLineCheck)
        {
            options.tls.sslCa = TlsFile("ca.pem");
            options.tls.verifyServerCert = true;
        }
        DbConnection connection;
        const bool connected = ConnectWithDefaults(connection, options);
        EXPECT_EQ(connected, row.connects) << ReadFileBytes("error.log");
        if (connected != row.connects)
            continue;
        if (row.connects)
        {
            EXPECT_NE(SessionStatus(connection, "Ssl_cipher"), "");
            EXPECT_EQ(ReadFileBytes("error.log"), "");
        }
        else if (row.tlsServer)
            ExpectLogEntries("error.log", {FailureLine(TlsPort(), kSecureUser), row.reason});
        else
            ExpectLogEntries("error.log", {FailureLine(TestServerPort(), kUser), row.reason});
    }
}

// Asked for TLS without the check of the server's certificate, Connector/C logs in in plain
// text to a server without TLS; the connection is given up before anything is sent on it.
TEST(SecureConnection, TlsAskedForIsNeverAPlainTextSession)
{
    const struct
    {
        const char* name;
        bool ssl;
        std::string ca;
        std::string file;
    } cases[] = {
        {"--ssl", true, "", ""},
        {"--ssl-ca without the check", false, "ca.pem", ""},
        {"a bare ssl in [client]", false, "", "[client]\nssl\n"},
        {"ssl-ca in [reportprint]", false, "", "[reportprint]\nssl-ca=" + TlsFile("ca.pem") + "\n"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        TempWorkingFolder folder;
        ConnectionOptions options;
        if (!row.file.empty())
        {
            WriteFileBytes("my.cnf", row.file);
            options.defaultsFile = "my.cnf";
        }
        options.tls.ssl = row.ssl;
        options.tls.sslCa = row.ca.empty() ? "" : TlsFile(row.ca);
        DbConnection connection;
        EXPECT_FALSE(connection.Connect(kServer, TestServerPort(), kUser, kPassword, "localhost", kDatabase, options));
        ExpectLogEntries("error.log",
                         {FailureLine(TestServerPort(), kUser),
                          "MySQL error 2026: TLS/SSL error: SSL is required, but the server does not support it"});
        EXPECT_FALSE(connection.Query("select 1"));
    }
}

// Connector/C reads a server name with ";" or "=" as a string of options, which would set
// the check off again.
TEST(SecureConnection, AServerNameIsNoStringOfOptions)
{
    const std::string server =
        "host=127.0.0.1;port=" + std::to_string(TestServerPort()) + ";ssl-verify-server-cert=0";
    const std::string check = "ssl-ca=" + TlsFile("ca.pem") + "\nssl-verify-server-cert\n";
    for (const bool fromFile : {true, false})
    {
        SCOPED_TRACE(fromFile ? "the file's host" : "the command line's server");
        TempWorkingFolder folder;
        WriteFileBytes("my.cnf", "[client]\n" + PlainServerLogin() + (fromFile ? "host=" + server + "\n" : "") + check);
        ConnectionOptions options = AllFromFile("my.cnf");
        options.fromFile.server = fromFile;
        DbConnection connection;
        EXPECT_FALSE(connection.Connect(fromFile ? "localhost" : server, 3306, "root", "", "localhost", "mysql", options));
        ExpectLogEntries("error.log", {"ERROR CONNECT: Server=" + server + ",Port=" + std::to_string(TestServerPort()) +
                                           ",User=reporter,DataBase=reportprint_test",
                                       "MySQL error 2005: Unknown server host '" + server + "'*"});
    }
}

// A loopback listener that never accepts by itself, to see whether anything connected to it.
class IdleListener
{
public:
    IdleListener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_socket, 8) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no loopback listener: errno " << errno;
        m_port = ntohs(address.sin_port);
    }
    ~IdleListener() { ::close(m_socket); }

    std::uint32_t Port() const { return m_port; }
    bool SomethingConnected() const
    {
        const int accepted = ::accept(m_socket, nullptr, nullptr);
        if (accepted >= 0)
            ::close(accepted);
        return accepted >= 0;
    }

private:
    int m_socket = -1;
    std::uint32_t m_port = 0;
};

// As the client: no login with the built-in defaults when the named file is not there to read.
TEST(SecureConnection, AnOptionFileThatCannotBeReadRefusesBeforeAnyAttempt)
{
    for (const char* path : {"missing.cnf", "folder.cnf"})
    {
        SCOPED_TRACE(path);
        TempWorkingFolder folder;
        std::filesystem::create_directory("folder.cnf");
        IdleListener listener;
        ConnectionOptions options;
        options.defaultsFile = path;
        options.connectTimeoutSeconds = 1;
        DbConnection connection;
        EXPECT_FALSE(connection.Connect(kServer, listener.Port(), kUser, kPassword, "localhost", kDatabase, options));
        EXPECT_FALSE(listener.SomethingConnected());
        ExpectLogEntries("error.log", {"Could not open required defaults file: " +
                                       std::filesystem::canonical(folder.path()).string() + "/" + path});
    }
}

// The failure line names the login that was tried: the file's values where the command line
// gave none.
TEST(SecureConnection, AFailedLoginThroughAnOptionFileNamesWhatWasTried)
{
    const std::string denied = "MySQL error 1045: Access denied for user 'reporter'@'localhost' (using password: YES)";
    TempWorkingFolder folder;
    WriteFileBytes("my.cnf", "[client]\nuser=secure\ndatabase=mysql\n[reportprint]\n" + PlainServerLogin("wrong"));
    WriteFileBytes("other.cnf", "[client]\n" + PlainServerLogin("wrong") + "user=secure\ndatabase=mysql\n");

    std::remove("error.log");
    DbConnection fromFile;
    EXPECT_FALSE(ConnectWithDefaults(fromFile, AllFromFile("my.cnf")));
    ExpectLogEntries("error.log", {FailureLine(TestServerPort(), kUser), denied});

    std::remove("error.log");
    ConnectionOptions options = AllFromFile("other.cnf");
    options.fromFile.user = options.fromFile.database = false;
    DbConnection commandLineUser;
    EXPECT_FALSE(commandLineUser.Connect("localhost", 3306, kUser, "", "localhost", kDatabase, options));
    ExpectLogEntries("error.log", {FailureLine(TestServerPort(), kUser), denied});
}

// What the program does not read itself reaches Connector/C, as the client reads it.
TEST(SecureConnection, AnOptionFileGivesTheClientLibraryItsOtherSettings)
{
    TempWorkingFolder folder;
    // Four backslashes in the file are two in the statement, one in the value.
    WriteFileBytes("my.cnf", "[client]\n" + PlainServerLogin() +
                                 "init_command = \"SET @from_file = 'a#b\\\\\\\\c'\"  # the comment is no part of it\n");
    DbConnection connection;
    ASSERT_TRUE(ConnectWithDefaults(connection, AllFromFile("my.cnf"))) << ReadFileBytes("error.log");
    ASSERT_TRUE(connection.Query("select @from_file"));
    EXPECT_STREQ(connection.Value(0), "a#b\\c");
}

}  // namespace
