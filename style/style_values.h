// The values of declarations: colours, lengths, font sizes, read from their CSS text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct StyleColour
{
    std::uint8_t red = 0, green = 0, blue = 0;
    bool transparent = false;
    bool operator==(const StyleColour& other) const
    {
        return red == other.red && green == other.green && blue == other.blue && transparent == other.transparent;
    }
    bool operator!=(const StyleColour& other) const { return !(*this == other); }
};

// A length in CSS pixels (1/96 inch; the page engine scales them to its resolution), or a
// percentage of what the property refers to.
struct StyleLength
{
    double value = 0;
    bool percent = false;
    bool operator==(const StyleLength& other) const { return value == other.value && percent == other.percent; }
    bool operator!=(const StyleLength& other) const { return !(*this == other); }
};

// The font size of "medium", where the cascade starts: 16 CSS pixels, 12 points.
inline constexpr double kMediumFontPx = 16;

// The words of a value, split at blanks outside parentheses: "1px solid rgb(0, 0, 0)" gives
// three.
std::vector<std::string_view> SplitValueWords(std::string_view value);

// A colour name (those of CSS 2.1 and the common ones CSS3 added, any case), "transparent",
// #rgb, #rrggbb, rgb(r, g, b) with numbers 0-255 or with percentages (beyond the range cut
// back to it).
bool ReadColour(std::string_view value, StyleColour& colour);

// A length: a number with px, pt, pc, mm, cm, in or em (of emPx), 0 without a unit, or, with
// percentAllowed, a percentage.
bool ReadLength(std::string_view word, double emPx, bool percentAllowed, StyleLength& length);

// A length in mm, cm, in, pt or px, or 0, in millimetres.
bool ReadAbsoluteLengthMm(std::string_view word, double& mm);

// font-size: px, pt, em and % of the parent's size, the keywords xx-small to xx-large, and
// smaller and larger; false for anything else and for a negative size.
bool ReadFontSize(std::string_view value, double parentPx, double& px);

// The wxHtml font size (1 to 7, as <font size=...> counts them) nearest to px, 3 being medium.
int WxHtmlFontSize(double px);

// One to four values given for top, right, bottom and left in the order CSS reads them.
template <typename Value>
void ExpandFourSides(const Value* values, std::size_t count, Value& top, Value& right, Value& bottom, Value& left)
{
    top = values[0];
    right = count > 1 ? values[1] : values[0];
    bottom = count > 2 ? values[2] : values[0];
    left = count > 3 ? values[3] : right;
}
