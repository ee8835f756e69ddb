// Whole files as bytes, for fixtures and for comparing what the program wrote.
#pragma once

#include <string>
#include <vector>

void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);

// The lines of a log (entries end with a line feed), each without its line feed.
std::vector<std::string> LogLines(const std::string& path);

// True when text is "Www Mmm dd hh:mm:ss yyyy: " followed by message, as a log entry starts. A
// message that ends with "*" matches every text that begins with the rest: for the words of the
// system's resolver or the server that differ between machines.
bool IsLogEntry(const std::string& line, const std::string& message);

// Expects the log to hold exactly one entry for each message, in order.
void ExpectLogEntries(const std::string& path, const std::vector<std::string>& messages);
