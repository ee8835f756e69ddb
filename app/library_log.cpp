#include "app/library_log.h"

#include "settings/log_file.h"
#include "text/terminal_text.h"

#include <wx/debug.h>
#include <wx/log.h>

namespace {

// One line of the log's bytes, in the program's own Windows-1251 as far as the text allows.
std::string LogLineOf(const wxString& text)
{
    wxString line;
    line.reserve(text.length());
    bool afterBreak = false;
    for (const wxUniChar c : text)
    {
        const bool isBreak = c == '\n' || c == '\r';
        if (!isBreak)
            line += c;
        else if (!afterBreak)
            line += ' ';
        afterBreak = isBreak;
    }
    line.Trim();
    return TextInCharset(line, "windows-1251");
}

class LibraryLog : public wxLog
{
public:
    // previous: the target that gets what does not go to "error.log"; owned, may be null.
    explicit LibraryLog(wxLog* previous) : m_previous(previous) {}
    ~LibraryLog() override { delete m_previous; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override
    {
        if (level > wxLOG_Message)
        {
            if (m_previous)
                m_previous->LogRecord(level, message, info);
            return;
        }
        // wxWidgets often says the same for each of several attempts: six boxes of one warning.
        const std::string line = LogLineOf(message);
        if (line == m_last)
            return;
        m_last = line;
        WriteLogLine(line, kErrorLog);
    }

private:
    wxLog* m_previous;
    std::string m_last;
};

void LogAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message)
{
    // wxWidgets' checks quote their condition themselves, its assertions do not.
    wxString text = "wxWidgets assertion failed: " + condition;
    if (!function.empty())
        text += " in " + function + "()";
    text += wxString::Format(" at %s:%d", file, line);
    if (!message.empty())
        text += ": " + message;
    WriteLogLine(LogLineOf(text), kErrorLog);
}

}  // namespace

void LogLibraryMessages()
{
    wxLog* const current = wxLog::GetActiveTarget();
    if (dynamic_cast<LibraryLog*>(current))
        return;
    wxLog::SetActiveTarget(new LibraryLog(current));
}

void LogLibraryAssertions()
{
    wxSetAssertHandler(LogAssertion);
}
