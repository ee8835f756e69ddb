#include "layout/report_pages.h"

#include "layout/body_parser.h"
#include "layout/child_workers.h"
#include "layout/layout_memory.h"
#include "layout/page_images.h"
#include "layout/paged_document.h"
#include "layout/report_bands.h"
#include "layout/table_bands.h"
#include "style/style_sheet.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <numeric>
#include <vector>

#include <wx/html/htmlcell.h>
#include <wx/dc.h>
#include <wx/html/htmprint.h>

namespace {

// The shares of the progress: parsing is most of the work, the layout and the page index the rest.
constexpr int kParsedPercent = 85;
constexpr int kLaidOutPercent = 95;
// The shares of a body laid out in bands: its columns measured, then its first band laid out.
constexpr int kMeasuredPercent = 90;
// A band starts at a row of its table whose place is a multiple of every step of the style
// sheets' :nth-child rules, so that its rows are counted as in the whole table; with steps whose
// multiple outgrows this the tables are laid out whole.
constexpr std::size_t kLongestRowPeriod = 720;

void ToDevicePixels(const wxDC& dc, const PageLinkMarks& logical, PageLinkMarks& device)
{
    const auto point = [&dc](int x, int y) { return wxPoint(dc.LogicalToDeviceX(x), dc.LogicalToDeviceY(y)); };
    for (const PageLinkArea& link : logical.links)
        device.links.push_back(PageLinkArea{
            wxRect(point(link.area.x, link.area.y), point(link.area.x + link.area.width, link.area.y + link.area.height)),
            link.target});
    for (const PageAnchorPlace& anchor : logical.anchors)
        device.anchors.push_back(PageAnchorPlace{point(anchor.at.x, anchor.at.y), anchor.name});
}

// The extents of every table as bytes: for each, its column count and then each column's least
// and most widths.
std::string SerializedExtents(const std::vector<ColumnExtents>& extents)
{
    std::string bytes;
    const auto put = [&bytes](std::uint32_t value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
    for (const ColumnExtents& table : extents)
    {
        put(std::uint32_t(table.least.size()));
        for (std::size_t column = 0; column < table.least.size(); ++column)
        {
            put(std::uint32_t(table.least[column]));
            put(std::uint32_t(table.most[column]));
        }
    }
    return bytes;
}

bool ReadExtents(const std::string& bytes, std::vector<ColumnExtents>& extents)
{
    std::size_t at = 0;
    const auto take = [&](std::uint32_t& value) {
        if (bytes.size() - at < sizeof value)
            return false;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        at += sizeof value;
        return true;
    };
    for (ColumnExtents& table : extents)
    {
        std::uint32_t columns = 0;
        if (!take(columns) || columns > bytes.size())
            return false;
        table.least.assign(columns, 0);
        table.most.assign(columns, 0);
        for (std::uint32_t column = 0; column < columns; ++column)
        {
            std::uint32_t least = 0, most = 0;
            if (!take(least) || !take(most))
                return false;
            table.least[column] = int(least);
            table.most[column] = int(most);
        }
    }
    return at == bytes.size();
}

bool SameExtents(const std::vector<ColumnExtents>& a, const std::vector<ColumnExtents>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ColumnExtents& x, const ColumnExtents& y) {
        return x.least == y.least && x.most == y.most;
    });
}

void MergeExtents(const ColumnExtents& from, ColumnExtents& into)
{
    into.least.resize(std::max(into.least.size(), from.least.size()), 0);
    into.most.resize(std::max(into.most.size(), from.most.size()), 0);
    for (std::size_t column = 0; column < from.least.size(); ++column)
    {
        into.least[column] = std::max(into.least[column], from.least[column]);
        into.most[column] = std::max(into.most[column], from.most[column]);
    }
}

}  // namespace

wxString ExpandPagePlaceholders(const wxString& pageTemplate, int page, int pageCount)
{
    wxString text = pageTemplate;
    text.Replace("@PAGENUM@", wxString::Format("%d", page));
    text.Replace("@PAGESCNT@", wxString::Format("%d", pageCount));
    return text;
}

ReportPages::ReportPages(const PageFrame& frame, std::shared_ptr<PageImages> images)
    : m_frame(frame), m_images(std::move(images)), m_frameParser(std::make_unique<PageHtmlParser>(m_images)),
      m_frameRenderer(std::make_unique<wxHtmlDCRenderer>())
{
}

ReportPages::~ReportPages() = default;

void ReportPages::SetPage(wxDC& dc, const PageScale& scale)
{
    m_layoutScale = scale;
    m_layoutDc = &dc;
    m_areaWidth = std::max(1, int(scale.pixelsPerMmX * (scale.mmWidth - m_frame.marginLeft - m_frame.marginRight)));
    m_frameRenderer->SetDC(&dc, scale.pixelScale, scale.fontScale);
    m_frameRenderer->SetSize(m_areaWidth, AreaHeight());
    m_frameParser->SetDC(&dc, scale.pixelScale, scale.fontScale);
    m_frameParser->SetFonts(wxString(), wxString(), kPageFontSizes);
}

void ReportPages::LayOutBody(wxDC& dc, wxString& document, bool dcKeepsWords,
                             const std::function<void(int)>& progress)
{
    m_bands.reset();
    m_shownWindow = SIZE_MAX;
    std::function<void(double)> parsed;
    if (progress)
        parsed = [&progress](double share) { progress(int(share * kParsedPercent)); };
    ParsedBody body = ParseBody(dc, m_layoutScale.pixelScale, m_layoutScale.fontScale, dcKeepsWords, m_images,
                                document, parsed);
    m_body = std::move(body.cells);
    std::vector<std::string> frameSheets = std::move(body.styleSheets);
    for (const wxString* pageTemplate : {&m_frame.header, &m_frame.footer})
    {
        for (std::string& sheet : GatherStyleSheets(*pageTemplate))
            frameSheets.push_back(std::move(sheet));
    }
    m_frameParser->SetStyleSheets(frameSheets);
    if (progress)
        progress(kParsedPercent);
    m_body->SetIndent(0, wxHTML_INDENT_ALL, wxHTML_UNITS_PIXELS);
    LayOutAtWidth(m_areaWidth);
    if (progress)
        progress(kLaidOutPercent);
    m_pagedBody = std::make_unique<PagedDocument>(*m_body);
    m_links.Clear();
    m_linksGathered = false;
    m_breaks.FindTables(m_frame.repeatCaptions ? body.captionedTables : std::vector<wxHtmlContainerCell*>());
}

void ReportPages::LayOutBands(wxDC& dc, std::shared_ptr<const ReportBands> bands, bool dcKeepsWords,
                              const std::function<void(int)>& progress)
{
    if (!SetUpBands(dc, std::move(bands), dcKeepsWords, progress))
        return;
    GatherColumnExtents(progress);
    if (progress)
        progress(kMeasuredPercent);
    LayOutBand(0, m_bands->BandRows(), true);
    if (progress)
        progress(kLaidOutPercent);
}

void ReportPages::BeginBands(wxDC& dc, std::shared_ptr<const ReportBands> bands, bool dcKeepsWords,
                             const std::function<void(int)>& progress)
{
    if (!SetUpBands(dc, std::move(bands), dcKeepsWords, progress))
        return;
    // The first band's columns are those of its own rows, as a table laid out without asked
    // extents gives them; it is measured with the rest, so every band is still to measure.
    m_measured.assign(m_extents.size(), ColumnExtents());
    m_bandsMeasured = 0;
    m_counting = true;
    LayOutBand(0, m_bands->BandRows(), true);
    m_headerHeight = MeasureHeight(m_frame.header, 1);
    m_footerHeight = MeasureHeight(m_frame.footer, 1);
    StartPagination();
    // A band shorter than a page gives none until the next one, twice as long, is laid out.
    while (!PaginateNextBand(BodyHeight()) && PageCount() == 0)
        ;
}

bool ReportPages::CountMorePages(std::chrono::steady_clock::time_point until, int shownPage, bool& pagesChanged)
{
    pagesChanged = false;
    const auto restart = [&] {
        StartPagination();
        pagesChanged = true;
        // The page on view stays there rather than vanish until the count comes back to it.
        while (PageCount() < shownPage && !PaginateNextBand(BodyHeight()))
            ;
    };
    while (m_counting)
    {
        if (m_bandsMeasured < m_measuringBands.size())
        {
            MeasureBand(m_bandsMeasured++, m_measured);
            if (m_bandsMeasured == m_measuringBands.size() && !SameExtents(m_measured, m_extents))
            {
                // Some row further down is wider than the first band's: the pages cut so far
                // had the columns of too few rows.
                m_extents = m_measured;
                LayOutBand(0, m_bands->BandRows(), true);
                restart();
            }
        }
        else if (m_cursor.done || PaginateNextBand(BodyHeight()))
        {
            const int headerHeight = MeasureHeight(m_frame.header, PageCount());
            const int footerHeight = MeasureHeight(m_frame.footer, PageCount());
            if (headerHeight == m_headerHeight && footerHeight == m_footerHeight)
                m_counting = false;
            else
            {
                m_headerHeight = headerHeight;
                m_footerHeight = footerHeight;
                restart();
            }
        }
        if (std::chrono::steady_clock::now() >= until)
            break;
    }
    return m_counting;
}

bool ReportPages::SetUpBands(wxDC& dc, std::shared_ptr<const ReportBands> bands, bool dcKeepsWords,
                             const std::function<void(int)>& progress)
{
    Clear();
    m_bands = std::move(bands);
    m_layoutDc = &dc;
    m_dcKeepsWords = dcKeepsWords;
    m_tableFirstRows.clear();
    std::size_t rows = 0;
    for (const BlockTableRows& table : m_bands->Tables())
    {
        m_tableFirstRows.push_back(rows);
        rows += table.rows;
    }
    m_extents.assign(m_bands->Tables().size(), ColumnExtents());
    m_rowPeriod = 1;

    // The report without any rows of its long tables tells whether the parser finds the tables
    // where the scan found them, outside any other table, and gives the style sheets.
    ParsedBody first;
    {
        std::vector<std::pair<std::size_t, std::size_t>> windows(m_bands->Tables().size(), {0, 0});
        ReportBands::Text text = m_bands->BandText(windows);
        first = ParseBody(dc, m_layoutScale.pixelScale, m_layoutScale.fontScale, dcKeepsWords, m_images, text.text, {},
                          text.tableContents);
    }
    bool banded = std::find(first.tablesAt.begin(), first.tablesAt.end(), nullptr) == first.tablesAt.end();
    StyleSheet sheet;
    for (const std::string& text : first.styleSheets)
        ParseStyleSheet(text, sheet);
    bool firstChildRules = false;
    for (const StyleRule& rule : sheet.rules)
    {
        for (const CompoundSelector& compound : rule.selector.compounds)
        {
            firstChildRules = firstChildRules || compound.firstChild;
            for (const NthChild& nth : compound.nthChildren)
            {
                if (nth.a != 0)
                    m_rowPeriod = std::lcm(m_rowPeriod, std::size_t(std::abs(nth.a)));
            }
        }
    }
    banded = banded && m_rowPeriod <= kLongestRowPeriod;
    // Without captions, a band's first row would be its table's first child.
    for (const BlockTableRows& table : m_bands->Tables())
        banded = banded && (table.captions || !firstChildRules);
    if (!banded)
    {
        std::shared_ptr<const ReportBands> whole = std::move(m_bands);
        Clear();
        wxString text = whole->WholeText();
        LayOutBody(dc, text, dcKeepsWords, progress);
        return false;
    }
    std::vector<std::string> frameSheets = std::move(first.styleSheets);
    first.cells.reset();
    for (const wxString* pageTemplate : {&m_frame.header, &m_frame.footer})
    {
        for (std::string& sheetText : GatherStyleSheets(*pageTemplate))
            frameSheets.push_back(std::move(sheetText));
    }
    m_frameParser->SetStyleSheets(frameSheets);

    const std::vector<BlockTableRows>& tables = m_bands->Tables();
    m_measuringBands.clear();
    for (std::size_t table = 0; table < tables.size(); ++table)
    {
        for (std::size_t from = 0; from < tables[table].rows; from += m_bands->BandRows())
            m_measuringBands.emplace_back(table, from);
    }
    return true;
}

std::pair<std::size_t, std::size_t> ReportPages::TableRow(std::size_t row) const
{
    const auto after = std::upper_bound(m_tableFirstRows.begin(), m_tableFirstRows.end(), row);
    const std::size_t table = std::size_t(after - m_tableFirstRows.begin()) - 1;
    return {table, row - m_tableFirstRows[table]};
}

void ReportPages::MeasureBand(std::size_t band, std::vector<ColumnExtents>& extents)
{
    const std::vector<BlockTableRows>& tables = m_bands->Tables();
    const auto [table, from] = m_measuringBands[band];
    const std::size_t rows = tables[table].rows;
    const std::size_t to = std::min(from + m_bands->BandRows(), rows);
    // A row that is not its table's last is measured in a band where it is not the last either,
    // as a rule for a last child would otherwise take it for one.
    const std::size_t extra = to < rows ? 1 : 0;
    std::vector<std::pair<std::size_t, std::size_t>> windows(tables.size(), {0, 0});
    windows[table] = {from, to + extra};
    ReportBands::Text text = m_bands->BandText(windows);
    ParsedBody parsed = ParseBody(*m_layoutDc, m_layoutScale.pixelScale, m_layoutScale.fontScale, m_dcKeepsWords,
                                  m_images, text.text, {}, text.tableContents);
    if (wxHtmlContainerCell* cells = parsed.tablesAt[table])
        AddColumnExtents(*cells, tables[table].columns, extents[table], extra * tables[table].columns);
}

void ReportPages::GatherColumnExtents(const std::function<void(int)>& progress)
{
    const std::vector<BlockTableRows>& tables = m_bands->Tables();
    const std::size_t bands = m_measuringBands.size();
    // Measuring is most of a banded layout's work, and each band is measured on its own: the
    // shares of the bands are measured by child processes, when the run has no other thread.
    const std::vector<ChildShare> shares =
        RunInChildren(bands, kMostMeasuringWorkers,
                      [&](std::size_t first, std::size_t last, const std::function<void()>& tick) {
                          std::vector<ColumnExtents> extents(tables.size());
                          for (std::size_t band = first; band < last; ++band)
                          {
                              MeasureBand(band, extents);
                              tick();
                          }
                          return SerializedExtents(extents);
                      });
    std::size_t measured = 0;
    for (const ChildShare& share : shares)
    {
        std::vector<ColumnExtents> extents(tables.size());
        if (!share.done || !ReadExtents(share.bytes, extents))
        {
            extents.assign(tables.size(), ColumnExtents());
            for (std::size_t band = share.first; band < share.last; ++band)
            {
                MeasureBand(band, extents);
                if (progress)
                    progress(int(double(measured + band - share.first + 1) / bands * kMeasuredPercent));
            }
        }
        for (std::size_t table = 0; table < tables.size(); ++table)
            MergeExtents(extents[table], m_extents[table]);
        measured += share.last - share.first;
        if (progress)
            progress(int(double(measured) / std::max<std::size_t>(bands, 1) * kMeasuredPercent));
    }
}

bool ReportPages::LayOutBand(std::size_t first, std::size_t count, bool atPageWidth)
{
    m_pagedBody.reset();
    m_body.reset();
    m_links.Clear();
    m_linksGathered = false;
    m_shownWindow = SIZE_MAX;
    m_bandWidth = -1;
    const std::vector<BlockTableRows>& tables = m_bands->Tables();
    const std::size_t last = std::min(first + count, m_bands->RowCount());
    std::vector<std::pair<std::size_t, std::size_t>> windows;
    for (std::size_t table = 0; table < tables.size(); ++table)
    {
        const std::size_t tableFirst = m_tableFirstRows[table];
        const std::size_t from = std::clamp(first, tableFirst, tableFirst + tables[table].rows) - tableFirst;
        const std::size_t to = std::clamp(last, tableFirst, tableFirst + tables[table].rows) - tableFirst;
        windows.emplace_back(from, std::max(from, to));
    }
    ReportBands::Text text = m_bands->BandText(windows);
    ParsedBody band = ParseBody(*m_layoutDc, m_layoutScale.pixelScale, m_layoutScale.fontScale, m_dcKeepsWords,
                                m_images, text.text, {}, text.tableContents);
    m_body = std::move(band.cells);
    m_bandTables = band.tablesAt;
    m_bandFirst = first;
    m_bandCount = last - first;
    for (std::size_t table = 0; table < tables.size(); ++table)
    {
        if (!m_bandTables[table])
            return false;
        AskForColumnExtents(*m_bandTables[table], tables[table].columns, m_extents[table]);
    }
    m_body->SetIndent(0, wxHTML_INDENT_ALL, wxHTML_UNITS_PIXELS);
    int width = m_layoutWidth;
    if (atPageWidth)
        width = LayOutAtWidth(m_areaWidth);
    else
        m_body->Layout(m_layoutWidth);
    m_bandAsked = count;
    m_bandWidth = width;
    m_pagedBody = std::make_unique<PagedDocument>(*m_body);
    m_breaks.FindTables(m_frame.repeatCaptions ? band.captionedTables : std::vector<wxHtmlContainerCell*>());

    m_bandRowTops.assign(m_bandCount, 0);
    for (std::size_t table = 0; table < tables.size(); ++table)
    {
        const std::size_t columns = tables[table].columns;
        const std::size_t tableFirst = m_tableFirstRows[table];
        const std::size_t rows = windows[table].second - windows[table].first;
        if (rows == 0)
            continue;
        const int tableTop = m_bandTables[table]->GetAbsPos().y;
        std::size_t cell = 0;
        const std::size_t captionCells = tables[table].captions ? columns : 0;
        for (const wxHtmlCell* child = m_bandTables[table]->GetFirstChild(); child; child = child->GetNext(), ++cell)
        {
            if (cell < captionCells || (cell - captionCells) % columns != 0)
                continue;
            const std::size_t row = (cell - captionCells) / columns;
            if (row >= rows)
                break;
            m_bandRowTops[tableFirst + windows[table].first + row - first] = tableTop + child->GetPosY();
        }
    }
    return true;
}

int ReportPages::BandRowTop(std::size_t row) const
{
    return m_bandRowTops[row - m_bandFirst];
}

void ReportPages::PaginateBands(int bodyHeight, const std::function<void(int)>& progress)
{
    StartPagination();
    do
    {
        if (progress)
            progress(int(double(m_cursor.first) / std::max<std::size_t>(m_bands->RowCount(), 1) * 100));
    } while (!PaginateNextBand(bodyHeight));
}

void ReportPages::StartPagination()
{
    m_windows.clear();
    m_bandPages.clear();
    m_cursor = PaginationCursor{0, m_bands->BandRows(), 0, 0, false};
}

bool ReportPages::PaginateNextBand(int bodyHeight)
{
    PaginationCursor& at = m_cursor;
    const std::size_t allRows = m_bands->RowCount();
    if (at.done)
        return true;
    // Done as well when a band does not come out as the scan found it, with the pages so far.
    at.done = true;
    // The first band is often the one just laid out to find the body's width.
    const bool laidOut = m_bandWidth == m_layoutWidth && m_bandFirst == at.first && m_bandAsked == at.count;
    if (!laidOut && !LayOutBand(at.first, at.count, false))
        return true;
    const std::size_t last = at.first + m_bandCount;
    const int shift = at.first == 0 ? 0 : at.firstRowTop - BandRowTop(at.first);
    // A page is cut here only while the rows it could reach, and the one below them, are in the
    // band.
    const int trustedEnd = last == allRows ? INT_MAX : BandRowTop(last - 1);
    std::function<bool(int)> mayStartAt;
    if (last < allRows)
        mayStartAt = [trustedEnd, bodyHeight](int pos) { return pos <= trustedEnd - bodyHeight; };
    const std::size_t window = m_windows.size();
    m_windows.push_back(BandWindow{at.first, at.count, shift});
    const int stop = m_breaks.PaginateFrom(*m_pagedBody, bodyHeight, at.pageTop - shift, mayStartAt);
    for (int page = 1; page <= m_breaks.PageCount(); ++page)
    {
        BandPage kept{window, m_breaks.PageTop(page), m_breaks.PageBottom(page), {}};
        for (const TableSpan* table : m_breaks.Captions(page))
            kept.captions.push_back(*table);
        m_bandPages.push_back(std::move(kept));
    }
    m_shownWindow = window;
    if (stop == wxNOT_FOUND)
        return true;
    at.done = false;
    if (m_breaks.PageCount() == 0)
        m_windows.pop_back();
    at.pageTop = stop + shift;
    // The next band starts at the last row of a period that begins at or above the page.
    std::size_t next = at.first;
    for (std::size_t row = last; row-- > at.first;)
    {
        if (BandRowTop(row) <= stop && TableRow(row).second % m_rowPeriod == 0)
        {
            next = row;
            break;
        }
    }
    if (next == at.first && m_breaks.PageCount() == 0)
        at.count *= 2;
    at.first = next;
    at.firstRowTop = BandRowTop(at.first) + shift;
    return false;
}

void ReportPages::ShowWindow(std::size_t window)
{
    if (window == m_shownWindow)
        return;
    LayOutBand(m_windows[window].first, m_windows[window].count, false);
    m_shownWindow = window;
}

int ReportPages::LayOutAtWidth(int pageWidth)
{
    m_body->Layout(pageWidth);
    m_layoutWidth = pageWidth;
    m_bodyScale = 1;
    if (!m_frame.fitToWidth || m_body->GetWidth() <= pageWidth)
        return pageWidth;
    // Laid out again at the width it needs, so that its text fills that width as a whole; a table
    // given a share of the width grows with it, hence a few rounds.
    int laidOutAt = pageWidth;
    for (int round = 0; round < 4 && m_body->GetWidth() > m_layoutWidth; ++round)
    {
        m_layoutWidth = m_body->GetWidth();
        m_body->Layout(m_layoutWidth);
        laidOutAt = m_layoutWidth;
    }
    m_layoutWidth = std::max(m_layoutWidth, m_body->GetWidth());
    m_bodyScale = double(pageWidth) / m_layoutWidth;
    return laidOutAt;
}

bool ReportPages::WiderThanPage() const
{
    return m_body->GetWidth() > m_areaWidth && !m_frame.fitToWidth;
}

void ReportPages::Paginate(const std::function<void(int)>& progress)
{
    // The header and footer are measured with the real page count, which is known only after
    // pagination: a count with more digits can wrap a line and change the page area.
    const auto paginate = [this, &progress] {
        if (m_bands)
            PaginateBands(BodyHeight(), progress);
        else
            m_breaks.Paginate(*m_pagedBody, BodyHeight());
    };
    m_headerHeight = MeasureHeight(m_frame.header, 1);
    m_footerHeight = MeasureHeight(m_frame.footer, 1);
    paginate();
    const int pageCount = PageCount();
    const int headerHeight = MeasureHeight(m_frame.header, pageCount);
    const int footerHeight = MeasureHeight(m_frame.footer, pageCount);
    if (headerHeight != m_headerHeight || footerHeight != m_footerHeight)
    {
        m_headerHeight = headerHeight;
        m_footerHeight = footerHeight;
        paginate();
    }
}

int ReportPages::AreaHeight() const
{
    return std::max(1, int(m_layoutScale.pixelsPerMmY *
                           (m_layoutScale.mmHeight - m_frame.marginTop - m_frame.marginBottom)));
}

int ReportPages::BodyHeight() const
{
    const int areaHeight = AreaHeight();
    int height = areaHeight;
    if (m_headerHeight)
        height -= int(m_headerHeight + m_frame.gap * m_layoutScale.pixelsPerMmY);
    if (m_footerHeight)
        height -= int(m_footerHeight + m_frame.gap * m_layoutScale.pixelsPerMmY);
    // A header and footer that fill the page would leave pages of a few pixels each.
    return std::max(1, int(std::max(height, areaHeight / 4) / m_bodyScale));
}

void ReportPages::ClearPages()
{
    m_breaks.ClearPages();
    m_bandPages.clear();
    m_counting = false;
}

void ReportPages::Clear()
{
    m_pagedBody.reset();
    m_body.reset();
    m_breaks.Clear();
    m_links.Clear();
    m_linksGathered = false;
    m_bands.reset();
    m_windows.clear();
    m_bandPages.clear();
    m_bandTables.clear();
    m_bandRowTops.clear();
    m_shownWindow = SIZE_MAX;
    m_measuringBands.clear();
    m_measured.clear();
    m_counting = false;
}

void ReportPages::SetFrameText(const wxString& pageTemplate, int page, int pageCount)
{
    std::unique_ptr<wxHtmlContainerCell> cells(
        static_cast<wxHtmlContainerCell*>(m_frameParser->Parse(ExpandPagePlaceholders(pageTemplate, page, pageCount))));
    // The renderer lays them out without taking them; the cells it had go only after that.
    m_frameRenderer->SetHtmlCell(*cells);
    m_frameCells = std::move(cells);
}

int ReportPages::MeasureHeight(const wxString& pageTemplate, int pageCount)
{
    if (pageTemplate.empty())
        return 0;
    SetFrameText(pageTemplate, 1, pageCount);
    return m_frameRenderer->GetTotalHeight();
}

wxString ReportPages::PageText(int page)
{
    int top = 0, bottom = 0;
    if (m_bands)
    {
        const BandPage& shown = m_bandPages[page - 1];
        ShowWindow(shown.window);
        top = shown.top;
        bottom = shown.bottom;
    }
    else
    {
        top = m_breaks.PageTop(page);
        bottom = m_breaks.PageBottom(page);
    }
    wxString text;
    struct Open
    {
        const wxHtmlCell* cell;
        int top;  // of the cell's parent in the body
    };
    std::vector<Open> open{{m_body->GetFirstChild(), m_body->GetPosY()}};
    while (!open.empty())
    {
        Open& at = open.back();
        const wxHtmlCell* const cell = at.cell;
        if (!cell)
        {
            open.pop_back();
            continue;
        }
        at.cell = cell->GetNext();
        const int cellTop = at.top + cell->GetPosY();
        if (cellTop >= bottom || cellTop + cell->GetHeight() <= top)
            continue;
        if (cell->GetFirstChild())
            open.push_back(Open{cell->GetFirstChild(), cellTop});
        else if (cellTop >= top && cell->IsTerminalCell())
        {
            // Cells without text, such as fonts, colours and the column extents of a band, add
            // nothing that a reader of the page sees.
            const wxString word = cell->ConvertToText(nullptr);
            if (!word.empty())
                text += word + ' ';
        }
    }
    return text;
}

void ReportPages::AddFrameLinks(int left, int top, PageLinkMarks& links) const
{
    AddAllLinks(*m_frameCells, BandPlacement{0, INT_MAX, left, top, 1}, links);
}

void ReportPages::RenderBody(wxDC& dc, int x, int y, int top, int bottom, const PageCaptions& captions,
                             PageLinkMarks* links, PageLinkMarks& logical)
{
    if (links && !m_linksGathered)
    {
        m_links.Gather(*m_body);
        m_linksGathered = true;
    }
    for (const TableSpan* table : captions)
    {
        const int height = table->captionBottom - table->top;
        wxDCClipper tableOnly(dc, x + table->left, y, table->width, height);
        m_pagedBody->Render(dc, x, y, table->top, table->captionBottom, m_layoutWidth);
        if (links)
            m_links.AddBand(BandPlacement{table->top, table->captionBottom, x, y, m_bodyScale}, false, logical);
        y += height;
    }
    m_pagedBody->Render(dc, x, y, top, bottom, m_layoutWidth);
    if (links)
        m_links.AddBand(BandPlacement{top, bottom, x, y, m_bodyScale}, true, logical);
}

void ReportPages::RenderPage(wxDC& dc, const PageScale& scale, int page, PageLinkMarks* links)
{
    PageLinkMarks logical;
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const int left = int(scale.pixelsPerMmX * m_frame.marginLeft);
    const int bodyTop = int(scale.pixelsPerMmY * (m_frame.marginTop + (m_headerHeight == 0 ? 0 : m_frame.gap))) +
                        m_headerHeight;
    {
        double userScaleX = 1, userScaleY = 1;
        dc.GetUserScale(&userScaleX, &userScaleY);
        dc.SetUserScale(userScaleX * m_bodyScale, userScaleY * m_bodyScale);
        const int x = int(left / m_bodyScale);
        const int y = int(bodyTop / m_bodyScale);
        if (m_bands)
        {
            const BandPage& shown = m_bandPages[page - 1];
            ShowWindow(shown.window);
            PageCaptions captions;
            for (const TableSpan& table : shown.captions)
                captions.push_back(&table);
            RenderBody(dc, x, y, shown.top, shown.bottom, captions, links, logical);
        }
        else
            RenderBody(dc, x, y, m_breaks.PageTop(page), m_breaks.PageBottom(page), m_breaks.Captions(page), links,
                       logical);
        dc.SetUserScale(userScaleX, userScaleY);
    }

    // The header and footer are parsed on the DC the body was laid out on, so that their lines
    // break where they broke when they were measured, and drawn on dc.
    const int pageCount = PageCount();
    m_frameParser->SetDC(m_layoutDc, m_layoutScale.pixelScale, m_layoutScale.fontScale);
    m_frameRenderer->SetDC(&dc, scale.pixelScale, scale.fontScale);
    if (!m_frame.header.empty())
    {
        SetFrameText(m_frame.header, page, pageCount);
        const int top = int(scale.pixelsPerMmY * m_frame.marginTop);
        m_frameRenderer->Render(left, top);
        if (links)
            AddFrameLinks(left, top, logical);
    }
    if (!m_frame.footer.empty())
    {
        SetFrameText(m_frame.footer, page, pageCount);
        const int top = int(scale.pageHeight - scale.pixelsPerMmY * m_frame.marginBottom - m_footerHeight);
        m_frameRenderer->Render(left, top);
        if (links)
            AddFrameLinks(left, top, logical);
    }
    if (links)
        ToDevicePixels(dc, logical, *links);
}
