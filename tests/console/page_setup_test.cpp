/*
 * Checks how a report's paper, orientation and margins come out of settings texts and a style
 * sheet's @page rule. PageSetupFromSettings turns the texts into a ReportPageSetup, WithPageRule
 * fills in from @page what the keys left open, and UsableMargins then settles the margins for the
 * paper's real size. That order matters: whether margins leave room can be told only once paper
 * and orientation are decided. Margin fallbacks are checked through the entries in error.log as
 * well as through the values.
 */
#include "print/page_setup.h"

#include "style/style_sheet.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// Margins are left out and are compared by the tests that are about them. A new member has to be
// added here to be checked.
auto Fields(const ReportPageSetup& setup)
{
    return std::make_tuple(setup.paper, setup.landscape, setup.fitToWidth, setup.repeatCaptions);
}

TEST(PageSetup, ReadsTheFourKeysAndKeepsTheDefaultsForTheRest)
{
    // An empty text stands for a key that is missing from the settings. Empty braces as the
    // expected value give the zero value of Paper and three times false.
    const struct
    {
        const char* name;
        const char* paper;
        const char* orientation;
        const char* fit;
        const char* repeat;
        std::tuple<Paper, bool, bool, bool> expected;
    } cases[] = {
        // Every existing settings file: its pages must stay as they were.
        {"no key", "", "", "", "", {}},
        {"A3", "A3", "", "", "", {Paper::A3, false, false, false}},
        {"A4", "A4", "", "", "", {Paper::A4, false, false, false}},
        {"A5 landscape", "A5", "Landscape", "", "", {Paper::A5, true, false, false}},
        {"B5", "B5", "", "", "", {Paper::B5, false, false, false}},
        {"Letter", "Letter", "Portrait", "", "", {Paper::Letter, false, false, false}},
        {"Legal", "Legal", "", "", "", {Paper::Legal, false, false, false}},
        {"names in any case", "letter", "LANDSCAPE", "", "", {Paper::Letter, true, false, false}},
        {"an unknown paper keeps the system's", "A0", "", "", "", {}},
        {"a blank after the name is another name", "A4 ", "Landscape ", "", "", {}},
        {"an unknown orientation is portrait", "", "Sideways", "", "", {}},
        {"fit and repeat on", "", "", "1", "1", {Paper::SystemDefault, false, true, true}},
        // As NotCreateTempFile: exactly "1".
        {"other values leave them off", "", "", "yes", "2", {}},
        {"a blank leaves them off", "", "", "1 ", " 1", {}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Fields(PageSetupFromSettings(row.paper, row.orientation, row.fit, row.repeat)), row.expected);
    }
}

TEST(PageSetup, ReadsMarginsAsOneOrFourNumbersOfMillimetres)
{
    // Taken from the type's own initial values, so the refused rows follow if the default margins
    // change.
    constexpr PageMargins kDefault;
    const struct
    {
        const char* name;
        const char* text;
        bool accepted;
        // In the order top, right, bottom, left, as in the text: 5,10,15,20 gives a right margin
        // of 10.
        PageMargins expected;
    } cases[] = {
        {"one number for every side", "10", true, {10, 10, 10, 10}},
        {"top, right, bottom, left", "5,10,15,20", true, {5, 10, 15, 20}},
        {"decimals", "12.5,0.25,7,.5", true, {12.5, 0.25, 7, 0.5}},
        {"a point without decimals", "12.", true, {12, 12, 12, 12}},
        {"blanks and tabs around the numbers", " 8 ,\t9, 10 ,11\t", true, {8, 9, 10, 11}},
        {"no margins at all", "0", true, {0, 0, 0, 0}},
        {"leading zeros", "007", true, {7, 7, 7, 7}},
        // Each of these keeps the default margins, with a line in the log.
        {"two numbers", "10,20", false, kDefault},
        {"three numbers", "10,20,30", false, kDefault},
        {"five numbers", "1,2,3,4,5", false, kDefault},
        {"a negative number", "-5", false, kDefault},
        {"a sign", "+5", false, kDefault},
        {"a unit", "10mm", false, kDefault},
        {"a decimal comma, read as a separator", "12,5", false, kDefault},
        {"an exponent", "1e1", false, kDefault},
        {"a hexadecimal number", "0x10", false, kDefault},
        {"two points", "1.2.3", false, kDefault},
        {"a point alone", ".", false, kDefault},
        {"an empty side", "10,,10,10", false, kDefault},
        {"a comma at the end", "10,10,10,10,", false, kDefault},
        {"blanks only", "  ", false, kDefault},
        {"a blank inside a number", "1 0", false, kDefault},
        {"a semicolon between them", "5;10;15;20", false, kDefault},
        {"a line end inside", "10\r", false, kDefault},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // Starts with the defaults, which a refused text must leave untouched: in 10,,10,10 the
        // first number is good, yet none of it may reach parsed.
        PageMargins parsed;
        EXPECT_EQ(ParseMargins(row.text, parsed), row.accepted);
        EXPECT_EQ(parsed, row.expected);
        // The same text again by the way the settings take, where a refusal shows as a flag and
        // not as a return value.
        const ReportPageSetup setup = PageSetupFromSettings("", "", "", "", row.text);
        EXPECT_EQ(setup.marginsRefused, !row.accepted);
        EXPECT_EQ(setup.margins, row.expected);
    }
    // A missing key is no refusal.
    EXPECT_FALSE(PageSetupFromSettings("", "", "", "", "").marginsRefused);
}

TEST(PageSetup, MarginsMustLeaveTwentyMillimetresOfThePaper)
{
    // The limit itself is allowed: 210 - 95 - 95 = 20 passes and 210 - 95.25 - 95.25 = 19.5 does
    // not. These fractions are exact in binary, so rounding cannot tip a row at the limit.
    const struct
    {
        const char* name;
        PageMargins margins;
        // The size as the paper is turned, so landscape A4 is 297 by 210.
        double width, height;
        bool room;
    } cases[] = {
        {"the default margins on A4", {}, 210, 297, true},
        {"exactly 20 mm left across", {10, 95, 10, 95}, 210, 297, true},
        {"19.5 mm left across", {10, 95.25, 10, 95.25}, 210, 297, false},
        {"exactly 20 mm left down", {138.5, 10, 138.5, 10}, 210, 297, true},
        {"less than 20 mm down on landscape A4", {100, 10, 100, 10}, 297, 210, false},
        {"margins wider than the paper", {10, 200, 10, 200}, 210, 297, false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MarginsLeaveRoom(row.margins, row.width, row.height), row.room);
    }
}

// The paper's width and height in millimetres as it is turned; the system's default taken as A4.
std::pair<double, double> PaperMillimetres(Paper paper, bool landscape)
{
    // Upright sizes; landscape exchanges width and height when returned.
    const struct
    {
        Paper paper;
        double width, height;
    } papers[] = {{Paper::SystemDefault, 210, 297}, {Paper::A3, 297, 420},        {Paper::A4, 210, 297},
                  {Paper::A5, 148, 210},            {Paper::B5, 176, 250},        {Paper::Letter, 215.9, 279.4},
                  {Paper::Legal, 215.9, 355.6}};
    for (const auto& known : papers)
        if (known.paper == paper)
            return landscape ? std::make_pair(known.height, known.width) : std::make_pair(known.width, known.height);
    // A paper that is not in the table gives 0 x 0, on which no margins leave room, so a new Paper
    // needs a row above.
    return {};
}

TEST(PageSetup, EachSettingsKeyWinsOverAtPageForItsPartAlone)
{
    // Each part differs from what applies without a rule, so a part lost on the way shows. Two
    // margin values mean top and bottom, then left and right: {10, 20, 10, 20}.
    const char* const kAtPage = "@page { size: A5 landscape; margin: 10mm 20mm }";
    const struct
    {
        const char* name;
        const char* css;
        const char* paper;
        const char* orientation;
        const char* margins;
        Paper expectedPaper;
        bool expectedLandscape;
        PageMargins expectedMargins;
        // The entries expected in error.log. Margins of 70 on landscape A5 leave 148 - 140 = 8 mm
        // down, so those of @page are used, with one entry. With 120 and 4in (101.6 mm) both are
        // refused on A4, as 210 - 240 is below zero and 210 - 203.2 is 6.8, so two entries come
        // and the default stays.
        std::vector<std::string> logged;
    } cases[] = {
        {"no @page, no key", "p { color: red }", "", "", "", Paper::SystemDefault, false, {}, {}},
        {"no @page, every key", "", "A3", "Landscape", "5", Paper::A3, true, {5, 5, 5, 5}, {}},
        {"@page decides every part", kAtPage, "", "", "", Paper::A5, true, {10, 20, 10, 20}, {}},
        {"PaperSize decides the paper only", kAtPage, "A3", "", "", Paper::A3, true, {10, 20, 10, 20}, {}},
        {"Orientation decides the orientation only", kAtPage, "", "Portrait", "", Paper::A5, false, {10, 20, 10, 20},
         {}},
        {"Margins decides the margins only", kAtPage, "", "", "5,6,7,8", Paper::A5, true, {5, 6, 7, 8}, {}},
        {"every key decides", kAtPage, "Letter", "portrait", "12", Paper::Letter, false, {12, 12, 12, 12}, {}},
        // Values that the keys do not know leave their parts as they would be without the key.
        {"an unknown PaperSize leaves the paper to @page", kAtPage, "A0", "", "", Paper::A5, true, {10, 20, 10, 20},
         {}},
        {"an unknown Orientation leaves it to @page", kAtPage, "", "Sideways", "", Paper::A5, true, {10, 20, 10, 20},
         {}},
        {"@page sets the orientation alone", "@page { size: landscape }", "B5", "", "", Paper::B5, true, {}, {}},
        {"@page without margins keeps the default", "@page { size: legal }", "", "", "", Paper::Legal, false, {}, {}},
        {"@page margins in inches and points", "@page { margin: 1in 36pt }", "", "", "", Paper::SystemDefault, false,
         {25.4, 12.7, 25.4, 12.7}, {}},
        {"a refused Margins leaves the margins to @page", kAtPage, "", "", "10mm", Paper::A5, true, {10, 20, 10, 20},
         {"Wrong value of Margins: 10mm (one number of millimetres, or four: top,right,bottom,left); the margins are "
          "those of @page"}},
        {"a refused Margins without @page margins", "@page { size: A4 }", "", "", "10,20", Paper::A4, false, {},
         {"Wrong value of Margins: 10,20 (one number of millimetres, or four: top,right,bottom,left); the margins "
          "are 25 mm"}},
        {"Margins without room on @page's paper leave them to @page", kAtPage, "", "", "70", Paper::A5, true,
         {10, 20, 10, 20},
         {"The Margins 70 leave less than 20 mm of the 210 x 148 mm page; the margins are those of @page"}},
        {"@page margins without room", "@page { margin: 140mm 10mm }", "", "", "", Paper::SystemDefault, false, {},
         {"The @page margins 140,10,140,10 mm leave less than 20 mm of the 210 x 297 mm page; the margins are 25 mm"}},
        // The room is measured on the paper as the keys turn it.
        {"Orientation=Portrait makes room for @page's margins", "@page { size: A4 landscape; margin: 100mm 10mm }",
         "", "Portrait", "", Paper::A4, false, {100, 10, 100, 10}, {}},
        {"neither the Margins nor @page's leave room", "@page { margin: 4in }", "", "", "120", Paper::SystemDefault,
         false, {},
         {"The Margins 120 leave less than 20 mm of the 210 x 297 mm page; the margins are 25 mm",
          "The @page margins 101.6,101.6,101.6,101.6 mm leave less than 20 mm of the 210 x 297 mm page; the margins are "
          "25 mm"}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // A new folder for each row, so that error.log holds no entries of the row before.
        const TempWorkingFolder folder;
        StyleSheet sheet;
        ParseStyleSheet(row.css, sheet);
        // The fit is switched on in every row to see that WithPageRule hands on what @page does
        // not decide.
        const ReportPageSetup setup =
            WithPageRule(PageSetupFromSettings(row.paper, row.orientation, "1", "", row.margins), sheet.page);
        EXPECT_EQ(setup.paper, row.expectedPaper);
        EXPECT_EQ(setup.landscape, row.expectedLandscape);
        EXPECT_TRUE(setup.fitToWidth);
        // Measured from the merged setup, not from the row's keys: Portrait turns @page's
        // landscape A4 to 210 x 297, where margins of 100 leave 97 mm down; on 297 x 210 they
        // would leave 10.
        const auto [width, height] = PaperMillimetres(setup.paper, setup.landscape);
        EXPECT_EQ(UsableMargins(setup, width, height), row.expectedMargins);
        // Comes last because the entries are written during the calls above.
        ExpectLogEntries("error.log", row.logged);
    }
}

}  // namespace
