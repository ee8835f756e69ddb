// The run's single connection to the MySQL server, with the result of the statement run last.
#pragma once

#include <cstdint>
#include <string>

// "ERROR CONNECT: ..." for a connection that could not be opened, in the form of the branch
// taken: without a database the user is written as user@host.
std::string ConnectFailureMessage(const std::string& server, std::uint32_t port,
                                  const std::string& user, const std::string& host,
                                  const std::string& database);

// STAND-IN until the database connection is built: Connect always fails, with the failure line
// of a refused connection in "error.log", so every run stops at the connection as it does when
// the server refuses; Query and Close hold nothing.
struct DbConnection
{
    bool Connect(const std::string& server, std::uint32_t port, const std::string& user,
                 const std::string& password, const std::string& host, const std::string& database);
    bool Query(const std::string& statement);
    bool Close();

    std::uint32_t rowCount = 0;
    std::uint32_t fieldCount = 0;
};
