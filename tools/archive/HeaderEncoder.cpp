#include "tools/archive/HeaderEncoder.h"

#include "tools/archive/Crc16.h"
#include "tools/archive/DosTime.h"
#include "tools/archive/HeaderLayout.h"
#include "tools/archive/LittleEndian.h"
#include "tools/archive/NameCharset.h"

namespace archive {

namespace {

using namespace layout;

// The largest header size byte of levels 0 and 1.
constexpr size_t kMaxHeaderSizeByte = 255;

// Unix time as the unsigned 32-bit field of the headers.
uint32_t UnixTimeField(int64_t seconds) {
    if (seconds < 0) return 0;
    if (seconds > 0xFFFFFFFF) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(seconds);
}

// One extended header before it is chained: type and data; the chain adds the size field.
struct Extension {
    uint8_t type;
    std::vector<uint8_t> data;
    size_t Size() const { return 1 + data.size() + 2; }
};

// The name as the base header of a level-0 or level-1 member, or extension 0x01, carries it:
// links as "name|target" (unless SplitLink already moved the target into the name).
std::string StoredName(const NewMember& member) {
    if (member.kind == NewMemberKind::Link && !member.linkTarget.empty()) {
        return member.name + "|" + member.linkTarget;
    }
    return member.name;
}

// Readers join the directory and the name of a link member and split the result at '|', so a
// target with '/' in it is stored as the whole "dir/name|tar/get" split at its last '/':
// directory "dir", "name|tar", name "get". (Put into the name, the '/' would be read as part
// of a file name.)
NewMember SplitLink(const NewMember& member) {
    std::string full;
    for (const std::string& component : member.directory) full += component + "/";
    full += member.name + "|" + member.linkTarget;
    NewMember split = member;
    split.directory.clear();
    split.linkTarget.clear();
    size_t start = 0;
    for (size_t slash = full.find('/'); slash != std::string::npos; slash = full.find('/', start)) {
        if (slash > start) split.directory.push_back(full.substr(start, slash - start));
        start = slash + 1;
    }
    split.name = full.substr(start);
    return split;
}

// Level 0 has no directory field: the whole path goes into the name, with the MS-DOS
// separator; a directory member ends with one.
std::string LevelZeroPath(const NewMember& member) {
    std::string path;
    for (const std::string& component : member.directory) {
        path += component;
        path += '\\';
    }
    if (member.kind != NewMemberKind::Directory) path += StoredName(member);
    return path;
}

std::vector<uint8_t> DirectoryField(const NewMember& member) {
    std::vector<uint8_t> field;
    for (const std::string& component : member.directory) {
        field.insert(field.end(), component.begin(), component.end());
        field.push_back(kDirectorySeparator);
    }
    return field;
}

// The file type goes with the permission bits, as in st_mode: readers tell a link from a
// directory (both -lhd-) by it.
uint16_t ModeField(const NewMember& member) {
    uint32_t type = 0100000;
    if (member.kind == NewMemberKind::Directory) type = 0040000;
    if (member.kind == NewMemberKind::Link) type = 0120000;
    return static_cast<uint16_t>(type | (member.permissions & 07777u));
}

bool IdsFit(const NewMember& member) {
    return member.userId <= 0xFFFF && member.groupId <= 0xFFFF;
}

// The MS-DOS attributes of a Windows member; the volume-label bit is never written.
uint8_t DosAttributes(const NewMember& member) { return static_cast<uint8_t>(member.msdosAttribute & 0x37); }

// The attribute byte of the base header: a level-0 Windows member's attributes, else 0x20 (a
// level 1 or 2 header with anything else there is not taken for one by bsdtar; their
// attributes go into extended header 0x40).
uint8_t AttributeField(const NewMember& member, uint8_t level) {
    return level == 0 && member.system == NewMemberSystem::Windows ? DosAttributes(member)
                                                                   : kGenericAttribute;
}

uint8_t OsIdOf(const NewMember& member) {
    return member.system == NewMemberSystem::Windows ? kOsWindowsNt : kOsUnix;
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The headers that say which character set the names are in: the code page (0x46) of names
// given in another character set, else on Windows the names again in UTF-16 (0x44, 0x45).
void AppendNameCharset(std::vector<Extension>& extensions, const NewMember& member) {
    if (member.codePage != 0) {
        std::vector<uint8_t> codePage;
        Put32(codePage, member.codePage);
        extensions.push_back({kExtCodePage, codePage});
        return;
    }
#ifdef _WIN32
    // Windows LHA tools take the names from the UTF-16 headers; names given in another
    // character set (--charset) are left without them. The directory separates its components
    // as the 8-bit one does, by the unit 0xFFFF in the place of the byte 0xFF (bsdtar refuses
    // '\\' there). No code-page header goes with them: bsdtar then decodes the UTF-16 names in
    // that code page and cuts them at their first zero byte ("a.txt" lists as "a").
    bool valid = IsValidUtf8(StoredName(member));
    std::string wideDirectory;
    for (const std::string& component : member.directory) {
        valid = valid && IsValidUtf8(component);
        wideDirectory += Utf8ToUtf16Le(component) + "\xFF\xFF";
    }
    const std::string name = StoredName(member);
    if (valid) {
        const std::string wideName = Utf8ToUtf16Le(name);
        if (!name.empty()) {
            extensions.push_back({kExtUnicodeName, {wideName.begin(), wideName.end()}});
        }
        if (!wideDirectory.empty()) {
            extensions.push_back({kExtUnicodeDirectory, {wideDirectory.begin(), wideDirectory.end()}});
        }
    }
#endif
}

std::vector<Extension> CommonExtensions(const NewMember& member) {
    std::vector<Extension> extensions;
    if (!member.directory.empty()) extensions.push_back({kExtDirectory, DirectoryField(member)});
    if (member.system == NewMemberSystem::Windows) {
        extensions.push_back({kExtMsdosAttribute, {DosAttributes(member), 0}});
        std::vector<uint8_t> times;
        for (uint64_t time : {member.windowsTimes.creation, member.windowsTimes.lastWrite,
                              member.windowsTimes.lastAccess}) {
            Put32(times, time & 0xFFFFFFFFu);
            Put32(times, time >> 32);
        }
        extensions.push_back({kExtWindowsTimes, std::move(times)});
        AppendNameCharset(extensions, member);
        return extensions;
    }
    std::vector<uint8_t> mode;
    Put16(mode, ModeField(member));
    extensions.push_back({kExtUnixPermissions, mode});
    if (member.hasOwner) {
        if (IdsFit(member)) {
            std::vector<uint8_t> ids;
            Put16(ids, member.groupId);
            Put16(ids, member.userId);
            extensions.push_back({kExtUnixOwner, std::move(ids)});
        }
        // An id without a name here is stored with its number as the name: bsdtar gives a
        // member without names (or with empty ones) the names of the member before it, and
        // would give the file that owner. Readers find no user called "1234" and take the id.
        auto nameOf = [](const std::string& name, uint32_t id) {
            return Bytes(name.empty() ? std::to_string(id) : name);
        };
        extensions.push_back({kExtUnixGroupName, nameOf(member.groupName, member.groupId)});
        extensions.push_back({kExtUnixUserName, nameOf(member.userName, member.userId)});
    }
    AppendNameCharset(extensions, member);
    return extensions;
}

// The level-0 Unix extended area after the CRC: OS id, minor version, Unix time, mode, ids.
std::vector<uint8_t> UnixArea(const NewMember& member) {
    std::vector<uint8_t> area{kOsUnix, 0};
    Put32(area, UnixTimeField(member.modificationTime));
    uint16_t mode = ModeField(member);
    uint16_t userId = 0;
    uint16_t groupId = 0;
    if (member.hasOwner) {
        // An id the field cannot hold is stored as no one's, and the set-id bit that would
        // hand its rights to that id is not stored.
        userId = member.userId <= 0xFFFF ? static_cast<uint16_t>(member.userId) : kNoOwnerId;
        groupId = member.groupId <= 0xFFFF ? static_cast<uint16_t>(member.groupId) : kNoOwnerId;
        if (member.userId > 0xFFFF) mode &= static_cast<uint16_t>(~04000u);
        if (member.groupId > 0xFFFF) mode &= static_cast<uint16_t>(~02000u);
    }
    Put16(area, mode);
    Put16(area, userId);
    Put16(area, groupId);
    return area;
}

// Appends the extensions, each followed by the size of the next one (0 after the last).
void AppendChain(std::vector<uint8_t>& out, const std::vector<Extension>& extensions) {
    for (size_t i = 0; i < extensions.size(); ++i) {
        out.push_back(extensions[i].type);
        out.insert(out.end(), extensions[i].data.begin(), extensions[i].data.end());
        Put16(out, i + 1 < extensions.size() ? extensions[i + 1].Size() : 0);
    }
}

// Method, packed size, original size, time stamp, attribute and level: kMethod to kLevel.
void AppendFixedFields(std::vector<uint8_t>& out, const NewMember& member, uint64_t sizeField,
                       uint32_t timeField, uint8_t level) {
    out.insert(out.end(), member.method.begin(), member.method.end());
    Put32(out, sizeField);
    Put32(out, member.originalSize);
    Put32(out, timeField);
    out.push_back(AttributeField(member, level));
    out.push_back(level);
}

// Fills in the size byte and the checksum of a level-0 or level-1 base part.
void SealDosBase(std::vector<uint8_t>& header) {
    header[kHeaderSize] = static_cast<uint8_t>(header.size() - kSizeFromChecksummed);
    uint8_t sum = 0;
    for (size_t i = kSizeFromChecksummed; i < header.size(); ++i) {
        sum = static_cast<uint8_t>(sum + header[i]);
    }
    header[kChecksum] = sum;
}

bool EncodeLevel0(const NewMember& member, std::vector<uint8_t>& out, std::string& error) {
    // Only Unix members have the extended area after the CRC.
    const std::vector<uint8_t> area =
        member.system == NewMemberSystem::Unix ? UnixArea(member) : std::vector<uint8_t>();
    if (member.kind == NewMemberKind::Link && area.empty()) {
        // Without the Unix mode a reader takes "name|target" for a directory.
        error = "a symbolic link needs the Unix fields (header level 1 or 2, or level 0 without g)";
        return false;
    }
    const std::string path = LevelZeroPath(member);
    // The header size byte counts the fixed fields, the name and the area from
    // kSizeFromChecksummed on.
    if (path.size() + area.size() > kMaxHeaderSizeByte + kSizeFromChecksummed - kLevel0FixedSize) {
        error = "name too long for a level-0 header";
        return false;
    }
    std::vector<uint8_t> header{0, 0};
    AppendFixedFields(header, member, member.packedSize, UnixToDosTime(member.modificationTime), 0);
    header.push_back(static_cast<uint8_t>(path.size()));
    header.insert(header.end(), path.begin(), path.end());
    Put16(header, member.crc);
    header.insert(header.end(), area.begin(), area.end());
    SealDosBase(header);
    out.insert(out.end(), header.begin(), header.end());
    return true;
}

bool EncodeLevel1(const NewMember& member, std::vector<uint8_t>& out, std::string& error) {
    const std::string name = StoredName(member);
    // Base part: fixed fields, name, CRC, OS id, first extension size.
    if (name.size() > kMaxHeaderSizeByte + kSizeFromChecksummed - kLevel1FixedSize) {
        error = "name too long for a level-1 header";
        return false;
    }
    std::vector<Extension> extensions = CommonExtensions(member);
    if (member.system != NewMemberSystem::Windows) {
        // The base header has only the MS-DOS time, in local time and to two seconds.
        std::vector<uint8_t> time;
        Put32(time, UnixTimeField(member.modificationTime));
        extensions.push_back({kExtUnixTime, time});
    }
    uint64_t extensionBytes = 0;
    for (const Extension& e : extensions) {
        if (e.Size() > 0xFFFF) {
            error = "directory name too long";
            return false;
        }
        extensionBytes += e.Size();
    }
    const uint64_t skipSize = member.packedSize + extensionBytes;
    if (skipSize > kLargestMemberSize) {
        error = "member too large for a level-1 header (4 GiB or more)";
        return false;
    }
    std::vector<uint8_t> header{0, 0};
    AppendFixedFields(header, member, skipSize, UnixToDosTime(member.modificationTime), 1);
    header.push_back(static_cast<uint8_t>(name.size()));
    header.insert(header.end(), name.begin(), name.end());
    Put16(header, member.crc);
    header.push_back(OsIdOf(member));
    Put16(header, extensions.empty() ? 0 : extensions.front().Size());
    SealDosBase(header);
    AppendChain(header, extensions);
    out.insert(out.end(), header.begin(), header.end());
    return true;
}

bool EncodeLevel2(const NewMember& member, std::vector<uint8_t>& out, std::string& error) {
    std::vector<Extension> extensions;
    extensions.push_back({kExtHeaderCrc, {0, 0}});
    if (member.kind != NewMemberKind::Directory) {
        const std::string name = StoredName(member);
        extensions.push_back({kExtFileName, std::vector<uint8_t>(name.begin(), name.end())});
    }
    for (Extension& e : CommonExtensions(member)) extensions.push_back(std::move(e));
    if (member.largeSizes || member.packedSize > kLargestMemberSize ||
        member.originalSize > kLargestMemberSize) {
        std::vector<uint8_t> sizes;
        Put64(sizes, member.packedSize);
        Put64(sizes, member.originalSize);
        extensions.push_back({kExtLargeSizes, sizes});
    }

    size_t total = kLevel2BaseSize;
    for (const Extension& e : extensions) total += e.Size();
    // A total whose low byte is 0 would start the header with a 0 byte, which reads as the
    // end of the archive: one padding byte in the CRC extension avoids it.
    if ((total & 0xFF) == 0) {
        extensions.front().data.push_back(0);
        ++total;
    }
    if (total > 0xFFFF) {
        error = "name too long for a level-2 header";
        return false;
    }

    std::vector<uint8_t> header;
    Put16(header, total);
    AppendFixedFields(header, member, member.packedSize,
                      UnixTimeField(member.modificationTime), 2);
    Put16(header, member.crc);
    header.push_back(OsIdOf(member));
    Put16(header, extensions.front().Size());
    const size_t crcOffset = header.size() + kExtendedTypeSize;  // data of the first extension
    AppendChain(header, extensions);
    Set16(header, crcOffset, Crc16::Of(header.data(), header.size()));
    out.insert(out.end(), header.begin(), header.end());
    return true;
}

}  // namespace

bool EncodeHeader(const NewMember& member, HeaderLevel level, std::vector<uint8_t>& out,
                  std::string& error) {
    if (member.method.size() != kMethodSize) {
        error = "method id must have 5 characters";
        return false;
    }
    if (level != HeaderLevel::Level2 &&
        (member.originalSize > kLargestMemberSize || member.packedSize > kLargestMemberSize)) {
        error = "member too large for header level " + std::to_string(static_cast<int>(level)) +
                " (4 GiB or more; level 2 stores it)";
        return false;
    }
    // Readers split the name of a -lhd- member at its first '|' into link name and target; a
    // directory is told from a link only by the Unix mode, which level 0 has only in the Unix
    // area, and Windows members have not at all.
    const bool withoutMode = member.system == NewMemberSystem::Windows ||
                             (member.system == NewMemberSystem::Generic && level == HeaderLevel::Level0);
    const bool splitAtBar = member.kind == NewMemberKind::Link ||
                            (member.kind == NewMemberKind::Directory && withoutMode);
    bool nameHasBar = member.name.find('|') != std::string::npos;
    for (const std::string& component : member.directory) {
        nameHasBar = nameHasBar || component.find('|') != std::string::npos;
    }
    if (splitAtBar && nameHasBar) {
        error = member.kind == NewMemberKind::Link
                    ? "a link whose name has '|' in it cannot be stored"
                    : "a directory whose name has '|' in it cannot be stored without the Unix fields";
        return false;
    }
    const NewMember stored =
        member.kind == NewMemberKind::Link && level != HeaderLevel::Level0 ? SplitLink(member)
                                                                           : member;
    // A separator byte inside a component would split it in two when read back: readers take
    // '\\' for the MS-DOS separator at every level, and 0xFF separates the directory field.
    auto anyComponentHas = [&stored](char separator) {
        bool found = stored.name.find(separator) != std::string::npos;
        for (const std::string& component : stored.directory) {
            found = found || component.find(separator) != std::string::npos;
        }
        return found;
    };
    // At level 0 a link's target stays in the name field, where '\\' reads as '/' too.
    if (level == HeaderLevel::Level0 && stored.kind == NewMemberKind::Link &&
        stored.linkTarget.find('\\') != std::string::npos) {
        error = "a link whose target has '\\' in it cannot be stored in a level-0 header";
        return false;
    }
    if (anyComponentHas('\\')) {
        error = level == HeaderLevel::Level0
                    ? "a name with '\\' in it cannot be stored in a level-0 header"
                    : "a name with '\\' in it cannot be stored (readers take it for a directory separator)";
        return false;
    }
    if (level != HeaderLevel::Level0 && anyComponentHas('\xff')) {
        error = "a name with the byte 0xFF in it cannot be stored";
        return false;
    }
    switch (level) {
    case HeaderLevel::Level0: return EncodeLevel0(stored, out, error);
    case HeaderLevel::Level1: return EncodeLevel1(stored, out, error);
    case HeaderLevel::Level2: return EncodeLevel2(stored, out, error);
    }
    error = "unknown header level";
    return false;
}

}  // namespace archive
