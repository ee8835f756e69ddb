// The page setup of a report, as the settings file gives it to preview, print and PDF alike.
#pragma once

#include "style/style_sheet.h"

#include <optional>
#include <string>
#include <string_view>

// Paper sizes by their everyday names; B5 is ISO B5 (176 x 250 mm), the European one.
enum class Paper { SystemDefault, A3, A4, A5, B5, Letter, Legal };

// The space left blank around the page's content, in millimetres: the header stands at the top
// margin, the footer ends at the bottom margin.
struct PageMargins
{
    double top = 25, right = 25, bottom = 25, left = 25;
    bool operator==(const PageMargins& other) const
    {
        return top == other.top && right == other.right && bottom == other.bottom && left == other.left;
    }
};

// The least width and height in millimetres that the margins must leave of the paper.
inline constexpr double kLeastPageContentMm = 20;

struct ReportPageSetup
{
    Paper paper = Paper::SystemDefault;
    bool landscape = false;
    // A body wider than the paper is drawn smaller, to the paper's width, instead of cut off.
    bool fitToWidth = false;
    // The first row of a table that goes on over a page break is drawn again on the new page.
    bool repeatCaptions = false;
    PageMargins margins;
    // The Margins value when it is not one or four numbers, for the line in "error.log"; the
    // margins are then @page's or the default ones.
    bool marginsRefused = false;
    std::string marginsText;
    // Whether the settings file decides the paper (a PaperSize it knows) and the orientation
    // (Landscape or Portrait); what it leaves undecided is the report's @page rule's.
    bool paperGiven = false;
    bool orientationGiven = false;
    // The margins of the report's @page rule, which stand in for a Margins key that is missing or
    // cannot be used.
    std::optional<PageMargins> pageRuleMargins;
};

// The key Margins: one number of millimetres for all four sides, or four separated by commas in
// the order top, right, bottom, left, each with blanks (spaces, tabs) around it allowed; a number
// is digits with a decimal point or none ("12", "12.5", ".5"), never negative. False for anything
// else, with margins left as they were.
bool ParseMargins(std::string_view text, PageMargins& margins);

// Whether margins leave at least kLeastPageContentMm of a paper of widthMm x heightMm (as it is
// turned) in either direction.
bool MarginsLeaveRoom(const PageMargins& margins, double widthMm, double heightMm);

// The keys PaperSize, Orientation, FitToWidth, RepeatCaptions and Margins as the settings file
// holds them (empty when missing). Paper and orientation names are matched without regard to
// case; an unknown one keeps the default. FitToWidth and RepeatCaptions are on for exactly "1".
// A Margins value that ParseMargins refuses leaves the default margins and marks them refused.
// With every key missing the result is the default ReportPageSetup, which leaves the pages as
// they always were. Paper and orientation are marked given when their names are known.
ReportPageSetup PageSetupFromSettings(std::string_view paperSize, std::string_view orientation,
                                      std::string_view fitToWidth, std::string_view repeatCaptions,
                                      std::string_view margins = {});

// setup (of PageSetupFromSettings) completed by the @page rule of the report's style sheets, part
// by part: the paper and the orientation that the settings file does not decide are the rule's
// where it sets them, and its margins are kept for UsableMargins.
ReportPageSetup WithPageRule(ReportPageSetup setup, const PageRule& page);

// The margins of setup on a paper of widthMm x heightMm as it is turned: those of the Margins key
// when it is given, accepted and MarginsLeaveRoom, else those of @page when they are given and
// leave room, else the default ones. Each that cannot be used is one line in "error.log" that
// names what the margins are instead.
PageMargins UsableMargins(const ReportPageSetup& setup, double widthMm, double heightMm);
