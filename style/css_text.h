// The byte-level pieces that every stage of the cascade reads CSS text with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The blanks CSS separates words with.
inline bool IsCssBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

inline std::string_view TrimCssBlanks(std::string_view text)
{
    while (!text.empty() && IsCssBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsCssBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The value of a hexadecimal digit, or -1 for any other byte.
inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

inline char LowerAsciiByte(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// ASCII lower case; other bytes unchanged.
inline std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = LowerAsciiByte(c);
    return lower;
}

inline bool EqualsIgnoringAsciiCase(std::string_view left, std::string_view right)
{
    if (left.size() != right.size())
        return false;
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        if (LowerAsciiByte(left[i]) != LowerAsciiByte(right[i]))
            return false;
    }
    return true;
}
