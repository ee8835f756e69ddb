// The options of a connection to the server apart from its login. Free of Connector/C, so that
// the command line can fill them.
#pragma once

#include <cstdint>
#include <string>

// A server that accepts a connection and never answers would otherwise hang the run for good.
constexpr std::uint32_t kDefaultConnectTimeoutSeconds = 10;

// TLS: asked for with ssl, verifyServerCert or any of the files, and then required: a server
// without TLS is refused. Only with verifyServerCert is the server's certificate checked against
// the CA and the server's name.
struct TlsOptions
{
    bool ssl = false;
    std::string sslCa;
    // A CA folder, which only an option file gives.
    std::string sslCapath;
    std::string sslCert;
    std::string sslKey;
    bool verifyServerCert = false;

    bool Asked() const
    {
        return ssl || !sslCa.empty() || !sslCapath.empty() || !sslCert.empty() || !sslKey.empty() || verifyServerCert;
    }
};

// How the connection is made beyond its login: the character set it speaks, TLS, an option file.
struct ConnectionOptions
{
    // A character set name of the server's ("cp1251", "utf8mb4", "latin1", ...).
    std::string charset = "cp1251";
    // Seconds; 0 waits for ever.
    std::uint32_t connectTimeoutSeconds = kDefaultConnectTimeoutSeconds;
    // Seconds a statement may take, from its sending to its last row, before it is abandoned
    // and refused; 0 waits for ever, since a long statement is no fault in itself.
    std::uint32_t readTimeoutSeconds = 0;
    // The server's Unix socket in place of Connector/C's default; empty: Connector/C's.
    std::string socket;
    TlsOptions tls;
    // An option file, read when the connection is made (see db/option_file.h). Only the login
    // parameters marked here take the file's value, where it has one; the others are what the
    // command line gave.
    std::string defaultsFile;
    struct
    {
        bool server = false, port = false, user = false, password = false, database = false;
    } fromFile;
    // The option file's settings apart from the login and TLS, for Connector/C to read.
    std::string otherOptions;
};
