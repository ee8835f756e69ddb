// Faults of the link and of the statement that a real site meets: a result cut short, a server
// that stops answering, a statement the user abandons, the further results of a CALL.
#include "db/db_connection.h"
#include "db/statement_wait.h"
#include "report/report_generation.h"
#include "tests/database/fixture_database.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/tcp_proxy.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>

namespace {

using std::chrono::milliseconds;

// About 10 MB on the wire, far more than the link lets through before its fault.
const std::string kLargeResult = "select seq, repeat('x', 100) from seq_1_to_100000";

// Abandons the statement once it has waited for the given time.
class AbandoningWait : public StatementWait
{
public:
    explicit AbandoningWait(milliseconds after) : m_after(after) {}
    bool Continue(milliseconds elapsed) override
    {
        ++told;
        return elapsed < m_after;
    }
    void Finished() override { ++finished; }

    int told = 0;
    int finished = 0;

private:
    milliseconds m_after;
};

void ConnectThrough(const TcpProxy& proxy, DbConnection& connection)
{
    ASSERT_TRUE(connection.Connect(kServer, proxy.Port(), kUser, kPassword, "localhost", kDatabase));
}

TEST(StatementFault, AResultCutShortIsRefusedAndItsTableWritesNothing)
{
    TempWorkingFolder folder;
    TcpProxy proxy(TestServerPort(), TcpProxy::Fault::CutAfter, 2 * 1024 * 1024);
    DbConnection connection;
    ConnectThrough(proxy, connection);
    RecordedProgress progress;
    DatabaseBlocks blocks(connection, progress);
    WriteFileBytes("t.html", "<p><QUERY_TABLE NameFields=''>" + kLargeResult + "</QUERY_TABLE><QUERY_LABEL>select 1</QUERY_LABEL>");

    EXPECT_EQ(GenerateReportText("t.html", blocks), "<p><QUERY_TABLE NameFields=''></QUERY_TABLE><QUERY_LABEL></QUERY_LABEL>");
    ExpectLogEntries("error.log", {"ERROR QUERY: " + kLargeResult, "MySQL error 2013: Lost connection to server during query",
                                   "ERROR QUERY: select 1", "MySQL error 2006: Server has gone away"});
    EXPECT_EQ(ReadFileBytes("prnquery.log"), "");
    EXPECT_EQ(progress.events, std::vector<std::string>{});
}

TEST(StatementFault, AResultLargerThanTheClientsMemoryIsRefused)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit would leave";
#else
    TempWorkingFolder folder;
    const std::uint32_t port = TestServerPort();
    const std::string outcome = RunInChild(
        [port] {
            DbConnection connection;
            if (!connection.Connect(kServer, port, kUser, kPassword, "localhost", kDatabase))
                return std::string("no connection");
            const rlimit limit{256u << 20, 256u << 20};
            setrlimit(RLIMIT_AS, &limit);
            // About 400 MB as a stored result.
            const bool accepted = connection.Query("select seq, repeat('x', 200) from seq_1_to_2000000");
            return std::string(accepted ? "accepted" : "refused");
        },
        false);
    EXPECT_EQ(outcome, "refused");
    ExpectLogEntries("error.log", {"ERROR QUERY: select seq, repeat('x', 200) from seq_1_to_2000000",
                                   "MySQL error 2008: Client run out of memory"});
    EXPECT_EQ(ReadFileBytes("prnquery.log"), "");
#endif
}

TEST(StatementFault, AServerThatNeverAnswersRefusesTheConnectionInTime)
{
    TempWorkingFolder folder;
    TcpProxy proxy(TestServerPort(), TcpProxy::Fault::Silent);
    DbConnection connection;
    ConnectionOptions options;
    options.connectTimeoutSeconds = 1;
    EXPECT_FALSE(connection.Connect(kServer, proxy.Port(), kUser, kPassword, "localhost", kDatabase, options));
    ExpectLogEntries("error.log", {"ERROR CONNECT: Server=127.0.0.1,Port=" + std::to_string(proxy.Port()) +
                                   ",User=reporter,DataBase=reportprint_test",
                                   "MySQL error 2013: Lost connection to server at 'handshake: reading initial communication "
                                   "packet', system error: 110"});
}

// A statement is given up when the user abandons it through the wait, or, in a run that no one
// watches, after the read timeout. The server ends it, so the connection serves the later
// blocks; a link that has stopped forwarding mid-result without closing is given up instead,
// and the later blocks are refused.
TEST(StatementFault, AStatementGivenUpIsRefusedAndTheRunGoesOn)
{
    const struct
    {
        const char* name;
        TcpProxy::Fault fault;
        std::string statement;
        bool laterAccepted;
    } cases[] = {
        {"a statement the server is still working on", TcpProxy::Fault::None, "select sleep(30)", true},
        {"a result that stalls on the way", TcpProxy::Fault::StallAfter, kLargeResult, false},
    };
    for (const bool byTimeout : {false, true})
        for (const auto& row : cases)
        {
            SCOPED_TRACE(std::string(byTimeout ? "read timeout: " : "abandoned: ") + row.name);
            TempWorkingFolder folder;
            TcpProxy proxy(TestServerPort(), row.fault, 1024 * 1024);
            ConnectionOptions options;
            options.readTimeoutSeconds = byTimeout ? 1 : 0;
            DbConnection connection;
            ASSERT_TRUE(connection.Connect(kServer, proxy.Port(), kUser, kPassword, "localhost", kDatabase, options));
            AbandoningWait wait(milliseconds(500));
            if (!byTimeout)
                connection.SetStatementWait(&wait);

            EXPECT_FALSE(connection.Query(row.statement));
            if (!byTimeout)
            {
                EXPECT_GE(wait.told, 3);
                EXPECT_EQ(wait.finished, 1);
            }
            EXPECT_EQ(connection.Query("select 2"), row.laterAccepted);
            std::vector<std::string> errors{"ERROR QUERY: " + row.statement,
                                            byTimeout ? "Statement timed out after 1 s (ReadTimeout)"
                                                      : "Statement cancelled"};
            if (!row.laterAccepted)
                errors.insert(errors.end(), {"ERROR QUERY: select 2", "MySQL error 2006: Server has gone away"});
            ExpectLogEntries("error.log", errors);
        }
}

// The process's TCP socket whose peer is the port, or -1.
int SocketTo(std::uint32_t port)
{
    int found = -1;
    DIR* folder = opendir("/proc/self/fd");
    while (const dirent* entry = folder ? readdir(folder) : nullptr)
    {
        const int fd = std::atoi(entry->d_name);
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (entry->d_name[0] != '.' && getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 &&
            peer.sin_family == AF_INET && ntohs(peer.sin_port) == port)
            found = fd;
    }
    if (folder)
        closedir(folder);
    return found;
}

// A peer that vanishes without a word leaves nothing to read; the system's own keepalive would
// notice after more than two hours. The connection's socket probes a silent link soon enough that
// a statement waiting on a dead peer ends within a minute.
TEST(StatementFault, ASilentLinkIsProbedWithinAMinute)
{
    DbConnection connection;
    ConnectToFixture(connection);
    const int socket = SocketTo(TestServerPort());
    ASSERT_GE(socket, 0) << "the connection's socket was not found";
    const auto option = [socket](int level, int name) {
        int value = -1;
        socklen_t length = sizeof value;
        EXPECT_EQ(getsockopt(socket, level, name, &value, &length), 0);
        return value;
    };
    EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
    const int idle = option(IPPROTO_TCP, TCP_KEEPIDLE);
    const int interval = option(IPPROTO_TCP, TCP_KEEPINTVL);
    const int probes = option(IPPROTO_TCP, TCP_KEEPCNT);
    EXPECT_LE(idle + interval * probes, 60) << idle << " s of silence, then " << probes << " probes " << interval << " s apart";
}

TEST(StatementFault, TheResultsOfAProcedureAreReadToTheEnd)
{
    TempWorkingFolder folder;
    DbConnection connection;
    ConnectToFixture(connection);
    RecordedProgress progress;
    DatabaseBlocks blocks(connection, progress);
    WriteFileBytes("t.html", "<QUERY_TABLE>call parts_in_order()</QUERY_TABLE>"
                             "<QUERY_LABEL>call parts_then_failure()</QUERY_LABEL><QUERY_LABEL>select 3</QUERY_LABEL>");

    EXPECT_EQ(GenerateReportText("t.html", blocks),
              "<QUERY_TABLE><table><tr><td>Bolt</td><td>10</td></tr><tr><td>Nut</td><td></td></tr></table>"
              "</QUERY_TABLE><QUERY_LABEL></QUERY_LABEL><QUERY_LABEL><label>3</label></QUERY_LABEL>");
    ExpectLogEntries("prnquery.log", {"call parts_in_order()", "select 3"});
    ExpectLogEntries("error.log", {"ERROR QUERY: call parts_then_failure()",
                                   "MySQL error 1146: Table 'reportprint_test.no_such_table' doesn't exist"});
}

}  // namespace
