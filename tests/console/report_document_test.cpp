/*
 * Checks how the bytes of a report become text: which charset the HTML declares, and what the
 * decoder makes of the bytes with that charset, or with Windows-1251 when the declaration is
 * absent or unknown. The expected texts show that a byte the charset does not define costs one
 * U+FFFD and not the rest of the report. The last test passes the charset by name, since its texts
 * carry no declaration of their own.
 */
#include "layout/report_document.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportDocument, FindsTheCharsetTheDocumentDeclares)
{
    const struct
    {
        const char* name;
        const char* html;
        // The name is expected exactly as the tag spells it: UTF-8 keeps its capitals, and the
        // unquoted iso-8859-5/ keeps its slash, as HTML counts a slash into an unquoted value.
        const char* charset;
    } cases[] = {
        {"none", "<html><head><title>t</title></head><body>x</body></html>", ""},
        {"the old form", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">", "koi8-r"},
        {"the old form in capitals, single quotes",
         "<HEAD><META HTTP-EQUIV='content-type' CONTENT='text/html; CHARSET=UTF-8'></HEAD>", "UTF-8"},
        {"the short form", "<head><meta charset=\"utf-8\"></head>", "utf-8"},
        {"the short form unquoted and self-closed", "<meta charset=iso-8859-5/>", "iso-8859-5/"},
        {"a meta tag without a charset is passed over",
         "<meta name=\"author\" content=\"charset=koi8-r\"><meta charset=\"cp866\">", "cp866"},
        {"the first declaration wins", "<meta charset=\"utf-8\"><meta charset=\"koi8-r\">", "utf-8"},
        // Values of the database land in the body and must not decide how the report is read.
        {"after the body starts", "<html><body><meta charset=\"utf-8\"></body>", ""},
        {"inside a comment", "<!-- <meta charset=\"utf-8\"> --><p>x", ""},
        {"a look-alike tag", "<metadata charset=\"utf-8\">", ""},
        {"a document cut off inside the tag", "<meta charset=\"utf-8", "utf-8"},
        {"a comment that never ends", "<!-- <meta charset=utf-8>", ""},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DeclaredCharset(row.html), row.charset);
    }
}

TEST(ReportDocument, DecodesWithTheCharsetOrWindows1251)
{
    const struct
    {
        const char* name;
        // A std::string and not a char pointer, because the zero-byte row needs all 3 of its
        // bytes; made from a plain literal it would end after the a.
        std::string html;
        std::wstring text;
    } cases[] = {
        {"undeclared bytes are Windows-1251", "<p>\xCF\xF0\xE8\xE2\xE5\xF2 \xB8\xA8", L"<p>Привет ёЁ"},
        // The converter of the C library rejects the whole document for this one byte.
        {"an undefined byte keeps everything else", "<p>\xC0\x98\xDF", L"<p>А\xFFFDЯ"},
        {"declared Windows-1251", "<meta charset=windows-1251>\xC0", L"<meta charset=windows-1251>А"},
        {"declared UTF-8", "<meta charset=utf-8>\xD0\x90\xD1\x8F", L"<meta charset=utf-8>Ая"},
        {"broken UTF-8 keeps the rest", "<meta charset=utf-8>\xD0\x90\xFF\xD0", L"<meta charset=utf-8>А\xFFFD\xFFFD"},
        {"declared KOI8-R", "<meta charset=koi8-r>\xE1\xD1", L"<meta charset=koi8-r>Ая"},
        {"an undefined byte of a declared single-byte charset", "<meta charset=windows-1252>\x81\xE9",
         L"<meta charset=windows-1252>\xFFFDé"},
        {"an unknown charset falls back to Windows-1251", "<meta charset=no-such-code>\xC0",
         L"<meta charset=no-such-code>А"},
        {"an empty report", "", L""},
        {"a zero byte stays", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // In the broken UTF-8 row D0 90 gives one letter, FF cannot start a sequence and the last
        // D0 lacks its second byte, so two U+FFFD follow the letter. Comparing wide strings keeps
        // the C library's locale out of the check.
        EXPECT_EQ(DecodeReport(row.html).ToStdWstring(), row.text);
    }
}

// The page header, footer and caption come from the settings file in the report's own charset.
TEST(ReportDocument, DecodesTheReportsOtherTextsInItsCharset)
{
    EXPECT_EQ(DecodeInReportCharset("Zo\xc3\xab \xd0\x81", "utf-8").ToStdWstring(), L"Zoë Ё");
    EXPECT_EQ(DecodeInReportCharset("\xb3\xd2\xdb", "KOI8-R").ToStdWstring(), L"Ёрш");
    EXPECT_EQ(DecodeInReportCharset("\xa8\xf0\xf8", "").ToStdWstring(), L"Ёрш");
}

}  // namespace
