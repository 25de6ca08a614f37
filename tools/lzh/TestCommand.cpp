// lzh t [-q] [-j N] ARCHIVE [NAME...]: decodes every member (or those the names select) and
// checks its size and CRC-16; nothing is written. Members are decoded by N workers side by side; their lines and messages come out in
// archive order, exactly as with one worker.
#include <cstdio>

#include "tools/archive/MemberDecoder.h"
#include "tools/archive/OrderedPipeline.h"
#include "tools/archive/TerminalText.h"
#include "tools/lzh/Commands.h"
#include "tools/lzh/DecodeProgress.h"
#include "tools/lzh/MemberLoop.h"
#include "tools/lzh/MemberSelection.h"
#include "tools/lzh/MemberText.h"
#include "tools/lzh/Report.h"
#include "tools/lzh/Workers.h"

namespace lzh {

namespace {

// Members decoded ahead of the one whose verdict is printed next, per worker: enough to keep
// every worker busy behind a long member; each pending result is only a verdict.
constexpr size_t kPendingPerWorker = 4;

}  // namespace

int RunTest(const Request& request, const ToolContext& context) {
    if (request.operands.empty()) return ReportUsage("t", "expects an archive name");
    MemberSelection selection(
        std::vector<std::string>(request.operands.begin() + 1, request.operands.end()));
    const size_t workers = WorkerCount(request);
    DecodeProgress progress(!request.quiet);
    MemberLoop loop("t", context, workers);
    int exitCode = kExitOk;
    if (!loop.Open(request.operands[0], exitCode)) return exitCode;
    progress.Begin(loop.Input(), selection);
    const host::ByteWriter discard = [](const uint8_t*, size_t) { return true; };

    uint64_t good = 0;
    uint64_t failed = 0;
    bool stopped = false;  // the plug-in cannot be loaded: nothing more is said
    archive::OrderedPipeline<archive::DecodeResult> pipeline(workers, workers * kPendingPerWorker);
    archive::MemberHeader member;
    while (!stopped && loop.Next(member)) {
        if (!selection.Selects(member.path)) continue;
        auto decode = [&loop, &discard, &progress, member](size_t worker) {
            return archive::DecodeMember(loop.Input(), member, loop.Provider(worker),
                                         progress.Counting(discard, worker));
        };
        auto verdict = [&, member](archive::DecodeResult& result) {
            if (stopped) return;
            progress.Clear();
            if (result.ok) {
                ++good;
                if (!request.quiet) std::printf("OK      %s\n", ShownName(member).c_str());
                return;
            }
            if (loop.PluginMissing(member)) {
                stopped = true;
                return;
            }
            ++failed;
            if (!request.quiet) std::printf("FAILED  %s\n", ShownName(member).c_str());
            loop.ReportMember(member, result.problem);
        };
        if (member.originalSize < kHandOffMinimum) {
            pipeline.SubmitHere(decode, verdict);
        } else {
            pipeline.Submit(decode, verdict);
        }
    }
    if (!stopped) pipeline.Drain();
    progress.Clear();
    if (stopped) return kExitFailed;
    // A file that is not an archive: its one error, no count of members.
    if (loop.Count() == 0 && loop.Damaged()) {
        loop.Finish();
        return kExitFailed;
    }
    if (!loop.Finish()) ++failed;
    // A name that selects nothing is an error of its own, not a member that failed.
    bool allFound = true;
    auto reportUnmatched = [&] {
        for (const std::string& unmatched : selection.Unmatched()) {
            allFound = false;
            ReportError(loop.ShownArchive() + ": " + archive::EscapeForTerminal(unmatched) +
                        ": not in the archive");
        }
    };
    if (failed == 0) {
        if (!request.quiet) {
            std::printf("%llu member%s OK\n", static_cast<unsigned long long>(good),
                        good == 1 ? "" : "s");
        }
        reportUnmatched();
        return allFound ? kExitOk : kExitFailed;
    }
    reportUnmatched();
    std::fflush(stdout);
    std::fprintf(stderr, "lzh: %s: %llu member%s OK, %llu failed\n", loop.ShownArchive().c_str(),
                 static_cast<unsigned long long>(good), good == 1 ? "" : "s",
                 static_cast<unsigned long long>(failed));
    return kExitFailed;
}

}  // namespace lzh
