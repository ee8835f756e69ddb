// The key=value settings file of a run.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// True for an existing regular file; false for a folder, a device, a missing path, and a path
// holding a zero byte (which no file can have: the system call would see a shorter path).
bool IsExistingFile(const std::string& path);

// A settings file of key=value lines, read once, as it was then. A key is the text of a line
// before its first "=", compared byte for byte; a UTF-8 byte order mark at the start of the file
// is not part of the first key. Lines end at LF, CR LF or a bare CR; a last line needs no end.
// Nothing is trimmed or converted.
class SettingsFile
{
public:
    // A path that names no regular file, or a file that cannot be read, gives no lines.
    explicit SettingsFile(const std::string& path);

    // False when the path named no regular file.
    bool Exists() const { return m_exists; }
    // The value of the first line of key; false when no line has it.
    bool Find(std::string_view key, std::string& value) const;
    // As Find, and an empty text when no line has the key.
    std::string Value(std::string_view key) const;
    // The keys that begin with prefix (without it) and their values, in the order of the file; the
    // first line of a key wins.
    std::vector<std::pair<std::string, std::string>> ValuesWithPrefix(std::string_view prefix) const;

private:
    bool m_exists = false;
    std::string m_content;
};

// A setting's value read as a base-10 number the way strtol reads it in the C locale: blanks
// skipped, an optional sign, the digits up to the first other byte. No digits give 0. Values
// beyond the int range saturate, so that an overlong number cannot wrap into a small one.
int ReadSettingNumber(std::string_view value);
