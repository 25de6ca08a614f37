// Reads the member headers of an .lzh archive one after the other: header levels 0 to 3 (see
// HeaderParser), with the level-0/1 header checksum and the header CRC checked. A damaged or
// truncated header stops the reading with a message naming the archive, the member and the
// fault; the members read before it stay valid.
//
// Where the members start and what ends them, for every command that reads an archive (l, v,
// t, x, e, p) and every command that rewrites one (a, u, m, d):
// - The first header is found by a scan from offset 0 (so a plain archive is found at 0) up to
//   256 KiB: an offset is a candidate when a method id stands two bytes after it ("-lh?-",
//   "-lz?-", "-pm?-", never "-pms-", the pseudo-header of PMarc's self-extractor) and the
//   header there parses with every check. Bytes before it are a self-extractor's program.
// - A stub whose text "LHA-SFX" or "LhASFX V1.2," is found before the first header carries a
//   real member of its own (its usage text): the first header after that text is the stub's
//   when a 0 byte ends it, and the archive starts at the next header found after it (or, when
//   there is none, at the stub's member after all).
// - A 0 byte where a header starts ends the archive only once the first header has been
//   found, or when it is the file's only byte (an empty archive); a stub may begin with one
//   (an Amiga program's 00 00 03 F3). The end of the file after a member ends it as well.
// - Bytes skipped before the first header that have the shape of a member header of their
//   own (a method id in its place, or a plausible level and size whose extent reaches the
//   next header exactly) are a damaged first member: reported (LeadingDamage), and the
//   members after it are still read.
// - A file without a header in reach is not an archive.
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
    // After the first Next: bytes before the first header (0 for a plain archive).
    uint64_t SkippedBeforeFirstHeader() const { return skipped; }
    // After the first Next: when the skipped bytes are a damaged member header, what is wrong
    // with it (naming the archive and the offset); empty otherwise.
    const std::string& LeadingDamage() const { return leadingDamage; }
    // After End: true when the file ended right after the last member, without the end mark
    // (the 0 byte). The archive is read as complete, but a file cut at a member boundary
    // looks just the same.
    bool EndMarkMissing() const { return endMarkMissing; }

private:
    // Sets position (and skipped, leadingDamage) to the first header, or failure.
    void FindFirstHeader();
    std::string Fault(const MemberHeader& member, uint64_t offset,
                      const std::string& problem) const;

    ArchiveInput& input;
    std::string archiveName;
    uint64_t position = 0;
    uint64_t skipped = 0;
    uint64_t membersRead = 0;
    std::string previousName;
    std::string leadingDamage;
    bool started = false;
    bool ended = false;
    bool endMarkMissing = false;
    std::string failure;
};

}  // namespace archive
