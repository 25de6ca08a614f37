// header round trip: a member as the archive writer describes it (kind, directory components,
// name, link target, method, sizes, CRC-16, time, permissions, the system it comes from, owner,
// MS-DOS attributes) encoded at header level 0, 1 or 2 and read back by the archive reader.
//
// Invariants: what the encoder refuses it refuses with a message and without output; what it
// writes reads back as exactly one member, followed by the end mark, with the same name, kind,
// link target, method, sizes and CRC-16, the time (to the two seconds of an MS-DOS stamp in a
// generic or Windows level-0 header), the permission bits and owner wherever the Unix fields
// are written, and the attributes of Windows members; the header's length does not depend on
// the sizes, time or CRC-16.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "tools/archive/ArchiveReader.h"
#include "tools/archive/DosTime.h"
#include "tools/archive/HeaderEncoder.h"
#include "tools/archive/NameComponents.h"

namespace {

constexpr const char* kTarget = "header round trip";
constexpr uint32_t kMaxDataSize = 4096;

// A name component as a file system gives it to the writer: not empty, no '/' and no NUL,
// not "." or "..".
std::string Component(fuzz::InputBytes& input, size_t maxLength) {
    std::string text = input.Text(maxLength);
    for (char& c : text) {
        if (c == '/' || c == '\0') c = '_';
    }
    if (text.empty() || text == "." || text == "..") text += "x";
    return text;
}

// A link target with every run of '/' made one: the writer stores a target with '/' in it
// split into directory components, which drops empty ones; the path means the same.
std::string OneSlashPerRun(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != '/' || out.empty() || out.back() != '/') out += c;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputBytes input(data, size);
    archive::NewMember member;
    const uint8_t choices = input.Byte();
    member.kind = static_cast<archive::NewMemberKind>(choices % 3);
    const auto level = static_cast<archive::HeaderLevel>((choices >> 2) % 3);
    const bool wideNames = (choices & 0x40) != 0;
    // The methods the writer labels files with, and two ids it must refuse.
    static const char* const kMethods[] = {"-lh0-", "-lh5-", "-lh6-", "-lh7-", "-lh5", "-lzs-x"};
    member.method = member.kind == archive::NewMemberKind::File ? kMethods[input.Byte() % 6] : "-lhd-";

    member.directory.resize(input.Byte() % 5);
    for (std::string& component : member.directory) component = Component(input, wideNames ? 255 : 12);
    if (member.kind == archive::NewMemberKind::Directory) {
        if (member.directory.empty()) member.directory.push_back(Component(input, 12));
    } else {
        member.name = Component(input, wideNames ? 255 : 16);
    }
    if (member.kind == archive::NewMemberKind::Link) {
        member.linkTarget = input.Text(wideNames ? 255 : 24);
        for (char& c : member.linkTarget) {
            if (c == '\0') c = '_';
        }
        if (member.linkTarget.empty()) member.linkTarget = "t";
    }
    member.packedSize = input.U32() % (kMaxDataSize + 1);
    member.originalSize = input.Flag() ? input.U64() : input.U32();
    if (member.kind != archive::NewMemberKind::File) member.packedSize = member.originalSize = 0;
    // As the writer sets it from the file's size before the data: the 64-bit sizes of a level-2
    // header are there, or not, whatever the sizes come out as.
    member.largeSizes = member.originalSize > archive::kLargestMemberSize;
    member.crc = static_cast<uint16_t>(input.U16());
    member.modificationTime = static_cast<int64_t>(input.U64() % 0x1'0000'0000ull);
    member.permissions = static_cast<uint16_t>(input.U16() & 07777u);
    member.system = static_cast<archive::NewMemberSystem>(input.Byte() % 3);
    member.hasOwner = input.Flag();
    member.userId = input.Flag() ? input.U32() : input.U16();
    member.groupId = input.Flag() ? input.U32() : input.U16();
    member.userName = input.Text(wideNames ? 255 : 12);
    member.groupName = input.Text(wideNames ? 255 : 12);
    member.msdosAttribute = input.Byte();
    constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
    member.windowsTimes.lastWrite =
        static_cast<uint64_t>(member.modificationTime + kSecondsFrom1601To1970) * 10'000'000u;

    std::vector<uint8_t> header = {0xAA};  // the encoder appends; this byte must stay alone
    std::string error;
    if (!archive::EncodeHeader(member, level, header, error)) {
        FUZZ_CHECK(kTarget, !error.empty(), "the encoder refused without a message");
        FUZZ_CHECK(kTarget, header.size() == 1, "the encoder refused but wrote bytes");
        return 0;
    }
    FUZZ_CHECK(kTarget, error.empty(), "the encoder wrote a header and a message");
    header.erase(header.begin());

    // The header's length must not depend on what is filled in after the data is written.
    archive::NewMember other = member;
    other.packedSize = member.packedSize ^ 0x5A5A;
    other.packedSize %= kMaxDataSize + 1;
    other.originalSize = member.originalSize ^ 0x12345;
    other.originalSize &= 0xFFFFFFFFu;
    other.crc = static_cast<uint16_t>(~member.crc);
    other.modificationTime = member.modificationTime ^ 0x3C3C3C;
    if (other.kind != archive::NewMemberKind::File) other.packedSize = other.originalSize = 0;
    std::vector<uint8_t> otherHeader;
    std::string otherError;
    FUZZ_CHECK(kTarget, archive::EncodeHeader(other, level, otherHeader, otherError) &&
                            otherHeader.size() == header.size(),
               "the header length depends on the sizes, time or CRC-16");

    std::vector<uint8_t> file = header;
    file.resize(file.size() + member.packedSize, 0x55);
    file.push_back(0);  // end mark
    archive::MemoryInput bytes(file);
    archive::ArchiveReader reader(bytes, "written.lzh");
    archive::MemberHeader read;
    std::string problem;
    FUZZ_CHECK(kTarget, reader.Next(read, problem) == archive::ArchiveReader::Step::Member,
               "the written header does not read back: " + problem);
    archive::MemberHeader after;
    FUZZ_CHECK(kTarget, reader.Next(after, problem) == archive::ArchiveReader::Step::End,
               "the written header does not end where its data ends");

    std::vector<std::string> components = member.directory;
    if (member.kind != archive::NewMemberKind::Directory) components.push_back(member.name);
    const std::string path = archive::JoinPath(components);
    FUZZ_CHECK(kTarget, read.path == path, "the name came back as '" + read.path + "' instead of '" + path + "'");
    const archive::MemberKind kind = member.kind == archive::NewMemberKind::File        ? archive::MemberKind::File
                                     : member.kind == archive::NewMemberKind::Directory ? archive::MemberKind::Directory
                                                                                        : archive::MemberKind::Symlink;
    FUZZ_CHECK(kTarget, read.kind == kind,
               "'" + path + "' (level " + std::to_string(read.level) + ") came back as another kind");
    const std::string target =
        level == archive::HeaderLevel::Level0 ? member.linkTarget : OneSlashPerRun(member.linkTarget);
    FUZZ_CHECK(kTarget, read.linkTarget == target,
               "the link target '" + member.linkTarget + "' came back as '" + read.linkTarget + "'");
    FUZZ_CHECK(kTarget, read.method == member.method, "the method changed");
    FUZZ_CHECK(kTarget, read.packedSize == member.packedSize && read.originalSize == member.originalSize,
               "the sizes changed");
    FUZZ_CHECK(kTarget, read.crc == member.crc, "the CRC-16 changed");
    FUZZ_CHECK(kTarget, read.level == static_cast<uint8_t>(level), "the header level changed");
    const bool windows = member.system == archive::NewMemberSystem::Windows;
    const bool unixFields = !windows && (member.system == archive::NewMemberSystem::Unix ||
                                         level != archive::HeaderLevel::Level0);
    if (level == archive::HeaderLevel::Level0 && !unixFields) {
        FUZZ_CHECK(kTarget, archive::UnixToDosTime(read.modificationTime) == archive::UnixToDosTime(member.modificationTime),
                   "the time stamp changed");
        FUZZ_CHECK(kTarget, !read.hasPermissions, "a header without Unix fields came back with a mode");
    } else {
        FUZZ_CHECK(kTarget, read.modificationTime == member.modificationTime, "the time stamp changed");
    }
    if (windows) {
        FUZZ_CHECK(kTarget, read.msdosAttribute == (member.msdosAttribute & 0x37),
                   "the MS-DOS attributes changed");
        FUZZ_CHECK(kTarget, !read.hasPermissions && !read.hasOwner, "a Windows member came back with Unix fields");
        if (level != archive::HeaderLevel::Level0) FUZZ_CHECK(kTarget, read.osId == 'W', "the OS id is not Windows");
    }
    if (unixFields) {
        uint16_t permissions = member.permissions;
        const bool userFits = member.userId <= 0xFFFF;
        const bool groupFits = member.groupId <= 0xFFFF;
        if (level == archive::HeaderLevel::Level0 && member.hasOwner) {
            // The area holds 16-bit ids; a set-id bit is not stored with an id it cannot hold.
            if (!userFits) permissions &= static_cast<uint16_t>(~04000u);
            if (!groupFits) permissions &= static_cast<uint16_t>(~02000u);
            FUZZ_CHECK(kTarget, read.hasOwner && read.userId == (userFits ? member.userId : archive::kNoOwnerId) &&
                                    read.groupId == (groupFits ? member.groupId : archive::kNoOwnerId),
                       "the owner ids of the Unix area changed");
        }
        FUZZ_CHECK(kTarget, read.hasPermissions && (read.permissions & 07777u) == permissions,
                   "the permission bits changed");
        if (level != archive::HeaderLevel::Level0) {
            FUZZ_CHECK(kTarget, read.hasOwner == (member.hasOwner && userFits && groupFits),
                       "the owner ids were stored when they should not be, or lost");
            if (read.hasOwner) {
                FUZZ_CHECK(kTarget, read.userId == member.userId && read.groupId == member.groupId,
                           "the owner ids changed");
            }
            const std::string user = member.userName.empty() ? std::to_string(member.userId) : member.userName;
            const std::string group = member.groupName.empty() ? std::to_string(member.groupId) : member.groupName;
            FUZZ_CHECK(kTarget, !member.hasOwner || (read.userName == user && read.groupName == group),
                       "the owner names changed");
        }
    }
    return 0;
}
