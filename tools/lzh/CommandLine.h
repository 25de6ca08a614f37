// The command line of `lzh`, in both of the forms people type:
//   lzh x -f -C DIR ARCHIVE NAME...     options as separate arguments, before or after the rest
//   lzh xfw=DIR ARCHIVE NAME...         LHA style: the command letter with modifiers glued on
//   lzh -xf ARCHIVE                     the same with a leading '-'
// Every option is one rule of a table (letter, long name, value, the commands it applies to),
// so a new option is one entry there and one field in Request.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace lzh {

// What the command line asks for, after parsing.
struct Request {
    std::string command;                // the command's name: "a", "x", ..., "decompress"
    std::vector<std::string> operands;  // the archive (when the command takes one), then names

    bool quiet = false;        // q: nothing but errors
    bool force = false;        // f: overwrite existing files
    bool ignorePaths = false;  // i: extract into the destination without stored directories
    bool store = false;        // z: store files without compression
    bool verbose = false;      // v: lv is v; a and x list each member as they go
    bool dryRun = false;       // n: say what would be done, change nothing
    bool moveFiles = false;    // lzh m, or d glued to a/u: remove the files stored and verified
    // g: generic members, header level 0 without OS-specific fields (NewMemberSystem::Generic).
    bool generic = false;
    int headerLevel = -1;      // 0, 1, 2; -1: the command's default
    int methodDigit = 0;       // o5, o6, o7: the method asked for; 0: the default (o5)
    int compressionLevel = 0;  // --level N, --fast (1), --best (9) of o5 and o7; 0: the default
    std::string destination;   // w=DIR, -w DIR, -C DIR; empty: the current directory
    size_t workers = 0;        // jN, -j N: members worked on at once; 0: one per core
    // --same-owner / --no-same-owner, --same-permissions / --no-same-permissions of x and e;
    // unset: as tar, on for root and off for anyone else.
    std::optional<bool> sameOwner;
    std::optional<bool> samePermissions;
    std::string charset;       // --charset NAME: the character set of member names

    bool hasMethod = false;    // decompress --method N
    unsigned long long method = 0;
    bool hasSize = false;      // decompress --size BYTES
    unsigned long long size = 0;
};

// Everything main() needs from the arguments.
struct CommandLine {
    bool help = false;     // -h / --help: general help, or the command's when one was named
    bool version = false;  // --version
    std::string plugin;    // --plugin PATH
    Request request;       // request.command is empty when no command was named
};

// Parses argv[1..]. False with error (the message, without the "lzh" prefix) on a usage error;
// line.request.command is then set when the command itself was recognised.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& line,
                      std::string& error);

// The options and modifiers that apply to command, one per line, for its --help.
std::string OptionHelp(const std::string& command);

// Parses a decimal number without sign; false when text is not one or does not fit.
bool ParseUnsigned(const std::string& text, unsigned long long& value);

}  // namespace lzh
