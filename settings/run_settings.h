// What a run takes from its settings file, read once at its start.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The keys of a run as the settings file holds them (settings/settings_file.h): bytes as they
// stand, a missing key left at its default.
struct RunSettings
{
    // PrintMetod, ConnectTimeout and ReadTimeout as ReadSettingNumber reads them; what a number
    // means is the run's.
    int printMethod = 0;
    int connectTimeout = 0;
    int readTimeout = 0;
    // NotCreateTempFile and EscapeValues are on for exactly "1".
    bool notCreateTempFile = false;
    bool escapeValues = false;
    std::string templatePath;  // TemplateFile
    std::string caption;       // CaptionWindow
    std::string headerTemplate;
    std::string footerTemplate;
    std::string connectionCharset;
    // PaperSize, Orientation, FitToWidth, RepeatCaptions and Margins, for the page setup to read.
    std::string paperSize;
    std::string orientation;
    std::string fitToWidth;
    std::string repeatCaptions;
    std::string margins;
    // The Param.NAME lines: each NAME once, with its first value, in the order of the file.
    std::vector<std::pair<std::string, std::string>> parameters;
};

// The settings file at path, opened once. A missing CaptionWindow is one line in "error.log",
// "NOT EXISTS PARAMETER CaptionWindow INTO FILE <path>" ("NOT EXISTS FILE <path>" when path names
// no regular file); every other key may be missing.
RunSettings ReadRunSettings(const std::string& path);
