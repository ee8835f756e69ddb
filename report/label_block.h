// The QUERY_LABEL block: the rows of a statement as one line of text.
#pragma once

#include "report/parameters.h"
#include "report/value_text.h"

#include <string>

class DbConnection;
class ReportSink;

// Runs the statement and writes "<label>", the rows joined by "<br>" with their values joined
// by "|" (SQL NULL as "(null)"), and "</label>". Nothing is written when the statement is refused.
// The values are written in the given form unless the tag has "TextValues=": escaped for "1",
// markup for any other value. The attribute is found in the tag as the template holds it, and
// each "${NAME}" of a parameter in its value becomes the parameter's markup text.
void WriteQueryLabel(const std::string& startTag, const std::string& query, ReportSink& sink,
                     DbConnection& connection, ValueText values = ValueText::Markup,
                     const Parameters& parameters = {});
