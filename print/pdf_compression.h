// How hard the pages of a PDF are compressed while it is written.
#pragma once

// While one lives, the zlib streams that the process opens use zlib's fastest level. cairo opens
// one for every page of a PDF, at zlib's default level, and names no other.
class FastPdfCompression
{
public:
    FastPdfCompression();
    ~FastPdfCompression();

    FastPdfCompression(const FastPdfCompression&) = delete;
    FastPdfCompression& operator=(const FastPdfCompression&) = delete;
};
