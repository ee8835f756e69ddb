// Report parameters: "${NAME}" in a template, its statements, the page header and footer and the
// caption stands for a value given at run time.
#pragma once

#include "report/report_sink.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

using Parameters = std::map<std::string, std::string>;

// Letters, digits and "_", at least one.
bool IsParameterName(std::string_view name);

// The length of the "${NAME}" at the start of text, or 0 when it is none.
std::size_t ParameterUseLength(std::string_view text);

// The names of the "${NAME}" in the text, each once, in the order they first appear. A "$" not
// followed by "{", a name and "}" is no use of a parameter.
std::vector<std::string> ParameterNamesIn(std::string_view text);

// The text with each "${NAME}" of a given parameter replaced by form(value); every other byte,
// and a "${NAME}" of no given parameter, stays as it is.
using ParameterForm = std::function<std::string(const std::string& value)>;
std::string SubstituteParameters(std::string_view text, const Parameters& parameters, const ParameterForm& form);

// The value with "&", "<", ">", '"' and "'" as character references, as markup shows it as text,
// in an element or in a quoted attribute value.
std::string MarkupText(std::string_view value);

// Hands the bytes written to it on to another sink with the parameters replaced by their markup
// text, however the writes cut the text; while suspended (a block writing values of the
// database), bytes go on unchanged.
class ParameterSink : public ReportSink
{
public:
    ParameterSink(ReportSink& target, const Parameters& parameters);

    void Suspend();
    void Resume();
    // Only while suspended: the bytes then reach the target as they are written.
    std::uint64_t Mark() override;
    bool TakeBack(std::uint64_t mark) override;
    // Hands on what is left, a "${" that was never closed included.
    void Flush();

private:
    void Pass(std::string_view bytes) override;
    void FlushPending();

    ReportSink& m_target;
    const Parameters& m_parameters;
    bool m_suspended = false;
    std::string m_pending;  // "$", or "${" and part of a name, not yet known to be a use
};

// The names of the "${NAME}" in a file, as ParameterNamesIn gives them; nothing when it cannot
// be read.
std::vector<std::string> ParameterNamesInFile(const std::string& path);
