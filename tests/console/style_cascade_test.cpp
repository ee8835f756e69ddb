/*
 * Feeds style sheets to StyleCascade and checks the computed style of one element in a small tree.
 * Most tests go through TargetStyle, which parses a tree from a short notation, adds the sheet and
 * computes styles from the root down, because StyleOf needs the parent's finished style. The tests
 * run from matching and precedence through inheritance and the reading of values to recovery from
 * bad text and the page rule. The last ones build larger trees and use counters to bound the work
 * done, then try random input.
 */
#include "style/style_cascade.h"
#include "tests/console/style_tree.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Goes up to the root first and computes on the way back, so each StyleOf call gets its parent's
// style; the root gets null. The result is a reference handed on from the cascade, so the cascade
// has to outlive its use.
const ComputedStyle& StyleFromRoot(StyleCascade& cascade, const TreeElement& element)
{
    const ComputedStyle* parentStyle =
        element.parent != nullptr ? &StyleFromRoot(cascade, *element.parent) : nullptr;
    return cascade.StyleOf(element, parentStyle);
}

// The style of the tree's target under css, with inlineStyle as its style attribute.
ComputedStyle TargetStyle(const std::string& css, const std::string& tree, const std::string& inlineStyle = {})
{
    // In the tree notation braces hold children, a dot adds a class, # an id, and @ marks the
    // target: "tr{td td.num@}" is a row whose second cell is the one examined.
    StyleTree parsed = ParseStyleTree(tree);
    parsed.target->style = inlineStyle;
    StyleCascade cascade;
    cascade.AddStyleSheet(css);
    // Returned by value: the local cascade and tree are gone once this function ends, so a
    // reference would dangle.
    return StyleFromRoot(cascade, *parsed.target);
}

const StyleColour kRed{255, 0, 0};
const StyleColour kBlue{0, 0, 255};
// The CSS colour green is 0, 128, 0; the full 0, 255, 0 is called lime.
const StyleColour kGreen{0, 128, 0};

// A selector and a tree; matches tells whether a rule with that selector gives the target a
// colour.
struct MatchCase
{
    const char* name;
    const char* selector;
    const char* tree;
    bool matches;
};

TEST(StyleCascade, MatchesEachKindOfSelector)
{
    // Places count from 1 and n from 0. For -n+2 that gives places 2 and 1 and then nothing, so
    // the third cell fails; 2n-1 gives -1, 1, 3, so the third matches; n+3 starts at 3, so the
    // second fails. In the row with the missing child link, td is a child of tr, not of table,
    // though table is above it.
    const MatchCase cases[] = {
        {"type", "td", "table{tr{td@}}", true},
        {"type of another element", "th", "table{tr{td@}}", false},
        {"type ignores case", "TD", "table{tr{Td@}}", true},
        {"class", ".num", "table{tr{td.num@}}", true},
        {"class among several", ".num", "table{tr{td.a.num.b@}}", true},
        {"class is case-sensitive", ".Num", "table{tr{td.num@}}", false},
        {"class is a whole word", ".nu", "table{tr{td.num@}}", false},
        {"class of Windows-1251 letters", ".\xd1\xf3\xec\xec\xe0", "table{tr{td.\xd1\xf3\xec\xec\xe0@}}", true},
        {"class of other Windows-1251 letters", ".\xd1\xf3\xec\xec\xe0", "table{tr{td.\xf1\xf3\xec\xec\xe0@}}", false},
        {"id", "#total", "table{tr{td#total@}}", true},
        {"id is case-sensitive", "#Total", "table{tr{td#total@}}", false},
        {"universal", "*", "table{tr{td@}}", true},
        {"compound", "td.num", "table{tr{td.num@}}", true},
        {"compound needs every part", "td.num", "table{tr{th.num@}}", false},
        {"compound of two classes", ".a.b", "table{tr{td.a@}}", false},
        {"descendant", "table.data td", "table.data{tr{td@}}", true},
        {"descendant two levels up", "div td", "div{table{tr{td@}}}", true},
        {"descendant needs the ancestor's class", "table.data td", "table{tr{td@}}", false},
        {"descendant is not the element itself", "td td", "table{tr{td@}}", false},
        {"child", "tr > td", "table{tr{td@}}", true},
        {"child without blanks", "tr>td", "table{tr{td@}}", true},
        {"child is not a grandchild", "table > td", "table{tr{td@}}", false},
        {"child then descendant", "div > table td", "div{table{tr{td@}}}", true},
        {"descendant then child, the child link missing", "div table > td", "div{table{tr{td@}}}", false},
        // A descendant step that fails at the nearest ancestor must go on to farther ones.
        {"descendant looks past a near ancestor", "div.x > p span", "div.x{p{div{span@}}}", true},
        {"grouping, second of the list", "h1, td", "table{tr{td@}}", true},
        {"grouping, neither", "h1, th", "table{tr{td@}}", false},
        {"first-child", "td:first-child", "tr{td@ td}", true},
        {"first-child, second", "td:first-child", "tr{td td@}", false},
        {"last-child", "td:last-child", "tr{td td@}", true},
        {"last-child, first", "td:last-child", "tr{td@ td}", false},
        {"only child is both", "td:first-child:last-child", "tr{td@}", true},
        {"nth-child(odd), first", "td:nth-child(odd)", "tr{td@ td td}", true},
        {"nth-child(odd), second", "td:nth-child(odd)", "tr{td td@ td}", false},
        {"nth-child(even), second", "td:nth-child(even)", "tr{td td@ td}", true},
        {"nth-child(EVEN) any case", "td:NTH-CHILD(EVEN)", "tr{td td@ td}", true},
        {"nth-child(2n+1), third", "td:nth-child(2n+1)", "tr{td td td@}", true},
        {"nth-child(3n), third", "td:nth-child(3n)", "tr{td td td@}", true},
        {"nth-child(3n), second", "td:nth-child(3n)", "tr{td td@ td}", false},
        {"nth-child(-n+2), second", "td:nth-child(-n+2)", "tr{td td@ td}", true},
        {"nth-child(-n+2), third", "td:nth-child(-n+2)", "tr{td td td@}", false},
        {"nth-child(n+3), second", "td:nth-child(n+3)", "tr{td td@ td}", false},
        {"nth-child( 2n - 1 ) with blanks", "td:nth-child( 2n - 1 )", "tr{td td td@}", true},
        {"nth-child(2), second", "td:nth-child(2)", "tr{td td@ td}", true},
        {"nth-child(2), third", "td:nth-child(2)", "tr{td td td@}", false},
        {"zebra rows", "tr:nth-child(even) > td", "table{tr tr{td@}}", true},
        {"zebra rows, odd row", "tr:nth-child(even) > td", "table{tr{td@} tr}", false},
        {"element siblings only count", "p:last-child", "div{p@}", true},
    };
    for (const MatchCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        // Colour is inherited, so a selector that matches an ancestor of the target would give it
        // a colour too. A row that expects no match therefore needs a selector that fits nothing
        // on the way from the root to the target.
        const ComputedStyle style = TargetStyle(std::string(row.selector) + " { color: red }", row.tree);
        EXPECT_EQ(style.color.has_value(), row.matches);
    }
}

// A sheet, a tree and a style attribute with the colour the target should end up with; no value
// means that no colour declaration took effect. The error recovery test uses the same rows.
struct ColourCase
{
    const char* name;
    const char* css;
    const char* tree;
    const char* inlineStyle;
    std::optional<StyleColour> colour;
};

TEST(StyleCascade, OrdersBySpecificityImportanceAndSource)
{
    // Weights compare ids first, then classes and pseudo-classes, then types, with no carrying
    // over: "tr td.a" is 0,1,2 and beats the five types of "html body table tr td", 0,0,5. Only on
    // equal weight does the later rule win. Importance comes before weight, which gives this order
    // from strongest to weakest: important style attribute, important rule, style attribute, rule.
    const ColourCase cases[] = {
        {"a class beats a type, though earlier", "td.num {color:red} td {color:blue}", "tr{td.num@}", "", kRed},
        {"an id beats two classes", "#x {color:red} td.a.b {color:blue}", "tr{td.a.b#x@}", "", kRed},
        {"a class beats any number of types", "tr td.a {color:red} html body table tr td {color:blue}",
         "html{body{table{tr{td.a@}}}}", "", kRed},
        {"a pseudo-class counts as a class", "td:first-child {color:red} td.a {color:blue}", "tr{td.a@}", "",
         kBlue},
        {"the later of equal weight wins", "td {color:red} td {color:blue}", "tr{td@}", "", kBlue},
        {"a group's members keep their own weight", "td, .a {color:red} td {color:blue}", "tr{td.a@}", "", kRed},
        {"!important beats weight", "td {color:red !important} #x {color:blue}", "tr{td#x@}", "", kRed},
        {"! important with a blank and any case", "td {color:red ! IMPORTANT} #x {color:blue}", "tr{td#x@}", "",
         kRed},
        {"the style attribute beats an id", "#x {color:red}", "tr{td#x@}", "color: green", kGreen},
        {"an important rule beats the style attribute", "#x {color:red !important}", "tr{td#x@}", "color:green",
         kRed},
        {"an important style attribute beats an important rule", "#x {color:red !important}", "tr{td#x@}",
         "color:green !important", kGreen},
        // A value that cannot be read must not hide the one before it.
        {"a bad later value leaves the earlier one", "td {color:red} td {color:nonsense}", "tr{td@}", "", kRed},
        {"a bad style attribute value leaves the rule's", "td {color:red}", "tr{td@}", "color:#12", kRed},
        {"the last of one block wins", "td {color:red; color:blue}", "tr{td@}", "", kBlue},
    };
    for (const ColourCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TargetStyle(row.css, row.tree, row.inlineStyle).color, row.colour);
    }
}

TEST(StyleCascade, KeepsTheOrderOfSeveralStyleElements)
{
    StyleTree tree = ParseStyleTree("body{p@}");
    StyleCascade cascade;
    // Both p rules weigh the same, so their order decides, and it has to run on from one sheet to
    // the next. If every sheet counted its rules from zero, both p rules would hold the same place
    // and the winner would be left open.
    cascade.AddStyleSheet("p { color: red } div { color: green }");
    cascade.AddStyleSheet("p { color: blue }");
    EXPECT_EQ(StyleFromRoot(cascade, *tree.target).color, kBlue);
}

TEST(StyleCascade, InheritsWhatCssInherits)
{
    // Everything but the line-through is set on the table, two levels above the cell, with a row
    // in between that has no rule of its own. What the cell shows must have been handed down
    // twice.
    const ComputedStyle style = TargetStyle(
        "table { color: red; background-color: blue; font-family: 'Times New Roman', serif; font-weight: bold;"
        " font-style: italic; text-align: right; white-space: nowrap; border-collapse: collapse;"
        " text-decoration: underline; width: 50%; padding: 2px; border: 1px solid black;"
        " vertical-align: top; page-break-before: always; display: none; margin-top: 3px }"
        "td { text-decoration: line-through }",
        "table{tr{td@}}");
    EXPECT_EQ(style.color, kRed);
    // Stops the test before an empty optional is dereferenced.
    ASSERT_TRUE(style.fontFamily.has_value());
    EXPECT_EQ(*style.fontFamily, (std::vector<std::string>{"Times New Roman", "serif"}));
    EXPECT_EQ(style.fontWeight, 700);
    EXPECT_EQ(style.fontStyle, FontStyle::Italic);
    EXPECT_EQ(style.textAlign, TextAlign::Right);
    EXPECT_EQ(style.noWrap, true);
    EXPECT_EQ(style.borderCollapse, true);
    ASSERT_TRUE(style.textDecoration.has_value());
    // Decorations add up instead of replacing each other: the table's underline and the cell's own
    // line-through both hold for the cell.
    EXPECT_TRUE(style.textDecoration->underline);
    EXPECT_TRUE(style.textDecoration->lineThrough);
    // From here on come properties that stay with the table. They must be unset in the cell, not
    // zero or false, so that a reader can tell "not given" from a given value.
    EXPECT_FALSE(style.backgroundColor.has_value());
    EXPECT_FALSE(style.width.has_value());
    EXPECT_FALSE(style.paddingTop.has_value());
    EXPECT_FALSE(style.borderTop.widthPx.has_value());
    EXPECT_FALSE(style.verticalAlign.has_value());
    EXPECT_FALSE(style.pageBreakBefore.has_value());
    EXPECT_FALSE(style.displayNone.has_value());
    EXPECT_FALSE(style.marginTop.has_value());
}

TEST(StyleCascade, TakesTheParentsValueForInherit)
{
    // Two p rules of equal weight: the later "color: inherit" replaces the red of the first and
    // brings in the div's green. The other properties are not inherited by themselves, so their
    // values can reach p only through the keyword.
    const ComputedStyle style = TargetStyle(
        "div { background-color: blue; width: 40%; border-top: 2px dashed red; padding-left: 3px; color: green }"
        "p { color: red; background-color: inherit; width: inherit; border-top: inherit; padding: inherit }"
        "p { color: inherit }",
        "div{p@}");
    EXPECT_EQ(style.backgroundColor, kBlue);
    // The percentage is taken over as written, 40%, and not as a computed width.
    EXPECT_EQ(style.width, (StyleLength{40, true}));
    EXPECT_EQ(style.borderTop.widthPx, 2);
    EXPECT_EQ(style.borderTop.style, BorderStyle::Dashed);
    EXPECT_EQ(style.borderTop.colour, kRed);
    // "padding: inherit" works side by side: the div sets only the left one, so left becomes 3px
    // and top stays unset.
    EXPECT_EQ(style.paddingLeft, (StyleLength{3, false}));
    EXPECT_FALSE(style.paddingTop.has_value());
    EXPECT_EQ(style.color, kGreen);
    // The root has no parent to take a value from; inherit then leaves the colour unset.
    EXPECT_FALSE(TargetStyle("p { color: inherit }", "p@").color.has_value());
}

// A sheet and the font size in pixels that it should give the target p inside a div.
struct NumberCase
{
    const char* name;
    const char* css;
    double expected;
};

TEST(StyleCascade, ResolvesFontSizes)
{
    // A point is 96/72 of a pixel, so 9pt is 12px. With a parent of 20px, 1.5em is 30 and 50% is
    // 10. Where no ancestor sets a size, em counts from medium, 16px, so 2em is 32. The step for
    // larger and smaller is 1.2: 10 becomes 12 and 12 becomes 10. In the dropped rows the 11px in
    // front must survive.
    const NumberCase cases[] = {
        {"pixels", "p { font-size: 20px }", 20},
        {"points", "p { font-size: 9pt }", 12},
        {"em of the parent's size", "div { font-size: 20px } p { font-size: 1.5em }", 30},
        {"percent of the parent's size", "div { font-size: 20px } p { font-size: 50% }", 10},
        {"em of medium at the top", "p { font-size: 2em }", 32},
        {"keyword", "p { font-size: x-large }", 24},
        {"keyword any case", "p { font-size: XX-Small }", 9},
        {"larger", "div { font-size: 10px } p { font-size: larger }", 12},
        {"smaller", "div { font-size: 12px } p { font-size: smaller }", 10},
        {"inherited", "div { font-size: 14px }", 14},
        {"a negative size is dropped", "p { font-size: 11px } p { font-size: -3px }", 11},
        {"a size without a unit is dropped", "p { font-size: 11px } p { font-size: 12 }", 11},
    };
    for (const NumberCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        const ComputedStyle style = TargetStyle(row.css, "div{p@}");
        ASSERT_TRUE(style.fontSizePx.has_value());
        // Sizes come from multiplying and dividing doubles, so a tiny rounding error is allowed.
        EXPECT_NEAR(*style.fontSizePx, row.expected, 1e-9);
    }
}

TEST(StyleCascade, MapsFontSizesOntoWxHtmlSizes)
{
    // wxHTML knows only the sizes 1 to 7, so pixels fall into bands: 11 is still size 1 and 12 is
    // size 2; 16, the normal text size, is 3 and 17 already 4. The ends are clamped: 1px gives 1
    // and 500px gives 7.
    const std::pair<double, int> cases[] = {{1, 1},  {10, 1}, {11, 1}, {12, 2}, {13, 2}, {16, 3}, {17, 4},
                                            {18, 4}, {24, 5}, {32, 6}, {40, 7}, {48, 7}, {500, 7}};
    for (const auto& [px, size] : cases)
    {
        SCOPED_TRACE(px);
        EXPECT_EQ(WxHtmlFontSize(px), size);
    }
}

// A sheet and the width it should give a cell; the second part of the expected length tells a
// percentage from pixels.
struct LengthCase
{
    const char* name;
    const char* css;
    StyleLength expected;
};

TEST(StyleCascade, ResolvesLengths)
{
    // Absolute units meet at 96 pixels to the inch: 25.4mm, 2.54cm and 72pt are each 96, and .5in
    // is 48. An em here counts from the cell's own font size, 3 * 10px = 30, so the font size has
    // to be known before the other lengths. A percentage stays one. The rows with a bad value put
    // 7px before it to show that the bad one is ignored and does not reset the width.
    const LengthCase cases[] = {
        {"pixels", "td { width: 120px }", {120, false}},
        {"percent", "td { width: 25% }", {25, true}},
        {"millimetres", "td { width: 25.4mm }", {96, false}},
        {"centimetres", "td { width: 2.54cm }", {96, false}},
        {"inches", "td { width: .5in }", {48, false}},
        {"points", "td { width: 72pt }", {96, false}},
        {"em of the element's own font size", "td { font-size: 10px; width: 3em }", {30, false}},
        {"zero without a unit", "td { width: 0 }", {0, false}},
        {"unit in capitals", "td { width: 10PX }", {10, false}},
        {"a number without a unit is dropped", "td { width: 7px; width: 12 }", {7, false}},
        {"a negative width is dropped", "td { width: 7px; width: -1px }", {7, false}},
        {"an unknown unit is dropped", "td { width: 7px; width: 3furlongs }", {7, false}},
    };
    for (const LengthCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        const ComputedStyle style = TargetStyle(row.css, "tr{td@}");
        ASSERT_TRUE(style.width.has_value());
        EXPECT_NEAR(style.width->value, row.expected.value, 1e-9);
        EXPECT_EQ(style.width->percent, row.expected.percent);
    }
}

TEST(StyleCascade, ReadsColours)
{
    // Three-digit colours double each digit, so #abc is aa, bb, cc. Numbers in rgb() are clamped,
    // 300 to 255 and -5 to 0, and 50% is 127.5, rounded to 128. One triple may not mix percentages
    // and numbers. Transparent is a value of its own, marked by the fourth field, and differs both
    // from black and from a colour that could not be read.
    const struct
    {
        const char* value;
        std::optional<StyleColour> expected;
    } cases[] = {
        {"red", kRed},
        {"Navy", StyleColour{0, 0, 128}},
        {"fuchsia", StyleColour{255, 0, 255}},
        {"orange", StyleColour{255, 165, 0}},
        {"lightgrey", StyleColour{211, 211, 211}},
        {"#abc", StyleColour{0xaa, 0xbb, 0xcc}},
        {"#A0b1C2", StyleColour{0xa0, 0xb1, 0xc2}},
        {"rgb(1, 2, 3)", StyleColour{1, 2, 3}},
        {"RGB( 300 ,-5, 3 )", StyleColour{255, 0, 3}},
        {"rgb(100%, 0%, 50%)", StyleColour{255, 0, 128}},
        {"transparent", StyleColour{0, 0, 0, true}},
        {"#ab", std::nullopt},
        {"#abcd", std::nullopt},
        {"#ggg", std::nullopt},
        {"rgb(1, 2)", std::nullopt},
        {"rgb(1, 2, 3, 4)", std::nullopt},
        {"rgb(10%, 2, 3)", std::nullopt},
        {"rgb(1.5, 2, 3)", std::nullopt},
        {"reddish", std::nullopt},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.value);
        // The background is used because it is not inherited: whatever the cell shows comes from
        // its own rule.
        EXPECT_EQ(TargetStyle(std::string("td { background-color: ") + row.value + " }", "tr{td@}").backgroundColor,
                  row.expected);
    }
}

TEST(StyleCascade, ReadsKeywordProperties)
{
    const ComputedStyle style = TargetStyle(
        "td { font-weight: 300; font-style: oblique; text-align: justify; vertical-align: middle;"
        " white-space: normal; border-collapse: separate; display: block; page-break-after: always;"
        " page-break-before: auto; page-break-inside: avoid; text-decoration: underline line-through }",
        "tr{td@}");
    EXPECT_EQ(style.fontWeight, 300);
    EXPECT_EQ(style.fontStyle, FontStyle::Oblique);
    EXPECT_EQ(style.textAlign, TextAlign::Justify);
    EXPECT_EQ(style.verticalAlign, VerticalAlign::Middle);
    // "normal" gives false, not an unset value; only so can a cell cancel a nowrap handed down
    // from its table. The same holds for the other switches with a false value here.
    EXPECT_EQ(style.noWrap, false);
    EXPECT_EQ(style.borderCollapse, false);
    EXPECT_EQ(style.displayNone, false);
    EXPECT_EQ(style.pageBreakAfter, true);
    EXPECT_EQ(style.pageBreakBefore, false);
    EXPECT_EQ(style.pageBreakInsideAvoid, true);
    ASSERT_TRUE(style.textDecoration.has_value());
    EXPECT_TRUE(style.textDecoration->underline && style.textDecoration->lineThrough);

    // Font names keep their bytes: a Windows-1251 name with its blanks in quotes; the words of a
    // name without quotes one blank apart.
    const ComputedStyle fonts =
        TargetStyle("td { font-family: \"\xc0\xf0\xe8\xe0\xeb  \xcd\xee\xe2\xfb\xe9\", Liberation  Sans , serif }",
                    "tr{td@}");
    ASSERT_TRUE(fonts.fontFamily.has_value());
    EXPECT_EQ(*fonts.fontFamily,
              (std::vector<std::string>{"\xc0\xf0\xe8\xe0\xeb  \xcd\xee\xe2\xfb\xe9", "Liberation Sans", "serif"}));
    // One bad name spoils the whole list, be it an empty one between two commas or a word after a
    // closing quote, and the fonts stay unset.
    EXPECT_FALSE(TargetStyle("td { font-family: Arial,, serif }", "tr{td@}").fontFamily.has_value());
    EXPECT_FALSE(TargetStyle("td { font-family: \"Arial\" Black }", "tr{td@}").fontFamily.has_value());

    EXPECT_EQ(TargetStyle("td { display: none }", "tr{td@}").displayNone, true);
    // An unknown display value must not bring a hidden cell back, while a known one such as
    // Table-Cell does, in any case of letters.
    EXPECT_EQ(TargetStyle("td { display: none; display: sideways }", "tr{td@}").displayNone, true);
    EXPECT_EQ(TargetStyle("td { display: none; display: Table-Cell }", "tr{td@}").displayNone, false);
    // 950 is not accepted as a weight, so bold, 700, stays. In the next check bolder counts from
    // the row's 700 and gives 900.
    EXPECT_EQ(TargetStyle("td { font-weight: bold } td { font-weight: 950 }", "tr{td@}").fontWeight, 700);
    EXPECT_EQ(TargetStyle("tr { font-weight: bold } td { font-weight: bolder }", "tr{td@}").fontWeight, 900);
    EXPECT_EQ(TargetStyle("td { text-align: left; text-align: middle }", "tr{td@}").textAlign, TextAlign::Left);
}

TEST(StyleCascade, SplitsShorthands)
{
    const ComputedStyle all = TargetStyle("td { border: 2px dotted #00f }", "tr{td@}");
    // One shorthand has to fill all four sides alike.
    for (const BorderSide* side : {&all.borderTop, &all.borderRight, &all.borderBottom, &all.borderLeft})
    {
        EXPECT_EQ(side->widthPx, 2);
        EXPECT_EQ(side->style, BorderStyle::Dotted);
        EXPECT_EQ(side->colour, kBlue);
    }

    // The parts left out of a border shorthand go back to their initial values; the colour
    // becomes the text's.
    const ComputedStyle top =
        TargetStyle("td { color: red; border-bottom: 4px solid blue; border-top: solid thick }", "tr{td@}");
    // The width words stand for pixels: thin 1, medium 3, thick 5. "solid thick" also shows that
    // the parts of a border may come in any order.
    EXPECT_EQ(top.borderTop.widthPx, 5);
    EXPECT_EQ(top.borderTop.style, BorderStyle::Solid);
    EXPECT_EQ(top.borderTop.colour, kRed);
    EXPECT_EQ(top.borderBottom.widthPx, 4);
    // Only the top and bottom have rules, so the left side must stay unset.
    EXPECT_FALSE(top.borderLeft.style.has_value());
    // A border given by its style alone gets the medium width, 3.
    EXPECT_EQ(TargetStyle("td { border: dashed }", "tr{td@}").borderLeft.widthPx, 3);

    const ComputedStyle parts = TargetStyle(
        "td { border-width: 1px 2px; border-style: none solid dashed; border-color: red green blue black;"
        " border-left-width: thin }",
        "tr{td@}");
    // Lists of values run top, right, bottom, left. The width "1px 2px" gives 1 to top and bottom
    // and 2 to right and left, but the later border-left-width makes the left one thin, 1. With
    // three styles the left takes the right's, solid; with four colours the left takes the last,
    // black.
    EXPECT_EQ(parts.borderTop.widthPx, 1);
    EXPECT_EQ(parts.borderRight.widthPx, 2);
    EXPECT_EQ(parts.borderBottom.widthPx, 1);
    EXPECT_EQ(parts.borderLeft.widthPx, 1);
    EXPECT_EQ(parts.borderTop.style, BorderStyle::None);
    EXPECT_EQ(parts.borderRight.style, BorderStyle::Solid);
    EXPECT_EQ(parts.borderBottom.style, BorderStyle::Dashed);
    EXPECT_EQ(parts.borderLeft.style, BorderStyle::Solid);
    EXPECT_EQ(parts.borderLeft.colour, (StyleColour{0, 0, 0}));

    // A missing right takes the top's value, a missing bottom the top's and a missing left the
    // right's. So "1px 2px 3px" gives the left 2.
    const struct
    {
        const char* value;
        double top, right, bottom, left;
    } paddings[] = {{"1px", 1, 1, 1, 1}, {"1px 2px", 1, 2, 1, 2}, {"1px 2px 3px", 1, 2, 3, 2},
                    {"1px 2px 3px 4px", 1, 2, 3, 4}};
    for (const auto& row : paddings)
    {
        SCOPED_TRACE(row.value);
        const ComputedStyle style = TargetStyle(std::string("td { padding: ") + row.value + " }", "tr{td@}");
        EXPECT_EQ(style.paddingTop, (StyleLength{row.top, false}));
        EXPECT_EQ(style.paddingRight, (StyleLength{row.right, false}));
        EXPECT_EQ(style.paddingBottom, (StyleLength{row.bottom, false}));
        EXPECT_EQ(style.paddingLeft, (StyleLength{row.left, false}));
        const ComputedStyle margins = TargetStyle(std::string("p { margin: ") + row.value + " }", "p@");
        EXPECT_EQ(margins.marginTop, (StyleLength{row.top, false}));
        EXPECT_EQ(margins.marginBottom, (StyleLength{row.bottom, false}));
    }

    // A shorthand with one bad part is dropped whole.
    const ComputedStyle bad = TargetStyle(
        "td { padding: 1px; padding: 2px -1px; border: 1px solid red; border: 2px solid bogus;"
        " margin: 5px; margin: 1px 2px 3px 4px 5px; padding: 3px inherit }",
        "tr{td@}");
    // Every bad line follows a good one for the same property, and the good one has to remain
    // whole. If "2px -1px" were taken in part, the top padding would change while the right kept
    // its 1px. "3px inherit" is bad because inherit may only stand alone.
    EXPECT_EQ(bad.paddingRight, (StyleLength{1, false}));
    EXPECT_EQ(bad.borderTop.widthPx, 1);
    EXPECT_EQ(bad.borderTop.colour, kRed);
    EXPECT_EQ(bad.marginTop, (StyleLength{5, false}));
    // A margin of auto counts as zero for the top.
    EXPECT_EQ(TargetStyle("p { margin: auto 0 }", "p@").marginTop, (StyleLength{0, false}));
}

TEST(StyleCascade, RecoversFromErrorsAsCssDoes)
{
    // Errors are skipped in units. A bad declaration ends at the next semicolon outside nested
    // braces: in "color: blue { x: y; z } ; color: red" the inner semicolon and brace end nothing,
    // so red is read. One bad selector drops its whole group, even where td stands beside it. An
    // at-rule is skipped up to the brace that closes its own block, so the nested row leaves no
    // colour. The end of the text closes whatever is still open. A string ends at a line break,
    // which lets the next semicolon count again.
    const ColourCase cases[] = {
        {"a declaration without a colon", "td { colour; color: red }", "tr{td@}", "", kRed},
        {"a declaration without a value", "td { color: ; color: red }", "tr{td@}", "", kRed},
        {"a declaration with a space for a colon", "td { color red; background: x } td { color: blue }",
         "tr{td@}", "", kBlue},
        {"a bad declaration before a good one", "td { color red; color: blue }", "tr{td@}", "", kBlue},
        {"a bad !", "td { color: red ! always }", "tr{td@}", "", std::nullopt},
        {"a block inside a declaration", "td { color: blue { x: y; z } ; color: red }", "tr{td@}", "", kRed},
        {"an unknown at-rule with a block", "@media print { td { color: blue } } td { color: red }", "tr{td@}",
         "", kRed},
        {"an unknown at-rule ended by a semicolon", "@import url(\"x.css\"); td { color: red }", "tr{td@}", "",
         kRed},
        {"an at-rule with nested blocks", "@media print { td { color: blue } p { } } td { }", "tr{td@}", "",
         std::nullopt},
        {"an unsupported selector drops its rule", "td[align] { color: blue } td { color: red }", "tr{td@}", "",
         kRed},
        {"an unsupported selector drops its whole group", "a:hover, td { color: blue }", "tr{td@}", "",
         std::nullopt},
        {"a sibling combinator drops the rule", "tr + tr td, td { color: blue }", "table{tr tr{td@}}", "",
         std::nullopt},
        {"a pseudo-element drops the rule", "td::before { color: blue }", "tr{td@}", "", std::nullopt},
        {"an empty selector drops the rule", ", td { color: blue }", "tr{td@}", "", std::nullopt},
        {"a bad nth-child drops the rule", "td:nth-child(2x+1) { color: blue } td { color: red }", "tr{td@}", "",
         kRed},
        {"the rule after a dropped one", "td[align] { color: blue } td { color: red }", "tr{td@}", "", kRed},
        {"an unterminated block at the end", "p { } td { color: red", "tr{td@}", "", kRed},
        {"an unterminated declaration at the end", "td { color: red; background-color", "tr{td@}", "", kRed},
        {"an unterminated comment at the end", "td { color: red } /* td { color: blue }", "tr{td@}", "", kRed},
        {"an unterminated comment inside a block", "td { color: red; /* color: blue }", "tr{td@}", "", kRed},
        {"a comment in a value", "td { color: /* not blue */ red }", "tr{td@}", "", kRed},
        {"a comment in a selector", "td/**/.a { color: red }", "tr{td.a@}", "", kRed},
        {"a comment between two words of a value", "td { color: red; color: rgb(0,0,255)/**/blue }", "tr{td@}",
         "", kRed},
        {"a comment marker inside a string", "td { font-family: \"/*\"; color: red }", "tr{td@}", "", kRed},
        {"a selector left without a block", "td { color: red } p", "tr{td@}", "", kRed},
        {"an extra closing brace", "td { color: red } } td { background-color: blue }", "tr{td@}", "", kRed},
        {"the markers around an old style sheet", "<!-- td { color: red } -->", "tr{td@}", "", kRed},
        {"a string cut off by a line end", "td { font-family: \"Arial\n; color: red }", "tr{td@}", "", kRed},
        {"semicolons in the style attribute", "", "tr{td@}", " ; ;color:red;;", kRed},
    };
    for (const ColourCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TargetStyle(row.css, row.tree, row.inlineStyle).color, row.colour);
    }
}

TEST(StyleCascade, ReadsThePageRule)
{
    // A page rule and what should be known after it, margins in millimetres. An empty field means
    // that no readable declaration set it, so it is kept apart from a margin of 0.
    const struct
    {
        const char* name;
        const char* css;
        std::optional<PagePaper> paper;
        std::optional<bool> landscape;
        std::optional<PageRuleMargins> margins;
    } cases[] = {
        {"paper, orientation and one margin", "@page { size: A4 landscape; margin: 15mm }", PagePaper::A4, true,
         PageRuleMargins{15, 15, 15, 15}},
        {"orientation first, any case", "@PAGE { SIZE: portrait LETTER }", PagePaper::Letter, false, std::nullopt},
        {"orientation alone", "@page { size: landscape }", std::nullopt, true, std::nullopt},
        {"each paper name", "@page { size: a3 } @page { size: b5 }", PagePaper::B5, std::nullopt, std::nullopt},
        {"legal, a5", "@page { size: a5 } @page { size: legal }", PagePaper::Legal, std::nullopt, std::nullopt},
        {"two margins in cm", "@page { margin: 1cm 2cm }", std::nullopt, std::nullopt,
         PageRuleMargins{10, 20, 10, 20}},
        {"four margins of every unit", "@page { margin: 1in 72pt 96px 0 }", std::nullopt, std::nullopt,
         PageRuleMargins{25.4, 25.4, 25.4, 0}},
        {"an unknown paper is ignored", "@page { size: A4 } @page { size: A6 }", PagePaper::A4, std::nullopt,
         std::nullopt},
        {"two papers are ignored", "@page { size: A4 A5 }", std::nullopt, std::nullopt, std::nullopt},
        {"a margin in percent is ignored", "@page { margin: 10% }", std::nullopt, std::nullopt, std::nullopt},
        {"five margins are ignored", "@page { margin: 1mm 1mm 1mm 1mm 1mm }", std::nullopt, std::nullopt,
         std::nullopt},
        {"a page selector is not read", "@page :first { size: A3 }", std::nullopt, std::nullopt, std::nullopt},
        {"inside a skipped at-rule", "@media print { @page { size: A3 } }", std::nullopt, std::nullopt,
         std::nullopt},
        {"left open at the end", "td { } @page { size: A5; margin: 3mm", PagePaper::A5, std::nullopt,
         PageRuleMargins{3, 3, 3, 3}},
    };
    // Several @page rules add up field by field: a later readable size replaces the earlier one,
    // B5 after A3, and an unreadable one, A6, leaves A4 in place. An inch, 72pt and 96px are each
    // 25.4 mm.
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        StyleCascade cascade;
        cascade.AddStyleSheet(row.css);
        const PageRule& page = cascade.Page();
        EXPECT_EQ(page.paper, row.paper);
        EXPECT_EQ(page.landscape, row.landscape);
        // Stops the row if just one side has margins, since the block below reads both.
        ASSERT_EQ(page.margins.has_value(), row.margins.has_value());
        if (row.margins)
        {
            EXPECT_NEAR(page.margins->top, row.margins->top, 1e-9);
            EXPECT_NEAR(page.margins->right, row.margins->right, 1e-9);
            EXPECT_NEAR(page.margins->bottom, row.margins->bottom, 1e-9);
            EXPECT_NEAR(page.margins->left, row.margins->left, 1e-9);
        }
    }
}

// A table as our blocks write it: rows of a plain cell, a number cell and a plain cell.
struct WrittenTable
{
    TreeElement body;
    // Points to an element inside body's tree, so it is good only as long as this object's body
    // is.
    TreeElement* table = nullptr;
    explicit WrittenTable(std::size_t rows)
    {
        body.name = "body";
        table = &body.Add("table", "data");
        // Three cells in each row let the test below find the cells of a row at row * 3 in one
        // flat list.
        for (std::size_t i = 0; i < rows; ++i)
        {
            TreeElement& row = table->Add("tr");
            row.Add("td");
            row.Add("td", "num");
            row.Add("td");
        }
    }
};

TEST(StyleCascade, ComputesEachDistinctStyleOfALongTableOnce)
{
    // 10,000 rows make 30,000 cells, far more than the number of styles the sheet can tell apart.
    // The tests must hold for both sides of the cache: few computations, and still the right style
    // for each row.
    WrittenTable written(10000);
    StyleCascade cascade;
    cascade.AddStyleSheet("table.data tr:nth-child(even) td { background-color: #eee }"
                          " table.data tr:first-child td { font-weight: bold }"
                          " td.num { text-align: right } td:last-child { color: blue }"
                          " tr:nth-child(3n+1) > td:first-child { color: red }");
    const ComputedStyle& bodyStyle = cascade.StyleOf(written.body, nullptr);
    const ComputedStyle& tableStyle = cascade.StyleOf(*written.table, &bodyStyle);
    // These pointers are read after the loop, and bodyStyle and tableStyle are used throughout it,
    // so a style returned by StyleOf has to stay at its address while others are computed.
    std::vector<const ComputedStyle*> cells;
    for (const auto& row : written.table->children)
    {
        const ComputedStyle& rowStyle = cascade.StyleOf(*row, &tableStyle);
        for (const auto& cell : row->children)
            cells.push_back(&cascade.StyleOf(*cell, &rowStyle));
    }
    // The body and the table; rows told apart by first, even and 3n+1 (places 1, 2, 3, 4 and 7
    // give five kinds) and the last row, since :last-child is in the sheet; three cells of each
    // kind of row.
    EXPECT_LE(cascade.Computations(), 2u + 6u + 6u * 3u);

    // Rows are counted from 0 here and from 1 in the sheet: an odd row is an even place, and row %
    // 3 == 0 is a place of the form 3n+1. Row 9999 is place 10,000, which is even, of the form
    // 3n+1 and last, all at once.
    for (const std::size_t row : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 9998u, 9999u})
    {
        SCOPED_TRACE(row);
        const ComputedStyle& first = *cells[row * 3];
        const ComputedStyle& number = *cells[row * 3 + 1];
        const ComputedStyle& last = *cells[row * 3 + 2];
        const std::optional<StyleColour> zebra =
            row % 2 == 1 ? std::optional<StyleColour>(StyleColour{0xee, 0xee, 0xee}) : std::nullopt;
        EXPECT_EQ(first.backgroundColor, zebra);
        EXPECT_EQ(number.backgroundColor, zebra);
        EXPECT_EQ(first.fontWeight.has_value(), row == 0);
        EXPECT_EQ(first.color, row % 3 == 0 ? std::optional<StyleColour>(kRed) : std::nullopt);
        EXPECT_EQ(number.textAlign, TextAlign::Right);
        EXPECT_FALSE(first.textAlign.has_value());
        EXPECT_EQ(last.color, kBlue);
        EXPECT_FALSE(number.color.has_value());
    }
}

TEST(StyleCascade, KeysTheCacheByWhatTheRulesCanTell)
{
    // Ancestors that differ two levels up must not share their cells' style.
    TreeElement body;
    body.name = "body";
    TreeElement& plain = body.Add("table");
    TreeElement& data = body.Add("table", "data");
    // The first cells of both tables are alike in name, place and style attribute; only the class
    // of the table two levels up tells them apart. The cells added below share that table and
    // differ in their own style attribute or id.
    for (TreeElement* table : {&plain, &data})
        table->Add("tr").Add("td").style = "padding: 1px";
    TreeElement& styled = data.Add("tr").Add("td");
    styled.style = "padding: 2px";
    TreeElement& idCell = data.Add("tr").Add("td");
    idCell.id = "total";
    StyleCascade cascade;
    cascade.AddStyleSheet("table.data td { color: red } #total { color: blue }");
    const ComputedStyle& bodyStyle = cascade.StyleOf(body, nullptr);
    // Computes table, row and cell in that order for a cell exactly two levels below a table, as
    // each step needs the style of the one above.
    const auto cellStyle = [&](TreeElement& cell) -> const ComputedStyle& {
        const ComputedStyle& tableStyle = cascade.StyleOf(*cell.parent->parent, &bodyStyle);
        return cascade.StyleOf(cell, &cascade.StyleOf(*cell.parent, &tableStyle));
    };
    // The plain table goes first on purpose: its uncoloured style is then in the cache, and a key
    // that left out the table's class would hand it to the red cell checked next.
    EXPECT_FALSE(cellStyle(*plain.children[0]->children[0]).color.has_value());
    EXPECT_EQ(cellStyle(*data.children[0]->children[0]).color, kRed);
    EXPECT_EQ(cellStyle(*data.children[0]->children[0]).paddingTop, (StyleLength{1, false}));
    EXPECT_EQ(cellStyle(styled).paddingTop, (StyleLength{2, false}));
    EXPECT_EQ(cellStyle(idCell).color, kBlue);

    // Classes and ids that no selector names do not split the cache.
    TreeElement row;
    row.name = "tr";
    for (int i = 0; i < 100; ++i)
        row.Add("td", "c" + std::to_string(i)).id = "cell" + std::to_string(i);
    StyleCascade plainCascade;
    plainCascade.AddStyleSheet("td { color: red }");
    const ComputedStyle& rowStyle = plainCascade.StyleOf(row, nullptr);
    for (const auto& cell : row.children)
        EXPECT_EQ(plainCascade.StyleOf(*cell, &rowStyle).color, kRed);
    // One computation for the row and one shared by its hundred cells. The sheet names no class,
    // id or place, so none of these may take part in the key.
    EXPECT_EQ(plainCascade.Computations(), 2u);
}

TEST(StyleCascade, TestsOnlyTheRulesThatCouldMatch)
{
    std::string css;
    // Adds 600 rules for classes, ids and types, of which only .c7 fits the target. They show
    // whether rules are looked up by the element's own names or tried one after another.
    for (int i = 0; i < 200; ++i)
        css += ".c" + std::to_string(i) + " { color: red } #i" + std::to_string(i) + " { color: red } p" +
               std::to_string(i) + " { color: red } ";
    css += "td { color: blue } td.c7 { color: green } * { font-style: italic }";
    StyleTree tree = ParseStyleTree("tr{td.c7@}");
    StyleCascade cascade;
    cascade.AddStyleSheet(css);
    const ComputedStyle& rowStyle = cascade.StyleOf(*tree.root, nullptr);
    // The row is styled first and the count taken after it, so that the difference holds the
    // cell's tests alone.
    const std::size_t testsBefore = cascade.SelectorTests();
    const ComputedStyle& style = cascade.StyleOf(*tree.target, &rowStyle);
    // Green comes from td.c7, whose weight of one class and one type beats the red of .c7 and the
    // blue of td.
    EXPECT_EQ(style.color, kGreen);
    EXPECT_EQ(style.fontStyle, FontStyle::Italic);
    // The universal rule, td, .c7 and td.c7 (indexed under its class).
    EXPECT_EQ(cascade.SelectorTests() - testsBefore, 4u);
}

TEST(StyleCascade, MatchesDescendantsWithoutTryingEveryLineOfAncestors)
{
    TreeElement root;
    root.name = "div";
    TreeElement* deepest = &root;
    // Thirty divs under the root make 31, and the cell makes 32 elements on one line. Matching
    // climbs the parent links of the tree, so the cell can be styled below with a null parent
    // style and still have its ancestors seen.
    for (int i = 0; i < 30; ++i)
        deepest = &deepest->Add("div");
    const TreeElement& cell = deepest->Add("td");
    StyleCascade cascade;
    // No p above the cell: the first rule fails, after every ancestor was tried for each star.
    cascade.AddStyleSheet("p * * * * * * * td { color: red } div > div * td { color: blue }");
    // The counter is shared by all elements, so it is reset after the tree is built and the sheet
    // is added.
    TreeElement::parentReads = 0;
    EXPECT_EQ(cascade.StyleOf(cell, nullptr).color, kBlue);
    // Nine compounds at 32 places, each climbing at most 32 levels: under 10,000; trying every
    // choice of seven ancestors of 31 took millions.
    EXPECT_LT(TreeElement::parentReads, 10000u);

    // 65 divs and the td make a selector of 66 compounds. Its group also names a plain td, which
    // would colour the target if only the long member were dropped.
    std::string longSelector;
    for (int i = 0; i < 65; ++i)
        longSelector += "div ";
    // A selector beyond the bound drops its rule, as an unsupported one does.
    EXPECT_FALSE(TargetStyle(longSelector + "td, td { color: red }", "div{td@}").color.has_value());
    // The counterpart: "div div td" does not match this tree either, but it is short enough to be
    // read, so the plain td in its group still counts.
    EXPECT_EQ(TargetStyle("div div td, td { color: red }", "div{td@}").color, kRed);
}

TEST(StyleCascade, SurvivesRandomBytes)
{
    // The fixed seed gives the same 400 texts in every run, so a round number from a failure can
    // be repeated.
    std::mt19937 random(20261221);
    // Pieces of real syntax, mixed about half and half with single random bytes, take the parser
    // into blocks, strings, comments and functions that bytes alone would seldom open.
    const std::string pieces[] = {"{", "}", ";", ":", "(", ")", "[", "]", "\"", "'", "/*", "*/", "@page", "@media",
                                  "!important", "td", ".a", "#b", ">", ",", " ", "\n", ":nth-child(", "n+",
                                  "color", "border", "rgb(", "%", "px", "em", "\\", "<!--", "-->", "inherit"};
    StyleTree tree = ParseStyleTree("div{table.a{tr{td td#b@ td}}}");
    for (int round = 0; round < 400; ++round)
    {
        std::string text;
        const int length = static_cast<int>(random() % 200);
        for (int i = 0; i < length; ++i)
        {
            // The random bytes include zero, which std::string keeps like any other, so a text can
            // go on after it.
            if (random() % 2 == 0)
                text += static_cast<char>(random() % 256);
            else
                text += pieces[random() % std::size(pieces)];
        }
        SCOPED_TRACE(round);
        StyleCascade cascade;
        cascade.AddStyleSheet(text);
        // Each text is read three ways: as a sheet, as the target's style attribute and straight
        // by ParseDeclarations. The tree is shared by the rounds, the cascade is new in each.
        // Beyond getting through, the one demand is that a font size is not negative; an unset one
        // counts as 0.
        tree.target->style = text;
        const ComputedStyle& style = StyleFromRoot(cascade, *tree.target);
        EXPECT_GE(style.fontSizePx.value_or(0), 0);
        (void)ParseDeclarations(text);
    }
}

}  // namespace
