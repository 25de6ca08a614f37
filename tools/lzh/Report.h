// Messages of the tool: every error goes to standard error, prefixed with "lzh" and the
// command, and names what it is about.
#pragma once

#include <string>

namespace lzh {

// "lzh: <message>" on standard error.
void ReportError(const std::string& message);
// "lzh <command>: <message>" plus a pointer to the command's --help; returns kExitUsage.
int ReportUsage(const std::string& command, const std::string& message);

}  // namespace lzh
