#include "print/pdf_compression.h"

#include <atomic>

#include <dlfcn.h>
#include <zlib.h>

// cairo compresses each page's content at zlib's default level, and offers no other: measured on
// a 20,000-row table (541 pages), that took 0.6 of the PDF's 5.9 s; the fastest level took a
// quarter of that time for a file 13% larger. The executable's definition of deflateInit_ comes
// before zlib's for every library that calls it, so cairo's calls come here, and go on to zlib's.

namespace {

std::atomic<int> g_fastScopes{0};

using DeflateInit = int (*)(z_streamp, int, const char*, int);

DeflateInit ZlibDeflateInit()
{
    static const auto found = reinterpret_cast<DeflateInit>(dlsym(RTLD_NEXT, "deflateInit_"));
    return found;
}

}  // namespace

extern "C" int deflateInit_(z_streamp stream, int level, const char* version, int streamSize)
{
    const DeflateInit zlib = ZlibDeflateInit();
    if (!zlib)
        return Z_VERSION_ERROR;
    return zlib(stream, g_fastScopes.load() > 0 ? Z_BEST_SPEED : level, version, streamSize);
}

FastPdfCompression::FastPdfCompression()
{
    ++g_fastScopes;
}

FastPdfCompression::~FastPdfCompression()
{
    --g_fastScopes;
}
