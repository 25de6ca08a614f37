/*
 * Walks an archive header by header without touching member data: each parsed header gives the
 * offset of the next one. The first call to Next also decides where the archive starts, searching
 * past leading junk if necessary. End and Error are both final states, kept in members so that
 * repeated calls give the same answer. A reader is therefore good for one pass, and Next changes
 * its state without any locking.
 */
#include "tools/archive/ArchiveReader.h"

#include <vector>

#include "tools/archive/TerminalText.h"

namespace archive {

namespace {

// The start of the archive is read to tell a header from junk in front of it.
constexpr size_t kStartBytes = 22;
constexpr uint64_t kScanChunk = 64 * 1024;

}  // namespace

ArchiveReader::ArchiveReader(ArchiveInput& input, std::string archiveName)
    : input(input), archiveName(std::move(archiveName)) {}

// The path is empty when parsing failed before a name was known; the member is then described by
// number, offset and predecessor. membersRead counts finished headers only, so a fault in the very
// first one reads "member 1".
std::string ArchiveReader::Fault(const MemberHeader& member, uint64_t offset,
                                 const std::string& problem) const {
    std::string where = EscapeForTerminal(archiveName) + ": ";
    if (!member.path.empty()) {
        where += EscapeForTerminal(member.path) + ": ";
    } else {
        where += "member " + std::to_string(membersRead + 1) + " (header at offset " +
                 std::to_string(offset);
        if (!previousName.empty()) where += ", after " + EscapeForTerminal(previousName);
        where += "): ";
    }
    return where + problem;
}

ArchiveReader::Step ArchiveReader::Next(MemberHeader& member, std::string& error) {
    if (!failure.empty()) {
        error = failure;
        return Step::Error;
    }
    if (ended) return Step::End;

    if (!started) {
        started = true;
        uint8_t start[kStartBytes] = {};
        int64_t got = input.ReadAt(0, start, sizeof start);
        if (got < 0) {
            failure = EscapeForTerminal(archiveName) + ": read error";
            error = failure;
            return Step::Error;
        }
        if (got == 0) {
            failure = EscapeForTerminal(archiveName) + ": empty file, not an LHA archive";
            error = failure;
            return Step::Error;
        }
        // An archive starts with a header or the end mark; anything else that does not look
        // like a (damaged) header is junk in front of the archive.
        // Too short for a header: left to the parser, which reports the truncation.
        if (got == static_cast<int64_t>(sizeof start) && start[0] != 0 &&
            !LooksLikeHeaderStart(start, sizeof start)) {
            uint64_t found = 0;
            if (!FindFirstHeader(found)) {
                failure = EscapeForTerminal(archiveName) +
                          ": no LHA member header found: not an LHA archive";
                error = failure;
                return Step::Error;
            }
            position = skipped = found;
        }
    }

    MemberHeader parsed;
    std::string problem;
    switch (ParseHeader(input, position, parsed, problem)) {
        case HeaderParse::End:
            ended = true;
            // Parsing can end at a 0 byte or by running out of file; only in the second case has
            // the position reached the size.
            endMarkMissing = position >= input.Size();
            return Step::End;
        case HeaderParse::Fault:
            failure = Fault(parsed, position, problem);
            error = failure;
            return Step::Error;
        case HeaderParse::Member:
            break;
    }
    // Skips the packed data, so the next call parses the header that follows it.
    position = parsed.dataOffset + parsed.packedSize;
    ++membersRead;
    // Must be copied before parsed is moved from on the next line.
    previousName = parsed.path;
    member = std::move(parsed);
    return Step::Member;
}

// The search starts at offset 1 because Next has already rejected offset 0. A method id can turn
// up in junk by chance, so a candidate counts only when its whole header parses as a member.
bool ArchiveReader::FindFirstHeader(uint64_t& offset) const {
    const uint64_t size = input.Size();
    std::vector<uint8_t> chunk(kScanChunk + kStartBytes);
    for (uint64_t base = 1; base < size; base += kScanChunk) {
        // Each read extends kStartBytes past the step, so an id straddling two chunks is still
        // seen whole. The first chunk tries offsets 1 to 65536; a header at 65536 has its id at
        // 65538 to 65542, inside the extra bytes.
        int64_t got = input.ReadAt(base, chunk.data(), chunk.size());
        if (got <= 0) return false;
        for (uint64_t i = 0; i < kScanChunk && i + 7 <= static_cast<uint64_t>(got); ++i) {
            if (chunk[i] == 0 || !IsMethodId(&chunk[i + 2])) continue;
            MemberHeader candidate;
            std::string problem;
            if (ParseHeader(input, base + i, candidate, problem) == HeaderParse::Member) {
                offset = base + i;
                return true;
            }
        }
    }
    return false;
}

}  // namespace archive
