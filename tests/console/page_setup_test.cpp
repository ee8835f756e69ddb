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
        ReportPageSetup expected;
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
        EXPECT_EQ(Fields(PageSetupFromSettings(row.paper, row.orientation, row.fit, row.repeat)),
                  Fields(row.expected));
    }
}

}  // namespace
