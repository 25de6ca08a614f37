/*
 * Asks the platform's C library whether a descriptor refers to a terminal.
 */
#include "tools/lzh/Terminal.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace lzh {

bool IsTerminal(int fd) {
#ifdef _WIN32
    return _isatty(fd) != 0;
#else
    return ::isatty(fd) != 0;
#endif
}

}  // namespace lzh
