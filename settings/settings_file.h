// The key=value settings file of a run.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// True for an existing regular file; false for a folder, a device, a missing path, and a path
// holding a zero byte (which no file can have: the system call would see a shorter path).
bool IsExistingFile(const std::string& path);

// The value of the first line of the settings file whose text before its first "=" equals key,
// byte for byte; an empty text when no line does or the file cannot be read. A UTF-8 byte order
// mark at the start of the file is not part of the first key. Lines end at LF,
// CR LF or a bare CR; a last line needs no end. Nothing is trimmed or converted. With logMisses,
// a missing file or key becomes one line in "error.log".
std::string ReadParameter(const std::string& path, const std::string& key, bool logMisses);

// The keys that begin with prefix (without it) and their values, in the order of the file; the
// first line of a key wins, as for ReadParameter. Nothing when the file cannot be read.
std::vector<std::pair<std::string, std::string>> ReadParametersWithPrefix(const std::string& path,
                                                                          const std::string& prefix);

// A setting's value read as a base-10 number the way strtol reads it in the C locale: blanks
// skipped, an optional sign, the digits up to the first other byte. No digits give 0. Values
// beyond the int range saturate, so that an overlong number cannot wrap into a small one.
int ReadSettingNumber(std::string_view value);
