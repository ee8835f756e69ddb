// The page setup of a report, as the settings file gives it to preview, print and PDF alike.
#pragma once

#include <string>
#include <string_view>

// Paper sizes by their everyday names; B5 is ISO B5 (176 x 250 mm), the European one.
enum class Paper { SystemDefault, A3, A4, A5, B5, Letter, Legal };

struct ReportPageSetup
{
    Paper paper = Paper::SystemDefault;
    bool landscape = false;
    // A body wider than the paper is drawn smaller, to the paper's width, instead of cut off.
    bool fitToWidth = false;
    // The first row of a table that goes on over a page break is drawn again on the new page.
    bool repeatCaptions = false;
};

// The keys PaperSize, Orientation, FitToWidth and RepeatCaptions as the settings file holds them
// (empty when missing). Paper and orientation names are matched without regard to case; an
// unknown one keeps the default. FitToWidth and RepeatCaptions are on for exactly "1". With every
// key missing the result is the default ReportPageSetup, which leaves the pages as they always were.
ReportPageSetup PageSetupFromSettings(std::string_view paperSize, std::string_view orientation,
                                std::string_view fitToWidth, std::string_view repeatCaptions);
