#include "tools/archive/ArchiveReader.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include "tools/archive/Crc16.h"
#include "tools/archive/TerminalText.h"

namespace archive {

namespace {

constexpr size_t kBaseFieldsSize = 22;       // offsets 0..21, common to levels 0 and 1
constexpr size_t kLevel2BaseSize = 26;       // up to and including the first ext size
constexpr size_t kExtendedOverhead = 3;      // type byte + size of the next header
constexpr uint64_t kScanChunk = 64 * 1024;
// Level-2 headers are limited to 64 KB by their size field; the extended headers of a level-1
// header have no such bound, so they are held to a generous limit of their own instead of to
// whatever the file holds.
constexpr size_t kMaxLevel1Extended = 1024 * 1024;

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Read64(const uint8_t* p) {
    return static_cast<uint64_t>(Read32(p)) | (static_cast<uint64_t>(Read32(p + 4)) << 32);
}

std::string Hex(uint64_t value, int width) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%0*llX", width, static_cast<unsigned long long>(value));
    return buffer;
}

// MS-DOS date and time (local time) to Unix seconds.
int64_t FromMsdosTime(uint32_t stamp) {
    std::tm parts{};
    parts.tm_year = static_cast<int>(((stamp >> 25) & 0x7Fu) + 80);
    parts.tm_mon = static_cast<int>((stamp >> 21) & 0x0Fu) - 1;
    parts.tm_mday = static_cast<int>((stamp >> 16) & 0x1Fu);
    parts.tm_hour = static_cast<int>((stamp >> 11) & 0x1Fu);
    parts.tm_min = static_cast<int>((stamp >> 5) & 0x3Fu);
    parts.tm_sec = static_cast<int>((stamp & 0x1Fu) * 2);
    parts.tm_isdst = -1;
    std::time_t seconds = std::mktime(&parts);
    return seconds == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(seconds);
}

// A method id has the shape "-" letter letter-or-digit letter-or-digit "-" ("-lh5-", "-lzs-").
bool IsMethodId(const uint8_t* p) {
    auto alnum = [](uint8_t c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    return p[0] == '-' && p[1] == 'l' && alnum(p[2]) && alnum(p[3]) && p[4] == '-';
}

// Names may separate directories with '\' (MS-DOS writers) or '/'.
std::string WithSlashes(std::string text) {
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    return text;
}

// Builds path (and link target) from the stored directory and name.
void AssignPath(MemberHeader& member, const std::string& rawDirectory, const std::string& rawName) {
    std::string directory = WithSlashes(rawDirectory);
    if (!directory.empty() && directory.back() != '/') directory += '/';
    std::string full = directory + WithSlashes(rawName);
    member.kind = MemberKind::File;
    member.linkTarget.clear();
    if (member.method == "-lhd-") {
        // "link|target" names a symbolic link, unless the permission field says directory.
        constexpr uint16_t kTypeMask = 0170000;
        constexpr uint16_t kTypeDirectory = 0040000;
        const bool markedDirectory =
            member.hasPermissions && (member.permissions & kTypeMask) == kTypeDirectory;
        size_t bar = full.find('|');
        if (bar != std::string::npos && !markedDirectory) {
            member.kind = MemberKind::Symlink;
            member.linkTarget = full.substr(bar + 1);
            full.resize(bar);
        } else {
            member.kind = MemberKind::Directory;
        }
    }
    while (full.size() > 1 && full.back() == '/') full.pop_back();
    member.path = full;
}

}  // namespace

bool LooksLikeHeaderStart(const uint8_t* bytes, size_t size) {
    if (size < 7) return false;
    int marks = (bytes[2] == '-') + (bytes[3] == 'l') + (bytes[6] == '-');
    return marks >= 2;
}

ArchiveReader::ArchiveReader(ArchiveInput& input, std::string archiveName)
    : input(input), archiveName(std::move(archiveName)) {}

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
        uint8_t start[kBaseFieldsSize] = {};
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
    switch (ParseAt(position, parsed, problem)) {
        case Parse::End:
            ended = true;
            return Step::End;
        case Parse::Fault:
            failure = Fault(parsed, position, problem);
            error = failure;
            return Step::Error;
        case Parse::Member:
            break;
    }
    position = parsed.dataOffset + parsed.packedSize;
    ++membersRead;
    previousName = parsed.path;
    member = std::move(parsed);
    return Step::Member;
}

bool ArchiveReader::FindFirstHeader(uint64_t& offset) const {
    const uint64_t size = input.Size();
    std::vector<uint8_t> chunk(kScanChunk + kBaseFieldsSize);
    for (uint64_t base = 1; base < size; base += kScanChunk) {
        int64_t got = input.ReadAt(base, chunk.data(), chunk.size());
        if (got <= 0) return false;
        for (uint64_t i = 0; i < kScanChunk && i + 7 <= static_cast<uint64_t>(got); ++i) {
            if (chunk[i] == 0 || !IsMethodId(&chunk[i + 2])) continue;
            MemberHeader candidate;
            std::string problem;
            if (ParseAt(base + i, candidate, problem) == Parse::Member) {
                offset = base + i;
                return true;
            }
        }
    }
    return false;
}

ArchiveReader::Parse ArchiveReader::ParseAt(uint64_t offset, MemberHeader& member,
                                            std::string& problem) const {
    const uint64_t archiveSize = input.Size();
    uint8_t first[kBaseFieldsSize] = {};
    int64_t got = input.ReadAt(offset, first, sizeof first);
    if (got < 0) {
        problem = "read error";
        return Parse::Fault;
    }
    // No end mark after the last member: tolerated, as the end of the file ends the archive.
    if (got == 0) return Parse::End;
    if (first[0] == 0) {
        // The end mark. If a method id follows, this is a member whose size byte was damaged
        // (or a header size ending in a zero byte), not the end: members would be lost quietly.
        if (LooksLikeHeaderStart(first, static_cast<size_t>(got))) {
            problem = "header size byte is 0 but a member header follows (damaged header)";
            return Parse::Fault;
        }
        return Parse::End;
    }
    if (got < 21) {
        problem = "truncated header (" + std::to_string(got) + " bytes left in the file)";
        return Parse::Fault;
    }
    const uint8_t level = first[20];
    member.level = level;
    member.headerOffset = offset;
    if (level > 2) {
        problem = "unsupported header level " + std::to_string(level);
        return Parse::Fault;
    }

    std::vector<uint8_t> header;
    ExtendedFields fields;

    auto readHeader = [&](size_t size) {
        header.resize(size);
        int64_t n = input.ReadAt(offset, header.data(), size);
        if (n < 0) {
            problem = "read error";
            return false;
        }
        if (static_cast<size_t>(n) < size) {
            problem = "truncated header (" + std::to_string(size) + " bytes, " +
                      std::to_string(n) + " left in the file)";
            return false;
        }
        return true;
    };

    if (level == 0 || level == 1) {
        const size_t baseSize = static_cast<size_t>(first[0]) + 2;
        const size_t nameLength = first[21];
        const size_t fixedEnd = kBaseFieldsSize + nameLength + 2 + (level == 1 ? 3 : 0);
        if (baseSize < fixedEnd) {
            problem = "header size " + std::to_string(first[0]) + " too small for its fields";
            return Parse::Fault;
        }
        if (!readHeader(baseSize)) return Parse::Fault;
        uint8_t sum = 0;
        for (size_t i = 2; i < baseSize; ++i) sum = static_cast<uint8_t>(sum + header[i]);
        if (sum != header[1]) {
            problem = "header checksum mismatch (stored " + Hex(header[1], 2) + ", computed " +
                      Hex(sum, 2) + ")";
            return Parse::Fault;
        }
        if (!IsMethodId(&header[2])) {
            problem = "damaged header: no method id";
            return Parse::Fault;
        }
        member.method.assign(reinterpret_cast<const char*>(&header[2]), 5);
        const uint32_t sizeField = Read32(&header[7]);
        member.originalSize = Read32(&header[11]);
        member.modificationTime = FromMsdosTime(Read32(&header[15]));
        member.msdosAttribute = header[19];
        fields.rawName.assign(reinterpret_cast<const char*>(&header[22]), nameLength);
        member.crc = Read16(&header[22 + nameLength]);
        AssignPath(member, fields.rawDirectory, fields.rawName);

        uint64_t extendedTotal = 0;
        if (level == 0) {
            // Optional extension after the CRC: OS id, and from Unix writers a minor version,
            // the modification time, permission bits, user and group id.
            const size_t extension = 24 + nameLength;
            const size_t extensionSize = baseSize - extension;
            if (extensionSize >= 1) member.osId = header[extension];
            if (member.osId == 'U' && extensionSize >= 12) {
                member.modificationTime = Read32(&header[extension + 2]);
                member.permissions = Read16(&header[extension + 6]);
                member.hasPermissions = true;
                member.userId = Read16(&header[extension + 8]);
                member.groupId = Read16(&header[extension + 10]);
                member.hasOwner = true;
            }
            member.packedSize = sizeField;
        } else {
            member.osId = header[24 + nameLength];
            uint16_t nextSize = Read16(&header[baseSize - 2]);
            // The extended headers follow the base part; the skip size covers them and the data.
            std::vector<uint8_t> extended;
            while (nextSize != 0) {
                if (nextSize < kExtendedOverhead) {
                    problem = "damaged extended header (size " + std::to_string(nextSize) + ")";
                    return Parse::Fault;
                }
                if (extended.size() + nextSize > sizeField) {
                    problem = "extended headers larger than the member's skip size";
                    return Parse::Fault;
                }
                if (extended.size() + nextSize > kMaxLevel1Extended) {
                    problem = "extended headers larger than " +
                              std::to_string(kMaxLevel1Extended) + " bytes";
                    return Parse::Fault;
                }
                const size_t at = extended.size();
                extended.resize(at + nextSize);
                int64_t n = input.ReadAt(offset + baseSize + at, extended.data() + at, nextSize);
                if (n < 0) {
                    problem = "read error";
                    return Parse::Fault;
                }
                if (static_cast<size_t>(n) < nextSize) {
                    problem = "truncated extended header";
                    return Parse::Fault;
                }
                nextSize = Read16(&extended[at + nextSize - 2]);
            }
            if (!ParseExtendedHeaders(extended.data(), extended.size(),
                                      Read16(&header[baseSize - 2]), member, fields, problem)) {
                return Parse::Fault;
            }
            extendedTotal = extended.size();
            if (!fields.hasLargeSizes) member.packedSize = sizeField - extendedTotal;
        }
        member.headerSize = baseSize + extendedTotal;
    } else {
        const size_t totalSize = Read16(&first[0]);
        if (totalSize < kLevel2BaseSize) {
            problem = "header size " + std::to_string(totalSize) + " too small for its fields";
            return Parse::Fault;
        }
        if (!readHeader(totalSize)) return Parse::Fault;
        if (!IsMethodId(&header[2])) {
            problem = "damaged header: no method id";
            return Parse::Fault;
        }
        member.method.assign(reinterpret_cast<const char*>(&header[2]), 5);
        member.packedSize = Read32(&header[7]);
        member.originalSize = Read32(&header[11]);
        member.modificationTime = Read32(&header[15]);
        member.crc = Read16(&header[21]);
        member.osId = header[23];
        if (!ParseExtendedHeaders(header.data() + kLevel2BaseSize, totalSize - kLevel2BaseSize,
                                  Read16(&header[24]), member, fields, problem)) {
            return Parse::Fault;
        }
        if (fields.hasCrc) {
            const size_t crcOffset = kLevel2BaseSize + fields.crcOffset;
            const uint16_t stored = Read16(&header[crcOffset]);
            header[crcOffset] = header[crcOffset + 1] = 0;
            const uint16_t computed = Crc16::Of(header.data(), header.size());
            if (stored != computed) {
                problem = "header CRC mismatch (stored " + Hex(stored, 4) + ", computed " +
                          Hex(computed, 4) + ")";
                return Parse::Fault;
            }
        }
        member.headerSize = totalSize;
    }

    // Again now that every field is known (the permission field tells links from directories).
    AssignPath(member, fields.rawDirectory, fields.rawName);
    member.dataOffset = offset + member.headerSize;
    if (member.dataOffset > archiveSize || member.packedSize > archiveSize - member.dataOffset) {
        const uint64_t left = member.dataOffset > archiveSize ? 0 : archiveSize - member.dataOffset;
        problem = "truncated: " + std::to_string(member.packedSize) + " bytes of data expected, " +
                  std::to_string(left) + " left in the file";
        return Parse::Fault;
    }
    return Parse::Member;
}

bool ArchiveReader::ParseExtendedHeaders(const uint8_t* data, size_t size, uint16_t firstSize,
                                         MemberHeader& member, ExtendedFields& fields,
                                         std::string& problem) const {
    size_t at = 0;
    size_t headerSize = firstSize;
    while (headerSize != 0) {
        if (headerSize < kExtendedOverhead || headerSize > size - at) {
            problem = "damaged extended header (size " + std::to_string(headerSize) +
                      (headerSize < kExtendedOverhead ? ")" : ", past the end of the header)");
            return false;
        }
        const uint8_t type = data[at];
        const uint8_t* body = data + at + 1;
        const size_t bodySize = headerSize - kExtendedOverhead;
        auto needs = [&](size_t bytes) {
            if (bodySize >= bytes) return true;
            problem = "extended header " + Hex(type, 2) + " too short (" +
                      std::to_string(bodySize) + " bytes)";
            return false;
        };
        switch (type) {
            case 0x00:
                if (!needs(2)) return false;
                fields.crcOffset = at + 1;
                fields.hasCrc = true;
                break;
            case 0x01:
                fields.rawName.assign(reinterpret_cast<const char*>(body), bodySize);
                break;
            case 0x02:
                fields.rawDirectory.assign(reinterpret_cast<const char*>(body), bodySize);
                for (char& c : fields.rawDirectory) {
                    if (static_cast<uint8_t>(c) == 0xFF) c = '/';
                }
                break;
            case 0x40:
                if (!needs(2)) return false;
                member.msdosAttribute = body[0];
                break;
            case 0x42:
                if (!needs(16)) return false;
                member.packedSize = Read64(body);
                member.originalSize = Read64(body + 8);
                fields.hasLargeSizes = true;
                break;
            case 0x50:
                if (!needs(2)) return false;
                member.permissions = Read16(body);
                member.hasPermissions = true;
                break;
            case 0x51:
                if (!needs(4)) return false;
                member.groupId = Read16(body);
                member.userId = Read16(body + 2);
                member.hasOwner = true;
                break;
            case 0x54:
                if (!needs(4)) return false;
                member.modificationTime = Read32(body);
                break;
            default:
                break;  // comments, Windows time stamps, owner names, ...: not needed
        }
        at += headerSize;
        headerSize = Read16(data + at - 2);
    }
    return true;
}

}  // namespace archive
