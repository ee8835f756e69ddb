/*
 * Converts text between Unicode and the environment's character set in both directions. For
 * output, Windows-1251 bytes become a wxString first, then share its path: encode, write, flush.
 * For input, typed bytes are decoded to Unicode and re-encoded for the caller's charset.
 */
#include "text/terminal_text.h"

#include "text/screen_text.h"

#include <clocale>

#include <langinfo.h>
#include <wx/strconv.h>

std::string EnvironmentCharset()
{
    // The process stays in the C locale, so that bytes and numbers keep their meaning; the
    // environment's locale is entered only for the moment of asking for its character set.
    const std::string current = std::setlocale(LC_CTYPE, nullptr);
    std::string charset = "ANSI_X3.4-1968";
    if (std::setlocale(LC_CTYPE, ""))
        charset = nl_langinfo(CODESET);
    // The name restored here was copied because a later setlocale call may overwrite the string
    // the first one returned.
    std::setlocale(LC_CTYPE, current.c_str());
    return charset;
}

std::string TextInCharset(const wxString& text, const std::string& charset)
{
    wxCSConv conversion(charset);
    if (conversion.IsOk())
    {
        const wxScopedCharBuffer converted = text.mb_str(conversion);
        // Empty output from non-empty text signals a failed conversion and leads to UTF-8; empty
        // text is a valid result.
        if (converted.length() > 0 || text.empty())
            return std::string(converted.data(), converted.length());
    }
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

void WriteTerminalText(std::FILE* stream, const wxString& text)
{
    // Asked once per process, so later writes don't switch the process-wide locale again.
    static const std::string charset = EnvironmentCharset();
    const std::string bytes = TextInCharset(text, charset);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

void WriteTerminalBytes(std::FILE* stream, std::string_view windows1251)
{
    WriteTerminalText(stream, ScreenText(windows1251));
}

bool TypedBytesInCharset(std::string_view typed, const std::string& charset, std::string& converted)
{
    static const std::string environment = EnvironmentCharset();
    wxString text(typed.data(), wxCSConv(environment), typed.size());
    if (text.empty() && !typed.empty())
        text = wxString::FromUTF8(typed.data(), typed.size());
    if (text.empty() && !typed.empty())
    {
        // These bytes skip the target charset check.
        converted.assign(typed);
        return true;
    }
    wxCSConv target(charset.empty() ? std::string("windows-1251") : charset);
    const wxScopedCharBuffer bytes = text.mb_str(target);
    // On false, converted keeps its previous value.
    if (!target.IsOk() || (bytes.length() == 0 && !text.empty()))
        return false;
    converted.assign(bytes.data(), bytes.length());
    return true;
}
