#include "db/server_charset.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerCharset, NamesTheServersSetForADeclaredCharset)
{
    const struct
    {
        const char* label;
        const char* server;
    } cases[] = {
        {"utf-8", "utf8mb4"},  // "utf8" on the server is the three-byte subset: no emoji
        {"UTF-8", "utf8mb4"},
        {"windows-1251", "cp1251"},
        {"koi8-r", "koi8r"},
        {"iso-8859-1", "latin1"},
        {"windows-1252", "latin1"},
        {"Shift_JIS", "sjis"},
        {"iso-8859-5", ""},  // the server has no such set: not guessed
        {"", ""},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(ServerCharsetOf(row.label), row.server);
    }
}

}  // namespace
