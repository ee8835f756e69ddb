#include "db/db_connection.h"

#include "settings/log_file.h"

#include <mysql.h>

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

DbConnection::~DbConnection()
{
    Close();
}

bool DbConnection::Connect(const std::string& server, std::uint32_t port, const std::string& user,
                           const std::string& password, const std::string& host,
                           const std::string& database)
{
    Close();
    m_handle = mysql_init(nullptr);
    bool connected = false;
    if (m_handle)
    {
        // Without it the client library talks utf8mb4: cp1251 values come back re-encoded and a
        // Windows-1251 literal compared with a cp1251 column is refused as a mix of collations.
        mysql_options(m_handle, MYSQL_SET_CHARSET_NAME, "cp1251");
        const std::string login = database.empty() ? user + "@" + host : user;
        connected = mysql_real_connect(m_handle, server.c_str(), login.c_str(), password.c_str(),
                                       database.empty() ? nullptr : database.c_str(), port,
                                       nullptr, 0) != nullptr;
    }
    if (!connected)
        WriteLogLine(ConnectFailureMessage(server, port, user, host, database), kErrorLog);
    return connected;
}

bool DbConnection::Query(const std::string& statement)
{
    if (!m_handle)
    {
        WriteLogLine("ERROR CONNECT DYURRING QUERY", kErrorLog);
        return false;
    }
    if (mysql_real_query(m_handle, statement.data(), statement.size()) != 0)
    {
        WriteLogLine("ERROR QUERY: " + statement, kErrorLog);
        return false;
    }
    ReleaseResult();
    m_result = mysql_store_result(m_handle);
    if (m_result)
    {
        m_rowCount = static_cast<std::uint32_t>(mysql_num_rows(m_result));
        m_fieldCount = mysql_num_fields(m_result);
        m_fields = mysql_fetch_fields(m_result);
        m_row = mysql_fetch_row(m_result);
    }
    WriteLogLine(statement, kQueryLog);
    return true;
}

bool DbConnection::Close()
{
    ReleaseResult();
    if (!m_handle)
        return false;
    mysql_close(m_handle);
    m_handle = nullptr;
    return true;
}

void DbConnection::ReleaseResult()
{
    if (m_result)
        mysql_free_result(m_result);
    m_result = nullptr;
    m_fields = nullptr;
    m_row = nullptr;
    m_rowCount = 0;
    m_fieldCount = 0;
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
    if (m_result)
        m_row = mysql_fetch_row(m_result);
}
