// The commands of the `lzh` tool. main() parses the command line (CommandLine.h), looks the
// command up in kCommands and calls its function; `lzh --help` prints the table in its order.
// A new command is one entry here plus its file (tools/lzh/<Name>Command.cpp).
#pragma once

#include <string>
#include <vector>

#include "tools/lzh/CommandLine.h"

namespace lzh {

// Exit status of the tool.
enum ExitStatus : int {
    kExitOk = 0,      // everything succeeded
    kExitFailed = 1,  // a member or a stream failed
    kExitUsage = 2,   // the command line was wrong
};

// What every command gets besides its own request.
struct ToolContext {
    std::string executablePath;  // the running program, used to find the plug-in beside it
    std::string pluginOption;    // the value of --plugin, empty when not given
};

using CommandFunction = int (*)(const Request& request, const ToolContext& context);

struct Command {
    const char* name;
    const char* synopsis;     // the arguments, as shown by --help
    const char* description;  // what it does, one or two short lines
    CommandFunction run;
};

int RunCreate(const Request& request, const ToolContext& context);
int RunDelete(const Request& request, const ToolContext& context);
int RunExtract(const Request& request, const ToolContext& context);
int RunList(const Request& request, const ToolContext& context);
int RunVerboseList(const Request& request, const ToolContext& context);
int RunTest(const Request& request, const ToolContext& context);
int RunPrint(const Request& request, const ToolContext& context);
int RunDecompress(const Request& request, const ToolContext& context);
int RunCompress(const Request& request, const ToolContext& context);

// In the order users reach for them.
inline constexpr Command kCommands[] = {
    {"a", "[-q] [-0|-1|-2] [-z] [-j N] ARCHIVE FILE|DIR...",
     "create ARCHIVE or add to it; a member of the same name is replaced, directories are\n"
     "taken with their contents",
     RunCreate},
    {"x", "[-f] [-i] [-q] [-j N] [-C DIR] ARCHIVE [NAME...]",
     "extract all members, or those NAME matches (a directory takes its contents; shell\n"
     "patterns such as '*.txt' work), below DIR; -f overwrites existing files",
     RunExtract},
    {"l", "ARCHIVE", "list the members: sizes, ratio, method, CRC-16, time, name", RunList},
    {"t", "[-q] [-j N] ARCHIVE", "decompress every member and check its size and CRC-16", RunTest},
    {"v", "ARCHIVE",
     "list the members with what their headers say besides: header level, OS,\n"
     "permissions and owner where stored, comment",
     RunVerboseList},
    {"e", "[-f] [-i] [-q] [-j N] [-C DIR] ARCHIVE [NAME...]", "the same as x", RunExtract},
    {"p", "ARCHIVE [NAME...]",
     "write the members (or those NAME matches) to standard output, byte for byte", RunPrint},
    {"u", "[-q] [-0|-1|-2] [-z] [-j N] ARCHIVE FILE|DIR...",
     "the same as a, but a member is replaced only by a newer file", RunCreate},
    {"d", "[-q] ARCHIVE NAME...",
     "delete the members NAME selects (a directory takes its contents; shell patterns work)",
     RunDelete},
    {"compress", "[-q]",
     "encode standard input as a raw stream (read as lh6 or lh7) to standard output",
     RunCompress},
    {"decompress", "--method N --size BYTES",
     "decode a raw lh4..lh7 stream (N = 4..7) of BYTES original bytes, stdin to stdout",
     RunDecompress},
};

// The command of that name; null when there is none.
const Command* FindCommand(const std::string& name);

}  // namespace lzh
