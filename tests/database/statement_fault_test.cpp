// Faults of the link and of the statement that a real site meets: a result cut short, a server
// that stops answering, a statement the user abandons, the further results of a CALL.
#include "db/db_connection.h"
#include "db/statement_wait.h"
#include "report/interruption.h"
#include "report/report_generation.h"
#include "tests/database/fixture_database.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/tcp_proxy.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>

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

// Rows of a table that break off after the first 32 MB, which the table block has written by then:
// the block is left empty and the statement refused as when the rows break off earlier, whatever
// ends them; the next block runs on the connection unless the connection is gone. A stop ends the
// rows too, and then there is no report at all.
TEST(StatementFault, ATableWhoseRowsBreakOffOnTheWayIsLeftEmpty)
{
    // About 1 KB a row, so that row 50,000 comes long after the rows read ahead.
    const std::string errorInRow = "select seq, repeat('x', 1000), (select 1 from seq_1_to_2 where s.seq = 50000) "
                                   "from seq_1_to_100000 s";
    const std::string stallInRow = "select seq, repeat('x', 1000), if(seq = 50000, sleep(30), 0) from seq_1_to_100000";
    const std::string timedInRow = "set statement max_statement_time = 1 for " + stallInRow;
    const std::string large = "select seq, repeat('x', 1000) from seq_1_to_100000";
    const std::string after = "select 'after'";
    const std::vector<std::string> goneAway{"ERROR QUERY: " + after, "MySQL error 2006: Server has gone away"};
    const struct
    {
        const char* name;
        std::string statement;
        TcpProxy::Fault fault;
        unsigned readTimeout;
        int abandonAfterMs;  // 0: never abandoned through the wait
        int signalAtOpen;
        std::vector<std::string> errors;  // after "ERROR QUERY: " and the statement
        bool laterAccepted;
    } cases[] = {
        {"the server's error in a row", errorInRow, TcpProxy::Fault::None, 0, 0, 0,
         {"MySQL error 1242: Subquery returns more than 1 row"}, true},
        {"max_statement_time", timedInRow, TcpProxy::Fault::None, 0, 0, 0,
         {"MySQL error 1969: Query execution was interrupted (max_statement_time exceeded)"}, true},
        {"a lost connection", large, TcpProxy::Fault::CutAfter, 0, 0, 0,
         {"MySQL error 2013: Lost connection to server during query"}, false},
        {"cancelled through the wait", stallInRow, TcpProxy::Fault::None, 0, 500, 0, {"Statement cancelled"}, true},
        {"the read timeout", stallInRow, TcpProxy::Fault::None, 1, 0, 0,
         {"Statement timed out after 1 s (ReadTimeout)"}, true},
        {"SIGTERM", large, TcpProxy::Fault::None, 0, 0, SIGTERM,
         {"Statement cancelled", "Interrupted by signal 15: the report was not written"}, false},
    };
    for (const auto& row : cases)
        for (const bool inFile : {true, false})
        {
            SCOPED_TRACE(std::string(row.name) + (inFile ? ", into a file" : ", into a text"));
            TempWorkingFolder folder;
            mkdir("temp", 0777);
            // A parameter, so that the rows pass the sink that replaces them too.
            WriteFileBytes("t.html", "<p><QUERY_TABLE NameFields=''>" + row.statement +
                                         "</QUERY_TABLE><QUERY_LABEL>select ${who}</QUERY_LABEL>${who}");
            // Only where it cuts the link: a proxy takes in what the server sends ahead of the client,
            // and the server could end its rows before it is asked to stop.
            std::optional<TcpProxy> proxy;
            if (row.fault != TcpProxy::Fault::None)
                proxy.emplace(TestServerPort(), row.fault, 40 * 1024 * 1024);
            const std::uint32_t port = proxy ? proxy->Port() : TestServerPort();
            const std::string outcome = RunInChild(
                [&] {
                    if (row.signalAtOpen != 0)
                        std::signal(row.signalAtOpen, [](int caught) { RequestInterruption(caught); });
                    ConnectionOptions options;
                    options.readTimeoutSeconds = row.readTimeout;
                    DbConnection connection;
                    if (!connection.Connect(kServer, port, kUser, kPassword, "localhost", kDatabase, options))
                        return std::string("no connection");
                    AbandoningWait wait(milliseconds(row.abandonAfterMs));
                    if (row.abandonAfterMs > 0)
                        connection.SetStatementWait(&wait);
                    SignalAtOpen progress(row.signalAtOpen);
                    const Parameters parameters{{"who", "after"}};
                    DatabaseBlocks blocks(connection, progress, ValueText::Markup, parameters);
                    std::string report;
                    if (inFile)
                    {
                        const std::string path = GenerateReportFile("t.html", 1797736000, blocks, parameters);
                        report = path.empty() ? "(no report)" : ReadFileBytes(path);
                    }
                    else
                        report = GenerateReportText("t.html", blocks, parameters);
                    const std::vector<std::string>& events = progress.events;
                    return report + "|" + (events.empty() ? "" : events.front() + " " + events.back());
                },
                false);
            const std::string label = row.laterAccepted ? "<label>after</label>" : "";
            std::string expected = "<p><QUERY_TABLE NameFields=''></QUERY_TABLE><QUERY_LABEL>" + label + "</QUERY_LABEL>after";
            if (row.signalAtOpen != 0)
                expected = inFile ? "(no report)" : "<p><QUERY_TABLE NameFields=''></QUERY_TABLE><QUERY_LABEL></QUERY_LABEL>after";
            // The rows were being written, and counted as they came.
            EXPECT_EQ(outcome, expected + "|open ? close");
            std::vector<std::string> errors{"ERROR QUERY: " + row.statement};
            errors.insert(errors.end(), row.errors.begin(), row.errors.end());
            // Only a report file tells of the stop.
            if (row.signalAtOpen != 0 && !inFile)
                errors.pop_back();
            if (!row.laterAccepted && row.signalAtOpen == 0)
                errors.insert(errors.end(), goneAway.begin(), goneAway.end());
            ExpectLogEntries("error.log", errors);
            ExpectLogEntries("prnquery.log", row.laterAccepted ? std::vector<std::string>{after} : std::vector<std::string>{});
            const auto files = std::distance(std::filesystem::directory_iterator("temp"), {});
            EXPECT_EQ(files, inFile && row.signalAtOpen == 0 ? 1 : 0) << "a report left under its temporary name";
        }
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
