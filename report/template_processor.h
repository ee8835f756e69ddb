// The template processor: copies a template into a report sink and lets the query blocks write
// their rows where their statements stood.
#pragma once

#include <string>

class ReportSink;
class TemplateSource;

// Writes what a block stands for. The start tag has already been copied to the sink and the
// block's end tag follows once the writer returns.
class BlockWriter
{
public:
    virtual ~BlockWriter() = default;
    // startTag: every byte from "<QUERY_TABLE" (or "<QUERY_LABEL") up to and including the first ">".
    virtual void WriteTable(const std::string& startTag, const std::string& query, ReportSink& sink) = 0;
    virtual void WriteLabel(const std::string& startTag, const std::string& query, ReportSink& sink) = 0;
};

// Copies the template byte for byte, leaving out only the blocks' statements. A "<" is examined
// together with the byte after it; "<QUERY_TABLE" and "<QUERY_LABEL" start a block, whose
// statement runs to the next "</" with its line breaks dropped. A template that ends inside a
// start tag runs no block; one that ends inside a statement runs it with what was collected.
void CopyTemplate(TemplateSource& source, ReportSink& sink, BlockWriter& blocks);
