// The QUERY_LABEL block: the rows of a statement as one line of text.
#pragma once

#include "report/value_text.h"

#include <string>

class DbConnection;
class ReportSink;

// Runs the statement and writes "<label>", the rows joined by "<br>" with their values joined
// by "|" (SQL NULL as "(null)"), and "</label>". Nothing is written when the statement is refused.
void WriteQueryLabel(const std::string& query, ReportSink& sink, DbConnection& connection,
                     ValueText values = ValueText::Markup);
