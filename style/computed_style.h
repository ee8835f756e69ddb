// The properties the page engine takes from the cascade, computed for one element.
#pragma once

#include "style/style_sheet.h"
#include "style/style_values.h"

#include <optional>
#include <string>
#include <vector>

enum class FontStyle { Normal, Italic, Oblique };
enum class TextAlign { Left, Right, Center, Justify };
enum class VerticalAlign { Top, Middle, Bottom, Baseline };
enum class BorderStyle { None, Solid, Dashed, Dotted };

struct TextDecoration
{
    bool underline = false;
    bool lineThrough = false;
};

struct BorderSide
{
    std::optional<double> widthPx;
    std::optional<BorderStyle> style;
    // Unset after a shorthand without a colour on an element without a color: the text's colour.
    std::optional<StyleColour> colour;
};

// Every member is unset where neither the element's rules nor, for the inherited ones, its
// ancestors' give a value, and the page engine keeps its own default there. Lengths and font
// sizes are in CSS pixels (1/96 inch), em already resolved.
struct ComputedStyle
{
    // Inherited, as CSS inherits them.
    std::optional<StyleColour> color;
    std::optional<std::vector<std::string>> fontFamily;  // the names in order, quotes removed
    std::optional<double> fontSizePx;
    std::optional<int> fontWeight;  // 100 to 900; normal is 400, bold 700
    std::optional<FontStyle> fontStyle;
    std::optional<TextAlign> textAlign;
    std::optional<bool> noWrap;  // white-space: nowrap (true) or normal (false)
    std::optional<bool> borderCollapse;
    // The lines drawn through the element's text: its own and every ancestor's, as CSS draws an
    // ancestor's decoration through its descendants and "none" on them takes none away.
    std::optional<TextDecoration> textDecoration;

    // Not inherited.
    std::optional<StyleColour> backgroundColor;
    std::optional<VerticalAlign> verticalAlign;
    std::optional<StyleLength> width;
    BorderSide borderTop, borderRight, borderBottom, borderLeft;
    std::optional<StyleLength> paddingTop, paddingRight, paddingBottom, paddingLeft;
    std::optional<StyleLength> marginTop, marginBottom;
    std::optional<bool> displayNone;
    std::optional<bool> pageBreakBefore;  // always (true) or auto (false)
    std::optional<bool> pageBreakAfter;
    std::optional<bool> pageBreakInsideAvoid;
};

// The style of an element whose declarations, in increasing precedence, are declarations
// (the cascade's order: normal ones by specificity and source order, the style attribute's,
// then the !important ones likewise), under parent (null for the root). A declaration whose
// value cannot be read is ignored, and an earlier one of its property stays in force.
ComputedStyle ComputeStyle(const std::vector<const StyleDeclaration*>& declarations, const ComputedStyle* parent);
