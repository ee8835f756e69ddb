#include "layout/report_bands.h"

#include "layout/mapped_report.h"
#include "layout/report_document.h"
#include "layout/tag_nesting.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace {

// A table is laid out in bands once it has this many bands' rows.
constexpr std::size_t kLeastBandsOfATable = 4;
// A band's rows take at least this many times the bytes of the rest of the report.
constexpr std::size_t kRowsOverTheRest = 4;
// Band texts of a mapped file between two releases of the whole mapping.
constexpr std::size_t kTextsBetweenReleases = 64;

}  // namespace

ReportBands::ReportBands(std::shared_ptr<const std::string> report, std::size_t bandRows)
    : m_report(std::move(report)), m_bytes(*m_report), m_bandRows(std::max<std::size_t>(bandRows, 1))
{
    FindTables();
}

ReportBands::ReportBands(std::shared_ptr<const MappedReport> report, std::size_t bandRows)
    : m_mapped(std::move(report)), m_bytes(m_mapped->Bytes()), m_bandRows(std::max<std::size_t>(bandRows, 1))
{
    FindTables();
}

void ReportBands::FindTables()
{
    const std::string_view bytes = m_bytes;
    m_charset = DeclaredCharset(bytes);
    std::size_t released = 0;
    std::function<void(std::size_t)> passed;
    if (m_mapped)
        passed = [this, &released](std::size_t at) {
            m_mapped->Release(released, at);
            released = at;
        };
    m_tables = FindBlockTableRows(bytes, kLeastBandsOfATable * m_bandRows, passed);
    if (m_mapped)
        m_mapped->Release(0, bytes.size());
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
        // From the places kept, without reading the rows again.
        for (std::size_t stride = 0; stride < table.strideStarts.size(); ++stride)
        {
            const std::size_t row = stride * BlockTableRows::kRowStride;
            const std::size_t rows = std::min(BlockTableRows::kRowStride, table.rows - row);
            const std::size_t next =
                stride + 1 < table.strideStarts.size() ? table.strideStarts[stride + 1] : table.end;
            m_longestRow = std::max(m_longestRow, (next - table.strideStarts[stride]) / rows + 1);
        }
    }
}

std::size_t ReportBands::BandLength() const
{
    std::size_t rowBytes = 0;
    for (const BlockTableRows& table : m_tables)
        rowBytes += table.end - table.firstRow;
    // A band's text may hold a band and a half of rows of the longest kind.
    return m_bytes.size() - rowBytes + 2 * m_bandRows * m_longestRow;
}

ReportBands::Text ReportBands::BandText(const std::vector<std::pair<std::size_t, std::size_t>>& rows) const
{
    const std::string_view bytes = m_bytes;
    Text band;
    std::size_t at = 0;
    // Each piece of the mapped file goes back as soon as it is decoded: a band's pieces begin and
    // end inside pages, and the pages kept so piled up to the report's size.
    const auto add = [&](std::size_t from, std::size_t to) {
        band.text += DecodeInReportCharset(bytes.substr(from, to - from), m_charset);
        if (m_mapped)
            m_mapped->Release(from, to);
    };
    for (std::size_t table = 0; table < m_tables.size(); ++table)
    {
        const BlockTableRows& rowsOf = m_tables[table];
        add(at, rowsOf.contentStart);
        band.tableContents.push_back(band.text.length());
        add(rowsOf.contentStart, rowsOf.firstRow);
        const std::size_t first = std::min(rows[table].first, rowsOf.rows);
        const std::size_t last = std::clamp(rows[table].second, first, rowsOf.rows);
        const std::size_t rowsStart = rowsOf.RowStart(bytes, first);
        const std::size_t rowsEnd = rowsOf.RowStart(bytes, last);
        add(rowsStart, rowsEnd);
        // The rows read on the way to the first one, from the last place kept.
        if (m_mapped && first < rowsOf.rows)
            m_mapped->Release(rowsOf.strideStarts[first / BlockTableRows::kRowStride], rowsStart);
        at = rowsOf.end;
    }
    add(at, bytes.size());
    // Pages of the file still came back in runs of some 200 KiB every megabyte, over the whole
    // file (measured through /proc/PID/pagemap at 5,000,000 rows); now and then every page goes.
    if (m_mapped && ++m_textsSinceRelease == kTextsBetweenReleases)
    {
        m_textsSinceRelease = 0;
        m_mapped->Release(0, bytes.size());
    }
    return band;
}

wxString ReportBands::WholeText() const
{
    return m_mapped ? PrepareReport(std::string(m_bytes)) : DecodeReport(m_bytes);
}

std::string ReportBands::Skeleton() const
{
    std::string skeleton;
    std::size_t at = 0;
    for (const BlockTableRows& table : m_tables)
    {
        skeleton.append(m_bytes.substr(at, table.firstRow - at));
        at = table.end;
    }
    skeleton.append(m_bytes.substr(at));
    return skeleton;
}

bool ReportBands::WithinNestingBounds() const
{
    std::string probe;
    std::size_t at = 0;
    for (const BlockTableRows& table : m_tables)
    {
        probe.append(m_bytes.substr(at, table.firstRow - at));
        probe.append(m_bytes.substr(table.firstRow, table.RowStart(m_bytes, 1) - table.firstRow));
        at = table.end;
    }
    probe.append(m_bytes.substr(at));
    return BoundTagNesting(probe) == 0;
}
