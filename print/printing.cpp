#include "print/printing.h"

#include "app/screen_text.h"
#include "print/report_document.h"
#include "print/report_printing.h"
#include "settings/settings_file.h"

#include <wx/filesys.h>
#include <wx/fs_mem.h>

PrintMethod PrintMethodFromSetting(int value)
{
    switch (value)
    {
    case 1: return PrintMethod::Print;
    case 2: return PrintMethod::GenerateOnly;
    default: return PrintMethod::Preview;
    }
}

ReportPrinting* CreatePrinting(const std::string& caption, const std::string& headerTemplate,
                               const std::string& footerTemplate, const std::string& reportCharset)
{
    auto* printing = new ReportPrinting(DecodeInReportCharset(caption, reportCharset));
    if (!headerTemplate.empty())
        printing->SetPageHeader(DecodeInReportCharset(headerTemplate, reportCharset));
    if (!footerTemplate.empty())
        printing->SetPageFooter(DecodeInReportCharset(footerTemplate, reportCharset));
    return printing;
}

namespace {

bool Show(ReportPrinting& printing, PrintMethod method, const wxString& location)
{
    return method == PrintMethod::Print ? printing.PrintDocument(location) : printing.PreviewDocument(location);
}

}  // namespace

bool OutputReport(ReportPrinting*& printing, PrintMethod method, const std::string& notCreateTempFile,
                  const std::string& reportPath, const std::string& reportText)
{
    if (method == PrintMethod::GenerateOnly)
    {
        delete printing;
        printing = nullptr;
        return false;
    }
    if (!printing)
        return false;
    if (notCreateTempFile == "1")
    {
        // The file system keeps the handler and releases it when the program ends.
        wxFileSystem::AddHandler(new wxMemoryFSHandler);
        // An explicit type: without one the handler guesses it from the extension, and "print"
        // has none. The document's own charset is read from its bytes, not from the type.
        wxMemoryFSHandler::AddFileWithMimeType("print", reportText.data(), reportText.size(), "text/html");
        const bool shown = Show(*printing, method, "memory:print");
        wxMemoryFSHandler::RemoveFile("print");
        return shown;
    }
    if (reportPath.empty() || !IsExistingFile(reportPath))
        return false;
    return Show(*printing, method, BytesAsWxString(reportPath));
}
