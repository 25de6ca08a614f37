// lzh t ARCHIVE: decodes every member and checks its size and CRC-16, nothing is written.
#include <cstdio>
#include <memory>

#include "tools/archive/ArchiveReader.h"
#include "tools/archive/MemberDecoder.h"
#include "tools/archive/TerminalText.h"
#include "tools/lzh/ArchiveArgument.h"
#include "tools/lzh/Commands.h"
#include "tools/lzh/MemberText.h"
#include "tools/lzh/PluginLocator.h"
#include "tools/lzh/Report.h"

namespace lzh {

int RunTest(const std::vector<std::string>& args, const ToolContext& context) {
    std::string path;
    int exitCode = kExitOk;
    std::unique_ptr<archive::FileInput> input = OpenArchiveArgument(args, "t", path, exitCode);
    if (!input) return exitCode;
    std::string error;
    archive::ArchiveReader reader(*input, path);
    LazySession sessions(context);
    auto provider = [&sessions](std::string& why) { return sessions.Get(why); };
    auto discard = [](const uint8_t*, size_t) { return true; };

    uint64_t good = 0;
    uint64_t failed = 0;
    archive::MemberHeader member;
    archive::ArchiveReader::Step step;
    while ((step = reader.Next(member, error)) == archive::ArchiveReader::Step::Member) {
        const archive::DecodeResult result =
            archive::DecodeMember(*input, member, provider, discard);
        if (result.ok) {
            ++good;
            std::printf("OK      %s\n", ShownName(member).c_str());
        } else {
            ++failed;
            std::printf("FAILED  %s\n", ShownName(member).c_str());
            ReportError(archive::EscapeForTerminal(path) + ": " + ShownName(member) + ": " +
                        result.problem);
        }
    }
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
