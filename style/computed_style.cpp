/*
 * Works out the style of one element from its declarations and its parent's finished style.
 * ComputeStyle sends each declaration through Expand, which splits shorthands such as border into
 * longhands and refuses values that cannot be read; the last accepted text of each longhand stays
 * in a map. Only then do ApplyLonghand or, for inherit, InheritLonghand turn the texts into
 * values, font-size and color ahead of the others because em lengths and currentcolor depend on
 * them. ApplyLonghand also does the earlier check, on a scratch style, so checking and applying
 * follow the same rules.
 */
#include "style/computed_style.h"

#include "style/css_text.h"

#include <initializer_list>
#include <map>
#include <utility>

namespace {

using Longhands = std::vector<std::pair<std::string, std::string>>;

// ExpandFour pairs these by index with the top, right, bottom and left values it gets, so the
// order matters.
const char* const kSides[] = {"top", "right", "bottom", "left"};

bool Is(std::string_view value, std::string_view keyword)
{
    return EqualsIgnoringAsciiCase(TrimCssBlanks(value), keyword);
}

// The font names of a font-family list, split at commas outside quotes.
bool ReadFontFamily(std::string_view value, std::vector<std::string>& names)
{
    // The loop below is in one of three states: inside quotes (quote set), after a closing quote
    // (quoted set, quote 0), or in a bare name. names may hold the first few entries when the
    // result is false.
    names.clear();
    std::string name;
    char quote = 0;
    bool quoted = false;
    const auto finish = [&]() {
        // Blanks inside quotes belong to the name and are kept. An empty name fails the whole
        // list, as in "Arial,,serif" or after a trailing comma.
        std::string written = quoted ? name : std::string(TrimCssBlanks(name));
        if (written.empty())
            return false;
        // A name without quotes is its words, one blank apart, as CSS reads it.
        if (!quoted)
        {
            // Runs of blanks shrink to one: "Times   New Roman" becomes "Times New Roman".
            std::string joined;
            for (std::string_view word : SplitValueWords(written))
                joined += (joined.empty() ? "" : " ") + std::string(word);
            written = joined;
        }
        names.push_back(std::move(written));
        name.clear();
        quoted = false;
        return true;
    };
    for (const char c : value)
    {
        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
            else
                name += c;
        }
        else if (c == '"' || c == '\'')
        {
            // A quote may only open a name, not follow other text as in Times "New Roman". Blanks
            // gathered before it are dropped on the next line, or they would become part of the
            // quoted name.
            if (!TrimCssBlanks(name).empty())
                return false;
            name.clear();
            quote = c;
            quoted = true;
        }
        else if (c == ',')
        {
            if (!finish())
                return false;
        }
        else if (!quoted)
            name += c;
        else if (!IsCssBlank(c))
            return false;
    }
    // The last name has no comma to end it, so it is finished here; an unclosed quote fails.
    return quote == 0 && finish();
}

// Leaves px as it was when the value cannot be read. Negative widths are refused.
bool ReadBorderWidth(std::string_view value, double& px)
{
    if (Is(value, "thin"))
        px = 1;
    else if (Is(value, "medium"))
        px = 3;
    else if (Is(value, "thick"))
        px = 5;
    else
    {
        StyleLength length;
        // A border's em is of the medium size: a shorthand is split before the element's font
        // size is known, and report authors give borders in pixels.
        if (!ReadLength(value, kMediumFontPx, false, length) || length.value < 0)
            return false;
        px = length.value;
    }
    return true;
}

// hidden is kept as None. Any style outside the table, such as double, makes the value unreadable,
// so its declaration is dropped and an earlier one stays in force.
bool ReadBorderStyle(std::string_view value, BorderStyle& style)
{
    static const std::pair<const char*, BorderStyle> styles[] = {
        {"none", BorderStyle::None}, {"hidden", BorderStyle::None}, {"solid", BorderStyle::Solid},
        {"dashed", BorderStyle::Dashed}, {"dotted", BorderStyle::Dotted}};
    for (const auto& known : styles)
    {
        if (Is(value, known.first))
        {
            style = known.second;
            return true;
        }
    }
    return false;
}

// The pointer leads into style itself, so writing through it changes that style and it must not
// outlive it. Null for any other text, which is how the callers notice names such as
// "border-width".
BorderSide* SideOf(ComputedStyle& style, std::string_view side)
{
    if (side == "top")
        return &style.borderTop;
    if (side == "right")
        return &style.borderRight;
    if (side == "bottom")
        return &style.borderBottom;
    if (side == "left")
        return &style.borderLeft;
    return nullptr;
}

// The padding counterpart of SideOf, with the same rules: a pointer into style, null for an
// unknown side.
std::optional<StyleLength>* PaddingOf(ComputedStyle& style, std::string_view side)
{
    if (side == "top")
        return &style.paddingTop;
    if (side == "right")
        return &style.paddingRight;
    if (side == "bottom")
        return &style.paddingBottom;
    if (side == "left")
        return &style.paddingLeft;
    return nullptr;
}

// Stores the value paired with the matching keyword. With no match target stays as it was, so an
// inherited value survives.
template <typename Keyword>
bool ReadKeyword(std::string_view value, std::initializer_list<std::pair<const char*, Keyword>> keywords,
                 std::optional<Keyword>& target)
{
    for (const auto& known : keywords)
    {
        if (Is(value, known.first))
        {
            target = known.second;
            return true;
        }
    }
    return false;
}

// Sets one longhand of style from value; false when the value cannot be read, style then
// unchanged in that property. The inherit keyword is handled by the caller; emPx is the
// element's own font size.
bool ApplyLonghand(ComputedStyle& style, std::string_view property, std::string_view value,
                   const ComputedStyle* parent, double emPx)
{
    // The font-weight branch tests the size and single characters of value, so blanks around it
    // have to go first.
    value = TrimCssBlanks(value);
    if (property == "color")
    {
        StyleColour colour;
        // Transparent text is refused, so an earlier or inherited colour stays; background-color
        // below accepts it.
        if (!ReadColour(value, colour) || colour.transparent)
            return false;
        style.color = colour;
        return true;
    }
    if (property == "background-color")
    {
        StyleColour colour;
        if (!ReadColour(value, colour))
            return false;
        style.backgroundColor = colour;
        return true;
    }
    if (property == "font-family")
    {
        std::vector<std::string> names;
        if (!ReadFontFamily(value, names))
            return false;
        style.fontFamily = std::move(names);
        return true;
    }
    if (property == "font-size")
    {
        double px = 0;
        // Relative sizes are taken from the parent's font, or from the medium size when there is
        // no parent or it has no size set.
        const double parentPx = parent != nullptr && parent->fontSizePx ? *parent->fontSizePx : kMediumFontPx;
        if (!ReadFontSize(value, parentPx, px))
            return false;
        style.fontSizePx = px;
        return true;
    }
    if (property == "font-weight")
    {
        // bolder and lighter step from the parent's weight: under 400 they give 700 and 100, under
        // 700 they give 900 and 400. As numbers only 100, 200 and so on up to 900 are read; "450"
        // is refused.
        const int parentWeight = parent != nullptr && parent->fontWeight ? *parent->fontWeight : 400;
        if (Is(value, "normal"))
            style.fontWeight = 400;
        else if (Is(value, "bold"))
            style.fontWeight = 700;
        else if (Is(value, "bolder"))
            style.fontWeight = parentWeight < 600 ? 700 : 900;
        else if (Is(value, "lighter"))
            style.fontWeight = parentWeight > 500 ? 400 : 100;
        else if (value.size() == 3 && value[0] >= '1' && value[0] <= '9' && value.substr(1) == "00")
            style.fontWeight = (value[0] - '0') * 100;
        else
            return false;
        return true;
    }
    if (property == "font-style")
        return ReadKeyword(value, {{"normal", FontStyle::Normal}, {"italic", FontStyle::Italic},
                                   {"oblique", FontStyle::Oblique}}, style.fontStyle);
    if (property == "text-align")
        return ReadKeyword(value, {{"left", TextAlign::Left}, {"right", TextAlign::Right},
                                   {"center", TextAlign::Center}, {"justify", TextAlign::Justify}},
                           style.textAlign);
    if (property == "vertical-align")
        return ReadKeyword(value, {{"top", VerticalAlign::Top}, {"middle", VerticalAlign::Middle},
                                   {"bottom", VerticalAlign::Bottom}, {"baseline", VerticalAlign::Baseline}},
                           style.verticalAlign);
    if (property == "white-space")
        return ReadKeyword(value, {{"nowrap", true}, {"normal", false}}, style.noWrap);
    if (property == "border-collapse")
        return ReadKeyword(value, {{"collapse", true}, {"separate", false}}, style.borderCollapse);
    if (property == "display")
    {
        // The kinds are listed only so that an unknown one is refused; all that is kept is whether
        // the element is hidden. A known kind other than none stores false rather than leaving the
        // value unset.
        static const char* const kinds[] = {"none", "inline", "block", "list-item", "inline-block", "table",
            "inline-table", "table-row-group", "table-header-group", "table-footer-group", "table-row",
            "table-column-group", "table-column", "table-cell", "table-caption"};
        for (const char* kind : kinds)
        {
            if (Is(value, kind))
            {
                style.displayNone = Is(value, "none");
                return true;
            }
        }
        return false;
    }
    if (property == "page-break-before" || property == "page-break-after")
    {
        std::optional<bool>& target = property == "page-break-before" ? style.pageBreakBefore : style.pageBreakAfter;
        // left and right force a break as always does; avoid is not kept, as auto.
        return ReadKeyword(value, {{"always", true}, {"left", true}, {"right", true}, {"auto", false},
                                   {"avoid", false}}, target);
    }
    if (property == "page-break-inside")
        return ReadKeyword(value, {{"avoid", true}, {"auto", false}}, style.pageBreakInsideAvoid);
    if (property == "text-decoration")
    {
        // style already holds the parent's decoration here, and the element's own lines are added
        // to it: underline from the parent and line-through here give both. So none adds nothing,
        // but does not remove the parent's lines.
        TextDecoration own;
        if (!Is(value, "none"))
        {
            const std::vector<std::string_view> words = SplitValueWords(value);
            for (std::string_view word : words)
            {
                // overline and blink are accepted but not kept. A repeated word such as "underline
                // underline" falls through to the last test and makes the value unreadable.
                if (Is(word, "underline") && !own.underline)
                    own.underline = true;
                else if (Is(word, "line-through") && !own.lineThrough)
                    own.lineThrough = true;
                else if (!Is(word, "overline") && !Is(word, "blink"))
                    return false;
            }
        }
        TextDecoration combined = style.textDecoration.value_or(TextDecoration{});
        combined.underline = combined.underline || own.underline;
        combined.lineThrough = combined.lineThrough || own.lineThrough;
        style.textDecoration = combined;
        return true;
    }
    if (property == "width")
    {
        if (Is(value, "auto"))
        {
            // An unset width stands for auto.
            style.width.reset();
            return true;
        }
        StyleLength length;
        if (!ReadLength(value, emPx, true, length) || length.value < 0)
            return false;
        style.width = length;
        return true;
    }
    if (property == "margin-top" || property == "margin-bottom")
    {
        // Unlike width and padding, a margin may be negative. auto is stored as 0.
        std::optional<StyleLength>& target = property == "margin-top" ? style.marginTop : style.marginBottom;
        StyleLength length;
        if (Is(value, "auto"))
            length = {0, false};
        else if (!ReadLength(value, emPx, true, length))
            return false;
        target = length;
        return true;
    }
    if (property == "margin-left" || property == "margin-right")
    {
        // Side margins are checked but not stored. The check still counts: ExpandFour asks for all
        // four sides, so an unreadable left or right drops the whole margin declaration, and
        // refusing auto here would drop "margin: 0 auto".
        StyleLength length;
        return Is(value, "auto") || ReadLength(value, emPx, true, length);
    }
    if (property.substr(0, 8) == "padding-")
    {
        // An unknown side, as in "padding-start", gives null and is refused.
        std::optional<StyleLength>* target = PaddingOf(style, property.substr(8));
        StyleLength length;
        if (target == nullptr || !ReadLength(value, emPx, true, length) || length.value < 0)
            return false;
        *target = length;
        return true;
    }
    if (property.substr(0, 7) == "border-")
    {
        const std::string_view rest = property.substr(7);
        // For "border-top-width" rest is "top-width", dash is 3, the side is "top" and the part
        // "width". Without a second dash, as in "border-top", there is no part to set and the name
        // is refused. border-collapse shares the prefix but has already returned above.
        const std::size_t dash = rest.find('-');
        BorderSide* side = SideOf(style, rest.substr(0, dash));
        if (side == nullptr || dash == std::string_view::npos)
            return false;
        const std::string_view part = rest.substr(dash + 1);
        if (part == "width")
        {
            double px = 0;
            if (!ReadBorderWidth(value, px))
                return false;
            side->widthPx = px;
            return true;
        }
        if (part == "style")
        {
            BorderStyle borderStyle;
            if (!ReadBorderStyle(value, borderStyle))
                return false;
            side->style = borderStyle;
            return true;
        }
        if (part == "color")
        {
            if (Is(value, "currentcolor"))
            {
                // Takes the element's colour as it stands at this moment, which is why
                // ComputeStyle applies color before any border.
                side->colour = style.color;
                return true;
            }
            StyleColour colour;
            if (!ReadColour(value, colour))
                return false;
            side->colour = colour;
            return true;
        }
    }
    return false;
}

const std::vector<std::string>& KnownLonghands()
{
    // Built on the first call. The list is consulted only for the inherit keyword, so a longhand
    // added to ApplyLonghand has to be added here and to InheritLonghand as well; otherwise its
    // plain values work while its inherit is dropped or does nothing.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list = {"color", "background-color", "font-family", "font-size", "font-weight",
            "font-style", "text-align", "vertical-align", "white-space", "border-collapse", "display",
            "page-break-before", "page-break-after", "page-break-inside", "text-decoration", "width",
            "margin-top", "margin-bottom", "margin-left", "margin-right"};
        for (const char* side : kSides)
        {
            list.push_back(std::string("padding-") + side);
            for (const char* part : {"-width", "-style", "-color"})
                list.push_back(std::string("border-") + side + part);
        }
        return list;
    }();
    return names;
}

bool IsKnownLonghand(std::string_view property)
{
    for (const std::string& name : KnownLonghands())
    {
        if (name == property)
            return true;
    }
    return false;
}

// The longhands a shorthand stands for; empty for a property that is none.
std::vector<std::string> ShorthandLonghands(std::string_view property)
{
    // Expand uses this for inherit only, where each longhand gets the same word. border gives
    // twelve names, border-top three, and border-width, border-style, border-color, padding and
    // margin four each.
    std::vector<std::string> names;
    for (const char* side : kSides)
    {
        const std::string border = std::string("border-") + side;
        if (property == "border" || property == border)
        {
            for (const char* part : {"-width", "-style", "-color"})
                names.push_back(border + part);
        }
        else if (property == "border-width" || property == "border-style" || property == "border-color")
            names.push_back(border + std::string(property.substr(6)));
        else if (property == "padding" || property == "margin")
            names.push_back(std::string(property) + "-" + side);
    }
    return names;
}

// Whether value reads as longhand property, checked on a scratch style.
bool ValidLonghand(std::string_view property, std::string_view value)
{
    // ApplyLonghand does not know inherit, so here a known name is enough.
    if (Is(value, "inherit"))
        return IsKnownLonghand(property);
    // Only the verdict is kept. Running the real ApplyLonghand means that a value which passes
    // here is read by the same code when it is finally applied.
    ComputedStyle scratch;
    return ApplyLonghand(scratch, property, value, nullptr, kMediumFontPx);
}

// border, border-<side>: a width, a style and a colour in any order, each at most once; the
// ones left out go back to their initial values.
bool ExpandBorderSide(std::string_view value, const std::vector<std::string_view>& sides, Longhands& out)
{
    // These stand in for the parts left out: "solid red" gets the width medium, 3 pixels, while
    // "1px" alone gets the style none.
    std::string width = "medium", style = "none", colour = "currentcolor";
    bool haveWidth = false, haveStyle = false, haveColour = false;
    const std::vector<std::string_view> words = SplitValueWords(value);
    if (words.empty() || words.size() > 3)
        return false;
    for (std::string_view word : words)
    {
        double px = 0;
        BorderStyle borderStyle;
        StyleColour parsed;
        // Each word is tried as a width, then a style, then a colour, skipping kinds already seen.
        // In "solid dashed" the second word finds the style taken, is no colour either, and fails
        // the declaration.
        if (!haveWidth && ReadBorderWidth(word, px))
        {
            width = std::string(word);
            haveWidth = true;
        }
        else if (!haveStyle && ReadBorderStyle(word, borderStyle))
        {
            style = std::string(word);
            haveStyle = true;
        }
        else if (!haveColour && (ReadColour(word, parsed) || Is(word, "currentcolor")))
        {
            colour = std::string(word);
            haveColour = true;
        }
        else
            return false;
    }
    // Written only after every word has been read, so a refused value adds nothing to out.
    for (std::string_view side : sides)
    {
        const std::string prefix = "border-" + std::string(side);
        out.emplace_back(prefix + "-width", width);
        out.emplace_back(prefix + "-style", style);
        out.emplace_back(prefix + "-color", colour);
    }
    return true;
}

// A one-to-four value shorthand over prefix-<side>suffix.
bool ExpandFour(std::string_view value, const std::string& prefix, const std::string& suffix, Longhands& out)
{
    const std::vector<std::string_view> words = SplitValueWords(value);
    if (words.empty() || words.size() > 4)
        return false;
    std::string_view top, right, bottom, left;
    // Missing values are filled in the CSS way: "1px 2px" gives top and bottom 1px, right and left
    // 2px.
    ExpandFourSides(words.data(), words.size(), top, right, bottom, left);
    const std::string_view values[] = {top, right, bottom, left};
    for (int i = 0; i < 4; ++i)
    {
        // "border-", "top" and "-width" make "border-top-width"; padding and margin pass an empty
        // suffix.
        const std::string property = prefix + kSides[i] + suffix;
        // inherit stands only alone, for the whole shorthand.
        if (Is(values[i], "inherit") || !ValidLonghand(property, values[i]))
            return false;
        // A later side can still fail with earlier ones already in out, so a caller must not use
        // out after false.
        out.emplace_back(property, std::string(values[i]));
    }
    return true;
}

// The longhands a declaration sets; false when its value cannot be read, or for a property this
// cascade ignores.
bool Expand(const StyleDeclaration& declaration, Longhands& out)
{
    // Property names are compared byte for byte, unlike keywords, so they have to arrive in lower
    // case.
    const std::string& property = declaration.property;
    const std::string_view value = declaration.value;
    if (Is(value, "inherit"))
    {
        // A shorthand set to inherit passes the word on to each of its longhands. A name that is
        // neither a shorthand nor a known longhand leaves the list empty, and the declaration is
        // ignored.
        std::vector<std::string> names = ShorthandLonghands(property);
        if (names.empty() && IsKnownLonghand(property))
            names.push_back(property);
        for (std::string& name : names)
            out.emplace_back(std::move(name), "inherit");
        return !names.empty();
    }
    // The two pointers are a range over kSides, so all four sides are set.
    if (property == "border")
        return ExpandBorderSide(value, {kSides, kSides + 4}, out);
    if (property == "border-top" || property == "border-right" || property == "border-bottom" ||
        property == "border-left")
        return ExpandBorderSide(value, {std::string_view(property).substr(7)}, out);
    if (property == "border-width" || property == "border-style" || property == "border-color")
        return ExpandFour(value, "border-", property.substr(6), out);
    if (property == "padding")
        return ExpandFour(value, "padding-", "", out);
    if (property == "margin")
        return ExpandFour(value, "margin-", "", out);
    if (!ValidLonghand(property, value))
        return false;
    // The value stays text for now: an em in it can be resolved only once the cascade has settled
    // the font size.
    out.emplace_back(property, std::string(value));
    return true;
}

// Copies property from parent (or unsets it at the root) for the inherit keyword.
void InheritLonghand(ComputedStyle& style, std::string_view property, const ComputedStyle* parent)
{
    // An element without a parent inherits from this untouched style, which clears the property.
    // margin-left and margin-right match no branch below, so inherit has no effect on them, just
    // as their plain values are not stored.
    static const ComputedStyle kInitial;
    const ComputedStyle& from = parent != nullptr ? *parent : kInitial;
    if (property == "color")
        style.color = from.color;
    else if (property == "background-color")
        style.backgroundColor = from.backgroundColor;
    else if (property == "font-family")
        style.fontFamily = from.fontFamily;
    else if (property == "font-size")
        style.fontSizePx = from.fontSizePx;
    else if (property == "font-weight")
        style.fontWeight = from.fontWeight;
    else if (property == "font-style")
        style.fontStyle = from.fontStyle;
    else if (property == "text-align")
        style.textAlign = from.textAlign;
    else if (property == "vertical-align")
        style.verticalAlign = from.verticalAlign;
    else if (property == "white-space")
        style.noWrap = from.noWrap;
    else if (property == "border-collapse")
        style.borderCollapse = from.borderCollapse;
    else if (property == "display")
        style.displayNone = from.displayNone;
    else if (property == "page-break-before")
        style.pageBreakBefore = from.pageBreakBefore;
    else if (property == "page-break-after")
        style.pageBreakAfter = from.pageBreakAfter;
    else if (property == "page-break-inside")
        style.pageBreakInsideAvoid = from.pageBreakInsideAvoid;
    else if (property == "text-decoration")
        style.textDecoration = from.textDecoration;
    else if (property == "width")
        style.width = from.width;
    else if (property == "margin-top")
        style.marginTop = from.marginTop;
    else if (property == "margin-bottom")
        style.marginBottom = from.marginBottom;
    else if (property.substr(0, 8) == "padding-")
    {
        // PaddingOf takes a style it may change, hence the copy of the constant parent. Both calls
        // get the same side name, so the second is not null when the first is not.
        ComputedStyle source = from;
        if (std::optional<StyleLength>* target = PaddingOf(style, property.substr(8)))
            *target = *PaddingOf(source, property.substr(8));
    }
    else if (property.substr(0, 7) == "border-")
    {
        const std::string_view rest = property.substr(7);
        const std::size_t dash = rest.find('-');
        ComputedStyle source = from;
        BorderSide* side = SideOf(style, rest.substr(0, dash));
        const BorderSide* sourceSide = SideOf(source, rest.substr(0, dash));
        // sourceSide is null exactly when side is, so one test covers both.
        if (side == nullptr || dash == std::string_view::npos)
            return;
        // The parent's colour is copied as already worked out: if its currentcolor came to red,
        // the child's border is red even when the child's own color differs.
        const std::string_view part = rest.substr(dash + 1);
        if (part == "width")
            side->widthPx = sourceSide->widthPx;
        else if (part == "style")
            side->style = sourceSide->style;
        else if (part == "color")
            side->colour = sourceSide->colour;
    }
}

}  // namespace

// The declarations must come in rising order of precedence, since for each longhand the last
// readable one wins: "padding: 4px" followed by "padding-left: 8px" gives 8 on the left and 4
// elsewhere. The parent must already be computed; null means the root.
ComputedStyle ComputeStyle(const std::vector<const StyleDeclaration*>& declarations, const ComputedStyle* parent)
{
    std::map<std::string, std::string> values;
    Longhands longhands;
    for (const StyleDeclaration* declaration : declarations)
    {
        // Needed on each round, as a refused declaration may have left some pairs behind.
        longhands.clear();
        // A refused declaration does not touch the map, so "color: red" survives a later color
        // that cannot be read.
        if (Expand(*declaration, longhands))
        {
            for (auto& longhand : longhands)
                values[longhand.first] = std::move(longhand.second);
        }
    }

    ComputedStyle style;
    // Only these properties pass to the child by themselves. Background, width, margins, padding,
    // borders, vertical alignment, page breaks and displayNone start unset and reach it only
    // through inherit. The text decoration has to be copied before any value is applied, because
    // ApplyLonghand adds to it.
    if (parent != nullptr)
    {
        style.color = parent->color;
        style.fontFamily = parent->fontFamily;
        style.fontSizePx = parent->fontSizePx;
        style.fontWeight = parent->fontWeight;
        style.fontStyle = parent->fontStyle;
        style.textAlign = parent->textAlign;
        style.noWrap = parent->noWrap;
        style.borderCollapse = parent->borderCollapse;
        style.textDecoration = parent->textDecoration;
    }
    // The font size first, for the em of the other lengths; the colour next, for the borders'
    // currentcolor.
    const auto apply = [&](const std::string& property, const std::string& value) {
        if (Is(value, "inherit"))
            InheritLonghand(style, property, parent);
        else
            ApplyLonghand(style, property, value, parent, style.fontSizePx.value_or(kMediumFontPx));
    };
    // The map runs in alphabetical order, which would put "border-top-color" before "color" and
    // border names before "font-size".
    for (const char* first : {"font-size", "color"})
    {
        const auto found = values.find(first);
        if (found != values.end())
        {
            apply(found->first, found->second);
            // Taken out so that the loop over the remaining values does not apply it a second
            // time.
            values.erase(found);
        }
    }
    // The properties left do not depend on one another, so the order of the map will do.
    for (const auto& [property, value] : values)
        apply(property, value);
    return style;
}
