// Wide text as UTF-8, for Pango, without wxWidgets' conversion and its allocation, and the key by
// which the DCs keep the words they have measured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// A word's UTF-8 text in a style known by its number: a font, or a font at a transformation.
struct StyledWord
{
    std::size_t style;
    std::string text;
    bool operator==(const StyledWord& other) const { return style == other.style && text == other.text; }
};
struct StyledWordHash
{
    std::size_t operator()(const StyledWord& word) const
    {
        return std::hash<std::string_view>()(word.text) ^ (word.style * 0x9E3779B97F4A7C15ull);
    }
};

// utf8 becomes the text as wxString::utf8_str would give it; false for what wxWidgets' DCs
// treat otherwise (a NUL ends the text they measure) or what cannot be encoded.
inline bool ToUtf8(std::wstring_view text, std::string& utf8)
{
    utf8.clear();
    for (const wchar_t character : text)
    {
        const auto code = static_cast<std::uint32_t>(character);
        if (code == 0 || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF)
            return false;
        if (code < 0x80)
            utf8.push_back(static_cast<char>(code));
        else if (code < 0x800)
        {
            utf8.push_back(static_cast<char>(0xC0 | (code >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else if (code < 0x10000)
        {
            utf8.push_back(static_cast<char>(0xE0 | (code >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else
        {
            utf8.push_back(static_cast<char>(0xF0 | (code >> 18)));
            utf8.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return true;
}
