// What laying out a report takes in memory, and what the system has left for it.
#pragma once

#include <cstddef>
#include <cstdint>

// The most threads that measure a report's words beside its parser.
constexpr unsigned kMostMeasuringWorkers = 8;

// Bytes that the cells of a report of this many characters take, with the parser's copies beside
// them, measured on tables: some 65 bytes a character. measuredOnThreads: the words are measured
// on worker threads, whose stacks and heaps take address space of their own.
std::uint64_t LayoutMemoryNeeded(std::size_t characters, bool measuredOnThreads);

// The least of the memory the system has free (MemAvailable and free swap) and the address
// space left under the process's limit, if any; UINT64_MAX when neither can be read.
std::uint64_t MemoryAvailable();
