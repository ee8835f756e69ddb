/*
 * Checks the conversion of wide text to terminal bytes and the reading of the environment's
 * charset.
 */
#include "text/terminal_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace {

TEST(TerminalText, TakesTheLocalesCharsetOrUtf8WhereItHasNoRoom)
{
    const struct
    {
        const char* name;
        const wchar_t* text;
        std::string charset;
        // A charset that is unknown or cannot hold the text gives UTF-8: the four Cyrillic letters
        // take eight bytes there, four in KOI8-R.
        std::string expected;
    } cases[] = {
        {"Cyrillic under a UTF-8 locale", L"Файл", "UTF-8", "\xd0\xa4\xd0\xb0\xd0\xb9\xd0\xbb"},
        {"Cyrillic under a KOI8-R locale", L"Файл", "KOI8-R", "\xe6\xc1\xca\xcc"},
        // Cron's C locale: question marks or nothing would lose the message.
        {"Cyrillic under the C locale comes out as UTF-8", L"Файл", "ANSI_X3.4-1968", "\xd0\xa4\xd0\xb0\xd0\xb9\xd0\xbb"},
        {"ASCII under the C locale", L"ERROR QUERY: select 1", "ANSI_X3.4-1968", "ERROR QUERY: select 1"},
        {"a charset the system does not know", L"Файл", "NO-SUCH-CHARSET", "\xd0\xa4\xd0\xb0\xd0\xb9\xd0\xbb"},
        {"nothing", L"", "UTF-8", ""},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TextInCharset(row.text, row.charset), row.expected);
    }
}

TEST(TerminalText, ReadsTheCharsetOfTheEnvironmentAndLeavesTheProcessInItsLocale)
{
    // LC_ALL outranks LC_CTYPE and LANG, so the outcome does not depend on the caller's
    // environment.
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(EnvironmentCharset(), "UTF-8");
    unsetenv("LC_ALL");
    // A null argument only asks for the current locale, which is "C" from program start unless
    // something changed it.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
}

}  // namespace
