#include "layout/mapped_report.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// More than the kernel maps around a fault.
constexpr std::size_t kAround = 256 * 1024;

}  // namespace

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
    // Every page the range touches, and those around it: a fault on one page of a file maps the
    // pages of the system's cache around it too (64 KiB by default, fault_around_bytes), and those
    // behind a band, given back before, piled up to the report's size (16 of 18 MB at 200,000
    // rows). A page given back comes again from the file.
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t first = (from > kAround ? from - kAround : 0) / page * page;
    const std::size_t last = (std::min(to + kAround, m_size) + page - 1) / page * page;
    if (first < last)
        madvise(const_cast<char*>(m_data) + first, last - first, MADV_DONTNEED);
}
