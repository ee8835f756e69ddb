// A file written under a temporary name beside the one it will take once complete.
#pragma once

#include <string>

// Creates "<path>.XXXXXX" exclusively, with the mode of any new file (0666 less the umask, which
// the kernel applies; mkostemp would make it 0600), and returns its descriptor, or -1 with errno
// when it cannot be made. temporaryPath receives its name.
int CreateTemporaryFileBeside(const std::string& path, std::string& temporaryPath);
