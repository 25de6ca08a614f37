// lzh t ARCHIVE: decodes every member and checks its size and CRC-16; nothing is written.
#include <cstdio>

#include "tools/archive/MemberDecoder.h"
#include "tools/lzh/Commands.h"
#include "tools/lzh/MemberLoop.h"
#include "tools/lzh/MemberText.h"
#include "tools/lzh/Report.h"

namespace lzh {

int RunTest(const Request& request, const ToolContext& context) {
    if (request.operands.size() != 1) return ReportUsage("t", "expects one archive name");
    MemberLoop loop("t", context);
    int exitCode = kExitOk;
    if (!loop.Open(request.operands[0], exitCode)) return exitCode;
    const archive::SessionProvider provider = loop.Provider();
    auto discard = [](const uint8_t*, size_t) { return true; };

    uint64_t good = 0;
    uint64_t failed = 0;
    archive::MemberHeader member;
    while (loop.Next(member)) {
        const archive::DecodeResult result =
            archive::DecodeMember(loop.Input(), member, provider, discard);
        if (result.ok) {
            ++good;
            if (!request.quiet) std::printf("OK      %s\n", ShownName(member).c_str());
            continue;
        }
        if (loop.PluginMissing(member)) return kExitFailed;
        ++failed;
        if (!request.quiet) std::printf("FAILED  %s\n", ShownName(member).c_str());
        loop.ReportMember(member, result.problem);
    }
    // A file that is not an archive: its one error, no count of members.
    if (loop.Count() == 0 && loop.Damaged()) {
        loop.Finish();
        return kExitFailed;
    }
    if (!loop.Finish()) ++failed;
    if (failed == 0) {
        if (!request.quiet) {
            std::printf("%llu member%s OK\n", static_cast<unsigned long long>(good),
                        good == 1 ? "" : "s");
        }
        return kExitOk;
    }
    std::fflush(stdout);
    std::fprintf(stderr, "lzh: %s: %llu member%s OK, %llu failed\n", loop.ShownArchive().c_str(),
                 static_cast<unsigned long long>(good), good == 1 ? "" : "s",
                 static_cast<unsigned long long>(failed));
    return kExitFailed;
}

}  // namespace lzh
