// Turns the names stored in an archive into paths below the extraction directory, refusing
// every name that could lead out of it: absolute names, drive letters, ".." components, and
// link targets that climb above the directory.
#pragma once

#include <string>
#include <vector>

#include "tools/archive/NameComponents.h"

namespace archive {

// Splits a member path ('/' separators) into its components, dropping empty and "."
// components. False with problem set for an empty, absolute or drive-letter name, a ".."
// component or a NUL byte.
bool SplitSafePath(const std::string& path, std::vector<std::string>& components,
                   std::string& problem);

// Whether a symbolic link at linkComponents (below the root) whose content is target resolves,
// taken literally, to a place inside the root. False with problem set when it does not.
bool LinkStaysInside(const std::vector<std::string>& linkComponents, const std::string& target,
                     std::string& problem);

}  // namespace archive
