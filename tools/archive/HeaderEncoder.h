// Encodes the header of a member the archive writer adds, at header level 0, 1 or 2.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace archive {

enum class HeaderLevel : uint8_t { Level0 = 0, Level1 = 1, Level2 = 2 };

enum class NewMemberKind : uint8_t { File, Directory, Link };

// What the header says about the system the member comes from.
enum class NewMemberSystem : uint8_t {
    Unix,     // OS id 'U': mode, owner and Unix time (level 0: in the Unix extended area)
    Windows,  // OS id 'W': MS-DOS attributes and the Windows time stamps
    Generic,  // level 0 with nothing after the CRC, as MS-DOS writers make it (levels 1, 2: Unix)
};

// The three Windows time stamps, as FILETIMEs (100 ns since 1601).
struct WindowsTimes {
    uint64_t creation = 0;
    uint64_t lastWrite = 0;
    uint64_t lastAccess = 0;
};

// Everything a header says about a member, as the writer knows it.
struct NewMember {
    NewMemberKind kind = NewMemberKind::File;
    // Directory components of the stored name, outermost first. For a directory member these
    // are the directory itself and name is empty.
    std::vector<std::string> directory;
    std::string name;        // file or link name without its directory
    std::string linkTarget;  // for a link member
    std::string method = "-lh0-";
    uint64_t packedSize = 0;
    uint64_t originalSize = 0;
    uint16_t crc = 0;              // CRC-16 of the original data
    int64_t modificationTime = 0;  // Unix seconds
    uint16_t permissions = 0644;   // Unix permission bits (07777); the type bits are added

    NewMemberSystem system = NewMemberSystem::Unix;
    // Unix: the owner. The ids are stored only when both fit 16 bits (at level 0, where the
    // area always holds them, an id that does not is stored as kNoOwnerId and the set-id bit
    // that goes with it is dropped); levels 1 and 2 store the names, an id's number where it
    // has no name.
    bool hasOwner = false;
    uint32_t userId = 0;
    uint32_t groupId = 0;
    std::string userName;
    std::string groupName;
    // Windows: the MS-DOS attribute byte (read-only 0x01, hidden 0x02, system 0x04, archive
    // 0x20) and the time stamps.
    uint8_t msdosAttribute = 0x20;
    WindowsTimes windowsTimes;
    // Level 2: the sizes also in extended header 0x42 (64 bits each), as they must be from
    // 4 GiB on. Set it before the data is packed when the file is that large, so that the
    // header keeps its length whatever the sizes come out as.
    bool largeSizes = false;
    // Levels 1 and 2: the Windows code page the names are in, written as extended header 0x46;
    // 0 for none (names in UTF-8 as given).
    uint32_t codePage = 0;
};

// The id a level-0 Unix area stores for an owner beyond 16 bits.
inline constexpr uint16_t kNoOwnerId = 0xFFFF;

// Levels 0 and 1 store the original and packed (or skip) sizes in 32 bits; level 2 stores
// larger sizes in extended header 0x42 (the 32-bit fields then hold the low 32 bits, as
// MorphOS LhA leaves them).
inline constexpr uint64_t kLargestMemberSize = 0xFFFFFFFFu;

// Whether a member of originalSize bytes can be stored at this level.
inline bool FitsLevel(uint64_t originalSize, HeaderLevel level) {
    return level == HeaderLevel::Level2 || originalSize <= kLargestMemberSize;
}

// Appends the header of member at the given level to out. The header's length depends only on
// the member's kind and names, never on its sizes, time or CRC, so a writer may write a header
// before the data and overwrite it with the final values afterwards. Returns false with a
// message when the member cannot be written at this level (a name too long for the size
// fields, a size of 4 GiB or more at level 0 or 1); out is then unchanged. At level 2 the
// length does depend on whether extended header 0x42 is written: sizes of 4 GiB or more, or
// largeSizes, add it.
bool EncodeHeader(const NewMember& member, HeaderLevel level, std::vector<uint8_t>& out,
                  std::string& error);

}  // namespace archive
