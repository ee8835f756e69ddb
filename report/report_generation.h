// Making the report of a template: into a new report file, or into a text in memory.
#pragma once

#include "report/template_processor.h"

#include <cstdint>
#include <string>

class DbConnection;
class RowProgress;

// The blocks of a run: each runs its statement on the connection; tables count their rows on
// the progress window.
class DatabaseBlocks : public BlockWriter
{
public:
    DatabaseBlocks(DbConnection& connection, RowProgress& progress)
        : m_connection(connection), m_progress(progress)
    {
    }
    void WriteTable(const std::string& startTag, const std::string& query, ReportSink& sink) override;
    void WriteLabel(const std::string& query, ReportSink& sink) override;

private:
    DbConnection& m_connection;
    RowProgress& m_progress;
};

// The name of a report file made at the given local time: "temp//%u.html", or "%u.html" outside
// a temp folder; from the second attempt on the number gets "-2", "-3", ...
std::string ReportFileName(bool inTempFolder, std::uint32_t localSeconds, unsigned attempt);

// Copies the template into a new report file named after the local time and returns its path.
// "temp//" is used when a folder "temp" exists; otherwise "Not exists directory temp!" goes to
// "error.log". The file is created exclusively, so a report never replaces another: a name
// already taken moves on to the next numbered one. A template that cannot be read, a report
// file that cannot be created or written becomes a line in "error.log"; what was copied stays.
std::string GenerateReportFile(const std::string& templatePath, std::uint32_t localSeconds,
                               BlockWriter& blocks);

// The report of the template as a text.
std::string GenerateReportText(const std::string& templatePath, BlockWriter& blocks);
