#include "tools/archive/MemberPath.h"

namespace archive {

namespace {

bool StartsWithDriveLetter(const std::string& path) {
    if (path.size() < 2 || path[1] != ':') return false;
    const char c = path[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Problems shared by member names and link targets; empty when there is none.
std::string RootProblem(const std::string& path) {
    if (path.find('\0') != std::string::npos) return "name contains a NUL byte";
    if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return "absolute path";
    if (StartsWithDriveLetter(path)) return "drive letter in the name";
    return {};
}

}  // namespace

bool SplitSafePath(const std::string& path, std::vector<std::string>& components,
                   std::string& problem) {
    components.clear();
    problem = RootProblem(path);
    if (!problem.empty()) return false;
    for (const std::string& part : SplitComponents(path)) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            problem = "\"..\" in the name";
            return false;
        }
        components.push_back(part);
    }
    if (components.empty()) {
        problem = "empty name";
        return false;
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
    return true;
}

}  // namespace archive
