#include "db/db_connection.h"

#include "db/option_file.h"
#include "db/statement_wait.h"
#include "settings/log_file.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include <errmsg.h>
#include <mysql.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The rows of QueryRows read ahead, counted as their values' bytes and lengths: most tables of a
// report end within them and are counted before they are written; a result of 5 columns, 5,000,000
// rows and 250 MB held whole took some 500 MB of the client's memory.
constexpr std::size_t kRowsAheadBytes = 32u << 20;
// The length of SQL NULL among the lengths of the rows read ahead.
constexpr unsigned long kNullLength = static_cast<unsigned long>(-1);
// How often a waiting statement is told about.
constexpr milliseconds kWaitSlice(100);
// After a statement was abandoned: how long the server has to end it before the connection is
// given up, which is all that helps against a server (or a link) that has stopped answering.
constexpr milliseconds kAbandonGrace(2000);
// The connection that asks the server to stop a statement.
constexpr unsigned kKillTimeoutSeconds = 2;
// A peer that is gone without a word (switched off, its link cut) sends nothing more. Connector/C
// turns keepalive on with the system's timings, read back from its socket: the first probe after
// 7200 s of silence, then 9 probes 75 s apart. A peer that is there answers a probe from its
// kernel, however long its statement runs, so short ones cut no statement short.
constexpr int kKeepAliveIdleSeconds = 30;
constexpr int kKeepAliveIntervalSeconds = 10;
constexpr int kKeepAliveProbes = 3;

// Connector/C's own account of the last failure on the handle; it never holds the password.
void LogLibraryReason(st_mysql* handle)
{
    if (handle)
        WriteLogLine("MySQL error " + std::to_string(mysql_errno(handle)) + ": " + mysql_error(handle), kErrorLog);
}

// Short keepalive probes on a TCP connection; a Unix socket has no peer that could vanish.
void ProbeSilentLink(int socket)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        (address.ss_family != AF_INET && address.ss_family != AF_INET6))
        return;
    const int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepAliveIdleSeconds, sizeof kKeepAliveIdleSeconds);
    setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepAliveIntervalSeconds, sizeof kKeepAliveIntervalSeconds);
    setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &kKeepAliveProbes, sizeof kKeepAliveProbes);
}

// True when the value is ASCII that no escaping changes: such a literal reads the same in every
// character set a session can read statements in (the server takes none for a client that
// differs from ASCII there) and with or without NO_BACKSLASH_ESCAPES.
bool SameLiteralInEverySession(const std::string& value)
{
    return std::all_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x80 && byte != 0 && std::string_view("'\"\\\n\r\x1a").find(c) == std::string_view::npos;
    });
}

// _charset X'hex': only ASCII letters and digits, which no session can read as anything but one
// string of the value's bytes in the named character set.
std::string HexLiteral(const std::string& charset, const std::string& value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string literal = "_" + charset + " X'";
    for (const char c : value)
    {
        const auto byte = static_cast<unsigned char>(c);
        literal += {kDigits[byte >> 4], kDigits[byte & 15]};
    }
    return literal + "'";
}

// In the words of Connector/C's own refusal, when it checks the server's certificate.
constexpr const char* kNoTlsAtServer = "TLS/SSL error: SSL is required, but the server does not support it";

}  // namespace

// One statement's exchange with the server through Connector/C's non-blocking calls.
// The waits between them poll the socket in short slices, so that the statement's wait can be
// told about and abandoned.
class DbConnection::Call
{
public:
    explicit Call(DbConnection& connection) : m_connection(connection), m_start(Clock::now()) {}
    ~Call()
    {
        if (m_connection.m_wait)
            m_connection.m_wait->Finished();
    }

    // status is what a _start call returned; next(ready) is its _cont call.
    template <class Next>
    void Complete(int status, Next next)
    {
        if (status == 0)
            return;
        if (m_waitsOnly)
            SkipTimeAway();
        while (status != 0)
            status = next(WaitFor(status));
        if (m_waitsOnly)
            m_leftAt = Clock::now();
    }

    // From now on the statement's time is what it waits for the server: rows read as a table is
    // written wait in between, and the writing is no time of the statement's, as it is none when
    // the rows are read before the table.
    void CountWaitsOnly()
    {
        m_waitsOnly = true;
        m_leftAt = Clock::now();
    }

    // Asks the server to stop the statement; the connection is given up if it has not by then.
    void Abandon();
    bool Abandoned() const { return m_abandoned; }
    // Abandoned because it outlasted the read timeout, not through the wait.
    bool TimedOut() const { return m_timedOut; }

private:
    int WaitFor(int status);
    void SkipTimeAway()
    {
        const Clock::duration away = Clock::now() - m_leftAt;
        m_start += away;
        m_giveUpAt += away;
    }

    DbConnection& m_connection;
    Clock::time_point m_start;
    Clock::time_point m_lastTold = m_start;
    bool m_abandoned = false;
    bool m_timedOut = false;
    Clock::time_point m_giveUpAt;
    bool m_waitsOnly = false;
    // When the last wait ended.
    Clock::time_point m_leftAt;
};

void DbConnection::Call::Abandon()
{
    m_abandoned = true;
    m_giveUpAt = Clock::now() + kAbandonGrace;
    m_connection.KillRunningStatement();
}

int DbConnection::Call::WaitFor(int status)
{
    st_mysql* handle = m_connection.m_handle;
    const int socket = static_cast<int>(mysql_get_socket(handle));
    const bool timed = (status & MYSQL_WAIT_TIMEOUT) != 0;
    const Clock::time_point libraryDeadline =
        Clock::now() + milliseconds(timed ? mysql_get_timeout_value_ms(handle) : 0);
    pollfd watched{socket, 0, 0};
    if (status & MYSQL_WAIT_READ)
        watched.events |= POLLIN;
    if (status & MYSQL_WAIT_WRITE)
        watched.events |= POLLOUT;
    if (status & MYSQL_WAIT_EXCEPT)
        watched.events |= POLLPRI;
    const std::chrono::seconds readTimeout(m_connection.m_options.readTimeoutSeconds);
    for (;;)
    {
        const Clock::time_point now = Clock::now();
        if (!m_abandoned && readTimeout.count() > 0 && now - m_start >= readTimeout)
        {
            m_timedOut = true;
            Abandon();
        }
        if (now - m_lastTold >= kWaitSlice)
        {
            m_lastTold = now;
            StatementWait* wait = m_connection.m_wait;
            if (!m_abandoned && wait &&
                !wait->Continue(std::chrono::duration_cast<milliseconds>(now - m_start)))
                Abandon();
        }
        if (m_abandoned && Clock::now() >= m_giveUpAt)
        {
            // Connector/C then reads the end of the connection and fails the call.
            shutdown(socket, SHUT_RDWR);
            return status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE);
        }
        milliseconds slice = kWaitSlice;
        if (timed)
        {
            const auto left = std::chrono::duration_cast<milliseconds>(libraryDeadline - Clock::now());
            if (left <= milliseconds(0))
                return MYSQL_WAIT_TIMEOUT;
            slice = std::min(slice, left);
        }
        watched.revents = 0;
        const int ready = poll(&watched, 1, static_cast<int>(slice.count()));
        if (ready > 0)
        {
            int events = 0;
            if (watched.revents & (POLLIN | POLLHUP | POLLERR))
                events |= MYSQL_WAIT_READ;
            if (watched.revents & (POLLOUT | POLLHUP | POLLERR))
                events |= MYSQL_WAIT_WRITE;
            if (watched.revents & POLLPRI)
                events |= MYSQL_WAIT_EXCEPT;
            return events & status ? events & status : status & ~MYSQL_WAIT_TIMEOUT;
        }
        if (ready < 0 && errno != EINTR)
            return status & ~MYSQL_WAIT_TIMEOUT;
    }
}

std::string ConnectFailureMessage(const std::string& server, std::uint32_t port,
                                  const std::string& user, const std::string& host,
                                  const std::string& database)
{
    std::string message = "ERROR CONNECT: Server=" + server + ",Port=" + std::to_string(port) +
                          ",User=" + user;
    if (database.empty())
        message += "@" + host;
    return message + ",DataBase=" + database;
}

DbConnection::DbConnection() = default;

DbConnection::~DbConnection()
{
    Close();
}

bool DbConnection::Connect(const std::string& server, std::uint32_t port, const std::string& user,
                           const std::string& password, const std::string& host,
                           const std::string& database, const ConnectionOptions& options)
{
    Close();
    m_refusedStatements = 0;
    m_options = options;
    ConnectionLogin login{server, port, user, password, database};
    if (!options.defaultsFile.empty())
    {
        // Read once: the connection that stops a statement logs in with the same values.
        std::vector<OptionFileLine> lines;
        if (!ReadOptionFile(options.defaultsFile, lines))
            return false;
        TakeOptionFile(ConnectionFromOptionFile(lines), login, m_options);
    }
    m_server = login.server;
    m_port = login.port;
    m_login = login.database.empty() ? login.user + "@" + host : login.user;
    m_password = login.password;
    m_database = login.database;
    m_handle = mysql_init(nullptr);
    bool connected = false;
    if (m_handle)
    {
        mysql_options(m_handle, MYSQL_OPT_NONBLOCK, nullptr);
        // Several results, so that CALL of a procedure that returns rows is accepted.
        connected = Open(m_handle, m_options, CLIENT_MULTI_RESULTS);
    }
    // Connector/C refuses a server without TLS only when the server's certificate is to be
    // checked; asked for TLS by ssl, a CA or a client certificate alone it logs in in plain text
    // (measured with Connector/C 3.3, and the same with the mariadb client). The session goes
    // before any statement or value is sent over it.
    const bool plainWhereTlsAsked = connected && m_options.tls.Asked() && !mysql_get_ssl_cipher(m_handle);
    if (plainWhereTlsAsked)
    {
        mysql_close(m_handle);
        m_handle = nullptr;
        connected = false;
    }
    if (connected)
    {
        ProbeSilentLink(static_cast<int>(mysql_get_socket(m_handle)));
        // Before any statement: Connector/C learns of a later SET NAMES (where the session reports
        // it), init_connect's is not reported at all.
        m_charset = mysql_character_set_name(m_handle);
    }
    if (!connected)
    {
        WriteLogLine(ConnectFailureMessage(m_server, m_port, login.user, host, m_database), kErrorLog);
        if (plainWhereTlsAsked)
            WriteLogLine("MySQL error " + std::to_string(CR_SSL_CONNECTION_ERROR) + ": " + kNoTlsAtServer, kErrorLog);
        else
            LogLibraryReason(m_handle);
    }
    return connected;
}

bool DbConnection::Query(const std::string& statement)
{
    return RunStatement(statement, false);
}

bool DbConnection::QueryRows(const std::string& statement)
{
    return RunStatement(statement, true);
}

bool DbConnection::RefuseStatement(const std::string& statement, const Call& call)
{
    ++m_refusedStatements;
    WriteLogLine("ERROR QUERY: " + statement, kErrorLog);
    if (call.TimedOut())
        WriteLogLine("Statement timed out after " + std::to_string(m_options.readTimeoutSeconds) + " s (ReadTimeout)",
                     kErrorLog);
    else if (call.Abandoned())
        WriteLogLine("Statement cancelled", kErrorLog);
    else
        LogLibraryReason(m_handle);
    return false;
}

bool DbConnection::RunStatement(const std::string& statement, bool rowsFromServer)
{
    if (!m_handle)
    {
        ++m_refusedStatements;
        WriteLogLine("ERROR CONNECT DYURRING QUERY", kErrorLog);
        WriteLogLine("No connection to the server", kErrorLog);
        return false;
    }
    // Connector/C takes no statement while rows of the last one are still to be read.
    if (m_rowsOnWire)
        ReleaseResult();
    // Begun by the question about the session when a value of the statement needed it.
    std::unique_ptr<Call> exchange = std::move(m_nextCall);
    if (!exchange)
        exchange = std::make_unique<Call>(*this);
    Call& call = *exchange;
    // The statement may change what the session reads.
    m_sessionCharset = SessionCharset::Unknown;
    if (call.Abandoned())
        return RefuseStatement(statement, call);

    int failed = 0;
    call.Complete(mysql_real_query_start(&failed, m_handle, statement.data(), statement.size()),
                  [&](int ready) { return mysql_real_query_cont(&failed, m_handle, ready); });
    if (failed != 0)
        return RefuseStatement(statement, call);

    ReleaseResult();
    st_mysql_res* result = nullptr;
    if (rowsFromServer)
        result = mysql_use_result(m_handle);
    else
        call.Complete(mysql_store_result_start(&result, m_handle),
                      [&](int ready) { return mysql_store_result_cont(&result, m_handle, ready); });
    // No result is either a statement without rows or a result that could not be read.
    if (!result && (mysql_errno(m_handle) != 0 || mysql_field_count(m_handle) != 0))
        return RefuseStatement(statement, call);
    if (result && rowsFromServer)
    {
        m_result = result;
        m_fieldCount = mysql_num_fields(m_result);
        m_fields = mysql_fetch_fields(m_result);
        for (std::uint32_t field = 0; field < m_fieldCount; ++field)
            m_numeric.push_back(IS_NUM(m_fields[field].type));
        m_rowsFromServer = true;
        m_rowsOnWire = true;
        m_rowsStatement = statement;
        m_rowsCall = std::move(exchange);
        m_rowsCall->CountWaitsOnly();
        // Ending within the rows read ahead, the result has been logged or refused as Query's is.
        ReadRowsAhead();
        if (m_rowsRefused)
        {
            ReleaseResult();
            return false;
        }
        FetchNextRow();
        return true;
    }
    if (!SkipFurtherResults(call))
    {
        if (result)
            mysql_free_result(result);
        return RefuseStatement(statement, call);
    }
    m_result = result;
    if (m_result)
    {
        m_rowCount = static_cast<std::uint32_t>(mysql_num_rows(m_result));
        m_fieldCount = mysql_num_fields(m_result);
        m_fields = mysql_fetch_fields(m_result);
        for (std::uint32_t field = 0; field < m_fieldCount; ++field)
            m_numeric.push_back(IS_NUM(m_fields[field].type));
        FetchNextRow();
    }
    WriteLogLine(statement, kQueryLog);
    return true;
}

char** DbConnection::RowFromServer()
{
    char** row = nullptr;
    m_rowsCall->Complete(mysql_fetch_row_start(&row, m_result),
                         [&](int ready) { return mysql_fetch_row_cont(&row, m_result, ready); });
    if (row)
    {
        ++m_rowsRead;
        return row;
    }
    EndRowsFromServer();
    return nullptr;
}

void DbConnection::EndRowsFromServer()
{
    m_rowsOnWire = false;
    // An error the server raises in a row, or a lost connection, ends the rows as their end does;
    // only the error number tells them apart.
    const bool complete = mysql_errno(m_handle) == 0 && SkipFurtherResults(*m_rowsCall);
    if (complete)
        WriteLogLine(m_rowsStatement, kQueryLog);
    else
        RefuseStatement(m_rowsStatement, *m_rowsCall);
    m_rowsRefused = !complete;
    m_rowCount = m_rowsRead;
    m_rowsCall.reset();
}

void DbConnection::ReadRowsAhead()
{
    while (m_rowsOnWire && m_aheadBytes.size() + m_aheadLengths.size() * sizeof(unsigned long) < kRowsAheadBytes)
    {
        char** row = RowFromServer();
        if (!row)
            break;
        const unsigned long* lengths = mysql_fetch_lengths(m_result);
        for (std::uint32_t field = 0; field < m_fieldCount; ++field)
        {
            if (!row[field])
            {
                m_aheadLengths.push_back(kNullLength);
                continue;
            }
            m_aheadBytes.append(row[field], lengths[field]);
            m_aheadBytes.push_back('\0');
            m_aheadLengths.push_back(lengths[field]);
        }
    }
    m_aheadRow.assign(m_fieldCount, nullptr);
    m_aheadRowLengths.assign(m_fieldCount, 0);
}

bool DbConnection::TakeRowReadAhead()
{
    if (m_aheadValue >= m_aheadLengths.size())
    {
        if (!m_aheadLengths.empty())
        {
            // Given back before the rest of the rows comes in.
            std::string().swap(m_aheadBytes);
            std::vector<unsigned long>().swap(m_aheadLengths);
            m_aheadByte = 0;
            m_aheadValue = 0;
        }
        return false;
    }
    for (std::uint32_t field = 0; field < m_fieldCount; ++field)
    {
        const unsigned long length = m_aheadLengths[m_aheadValue++];
        if (length == kNullLength)
        {
            m_aheadRow[field] = nullptr;
            m_aheadRowLengths[field] = 0;
            continue;
        }
        m_aheadRow[field] = m_aheadBytes.data() + m_aheadByte;
        m_aheadRowLengths[field] = length;
        m_aheadByte += length + 1;
    }
    m_row = m_aheadRow.data();
    m_lengths = m_aheadRowLengths.data();
    return true;
}

void DbConnection::AbandonRows()
{
    if (!m_rowsOnWire)
        return;
    m_aheadValue = m_aheadLengths.size();
    TakeRowReadAhead();
    m_row = nullptr;
    m_lengths = nullptr;
    m_rowsCall->Abandon();
    while (RowFromServer())
    {
    }
}

bool DbConnection::SkipFurtherResults(Call& call)
{
    while (mysql_more_results(m_handle))
    {
        int next = 0;
        call.Complete(mysql_next_result_start(&next, m_handle),
                      [&](int ready) { return mysql_next_result_cont(&next, m_handle, ready); });
        if (next > 0)
            return false;
        if (next < 0)
            break;
        st_mysql_res* further = nullptr;
        call.Complete(mysql_store_result_start(&further, m_handle),
                      [&](int ready) { return mysql_store_result_cont(&further, m_handle, ready); });
        if (further)
            mysql_free_result(further);
        else if (mysql_errno(m_handle) != 0)
            return false;
    }
    return true;
}

bool DbConnection::Open(st_mysql* handle, const ConnectionOptions& options, unsigned long clientFlags)
{
    // Without it Connector/C talks utf8mb4: cp1251 values come back re-encoded and a Windows-1251
    // literal compared with a cp1251 column is refused as a mix of collations.
    mysql_options(handle, MYSQL_SET_CHARSET_NAME, options.charset.c_str());
    // The timeout covers the handshake too, so a listener that never answers is refused.
    const unsigned timeout = options.connectTimeoutSeconds;
    if (timeout > 0)
        mysql_options(handle, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);

    const auto setFile = [handle](mysql_option option, const std::string& path) {
        if (!path.empty())
            mysql_options(handle, option, path.c_str());
    };
    setFile(MYSQL_OPT_SSL_CA, options.tls.sslCa);
    setFile(MYSQL_OPT_SSL_CAPATH, options.tls.sslCapath);
    setFile(MYSQL_OPT_SSL_CERT, options.tls.sslCert);
    setFile(MYSQL_OPT_SSL_KEY, options.tls.sslKey);
    const my_bool enforce = 1;
    if (options.tls.Asked())
        mysql_options(handle, MYSQL_OPT_SSL_ENFORCE, &enforce);
    if (options.tls.verifyServerCert)
        mysql_options(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &enforce);

    // Connector/C reads an option file when it connects, over every option set before: the one
    // it is given holds none of the login and TLS, which Connect took from the option file.
    std::optional<InMemoryOptionFile> otherOptions;
    if (!options.otherOptions.empty())
    {
        otherOptions.emplace(options.otherOptions);
        if (!otherOptions->Made())
            return false;
        setFile(MYSQL_READ_DEFAULT_FILE, otherOptions->Path());
    }
    // Passed as the argument, a server name with ";" or "=" is read as a string of options
    // ("host=...;ssl-verify-server-cert=0"), set over the TLS options above.
    mysql_optionsv(handle, MARIADB_OPT_HOST, m_server.c_str());
    return mysql_real_connect(handle, nullptr, m_login.c_str(), m_password.c_str(),
                              m_database.empty() ? nullptr : m_database.c_str(), m_port,
                              options.socket.empty() ? nullptr : options.socket.c_str(), clientFlags) != nullptr;
}

void DbConnection::KillRunningStatement()
{
    MYSQL* killer = mysql_init(nullptr);
    if (!killer)
        return;
    const unsigned timeout = kKillTimeoutSeconds;
    mysql_options(killer, MYSQL_OPT_READ_TIMEOUT, &timeout);
    mysql_options(killer, MYSQL_OPT_WRITE_TIMEOUT, &timeout);
    ConnectionOptions quick = m_options;
    quick.connectTimeoutSeconds = kKillTimeoutSeconds;
    if (Open(killer, quick, 0))
    {
        const std::string kill = "KILL QUERY " + std::to_string(mysql_thread_id(m_handle));
        mysql_real_query(killer, kill.data(), kill.size());
    }
    mysql_close(killer);
}

bool DbConnection::Close()
{
    ReleaseResult();
    m_nextCall.reset();
    m_sessionCharset = SessionCharset::Unknown;
    m_charset.clear();
    if (!m_handle)
        return false;
    mysql_close(m_handle);
    m_handle = nullptr;
    m_password.assign(m_password.size(), '\0');
    m_password.clear();
    return true;
}

void DbConnection::ReleaseResult()
{
    // Else Connector/C would read the rest of the rows as it frees the result, blocking and
    // without end on a server that has stopped answering.
    AbandonRows();
    m_aheadValue = m_aheadLengths.size();
    TakeRowReadAhead();
    m_rowsFromServer = false;
    m_rowsRefused = false;
    m_rowsRead = 0;
    if (m_result)
        mysql_free_result(m_result);
    m_result = nullptr;
    m_fields = nullptr;
    m_row = nullptr;
    m_lengths = nullptr;
    m_numeric.clear();
    m_rowCount = 0;
    m_fieldCount = 0;
}

bool DbConnection::SessionReadsEscapingCharset()
{
    if (m_sessionCharset != SessionCharset::Unknown)
        return m_sessionCharset == SessionCharset::Escaping;
    if (m_rowsOnWire)
        ReleaseResult();
    if (!m_nextCall)
        m_nextCall = std::make_unique<Call>(*this);
    Call& call = *m_nextCall;
    // The answer is a count of rows, which no character set of the session's results can change.
    // It also brings Connector/C's account of the session's sql_mode up to date, which its
    // escaping reads: after an init_connect that sets NO_BACKSLASH_ESCAPES Connector/C knows of
    // it only from the first answer on (measured with Connector/C 3.3).
    const std::string question =
        std::string("select 1 from dual where @@character_set_client = '") + mysql_character_set_name(m_handle) + "'";
    int failed = 0;
    call.Complete(mysql_real_query_start(&failed, m_handle, question.data(), question.size()),
                  [&](int ready) { return mysql_real_query_cont(&failed, m_handle, ready); });
    st_mysql_res* answer = nullptr;
    if (failed == 0)
        call.Complete(mysql_store_result_start(&answer, m_handle),
                      [&](int ready) { return mysql_store_result_cont(&answer, m_handle, ready); });
    // A question that failed (a lost connection) counts as another character set: the hex form
    // needs no answer.
    const bool escaping = answer && mysql_num_rows(answer) == 1;
    if (answer)
        mysql_free_result(answer);
    m_sessionCharset = escaping ? SessionCharset::Escaping : SessionCharset::Other;
    return escaping;
}

std::string DbConnection::StringLiteral(const std::string& value)
{
    if (!m_charset.empty() && !SameLiteralInEverySession(value) && !SessionReadsEscapingCharset())
        return HexLiteral(m_charset, value);
    std::string escaped(value.size() * 2 + 1, '\0');
    const unsigned long length = m_handle ? mysql_real_escape_string(m_handle, escaped.data(), value.data(), value.size())
                                          : mysql_escape_string(escaped.data(), value.data(), value.size());
    escaped.resize(length);
    return "'" + escaped + "'";
}

const char* DbConnection::FieldName(std::uint32_t field) const
{
    return m_fields && field < m_fieldCount ? m_fields[field].name : "";
}

const char* DbConnection::Value(std::uint32_t field) const
{
    return m_row && field < m_fieldCount ? m_row[field] : nullptr;
}

void DbConnection::FetchNextRow()
{
    if (!m_result)
        return;
    if (m_rowsFromServer)
    {
        if (TakeRowReadAhead())
            return;
        m_row = m_rowsOnWire ? RowFromServer() : nullptr;
        m_lengths = m_row ? mysql_fetch_lengths(m_result) : nullptr;
        return;
    }
    m_row = mysql_fetch_row(m_result);
    m_lengths = m_row ? mysql_fetch_lengths(m_result) : nullptr;
}
