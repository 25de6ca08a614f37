// Turns the names stored in an archive into paths below the extraction directory. Absolute
// names and drive letters (which Mac and other LHA tools store) are put below the directory
// with that prefix removed, as tar, bsdtar and lhasa do; a ".." is resolved against the
// components before it, and refused when it would climb above the directory. Link targets
// are kept as stored; LinkStaysInside tells whether one leads outside, for a message.
#pragma once

#include <string>
#include <vector>

#include "tools/archive/NameComponents.h"

namespace archive {

// Where a member goes below the extraction directory.
struct ExtractionPath {
    std::vector<std::string> components;
    // What was taken off the front of the name to put it below the directory: "/" (or more
    // of them), a drive ("C:", "C:/"); empty when nothing was.
    std::string removedPrefix;
};

// Splits a member path ('/' separators) into its components below the directory: the prefix
// that makes it absolute removed, empty and "." components dropped, ".." resolved. False with
// problem set for a name with a NUL byte, a ".." that leads above the directory, or nothing
// left.
bool ResolveMemberPath(const std::string& path, ExtractionPath& result, std::string& problem);

// Whether path names the extraction directory itself: nothing is left of it once the prefix
// that makes it absolute, empty and "." components are taken off ("", ".", "/", "./"). LHa for
// UNIX and OS-9/68k LHA store the archive's top directory as such a directory member: there is
// nothing to make for it.
bool NamesDestinationItself(const std::string& path);

// Whether a symbolic link at linkComponents (below the root) whose content is target resolves,
// taken literally, to a place inside the root. False with problem set when it does not.
bool LinkStaysInside(const std::vector<std::string>& linkComponents, const std::string& target,
                     std::string& problem);

}  // namespace archive
