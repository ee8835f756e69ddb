/*
 * Scans a report for tables whose rows all have the same shape and records byte offsets into it,
 * not text. The cell openers of a table's first row become a pattern that each following row is
 * matched against. The first place that does not match ends the rows, and the table counts only if
 * its end tag stands right there. Only every sixteenth row start is stored, so finding a row later
 * needs the same report bytes again.
 */
#include "layout/block_table_rows.h"

#include <cstring>
#include <string>

namespace {

constexpr std::string_view kRowOpen = "<tr>";
constexpr std::string_view kRowClose = "</tr>";
constexpr std::string_view kCellClose = "</td>";
constexpr std::string_view kTableClose = "</table>";

bool StartsWithAt(std::string_view text, std::size_t at, std::string_view prefix)
{
    // The bounds come first: the subtraction is unsigned and would wrap for a place past the end,
    // and compare would throw there.
    return at <= text.size() && text.size() - at >= prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// How often the lower-case ASCII needle stands in text, whatever the case of its letters.
std::size_t CountNoCase(std::string_view text, std::string_view needle)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at + needle.size() <= text.size(); ++at)
    {
        std::size_t i = 0;
        while (i < needle.size() && LowerAscii(text[at + i]) == needle[i])
            ++i;
        count += i == needle.size();
    }
    return count;
}

// The captions: cells only, one a column, and nothing that opens or closes a row or a table.
bool CaptionsFit(std::string_view captions, std::size_t columns)
{
    // Openers are given without ">" so that tags with attributes are found too; "<th" also catches
    // "<thead".
    for (std::string_view forbidden : {"<tr", "</tr", "<table", "</table", "<th", "</th"})
    {
        if (CountNoCase(captions, forbidden) != 0)
            return false;
    }
    // With 2 columns "<td>A</td><td>B</td>" fits; a third cell, or a space before the first, does
    // not.
    return CountNoCase(captions, "<td") == columns && CountNoCase(captions, "</td") == columns &&
           StartsWithAt(captions, 0, "<td");
}

// The cell openers of the first row at report[at] ("<tr>..."), or none when it is not a row of
// plain values. end receives where the row ends.
std::vector<std::string_view> FirstRowOpeners(std::string_view report, std::size_t at, std::size_t& end)
{
    // Views into the report, valid only while its bytes are. A row without cells also returns
    // none, which the caller takes as no match.
    std::vector<std::string_view> openers;
    at += kRowOpen.size();
    for (;;)
    {
        if (StartsWithAt(report, at, kRowClose))
        {
            end = at + kRowClose.size();
            return openers;
        }
        // After "<td" only ">" or a space is accepted, which keeps out longer tag names.
        if (!StartsWithAt(report, at, "<td") || (at + 3 < report.size() && report[at + 3] != '>' && report[at + 3] != ' '))
            return {};
        const std::size_t close = report.find('>', at);
        if (close == std::string_view::npos)
            return {};
        const std::string_view opener = report.substr(at, close + 1 - at);
        // A "<" inside the opener means the ">" found may belong to another tag. "span" covers
        // colspan and rowspan, and refuses the word anywhere else in the opener as well.
        if (opener.find('<', 1) != std::string_view::npos || CountNoCase(opener, "span") != 0)
            return {};
        // The first "<" after the opener has to begin "</td>", so a value holds no markup; an
        // empty value passes.
        const std::size_t valueEnd = report.find('<', close + 1);
        if (valueEnd == std::string_view::npos || !StartsWithAt(report, valueEnd, kCellClose))
            return {};
        openers.push_back(opener);
        at = valueEnd + kCellClose.size();
    }
}

// Where the row at report[at] ends when it has the openers given, or npos.
std::size_t RowEnd(std::string_view report, std::size_t at, const std::vector<std::string_view>& openers)
{
    if (!StartsWithAt(report, at, kRowOpen))
        return std::string_view::npos;
    at += kRowOpen.size();
    for (std::string_view opener : openers)
    {
        if (!StartsWithAt(report, at, opener))
            return std::string_view::npos;
        // The opener has just matched here, so the length left cannot wrap below zero.
        const void* const less = std::memchr(report.data() + at + opener.size(), '<', report.size() - at - opener.size());
        if (!less)
            return std::string_view::npos;
        at = std::size_t(static_cast<const char*>(less) - report.data());
        if (!StartsWithAt(report, at, kCellClose))
            return std::string_view::npos;
        at += kCellClose.size();
    }
    // A row with more cells than openers fails here, one with fewer fails in the loop.
    return StartsWithAt(report, at, kRowClose) ? at + kRowClose.size() : std::string_view::npos;
}

// Whether the tag that ends right before report[at] is a QUERY_TABLE start tag, which the block
// leaves in front of the table it writes.
bool AfterBlockTag(std::string_view report, std::size_t at)
{
    if (at == 0 || report[at - 1] != '>')
        return false;
    const std::size_t open = report.rfind('<', at - 1);
    constexpr std::string_view kBlockTag = "<query_table";
    // A tag shorter than the name is refused first, which keeps the loop's reads in front of the
    // table.
    if (open == std::string_view::npos || at - open < kBlockTag.size())
        return false;
    for (std::size_t i = 0; i < kBlockTag.size(); ++i)
    {
        if (LowerAscii(report[open + i]) != kBlockTag[i])
            return false;
    }
    return true;
}

}  // namespace

std::size_t BlockTableRows::RowStart(std::string_view report, std::size_t row) const
{
    if (row >= rows)
        return end;
    // Row 37 starts from strideStarts[2], which is row 32, and passes 5 row ends. That works
    // because values hold no "<" and rows follow each other without a gap, so the end of one row
    // is the start of the next.
    std::size_t at = strideStarts[row / kRowStride];
    for (std::size_t skipped = row % kRowStride; skipped > 0; --skipped)
        at = report.find(kRowClose, at) + kRowClose.size();
    return at;
}

std::vector<BlockTableRows> FindBlockTableRows(std::string_view report, std::size_t leastRows,
                                               const std::function<void(std::size_t)>& passed)
{
    // Told every few megabytes of rows.
    constexpr std::size_t kRowsBetweenPassed = 65536;
    std::vector<BlockTableRows> found;
    for (std::size_t at = report.find("<table"); at != std::string_view::npos; at = report.find("<table", at))
    {
        const std::size_t tagEnd = report.find('>', at);
        if (tagEnd == std::string_view::npos)
            break;
        // In range: "<table" holds no ">", so the one found stands at this place or later.
        const char after = report[at + 6];
        if ((after != ' ' && after != '>') || report.substr(at + 1, tagEnd - at).find('<') != std::string_view::npos)
        {
            // Steps over the name only, so that a table tag starting before that ">" is still
            // found.
            at += 6;
            continue;
        }
        BlockTableRows table;
        table.fromBlock = AfterBlockTag(report, at);
        table.contentStart = tagEnd + 1;
        at = table.contentStart;
        const std::size_t firstRow = report.find(kRowOpen, table.contentStart);
        // With no "<tr>" from here on, no later table can have rows either.
        if (firstRow == std::string_view::npos)
            break;
        std::size_t rowEnd = 0;
        const std::vector<std::string_view> openers = FirstRowOpeners(report, firstRow, rowEnd);
        const std::string_view captions = report.substr(table.contentStart, firstRow - table.contentStart);
        // The search goes on from the table's contents, so a table nested in a refused one is
        // still looked at.
        if (openers.empty() || (!captions.empty() && !CaptionsFit(captions, openers.size())))
            continue;
        // The first row of a table of the template's own is its caption row.
        if (captions.empty() && !table.fromBlock)
            continue;
        table.firstRow = firstRow;
        table.columns = openers.size();
        table.captions = !captions.empty();
        table.strideStarts.push_back(firstRow);
        table.rows = 1;
        std::size_t rowStart = rowEnd;
        while ((rowEnd = RowEnd(report, rowStart, openers)) != std::string_view::npos)
        {
            // The count is also the index of the row just matched: at 16 its start becomes
            // strideStarts[1], row 0 having been stored above.
            if (table.rows % BlockTableRows::kRowStride == 0)
                table.strideStarts.push_back(rowStart);
            if (passed && table.rows % kRowsBetweenPassed == 0)
                passed(rowStart);
            ++table.rows;
            rowStart = rowEnd;
        }
        // Resumes at the place that did not match, as a row refused for its markup may itself hold
        // a table.
        at = rowStart;
        if (!StartsWithAt(report, rowStart, kTableClose))
            continue;
        table.end = rowStart;
        at = rowStart + kTableClose.size();
        if (table.rows >= leastRows)
            found.push_back(std::move(table));
    }
    return found;
}
