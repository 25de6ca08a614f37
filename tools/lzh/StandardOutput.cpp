#include "tools/lzh/StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/lzh/Commands.h"
#include "tools/lzh/Report.h"

namespace lzh {

namespace {

bool reported = false;

}  // namespace

void ReportOutputFailure(int errnoValue) {
    if (reported) return;
    reported = true;
    std::string message = "write error on standard output";
    if (errnoValue != 0) message += std::string(": ") + std::strerror(errnoValue);
    std::fprintf(stderr, "lzh: %s\n", message.c_str());
}

int CloseStandardOutput(int exitCode) {
    // The error flag stays set from a write that failed earlier (and a flush before a message
    // on standard error may have been that write): then only the flush's reason is known.
    const bool failedBefore = std::ferror(stdout) != 0;
    errno = 0;
    int failure = 0;
    if (std::fflush(stdout) != 0) failure = errno != 0 ? errno : EIO;
    if (std::fclose(stdout) != 0 && failure == 0) failure = errno != 0 ? errno : EIO;
    if (failure == 0 && !failedBefore) return exitCode;
    ReportOutputFailure(failure);
    return kExitFailed;
}

}  // namespace lzh
