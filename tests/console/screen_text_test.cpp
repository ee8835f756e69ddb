/*
 * Checks the conversion of Windows-1251 bytes to wide text against the C library's iconv, and the
 * trip of raw bytes through a wxString and back.
 */
#include "text/screen_text.h"

#include <gtest/gtest.h>

#include <iconv.h>

namespace {

// The C library's converter, as a reference for single bytes.
wxString DecodedByIconv(unsigned char byte)
{
    iconv_t cd = ::iconv_open("WCHAR_T", "CP1251");
    char in[1] = {static_cast<char>(byte)};
    wchar_t out[4] = {};
    char* inPtr = in;
    size_t inLeft = 1;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    // iconv answers size_t(-1) when it refuses the byte; the empty string returned then differs
    // from any one-character result.
    const size_t done = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    ::iconv_close(cd);
    return done == static_cast<size_t>(-1) ? wxString() : wxString(out, 1);
}

TEST(ScreenText, DecodesWindows1251LikeTheCLibrary)
{
    for (int byte = 1; byte < 256; ++byte)
    {
        // Windows-1251 gives 0x98 no character, so there is no reference to compare with; the next
        // test covers it.
        if (byte == 0x98)
            continue;
        SCOPED_TRACE(byte);
        EXPECT_EQ(ScreenText(std::string(1, static_cast<char>(byte))), DecodedByIconv(static_cast<unsigned char>(byte)));
    }
}

TEST(ScreenText, AnUndefinedByteSpoilsOnlyItself)
{
    // The C library refuses a whole text that holds 0x98.
    EXPECT_EQ(ScreenText("\xce\xf1\x98\xf2"), wxString(L"Ос\uFFFDт"));
    EXPECT_EQ(ScreenText("\xd4\xe0\xe9\xeb ini//report01.ini"), wxString(L"Файл ini//report01.ini"));
}

TEST(BytesAsWxString, CarriesEveryByteThroughAndBack)
{
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all.push_back(static_cast<char>(byte));
    // The length of 256 shows one character per byte, the zero byte included.
    const wxString carried = BytesAsWxString(all);
    EXPECT_EQ(carried.length(), 256u);
    EXPECT_EQ(BytesFromWxString(carried), all);
}

}  // namespace
