// The run's single connection to the MySQL server, with the result of the statement run last.
#pragma once

#include "db/connection_options.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct st_mysql;
struct st_mysql_res;
struct st_mysql_field;
class StatementWait;

// "ERROR CONNECT: ..." for a connection that could not be opened, in the form of the branch
// taken: without a database the user is written as user@host.
std::string ConnectFailureMessage(const std::string& server, std::uint32_t port,
                                  const std::string& user, const std::string& host,
                                  const std::string& database);

// Every failure becomes a line in "error.log", followed by one that gives its reason (Connector/C's
// error number and text), and every statement the server accepted one line in "prnquery.log";
// neither ever holds the password.
class DbConnection
{
public:
    DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;
    ~DbConnection();

    // Opens the connection speaking the options' character set (Windows-1251 by default), so
    // that statements reach the server and values come back in the report's own bytes. With an
    // empty database the login name is user + "@" + host. A failed attempt keeps its
    // (unconnected) handle until Close. A server that has not answered within the timeout
    // counts as refusing, and so does a character set the server does not know. An option file
    // (options.defaultsFile) is read first, for the values TakeOptionFile gives it; one that
    // cannot be read refuses the connection before any attempt. The failure line names the
    // server, port, user and database that were tried. Over TCP the link is probed after half a
    // minute of silence, so that a peer that is gone ends the statement waiting on it as a lost
    // connection within about a minute.
    bool Connect(const std::string& server, std::uint32_t port, const std::string& user,
                 const std::string& password, const std::string& host, const std::string& database,
                 const ConnectionOptions& options = {});

    // Told about every statement's wait from now on; nullptr waits without telling anyone.
    void SetStatementWait(StatementWait* wait) { m_wait = wait; }

    // Runs the statement and holds its whole result with the first row current; a statement
    // that returns no rows (UPDATE, SET) holds none; the further results of a CALL are read and
    // released. A statement the server refuses leaves the previous result in place; one whose
    // result could not be read in full (a lost connection, no memory), that was abandoned
    // through the wait or that took longer than the options' read timeout is refused too, and
    // then no result is held.
    bool Query(const std::string& statement);

    // Runs the statement as Query does, but reads the rows from the server as FetchNextRow asks
    // for them, so that the client holds a bounded part of a result of any size. Rows are read
    // ahead before it returns, up to some megabytes of them: a result that ends there is held
    // whole, counted and refused as by Query. Beyond, the statement waits, can be abandoned and
    // times out until its last row is read; a result that breaks off on the way (a lost
    // connection, the server's error in a row, a cancel) is refused then, with the lines Query
    // writes, and RowsRefused says so. Rows left unread when the result is released (a stop) are
    // read and dropped after the server is asked to stop the statement.
    bool QueryRows(const std::string& statement);
    // Whether every row of the result has been read, so that RowCount counts them all.
    bool AllRowsRead() const { return !m_rowsOnWire; }
    // Whether a row is current: false after the last one.
    bool HasRow() const { return m_row != nullptr; }
    // True once the rows of QueryRows broke off on the way, which refused the statement.
    bool RowsRefused() const { return m_rowsRefused; }
    // Gives up the rows of QueryRows not read yet: the server is asked to stop the statement, what
    // it sent until then is read and dropped, and the statement is refused as cancelled. The
    // connection then serves the next statement.
    void AbandonRows();

    // Releases the result and the handle; true when a handle was held.
    bool Close();

    // The result of the last successful Query: valid until the next one or Close.
    std::uint32_t RowCount() const { return m_rowCount; }
    std::uint32_t FieldCount() const { return m_fieldCount; }
    const char* FieldName(std::uint32_t field) const;
    // The current row's value, up to its first zero byte; nullptr for SQL NULL or no current row.
    const char* Value(std::uint32_t field) const;
    // The same bytes as Value, with the length Connector/C keeps, so that only a value that may
    // hold a zero byte is read for one. Empty for SQL NULL or no current row. Inline, since a
    // large table asks for millions of values.
    std::string_view ValueBytes(std::uint32_t field) const
    {
        if (!m_row || field >= m_fieldCount || !m_row[field])
            return {};
        const char* value = m_row[field];
        const std::size_t length = m_lengths[field];
        // The text of a number holds no zero byte, except in a character set with more than one
        // byte to a digit (a statement may set character_set_results to utf16 or utf32), and
        // there its first or last byte is one.
        const bool noZeroByte = m_numeric[field] && (length == 0 || (value[0] != '\0' && value[length - 1] != '\0'));
        return {value, noZeroByte ? length : UpToZeroByte(value, length)};
    }
    // Makes the next row of the result current; none is after the last.
    void FetchNextRow();

    // The value, bytes in the connection's character set, as one SQL string literal of the next
    // statement, whatever it holds and whatever the session was told since it was opened (a SET
    // NAMES Connector/C did not hear of, the server's init_connect): quoted and escaped as
    // Connector/C escapes, when the session reads statements in the character set Connector/C
    // escapes for, else as _charset X'hex', which reads the same in every one. Unless no
    // escaping changes the value, the server is asked which one the session reads, once before
    // the next statement and as part of its exchange.
    std::string StringLiteral(const std::string& value);

    // How many statements were refused since the connection was made.
    std::uint32_t RefusedStatements() const { return m_refusedStatements; }

private:
    // Frees the held result, if any; the counts, fields and row describe none afterwards.
    void ReleaseResult();

    // The length of the bytes before the first zero byte, looked for eight at a time: a call to
    // memchr for each of a million short values cost more than the search.
    static std::size_t UpToZeroByte(const char* bytes, std::size_t length)
    {
        constexpr std::uint64_t kOnes = 0x0101010101010101u;
        std::size_t end = 0;
        for (std::uint64_t word; end + 8 <= length; end += 8)
        {
            std::memcpy(&word, bytes + end, 8);
            if ((word - kOnes) & ~word & (kOnes << 7))  // a zero byte among the eight
                break;
        }
        while (end < length && bytes[end] != '\0')
            ++end;
        return end;
    }

    class Call;
    bool RunStatement(const std::string& statement, bool rowsFromServer);
    // Writes the lines of a refused statement and counts it; false.
    bool RefuseStatement(const std::string& statement, const Call& call);
    // Reads every further result of the statement and releases it; false when one was refused.
    bool SkipFurtherResults(Call& call);
    // The next row of a result read from the server, or nullptr after its last one, once the
    // result has been ended as EndRowsFromServer does.
    char** RowFromServer();
    // After the last row: the further results read, the statement logged or refused.
    void EndRowsFromServer();
    // Copies rows of the result into the rows read ahead, up to their limit or the last row.
    void ReadRowsAhead();
    // Makes the next row read ahead current; false when none is left.
    bool TakeRowReadAhead();
    // Asks the server, over a connection of its own, to stop the statement running on this one.
    void KillRunningStatement();
    // A new handle's options and login; true when the server accepted it.
    bool Open(st_mysql* handle, const ConnectionOptions& options, unsigned long clientFlags);
    // Whether the session reads statements in the character set that Connector/C escapes for;
    // asked of the server once before the next statement.
    bool SessionReadsEscapingCharset();

    st_mysql* m_handle = nullptr;
    st_mysql_res* m_result = nullptr;
    st_mysql_field* m_fields = nullptr;
    char** m_row = nullptr;
    unsigned long* m_lengths = nullptr;
    // Per field of the result: whether it is a number.
    std::vector<bool> m_numeric;
    std::uint32_t m_rowCount = 0;
    std::uint32_t m_fieldCount = 0;
    // A result of QueryRows: rows still to be read from the server, with the exchange that reads
    // them (the statement's wait lasts until the last row) and the statement for its log lines.
    bool m_rowsFromServer = false;
    bool m_rowsOnWire = false;
    bool m_rowsRefused = false;
    std::uint32_t m_rowsRead = 0;
    std::unique_ptr<Call> m_rowsCall;
    std::string m_rowsStatement;
    // Rows read ahead: the values one after the other, each with a zero byte after it, and per
    // value its length (kNullLength for SQL NULL); the next one to take, and the current row's.
    std::string m_aheadBytes;
    std::vector<unsigned long> m_aheadLengths;
    std::size_t m_aheadByte = 0;
    std::size_t m_aheadValue = 0;
    std::vector<char*> m_aheadRow;
    std::vector<unsigned long> m_aheadRowLengths;
    StatementWait* m_wait = nullptr;
    std::uint32_t m_refusedStatements = 0;
    // The login of the connection, for the one that stops a statement.
    std::string m_server;
    std::uint32_t m_port = 0;
    std::string m_login;
    std::string m_password;
    std::string m_database;
    ConnectionOptions m_options;
    // The server's name of the connection's character set, as it was opened.
    std::string m_charset;
    enum class SessionCharset { Unknown, Escaping, Other };
    SessionCharset m_sessionCharset = SessionCharset::Unknown;
    // The exchange of the next statement, begun when one of its values needed the question
    // about the session, so that the statement's wait and read timeout cover both.
    std::unique_ptr<Call> m_nextCall;
};
