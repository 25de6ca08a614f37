// Member names as lists of components: the split at '/' and the join back, shared by the
// names `lzh a` stores and the paths `lzh x` builds from stored names.
#pragma once

#include <string>
#include <vector>

namespace archive {

// Every part between '/' separators, empty ones included ("/a//b" -> "", "a", "", "b").
std::vector<std::string> SplitComponents(const std::string& path);

// Joins components with '/', as names are shown and compared.
std::string JoinPath(const std::vector<std::string>& components);

}  // namespace archive
