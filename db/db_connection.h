// The run's single connection to the MySQL server, with the result of the statement run last.
#pragma once

#include <cstdint>
#include <string>

struct st_mysql;
struct st_mysql_res;
struct st_mysql_field;

// "ERROR CONNECT: ..." for a connection that could not be opened, in the form of the branch
// taken: without a database the user is written as user@host.
std::string ConnectFailureMessage(const std::string& server, std::uint32_t port,
                                  const std::string& user, const std::string& host,
                                  const std::string& database);

// Every failure becomes one line in "error.log" and every statement the server accepted one line
// in "prnquery.log"; neither ever holds the password or the server's own message.
class DbConnection
{
public:
    DbConnection() = default;
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;
    ~DbConnection();

    // Opens the connection speaking Windows-1251, so that statements reach the server and values
    // come back byte for byte. With an empty database the login name is user + "@" + host.
    // A failed attempt keeps its (unconnected) handle until Close.
    bool Connect(const std::string& server, std::uint32_t port, const std::string& user,
                 const std::string& password, const std::string& host, const std::string& database);

    // Runs the statement and holds its whole result with the first row current; a statement
    // that returns no rows (UPDATE, SET) holds none. A refused statement leaves the previous
    // result in place.
    bool Query(const std::string& statement);

    // Releases the result and the handle; true when a handle was held.
    bool Close();

    // The result of the last successful Query: valid until the next one or Close.
    std::uint32_t RowCount() const { return m_rowCount; }
    std::uint32_t FieldCount() const { return m_fieldCount; }
    const char* FieldName(std::uint32_t field) const;
    // The current row's value, up to its first zero byte; nullptr for SQL NULL or no current row.
    const char* Value(std::uint32_t field) const;
    // Makes the next row of the result current.
    void FetchNextRow();

private:
    // Frees the held result, if any; the counts, fields and row describe none afterwards.
    void ReleaseResult();

    st_mysql* m_handle = nullptr;
    st_mysql_res* m_result = nullptr;
    st_mysql_field* m_fields = nullptr;
    char** m_row = nullptr;
    std::uint32_t m_rowCount = 0;
    std::uint32_t m_fieldCount = 0;
};
