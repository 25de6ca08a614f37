/*
 * Applies recognises the failure by its text, and Overwrite turns a typed line into a decision.
 * All, Skip and end of input are remembered in standing, so later calls answer without reading
 * input.
 */
#include "tools/lzh/OverwritePrompt.h"

#include <cctype>
#include <cstdio>

#include "tools/lzh/Terminal.h"

namespace lzh {

OverwritePrompt::OverwritePrompt(const Request& request)
    : active(!request.force && !request.quiet && IsTerminal(0) && IsTerminal(2)) {}

bool OverwritePrompt::Applies(const std::string& problem) const {
    // Matches the start of the message only, so text may follow it; rewording that message
    // elsewhere would silence the question.
    return active && problem.rfind("already exists", 0) == 0;
}

bool OverwritePrompt::Overwrite(const std::string& shownName) {
    if (standing != Standing::Ask) return standing == Standing::OverwriteAll;
    std::fflush(stdout);
    for (;;) {
        std::fprintf(stderr, "%s : OverWrite ?(Yes/[No]/All/Skip) ", shownName.c_str());
        std::fflush(stderr);
        char line[64];
        if (std::fgets(line, sizeof line, stdin) == nullptr) {
            std::fputc('\n', stderr);
            standing = Standing::SkipAll;
            return false;
        }
        size_t length = 0;
        while (line[length] != '\0' && line[length] != '\n') ++length;
        // fgets stores at most 63 characters here, so a missing newline means a longer line or the
        // end of the input. Left unread, the rest would be taken as the next answer.
        if (line[length] != '\n') {
            // A longer answer than any: the rest of its line is dropped with it.
            int c = 0;
            while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
            }
        }
        std::string answer(line, length);
        for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Plain Enter counts as the default, No, for this file alone.
        if (answer.empty() || answer == "n" || answer == "no") return false;
        if (answer == "y" || answer == "yes") return true;
        if (answer == "a" || answer == "all") {
            standing = Standing::OverwriteAll;
            return true;
        }
        if (answer == "s" || answer == "skip") {
            standing = Standing::SkipAll;
            return false;
        }
        // Anything else: asked again.
    }
}

}  // namespace lzh
