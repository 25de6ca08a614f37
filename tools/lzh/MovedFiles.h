// lzh m (and a or u with d): once the new archive is in place, each file that went into it is
// read back from it and removed only when its member checks out and the file is as it was
// when it was stored. Anything else stays where it is.
#pragma once

#include <string>
#include <vector>

#include "tools/archive/SourceTree.h"
#include "tools/lzh/Commands.h"

namespace lzh {

// stored: the entries written into the archive at archivePath, in the order they were
// written. Files and links are removed first, then the directories that are left empty.
// False when a file had to stay for a reason worth reporting (reported).
bool RemoveMovedFiles(const std::string& archivePath,
                      const std::vector<archive::SourceEntry>& stored, const ToolContext& context,
                      const std::string& command);

}  // namespace lzh
