/*
 * Turns a decoded member header into short texts for display. MemberFacts builds the list in a
 * fixed order, using OsName and ModeText for two of the entries, and leaves out optional facts the
 * header does not hold. User and group names and the comment come from the archive, so they pass
 * through EscapeForTerminal before they are added.
 */
#include "tools/lzh/MemberFacts.h"

#include <cstdio>

#include "tools/archive/TerminalText.h"

namespace lzh {

std::string OsName(uint8_t osId) {
    switch (osId) {
        case 0: return "generic";
        case 'M': return "MS-DOS";
        case 'U': return "Unix";
        case 'w': return "Windows 95";
        case 'W': return "Windows NT";
        case 'J': return "Java";
        case 'A': return "Amiga";
        case 'm': return "Macintosh";
        case '2': return "OS/2";
        case '9': return "OS-9";
        case 'K': return "OS-9/68k";
        case 'H': return "Human68K";
        case ' ': return "LHARK";
        default: break;
    }
    char text[16];
    // Printable ids are shown as the character and others in hex: 'X' gives "OS 'X'", 1 gives "OS
    // 0x01". The space never gets here, as it has its own case.
    if (osId > 0x20 && osId < 0x7f) {
        std::snprintf(text, sizeof text, "OS '%c'", osId);
    } else {
        std::snprintf(text, sizeof text, "OS 0x%02x", osId);
    }
    return text;
}

std::string ModeText(const archive::MemberHeader& member) {
    std::string text = "-rwxrwxrwx";
    if (member.kind == archive::MemberKind::Directory) text[0] = 'd';
    if (member.kind == archive::MemberKind::Symlink) text[0] = 'l';
    // Starts from all letters set and blanks those whose bit is clear, from 0400 at text[1] down
    // to 0001 at text[9]: 0644 gives "-rw-r--r--".
    for (int bit = 0; bit < 9; ++bit) {
        if ((member.permissions & (1u << (8 - bit))) == 0) text[1 + bit] = '-';
    }
    const uint16_t mode = member.permissions;
    // These three bits share the execute positions, so they are written after the loop and read
    // the execute bit from mode, not from text. 04755 gives "-rwsr-xr-x", while 04644, with no
    // execute bit for the owner, gives "-rwSr--r--".
    if (mode & 04000) text[3] = (mode & 0100) ? 's' : 'S';
    if (mode & 02000) text[6] = (mode & 0010) ? 's' : 'S';
    if (mode & 01000) text[9] = (mode & 0001) ? 't' : 'T';
    return text;
}

std::vector<std::string> MemberFacts(const archive::MemberHeader& member) {
    std::vector<std::string> facts;
    facts.push_back("level " + std::to_string(member.level));
    facts.push_back(OsName(member.osId));
    if (member.hasPermissions) facts.push_back(ModeText(member));
    std::string owner;
    if (member.hasOwner) owner = std::to_string(member.userId) + "/" + std::to_string(member.groupId);
    // One name is enough: a group "staff" without a user name gives "/staff". With ids 0 and 0 and
    // the names root and wheel the entry becomes "owner 0/0 (root/wheel)".
    if (!member.userName.empty() || !member.groupName.empty()) {
        const std::string names = archive::EscapeForTerminal(member.userName) + "/" +
                                  archive::EscapeForTerminal(member.groupName);
        // Names that only repeat the numbers (ids without a name where the archive was made)
        // are not shown twice.
        if (owner.empty()) {
            owner = names;
        } else if (names != owner) {
            owner += " (" + names + ")";
        }
    }
    if (!owner.empty()) facts.push_back("owner " + owner);
    // The values 0 and 0x20 are not worth an entry; 0x21 would show as "MS-DOS attribute 0x21".
    if (member.msdosAttribute != 0 && member.msdosAttribute != 0x20) {
        char text[32];
        std::snprintf(text, sizeof text, "MS-DOS attribute 0x%02x", member.msdosAttribute);
        facts.push_back(text);
    }
    // The resource fork is named only when it is the sole one with content: lengths 0 and 500 give
    // "resource", 0 and 0 give "data".
    if (member.macBinary) {
        const archive::MacBinaryForks& forks = *member.macBinary;
        facts.push_back("MacBinary: data fork " + std::to_string(forks.dataLength) +
                        ", resource fork " + std::to_string(forks.resourceLength) + " bytes; " +
                        (forks.dataLength != 0 || forks.resourceLength == 0 ? "data" : "resource") +
                        " fork extracted");
    }
    if (!member.comment.empty()) {
        facts.push_back("comment \"" + archive::EscapeForTerminal(member.comment) + "\"");
    }
    if (!member.nameCharset.empty()) {
        facts.push_back("names in " + member.nameCharset + " (" + member.nameSource + ")");
    }
    return facts;
}

}  // namespace lzh
