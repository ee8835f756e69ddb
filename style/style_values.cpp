/*
 * Reads the text of declaration values into colours, lengths and font sizes. ReadNumber underlies
 * the rgb() and length readers: it takes the number off the front and hands back what follows,
 * which the caller then judges as a unit, a percent sign or an error. ReadFontSize tries its
 * keywords first and leaves the rest to ReadLength. The readers return false on text they can't
 * use and write their result just before returning true, so a caller's earlier value survives a
 * failed read. They keep no state between calls, and the tables are constant.
 */
#include "style/style_values.h"

#include "style/css_text.h"

#include <cmath>
#include <iterator>
#include <string>

namespace {

// A number as CSS writes it (sign, digits, a point with digits after it) at the start of text,
// and what follows it.
bool ReadNumber(std::string_view text, double& number, std::string_view& rest)
{
    // There is no exponent form here: "1em" gives 1 with "em" left over, and "1e3" leaves "e3",
    // which no unit table accepts. "-1.25pt" gives -1.25 and "pt".
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    double value = 0;
    std::size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
    {
        value = value * 10 + (text[at++] - '0');
        ++digits;
    }
    // The point is taken only with a digit after it, so "5." stops at 5 and leaves "." for the
    // caller to refuse, while ".5" is a number without any digit before the point.
    if (at + 1 < text.size() && text[at] == '.' && text[at + 1] >= '0' && text[at + 1] <= '9')
    {
        double scale = 0.1;
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, scale /= 10)
        {
            value += (text[at] - '0') * scale;
            ++digits;
        }
    }
    // No digits means a lone sign, other text or an empty string. A run of digits long enough to
    // overflow to infinity is refused too, so callers can calculate with the result.
    if (digits == 0 || !std::isfinite(value))
        return false;
    number = negative ? -value : value;
    rest = text.substr(at);
    return true;
}

// The colour is packed as 0xRRGGBB; ReadColour takes it apart by shifts of 16, 8 and 0 bits.
struct NamedColour
{
    const char* name;
    std::uint32_t rgb;
};

// The seventeen of CSS 2.1, then the CSS3 names that report authors are likely to write.
const NamedColour kNamedColours[] = {
    {"black", 0x000000},   {"silver", 0xc0c0c0},  {"gray", 0x808080},    {"white", 0xffffff},
    {"maroon", 0x800000},  {"red", 0xff0000},     {"purple", 0x800080},  {"fuchsia", 0xff00ff},
    {"green", 0x008000},   {"lime", 0x00ff00},    {"olive", 0x808000},   {"yellow", 0xffff00},
    {"navy", 0x000080},    {"blue", 0x0000ff},    {"teal", 0x008080},    {"aqua", 0x00ffff},
    {"orange", 0xffa500},  {"grey", 0x808080},    {"darkgray", 0xa9a9a9}, {"darkgrey", 0xa9a9a9},
    {"lightgray", 0xd3d3d3}, {"lightgrey", 0xd3d3d3}, {"dimgray", 0x696969}, {"dimgrey", 0x696969},
    {"gainsboro", 0xdcdcdc}, {"whitesmoke", 0xf5f5f5}, {"darkred", 0x8b0000}, {"brown", 0xa52a2a},
    {"firebrick", 0xb22222}, {"crimson", 0xdc143c}, {"salmon", 0xfa8072}, {"pink", 0xffc0cb},
    {"coral", 0xff7f50},   {"tomato", 0xff6347},  {"gold", 0xffd700},    {"khaki", 0xf0e68c},
    {"beige", 0xf5f5dc},   {"ivory", 0xfffff0},   {"lightyellow", 0xffffe0}, {"darkgreen", 0x006400},
    {"lightgreen", 0x90ee90}, {"forestgreen", 0x228b22}, {"seagreen", 0x2e8b57}, {"darkblue", 0x00008b},
    {"lightblue", 0xadd8e6}, {"skyblue", 0x87ceeb}, {"steelblue", 0x4682b4}, {"royalblue", 0x4169e1},
    {"cyan", 0x00ffff},    {"magenta", 0xff00ff}, {"violet", 0xee82ee},  {"indigo", 0x4b0082},
    {"darkorange", 0xff8c00}, {"chocolate", 0xd2691e}, {"tan", 0xd2b48c}, {"wheat", 0xf5deb3},
    {"lavender", 0xe6e6fa}, {"aliceblue", 0xf0f8ff}, {"honeydew", 0xf0fff0}, {"mintcream", 0xf5fffa},
    {"azure", 0xf0ffff},   {"linen", 0xfaf0e6},   {"snow", 0xfffafa},    {"darkslategray", 0x2f4f4f},
    {"slategray", 0x708090}, {"lightsteelblue", 0xb0c4de}, {"cornsilk", 0xfff8dc}, {"lemonchiffon", 0xfffacd},
};

// Takes the digits after "#". A single digit stands for itself doubled, and 17 is 0x11: "f" gives
// 15 * 17 = 255. In the long form "a5" gives 10 * 16 + 5 = 165. The length check comes first
// because it keeps the loop within the six values.
bool ReadHexColour(std::string_view digits, StyleColour& colour)
{
    int values[6];
    if (digits.size() != 3 && digits.size() != 6)
        return false;
    for (std::size_t i = 0; i < digits.size(); ++i)
    {
        values[i] = HexDigitValue(digits[i]);
        if (values[i] < 0)
            return false;
    }
    if (digits.size() == 3)
        colour = {static_cast<std::uint8_t>(values[0] * 17), static_cast<std::uint8_t>(values[1] * 17),
                  static_cast<std::uint8_t>(values[2] * 17), false};
    else
        colour = {static_cast<std::uint8_t>(values[0] * 16 + values[1]),
                  static_cast<std::uint8_t>(values[2] * 16 + values[3]),
                  static_cast<std::uint8_t>(values[4] * 16 + values[5]), false};
    return true;
}

// rgb( ... ) with three numbers or three percentages, never mixed.
bool ReadRgbColour(std::string_view arguments, StyleColour& colour)
{
    double channels[3];
    int percentages = 0;
    for (int i = 0; i < 3; ++i)
    {
        const std::size_t comma = arguments.find(',');
        // The first two parts need a comma after them and the third must have none: "1,2" fails at
        // the second part, "1,2,3,4" at the third.
        if ((i < 2) != (comma != std::string_view::npos))
            return false;
        const std::string_view part = TrimCssBlanks(arguments.substr(0, comma));
        std::string_view rest;
        double number = 0;
        if (!ReadNumber(part, number, rest))
            return false;
        // The sign must touch its number: "50 %" leaves " %" and fails.
        if (rest == "%")
        {
            ++percentages;
            number = number * 255 / 100;
        }
        else if (!rest.empty() || number != std::floor(number))
            return false;
        // Cut to the range before the casts below, since converting a double outside 0-255 to a
        // byte is undefined. 300 becomes 255, -5 becomes 0, and 50%, being 127.5, rounds to 128.
        channels[i] = std::round(std::fmin(255, std::fmax(0, number)));
        arguments = comma == std::string_view::npos ? std::string_view() : arguments.substr(comma + 1);
    }
    if (percentages != 0 && percentages != 3)
        return false;
    colour = {static_cast<std::uint8_t>(channels[0]), static_cast<std::uint8_t>(channels[1]),
              static_cast<std::uint8_t>(channels[2]), false};
    return true;
}

}  // namespace

// The words are views into value, so they're valid only as long as the text behind it. A "(" that
// is not closed takes the remaining text, blanks included, into one word; a ")" without an opener
// is an ordinary character.
std::vector<std::string_view> SplitValueWords(std::string_view value)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < value.size())
    {
        while (at < value.size() && IsCssBlank(value[at]))
            ++at;
        const std::size_t start = at;
        int depth = 0;
        while (at < value.size() && (depth > 0 || !IsCssBlank(value[at])))
        {
            if (value[at] == '(')
                ++depth;
            else if (value[at] == ')' && depth > 0)
                --depth;
            ++at;
        }
        // Blanks at the end of value leave an empty word here, which is not kept.
        if (at > start)
            words.push_back(value.substr(start, at - start));
    }
    return words;
}

bool ReadColour(std::string_view value, StyleColour& colour)
{
    value = TrimCssBlanks(value);
    if (!value.empty() && value.front() == '#')
        return ReadHexColour(value.substr(1), colour);
    // The 5 is "rgb(" and the closing ")". The size check keeps the subtraction from wrapping;
    // "rgb()" passes it with empty arguments and is refused by ReadRgbColour.
    if (value.size() > 4 && EqualsIgnoringAsciiCase(value.substr(0, 4), "rgb(") && value.back() == ')')
        return ReadRgbColour(value.substr(4, value.size() - 5), colour);
    if (EqualsIgnoringAsciiCase(value, "transparent"))
    {
        colour = {0, 0, 0, true};
        return true;
    }
    for (const NamedColour& named : kNamedColours)
    {
        if (EqualsIgnoringAsciiCase(value, named.name))
        {
            colour = {static_cast<std::uint8_t>(named.rgb >> 16), static_cast<std::uint8_t>(named.rgb >> 8),
                      static_cast<std::uint8_t>(named.rgb), false};
            return true;
        }
    }
    return false;
}

// An em is resolved here, 1.5em at emPx 16 giving 24, but a percentage is passed on as its bare
// number, because what it refers to depends on the property. Negative lengths are accepted, so a
// caller that can't use them has to check, as ReadFontSize does.
bool ReadLength(std::string_view word, double emPx, bool percentAllowed, StyleLength& length)
{
    double number = 0;
    std::string_view unit;
    if (!ReadNumber(TrimCssBlanks(word), number, unit))
        return false;
    if (unit == "%")
    {
        if (!percentAllowed)
            return false;
        length = {number, true};
        return true;
    }
    // Pixels per unit at 96 to the inch: 12pt is 12 * 96 / 72 = 16px. The em is missing because
    // its factor changes with each call.
    static const struct
    {
        const char* unit;
        double px;
    } units[] = {{"px", 1}, {"pt", 96.0 / 72}, {"pc", 16}, {"mm", 96 / 25.4}, {"cm", 96 / 2.54}, {"in", 96}};
    if (unit.empty())
    {
        if (number != 0)
            return false;
        length = {0, false};
        return true;
    }
    if (EqualsIgnoringAsciiCase(unit, "em"))
    {
        length = {number * emPx, false};
        return true;
    }
    for (const auto& known : units)
    {
        if (EqualsIgnoringAsciiCase(unit, known.unit))
        {
            length = {number * known.px, false};
            return true;
        }
    }
    return false;
}

// Works like ReadLength but for paper measures: em, pc and percentages are refused, and so is a
// number other than 0 without a unit. 72pt and 96px both give 25.4.
bool ReadAbsoluteLengthMm(std::string_view word, double& mm)
{
    double number = 0;
    std::string_view unit;
    if (!ReadNumber(TrimCssBlanks(word), number, unit))
        return false;
    if (unit.empty() && number == 0)
    {
        mm = 0;
        return true;
    }
    static const struct
    {
        const char* unit;
        double mm;
    } units[] = {{"mm", 1}, {"cm", 10}, {"in", 25.4}, {"pt", 25.4 / 72}, {"px", 25.4 / 96}};
    for (const auto& known : units)
    {
        if (EqualsIgnoringAsciiCase(unit, known.unit))
        {
            mm = number * known.mm;
            return true;
        }
    }
    return false;
}

namespace {

// The sizes of the keywords xx-small to xx-large in CSS pixels, then the seventh HTML size.
const double kKeywordSizesPx[] = {9, 10, 13, 16, 18, 24, 32};
// Matched by index with kKeywordSizesPx, so both need the same order and length: "medium" at index
// 3 gives 16. A keyword added here alone would read past the end of the sizes.
const char* const kSizeKeywords[] = {"xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large"};
// What <font size=1> to <font size=7> stand for, in CSS pixels: x-small up to three times medium.
const double kHtmlSizesPx[] = {10, 13, 16, 18, 24, 32, 48};
// The step of "smaller" and "larger".
constexpr double kSizeRatio = 1.2;

}  // namespace

// The parent's size serves as the em as well as the base of percentages: with a parent of 20, both
// "1.5em" and "150%" give 30. "smaller" under 16 gives about 13.3.
bool ReadFontSize(std::string_view value, double parentPx, double& px)
{
    value = TrimCssBlanks(value);
    for (std::size_t i = 0; i < std::size(kSizeKeywords); ++i)
    {
        if (EqualsIgnoringAsciiCase(value, kSizeKeywords[i]))
        {
            px = kKeywordSizesPx[i];
            return true;
        }
    }
    if (EqualsIgnoringAsciiCase(value, "smaller"))
    {
        px = parentPx / kSizeRatio;
        return true;
    }
    if (EqualsIgnoringAsciiCase(value, "larger"))
    {
        px = parentPx * kSizeRatio;
        return true;
    }
    StyleLength length;
    // The sign is tested before percentages are resolved, so "-10%" is refused like "-10px".
    if (!ReadLength(value, parentPx, true, length) || length.value < 0)
        return false;
    px = length.percent ? parentPx * length.value / 100 : length.value;
    return true;
}

// Climbs while px reaches the midpoint between the current size and the next, a tie going to the
// larger. For 16 it passes 11.5 and 14.5 and stops below 17, giving 3. Anything under 11.5 gives
// 1, and 40 or more gives 7; the bound on size also keeps the index inside the table.
int WxHtmlFontSize(double px)
{
    int size = 1;
    while (size < 7 && px >= (kHtmlSizesPx[size - 1] + kHtmlSizesPx[size]) / 2)
        ++size;
    return size;
}
