// The QUERY_TABLE block: the rows of a statement as an HTML table.
#pragma once

#include "report/value_text.h"

#include <string>
#include <vector>

class DbConnection;
class ReportSink;
class RowProgress;

// The value of an attribute of a start tag; name includes its "=" ("TableStatement="). A value
// in single quotes may hold blanks; otherwise it ends at the first blank or before the tag's
// closing ">". Empty when the attribute is absent. Names compare case-sensitively.
std::string GetTagAttribute(const std::string& startTag, const std::string& name);

// Appends the pieces of text between separators to list, empty pieces included ("a||b" gives
// three, "a|" two), and returns the list.
std::vector<std::string>& SplitList(std::string text, char separator, std::vector<std::string>& list);

// Runs the statement and writes its rows as a table, with a caption cell per column when the
// tag has "NameFields=". Values, and the column names that stand in for missing captions, are
// written in the given form, SQL NULL as an empty cell. Nothing is written when the statement is
// refused. The rows end early once a stop is requested.
void WriteQueryTable(const std::string& startTag, const std::string& query, ReportSink& sink,
                     DbConnection& connection, RowProgress& progress, ValueText values = ValueText::Markup);
