// Texts for a terminal, a pipe or cron's mail: the program's Windows-1251 and Unicode texts in the
// encoding of the environment's locale, which the program itself never switches to.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include <wx/string.h>

// The character set that LC_ALL, LC_CTYPE or LANG name ("UTF-8", "KOI8-R", "ANSI_X3.4-1968").
std::string EnvironmentCharset();

// The text in the given character set; UTF-8 when that set cannot hold every character (a
// Cyrillic message under the C locale of a cron job, say), so that no character is lost.
std::string TextInCharset(const wxString& text, const std::string& charset);

// The wxString, or the Windows-1251 bytes, written to the stream in the environment's encoding.
void WriteTerminalBytes(std::FILE* stream, std::string_view windows1251);
void WriteTerminalText(std::FILE* stream, const wxString& text);

// Bytes typed in the environment's encoding (UTF-8 where that cannot read them, as they stand
// where neither can), re-encoded in a report's charset, Windows-1251 when empty. False when a
// character has no place in that charset.
bool TypedBytesInCharset(std::string_view typed, const std::string& charset, std::string& converted);
