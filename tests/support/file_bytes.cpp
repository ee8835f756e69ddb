/*
 * Reads and writes whole files unchanged, and checks logs on top of that. ExpectLogEntries splits
 * the file through LogLines and hands each line to IsLogEntry with the message of the same index.
 */
#include "tests/support/file_bytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> LogLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream in(ReadFileBytes(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool IsLogEntry(const std::string& line, const std::string& message)
{
    // The line is cut to the length of the prefix and compared without the star: "ab*" needs at
    // least 28 characters, and the first 28 must be a timestamp and "ab".
    if (!message.empty() && message.back() == '*')
        return line.size() >= 26 + message.size() - 1 && IsLogEntry(line.substr(0, 26 + message.size() - 1),
                                                                   message.substr(0, message.size() - 1));
    static const std::regex timestamp(
        "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
        "[ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}: ");
    // The timestamp takes 26 characters, 24 for the date and time and two for the colon and blank.
    return line.size() == 26 + message.size() &&
           std::regex_match(line.substr(0, 26), timestamp) && line.compare(26, std::string::npos, message) == 0;
}

void ExpectLogEntries(const std::string& path, const std::vector<std::string>& messages)
{
    const std::vector<std::string> lines = LogLines(path);
    // Stops here on a different count, as the loop indexes messages by line.
    ASSERT_EQ(lines.size(), messages.size()) << ReadFileBytes(path);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(IsLogEntry(lines[i], messages[i])) << lines[i];
}
