// One member of an .lzh archive as its header describes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace archive {

enum class MemberKind { File, Directory, Symlink };

// How a member's data is handled, from its method id.
enum class MethodClass {
    Stored,       // -lh0-, and LArc's -lz4- and PMarc's -pm0-: the data as it is
    Compressed,   // -lh4- .. -lh7-: decoded by the plug-in
    Legacy,       // -lh1-, -lzs-, -lz5-, -pm1-, -pm2-, -lk7-: the archive layer's own decoders
    Directory,    // -lhd-: no data (a directory, or a Unix symbolic link)
    Unsupported,  // every other method: reported by name, never decoded
};

MethodClass ClassifyMethod(const std::string& methodId);
// The plug-in's method number for -lh4- .. -lh7- (4..7); 0 for every other id.
int32_t CompressedMethodNumber(const std::string& methodId);

// The two forks of a Macintosh file stored with a MacBinary header (see MacBinary.h).
struct MacBinaryForks {
    uint64_t dataLength = 0;
    uint64_t resourceLength = 0;
};

// The names as the header stores them, before they are read in a character set (see
// ArchiveNames.h).
struct StoredNames {
    // 8-bit bytes of the directory (0xFF separators already '/'; '\\' left as stored) and the
    // file name (level 0/1: the name field up to a NUL).
    std::string directory;
    std::string name;
    // From extended headers 0x44 and 0x45, in UTF-8; separators of the directory as '/'.
    bool hasUnicodeName = false;
    bool hasUnicodeDirectory = false;
    std::string unicodeName;
    std::string unicodeDirectory;
    uint32_t codePage = 0;  // extended header 0x46: the Windows code page of the 8-bit names
};

struct MemberHeader {
    // The 5-byte method id, e.g. "-lh5-"; "-lk7-" for LHARK's variant of -lh7-, which its
    // header calls -lh7-.
    std::string method;
    uint64_t packedSize = 0;
    uint64_t originalSize = 0;
    uint16_t crc = 0;  // CRC-16 of the original data
    uint8_t level = 0;
    uint8_t osId = 0;

    // The name, directory included, with '/' between components ("d/s/b"); for a directory
    // without the trailing '/'. As the parser leaves it, the stored bytes; once ArchiveNames
    // has read it in its character set, UTF-8. Not yet checked for absolute paths or "..".
    std::string path;
    StoredNames stored;
    // The character set path, linkTarget and comment were read in ("CP932"); empty while they
    // are the stored bytes. nameSource says what chose it, for lzh v.
    std::string nameCharset;
    std::string nameSource;
    MemberKind kind = MemberKind::File;
    std::string linkTarget;  // for a symbolic link ("path|target" in the archive)

    int64_t modificationTime = 0;  // Unix seconds
    bool hasPermissions = false;
    uint16_t permissions = 0;  // Unix mode bits (type bits included when the writer set them)
    bool hasOwner = false;
    uint16_t userId = 0;
    uint16_t groupId = 0;
    // Owner names (extended headers 0x52 and 0x53); raw bytes from the archive, empty when
    // not stored.
    std::string userName;
    std::string groupName;
    uint8_t msdosAttribute = 0;
    // The file comment: extended header 0x3F or 0x71, what Amiga LhA stores after a NUL in
    // a level-0/1 name, or PMarc's level-0 extension area. Raw bytes from the archive.
    std::string comment;
    // Set by ProbeMacBinary (MemberDecoder.h) when the data of a MacLHA member begins with a
    // MacBinary header; the header alone cannot tell.
    std::optional<MacBinaryForks> macBinary;

    uint64_t headerOffset = 0;  // first byte of the header in the archive
    uint64_t headerSize = 0;    // bytes from headerOffset to the data
    uint64_t dataOffset = 0;    // first byte of the packed data
};

}  // namespace archive
