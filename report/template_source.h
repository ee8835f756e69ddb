// The template's bytes, read in large blocks from a file or taken from memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class TemplateSource
{
public:
    // Reads the open descriptor, which the source owns, to its end.
    explicit TemplateSource(int fd);
    // Reads the bytes, which must outlive the source.
    explicit TemplateSource(std::string_view bytes);
    // Reads the bytes, which must outlive the source, and hands them out pieceSize (one at least)
    // at a time, as a file read in pieces that small would: with pieces of one byte the
    // processor's scan of Buffered() has nothing to scan, so a test can compare it with the
    // byte-by-byte path.
    TemplateSource(std::string_view bytes, std::size_t pieceSize);
    ~TemplateSource();
    TemplateSource(const TemplateSource&) = delete;
    TemplateSource& operator=(const TemplateSource&) = delete;

    // The next byte as 0..255, or -1 at the end (or after a read error).
    int Get()
    {
        if (m_next == m_end && !Refill())
            return -1;
        return static_cast<unsigned char>(*m_next++);
    }

    // The bytes read ahead and not yet taken, reading more when none are left; empty only at the
    // end of the template.
    std::string_view Buffered();
    // Takes count bytes of Buffered().
    void Skip(std::size_t count) { m_next += count; }

    // True when reading stopped at an error rather than at the end of the file.
    bool Failed() const { return m_failed; }

private:
    bool Refill();

    int m_fd = -1;
    bool m_failed = false;
    std::string m_buffer;
    const char* m_next = nullptr;
    const char* m_end = nullptr;
    // Of bytes read in pieces, those not yet handed out.
    std::string_view m_pieces;
    std::size_t m_pieceSize = 0;
};
