// The command line of the commands that take one archive and nothing else (`lzh l`, `lzh t`).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/archive/ArchiveInput.h"

namespace lzh {

// Parses args as the one archive name of command and opens the archive. Null when that
// fails: the usage error or the failure to open is reported, and exitCode says how to exit.
// With workers given, the command also takes -j N and workers receives the count.
std::unique_ptr<archive::FileInput> OpenArchiveArgument(const std::vector<std::string>& args,
                                                        const std::string& command,
                                                        std::string& path, int& exitCode,
                                                        size_t* workers = nullptr);

}  // namespace lzh
