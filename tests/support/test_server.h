// The private MariaDB server that scripts/test starts and fills from tests/data/fixture.sql.
#pragma once

#include <cstdint>
#include <string>

inline const std::string kServer = "127.0.0.1";
inline const std::string kDatabase = "reportprint_test";
inline const std::string kUser = "reporter";
inline const std::string kPassword = "Rep0rt-pass";

// The server's loopback port; fails the test, saying why, when no server was started.
std::uint32_t TestServerPort();
