#include "tools/lzh/ArchiveArgument.h"

#include "tools/lzh/Arguments.h"
#include "tools/lzh/Commands.h"
#include "tools/lzh/Report.h"

namespace lzh {

std::unique_ptr<archive::FileInput> OpenArchiveArgument(const std::vector<std::string>& args,
                                                        const std::string& command,
                                                        std::string& path, int& exitCode) {
    Arguments parsed;
    std::string error;
    if (!ParseArguments(args, {}, parsed, error)) {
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
