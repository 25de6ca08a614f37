// The `lzh` command-line tool: lists, tests and extracts .lzh archives and decodes raw
// streams, with the LZH plug-in doing the (de)compression.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/lzh/Commands.h"

namespace {

void PrintHelp(std::FILE* out) {
    std::fprintf(out, "usage: lzh COMMAND [OPTIONS] ARGUMENTS\n\ncommands:\n");
    for (const lzh::Command& command : lzh::kCommands) {
        std::fprintf(out, "  lzh %s %s\n", command.name, command.synopsis);
        std::string description = command.description;
        size_t start = 0;
        while (start <= description.size()) {
            size_t end = description.find('\n', start);
            if (end == std::string::npos) end = description.size();
            std::fprintf(out, "      %s\n", description.substr(start, end - start).c_str());
            start = end + 1;
        }
    }
    std::fprintf(out,
                 "\noptions of every command (before or after the other arguments):\n"
                 "  --plugin PATH   the plug-in module to load\n"
                 "  -h, --help      this text\n"
                 "\nThe plug-in is taken from --plugin, else from the environment variable\n"
                 "LZH_PLUGIN, else from the file next to the lzh executable.\n"
                 "\nexit status: 0 everything succeeded, 1 a member or stream failed,\n"
                 "2 usage error. Errors go to standard error.\n");
}

const lzh::Command* FindCommand(const std::string& name) {
    for (const lzh::Command& command : lzh::kCommands) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    lzh::ToolContext context;
    context.executablePath = argc > 0 ? argv[0] : "lzh";

    // --plugin and --help belong to every command; take them out before the command parses
    // its own options. Arguments after "--" are names, never options.
    std::vector<std::string> args;
    bool wantsHelp = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "-h" || arg == "--help")) {
            wantsHelp = true;
            continue;
        } else if (!optionsEnded && arg == "--plugin") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "lzh: option '--plugin' needs a path\n");
                return lzh::kExitUsage;
            }
            context.pluginOption = argv[++i];
            continue;
        } else if (!optionsEnded && arg.rfind("--plugin=", 0) == 0) {
            context.pluginOption = arg.substr(std::strlen("--plugin="));
            continue;
        }
        args.push_back(arg);
    }

    if (wantsHelp) {
        PrintHelp(stdout);
        return lzh::kExitOk;
    }
    if (args.empty()) {
        PrintHelp(stderr);
        return lzh::kExitUsage;
    }
    const lzh::Command* command = FindCommand(args.front());
    if (command == nullptr) {
        std::fprintf(stderr, "lzh: unknown command '%s' (lzh --help lists them)\n",
                     args.front().c_str());
        return lzh::kExitUsage;
    }
    args.erase(args.begin());
    return command->run(args, context);
}
