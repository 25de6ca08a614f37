#include "tools/archive/ArchiveReader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "tools/archive/HeaderLayout.h"
#include "tools/archive/LittleEndian.h"
#include "tools/archive/TerminalText.h"

namespace archive {

namespace {

// How far the first header is looked for: the largest known self-extractor stub (DECLHA's)
// ends before byte 66 532.
constexpr uint64_t kScanLimit = 256 * 1024;
// The bytes of a candidate that are looked at before its header is parsed.
constexpr size_t kShapeBytes = layout::kLevel3BaseSize;

// Texts of the stubs that carry a member of their own (their usage text) after the text.
constexpr const char* kStubsWithOwnMember[] = {"LHA-SFX", "LhASFX V1.2,"};

// Where the first of those texts ends in window, or npos.
size_t EndOfStubText(const std::vector<uint8_t>& window) {
    size_t earliest = std::string::npos;
    for (const char* text : kStubsWithOwnMember) {
        const size_t length = std::strlen(text);
        const auto at = std::search(window.begin(), window.end(), text, text + length);
        if (at != window.end()) {
            earliest = std::min(earliest, static_cast<size_t>(at - window.begin()) + length);
        }
    }
    return earliest;
}

// Whether bytes (the start of the file, zero-padded when shorter) have the shape of a member
// header that fails its checks: a method id in its place, or a plausible level with two of the
// method id's fixed marks, or a plausible level and size whose header and data reach next (the
// header found after them, or the end of the file) exactly. A program's first bytes have none
// of these shapes; PMarc's pseudo-header has the marks and the extent, but its level byte is
// text.
bool HasHeaderShape(const uint8_t (&bytes)[kShapeBytes], uint64_t next) {
    if (IsMethodId(&bytes[layout::kMethod])) return true;
    const uint8_t level = bytes[layout::kLevel];
    const uint32_t packed = Get32(&bytes[layout::kPackedSize]);
    bool sizeFits = false;
    uint64_t extent = 0;
    switch (level) {
        case 0:
        case 1: {
            const size_t smallest = (level == 0 ? layout::kLevel0FixedSize : layout::kLevel1FixedSize) -
                                    layout::kSizeFromChecksummed + bytes[layout::kNameLength];
            sizeFits = bytes[layout::kHeaderSize] >= smallest;
            extent = layout::kSizeFromChecksummed + bytes[layout::kHeaderSize] + uint64_t{packed};
            break;
        }
        case 2:
            sizeFits = Get16(&bytes[layout::kTotalSize16]) >= layout::kLevel2BaseSize;
            extent = Get16(&bytes[layout::kTotalSize16]) + uint64_t{packed};
            break;
        case 3:
            sizeFits = Get16(&bytes[layout::kWordSize]) == layout::kLevel3WordSize;
            extent = Get32(&bytes[layout::kTotalSize32]) + uint64_t{packed};
            break;
        default:
            return false;
    }
    return LooksLikeHeaderStart(bytes, kShapeBytes) || (sizeFits && extent == next);
}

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

void ArchiveReader::FindFirstHeader() {
    const uint64_t size = input.Size();
    if (size == 0) {
        failure = EscapeForTerminal(archiveName) + ": empty file, not an LHA archive";
        return;
    }
    // The start of the file, zero-padded when shorter.
    uint8_t start[kShapeBytes] = {};
    const size_t startSize = static_cast<size_t>(std::min<uint64_t>(size, kShapeBytes));
    if (input.ReadAt(0, start, startSize) != static_cast<int64_t>(startSize)) {
        failure = EscapeForTerminal(archiveName) + ": read error";
        return;
    }
    // An empty archive: the end mark alone.
    if (size == 1 && start[0] == 0) return;
    // A plain archive: its first header at 0 (no stub text can come before it).
    MemberHeader atStart;  // what the parse at offset 0 found wrong
    std::string startProblem;
    if (startSize > layout::kMethod + layout::kMethodSize && IsMethodId(&start[layout::kMethod]) &&
        ParseHeader(input, 0, atStart, startProblem) == HeaderParse::Member) {
        return;
    }

    std::vector<uint8_t> window(static_cast<size_t>(std::min(size, kScanLimit + kShapeBytes)));
    if (input.ReadAt(0, window.data(), window.size()) != static_cast<int64_t>(window.size())) {
        failure = EscapeForTerminal(archiveName) + ": read error";
        return;
    }
    const size_t stubTextEnd = EndOfStubText(window);
    bool stubMemberPassed = false;
    // The stub's own member, taken after all when no archive follows it.
    std::optional<uint64_t> stubMember;
    bool found = false;
    const size_t last = static_cast<size_t>(std::min<uint64_t>(kScanLimit, window.size()));
    for (size_t i = 1; i + layout::kMethod + layout::kMethodSize <= last && !found; ++i) {
        if (!IsMethodId(&window[i + layout::kMethod])) continue;
        MemberHeader candidate;
        std::string problem;
        if (ParseHeader(input, i, candidate, problem) != HeaderParse::Member) continue;
        if (stubTextEnd != std::string::npos && i >= stubTextEnd && !stubMemberPassed) {
            stubMemberPassed = true;
            // The stub's usage member stands alone, ended by a 0 byte; a member followed by
            // another is the archive's first.
            const uint64_t end = candidate.dataOffset + candidate.packedSize;
            uint8_t after = 1;
            if (input.ReadAt(end, &after, 1) == 1 && after == 0) {
                stubMember = i;
                i = static_cast<size_t>(std::min<uint64_t>(end, last));  // on after its end mark
                continue;
            }
        }
        position = i;
        found = true;
    }
    if (!found && stubMember) {
        position = *stubMember;
        found = true;
    }

    // Where the bytes at offset 0 would end if they were the first member: at the header
    // found, or at the end of the archive.
    const uint64_t next = found ? position : size;
    const bool startIsDamage =
        HasHeaderShape(start, next) || (!found && HasHeaderShape(start, size - 1));
    // Too short for a header: the parser says where it ends.
    const bool tooShort = size < kShapeBytes;
    if (startProblem.empty() && (startIsDamage || (!found && tooShort))) {
        atStart = MemberHeader();
        if (ParseHeader(input, 0, atStart, startProblem) != HeaderParse::Fault) {
            startProblem = startIsDamage ? "damaged header" : "";
        }
    }
    if (!found) {
        failure = !startProblem.empty() ? Fault(atStart, 0, startProblem)
                                        : EscapeForTerminal(archiveName) +
                                              ": no LHA member header found: not an LHA archive";
        return;
    }
    skipped = position;
    if (startIsDamage) leadingDamage = Fault(atStart, 0, startProblem);
}

ArchiveReader::Step ArchiveReader::Next(MemberHeader& member, std::string& error) {
    if (!started) {
        started = true;
        FindFirstHeader();
    }
    if (!failure.empty()) {
        error = failure;
        return Step::Error;
    }
    if (ended) return Step::End;

    MemberHeader parsed;
    std::string problem;
    switch (ParseHeader(input, position, parsed, problem)) {
        case HeaderParse::End:
            ended = true;
            endMarkMissing = position >= input.Size();
            return Step::End;
        case HeaderParse::Fault:
            failure = Fault(parsed, position, problem);
            error = failure;
            return Step::Error;
        case HeaderParse::Member:
            break;
    }
    position = parsed.dataOffset + parsed.packedSize;
    ++membersRead;
    previousName = parsed.path;
    member = std::move(parsed);
    return Step::Member;
}

}  // namespace archive
