// The append-only logs "error.log" and "prnquery.log".
#pragma once

#include <ctime>
#include <functional>
#include <string>

inline const std::string kErrorLog = "error.log";
inline const std::string kQueryLog = "prnquery.log";

// The 24 characters of the ctime form of t in local time ("Mon Mar  7 09:05:03 2011"), with
// English names whatever the locale, and without ctime's line feed.
std::string FormatLogTimestamp(std::time_t t);

// Receives the text of a log failure ("Not create file error.log", ...) for the user to see.
// The GUI shell installs one that shows a message box; the default writes to stderr.
using LogFailureHandler = std::function<void(const std::string& text)>;

// Installs handler and returns the one it replaces.
LogFailureHandler SetLogFailureHandler(LogFailureHandler handler);

// Receives the message of every entry for "error.log" as well, so that a terminal or cron's mail
// shows it; none by default.
using ErrorLogEcho = std::function<void(const std::string& message)>;
ErrorLogEcho SetErrorLogEcho(ErrorLogEcho echo);

// Appends "timestamp: message\n" to the log, creating the file when it is missing. The entry is
// written with one append, so lines already in the file are never read or rewritten and runs
// that log at the same time keep each other's entries. Returns false, after reporting one text
// with the log's name to the failure handler, when the entry could not be added: "Not create
// file " for a log that is missing and cannot be created (or a name that is no regular file),
// "Not write line into log file " for one that is there but cannot be written to (read-only,
// or the write failed), "Not open log file " for one that could not be opened otherwise.
bool WriteLogLine(const std::string& message, const std::string& logFileName);
