// How a block writes the texts that come from the server.
#pragma once

#include <cstddef>
#include <string_view>

class ReportSink;

// Values are markup by default, which templates may rely on (statements that build markup);
// escaped, "&", "<", ">" and '"' become character references, so that a value shows as text.
enum class ValueText { Markup, Escaped };

void WriteValue(ReportSink& sink, std::string_view value, ValueText form);

// The most bytes a value of the given size can take in the form.
constexpr std::size_t MaxValueSize(std::size_t size, ValueText form)
{
    return form == ValueText::Markup ? size : size * 6;  // "&quot;" for '"'
}

// Puts the value in the form at out, which has room for MaxValueSize bytes, and returns the end
// of what was put; the same bytes as WriteValue.
char* PutValue(char* out, std::string_view value, ValueText form);
