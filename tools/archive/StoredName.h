// Turns a path given to `lzh a` into the name stored in the archive: always relative, never
// with a `..` component, so that an extractor puts it under the directory it extracts into.
#pragma once

#include <string>
#include <vector>

#include "tools/archive/NameComponents.h"

namespace archive {

struct StoredName {
    // Components of the stored name, outermost first; empty for "/", "." and the like (their
    // contents are stored, the directory itself is not).
    std::vector<std::string> components;
    // What was taken away to make the name safe, for a message; empty when nothing was.
    std::string removed;
};

// Leading `/` are removed, `.` and empty components dropped, and everything up to and
// including the last `..` component removed: "/usr/lib" -> "usr/lib", "../src/a.c" ->
// "src/a.c", "a/../../b" -> "b".
StoredName MakeStoredName(const std::string& path);

// Converts the components of a stored name (and a link target) from UTF-8 to charset, for
// `lzh a --charset`. False with problem set when a character has no form in charset; the
// strings are then unchanged.
bool ConvertStoredName(std::vector<std::string>& components, std::string& linkTarget,
                       const std::string& charset, std::string& problem);

}  // namespace archive
