#include "report/statement_parameters.h"

#include "report/parameters.h"
#include "report/report_sink.h"
#include "report/template_processor.h"
#include "report/template_source.h"

#include <algorithm>

#include <fcntl.h>

namespace {

// What decides where a quoted text or a comment ends for the server.
struct Reading
{
    bool backslashEscapesInSingleQuotes;
    bool backslashEscapesInDoubleQuotes;
    bool runsCommentsThatMayRun;
};

// The default sql_mode; ANSI_QUOTES, where "..." is a name in which a backslash is a byte; and
// NO_BACKSLASH_ESCAPES, where a backslash is a byte in every quoted text. Each with the comments
// that may run read as code (the server's version and kind allow them) and as comments (they do
// not, and the comment ends at the first "*/", one "/* */" inside allowed, as MariaDB 10.11
// was measured to skip "/*!99999 /* */ 2 */").
constexpr Reading kReadings[] = {
    {true, true, true}, {true, false, true}, {false, false, true},
    {true, true, false}, {true, false, false}, {false, false, false},
};

enum class Place { Code, SingleQuoted, DoubleQuoted, Backquoted, LineComment, Comment, SkippedComment };

// The server takes "--" for a comment only before a blank or a control character.
bool EndsDoubleDash(unsigned char byte)
{
    return byte <= ' ' || byte == 0x7f;
}

bool MayRun(std::string_view afterOpening)
{
    return afterOpening.substr(0, 1) == "!" || afterOpening.substr(0, 2) == "M!" || afterOpening.substr(0, 1) == "+";
}

// Where each use starts, found as the substitution finds them.
std::vector<std::size_t> UseStarts(std::string_view statement)
{
    std::vector<std::size_t> starts;
    for (std::size_t at = statement.find("${"); at != std::string_view::npos; at = statement.find("${", at))
    {
        const std::size_t length = ParameterUseLength(statement.substr(at));
        if (length == 0)
        {
            ++at;
            continue;
        }
        starts.push_back(at);
        at += length;
    }
    return starts;
}

// Marks the uses that start where the reading finds a quoted text or a comment. A use in code
// stays code: its literal, quoted and escaped, holds the value however the bytes around it read.
void MarkUsesInside(std::string_view statement, const std::vector<std::size_t>& starts, const Reading& reading,
                    std::vector<bool>& inside)
{
    Place place = Place::Code;
    bool inRunningComment = false;
    bool nestedInSkipped = false;
    std::size_t nextUse = 0;
    std::size_t skip = 0;  // taken with the byte before: an escaped or doubled quote, "*" of "/*"
    for (std::size_t at = 0; at < statement.size() && nextUse < starts.size(); ++at)
    {
        if (at == starts[nextUse])
        {
            if (place != Place::Code || inRunningComment)
                inside[nextUse] = true;
            ++nextUse;
        }
        if (skip > 0)
        {
            --skip;
            continue;
        }
        const char byte = statement[at];
        const char next = at + 1 < statement.size() ? statement[at + 1] : '\0';
        switch (place)
        {
        case Place::Code:
            if (byte == '\'')
                place = Place::SingleQuoted;
            else if (byte == '"')
                place = Place::DoubleQuoted;
            else if (byte == '`')
                place = Place::Backquoted;
            else if (byte == '#' || (byte == '-' && next == '-' && at + 2 < statement.size() &&
                                     EndsDoubleDash(static_cast<unsigned char>(statement[at + 2]))))
                place = Place::LineComment;
            else if (byte == '/' && next == '*')
            {
                skip = 1;
                if (inRunningComment || !MayRun(statement.substr(at + 2)))
                    place = Place::Comment;
                else if (reading.runsCommentsThatMayRun)
                    inRunningComment = true;
                else
                    place = Place::SkippedComment;
            }
            else if (byte == '*' && next == '/' && inRunningComment)
            {
                skip = 1;
                inRunningComment = false;
            }
            break;
        case Place::SingleQuoted:
        case Place::DoubleQuoted:
        {
            const bool single = place == Place::SingleQuoted;
            const char quote = single ? '\'' : '"';
            if (byte == '\\' &&
                (single ? reading.backslashEscapesInSingleQuotes : reading.backslashEscapesInDoubleQuotes))
                skip = 1;
            else if (byte == quote && next == quote)
                skip = 1;
            else if (byte == quote)
                place = Place::Code;
            break;
        }
        case Place::Backquoted:
            if (byte == '`' && next == '`')
                skip = 1;
            else if (byte == '`')
                place = Place::Code;
            break;
        case Place::LineComment:
            if (byte == '\n')
                place = Place::Code;
            break;
        case Place::Comment:
            if (byte == '*' && next == '/')
            {
                skip = 1;
                place = Place::Code;
            }
            break;
        case Place::SkippedComment:
            if (byte == '/' && next == '*' && !nestedInSkipped)
            {
                skip = 1;
                nestedInSkipped = true;
            }
            else if (byte == '*' && next == '/')
            {
                skip = 1;
                if (nestedInSkipped)
                    nestedInSkipped = false;
                else
                    place = Place::Code;
            }
            break;
        }
    }
}

// Keeps the statements and writes nothing.
class StatementList : public BlockWriter
{
public:
    void WriteTable(const std::string& /*startTag*/, const std::string& query, ReportSink& /*sink*/) override
    {
        statements.push_back(query);
    }
    void WriteLabel(const std::string& /*startTag*/, const std::string& query, ReportSink& /*sink*/) override
    {
        statements.push_back(query);
    }

    std::vector<std::string> statements;
};

class DiscardingSink : public ReportSink
{
public:
    DiscardingSink() : ReportSink(64 * 1024) {}
};

}  // namespace

std::vector<std::string> ParametersInsideStringsOrComments(std::string_view statement)
{
    const std::vector<std::size_t> starts = UseStarts(statement);
    std::vector<bool> inside(starts.size(), false);
    for (const Reading& reading : kReadings)
        MarkUsesInside(statement, starts, reading, inside);
    std::vector<std::string> names;
    for (std::size_t use = 0; use < starts.size(); ++use)
    {
        if (!inside[use])
            continue;
        const std::string_view text = statement.substr(starts[use]);
        std::string name(text.substr(2, ParameterUseLength(text) - 3));
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> StatementsInFile(const std::string& path)
{
    StatementList blocks;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    TemplateSource source(fd);
    DiscardingSink sink;
    CopyTemplate(source, sink, blocks);
    return std::move(blocks.statements);
}
