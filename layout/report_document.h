// The report's bytes as the text that wxHtml lays out.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include <wx/string.h>

// The finished report as the run hands it to preview, print and PDF: its bytes, kept in memory,
// or the path (bytes) of the report file that holds them.
struct ReportSource
{
    enum class Kind { Memory, File };

    static ReportSource InMemory(std::string bytes) { return {Kind::Memory, std::move(bytes), {}}; }
    static ReportSource InFile(std::string path) { return {Kind::File, {}, std::move(path)}; }

    Kind kind = Kind::File;
    std::string bytes;  // Kind::Memory
    std::string path;   // Kind::File
};

// The charset that the document declares itself before its body, in either form of <meta>:
// charset="..." or http-equiv="Content-Type" content="...; charset=...". Empty when none.
std::string DeclaredCharset(std::string_view html);

// The report decoded from its declared charset, Windows-1251 when it declares none (or one that
// this system cannot convert). A byte that the charset leaves undefined becomes U+FFFD: the rest
// of the document is always kept.
wxString DecodeReport(std::string_view html);

// The report's bytes after BoundTagNesting, with one line in "error.log" when tags were dropped.
std::string BoundReport(std::string html);

// The HTML of the page header or footer after BoundTagNesting, with one line in "error.log" when
// tags were dropped, naming where as "the page header" or "the page footer".
wxString BoundPageTemplate(const wxString& text, const std::string& where);

// The report as the renderer is given it: DecodeReport after BoundReport.
wxString PrepareReport(std::string html);

// Any text of the report (its page header and footer, its caption) decoded as the report is:
// in the charset the report declares, Windows-1251 for none.
wxString DecodeInReportCharset(std::string_view text, const std::string& declaredCharset);
