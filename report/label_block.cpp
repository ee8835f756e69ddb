/*
 * Writes the rows of one statement into the sink, asking the connection for one row at a time. The
 * form of the values is settled first, so a tag's own attribute wins over the caller's choice for
 * the whole label.
 */
#include "report/label_block.h"

#include "db/db_connection.h"
#include "report/report_sink.h"
#include "report/tag_attributes.h"

#include <cstdint>

void WriteQueryLabel(const std::string& startTag, const std::string& query, ReportSink& sink,
                     DbConnection& connection, ValueText values, const Parameters& parameters)
{
    if (startTag.find("TextValues=") != std::string::npos)
    {
        const std::string textValues =
            SubstituteParameters(GetTagAttribute(startTag, "TextValues="), parameters, MarkupText);
        values = textValues == "1" ? ValueText::Escaped : ValueText::Markup;
    }
    if (!connection.Query(query))
        return;
    sink.Write("<label>");
    const std::uint32_t rowCount = connection.RowCount();
    const std::uint32_t fieldCount = connection.FieldCount();
    for (std::uint32_t row = 0; row < rowCount; ++row)
    {
        // A successful Query leaves the first row current, so only the later rows are fetched: two
        // rows take one fetch and one "<br>".
        if (row > 0)
        {
            connection.FetchNextRow();
            sink.Write("<br>");
        }
        for (std::uint32_t column = 0; column < fieldCount; ++column)
        {
            if (column > 0)
                sink.PutC('|');
            const char* value = connection.Value(column);
            if (value)
                WriteValue(sink, value, values);
            else
                sink.Write("(null)");
        }
    }
    sink.Write("</label>");
}
