// Unix user and group names, both ways: the names `lzh a` stores beside the ids, and the ids
// extraction gives a file whose member names its owner. POSIX only.
#pragma once

#ifndef _WIN32
#include <cstdint>
#include <map>
#include <string>

namespace archive {

// The names of ids, each looked up once (a tree has few owners and many files).
class OwnerNames {
public:
    // Empty when the system has no name for the id.
    const std::string& UserName(uint32_t userId);
    const std::string& GroupName(uint32_t groupId);

private:
    std::map<uint32_t, std::string> users;
    std::map<uint32_t, std::string> groups;
};

// The id of a name on this system; false when there is no such user or group.
bool FindUserId(const std::string& name, uint32_t& userId);
bool FindGroupId(const std::string& name, uint32_t& groupId);

}  // namespace archive
#endif  // !_WIN32
