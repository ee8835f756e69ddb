/*
 * Builds one ImageMagick command and reports success only when it exits with 0 and a file that is
 * not empty stands at the path.
 */
#include "tests/support/picture_files.h"

#include <cstdlib>

#include <sys/stat.h>

bool MakePicture(const std::string& path, int width, int height, const std::string& colour)
{
    // The match is case-sensitive: "a.BMP" gets no prefix.
    const bool bmp = path.size() > 4 && path.compare(path.size() - 4, 4, ".bmp") == 0;
    // The paths and colours of the tests hold no quote.
    const std::string command = "convert -size " + std::to_string(width) + "x" + std::to_string(height) + " 'xc:" +
                                colour + "' '" + (bmp ? "BMP3:" : "") + path + "'";
    struct stat info {};
    return std::system(command.c_str()) == 0 && ::stat(path.c_str(), &info) == 0 && info.st_size > 0;
}
