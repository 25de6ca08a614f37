// The `lzh` command-line tool: creates, lists, tests and extracts .lzh archives and codes raw
// streams, with the LZH plug-in doing the (de)compression.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/lzh/AbnormalEnd.h"
#include "tools/lzh/CommandLine.h"
#include "tools/lzh/Commands.h"
#include "tools/lzh/Report.h"
#include "tools/lzh/StandardOutput.h"
#include "tools/lzh/VersionText.h"

namespace {

// Splits the text at each newline and indents every piece by six spaces. Empty text prints
// nothing, and a newline at the very end adds no blank line: "a\nb\n" gives two lines, as "a\nb"
// does.
void PrintIndented(std::FILE* out, const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::fprintf(out, "      %s\n", text.substr(start, end - start).c_str());
        // Steps over the newline. After a last line without one, start becomes size + 1, which
        // also ends the loop.
        start = end + 1;
    }
}

// The stream is the caller's choice: standard output when help was asked for, standard error when
// it stands in for a missing command.
void PrintHelp(std::FILE* out) {
    std::fprintf(out, "usage: lzh COMMAND [OPTIONS] ARCHIVE [NAME...]\n\n");
    for (const lzh::Command& command : lzh::kCommands) {
        const std::string usage = std::string(command.name) + " " + command.operands;
        // Summaries line up in one column either way: 2 + 4 ("lzh ") + 30 + 1 = 37 characters come
        // before them here, and 2 + 34 + 1 = 37 on the second line used for a longer usage.
        if (usage.size() <= 30) {
            std::fprintf(out, "  lzh %-30s %s\n", usage.c_str(), command.summary);
        } else {
            std::fprintf(out, "  lzh %s\n  %34s %s\n", usage.c_str(), "", command.summary);
        }
    }
    std::fprintf(out,
                 "\nLHA style works too: modifiers glued to the command letter, with or without\n"
                 "a '-' in front: lzh xfw=out a.lzh, lzh -a2q a.lzh files, lzh tq a.lzh.\n"
                 "A glued modifier that does not apply to the command is ignored, as lha does,\n"
                 "except n with d (it would delete after all) and t (text mode, not offered),\n"
                 "which are refused; as separate options (-f, --force) they are refused too.\n"
                 "a, u, c and m write -lh5- members (o5) at level 5 unless told otherwise.\n"
                 "x and e ask before overwriting a file when standard input and standard error\n"
                 "are terminals (neither f nor q given); elsewhere an existing file is kept.\n"
                 "ARCHIVE '-' reads the archive from standard input (l, v, t, x, e, p).\n"
                 "\n"
                 "  lzh COMMAND --help   that command's options\n"
                 "  --plugin PATH        the plug-in module to load; without it, $LZH_PLUGIN,\n"
                 "                       else the one next to the lzh executable, else\n"
                 "                       ../lib/lzh/ of an installed lzh\n"
                 "  --version            the version, and the plug-in file it would load with\n"
                 "                       the version that file carries\n"
                 "\nexit status: 0 everything succeeded, 1 a member, file or stream failed,\n"
                 "2 usage error. Errors go to standard error.\n");
}

void PrintCommandHelp(const lzh::Command& command) {
    const std::string options = lzh::OptionHelp(command.name);
    std::printf("usage: lzh %s%s %s\n", command.name, options.empty() ? "" : " [OPTIONS]",
                command.operands);
    PrintIndented(stdout, command.description);
    if (!options.empty()) {
        std::printf("\noptions (the letters also glued to the command letter, LHA style):\n%s",
                    options.c_str());
    }
    std::printf("\n  --plugin PATH     the plug-in module to load (lzh --help says where it is\n"
                "                    looked for without it)\n"
                "  -h, --help        this help\n");
}

// Returns the exit status instead of ending the process, so that main can still check standard
// output afterwards.
int RunTool(int argc, char** argv) {
    lzh::ReportAbnormalEnd();
    lzh::ToolContext context;
    // argc may be 0, and argv[0] is then no usable name; the argument range built below has the
    // same guard and comes out empty.
    context.executablePath = argc > 0 ? argv[0] : "lzh";

    lzh::CommandLine line;
    std::string error;
    const bool parsed =
        lzh::ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc),
                              line, error);
    // Looked up even after a failed parse, from whatever command name the parser stored, so that
    // help and the usage error can be specific to that command.
    const lzh::Command* command = lzh::FindCommand(line.request.command);
    // A request for help outranks a parse error only if the command is known; otherwise the error
    // is reported below.
    if (line.help && (parsed || command != nullptr)) {
        if (command != nullptr) {
            PrintCommandHelp(*command);
        } else {
            PrintHelp(stdout);
        }
        return lzh::kExitOk;
    }
    if (!parsed) {
        if (command != nullptr) return lzh::ReportUsage(command->name, error);
        std::fprintf(stderr, "lzh: %s\n", error.c_str());
        return lzh::kExitUsage;
    }
    // Handled before the check for a missing command, since --version needs none. The plug-in
    // option is set first because VersionText locates the plug-in through the context.
    if (line.version) {
        context.pluginOption = line.plugin;
        std::fputs(lzh::VersionText(context).c_str(), stdout);
        return lzh::kExitOk;
    }
    if (command == nullptr) {
        PrintHelp(stderr);
        return lzh::kExitUsage;
    }
    // The context has to be complete before the command runs.
    context.pluginOption = line.plugin;
    context.charset = line.request.charset;
    return command->run(line.request, context);
}

}  // namespace

// RunTool's status is passed through the final flush and close, so a run that returned 0 still
// exits with kExitFailed if its output was lost.
int main(int argc, char** argv) { return lzh::CloseStandardOutput(RunTool(argc, argv)); }
