/*
 * Hands out a template's bytes through a window from m_next to m_end. When Get or Buffered finds
 * the window empty, Refill moves it to the next piece in memory or reads the file's next block
 * over m_buffer, so a view of a file's bytes holds only until then.
 */
#include "report/template_source.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr std::size_t kReadSize = 256 * 1024;
}

TemplateSource::TemplateSource(int fd) : m_fd(fd), m_buffer(kReadSize, '\0')
{
    m_next = m_end = m_buffer.data();
    if (m_fd >= 0)
        posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

TemplateSource::TemplateSource(std::string_view bytes) : m_next(bytes.data()), m_end(bytes.data() + bytes.size()) {}

// The window starts empty, so the first request already goes through Refill and gets no more than
// one piece.
TemplateSource::TemplateSource(std::string_view bytes, std::size_t pieceSize)
    : m_next(bytes.data()), m_end(bytes.data()), m_pieces(bytes), m_pieceSize(std::max<std::size_t>(pieceSize, 1))
{
}

TemplateSource::~TemplateSource()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool TemplateSource::Refill()
{
    if (!m_pieces.empty())
    {
        const std::size_t size = std::min(m_pieceSize, m_pieces.size());
        m_next = m_pieces.data();
        m_end = m_next + size;
        m_pieces.remove_prefix(size);
        return true;
    }
    while (m_fd >= 0)
    {
        const ssize_t got = read(m_fd, m_buffer.data(), m_buffer.size());
        if (got > 0)
        {
            m_next = m_buffer.data();
            m_end = m_next + got;
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            m_failed = true;
        // Closed at the end and on an error alike; the -1 ends the loop, lets later refills fail
        // at once and keeps the destructor from closing the descriptor again.
        close(m_fd);
        m_fd = -1;
    }
    return false;
}

std::string_view TemplateSource::Buffered()
{
    if (m_next == m_end && !Refill())
        return {};
    return std::string_view(m_next, static_cast<std::size_t>(m_end - m_next));
}
