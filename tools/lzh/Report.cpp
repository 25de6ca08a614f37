#include "tools/lzh/Report.h"

#include <cstdio>

#include "tools/lzh/Commands.h"

namespace lzh {

void ReportError(const std::string& message) {
    std::fflush(stdout);  // keep stdout and stderr lines in order on a shared terminal
    std::fprintf(stderr, "lzh: %s\n", message.c_str());
}

int ReportUsage(const std::string& command, const std::string& message) {
    std::fprintf(stderr, "lzh %s: %s (lzh %s --help shows the usage)\n", command.c_str(),
                 message.c_str(), command.c_str());
    return kExitUsage;
}

}  // namespace lzh
