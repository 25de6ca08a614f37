// Builds .lzh archive bytes by hand, header field by header field, so that tests control
// every byte: levels 0 to 3, extended headers, damaged check values, and the quirks of real
// writers (OS-9/68k sizes, Amiga comments in the name).
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/archive/Crc16.h"

namespace testarchive {

// Describes one archive member for EncodeMember. Fields that do not apply to the chosen level are
// ignored, and values that contradict the data are written as given, which is how damaged headers
// are made.
struct MemberSpec {
    int level = 2;
    // Must be five characters long: the fixed offsets used when sizes and the header CRC are
    // patched in count on it.
    std::string method = "-lh0-";
    std::string path;        // '/' between components
    std::string linkTarget;  // for -lhd- links: stored as "path|target"
    std::string data;        // the packed bytes
    std::optional<uint64_t> originalSize;  // default: data.size()
    std::optional<uint16_t> crc;           // default: CRC-16 of data
    uint32_t unixTime = 1700000000;        // 2023-11-14 22:13:20 UTC
    // When unset, the user and group ids are not written either, at any level.
    std::optional<uint16_t> permissions;
    uint16_t userId = 1000;
    uint16_t groupId = 1000;
    // At level 0 a value of 0 leaves the byte out, so the header ends with the CRC; other levels
    // write it as 0.
    uint8_t osId = 'U';
    bool headerCrc = true;     // level 2: add the 0x00 header CRC
    bool largeSizes = false;   // levels 1, 2: sizes also in a 0x42 header
    bool backslashes = false;  // level 0: '\' between directory components
    std::vector<std::pair<uint8_t, std::string>> extraExtended;  // more extended headers
    std::string nameComment;   // levels 0, 1: stored after a NUL in the name, as Amiga LhA does
    bool sizeTwoShort = false;  // level 2: total size 2 short, as OS-9/68k LHa writes it
};

// A stored (-lh0-) file member with every other field at its default.
inline MemberSpec StoredMember(const std::string& path, const std::string& data, int level = 2) {
    MemberSpec layout;
    layout.level = level;
    layout.path = path;
    layout.data = data;
    return layout;
}

namespace detail {

// Writes the low 16 bits, low byte first, and drops the rest. Put32 and Put64 build on this, so
// all numbers come out little-endian.
inline void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value & 0xFFFFu);
    Put16(out, value >> 16);
}
inline void Put64(std::vector<uint8_t>& out, uint64_t value) {
    Put32(out, static_cast<uint32_t>(value));
    Put32(out, static_cast<uint32_t>(value >> 32));
}
// Overwrites bytes already in the buffer and never grows it, so a placeholder must have been
// written at that offset first.
inline void Set32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
inline void Set16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}
inline void Append(std::vector<uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

// Packs local time into the MS-DOS format, so the result depends on the machine's time zone. Years
// count from 1980 (tm_year counts from 1900), months from 1, and seconds are halved. With the zone
// at UTC, 1700000000 is 2023-11-14 22:13:20 and gives 0x576EB1AA. The time must not lie before
// 1980.
inline uint32_t MsdosTime(uint32_t unixTime) {
    std::time_t value = unixTime;
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &value);
#else
    localtime_r(&value, &parts);
#endif
    return (static_cast<uint32_t>(parts.tm_year - 80) << 25) |
           (static_cast<uint32_t>(parts.tm_mon + 1) << 21) |
           (static_cast<uint32_t>(parts.tm_mday) << 16) |
           (static_cast<uint32_t>(parts.tm_hour) << 11) |
           (static_cast<uint32_t>(parts.tm_min) << 5) | (static_cast<uint32_t>(parts.tm_sec) / 2);
}

// An extended header without its trailing size field: type then data.
inline std::vector<uint8_t> Extended(uint8_t type, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out{type};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
inline std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Writes the chain: each header followed by the size of the next one (0 after the last), in
// sizeWidth bytes (4 at level 3).
inline void AppendChain(std::vector<uint8_t>& out, const std::vector<std::vector<uint8_t>>& chain,
                        size_t sizeWidth = 2) {
    for (size_t i = 0; i < chain.size(); ++i) {
        out.insert(out.end(), chain[i].begin(), chain[i].end());
        // A size counts the type byte, the data and the trailing size field: a name header for
        // "a.txt" is 1 + 5 + 2 = 8. The first header's size is not written here; the caller puts
        // it at the end of the base header.
        const uint32_t next =
            i + 1 < chain.size() ? static_cast<uint32_t>(chain[i + 1].size() + sizeWidth) : 0u;
        if (sizeWidth == 4) {
            Put32(out, next);
        } else {
            Put16(out, next);
        }
    }
}

}  // namespace detail

// The stored name split as the extended headers carry it: directory ("a/b/") and file name.
inline std::pair<std::string, std::string> SplitName(const MemberSpec& layout) {
    std::string path = layout.path;
    size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Added after the split, so a slash inside the link target does not move the boundary between
    // directory and name.
    if (!layout.linkTarget.empty()) name += "|" + layout.linkTarget;
    return {directory, name};
}

// Encodes one member as header plus packed data. Level 0 is built and returned first, as it has no
// extended headers; the other levels share one chain and differ in the base header around it.
// Sizes and check values are patched in once the bytes they cover are complete.
inline std::vector<uint8_t> EncodeMember(const MemberSpec& layout) {
    using namespace detail;
    const uint64_t original = layout.originalSize.value_or(layout.data.size());
    const uint16_t crc = layout.crc.value_or(archive::Crc16::Of(
        reinterpret_cast<const uint8_t*>(layout.data.data()), layout.data.size()));
    const auto [directory, name] = SplitName(layout);
    std::vector<uint8_t> out;

    if (layout.level == 0) {
        std::string full = directory + name;
        if (layout.backslashes) {
            for (char& c : full) {
                if (c == '/') c = '\\';
            }
        }
        // Placeholders for the header size and checksum, filled in below.
        out = {0, 0};
        Append(out, layout.method);
        Put32(out, static_cast<uint32_t>(layout.data.size()));
        Put32(out, static_cast<uint32_t>(original));
        Put32(out, MsdosTime(layout.unixTime));
        out.push_back(0x20);
        out.push_back(0);
        // The NUL is added as a char; a "\0" string literal would add nothing. The length byte
        // then covers name, NUL and comment together.
        const std::string field =
            layout.nameComment.empty() ? full : full + '\0' + layout.nameComment;
        out.push_back(static_cast<uint8_t>(field.size()));
        Append(out, field);
        Put16(out, crc);
        if (layout.osId != 0) {
            out.push_back(layout.osId);
            if (layout.osId == 'U' && layout.permissions) {
                out.push_back(0);  // minor version
                Put32(out, layout.unixTime);
                Put16(out, *layout.permissions);
                // User id before group id here, the reverse of the 0x51 extended header.
                Put16(out, layout.userId);
                Put16(out, layout.groupId);
            }
        }
        // The size leaves out the size and checksum bytes themselves. With the name "a.txt" and
        // osId 0 the header has 29 bytes, so 27 is stored.
        out[0] = static_cast<uint8_t>(out.size() - 2);
        uint8_t sum = 0;
        // The checksum is the byte sum modulo 256, taken before the data is appended because it
        // covers the header alone.
        for (size_t i = 2; i < out.size(); ++i) sum = static_cast<uint8_t>(sum + out[i]);
        out[1] = sum;
        Append(out, layout.data);
        return out;
    }

    std::vector<std::vector<uint8_t>> chain;
    const bool longHeader = layout.level >= 2;
    // Must stay first in the chain: the CRC is later written at a fixed offset that assumes this
    // header comes right after the base header.
    if (longHeader && layout.headerCrc) chain.push_back(Extended(0x00, {0, 0}));
    if (longHeader) chain.push_back(Extended(0x01, Bytes(name)));
    if (!directory.empty()) {
        std::vector<uint8_t> dir = Bytes(directory);
        for (uint8_t& c : dir) {
            // 0xFF separates components in this header, the closing one included: "a/b/" is stored
            // as 61 FF 62 FF.
            if (c == '/') c = 0xFF;
        }
        chain.push_back(Extended(0x02, dir));
    }
    if (layout.permissions) {
        std::vector<uint8_t> body;
        Put16(body, *layout.permissions);
        chain.push_back(Extended(0x50, body));
        std::vector<uint8_t> owner;
        Put16(owner, layout.groupId);
        Put16(owner, layout.userId);
        chain.push_back(Extended(0x51, owner));
    }
    if (layout.level == 1) {
        std::vector<uint8_t> body;
        Put32(body, layout.unixTime);
        chain.push_back(Extended(0x54, body));
    }
    if (layout.largeSizes) {
        std::vector<uint8_t> body;
        // Packed size first, then original size. The 32-bit fields of the base header are still
        // filled in as usual.
        Put64(body, layout.data.size());
        Put64(body, original);
        chain.push_back(Extended(0x42, body));
    }
    for (const auto& [type, body] : layout.extraExtended) chain.push_back(Extended(type, Bytes(body)));
    size_t extendedTotal = 0;
    // The 2 is each header's trailing size field. This sum serves level 1, whose size field counts
    // the chain along with the data: a lone time header (7 bytes) and 3 data bytes give 10.
    for (const auto& header : chain) extendedTotal += header.size() + 2;

    if (layout.level == 1) {
        out = {0, 0};
        Append(out, layout.method);
        Put32(out, static_cast<uint32_t>(layout.data.size() + extendedTotal));  // skip size
        Put32(out, static_cast<uint32_t>(original));
        Put32(out, MsdosTime(layout.unixTime));
        out.push_back(0x20);
        out.push_back(1);
        const std::string field =
            layout.nameComment.empty() ? name : name + '\0' + layout.nameComment;
        out.push_back(static_cast<uint8_t>(field.size()));
        Append(out, field);
        Put16(out, crc);
        out.push_back(layout.osId);
        Put16(out, chain.empty() ? 0u : static_cast<uint32_t>(chain[0].size() + 2));
        // Set before the chain is appended, since at level 1 this size and the checksum cover the
        // base header alone.
        out[0] = static_cast<uint8_t>(out.size() - 2);
        uint8_t sum = 0;
        for (size_t i = 2; i < out.size(); ++i) sum = static_cast<uint8_t>(sum + out[i]);
        out[1] = sum;
        AppendChain(out, chain);
        Append(out, layout.data);
        return out;
    }

    out = {0, 0};
    Append(out, layout.method);
    Put32(out, static_cast<uint32_t>(layout.data.size()));
    Put32(out, static_cast<uint32_t>(original));
    Put32(out, layout.unixTime);
    out.push_back(0x20);
    out.push_back(static_cast<uint8_t>(layout.level));
    Put16(out, crc);
    out.push_back(layout.osId);
    size_t baseSize = 26;
    if (layout.level == 3) {
        out[0] = 4;  // the word size
        Put32(out, 0);  // total size, set below
        Put32(out, chain.empty() ? 0u : static_cast<uint32_t>(chain[0].size() + 4));
        AppendChain(out, chain, 4);
        baseSize = 32;
        // Counts the whole header with its chain but not the data, which is appended afterwards.
        Set32(out, 24, static_cast<uint32_t>(out.size()));
    } else {
        Put16(out, chain.empty() ? 0u : static_cast<uint32_t>(chain[0].size() + 2));
        AppendChain(out, chain);
        // The total size is stored low byte first, so a multiple of 256 would begin with 0.
        if ((out.size() & 0xFF) == 0) out.push_back(0);  // a first byte of 0 would end the archive
        Set16(out, 0, static_cast<uint32_t>(out.size() - (layout.sizeTwoShort ? 2 : 0)));
    }
    if (layout.headerCrc) {
        const size_t crcAt = baseSize + 1;  // the first extended header's data
        // The CRC is computed while its own field still holds zeros, and after the total size is
        // set, because it covers the entire header. At level 2 the field is at offset 27, at level
        // 3 at 33.
        Set16(out, crcAt, archive::Crc16::Of(out.data(), out.size()));
    }
    Append(out, layout.data);
    return out;
}

inline std::vector<uint8_t> EncodeArchive(const std::vector<MemberSpec>& members,
                                          bool endMark = true) {
    std::vector<uint8_t> out;
    for (const MemberSpec& member : members) {
        std::vector<uint8_t> bytes = EncodeMember(member);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // The end mark is a single 0 where the next header would begin. Without it the archive stops
    // right after the last member's data.
    if (endMark) out.push_back(0);
    return out;
}

}  // namespace testarchive
