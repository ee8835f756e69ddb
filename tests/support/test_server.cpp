/*
 * Reads the port from the environment; when it is unset or empty it returns 1, because ADD_FAILURE
 * records a failure without ending the test.
 */
#include "tests/support/test_server.h"

#include <gtest/gtest.h>

#include <cstdlib>

std::uint32_t TestServerPort()
{
    const char* port = std::getenv("REPORTPRINT_TEST_DB_PORT");
    if (!port || !*port)
    {
        ADD_FAILURE() << "No test database server: run the tests through scripts/test, which starts one "
                         "and loads tests/data/fixture.sql (REPORTPRINT_TEST_DB_PORT is not set).";
        return 1;
    }
    return static_cast<std::uint32_t>(std::strtoul(port, nullptr, 10));
}
