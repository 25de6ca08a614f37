/*
 * Recognises a MacBinary header at the start of a member's data and cuts the output down to one
 * fork. MayHoldMacBinary rules members out by their archive header alone, and ParseMacBinaryHeader
 * then tests the 128 bytes themselves. MacBinaryFilter sits between a decoder and the output: it
 * collects those bytes across Write calls, decides once, and from then on passes everything or
 * just the fork. Finish belongs after the last Write, to release bytes still held.
 */
#include "tools/archive/MacBinary.h"

#include <algorithm>
#include <cstring>

#include "tools/archive/HeaderLayout.h"

namespace archive {

namespace {

constexpr size_t kNameLength = 0x01;
constexpr size_t kName = 0x02;
constexpr size_t kNameEnd = 0x41;  // the name field ends before this: zeros after the name
constexpr size_t kDataForkLength = 0x53;  // big-endian, 32 bits
constexpr size_t kResourceForkLength = 0x57;
// Bytes the format keeps zero: the version byte, two filler bytes and the tail of the header.
constexpr size_t kZeroBytes[] = {0x00, 0x4A, 0x52};
constexpr size_t kZeroTail = 0x63;

uint32_t GetBigEndian32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// Each fork is padded to a multiple of 128: 0 stays 0, 1 becomes 128 and 129 becomes 256.
uint64_t RoundedToHeaderSize(uint64_t length) {
    return (length + kMacBinaryHeaderSize - 1) / kMacBinaryHeaderSize * kMacBinaryHeaderSize;
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool MayHoldMacBinary(const MemberHeader& member) {
    return member.osId == layout::kOsMacintosh && member.level >= 1 &&
           member.kind == MemberKind::File && member.originalSize >= kMacBinaryHeaderSize;
}

bool ParseMacBinaryHeader(const uint8_t* header, const MemberHeader& member,
                          MacBinaryForks& forks) {
    for (size_t at : kZeroBytes) {
        if (header[at] != 0) return false;
    }
    for (size_t at = kZeroTail; at < kMacBinaryHeaderSize; ++at) {
        if (header[at] != 0) return false;
    }
    const size_t nameLength = header[kNameLength];
    // At most 63 characters fit: 0x02 + 63 = 0x41. This also keeps the comparison and the zero
    // check below inside the field.
    if (nameLength == 0 || kName + nameLength > kNameEnd) return false;
    // The MacBinary header holds the name as the archive stores it, in the same bytes; the
    // member's path may have been read in another character set since.
    auto matches = [&](const std::string& name) {
        return name.size() == nameLength && std::memcmp(header + kName, name.data(), nameLength) == 0;
    };
    if (!matches(FileNameOf(member.path)) && !matches(FileNameOf(member.stored.name))) return false;
    for (size_t at = kName + nameLength; at < kNameEnd; ++at) {
        if (header[at] != 0) return false;
    }
    const uint64_t dataLength = GetBigEndian32(header + kDataForkLength);
    const uint64_t resourceLength = GetBigEndian32(header + kResourceForkLength);
    // Example: forks of 1000 and 300 bytes need 128 + 1024 + 384 = 1536. The sum is done in 64
    // bits, so two 32-bit lengths cannot overflow it.
    if (kMacBinaryHeaderSize + RoundedToHeaderSize(dataLength) +
            RoundedToHeaderSize(resourceLength) != member.originalSize) {
        return false;
    }
    forks.dataLength = dataLength;
    forks.resourceLength = resourceLength;
    return true;
}

uint64_t ExtractedForkLength(const MacBinaryForks& forks) {
    return forks.dataLength != 0 ? forks.dataLength : forks.resourceLength;
}

// Keeps references, so member and out must outlive the filter. A member that cannot have the
// header starts as decided with found false, and its data passes straight through.
MacBinaryFilter::MacBinaryFilter(const MemberHeader& member, const host::ByteWriter& out)
    : member(member), out(out), decided(!MayHoldMacBinary(member)) {}

bool MacBinaryFilter::Write(const uint8_t* data, size_t size) {
    if (size == 0) return true;
    if (!decided) {
        // Takes only what the header still lacks: after a chunk of 100 bytes, a chunk of 50 gives
        // 28 and leaves 22 for the code below.
        const size_t take = std::min(size, kMacBinaryHeaderSize - held);
        std::memcpy(header + held, data, take);
        held += take;
        data += take;
        size -= take;
        position += take;
        if (held < kMacBinaryHeaderSize) return true;
        decided = true;
        found = ParseMacBinaryHeader(header, member, forks);
        // With no header found, the held bytes are ordinary data and must go out before the rest
        // of this chunk.
        if (!found && !out(header, held)) return false;
    }
    if (size == 0) return true;
    if (!found) {
        position += size;
        return out(data, size);
    }
    // Only the bytes of the extracted fork, which starts right after the header.
    const uint64_t end = kMacBinaryHeaderSize + ExtractedForkLength(forks);
    const uint64_t start = position;
    position += size;
    // Bytes past the fork are dropped but reported as written, so that decoding goes on to the
    // member's end and its CRC can be computed.
    if (start >= end) return true;
    // Example: a 1000-byte fork ends at 1128, so a 100-byte chunk starting at 1100 keeps 28.
    const size_t keep = static_cast<size_t>(std::min<uint64_t>(size, end - start));
    return out(data, keep);
}

bool MacBinaryFilter::Finish() {
    if (decided || held == 0) return true;
    decided = true;
    return out(header, held);
}

}  // namespace archive
