// The run's HTML printing object and the hand-over of the report to preview or print.
#pragma once

#include <string>

class wxHtmlEasyPrinting;

// The settings key PrintMetod: 1 prints, 2 only writes the report file, anything else previews.
enum class PrintMethod { Preview, Print, GenerateOnly };
PrintMethod PrintMethodFromSetting(int value);

// STAND-IN until print and preview are built: makes no printing object.
wxHtmlEasyPrinting* CreatePrinting(const std::string& caption, const std::string& headerTemplate,
                                   const std::string& footerTemplate);

// STAND-IN until print and preview are built: releases the printing object for GenerateOnly and
// shows nothing; the result is false, as when no preview window could be opened.
bool OutputReport(wxHtmlEasyPrinting*& printing, PrintMethod method,
                  const std::string& notCreateTempFile, const std::string& reportPath,
                  const std::string& reportText);
