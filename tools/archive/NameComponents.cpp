/*
 * Splits a name at each '/' and joins components again, without interpreting "." or "..".
 */
#include "tools/archive/NameComponents.h"

namespace archive {

std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Equality is let through so that "a/" ends with an empty part and "" yields one.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string JoinPath(const std::vector<std::string>& components) {
    std::string joined;
    for (const std::string& part : components) {
        // Leading empty components vanish here: "" and "a" join to "a".
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    return joined;
}

}  // namespace archive
