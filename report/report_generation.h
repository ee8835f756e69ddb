// Making the report of a template: into a new report file, or into a text in memory.
#pragma once

#include "report/parameters.h"
#include "report/template_processor.h"
#include "report/value_text.h"

#include <cstdint>
#include <string>

class DbConnection;
class RowProgress;

// The blocks of a run: each runs its statement on the connection; tables count their rows on
// the progress window. Once a stop is requested no block runs its statement. Each "${NAME}" of
// a parameter in a statement becomes its value as a quoted string literal, escaped for the
// connection's character set; in a start tag, its markup text.
class DatabaseBlocks : public BlockWriter
{
public:
    DatabaseBlocks(DbConnection& connection, RowProgress& progress, ValueText values = ValueText::Markup,
                   const Parameters& parameters = {})
        : m_connection(connection), m_progress(progress), m_values(values), m_parameters(parameters)
    {
    }
    void WriteTable(const std::string& startTag, const std::string& query, ReportSink& sink) override;
    void WriteLabel(const std::string& startTag, const std::string& query, ReportSink& sink) override;

private:
    class ValuesAsWritten;
    std::string WithParameters(const std::string& statement);

    DbConnection& m_connection;
    RowProgress& m_progress;
    ValueText m_values;
    Parameters m_parameters;
};

// The name of a report file made at the given local time: "temp//%u.html", or "%u.html" outside
// a temp folder; from the second attempt on the number gets "-2", "-3", ...
std::string ReportFileName(bool inTempFolder, std::uint32_t localSeconds, unsigned attempt);

// Copies the template into a new report file named after the local time and returns its path.
// "temp//" is used when a folder "temp" exists; otherwise "Not exists directory temp!" goes to
// "error.log". The report is written under a temporary name beside it ("<name>.XXXXXX", mode
// 0666 less the umask) and takes its name only once complete, exclusively, so a report never
// replaces another: a name taken by then moves on to the next numbered one. An empty path means
// there is no report: it could not be created ("Not create file <name>"), a write or the close
// failed ("Not write file <name>"), or a stop was requested ("Interrupted by signal <n>: the
// report was not written"); no file of either name is left then. A template that cannot be read
// becomes "Not read file <template>" in the log; what was copied of it stays.
// With parameters, each "${NAME}" of one in the template's text becomes its markup text.
std::string GenerateReportFile(const std::string& templatePath, std::uint32_t localSeconds,
                               BlockWriter& blocks, const Parameters& parameters = {});

// The report of the template as a text.
std::string GenerateReportText(const std::string& templatePath, BlockWriter& blocks,
                               const Parameters& parameters = {});
