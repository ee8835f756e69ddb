/*
 * Turns bytes into wxString in two ways: ScreenText decodes Windows-1251 into readable characters,
 * while BytesAsWxString and BytesFromWxString carry arbitrary bytes as code points 0 to 255 and
 * back unchanged.
 */
#include "text/screen_text.h"

namespace {

// Unicode of the bytes 0x80 to 0xBF; 0xC0 to 0xFF are the letters U+0410 to U+044F in order.
constexpr wchar_t kUpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
};

wchar_t DecodeWindows1251(unsigned char byte)
{
    if (byte < 0x80)
        return byte;
    if (byte < 0xC0)
        return kUpperHalf[byte - 0x80];
    // The letters lie in one unbroken run: 0xE0 gives 0x0410 + 0x20 = 0x0430.
    return static_cast<wchar_t>(0x0410 + (byte - 0xC0));
}

}  // namespace

wxString ScreenText(std::string_view windows1251)
{
    std::wstring text;
    text.reserve(windows1251.size());
    for (const char byte : windows1251)
        text.push_back(DecodeWindows1251(static_cast<unsigned char>(byte)));
    return wxString(text);
}

wxString BytesAsWxString(std::string_view bytes)
{
    std::wstring text;
    text.reserve(bytes.size());
    // The inner cast stops a signed char from being sign-extended, so 0xE0 becomes U+00E0.
    for (const char byte : bytes)
        text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(byte)));
    return wxString(text);
}

std::string BytesFromWxString(const wxString& carried)
{
    std::string bytes;
    bytes.reserve(carried.length());
    for (const wxUniChar c : carried)
    {
        const wxUint32 code = c.GetValue();
        // A character above U+00FF fits no byte and becomes '?', so only strings made of
        // byte-sized code points survive the way back.
        bytes.push_back(code < 0x100 ? static_cast<char>(code) : '?');
    }
    return bytes;
}
