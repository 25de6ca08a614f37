// The question lha asks before extracting over an existing file:
//   NAME : OverWrite ?(Yes/[No]/All/Skip)
// asked only when standard input and standard error are terminals and neither f nor q was
// given. Elsewhere an existing file is kept with a message (exit status 1), as without it.
#pragma once

#include <string>

#include "tools/lzh/CommandLine.h"

namespace lzh {

class OverwritePrompt {
public:
    explicit OverwritePrompt(const Request& request);

    // Whether problem, the reason a file or link was not made, is the one the question is
    // about: something exists there already, and the user is at a terminal to decide.
    bool Applies(const std::string& problem) const;
    // Asks about shownName (unless All or Skip was answered before): true to overwrite it.
    // After Skip, or at the end of the input, every further existing file is kept.
    bool Overwrite(const std::string& shownName);

private:
    enum class Standing { Ask, OverwriteAll, SkipAll };
    bool active;
    Standing standing = Standing::Ask;
};

}  // namespace lzh
