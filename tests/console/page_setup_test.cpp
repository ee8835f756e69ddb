#include "print/page_setup.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

auto Fields(const ReportPageSetup& setup)
{
    return std::make_tuple(setup.paper, setup.landscape, setup.fitToWidth, setup.repeatCaptions);
}

TEST(PageSetup, ReadsTheFourKeysAndKeepsTheDefaultsForTheRest)
{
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
    constexpr PageMargins kDefault;
    const struct
    {
        const char* name;
        const char* text;
        bool accepted;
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
        PageMargins parsed;
        EXPECT_EQ(ParseMargins(row.text, parsed), row.accepted);
        EXPECT_EQ(parsed, row.expected);
        const ReportPageSetup setup = PageSetupFromSettings("", "", "", "", row.text);
        EXPECT_EQ(setup.marginsRefused, !row.accepted);
        EXPECT_EQ(setup.margins, row.expected);
    }
    // A missing key is no refusal.
    EXPECT_FALSE(PageSetupFromSettings("", "", "", "", "").marginsRefused);
}

TEST(PageSetup, MarginsMustLeaveTwentyMillimetresOfThePaper)
{
    const struct
    {
        const char* name;
        PageMargins margins;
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

}  // namespace
