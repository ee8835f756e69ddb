#include "layout/mapped_report.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

std::shared_ptr<const MappedReport> MappedReport::Open(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat status{};
    void* data = MAP_FAILED;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        data = mmap(nullptr, std::size_t(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping keeps the file's pages reachable without the descriptor.
    close(fd);
    if (data == MAP_FAILED)
        return nullptr;
    madvise(data, std::size_t(status.st_size), MADV_SEQUENTIAL);
    return std::shared_ptr<const MappedReport>(new MappedReport(static_cast<const char*>(data), std::size_t(status.st_size)));
}

MappedReport::~MappedReport()
{
    munmap(const_cast<char*>(m_data), m_size);
}

void MappedReport::Release(std::size_t from, std::size_t to) const
{
    // Every page the range touches: the bytes of a page given back come again from the file.
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t first = from / page * page;
    const std::size_t last = (std::min(to, m_size) + page - 1) / page * page;
    if (first < last)
        madvise(const_cast<char*>(m_data) + first, last - first, MADV_DONTNEED);
}
