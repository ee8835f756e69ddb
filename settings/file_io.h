// Whole reads and writes on a descriptor, carried on over interruptions by a signal.
#pragma once

#include <string>
#include <string_view>

// Appends every byte fd has left to content; false when a read fails.
bool ReadAllFrom(int fd, std::string& content);

// Writes every byte; false when a write fails or writes nothing.
bool WriteAll(int fd, std::string_view bytes);
