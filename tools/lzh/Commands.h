// The commands of the `lzh` tool. main() looks the first argument up in kCommands and hands
// the rest of the command line to the command's function; `lzh --help` prints the table.
// A new command is one entry here plus its file (tools/lzh/<Name>Command.cpp).
#pragma once

#include <string>
#include <vector>

namespace lzh {

// Exit status of the tool.
enum ExitStatus : int {
    kExitOk = 0,      // everything succeeded
    kExitFailed = 1,  // a member or a stream failed
    kExitUsage = 2,   // the command line was wrong
};

// What every command gets besides its own arguments.
struct ToolContext {
    std::string executablePath;  // the running program, used to find the plug-in beside it
    std::string pluginOption;    // the value of --plugin, empty when not given
};

// args: the command line after the command name, with --plugin already taken out.
using CommandFunction = int (*)(const std::vector<std::string>& args, const ToolContext& context);

struct Command {
    const char* name;
    const char* synopsis;     // the arguments, as shown by --help
    const char* description;  // what it does, one or two short lines
    CommandFunction run;
};

int RunList(const std::vector<std::string>& args, const ToolContext& context);
int RunTest(const std::vector<std::string>& args, const ToolContext& context);
int RunExtract(const std::vector<std::string>& args, const ToolContext& context);
int RunDecompress(const std::vector<std::string>& args, const ToolContext& context);
int RunCreate(const std::vector<std::string>& args, const ToolContext& context);
int RunCompress(const std::vector<std::string>& args, const ToolContext& context);

inline constexpr Command kCommands[] = {
    {"l", "ARCHIVE",
     "list the members: original and packed size, ratio, method, CRC-16, time, name", RunList},
    {"t", "ARCHIVE [-j N]",
     "decompress every member and check its CRC-16 and size; OK or the fault per member;\n"
     "-j: members decoded by N workers at once (default: one per core), shown in order",
     RunTest},
    {"x", "ARCHIVE [-C DIR] [-f] [-j N] [MEMBER...]",
     "extract all members, or the named ones (a directory name takes its contents), into DIR\n"
     "(default: the current directory); -f overwrites existing files; -j: members decoded by\n"
     "N workers at once (default: one per core), each file still written whole or not at all",
     RunExtract},
    {"decompress", "--method N --size BYTES",
     "decode a raw lh4..lh7 stream (N = 4..7) of BYTES original bytes, stdin to stdout",
     RunDecompress},
    {"a", "[-q] [-0|-1|-2] ARCHIVE FILE|DIR...",
     "create ARCHIVE or add to it (a member of the same name is replaced); directories are\n"
     "taken with their contents; -0/-1/-2 header level (default 2); -q: no member lines\n"
     "and no progress line",
     RunCreate},
    {"compress", "[-q]",
     "encode standard input as a raw stream (read as lh6 or lh7) to standard output;\n"
     "-q: no progress line",
     RunCompress},
};

}  // namespace lzh
