#include "tools/lzh/ArchiveArgument.h"

#include "tools/lzh/Arguments.h"
#include "tools/lzh/Commands.h"
#include "tools/lzh/Report.h"
#include "tools/lzh/Workers.h"

namespace lzh {

std::unique_ptr<archive::FileInput> OpenArchiveArgument(const std::vector<std::string>& args,
                                                        const std::string& command,
                                                        std::string& path, int& exitCode,
                                                        size_t* workers) {
    Arguments parsed;
    std::string error;
    std::vector<OptionSpec> accepted;
    if (workers != nullptr) accepted.push_back(kWorkersOption);
    if (!ParseArguments(args, accepted, parsed, error) ||
        (workers != nullptr && !WorkerCount(parsed, *workers, error))) {
        exitCode = ReportUsage(command, error);
        return nullptr;
    }
    if (parsed.positional.size() != 1) {
        exitCode = ReportUsage(command, "expects one archive name");
        return nullptr;
    }
    path = parsed.positional[0];
    std::unique_ptr<archive::FileInput> input = archive::FileInput::Open(path, error);
    if (!input) {
        ReportError(error);
        exitCode = kExitFailed;
    }
    return input;
}

}  // namespace lzh
