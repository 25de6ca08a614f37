// What `lzh --version` says: the tool's version, and the plug-in file a command would load.
// The plug-in tells nothing of itself through its exported functions, so the tool names the
// file it found and adds the version the file carries: on Windows its version resource,
// elsewhere the version mark in the module.
#pragma once

#include <string>

#include "tools/lzh/Commands.h"

namespace lzh {

// "lzh VERSION\nplug-in: PATH (version V)\n"; "(not found)" after a path with no file, and
// "(no version resource)" / "(no version mark)" for a file that carries no version.
std::string VersionText(const ToolContext& context);

}  // namespace lzh
