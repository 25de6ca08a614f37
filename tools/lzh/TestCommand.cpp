// lzh t [-j N] ARCHIVE: decodes every member and checks its size and CRC-16, nothing is
// written. Members are decoded by N workers side by side; their lines and messages come out in
// archive order, as with one worker.
#include <cstdio>
#include <memory>

#include "tools/archive/ArchiveReader.h"
#include "tools/archive/MemberDecoder.h"
#include "tools/archive/OrderedPipeline.h"
#include "tools/archive/TerminalText.h"
#include "tools/lzh/ArchiveArgument.h"
#include "tools/lzh/Commands.h"
#include "tools/lzh/MemberText.h"
#include "tools/lzh/PluginLocator.h"
#include "tools/lzh/Report.h"

namespace lzh {

namespace {

// Members decoded ahead of the one whose result is printed next, per worker: enough to keep
// every worker busy behind a long member; each pending result is only a verdict.
constexpr size_t kPendingPerWorker = 4;

}  // namespace

int RunTest(const std::vector<std::string>& args, const ToolContext& context) {
    std::string path;
    int exitCode = kExitOk;
    size_t workers = 1;
    std::unique_ptr<archive::FileInput> input =
        OpenArchiveArgument(args, "t", path, exitCode, &workers);
    if (!input) return exitCode;
    std::string error;
    archive::ArchiveReader reader(*input, path);
    LazySession sessions(context, workers);
    auto discard = [](const uint8_t*, size_t) { return true; };

    uint64_t good = 0;
    uint64_t failed = 0;
    archive::OrderedPipeline<archive::DecodeResult> pipeline(workers, workers * kPendingPerWorker);
    archive::MemberHeader member;
    archive::ArchiveReader::Step step;
    while ((step = reader.Next(member, error)) == archive::ArchiveReader::Step::Member) {
        auto decode = [&sessions, &input, &discard, member](size_t worker) {
            auto provider = [&sessions, worker](std::string& why) { return sessions.Get(why, worker); };
            return archive::DecodeMember(*input, member, provider, discard);
        };
        auto report = [&, shown = ShownName(member)](archive::DecodeResult& result) {
            if (result.ok) {
                ++good;
                std::printf("OK      %s\n", shown.c_str());
            } else {
                ++failed;
                std::printf("FAILED  %s\n", shown.c_str());
                ReportError(archive::EscapeForTerminal(path) + ": " + shown + ": " + result.problem);
            }
        };
        pipeline.Submit(decode, report);
    }
    pipeline.Drain();
    if (step == archive::ArchiveReader::Step::Error) {
        ++failed;
        ReportError(error);
    }
    if (failed == 0) {
        std::printf("%llu member%s OK\n", static_cast<unsigned long long>(good),
                    good == 1 ? "" : "s");
        return kExitOk;
    }
    std::fflush(stdout);
    std::fprintf(stderr, "lzh: %s: %llu member%s OK, %llu failed\n",
                 archive::EscapeForTerminal(path).c_str(), static_cast<unsigned long long>(good),
                 good == 1 ? "" : "s", static_cast<unsigned long long>(failed));
    return kExitFailed;
}

}  // namespace lzh
