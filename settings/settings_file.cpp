/*
 * Reads a key=value settings file whole into memory and answers lookups from that copy. The
 * constructor does the only file access; Find and ValuesWithPrefix then walk the text afresh on
 * each call through FindSettingLine, whose callback decides whether the walk stops.
 * ReadSettingNumber stands apart and turns a value already found into an int.
 */
#include "settings/settings_file.h"

#include "settings/file_io.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool HoldsZeroByte(const std::string& path) { return path.find('\0') != std::string::npos; }

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The whole content of a regular file, or false when it cannot be opened or read. O_NONBLOCK
// keeps a FIFO swapped in after the existence test from blocking the run.
bool ReadWholeFile(const std::string& path, std::string& content)
{
    if (HoldsZeroByte(path))
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    // The type is tested again on the open descriptor, since the path may name something else by
    // now.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok)
    {
        content.clear();
        content.reserve(static_cast<size_t>(info.st_size));
        ok = ReadAllFrom(fd, content);
    }
    ::close(fd);
    return ok;
}

// Calls take(name, value) for each line that holds an "=", in order, until it returns true.
template <class Take>
bool FindSettingLine(std::string_view text, Take take)
{
    size_t lineStart = 0;
    while (lineStart < text.size())
    {
        size_t lineEnd = text.find_first_of("\r\n", lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        // Only the first "=" splits the line: "a=b=c" is the name "a" with the value "b=c".
        const size_t equals = line.find('=');
        if (equals != std::string_view::npos && take(line.substr(0, equals), line.substr(equals + 1)))
            return true;
        lineStart = lineEnd + 1;
        // CR LF is one line end: in "a=1\r\nb=2" the CR is at 3 and the next line starts at 5.
        if (lineEnd + 1 < text.size() && text[lineEnd] == '\r' && text[lineEnd + 1] == '\n')
            ++lineStart;
    }
    return false;
}

// Editors that save UTF-8 may put a byte order mark in front of the first key.
std::string_view WithoutByteOrderMark(const std::string& content)
{
    constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";
    return std::string_view(content).substr(content.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0);
}

}  // namespace

bool IsExistingFile(const std::string& path)
{
    struct stat info {};
    return !HoldsZeroByte(path) && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

SettingsFile::SettingsFile(const std::string& path) : m_exists(IsExistingFile(path))
{
    // A failed read may leave part of the text, which is dropped; Exists() still tells true then.
    if (!m_exists || !ReadWholeFile(path, m_content))
        m_content.clear();
}

bool SettingsFile::Find(std::string_view key, std::string& value) const
{
    return FindSettingLine(WithoutByteOrderMark(m_content), [&](std::string_view name, std::string_view found) {
        // An empty key matches nothing, not even a line such as "=x", whose name is empty.
        if (key.empty() || name != key)
            return false;
        value.assign(found);
        return true;
    });
}

std::string SettingsFile::Value(std::string_view key) const
{
    std::string value;
    Find(key, value);
    return value;
}

std::vector<std::pair<std::string, std::string>> SettingsFile::ValuesWithPrefix(std::string_view prefix) const
{
    std::vector<std::pair<std::string, std::string>> found;
    FindSettingLine(WithoutByteOrderMark(m_content), [&](std::string_view name, std::string_view value) {
        // The name must be longer than the prefix, so a bare "Param.=x" gives no entry.
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
        {
            const std::string key(name.substr(prefix.size()));
            bool known = false;
            for (const auto& earlier : found)
                known = known || earlier.first == key;
            if (!known)
                found.emplace_back(key, std::string(value));
        }
        // Never true, so that the walk goes on to the last line.
        return false;
    });
    return found;
}

int ReadSettingNumber(std::string_view value)
{
    size_t at = 0;
    while (at < value.size() && IsCSpace(value[at]))
        ++at;
    bool negative = false;
    if (at < value.size() && (value[at] == '+' || value[at] == '-'))
        negative = value[at++] == '-';
    long long magnitude = 0;
    for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at)
    {
        magnitude = magnitude * 10 + (value[at] - '0');
        // Capping after each digit keeps the next multiplication far inside long long. The cap is
        // one above INT_MAX so that "-2147483648" still comes out exactly; without a minus sign
        // the last line brings it down to 2147483647.
        if (magnitude > static_cast<long long>(INT_MAX) + 1)
            magnitude = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-magnitude);
    return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}
