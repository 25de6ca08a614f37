// The byte layout of LHA member headers, levels 0 to 3: field offsets, extended-header types
// and OS ids, shared by the reader (HeaderParser) and the writer (HeaderEncoder). Offsets
// count from the first byte of the member; numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace archive::layout {

// Fields at the same place in every level.
inline constexpr size_t kMethod = 2;         // 5-byte method id, "-lh5-"
inline constexpr size_t kMethodSize = 5;
inline constexpr size_t kPackedSize = 7;     // 32 bits; level 1: the skip size
inline constexpr size_t kOriginalSize = 11;  // 32 bits
inline constexpr size_t kTime = 15;          // 32 bits: MS-DOS stamp (0, 1), Unix seconds (2, 3)
inline constexpr size_t kAttribute = 19;     // MS-DOS attribute (0); 0x20 in the others
inline constexpr size_t kLevel = 20;

// Levels 0 and 1: a size byte and a checksum byte, then a name of N bytes in the base part.
inline constexpr size_t kHeaderSize = 0;  // bytes from offset 2 to the end of the base part
inline constexpr size_t kChecksum = 1;    // sum of those bytes, modulo 256
inline constexpr size_t kNameLength = 21;
inline constexpr size_t kName = 22;
inline constexpr size_t kSizeFromChecksummed = 2;  // the two bytes the size byte leaves out
// After the name: the CRC-16 (2 bytes); level 1 then has an OS id and the first extended size.
inline constexpr size_t CrcAfterName(size_t nameLength) { return kName + nameLength; }
inline constexpr size_t OsIdAfterName(size_t nameLength) { return kName + nameLength + 2; }
// Level 0 and 1 base parts without the name, and level 1's without its OS id and first size.
inline constexpr size_t kLevel0FixedSize = 24;
inline constexpr size_t kLevel1FixedSize = 27;

// Level 2: a 16-bit total header size; no name in the base part.
inline constexpr size_t kTotalSize16 = 0;
inline constexpr size_t kCrc = 21;  // CRC-16 of the data, levels 2 and 3
inline constexpr size_t kOsId = 23;  // levels 2 and 3
inline constexpr size_t kLevel2FirstExtendedSize = 24;  // 16 bits
inline constexpr size_t kLevel2BaseSize = 26;

// Level 3: every size is 32 bits wide, as the word-size field at offset 0 says.
inline constexpr size_t kWordSize = 0;  // 16 bits, always 4
inline constexpr uint16_t kLevel3WordSize = 4;
inline constexpr size_t kTotalSize32 = 24;
inline constexpr size_t kLevel3FirstExtendedSize = 28;  // 32 bits
inline constexpr size_t kLevel3BaseSize = 32;

// An extended header: a type byte, its data, then the size of the next one (2 bytes, 4 at
// level 3). Its own size counts all three.
inline constexpr size_t kExtendedTypeSize = 1;

enum ExtendedType : uint8_t {
    kExtHeaderCrc = 0x00,  // CRC-16 of the whole header with these 2 data bytes set to 0
    kExtFileName = 0x01,
    kExtDirectory = 0x02,  // components separated by kDirectorySeparator
    kExtComment = 0x3F,
    kExtMsdosAttribute = 0x40,
    kExtWindowsTimes = 0x41,
    kExtLargeSizes = 0x42,  // 64-bit packed then original size
    kExtUnicodeName = 0x44,       // file name in UTF-16LE
    kExtUnicodeDirectory = 0x45,  // directory name in UTF-16LE
    kExtCodePage = 0x46,          // Windows code page of the 8-bit names, 32 bits
    kExtUnixPermissions = 0x50,
    kExtUnixOwner = 0x51,  // group id, then user id
    kExtUnixGroupName = 0x52,
    kExtUnixUserName = 0x53,
    kExtUnixTime = 0x54,
    kExtAmigaComment = 0x71,  // the file comment of Amiga and MorphOS LhA
};

inline constexpr uint8_t kDirectorySeparator = 0xFF;

// The writer's MS-DOS attribute byte in levels 1..3 ("archive" set).
inline constexpr uint8_t kGenericAttribute = 0x20;

// OS ids that change how a header or its data is read.
inline constexpr uint8_t kOsUnix = 'U';
inline constexpr uint8_t kOsWindowsNt = 'W';
inline constexpr uint8_t kOsAmiga = 'A';
inline constexpr uint8_t kOsMacintosh = 'm';
// OS-9/68k LHa: its level-2 total size is 2 short of the real one.
inline constexpr uint8_t kOsOs9_68k = 'K';
// LHARK (DOS): with it, a level-1 -lh7- member is LHARK's own variant of the method.
inline constexpr uint8_t kOsLhark = 0x20;

// Level 0 extended area of Unix writers after the CRC: OS id, minor version, Unix time (4),
// mode (2), user id (2), group id (2).
inline constexpr size_t kUnixAreaSize = 12;
inline constexpr size_t kUnixAreaTime = 2;
inline constexpr size_t kUnixAreaMode = 6;
inline constexpr size_t kUnixAreaUserId = 8;
inline constexpr size_t kUnixAreaGroupId = 10;
inline constexpr size_t kUnixAreaMinorVersion = 1;

}  // namespace archive::layout
