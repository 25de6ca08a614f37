// Reads the member headers of an .lzh archive one after the other: header levels 0 to 3 (see
// HeaderParser), with the level-0/1 header checksum and the header CRC checked. Junk before
// the first header (a self-extractor's program, say) is skipped. A damaged or truncated header
// stops the reading with a message naming the archive, the member and the fault; the members
// read before it stay valid.
#pragma once

#include <cstdint>
#include <string>

#include "tools/archive/ArchiveInput.h"
#include "tools/archive/HeaderParser.h"
#include "tools/archive/MemberHeader.h"

namespace archive {

class ArchiveReader {
public:
    // archiveName is used in messages only.
    ArchiveReader(ArchiveInput& input, std::string archiveName);

    enum class Step { Member, End, Error };

    // Reads the next header into member. End: the end of the archive. Error: error says what
    // is wrong; every later call returns Error again with the same message.
    Step Next(MemberHeader& member, std::string& error);

    ArchiveInput& Input() const { return input; }
    const std::string& ArchiveName() const { return archiveName; }
    // Bytes of junk before the first header.
    uint64_t SkippedBeforeFirstHeader() const { return skipped; }
    // After End: true when the file ended right after the last member, without the end mark
    // (the 0 byte). The archive is read as complete, but a file cut at a member boundary
    // looks just the same.
    bool EndMarkMissing() const { return endMarkMissing; }

private:
    // Finds the first header when the archive does not start with one.
    bool FindFirstHeader(uint64_t& offset) const;
    std::string Fault(const MemberHeader& member, uint64_t offset,
                      const std::string& problem) const;

    ArchiveInput& input;
    std::string archiveName;
    uint64_t position = 0;
    uint64_t skipped = 0;
    uint64_t membersRead = 0;
    std::string previousName;
    bool started = false;
    bool ended = false;
    bool endMarkMissing = false;
    std::string failure;
};

}  // namespace archive
