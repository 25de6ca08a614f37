// lzh p ARCHIVE [NAME...]: the data of the members (all, or those the names select) on
// standard output, one after another, byte for byte; everything else goes to standard error.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "tools/archive/MemberDecoder.h"
#include "tools/archive/TerminalText.h"
#include "tools/lzh/Commands.h"
#include "tools/lzh/DecodeProgress.h"
#include "tools/lzh/MemberLoop.h"
#include "tools/lzh/MemberSelection.h"
#include "tools/lzh/Report.h"
#include "tools/lzh/StandardOutput.h"
#include "tools/lzh/Terminal.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace lzh {

namespace {

// Standard output into a file or a pipe goes out in writes of this size: the decoder's rings
// (26,624 bytes for -lh5-) through stdio's page-sized buffer made two or three writes each, and
// the kernel spent twice the time on them (lzh p of dickens into a file, ext4: 18.8 ms of
// system time, 9.6 ms with this buffer). A terminal keeps its line buffering.
// The buffer is given, not left to stdio: glibc ignores the size when it allocates its own.
// It stays valid until the exit flush.
constexpr size_t kOutputBufferSize = 128 * 1024;
char outputBuffer[kOutputBufferSize];

// The progress line is drawn only while the data goes into a file: on a terminal it would mix
// with the data, and into a pipe it would draw over whatever reads it (a pager, say).
bool OutputIsFile() {
    struct stat info {};
    return fstat(fileno(stdout), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

int RunPrint(const Request& request, const ToolContext& context) {
    if (request.operands.empty()) return ReportUsage("p", "expects an archive name");
    MemberSelection selection(
        std::vector<std::string>(request.operands.begin() + 1, request.operands.end()));
    DecodeProgress progress(!request.quiet && OutputIsFile());
    MemberLoop loop("p", context);
    int exitCode = kExitOk;
    if (!loop.Open(request.operands[0], exitCode)) return exitCode;
    progress.Begin(loop.Input(), selection);
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (!IsTerminal(1)) std::setvbuf(stdout, outputBuffer, _IOFBF, kOutputBufferSize);
    const archive::SessionProvider provider = loop.Provider();
    bool writeFailed = false;
    int writeErrno = 0;
    const host::ByteWriter out = progress.Counting(
        [&writeFailed, &writeErrno](const uint8_t* data, size_t size) {
            if (std::fwrite(data, 1, size, stdout) != size) {
                writeFailed = true;
                writeErrno = errno;
            }
            return !writeFailed;
        },
        0);

    uint64_t failed = 0;
    archive::MemberHeader member;
    while (loop.Next(member)) {
        if (!selection.Selects(member.path) || member.kind != archive::MemberKind::File) continue;
        // A MacBinary member prints as its extracted file: the data fork.
        archive::DecodeOptions options;
        options.macBinaryFork = true;
        const archive::DecodeResult result = archive::DecodeMember(
            loop.Input(), member, provider, out,
            [] { return std::string("cannot write standard output"); }, options);
        if (writeFailed || !result.ok) progress.Clear();
        if (writeFailed) {
            ReportOutputFailure(writeErrno);
            return kExitFailed;
        }
        if (!result.ok) {
            if (loop.PluginMissing(member)) return kExitFailed;
            ++failed;
            // Whatever of the member was written before the fault is on standard output.
            loop.ReportMember(member, result.problem);
        }
    }
    progress.Clear();
    if (std::fflush(stdout) != 0) {
        ReportOutputFailure(errno);
        return kExitFailed;
    }
    if (!loop.Finish()) ++failed;
    for (const std::string& unmatched : selection.Unmatched()) {
        ++failed;
        ReportError(loop.ShownArchive() + ": " + archive::EscapeForTerminal(unmatched) +
                    ": not in the archive");
    }
    return failed == 0 ? kExitOk : kExitFailed;
}

}  // namespace lzh
