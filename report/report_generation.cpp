#include "report/report_generation.h"

#include "report/label_block.h"
#include "report/report_sink.h"
#include "report/table_block.h"
#include "report/template_source.h"
#include "settings/log_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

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
                      BlockWriter& blocks)
{
    TemplateSource source(templateFd);
    CopyTemplate(source, sink, blocks);
    if (source.Failed())
        WriteLogLine("Not read file " + templatePath, kErrorLog);
}

}  // namespace

void DatabaseBlocks::WriteTable(const std::string& startTag, const std::string& query, ReportSink& sink)
{
    WriteQueryTable(startTag, query, sink, m_connection, m_progress);
}

void DatabaseBlocks::WriteLabel(const std::string& query, ReportSink& sink)
{
    WriteQueryLabel(query, sink, m_connection);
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
                               BlockWriter& blocks)
{
    const bool inTempFolder = IsExistingFolder("temp");
    if (!inTempFolder)
        WriteLogLine("Not exists directory temp!", kErrorLog);

    const int templateFd = OpenTemplate(templatePath);

    std::string reportPath;
    int reportFd = -1;
    for (unsigned attempt = 1; attempt <= kMaxNameAttempts; ++attempt)
    {
        reportPath = ReportFileName(inTempFolder, localSeconds, attempt);
        reportFd = open(reportPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (reportFd >= 0 || errno != EEXIST)
            break;
    }
    if (reportFd < 0)
        WriteLogLine("Not create file " + reportPath, kErrorLog);

    FileReportSink sink(reportFd);
    if (templateFd >= 0)
        CopyTemplateFrom(templateFd, templatePath, sink, blocks);
    if (!sink.Finish() && reportFd >= 0)
        WriteLogLine("Not write file " + reportPath, kErrorLog);
    return reportPath;
}

std::string GenerateReportText(const std::string& templatePath, BlockWriter& blocks)
{
    StringReportSink sink;
    const int templateFd = OpenTemplate(templatePath);
    if (templateFd >= 0)
        CopyTemplateFrom(templateFd, templatePath, sink, blocks);
    return sink.TakeText();
}
