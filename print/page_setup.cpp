/*
 * Turns the print keys of the settings file and a report's @page rule into the paper, orientation
 * and margins of its pages. PageSetupFromSettings comes first and marks what the settings decide,
 * WithPageRule then fills in what they leave open, and UsableMargins comes last, since margins can
 * be judged only against a paper of known size. Nothing is shared between the calls but the
 * ReportPageSetup, which carries a refused Margins text along until UsableMargins logs it.
 */
#include "print/page_setup.h"

#include "settings/log_file.h"

#include <cctype>
#include <cmath>

namespace {

bool SameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // The sizes are equal here, so i is in range for both. The casts matter because std::tolower
    // is undefined for a negative char.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

Paper PaperNamed(std::string_view name)
{
    const struct
    {
        const char* name;
        Paper paper;
    } papers[] = {{"A3", Paper::A3}, {"A4", Paper::A4}, {"A5", Paper::A5},
                  {"B5", Paper::B5}, {"Letter", Paper::Letter}, {"Legal", Paper::Legal}};
    for (const auto& known : papers)
        if (SameNoCase(name, known.name))
            return known.paper;
    // An empty name ends here too, so a missing key and an unknown one look alike to
    // PageSetupFromSettings.
    return Paper::SystemDefault;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Read by hand rather than with strtod, which follows the locale's decimal point and takes signs,
// exponents and hexadecimal numbers too.
bool ParseMillimetres(std::string_view text, double& value)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    // Digits are gathered as one whole number and divided once at the end: "12.5" gives 125 and a
    // divisor of 10.
    double digitsValue = 0;
    double divisor = 1;
    bool digits = false;
    bool point = false;
    for (const char c : text)
    {
        // A second point fails this test, is no digit either, and so refuses the text.
        if (c == '.' && !point)
            point = true;
        else if (!IsDigit(c))
            return false;
        else
        {
            digitsValue = digitsValue * 10 + (c - '0');
            if (point)
                divisor *= 10;
            digits = true;
        }
    }
    // Refuses an empty text and a lone "."; value is still untouched.
    if (!digits)
        return false;
    value = digitsValue / divisor;
    return true;
}

Paper PaperOfRule(PagePaper paper)
{
    switch (paper)
    {
    case PagePaper::A3: return Paper::A3;
    case PagePaper::A4: return Paper::A4;
    case PagePaper::A5: return Paper::A5;
    case PagePaper::B5: return Paper::B5;
    case PagePaper::Letter: return Paper::Letter;
    case PagePaper::Legal: return Paper::Legal;
    }
    return Paper::SystemDefault;
}

// At most one decimal, written with a point whatever the locale.
std::string MillimetresText(double length)
{
    // Rounding to tenths before splitting lets the carry reach the whole part: 12.96 becomes 130
    // tenths and is written "13".
    const long long tenths = std::llround(length * 10);
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0)
        text += "." + std::to_string(tenths % 10);
    return text;
}

std::string MarginsText(const PageMargins& margins)
{
    return MillimetresText(margins.top) + "," + MillimetresText(margins.right) + "," +
           MillimetresText(margins.bottom) + "," + MillimetresText(margins.left);
}

}  // namespace

bool ParseMargins(std::string_view text, PageMargins& margins)
{
    double sides[4] = {};
    std::size_t count = 0;
    for (;;)
    {
        const std::size_t comma = text.find(',');
        // The count is tested first, so a fifth piece is refused before sides[4] could be written.
        // The piece after a trailing comma is empty and refused as well.
        if (count == 4 || !ParseMillimetres(text.substr(0, comma), sides[count]))
            return false;
        ++count;
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    // margins is assigned only once the whole text has parsed; two or three numbers are refused.
    if (count == 1)
        margins = PageMargins{sides[0], sides[0], sides[0], sides[0]};
    else if (count == 4)
        margins = PageMargins{sides[0], sides[1], sides[2], sides[3]};
    else
        return false;
    return true;
}

bool MarginsLeaveRoom(const PageMargins& margins, double widthMm, double heightMm)
{
    // The limit itself passes: on a width of 210, sides of 95 leave exactly 20.
    return widthMm - margins.left - margins.right >= kLeastPageContentMm &&
           heightMm - margins.top - margins.bottom >= kLeastPageContentMm;
}

ReportPageSetup PageSetupFromSettings(std::string_view paperSize, std::string_view orientation,
                                      std::string_view fitToWidth, std::string_view repeatCaptions,
                                      std::string_view margins)
{
    ReportPageSetup setup;
    setup.paper = PaperNamed(paperSize);
    setup.paperGiven = setup.paper != Paper::SystemDefault;
    setup.landscape = SameNoCase(orientation, "Landscape");
    // "Portrait" leaves landscape false but counts as given, which keeps an @page rule from
    // turning the page.
    setup.orientationGiven = setup.landscape || SameNoCase(orientation, "Portrait");
    setup.fitToWidth = fitToWidth == "1";
    setup.repeatCaptions = repeatCaptions == "1";
    setup.marginsText = margins;
    // An empty text means no key and is not refused, while one of blanks alone is.
    if (!margins.empty() && !ParseMargins(margins, setup.margins))
        setup.marginsRefused = true;
    return setup;
}

ReportPageSetup WithPageRule(ReportPageSetup setup, const PageRule& page)
{
    if (!setup.paperGiven && page.paper)
        setup.paper = PaperOfRule(*page.paper);
    if (!setup.orientationGiven && page.landscape)
        setup.landscape = *page.landscape;
    // Kept even when the Margins key parsed, as that key may still prove too wide for the paper.
    if (page.margins)
        setup.pageRuleMargins = PageMargins{page.margins->top, page.margins->right, page.margins->bottom,
                                            page.margins->left};
    return setup;
}

PageMargins UsableMargins(const ReportPageSetup& setup, double widthMm, double heightMm)
{
    const std::string paperText =
        " leave less than " + MillimetresText(kLeastPageContentMm) + " mm of the " + MillimetresText(widthMm) +
        " x " + MillimetresText(heightMm) + " mm page; the margins are ";
    // Worked out before anything is logged, because the messages about the Margins key name what
    // replaces it.
    const bool pageRuleFits =
        setup.pageRuleMargins && MarginsLeaveRoom(*setup.pageRuleMargins, widthMm, heightMm);
    const std::string instead = pageRuleFits ? "those of @page" : "25 mm";
    // Must be tested before marginsText: a refused text is not empty either, and setup.margins
    // then holds the defaults, which would pass for the key's own.
    if (setup.marginsRefused)
        WriteLogLine("Wrong value of Margins: " + setup.marginsText +
                         " (one number of millimetres, or four: top,right,bottom,left); the margins are " + instead,
                     kErrorLog);
    else if (!setup.marginsText.empty())
    {
        if (MarginsLeaveRoom(setup.margins, widthMm, heightMm))
            return setup.margins;
        WriteLogLine("The Margins " + setup.marginsText + paperText + instead, kErrorLog);
    }
    if (pageRuleFits)
        return *setup.pageRuleMargins;
    if (setup.pageRuleMargins)
        WriteLogLine("The @page margins " + MarginsText(*setup.pageRuleMargins) + " mm" + paperText + "25 mm",
                     kErrorLog);
    // The member defaults of PageMargins, which the "25 mm" in the messages has to match.
    return {};
}
