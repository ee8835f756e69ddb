#include "print/printing.h"

#include "layout/report_document.h"
#include "print/report_printing.h"
#include "settings/settings_file.h"
#include "text/screen_text.h"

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
                               const std::string& footerTemplate, const std::string& reportCharset,
                               const std::string& templatePath)
{
    auto* printing = new ReportPrinting(DecodeInReportCharset(caption, reportCharset));
    printing->SetTemplate(templatePath, reportCharset);
    if (!headerTemplate.empty())
        printing->SetPageHeader(DecodeInReportCharset(headerTemplate, reportCharset));
    if (!footerTemplate.empty())
        printing->SetPageFooter(DecodeInReportCharset(footerTemplate, reportCharset));
    return printing;
}

namespace {

struct Output
{
    PrintMethod method;
    const std::string& pdfPath;
    const std::function<bool()>& stopRequested;
};

bool PreviewPrintOrWritePdf(ReportPrinting& printing, const Output& output, const wxString& location)
{
    switch (output.method)
    {
    case PrintMethod::Print: return printing.PrintDocument(location);
    case PrintMethod::Pdf: return printing.WriteDocumentPdf(location, output.pdfPath, output.stopRequested);
    default: return printing.PreviewDocument(location);
    }
}

}  // namespace

bool OutputReport(ReportPrinting*& printing, PrintMethod method, const std::string& notCreateTempFile,
                  const std::string& reportPath, const std::string& reportText, const ReportPageSetup& pageSetup,
                  const std::string& pdfPath, const std::function<bool()>& stopRequested)
{
    if (method == PrintMethod::GenerateOnly)
    {
        delete printing;
        printing = nullptr;
        return false;
    }
    if (!printing)
        return false;
    printing->SetPageSetup(pageSetup);
    const Output output{method, pdfPath, stopRequested};
    if (notCreateTempFile == "1")
    {
        // The file system keeps the handler and releases it when the program ends.
        wxFileSystem::AddHandler(new wxMemoryFSHandler);
        // An explicit type: without one the handler guesses it from the extension, and "print"
        // has none. The document's own charset is read from its bytes, not from the type.
        wxMemoryFSHandler::AddFileWithMimeType("print", reportText.data(), reportText.size(), "text/html");
        const bool shown = PreviewPrintOrWritePdf(*printing, output, "memory:print");
        wxMemoryFSHandler::RemoveFile("print");
        return shown;
    }
    if (reportPath.empty() || !IsExistingFile(reportPath))
        return false;
    return PreviewPrintOrWritePdf(*printing, output, BytesAsWxString(reportPath));
}
