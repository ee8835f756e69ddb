#include "report/report_generation.h"

#include "db/db_connection.h"
#include "report/interruption.h"
#include "report/label_block.h"
#include "report/report_sink.h"
#include "report/table_block.h"
#include "report/template_source.h"
#include "settings/log_file.h"
#include "settings/temporary_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Enough for every report one second could see; beyond it something else is wrong.
constexpr unsigned kMaxNameAttempts = 10000;

bool IsExistingFolder(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

int OpenTemplate(const std::string& templatePath)
{
    const int fd = open(templatePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        WriteLogLine("Not read file " + templatePath, kErrorLog);
    return fd;
}

void CopyTemplateFrom(int templateFd, const std::string& templatePath, ReportSink& sink,
                      BlockWriter& blocks, const Parameters& parameters)
{
    TemplateSource source(templateFd);
    if (parameters.empty())
        CopyTemplate(source, sink, blocks);
    else
    {
        ParameterSink substituting(sink, parameters);
        CopyTemplate(source, substituting, blocks);
        substituting.Flush();
    }
    if (source.Failed())
        WriteLogLine("Not read file " + templatePath, kErrorLog);
}

enum class Naming { Named, Taken, Failed };

// Gives the complete file the name, unless a file of that name exists: the test and the rename
// are one step, so a report made at the same time by another run is never replaced.
Naming GiveName(const std::string& temporaryPath, const std::string& reportPath)
{
    if (renameat2(AT_FDCWD, temporaryPath.c_str(), AT_FDCWD, reportPath.c_str(), RENAME_NOREPLACE) == 0)
        return Naming::Named;
    if (errno == EEXIST)
        return Naming::Taken;
    // Some network and FUSE file systems refuse the flag; a hard link is exclusive there too.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return Naming::Failed;
    if (link(temporaryPath.c_str(), reportPath.c_str()) != 0)
        return errno == EEXIST ? Naming::Taken : Naming::Failed;
    unlink(temporaryPath.c_str());
    return Naming::Named;
}

std::string NameReport(const std::string& temporaryPath, bool inTempFolder, std::uint32_t localSeconds)
{
    std::string reportPath;
    for (unsigned attempt = 1; attempt <= kMaxNameAttempts; ++attempt)
    {
        reportPath = ReportFileName(inTempFolder, localSeconds, attempt);
        const Naming naming = GiveName(temporaryPath, reportPath);
        if (naming == Naming::Named)
            return reportPath;
        if (naming == Naming::Failed)
            break;
    }
    unlink(temporaryPath.c_str());
    WriteLogLine("Not create file " + reportPath, kErrorLog);
    return {};
}

}  // namespace

// The values of the database are never searched for parameters.
class DatabaseBlocks::ValuesAsWritten
{
public:
    explicit ValuesAsWritten(ReportSink& sink) : m_sink(dynamic_cast<ParameterSink*>(&sink))
    {
        if (m_sink)
            m_sink->Suspend();
    }
    ~ValuesAsWritten()
    {
        if (m_sink)
            m_sink->Resume();
    }

private:
    ParameterSink* m_sink;
};

std::string DatabaseBlocks::WithParameters(const std::string& statement)
{
    if (m_parameters.empty())
        return statement;
    return SubstituteParameters(statement, m_parameters,
                                [this](const std::string& value) { return m_connection.StringLiteral(value); });
}

void DatabaseBlocks::WriteTable(const std::string& startTag, const std::string& query, ReportSink& sink)
{
    // A stopped run sends the server no more statements.
    if (InterruptionRequested())
        return;
    const ValuesAsWritten values(sink);
    WriteQueryTable(startTag, WithParameters(query), sink, m_connection, m_progress, m_values, m_parameters);
}

void DatabaseBlocks::WriteLabel(const std::string& startTag, const std::string& query, ReportSink& sink)
{
    if (InterruptionRequested())
        return;
    const ValuesAsWritten values(sink);
    WriteQueryLabel(startTag, WithParameters(query), sink, m_connection, m_values, m_parameters);
}

std::string ReportFileName(bool inTempFolder, std::uint32_t localSeconds, unsigned attempt)
{
    std::string name = inTempFolder ? "temp//" : "";
    name += std::to_string(localSeconds);
    if (attempt > 1)
        name += "-" + std::to_string(attempt);
    return name + ".html";
}

std::string GenerateReportFile(const std::string& templatePath, std::uint32_t localSeconds,
                               BlockWriter& blocks, const Parameters& parameters)
{
    const bool inTempFolder = IsExistingFolder("temp");
    if (!inTempFolder)
        WriteLogLine("Not exists directory temp!", kErrorLog);

    const int templateFd = OpenTemplate(templatePath);

    // The report is written under a temporary name and named only once complete, so that a run
    // stopped or failed half way leaves no report cut short under a report's name.
    const std::string firstName = ReportFileName(inTempFolder, localSeconds, 1);
    std::string temporaryPath;
    const int reportFd = CreateTemporaryFileBeside(firstName, temporaryPath);
    if (reportFd < 0)
        WriteLogLine("Not create file " + firstName, kErrorLog);

    FileReportSink sink(reportFd);
    if (templateFd >= 0)
        CopyTemplateFrom(templateFd, templatePath, sink, blocks, parameters);
    const bool written = sink.Finish();
    // Read once: a stop requested after this point finds the report complete.
    const bool interrupted = InterruptionRequested();

    if (reportFd >= 0 && (!written || interrupted))
        unlink(temporaryPath.c_str());
    if (interrupted)
    {
        WriteLogLine("Interrupted by signal " + std::to_string(InterruptionSignal()) +
                         ": the report was not written",
                     kErrorLog);
        return {};
    }
    if (reportFd < 0)
        return {};
    if (!written)
    {
        WriteLogLine("Not write file " + firstName, kErrorLog);
        return {};
    }
    return NameReport(temporaryPath, inTempFolder, localSeconds);
}

std::string GenerateReportText(const std::string& templatePath, BlockWriter& blocks,
                               const Parameters& parameters)
{
    StringReportSink sink;
    const int templateFd = OpenTemplate(templatePath);
    if (templateFd >= 0)
        CopyTemplateFrom(templateFd, templatePath, sink, blocks, parameters);
    return sink.TakeText();
}
