// How a block writes the texts that come from the server.
#pragma once

#include <string_view>

class ReportSink;

// Values are markup by default, which templates may rely on (statements that build markup);
// escaped, "&", "<", ">" and '"' become character references, so that a value shows as text.
enum class ValueText { Markup, Escaped };

void WriteValue(ReportSink& sink, std::string_view value, ValueText form);
