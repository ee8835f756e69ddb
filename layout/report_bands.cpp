#include "layout/report_bands.h"

#include "layout/report_document.h"

#include <algorithm>
#include <string_view>

namespace {

// A table is laid out in bands once it has this many bands' rows.
constexpr std::size_t kLeastBandsOfATable = 4;
// A band's rows take at least this many times the bytes of the rest of the report.
constexpr std::size_t kRowsOverTheRest = 4;

}  // namespace

ReportBands::ReportBands(std::shared_ptr<const std::string> report, std::size_t bandRows)
    : m_report(std::move(report)), m_charset(DeclaredCharset(*m_report)), m_bandRows(std::max<std::size_t>(bandRows, 1))
{
    const std::string_view bytes = *m_report;
    m_tables = FindBlockTableRows(bytes, kLeastBandsOfATable * m_bandRows);
    if (m_tables.empty())
        return;
    std::size_t rowBytes = 0;
    for (const BlockTableRows& table : m_tables)
    {
        m_rowCount += table.rows;
        rowBytes += table.end - table.firstRow;
    }
    const std::size_t rest = bytes.size() - rowBytes;
    const std::size_t averageRow = std::max<std::size_t>(1, rowBytes / m_rowCount);
    m_bandRows = std::max(m_bandRows, kRowsOverTheRest * rest / averageRow + 1);
    // Grown so, some tables may no longer be long enough.
    m_tables.erase(std::remove_if(m_tables.begin(), m_tables.end(),
                                  [this](const BlockTableRows& table) {
                                      return table.rows < kLeastBandsOfATable * m_bandRows;
                                  }),
                   m_tables.end());
    m_rowCount = 0;
    for (const BlockTableRows& table : m_tables)
    {
        m_rowCount += table.rows;
        for (std::size_t row = 0; row < table.rows; row += BlockTableRows::kRowStride)
        {
            const std::size_t next = std::min(row + BlockTableRows::kRowStride, table.rows);
            const std::size_t stride = table.RowStart(bytes, next) - table.strideStarts[row / BlockTableRows::kRowStride];
            m_longestRow = std::max(m_longestRow, stride / (next - row) + 1);
        }
    }
}

std::size_t ReportBands::BandLength() const
{
    std::size_t rowBytes = 0;
    for (const BlockTableRows& table : m_tables)
        rowBytes += table.end - table.firstRow;
    // A band's text may hold a band and a half of rows of the longest kind.
    return m_report->size() - rowBytes + 2 * m_bandRows * m_longestRow;
}

ReportBands::Text ReportBands::BandText(const std::vector<std::pair<std::size_t, std::size_t>>& rows) const
{
    const std::string_view bytes = *m_report;
    Text band;
    std::size_t at = 0;
    const auto add = [&](std::size_t from, std::size_t to) {
        band.text += DecodeInReportCharset(bytes.substr(from, to - from), m_charset);
    };
    for (std::size_t table = 0; table < m_tables.size(); ++table)
    {
        const BlockTableRows& rowsOf = m_tables[table];
        add(at, rowsOf.contentStart);
        band.tableContents.push_back(band.text.length());
        add(rowsOf.contentStart, rowsOf.firstRow);
        const std::size_t first = std::min(rows[table].first, rowsOf.rows);
        const std::size_t last = std::clamp(rows[table].second, first, rowsOf.rows);
        add(rowsOf.RowStart(bytes, first), rowsOf.RowStart(bytes, last));
        at = rowsOf.end;
    }
    add(at, bytes.size());
    return band;
}

wxString ReportBands::WholeText() const
{
    return DecodeReport(*m_report);
}
