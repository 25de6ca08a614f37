// `lzh compress [-q]`: the plug-in's compressed stream of standard input, on standard output.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "host/StreamDriver.h"
#include "tools/lzh/Commands.h"
#include "tools/lzh/PluginLocator.h"
#include "tools/lzh/Progress.h"
#include "tools/lzh/StandardOutput.h"
#include "tools/lzh/Terminal.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace lzh {

// Input is pulled through reader and output pushed through writer while host::CompressStream runs;
// both lambdas record their own failures, and the exit status is settled only after the final
// flush.
int RunCompress(const Request& request, const ToolContext& context) {
    std::string error;
    if (!request.operands.empty()) {
        std::fprintf(stderr, "lzh compress: unexpected argument '%s' (input is standard input)\n",
                     request.operands.front().c_str());
        return kExitUsage;
    }
    // Refused as a usage error (status 2) before any input is consumed.
    if (IsTerminal(1)) {
        std::fprintf(stderr, "lzh compress: not writing compressed data to a terminal\n");
        return kExitUsage;
    }
#ifdef _WIN32
    // Text mode would translate line ends and take a Ctrl-Z byte as the end of input, so both
    // streams must be switched before their first use.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif

    LazySession session(context);
    host::CoderSession* coder = session.Get(error);
    if (coder == nullptr) {
        std::fprintf(stderr, "lzh compress: %s\n", error.c_str());
        return kExitFailed;
    }

    // The input size is known only when standard input is a file.
    uint64_t total = 0;
    struct stat st {};
    if (fstat(0, &st) == 0 && S_ISREG(st.st_mode)) total = static_cast<uint64_t>(st.st_size);
    ProgressLine progress(!request.quiet, total);

    bool readFailed = false;
    bool writeFailed = false;
    const host::ByteReader reader = [&](uint8_t* buffer, size_t capacity) -> int64_t {
        // fread waits for a full count from a pipe too: a short count is the end.
        const size_t n = std::fread(buffer, 1, capacity, stdin);
        // A short count can mean the end or an error; without this test a failed read would pass
        // for the end of input.
        if (std::ferror(stdin)) {
            readFailed = true;
            return -1;
        }
        progress.Advance(n);
        return static_cast<int64_t>(n);
    };
    const host::ByteWriter writer = [&](const uint8_t* data, size_t size) -> bool {
        if (std::fwrite(data, 1, size, stdout) != size) {
            writeFailed = true;
            return false;
        }
        return true;
    };
    const host::StreamOutcome outcome = host::CompressStream(*coder, reader, writer);
    progress.Clear();
    int writeErrno = 0;
    // stdout is buffered, so a full disk may show only here, after every fwrite has succeeded.
    // errno is saved at once, before later calls can change it.
    if (std::fflush(stdout) != 0) {
        writeFailed = true;
        writeErrno = errno;
    }

    // The flags are tested before outcome, so a failed read or write is named as such; a read
    // failure is reported first when both occurred.
    if (readFailed) {
        std::fprintf(stderr, "lzh compress: cannot read standard input\n");
        return kExitFailed;
    }
    if (writeFailed) {
        ReportOutputFailure(writeErrno);
        return kExitFailed;
    }
    if (!outcome.ok) {
        std::fprintf(stderr, "lzh compress: %s\n", outcome.error.c_str());
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace lzh
