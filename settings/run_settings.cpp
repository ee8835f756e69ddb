/*
 * Fills one RunSettings from a single in-memory copy of the settings file, so that the fields all
 * come from the same state of it, and logs at most one line, for a missing file or a missing
 * caption.
 */
#include "settings/run_settings.h"

#include "settings/log_file.h"
#include "settings/settings_file.h"

RunSettings ReadRunSettings(const std::string& path)
{
    const SettingsFile file(path);
    RunSettings settings;
    // An absent key reads as empty text, which ReadSettingNumber turns into 0.
    settings.printMethod = ReadSettingNumber(file.Value("PrintMetod"));
    settings.connectTimeout = ReadSettingNumber(file.Value("ConnectTimeout"));
    settings.readTimeout = ReadSettingNumber(file.Value("ReadTimeout"));
    settings.notCreateTempFile = file.Value("NotCreateTempFile") == "1";
    settings.escapeValues = file.Value("EscapeValues") == "1";
    settings.templatePath = file.Value("TemplateFile");
    settings.headerTemplate = file.Value("HeaderTemplate");
    settings.footerTemplate = file.Value("FooterTemplate");
    settings.connectionCharset = file.Value("ConnectionCharset");
    settings.paperSize = file.Value("PaperSize");
    settings.orientation = file.Value("Orientation");
    settings.fitToWidth = file.Value("FitToWidth");
    settings.repeatCaptions = file.Value("RepeatCaptions");
    settings.margins = file.Value("Margins");
    settings.parameters = file.ValuesWithPrefix("Param.");
    // A CaptionWindow line with nothing after its "=" counts as found and is not logged.
    if (!file.Exists())
        WriteLogLine("NOT EXISTS FILE " + path, kErrorLog);
    else if (!file.Find("CaptionWindow", settings.caption))
        WriteLogLine("NOT EXISTS PARAMETER CaptionWindow INTO FILE " + path, kErrorLog);
    return settings;
}
