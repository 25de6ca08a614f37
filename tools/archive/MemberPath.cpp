/*
 * Resolves member names and link targets by string work alone, without touching the file system.
 * Both resolvers walk the parts from SplitComponents and use a vector as a stack: a name pushes,
 * ".." pops, and an empty stack stands for the extraction root. A member name loses its absolute
 * prefix first, whereas a link target that has one is refused.
 */
#include "tools/archive/MemberPath.h"

namespace archive {

namespace {

bool StartsWithDriveLetter(const std::string& path) {
    if (path.size() < 2 || path[1] != ':') return false;
    const char c = path[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The length of what makes path absolute: a drive letter and any separators after it.
size_t AbsolutePrefixLength(const std::string& path) {
    // "C:/x" gives 3, "C:x" gives 2, "//x" gives 2 and "x" gives 0.
    size_t length = StartsWithDriveLetter(path) ? 2 : 0;
    while (length < path.size() && IsSeparator(path[length])) ++length;
    return length;
}

// Problems shared by member names and link targets; empty when there is none.
std::string RootProblem(const std::string& path) {
    if (path.find('\0') != std::string::npos) return "name contains a NUL byte";
    if (!path.empty() && IsSeparator(path[0])) return "absolute path";
    if (StartsWithDriveLetter(path)) return "drive letter in the name";
    return {};
}

}  // namespace

bool ResolveMemberPath(const std::string& path, ExtractionPath& result, std::string& problem) {
    result = {};
    // A std::string can carry a NUL that C file functions would take as the end of the name.
    if (path.find('\0') != std::string::npos) {
        problem = "name contains a NUL byte";
        return false;
    }
    const size_t prefix = AbsolutePrefixLength(path);
    result.removedPrefix = path.substr(0, prefix);
    // "C:/a/./b/../c" loses "C:/", then b is pushed and popped again, which leaves a and c.
    for (const std::string& part : SplitComponents(path.substr(prefix))) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // In "a/../../b" the first ".." removes a and the second finds nothing left to remove.
            if (result.components.empty()) {
                problem = "\"..\" in the name leads outside the destination";
                return false;
            }
            result.components.pop_back();
            continue;
        }
        result.components.push_back(part);
    }
    if (result.components.empty()) {
        problem = "empty name";
        return false;
    }
    return true;
}

bool NamesDestinationItself(const std::string& path) {
    if (path.find('\0') != std::string::npos) return false;
    for (const std::string& part : SplitComponents(path.substr(AbsolutePrefixLength(path)))) {
        // A ".." counts as something left, so "a/.." gives false here.
        if (!part.empty() && part != ".") return false;
    }
    return true;
}

bool LinkStaysInside(const std::vector<std::string>& linkComponents, const std::string& target,
                     std::string& problem) {
    if (target.empty()) {
        problem = "link with an empty target";
        return false;
    }
    std::string rootProblem = RootProblem(target);
    if (!rootProblem.empty()) {
        problem = "link target leaves the destination (" + rootProblem + ")";
        return false;
    }
    // A target is relative to the directory that holds the link, so the link's own name is
    // dropped. For a link a/b/l, "../../x" resolves to x, and one more ".." would be refused. The
    // condition avoids stepping back from the end of an empty list.
    std::vector<std::string> resolved(linkComponents.begin(),
                                      linkComponents.empty() ? linkComponents.end()
                                                             : linkComponents.end() - 1);
    for (const std::string& part : SplitComponents(target)) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (resolved.empty()) {
                problem = "link target leaves the destination";
                return false;
            }
            resolved.pop_back();
        } else {
            resolved.push_back(part);
        }
    }
    // Ending on the root itself is accepted: ".." from a/l leaves an empty list.
    return true;
}

}  // namespace archive
