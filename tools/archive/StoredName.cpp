#include "tools/archive/StoredName.h"

#include "tools/archive/NameCharset.h"

#ifdef _WIN32
#include <algorithm>
#include <cctype>
#endif

namespace archive {

StoredName MakeStoredName(const std::string& given) {
#ifdef _WIN32
    // A Windows path: '\' separates as '/' does (no file name holds one), and a drive ("C:")
    // is no part of the stored name.
    std::string path = given;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string drive;
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        drive = path.substr(0, 2);
        path.erase(0, 2);
    }
#else
    const std::string& path = given;
#endif
    StoredName result;
    const std::vector<std::string> parts = SplitComponents(path);

    size_t first = 0;  // index of the first part that is kept
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == "..") first = i + 1;
    }
    if (first > 0) {
        std::string prefix;
        for (size_t i = 0; i < first; ++i) {
            prefix.append(parts[i]);
            prefix.push_back('/');
        }
        result.removed = prefix;
    } else if (!path.empty() && path.front() == '/') {
        result.removed.assign(1, '/');  // (a literal here trips a GCC 12 -Wrestrict false alarm)
    }
    for (size_t i = first; i < parts.size(); ++i) {
        if (parts[i].empty() || parts[i] == ".") continue;
        result.components.push_back(parts[i]);
    }
#ifdef _WIN32
    if (!drive.empty()) result.removed = drive + result.removed;
#endif
    return result;
}

bool ConvertStoredName(std::vector<std::string>& components, std::string& linkTarget,
                       const std::string& charset, std::string& problem) {
    std::vector<std::string> converted(components.size());
    std::string target;
    bool ok = EncodeFromUtf8(charset, linkTarget, target);
    for (size_t i = 0; ok && i < components.size(); ++i) {
        ok = EncodeFromUtf8(charset, components[i], converted[i]);
    }
    if (!ok) {
        problem = "the name cannot be written in " + charset;
        return false;
    }
    // In Shift_JIS (CP932) the second byte of a character may be 0x5C, the byte of '\\', which
    // LHA readers that take names as bytes split the name at: such a name is refused, as one
    // with a '\\' of its own is.
    for (const std::string& component : converted) {
        if (component.find('\\') == std::string::npos) continue;
        bool own = false;
        for (const std::string& given : components) own = own || given.find('\\') != std::string::npos;
        if (own) break;  // the header encoder says so
        problem = "the name in " + charset +
                  " holds the byte 0x5C ('\\'), which readers take for a directory separator";
        return false;
    }
    components = std::move(converted);
    linkTarget = std::move(target);
    return true;
}

}  // namespace archive
