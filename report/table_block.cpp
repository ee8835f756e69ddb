#include "report/table_block.h"

#include "db/db_connection.h"
#include "report/interruption.h"
#include "report/report_sink.h"
#include "report/row_progress.h"

#include <cstdint>

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// Rows between two looks at the clock.
constexpr std::uint32_t kClockStride = 64;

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

std::string GetTagAttribute(const std::string& startTag, const std::string& name)
{
    const std::size_t found = startTag.find(name);
    if (found == std::string::npos)
        return {};
    const std::size_t value = found + name.size();
    if (value < startTag.size() && startTag[value] == '\'')
    {
        const std::size_t closing = startTag.find('\'', value + 1);
        if (closing != std::string::npos)
            return startTag.substr(value + 1, closing - value - 1);
    }
    const std::size_t blank = startTag.find(' ', value);
    if (blank != std::string::npos)
        return startTag.substr(value, blank - value);
    if (value >= startTag.size())
        return {};
    return startTag.substr(value, startTag.size() - 1 - value);
}

std::vector<std::string>& SplitList(std::string text, char separator, std::vector<std::string>& list)
{
    std::size_t start = 0;
    for (std::size_t found = text.find(separator); found != std::string::npos;
         found = text.find(separator, start))
    {
        list.push_back(text.substr(start, found - start));
        start = found + 1;
    }
    list.push_back(text.substr(start));
    return list;
}

void WriteQueryTable(const std::string& startTag, const std::string& query, ReportSink& sink,
                     DbConnection& connection, RowProgress& progress, ValueText values)
{
    const std::string tableStatement = GetTagAttribute(startTag, "TableStatement=");
    const std::string nameFields = GetTagAttribute(startTag, "NameFields=");
    const std::string paramFields = GetTagAttribute(startTag, "ParamFields=");
    const std::string paramCaption = GetTagAttribute(startTag, "ParamCaption=");
    const bool withCaptions = startTag.find("NameFields=") != std::string::npos;

    progress.Begin();
    if (!connection.Query(query))
        return;
    const std::uint32_t rowCount = connection.RowCount();
    const std::uint32_t fieldCount = connection.FieldCount();
    progress.Open(rowCount);

    sink.Write(tableStatement.empty() ? "<table>" : "<table " + tableStatement + ">");

    const std::vector<std::string> dataItems = ItemsOf(paramFields);
    const std::vector<std::string> captionItems = ItemsOf(paramCaption);
    std::vector<std::string> dataOpeners;
    std::vector<std::string> captionOpeners;
    for (std::uint32_t column = 0; column < fieldCount; ++column)
    {
        dataOpeners.push_back(CellOpener(NonEmptyItem(dataItems, column)));
        const std::string* captionAttributes = NonEmptyItem(captionItems, column);
        captionOpeners.push_back(captionAttributes ? CellOpener(captionAttributes) : dataOpeners.back());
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

    ProgressPacer pacer(kProgressInterval, ProgressPacer::Clock::now());
    // A stopped run's report is thrown away, so the rest of a large table is not worth fetching.
    for (std::uint32_t row = 0; row < rowCount && !InterruptionRequested(); ++row)
    {
        if (row > 0)
            connection.FetchNextRow();
        sink.Write("<tr>");
        for (std::uint32_t column = 0; column < fieldCount; ++column)
        {
            sink.Write(dataOpeners[column]);
            if (const char* value = connection.Value(column))
                WriteValue(sink, value, values);
            sink.Write("</td>");
        }
        sink.Write("</tr>");
        const std::uint32_t written = row + 1;
        if (written == rowCount || (written % kClockStride == 0 && pacer.Due(ProgressPacer::Clock::now())))
            progress.Show(written, rowCount);
    }

    sink.Write("</table>");
    progress.Close();
}
