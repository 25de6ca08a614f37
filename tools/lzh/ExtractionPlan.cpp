#include "tools/lzh/ExtractionPlan.h"

#include <cstdio>

#include "tools/archive/TerminalText.h"
#include "tools/lzh/MemberLoop.h"
#include "tools/lzh/MemberSelection.h"
#include "tools/lzh/MemberText.h"
#include "tools/lzh/Report.h"

namespace lzh {

int ShowExtraction(const Request& request, const ToolContext& context) {
    MemberSelection selection(
        std::vector<std::string>(request.operands.begin() + 1, request.operands.end()));
    MemberLoop loop(request.command, context);
    int exitCode = kExitOk;
    if (!loop.Open(request.operands[0], exitCode)) return exitCode;
    archive::MemberHeader member;
    while (loop.Next(member)) {
        if (!selection.Selects(member.path)) continue;
        if (request.ignorePaths && member.kind == archive::MemberKind::Directory) continue;
        std::printf("would extract %s\n", ShownName(member).c_str());
    }
    bool ok = loop.Finish();
    for (const std::string& unmatched : selection.Unmatched()) {
        ok = false;
        ReportError(loop.ShownArchive() + ": " + archive::EscapeForTerminal(unmatched) +
                    ": not in the archive");
    }
    return ok ? kExitOk : kExitFailed;
}

}  // namespace lzh
