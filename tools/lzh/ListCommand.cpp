// lzh l ARCHIVE [NAME...]: one line per member (or per member the names select) with its
// sizes, ratio, method, CRC-16, time and name.
// lzh v ARCHIVE [NAME...]: the same, each member followed by an indented line of what else its header
// records (MemberFacts).
#include <cstdio>

#include "tools/archive/TerminalText.h"

#include "tools/archive/MacBinary.h"
#include "tools/archive/MemberDecoder.h"
#include "tools/lzh/Commands.h"
#include "tools/lzh/MemberFacts.h"
#include "tools/lzh/MemberLoop.h"
#include "tools/lzh/MemberSelection.h"
#include "tools/lzh/MemberText.h"
#include "tools/lzh/Report.h"

namespace lzh {

namespace {

int List(const Request& request, const ToolContext& context, bool verbose) {
    if (request.operands.empty()) return ReportUsage(request.command, "expects an archive name");
    MemberSelection selection(
        std::vector<std::string>(request.operands.begin() + 1, request.operands.end()));
    MemberLoop loop(request.command, context);
    int exitCode = kExitOk;
    if (!loop.Open(request.operands[0], exitCode)) return exitCode;

    uint64_t originalTotal = 0;
    uint64_t packedTotal = 0;
    uint64_t listed = 0;
    archive::MemberHeader member;
    // The heading only once there is a member: a file that is not an archive gets its error
    // and no empty table.
    while (loop.Next(member)) {
        if (!selection.Selects(member.path)) continue;
        if (++listed == 1) {
            std::printf("%12s %12s %6s %-6s %-5s %-19s  %s\n", "ORIGINAL", "PACKED", "RATIO",
                        "METHOD", "CRC", "MODIFIED", "NAME");
        }
        std::printf("%12llu %12llu %6s %-6s %04x  %-19s  %s\n",
                    static_cast<unsigned long long>(member.originalSize),
                    static_cast<unsigned long long>(member.packedSize),
                    RatioText(member.packedSize, member.originalSize).c_str(),
                    member.method.c_str(), member.crc, TimeText(member.modificationTime).c_str(),
                    ShownName(member).c_str());
        if (verbose) {
            // Whether MacLHA data is a MacBinary file shows only in its first 128 bytes.
            if (archive::MayHoldMacBinary(member)) {
                archive::ProbeMacBinary(loop.Input(), member, loop.Provider());
            }
            std::string facts;
            for (const std::string& fact : MemberFacts(member)) {
                facts += (facts.empty() ? "" : ", ") + fact;
            }
            std::printf("%12s %s\n", "", facts.c_str());
        }
        originalTotal += member.originalSize;
        packedTotal += member.packedSize;
    }
    if (loop.Count() == 0 && loop.Damaged()) return loop.Finish() ? kExitOk : kExitFailed;
    std::printf("%12llu %12llu %6s %llu member%s\n", static_cast<unsigned long long>(originalTotal),
                static_cast<unsigned long long>(packedTotal),
                RatioText(packedTotal, originalTotal).c_str(),
                static_cast<unsigned long long>(listed), listed == 1 ? "" : "s");
    bool ok = loop.Finish();
    for (const std::string& unmatched : selection.Unmatched()) {
        ok = false;
        ReportError(loop.ShownArchive() + ": " + archive::EscapeForTerminal(unmatched) +
                    ": not in the archive");
    }
    return ok ? kExitOk : kExitFailed;
}

}  // namespace

int RunList(const Request& request, const ToolContext& context) {
    return List(request, context, false);
}

int RunVerboseList(const Request& request, const ToolContext& context) {
    return List(request, context, true);
}

}  // namespace lzh
