// Runs the archive reader over bytes in memory and collects what it reports.
#pragma once

#include <string>
#include <vector>

#include "tools/archive/ArchiveReader.h"

namespace testarchive {

struct ReadResult {
    std::vector<archive::MemberHeader> members;
    bool ended = false;  // reached the end of the archive without an error
    std::string error;
    std::string leadingDamage;  // the bytes before the first header were a damaged member
};

inline ReadResult ReadAll(const std::vector<uint8_t>& bytes, const std::string& name = "t.lzh") {
    archive::MemoryInput input(bytes);
    archive::ArchiveReader reader(input, name);
    ReadResult result;
    archive::MemberHeader member;
    for (;;) {
        archive::ArchiveReader::Step step = reader.Next(member, result.error);
        result.leadingDamage = reader.LeadingDamage();
        if (step == archive::ArchiveReader::Step::Member) {
            result.members.push_back(member);
            continue;
        }
        result.ended = step == archive::ArchiveReader::Step::End;
        return result;
    }
}

}  // namespace testarchive
