// The run's HTML printing object and the hand-over of the report to preview or print.
#pragma once

#include "print/page_setup.h"

#include <functional>
#include <memory>
#include <string>

class ReportPrinting;
struct ReportSource;

// The settings key PrintMetod: 1 prints, 2 only writes the report file, anything else previews.
// Pdf is the command line's -o FILE, whatever the settings say.
enum class PrintMethod { Preview, Print, GenerateOnly, Pdf };
PrintMethod PrintMethodFromSetting(int value);

// The printing object named with the caption, with the page header and footer for all pages when
// they are not empty. The three are bytes of the settings file in the report's charset, the one
// its template declares (Windows-1251 when it declares none). Relative picture sources are read
// from the folder of templatePath (bytes) first, then from the working folder.
// As CreatePrinting does, for a printing object that exists: for a report made again.
void SetUpPrinting(ReportPrinting& printing, const std::string& caption, const std::string& headerTemplate,
                   const std::string& footerTemplate, const std::string& reportCharset,
                   const std::string& templatePath);
std::unique_ptr<ReportPrinting> CreatePrinting(const std::string& caption, const std::string& headerTemplate,
                                               const std::string& footerTemplate,
                                               const std::string& reportCharset = {},
                                               const std::string& templatePath = {});

// GenerateOnly releases the printing object and shows nothing. Otherwise the report, whose file
// must exist when it is in one, is previewed, printed or written into the PDF file pdfPath on the
// pages of pageSetup. True when a preview window is open, a direct print went out or the PDF is
// complete. stopRequested is asked between the pages of a PDF.
bool OutputReport(std::unique_ptr<ReportPrinting>& printing, PrintMethod method, const ReportSource& report,
                  const ReportPageSetup& pageSetup = {}, const std::string& pdfPath = {},
                  const std::function<bool()>& stopRequested = {});
