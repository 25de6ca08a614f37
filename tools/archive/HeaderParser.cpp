#include "tools/archive/HeaderParser.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include "tools/archive/Crc16.h"
#include "tools/archive/HeaderLayout.h"
#include "tools/archive/HexNumber.h"
#include "tools/archive/LittleEndian.h"
#include "tools/archive/NameCharset.h"

namespace archive {

namespace {

using namespace layout;

// Bytes read to tell the level and its base fields: enough for the base part of level 3, the
// largest; a header may be shorter when it ends the file.
constexpr size_t kFirstBytes = kLevel3BaseSize;
// Fewer bytes than this cannot hold the level byte.
constexpr size_t kLevelBytes = kLevel + 1;
// Level-2 headers are held to 64 KB by their size field. The extended headers of a level-1
// header and a level-3 header have no such bound, so they are held to a generous limit of
// their own instead of to whatever the file holds (real ones are under 100 bytes).
constexpr size_t kMaxHeaderBytes = 1024 * 1024;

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

// PMarc's methods, "-pm0-", "-pm1-", "-pm2-" and others of the shape.
bool IsPmarcMethod(const std::string& method) { return method.compare(0, 3, "-pm") == 0; }

// Names may separate directories with '\' (MS-DOS writers) or '/'.
std::string WithSlashes(std::string text) {
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    return text;
}

// What a header carries besides the fields it sets in the member directly.
struct HeaderFields {
    std::vector<uint8_t> unicodeDirectory;  // extended header 0x45 as stored (UTF-16LE)
    size_t directorySeparators = 0;         // 0xFF bytes in extended header 0x02
    size_t crcOffset = 0;  // where the header CRC's data sits in the parsed extended bytes
    bool hasCrc = false;
    bool hasLargeSizes = false;
    bool hasUnixTime = false;
    bool hasWindowsTimes = false;
    uint64_t windowsLastWrite = 0;  // FILETIME: 100 ns since 1601
};

// A FILETIME (100 ns since 1601, UTC) in Unix seconds.
int64_t FromFileTime(uint64_t fileTime) {
    constexpr uint64_t kTicksPerSecond = 10'000'000;
    constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
    return static_cast<int64_t>(fileTime / kTicksPerSecond) - kSecondsFrom1601To1970;
}

bool ReadExactly(ArchiveInput& input, uint64_t offset, size_t size, std::vector<uint8_t>& bytes,
                 std::string& problem) {
    bytes.resize(size);
    const int64_t n = input.ReadAt(offset, bytes.data(), size);
    if (n < 0) {
        problem = "read error";
        return false;
    }
    if (static_cast<size_t>(n) < size) {
        problem = "truncated header (" + std::to_string(size) + " bytes, " + std::to_string(n) +
                  " left in the file)";
        return false;
    }
    return true;
}

size_t GetSize(const uint8_t* p, size_t width) { return width == 4 ? Get32(p) : Get16(p); }

// Walks a chain of extended headers held in data (size bytes): each a type byte, its data and
// the size (sizeWidth bytes) of the next; firstSize is the size of the first.
bool ParseExtendedHeaders(const uint8_t* data, size_t size, size_t firstSize, size_t sizeWidth,
                          MemberHeader& member, HeaderFields& fields, std::string& problem) {
    const size_t overhead = kExtendedTypeSize + sizeWidth;
    size_t at = 0;
    size_t headerSize = firstSize;
    while (headerSize != 0) {
        if (headerSize < overhead || headerSize > size - at) {
            problem = "damaged extended header (size " + std::to_string(headerSize) +
                      (headerSize < overhead ? ")" : ", past the end of the header)");
            return false;
        }
        const uint8_t type = data[at];
        const uint8_t* body = data + at + kExtendedTypeSize;
        const size_t bodySize = headerSize - overhead;
        auto needs = [&](size_t bytes) {
            if (bodySize >= bytes) return true;
            problem = "extended header " + Hex(type, 2) + " too short (" +
                      std::to_string(bodySize) + " bytes)";
            return false;
        };
        switch (type) {
            case kExtHeaderCrc:
                if (!needs(2)) return false;
                fields.crcOffset = at + kExtendedTypeSize;
                fields.hasCrc = true;
                break;
            case kExtFileName:
                member.stored.name.assign(reinterpret_cast<const char*>(body), bodySize);
                break;
            case kExtDirectory:
                member.stored.directory.assign(reinterpret_cast<const char*>(body), bodySize);
                fields.directorySeparators = 0;
                for (char& c : member.stored.directory) {
                    if (static_cast<uint8_t>(c) != kDirectorySeparator) continue;
                    c = '/';
                    ++fields.directorySeparators;
                }
                break;
            case kExtUnicodeName:
                member.stored.unicodeName = Utf16LeToUtf8(body, bodySize);
                member.stored.hasUnicodeName = true;
                break;
            case kExtUnicodeDirectory:
                fields.unicodeDirectory.assign(body, body + bodySize);
                member.stored.hasUnicodeDirectory = true;
                break;
            case kExtCodePage:
                if (!needs(4)) return false;
                member.stored.codePage = Get32(body);
                break;
            case kExtComment:
            case kExtAmigaComment:
                member.comment.assign(reinterpret_cast<const char*>(body), bodySize);
                break;
            case kExtMsdosAttribute:
                if (!needs(2)) return false;
                member.msdosAttribute = body[0];
                break;
            case kExtLargeSizes:
                if (!needs(16)) return false;
                member.packedSize = Get64(body);
                member.originalSize = Get64(body + 8);
                fields.hasLargeSizes = true;
                break;
            case kExtUnixPermissions:
                if (!needs(2)) return false;
                member.permissions = Get16(body);
                member.hasPermissions = true;
                break;
            case kExtUnixOwner:
                if (!needs(4)) return false;
                member.groupId = Get16(body);
                member.userId = Get16(body + 2);
                member.hasOwner = true;
                break;
            case kExtUnixGroupName:
                member.groupName.assign(reinterpret_cast<const char*>(body), bodySize);
                break;
            case kExtUnixUserName:
                member.userName.assign(reinterpret_cast<const char*>(body), bodySize);
                break;
            case kExtUnixTime:
                if (!needs(4)) return false;
                member.modificationTime = Get32(body);
                fields.hasUnixTime = true;
                break;
            case kExtWindowsTimes:
                if (!needs(24)) return false;
                fields.windowsLastWrite = Get64(body + 8);
                fields.hasWindowsTimes = true;
                break;
            default:
                break;  // OS/2 attributes, ...: not needed
        }
        at += headerSize;
        headerSize = GetSize(data + at - sizeWidth, sizeWidth);
    }
    return true;
}

// The header CRC (extended header 0x00) covers every byte of the header with its own two
// bytes set to 0. header is changed: those two bytes are left 0.
bool CheckHeaderCrc(std::vector<uint8_t>& header, size_t crcAt, std::string& problem) {
    const uint16_t stored = Get16(&header[crcAt]);
    header[crcAt] = header[crcAt + 1] = 0;
    const uint16_t computed = Crc16::Of(header.data(), header.size());
    if (stored == computed) return true;
    problem = "header CRC mismatch (stored " + Hex(stored, 4) + ", computed " + Hex(computed, 4) +
              ")";
    return false;
}

bool ReadMethod(const std::vector<uint8_t>& header, MemberHeader& member, std::string& problem) {
    if (!IsMethodId(&header[kMethod])) {
        problem = "damaged header: no method id";
        return false;
    }
    member.method.assign(reinterpret_cast<const char*>(&header[kMethod]), kMethodSize);
    return true;
}

// The base part levels 0 and 1 share: size byte, checksum, method, sizes, MS-DOS time and
// attribute, name and CRC. Amiga LhA puts a file comment after a NUL in the name field.
// Returns the base part in header; the size field (level 1: the skip size) in sizeField.
bool ParseDosBase(ArchiveInput& input, uint64_t offset, const uint8_t* first, size_t fixedSize,
                  MemberHeader& member, std::vector<uint8_t>& header,
                  uint32_t& sizeField, std::string& problem) {
    const size_t baseSize = static_cast<size_t>(first[kHeaderSize]) + kSizeFromChecksummed;
    const size_t nameLength = first[kNameLength];
    if (baseSize < fixedSize + nameLength) {
        problem = "header size " + std::to_string(first[kHeaderSize]) + " too small for its fields";
        return false;
    }
    if (!ReadExactly(input, offset, baseSize, header, problem)) return false;
    uint8_t sum = 0;
    for (size_t i = kSizeFromChecksummed; i < baseSize; ++i) {
        sum = static_cast<uint8_t>(sum + header[i]);
    }
    if (sum != header[kChecksum]) {
        problem = "header checksum mismatch (stored " + Hex(header[kChecksum], 2) +
                  ", computed " + Hex(sum, 2) + ")";
        return false;
    }
    if (!ReadMethod(header, member, problem)) return false;
    sizeField = Get32(&header[kPackedSize]);
    member.originalSize = Get32(&header[kOriginalSize]);
    member.modificationTime = FromMsdosTime(Get32(&header[kTime]));
    member.msdosAttribute = header[kAttribute];
    const std::string nameField(reinterpret_cast<const char*>(&header[kName]), nameLength);
    const size_t nul = nameField.find('\0');
    member.stored.name = nameField.substr(0, nul);
    if (nul != std::string::npos) member.comment = nameField.substr(nul + 1);
    member.crc = Get16(&header[CrcAfterName(nameLength)]);
    AssignPath(member, member.stored.directory, member.stored.name);  // so that a fault found
                                                                       // later can name the member
    return true;
}

bool ParseLevel0(ArchiveInput& input, uint64_t offset, const uint8_t* first, MemberHeader& member,
                 std::string& problem) {
    std::vector<uint8_t> header;
    uint32_t packedSize = 0;
    if (!ParseDosBase(input, offset, first, kLevel0FixedSize, member, header, packedSize,
                      problem)) {
        return false;
    }
    // Optional extension after the CRC: an OS id, and from Unix writers a minor version, the
    // modification time, permission bits, user and group id. (OS-9 writers put their own
    // permissions there, which are not Unix ones.)
    const size_t area = OsIdAfterName(first[kNameLength]);
    size_t areaSize = header.size() - area;
    if (IsPmarcMethod(member.method) && areaSize != 0) {
        // PMarc keeps the file's comment there: plain text, no OS id.
        member.comment.assign(reinterpret_cast<const char*>(&header[area]), areaSize);
        areaSize = 0;
    }
    if (areaSize >= 1) member.osId = header[area];
    if (member.osId == kOsUnix && areaSize >= kUnixAreaSize) {
        member.modificationTime = Get32(&header[area + kUnixAreaTime]);
        member.permissions = Get16(&header[area + kUnixAreaMode]);
        member.hasPermissions = true;
        member.userId = Get16(&header[area + kUnixAreaUserId]);
        member.groupId = Get16(&header[area + kUnixAreaGroupId]);
        member.hasOwner = true;
    }
    member.packedSize = packedSize;
    member.headerSize = header.size();
    return true;
}

bool ParseLevel1(ArchiveInput& input, uint64_t offset, const uint8_t* first, MemberHeader& member,
                 HeaderFields& fields, std::string& problem) {
    std::vector<uint8_t> header;
    uint32_t skipSize = 0;
    if (!ParseDosBase(input, offset, first, kLevel1FixedSize, member, header, skipSize,
                      problem)) {
        return false;
    }
    const size_t baseSize = header.size();
    member.osId = header[OsIdAfterName(first[kNameLength])];
    // LHARK writes its own variant of -lh7- in level-1 headers with the OS id 0x20, and
    // nothing else tells it from the standard method.
    if (member.method == "-lh7-" && member.osId == kOsLhark) member.method = "-lk7-";
    // The extended headers follow the base part, outside its size byte; the skip size covers
    // them and the data.
    const uint16_t firstSize = Get16(&header[baseSize - 2]);
    std::vector<uint8_t> extended;
    for (uint16_t nextSize = firstSize; nextSize != 0;) {
        if (nextSize < kExtendedTypeSize + 2) {
            problem = "damaged extended header (size " + std::to_string(nextSize) + ")";
            return false;
        }
        if (extended.size() + nextSize > skipSize) {
            problem = "extended headers larger than the member's skip size";
            return false;
        }
        if (extended.size() + nextSize > kMaxHeaderBytes) {
            problem = "extended headers larger than " + std::to_string(kMaxHeaderBytes) + " bytes";
            return false;
        }
        const size_t at = extended.size();
        extended.resize(at + nextSize);
        const int64_t n = input.ReadAt(offset + baseSize + at, extended.data() + at, nextSize);
        if (n < 0) {
            problem = "read error";
            return false;
        }
        if (static_cast<size_t>(n) < nextSize) {
            problem = "truncated extended header";
            return false;
        }
        nextSize = Get16(&extended[at + nextSize - 2]);
    }
    if (!ParseExtendedHeaders(extended.data(), extended.size(), firstSize, 2, member, fields,
                              problem)) {
        return false;
    }
    if (fields.hasCrc) {
        std::vector<uint8_t> whole = header;
        whole.insert(whole.end(), extended.begin(), extended.end());
        if (!CheckHeaderCrc(whole, baseSize + fields.crcOffset, problem)) return false;
    }
    if (!fields.hasLargeSizes) member.packedSize = skipSize - extended.size();
    // The base header's MS-DOS time is local and to two seconds: a Unix or Windows time stamp
    // says it better.
    if (!fields.hasUnixTime && fields.hasWindowsTimes) {
        member.modificationTime = FromFileTime(fields.windowsLastWrite);
    }
    member.headerSize = baseSize + extended.size();
    return true;
}

// Levels 2 and 3: the fixed fields before the extended headers, then the chain of extended
// headers (sizes sizeWidth bytes wide) from chainStart up to the end of header.
bool ParseLongHeader(std::vector<uint8_t>& header, size_t chainStart, size_t firstSize,
                     size_t sizeWidth, MemberHeader& member, HeaderFields& fields,
                     std::string& problem) {
    if (!ReadMethod(header, member, problem)) return false;
    member.packedSize = Get32(&header[kPackedSize]);
    member.originalSize = Get32(&header[kOriginalSize]);
    member.modificationTime = Get32(&header[kTime]);
    member.crc = Get16(&header[kCrc]);
    member.osId = header[kOsId];
    if (!ParseExtendedHeaders(header.data() + chainStart, header.size() - chainStart, firstSize,
                              sizeWidth, member, fields, problem)) {
        return false;
    }
    if (fields.hasCrc && !CheckHeaderCrc(header, chainStart + fields.crcOffset, problem)) {
        return false;
    }
    member.headerSize = header.size();
    return true;
}

// Where the chain of 16-bit-sized extended headers that starts with the size at
// kLevel2FirstExtendedSize ends in header, or 0 when it runs past the bytes there are.
size_t Level2ChainEnd(const std::vector<uint8_t>& header) {
    size_t end = kLevel2BaseSize;
    for (size_t size = Get16(&header[kLevel2FirstExtendedSize]); size != 0;) {
        if (size < kExtendedTypeSize + 2 || size > header.size() - end) return 0;
        end += size;
        size = Get16(&header[end - 2]);
    }
    return end;
}

bool ParseLevel2(ArchiveInput& input, uint64_t offset, const uint8_t* first,
                 MemberHeader& member, HeaderFields& fields, std::string& problem) {
    size_t totalSize = Get16(first + kTotalSize16);
    if (totalSize < kLevel2BaseSize) {
        problem = "header size " + std::to_string(totalSize) + " too small for its fields";
        return false;
    }
    std::vector<uint8_t> header;
    // OS-9/68k LHa leaves the 2 bytes of the size field out of the size. Its headers are
    // taken as 2 bytes longer when their chain of extended headers ends exactly there.
    if (first[kOsId] == kOsOs9_68k &&
        ReadExactly(input, offset, totalSize + 2, header, problem) &&
        Level2ChainEnd(header) == totalSize + 2) {
        totalSize += 2;
    }
    problem.clear();
    if (!ReadExactly(input, offset, totalSize, header, problem)) return false;
    return ParseLongHeader(header, kLevel2BaseSize, Get16(&header[kLevel2FirstExtendedSize]), 2,
                           member, fields, problem);
}

bool ParseLevel3(ArchiveInput& input, uint64_t offset, const uint8_t* first, size_t got,
                 MemberHeader& member, HeaderFields& fields, std::string& problem) {
    const uint16_t wordSize = Get16(first + kWordSize);
    if (wordSize != kLevel3WordSize) {
        problem = "header level 3 with word size " + std::to_string(wordSize) +
                  " (only 4 is readable)";
        return false;
    }
    if (got < kLevel3BaseSize) {
        problem = "truncated header (" + std::to_string(got) + " bytes left in the file)";
        return false;
    }
    const uint32_t totalSize = Get32(first + kTotalSize32);
    if (totalSize < kLevel3BaseSize) {
        problem = "header size " + std::to_string(totalSize) + " too small for its fields";
        return false;
    }
    if (totalSize > kMaxHeaderBytes) {
        problem = "header size " + std::to_string(totalSize) + " larger than " +
                  std::to_string(kMaxHeaderBytes) + " bytes";
        return false;
    }
    std::vector<uint8_t> header;
    if (!ReadExactly(input, offset, totalSize, header, problem)) return false;
    return ParseLongHeader(header, kLevel3BaseSize, Get32(&header[kLevel3FirstExtendedSize]), 4,
                           member, fields, problem);
}

}  // namespace

void AssignPath(MemberHeader& member, const std::string& storedDirectory,
                const std::string& storedName) {
    std::string directory = WithSlashes(storedDirectory);
    // Amiga LhA 1.22 leaves out the final separator of a path header.
    if (!directory.empty() && directory.back() != '/') directory += '/';
    std::string full = directory + WithSlashes(storedName);
    member.kind = MemberKind::File;
    member.linkTarget.clear();
    // Some Amiga LhA versions store a directory as an empty -lh0- member with no file name.
    const bool amigaDirectory = member.osId == kOsAmiga && member.method == "-lh0-" &&
                                member.originalSize == 0 && storedName.empty() &&
                                !directory.empty();
    if (amigaDirectory) member.kind = MemberKind::Directory;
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

bool IsMethodId(const uint8_t* p) {
    auto alnum = [](uint8_t c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    if (p[0] != '-' || p[4] != '-') return false;
    if (p[1] == 'l') return alnum(p[2]) && alnum(p[3]);
    return p[1] == 'p' && p[2] == 'm' && alnum(p[3]) && p[3] != 's';
}

bool LooksLikeHeaderStart(const uint8_t* bytes, size_t size) {
    if (size < 7) return false;
    int marks = (bytes[2] == '-') + (bytes[3] == 'l') + (bytes[6] == '-');
    return marks >= 2;
}

HeaderParse ParseHeader(ArchiveInput& input, uint64_t offset, MemberHeader& member,
                        std::string& problem) {
    const uint64_t archiveSize = input.Size();
    uint8_t first[kFirstBytes] = {};
    const int64_t read = input.ReadAt(offset, first, sizeof first);
    if (read < 0) {
        problem = "read error";
        return HeaderParse::Fault;
    }
    const size_t got = static_cast<size_t>(read);
    // No end mark after the last member: tolerated, as the end of the file ends the archive.
    if (got == 0) return HeaderParse::End;
    if (first[0] == 0) {
        // The end mark. If a method id follows, this is a member whose size byte was damaged
        // (or a header size ending in a zero byte), not the end: members would be lost quietly.
        if (LooksLikeHeaderStart(first, got)) {
            problem = "header size byte is 0 but a member header follows (damaged header)";
            return HeaderParse::Fault;
        }
        return HeaderParse::End;
    }
    if (got < kLevelBytes) {
        problem = "truncated header (" + std::to_string(got) + " bytes left in the file)";
        return HeaderParse::Fault;
    }
    const uint8_t level = first[kLevel];
    member.level = level;
    member.headerOffset = offset;

    HeaderFields fields;
    bool parsed = false;
    switch (level) {
        case 0: parsed = ParseLevel0(input, offset, first, member, problem); break;
        case 1: parsed = ParseLevel1(input, offset, first, member, fields, problem); break;
        case 2: parsed = ParseLevel2(input, offset, first, member, fields, problem); break;
        case 3: parsed = ParseLevel3(input, offset, first, got, member, fields, problem); break;
        default:
            problem = "unsupported header level " + std::to_string(level);
            return HeaderParse::Fault;
    }
    if (!parsed) return HeaderParse::Fault;

    // The UTF-16 directory separates its components as the 8-bit one does (the unit 0xFFFF,
    // or U+00FF, in the place of each 0xFF) or with '\\' or '/'. U+00FF is a separator only
    // where the 8-bit directory has as many 0xFF bytes, or there is no 8-bit directory: it is
    // also the letter ÿ. 0xFFFF is no character at all.
    if (member.stored.hasUnicodeDirectory) {
        std::vector<uint8_t>& units = fields.unicodeDirectory;
        for (size_t at = 0; at + 1 < units.size(); at += 2) {
            if (units[at] == 0xFF && units[at + 1] == 0xFF) units[at] = '/', units[at + 1] = 0;
        }
        std::string directory = Utf16LeToUtf8(units.data(), units.size());
        const std::string letter = "\xC3\xBF";  // U+00FF
        size_t letters = 0;
        for (size_t at = directory.find(letter); at != std::string::npos;
             at = directory.find(letter, at + 2)) {
            ++letters;
        }
        if (letters != 0 && (member.stored.directory.empty() || letters == fields.directorySeparators)) {
            for (size_t at = directory.find(letter); at != std::string::npos;
                 at = directory.find(letter, at + 1)) {
                directory.replace(at, 2, "/");
            }
        }
        member.stored.unicodeDirectory = std::move(directory);
    }
    // Again now that every field is known (the permission field tells links from directories).
    AssignPath(member, member.stored.directory, member.stored.name);
    member.dataOffset = offset + member.headerSize;
    if (member.dataOffset > archiveSize || member.packedSize > archiveSize - member.dataOffset) {
        const uint64_t left = member.dataOffset > archiveSize ? 0 : archiveSize - member.dataOffset;
        problem = "truncated: " + std::to_string(member.packedSize) + " bytes of data expected, " +
                  std::to_string(left) + " left in the file";
        return HeaderParse::Fault;
    }
    return HeaderParse::Member;
}

}  // namespace archive
