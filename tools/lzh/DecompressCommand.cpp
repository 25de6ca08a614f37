// lzh decompress --method N --size BYTES: a raw lh4..lh7 stream from stdin to stdout.
#include <cstdio>

#include "host/StreamDriver.h"
#include "tools/lzh/CommandLine.h"
#include "tools/lzh/Commands.h"
#include "tools/lzh/PluginLocator.h"
#include "tools/lzh/Report.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace lzh {

int RunDecompress(const Request& request, const ToolContext& context) {
    std::string error;
    if (!request.operands.empty()) {
        return ReportUsage("decompress", "unexpected argument '" + request.operands[0] +
                                             "' (the stream comes from standard input)");
    }
    const unsigned long long method = request.method;
    const unsigned long long size = request.size;
    if (!request.hasMethod || method < 4 || method > 7) {
        return ReportUsage("decompress", "--method N with N from 4 to 7 is required");
    }
    if (!request.hasSize) {
        return ReportUsage("decompress", "--size BYTES (the original size) is required");
    }
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif

    LazySession sessions(context);
    host::CoderSession* session = sessions.Get(error);
    if (session == nullptr) {
        ReportError("decompress: " + error);
        return kExitFailed;
    }
    host::ByteReader in = [](uint8_t* buffer, size_t capacity) -> int64_t {
        size_t got = std::fread(buffer, 1, capacity, stdin);
        if (got < capacity && std::ferror(stdin)) return -1;
        return static_cast<int64_t>(got);
    };
    host::ByteWriter out = [](const uint8_t* data, size_t count) {
        return std::fwrite(data, 1, count, stdout) == count;
    };
    const host::StreamOutcome outcome =
        host::DecompressStream(*session, static_cast<int32_t>(method), size, in, out);
    if (std::fflush(stdout) != 0 && outcome.ok) {
        ReportError("decompress: write error on standard output");
        return kExitFailed;
    }
    if (!outcome.ok) {
        ReportError("decompress: " + outcome.error);
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace lzh
