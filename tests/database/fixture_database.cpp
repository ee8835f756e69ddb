/*
 * Logs a test in to its database; a refusal ends this helper, not its caller.
 */
#include "tests/database/fixture_database.h"

#include <gtest/gtest.h>

void ConnectToFixture(DbConnection& connection)
{
    ASSERT_TRUE(connection.Connect(kServer, TestServerPort(), kUser, kPassword, "localhost", kDatabase))
        << "the fixture login was refused: was tests/data/fixture.sql loaded?";
}
