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
    std::string charset;         // --charset: the character set of member names; empty: guessed
};

using CommandFunction = int (*)(const Request& request, const ToolContext& context);

struct Command {
    const char* name;
    const char* operands;     // "ARCHIVE [NAME...]"; the options come from the option table
    const char* summary;      // one short line for lzh --help
    const char* description;  // what it does, for lzh COMMAND --help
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
    {"a", "ARCHIVE FILE|DIR...", "add files (a member of the same name is replaced)",
     "create ARCHIVE or add to it; directories are taken with their contents, a member of\n"
     "the same name is replaced where it stood; an input that cannot be read is reported\n"
     "and the others are added (exit status 1). Files are compressed as -lh5- (o5) at\n"
     "level 5 unless told otherwise",
     RunCreate},
    {"x", "ARCHIVE [NAME...]", "extract (all members, or those NAME selects)",
     "extract all members, or those NAME selects (a directory takes its contents; shell\n"
     "patterns such as '*.txt' work), below the destination; existing files are kept\n"
     "unless -f is given (at a terminal you are asked: Yes, No, All or Skip the rest)",
     RunExtract},
    {"l", "ARCHIVE [NAME...]", "list the members",
     "list the members (or those NAME selects): sizes, ratio, method, CRC-16, time, name",
     RunList},
    {"t", "ARCHIVE [NAME...]", "test every member",
     "decompress every member (or those NAME selects) and check its size and CRC-16;\n"
     "nothing is written",
     RunTest},
    {"v", "ARCHIVE [NAME...]", "list with header level, OS, permissions, owner, comment",
     "list the members (or those NAME selects) with what their headers say besides:\n"
     "header level, OS, permissions and owner where stored, MS-DOS attribute, comment",
     RunVerboseList},
    {"p", "ARCHIVE [NAME...]", "print members to standard output",
     "write the members (or those NAME selects) to standard output, byte for byte;\n"
     "nothing else goes there",
     RunPrint},
    {"e", "ARCHIVE [NAME...]", "the same as x", "the same as x", RunExtract},
    {"u", "ARCHIVE FILE|DIR...", "add only files newer than their members",
     "the same as a, but a member is replaced only by a newer file", RunCreate},
    {"c", "ARCHIVE FILE|DIR...", "create a new archive (an old one is replaced)",
     "the same as a, but the archive is made anew: an old archive of that name is replaced,\n"
     "once the new one is complete, whatever it held (a file that is no archive is kept)",
     RunCreate},
    {"m", "ARCHIVE FILE|DIR...", "move files into the archive",
     "the same as a, then each file that was stored is read back from the new archive and\n"
     "removed once its member checks out (size and CRC-16) and the file is unchanged; a\n"
     "file that could not be added, or changed meanwhile, stays",
     RunCreate},
    {"d", "ARCHIVE NAME...", "delete members",
     "delete the members NAME selects (a directory takes its contents; shell patterns\n"
     "work); a NAME that selects nothing is reported",
     RunDelete},
    {"compress", "< IN > OUT", "raw stream of standard input, read as lh6 or lh7",
     "encode standard input as a raw stream (read as lh6 or lh7) to standard output",
     RunCompress},
    {"decompress", "--method N --size BYTES < IN > OUT", "decode a raw lh4..lh7 stream",
     "decode a raw lh4..lh7 stream (N = 4..7) of BYTES original bytes, standard input\n"
     "to standard output; input left after the stream is an error",
     RunDecompress},
};

// The command of that name; null when there is none.
const Command* FindCommand(const std::string& name);

}  // namespace lzh
