/*
 * Translates ids to names and back by handing a small lambda around one reentrant system call to
 * LookUp, which owns the retry loop and folds errors and missing entries into false. The
 * id-to-name direction keeps its answers in the maps of OwnerNames, while the name-to-id functions
 * hold no state and ask the system on each call.
 */
#ifndef _WIN32
#include "tools/archive/OwnerNames.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace archive {

namespace {

// Runs one of the reentrant lookups (getpwuid_r and the like) with a buffer grown until the
// entry fits; found: what the lookup filled in, or null when there is no such entry.
template <typename Entry, typename Lookup>
bool LookUp(Lookup lookup, Entry& entry, std::vector<char>& buffer) {
    buffer.resize(1024);
    for (;;) {
        Entry* found = nullptr;
        const int status = lookup(&entry, buffer.data(), buffer.size(), &found);
        // Sizes run 1024, 2048 and so on to 1048576; ERANGE at that last size ends the loop as a
        // failure.
        if (status == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return status == 0 && found != nullptr;
    }
}

}  // namespace

const std::string& OwnerNames::UserName(uint32_t userId) {
    // The empty string goes in before the lookup, so a failed lookup is remembered too and not
    // repeated. Map nodes stay put, so returned references survive later insertions.
    auto [it, added] = users.try_emplace(userId);
    if (added) {
        passwd entry{};
        std::vector<char> buffer;
        auto lookup = [userId](passwd* e, char* b, size_t n, passwd** f) {
            return ::getpwuid_r(static_cast<uid_t>(userId), e, b, n, f);
        };
        // pw_name points into buffer, so the name is copied while buffer still lives.
        if (LookUp(lookup, entry, buffer) && entry.pw_name != nullptr) it->second = entry.pw_name;
    }
    return it->second;
}

const std::string& OwnerNames::GroupName(uint32_t groupId) {
    auto [it, added] = groups.try_emplace(groupId);
    if (added) {
        group entry{};
        std::vector<char> buffer;
        auto lookup = [groupId](group* e, char* b, size_t n, group** f) {
            return ::getgrgid_r(static_cast<gid_t>(groupId), e, b, n, f);
        };
        if (LookUp(lookup, entry, buffer) && entry.gr_name != nullptr) it->second = entry.gr_name;
    }
    return it->second;
}

bool FindUserId(const std::string& name, uint32_t& userId) {
    passwd entry{};
    std::vector<char> buffer;
    auto lookup = [&name](passwd* e, char* b, size_t n, passwd** f) {
        return ::getpwnam_r(name.c_str(), e, b, n, f);
    };
    // c_str() would cut a name at an embedded null, making "ab\0c" match user "ab". On false,
    // userId is left untouched.
    if (name.empty() || name.find('\0') != std::string::npos || !LookUp(lookup, entry, buffer)) return false;
    userId = static_cast<uint32_t>(entry.pw_uid);
    return true;
}

bool FindGroupId(const std::string& name, uint32_t& groupId) {
    group entry{};
    std::vector<char> buffer;
    auto lookup = [&name](group* e, char* b, size_t n, group** f) {
        return ::getgrnam_r(name.c_str(), e, b, n, f);
    };
    if (name.empty() || name.find('\0') != std::string::npos || !LookUp(lookup, entry, buffer)) return false;
    groupId = static_cast<uint32_t>(entry.gr_gid);
    return true;
}

}  // namespace archive
#endif  // !_WIN32
