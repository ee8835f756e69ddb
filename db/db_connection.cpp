#include "db/db_connection.h"

#include "settings/log_file.h"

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

bool DbConnection::Connect(const std::string& server, std::uint32_t port, const std::string& user,
                           const std::string& /*password*/, const std::string& host,
                           const std::string& database)
{
    WriteLogLine(ConnectFailureMessage(server, port, user, host, database), kErrorLog);
    return false;
}

bool DbConnection::Query(const std::string& /*statement*/)
{
    WriteLogLine("ERROR CONNECT DYURRING QUERY", kErrorLog);
    return false;
}

bool DbConnection::Close()
{
    rowCount = 0;
    fieldCount = 0;
    return false;
}
