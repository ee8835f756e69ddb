/*
 * Finds "${NAME}" uses and replaces them, either in a whole text at once or in a stream of writes.
 * For whole texts ParameterUseLength decides what counts as a use; ParameterSink applies the same
 * grammar byte by byte, since a use may be cut between two writes. Its owner suspends it around
 * bytes that must not be searched and calls Flush after the last write, as destroying it hands
 * nothing on. Either way, a value put in is not searched again.
 */
#include "report/parameters.h"

#include "report/value_text.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t kParameterDrainSize = 64 * 1024;

bool IsNameByte(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::size_t ParameterUseLength(std::string_view text)
{
    if (text.size() < 4 || text[0] != '$' || text[1] != '{')
        return 0;
    std::size_t at = 2;
    while (at < text.size() && IsNameByte(text[at]))
        ++at;
    // Here at stands on the byte after the name: for "${AB}" it is 4 and the result 5, while
    // "${}x" leaves it at 2 and gives 0.
    return at > 2 && at < text.size() && text[at] == '}' ? at + 1 : 0;
}

bool IsParameterName(std::string_view name)
{
    if (name.empty())
        return false;
    for (const char c : name)
        if (!IsNameByte(c))
            return false;
    return true;
}

std::vector<std::string> ParameterNamesIn(std::string_view text)
{
    std::vector<std::string> names;
    for (std::size_t at = text.find("${"); at != std::string_view::npos; at = text.find("${", at + 1))
    {
        const std::size_t length = ParameterUseLength(text.substr(at));
        if (length == 0)
            continue;
        std::string name(text.substr(at + 2, length - 3));
        bool known = false;
        for (const std::string& seen : names)
            known = known || seen == name;
        if (!known)
            names.push_back(std::move(name));
    }
    return names;
}

std::string SubstituteParameters(std::string_view text, const Parameters& parameters, const ParameterForm& form)
{
    std::string result;
    std::size_t copied = 0;
    // Both at and copied index the source text: at is where the search goes on, copied the end of
    // the last use replaced. A use of an unknown name only moves at, so its bytes go out with the
    // next stretch.
    for (std::size_t at = text.find("${"); at != std::string_view::npos; at = text.find("${", at))
    {
        const std::size_t length = ParameterUseLength(text.substr(at));
        const auto found = length ? parameters.find(std::string(text.substr(at + 2, length - 3))) : parameters.end();
        if (found == parameters.end())
        {
            at += 1;
            continue;
        }
        result.append(text.substr(copied, at - copied));
        result += form(found->second);
        at += length;
        copied = at;
    }
    // Each replacement moves copied past at least four bytes, so 0 means that none was made.
    if (copied == 0)
        return std::string(text);
    result.append(text.substr(copied));
    return result;
}

std::string MarkupText(std::string_view value)
{
    // The values of the database keep their "'" (see EscapeValues); a parameter's value must not
    // end an attribute value, which templates quote with "'" as often as with '"'.
    StringReportSink sink;
    // For "it's" this writes "it", then the reference, and leaves "s" for the last write.
    for (std::size_t quote = value.find('\''); quote != std::string_view::npos; quote = value.find('\''))
    {
        WriteValue(sink, value.substr(0, quote), ValueText::Escaped);
        sink.Write("&#39;");
        value.remove_prefix(quote + 1);
    }
    WriteValue(sink, value, ValueText::Escaped);
    return sink.TakeText();
}

ParameterSink::ParameterSink(ReportSink& target, const Parameters& parameters)
    : ReportSink(kParameterDrainSize), m_target(target), m_parameters(parameters)
{
}

void ParameterSink::Suspend()
{
    // Bytes still buffered came before the suspension and are searched; a "${" left open is then
    // let go, so it cannot join with the bytes that follow.
    Drain();
    FlushPending();
    m_suspended = true;
}

void ParameterSink::Resume()
{
    // Drained before the flag changes, or the buffered values would be searched.
    Drain();
    m_suspended = false;
}

std::uint64_t ParameterSink::Mark()
{
    // The target's mark counts only what has reached it, so the buffer must be emptied first.
    Drain();
    return m_target.Mark();
}

bool ParameterSink::TakeBack(std::uint64_t mark)
{
    // Mark emptied the buffer, so what it holds now was written after the mark.
    m_bytes.clear();
    return m_target.TakeBack(mark);
}

void ParameterSink::Flush()
{
    Drain();
    FlushPending();
}

void ParameterSink::FlushPending()
{
    m_target.Write(m_pending);
    m_pending.clear();
}

void ParameterSink::Pass(std::string_view bytes)
{
    if (m_suspended)
    {
        m_target.Write(bytes);
        return;
    }
    std::size_t at = 0;
    while (at < bytes.size())
    {
        if (m_pending.empty())
        {
            const std::size_t dollar = bytes.find('$', at);
            if (dollar == std::string_view::npos)
            {
                m_target.Write(bytes.substr(at));
                return;
            }
            m_target.Write(bytes.substr(at, dollar - at));
            m_pending = "$";
            at = dollar + 1;
            continue;
        }
        const char next = bytes[at];
        // One pending byte needs a "{", two need a first name byte, which rules out "${}", and
        // more take a name byte or the closing "}".
        const bool continues = m_pending.size() == 1   ? next == '{'
                               : m_pending.size() == 2 ? IsNameByte(next)
                                                       : IsNameByte(next) || next == '}';
        if (!continues)
        {
            // No use after all: the pending bytes go as they are, and the next byte, which may
            // be a "$", is looked at afresh.
            FlushPending();
            continue;
        }
        m_pending.push_back(next);
        ++at;
        if (next != '}')
            continue;
        const auto found = m_parameters.find(m_pending.substr(2, m_pending.size() - 3));
        m_target.Write(found != m_parameters.end() ? MarkupText(found->second) : m_pending);
        m_pending.clear();
    }
}

std::vector<std::string> ParameterNamesInFile(const std::string& path)
{
    std::vector<std::string> names;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return names;
    std::string text;
    char block[1 << 16];
    for (;;)
    {
        const ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(block, static_cast<std::size_t>(got));
        // Only a "${" that may still become a use is carried into the next block.
        const std::size_t open = text.rfind("${");
        const bool unfinished = open != std::string::npos && text.find('}', open) == std::string::npos;
        // Despite its name, keep counts the bytes searched and dropped now, not those carried on:
        // "a${B" gives 1 and carries "${B", which a next block "C}" completes.
        const std::size_t keep = unfinished ? open : text.size() > 0 && text.back() == '$' ? text.size() - 1 : text.size();
        for (std::string& name : ParameterNamesIn(std::string_view(text).substr(0, keep)))
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(std::move(name));
        text.erase(0, keep);
    }
    close(fd);
    for (std::string& name : ParameterNamesIn(text))
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    return names;
}
