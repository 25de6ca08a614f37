/*
 * Scans kCommands for an exact name; the result points into that table.
 */
#include "tools/lzh/Commands.h"

namespace lzh {

const Command* FindCommand(const std::string& name) {
    for (const Command& command : kCommands) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

}  // namespace lzh
