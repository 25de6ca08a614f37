// What `lzh --version` says: the tool's version, and the plug-in file a command would load.
// The plug-in tells nothing of itself through its exported functions, so the tool names the
// file it found; on Windows it adds the version from the file's version resource.
#pragma once

#include <string>

#include "tools/lzh/Commands.h"

namespace lzh {

// "lzh VERSION\nplug-in: PATH[ (version V)]\n", or "(not found)" after a path with no file.
std::string VersionText(const ToolContext& context);

}  // namespace lzh
