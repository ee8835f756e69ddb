/*
 * Turns the settings' caption, page header and footer into a configured printing object, then
 * hands a finished report to it for preview, print or PDF. CreatePrinting builds the object and
 * leaves its setup to SetUpPrinting, which can run again on the same object when a report is
 * remade. OutputReport comes last: it stores the page setup, which the chosen output then applies
 * to the report.
 */
#include "print/printing.h"

#include "layout/report_document.h"
#include "print/report_printing.h"
#include "settings/settings_file.h"

PrintMethod PrintMethodFromSetting(int value)
{
    // Pdf never comes from here; 0, 3 or a negative value all give Preview.
    switch (value)
    {
    case 1: return PrintMethod::Print;
    case 2: return PrintMethod::GenerateOnly;
    default: return PrintMethod::Preview;
    }
}

std::unique_ptr<ReportPrinting> CreatePrinting(const std::string& caption, const std::string& headerTemplate,
                                               const std::string& footerTemplate, const std::string& reportCharset,
                                               const std::string& templatePath)
{
    // The constructor builds the print job's name from the caption, so it needs it decoded
    // already.
    auto printing = std::make_unique<ReportPrinting>(DecodeInReportCharset(caption, reportCharset));
    SetUpPrinting(*printing, caption, headerTemplate, footerTemplate, reportCharset, templatePath);
    return printing;
}

void SetUpPrinting(ReportPrinting& printing, const std::string& caption, const std::string& headerTemplate,
                   const std::string& footerTemplate, const std::string& reportCharset,
                   const std::string& templatePath)
{
    printing.SetName(DecodeInReportCharset(caption, reportCharset));
    printing.SetTemplate(templatePath, reportCharset);
    // Set even when empty, so that a remade report doesn't keep the header of the one before.
    printing.SetPageHeader(headerTemplate.empty() ? wxString() : DecodeInReportCharset(headerTemplate, reportCharset));
    printing.SetPageFooter(footerTemplate.empty() ? wxString() : DecodeInReportCharset(footerTemplate, reportCharset));
}

namespace {

// Holds references, so it must not outlive the OutputReport call whose arguments it bundles.
struct Output
{
    PrintMethod method;
    const std::string& pdfPath;
    const std::function<bool()>& stopRequested;
};

bool PreviewPrintOrWritePdf(ReportPrinting& printing, const Output& output, const ReportSource& report)
{
    switch (output.method)
    {
    case PrintMethod::Print: return printing.PrintDocument(report);
    case PrintMethod::Pdf: return printing.WriteDocumentPdf(report, output.pdfPath, output.stopRequested);
    // Preview alone gets here, as OutputReport returns early for GenerateOnly.
    default: return printing.PreviewDocument(report);
    }
}

}  // namespace

bool OutputReport(std::unique_ptr<ReportPrinting>& printing, PrintMethod method, const ReportSource& report,
                  const ReportPageSetup& pageSetup, const std::string& pdfPath,
                  const std::function<bool()>& stopRequested)
{
    if (method == PrintMethod::GenerateOnly)
    {
        // Callers must expect a null pointer afterwards; a later call with another method then
        // returns false below.
        printing.reset();
        return false;
    }
    if (!printing)
        return false;
    printing->SetPageSetup(pageSetup);
    // A report in memory has no file to look for.
    if (report.kind == ReportSource::Kind::File && !IsExistingFile(report.path))
        return false;
    return PreviewPrintOrWritePdf(*printing, Output{method, pdfPath, stopRequested}, report);
}
