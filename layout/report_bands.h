// A report whose long block tables are laid out a band of rows at a time: the texts that stand
// for the report with only some rows of each such table.
#pragma once

#include "layout/block_table_rows.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>

class MappedReport;

class ReportBands
{
public:
    // Rows enough for a few pages, few enough that a band takes little memory.
    static constexpr std::size_t kBandRows = 500;

    // report: the bytes as the printouts lay them out (after BoundReport). A block table is laid
    // out in bands once it has more rows than a few bands of bandRows; bands grow so that the rest
    // of the report, which each band's text repeats, stays a small share of it.
    ReportBands(std::shared_ptr<const std::string> report, std::size_t bandRows);
    // The same for the bytes of a report file as they stand, which are read a band at a time.
    // Unlike the bytes above they have not been through BoundReport: WithinNestingBounds tells
    // whether they would have come through it unchanged.
    ReportBands(std::shared_ptr<const MappedReport> report, std::size_t bandRows);

    // The report without the rows of its long tables: its head, its style sheets, the rest of
    // its body, and its tables' captions.
    std::string Skeleton() const;
    // Whether BoundReport leaves the report as it is, told from the skeleton with one row of each
    // long table, since every row of a table nests alike.
    bool WithinNestingBounds() const;

    // False when no table is long enough: the report is laid out whole.
    bool Streams() const { return !m_tables.empty(); }
    const std::vector<BlockTableRows>& Tables() const { return m_tables; }
    std::size_t BandRows() const { return m_bandRows; }
    // The report's length in characters when the charset has a byte a character, else in bytes.
    std::size_t ReportLength() const { return m_bytes.size(); }
    // The rows of every long table, one after the other.
    std::size_t RowCount() const { return m_rowCount; }
    // The longest text of a band of BandRows rows, in characters when the charset has a byte a
    // character and in bytes otherwise.
    std::size_t BandLength() const;

    // The report with the rows [first, last) of each long table in place of all of them, and, for
    // each, where its cells begin (its captions, or its first row kept) in the text's characters.
    struct Text
    {
        wxString text;
        std::vector<std::size_t> tableContents;
    };
    Text BandText(const std::vector<std::pair<std::size_t, std::size_t>>& rows) const;

    // The whole report's text.
    wxString WholeText() const;

private:
    void FindTables();

    std::shared_ptr<const std::string> m_report;
    std::shared_ptr<const MappedReport> m_mapped;
    std::string_view m_bytes;
    std::string m_charset;
    std::vector<BlockTableRows> m_tables;
    std::size_t m_bandRows;
    std::size_t m_rowCount = 0;
    std::size_t m_longestRow = 0;
    mutable std::size_t m_textsSinceRelease = 0;
};
