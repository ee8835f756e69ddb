// The QUERY_TABLE block: the rows of a statement as an HTML table.
#pragma once

#include "report/parameters.h"
#include "report/value_text.h"

#include <string>

class DbConnection;
class ReportSink;
class RowProgress;

// Runs the statement and writes its rows as a table, with a caption cell per column when the
// tag has "NameFields=". Values, and the column names that stand in for missing captions, are
// written in the given form, SQL NULL as an empty cell; "TextFields=" decides over the form for
// the values of the columns it lists, "1" escaped and anything else markup. Nothing is written when the statement is
// refused. The rows end early once a stop is requested. Each "${NAME}" of a parameter in an
// attribute's value becomes its markup text once the attributes are found in the tag as the
// template holds it, so that no value adds an attribute or ends one.
void WriteQueryTable(const std::string& startTag, const std::string& query, ReportSink& sink,
                     DbConnection& connection, RowProgress& progress, ValueText values = ValueText::Markup,
                     const Parameters& parameters = {});
