#include "report/table_block.h"

#include "db/db_connection.h"
#include "report/interruption.h"
#include "report/report_sink.h"
#include "report/row_progress.h"
#include "report/tag_attributes.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// Rows between two looks at the clock.
constexpr std::uint32_t kClockStride = 64;
// Larger than any sink's drain size, so that a full block goes on to the file without a copy.
constexpr std::size_t kBlockSize = 1024 * 1024;

// Two words of the given size that overlap in the middle: any size from one word to two.
template <typename Word>
inline void CopyTwoWords(char* to, const char* from, std::size_t size)
{
    Word head, tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + size - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + size - sizeof tail, &tail, sizeof tail);
}

// Most pieces of a row (a cell's tags, a number) are a few bytes long, and for them the call to
// memcpy and its choice of a method cost more than the copy: a fifth of the time of writing a
// table of a million rows, measured.
inline void CopyBytes(char* to, const char* from, std::size_t size)
{
    if (size > 16)
        std::memcpy(to, from, size);
    else if (size >= 8)
        CopyTwoWords<std::uint64_t>(to, from, size);
    else if (size >= 4)
        CopyTwoWords<std::uint32_t>(to, from, size);
    else if (size > 0)
    {
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    }
}

// The rows of a table, put together at a cursor and handed to the sink a block at a time: an
// append to the sink for each piece and a strlen for each value took a quarter of the time of
// writing a large table.
class RowBlock
{
public:
    explicit RowBlock(ReportSink& sink)
        : m_sink(sink), m_start(new char[kBlockSize]), m_cursor(m_start.get()), m_end(m_start.get() + kBlockSize)
    {
    }

    void Put(std::string_view bytes)
    {
        if (!Fits(bytes.size()))
        {
            m_sink.Write(bytes);
            return;
        }
        CopyBytes(m_cursor, bytes.data(), bytes.size());
        m_cursor += bytes.size();
    }

    void PutValue(std::string_view value, ValueText form)
    {
        if (form == ValueText::Markup)
            Put(value);
        else if (Fits(MaxValueSize(value.size(), form)))
            m_cursor = ::PutValue(m_cursor, value, form);
        else
            WriteValue(m_sink, value, form);
    }

    // Hands on everything put so far.
    void Flush()
    {
        m_sink.Write(std::string_view(m_start.get(), static_cast<std::size_t>(m_cursor - m_start.get())));
        m_cursor = m_start.get();
    }

private:
    // Whether size bytes fit at the cursor, once the block is handed on if need be; what is
    // larger than a block goes to the sink directly, after the block.
    bool Fits(std::size_t size)
    {
        if (size <= static_cast<std::size_t>(m_end - m_cursor))
            return true;
        Flush();
        return size <= kBlockSize;
    }

    ReportSink& m_sink;
    std::unique_ptr<char[]> m_start;
    char* m_cursor;
    char* m_end;
};

std::vector<std::string> ItemsOf(const std::string& value)
{
    std::vector<std::string> items;
    if (!value.empty())
        SplitList(value, '|', items);
    return items;
}

const std::string* NonEmptyItem(const std::vector<std::string>& items, std::uint32_t column)
{
    return column < items.size() && !items[column].empty() ? &items[column] : nullptr;
}

std::string CellOpener(const std::string* attributes)
{
    return attributes ? "<td " + *attributes + ">" : "<td>";
}

}  // namespace

void WriteQueryTable(const std::string& startTag, const std::string& query, ReportSink& sink,
                     DbConnection& connection, RowProgress& progress, ValueText values,
                     const Parameters& parameters)
{
    const auto attribute = [&](const std::string& name) {
        return SubstituteParameters(GetTagAttribute(startTag, name), parameters, MarkupText);
    };
    const std::string tableStatement = attribute("TableStatement=");
    const std::string nameFields = attribute("NameFields=");
    const std::string paramFields = attribute("ParamFields=");
    const std::string paramCaption = attribute("ParamCaption=");
    const std::string textFields = attribute("TextFields=");
    const bool withCaptions = startTag.find("NameFields=") != std::string::npos;

    progress.Begin();
    if (!connection.QueryRows(query))
        return;
    const std::uint32_t fieldCount = connection.FieldCount();
    const auto rowCount = [&] {
        return connection.AllRowsRead() ? connection.RowCount() : RowProgress::kUnknownRowCount;
    };
    progress.Open(rowCount());

    const std::uint64_t tableStart = sink.Mark();
    sink.Write(tableStatement.empty() ? "<table>" : "<table " + tableStatement + ">");

    const std::vector<std::string> dataItems = ItemsOf(paramFields);
    const std::vector<std::string> captionItems = ItemsOf(paramCaption);
    const std::vector<std::string> textItems = ItemsOf(textFields);
    std::vector<std::string> dataOpeners;
    std::vector<std::string> captionOpeners;
    std::vector<ValueText> valueForms;
    for (std::uint32_t column = 0; column < fieldCount; ++column)
    {
        dataOpeners.push_back(CellOpener(NonEmptyItem(dataItems, column)));
        const std::string* captionAttributes = NonEmptyItem(captionItems, column);
        captionOpeners.push_back(captionAttributes ? CellOpener(captionAttributes) : dataOpeners.back());
        if (column < textItems.size())
            valueForms.push_back(textItems[column] == "1" ? ValueText::Escaped : ValueText::Markup);
        else
            valueForms.push_back(values);
    }

    if (withCaptions)
    {
        const std::vector<std::string> captions = ItemsOf(nameFields);
        for (std::uint32_t column = 0; column < fieldCount; ++column)
        {
            sink.Write(captionOpeners[column]);
            const std::string* caption = NonEmptyItem(captions, column);
            if (caption)
                sink.Write(*caption);
            else
                WriteValue(sink, connection.FieldName(column), values);
            sink.Write("</td>");
        }
    }

    // What goes before each column's value, and after the last one to end the row.
    std::vector<std::string> joints(fieldCount + 1);
    joints[0] = "<tr>";
    for (std::uint32_t column = 0; column < fieldCount; ++column)
    {
        joints[column] += dataOpeners[column];
        joints[column + 1] = "</td>";
    }
    joints[fieldCount] += "</tr>";

    RowBlock block(sink);
    ProgressPacer pacer(kProgressInterval, ProgressPacer::Clock::now());
    // A stopped run's report is thrown away, so the rest of a large table is not worth fetching.
    for (std::uint32_t written = 0; connection.HasRow() && !InterruptionRequested();)
    {
        for (std::uint32_t column = 0; column < fieldCount; ++column)
        {
            block.Put(joints[column]);
            block.PutValue(connection.ValueBytes(column), valueForms[column]);
        }
        block.Put(joints[fieldCount]);
        ++written;
        // The last row is known as the one after which there is none.
        connection.FetchNextRow();
        if (!connection.HasRow() || (written % kClockStride == 0 && pacer.Due(ProgressPacer::Clock::now())))
            progress.Show(written, rowCount());
    }
    block.Flush();
    if (!connection.AllRowsRead())
        connection.AbandonRows();

    // Rows that broke off after some were written: the block writes nothing, as for a result
    // refused before its first row.
    if (connection.RowsRefused())
        sink.TakeBack(tableStart);
    else
        sink.Write("</table>");
    progress.Close();
}
