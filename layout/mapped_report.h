// A report file read through a read-only mapping, its pages given back once they have been read,
// so that a report of any length takes the memory of the parts being read.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class MappedReport
{
public:
    // The file at path (bytes of a path) mapped whole; null when it cannot be opened or mapped,
    // or is empty.
    static std::shared_ptr<const MappedReport> Open(const std::string& path);
    ~MappedReport();

    MappedReport(const MappedReport&) = delete;
    MappedReport& operator=(const MappedReport&) = delete;

    std::string_view Bytes() const { return {m_data, m_size}; }
    // The pages that [from, to) touches leave the process's memory, and those near it too;
    // reading them again reads them from the file (the system's cache of it) again.
    void Release(std::size_t from, std::size_t to) const;

private:
    MappedReport(const char* data, std::size_t size) : m_data(data), m_size(size) {}

    const char* m_data;
    std::size_t m_size;
};
