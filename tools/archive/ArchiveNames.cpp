/*
 * Chooses the character set in which an archive's 8-bit names become UTF-8. Survey gathers
 * evidence from the headers, Decide turns it into one choice, and Read applies that choice to a
 * member unless the member or the user names a better source. Survey and Decide must be done
 * before the first Read, since until then the choice is still the default, UTF-8. Comments are
 * decoded in the same set but have no say in choosing it.
 */
#include "tools/archive/ArchiveNames.h"

#include "tools/archive/HeaderLayout.h"
#include "tools/archive/HeaderParser.h"
#include "tools/archive/NameCharset.h"

namespace archive {

namespace {

constexpr const char kCp932[] = "CP932";
constexpr const char kCp437[] = "CP437";
constexpr const char kLatin1[] = "ISO-8859-1";
constexpr const char kMacRoman[] = "MACINTOSH";

// The 8-bit names that need a character set: the member's own (not those 0x44/0x45 replace).
bool EightBitNamesAre(const MemberHeader& member, bool (*test)(const std::string&)) {
    if (!member.stored.hasUnicodeName && !test(member.stored.name)) return false;
    if (!member.stored.hasUnicodeDirectory && !test(member.stored.directory)) return false;
    return true;
}

bool DecodesAsCp932(const std::string& text) {
    std::string ignored;
    return DecodeToUtf8(kCp932, text, ignored);
}

bool IsDosLike(uint8_t osId) {
    switch (osId) {
        case 0:     // generic (and every level-0 header without an OS id)
        case 'M':   // MS-DOS
        case 'w':   // Windows 95
        case 'W':   // Windows NT
        case 'H':   // Human68K (X68000)
        case ' ':   // LHARK, an MS-DOS archiver
            return true;
        default:
            return false;
    }
}

// The success flag is dropped, so reading goes on with whatever text DecodeToUtf8 leaves in out.
std::string Decoded(const std::string& charset, const std::string& text) {
    std::string out;
    DecodeToUtf8(charset, text, out);
    return out;
}

}  // namespace

void ArchiveNames::Survey(const MemberHeader& member) {
    if (member.stored.hasUnicodeName && member.stored.hasUnicodeDirectory) return;
    // Such a member does not use the archive's choice, so its names must not sway it.
    if (!forced.empty() || !CodePageCharset(member.stored.codePage).empty()) return;
    if (EightBitNamesAre(member, IsValidUtf8)) return;
    if (!sawOther) firstOsId = member.osId;
    sawOther = true;
    // One member that fails settles this for the whole archive, and later members skip the test.
    if (allCp932 && !EightBitNamesAre(member, DecodesAsCp932)) allCp932 = false;
}

void ArchiveNames::Decide() {
    if (!sawOther) return;
    const uint8_t os = firstOsId;
    if (os == layout::kOsAmiga) {
        chosen = kLatin1;
        reason = "Amiga archive";
    } else if (IsDosLike(os) || os == layout::kOsMacintosh) {
        const bool mac = os == layout::kOsMacintosh;
        // Ten MS-DOS members whose names all decode as CP932 give CP932; an eleventh that does not
        // gives CP437 for all of them.
        chosen = allCp932 ? kCp932 : mac ? kMacRoman : kCp437;
        reason = std::string(mac ? "Macintosh" : "MS-DOS or Windows") + " archive" +
                 (allCp932 ? ", names valid Shift_JIS" : ", names not Shift_JIS");
    } else {
        chosen = kLatin1;
        reason = "names not UTF-8";
    }
}

// Names are decoded from member.stored, but the comment is replaced in place: a second call on the
// same member would decode its own UTF-8 result again.
void ArchiveNames::Read(MemberHeader& member) const {
    std::string charset = chosen;
    std::string source = "guessed: " + reason;
    const std::string codePage = CodePageCharset(member.stored.codePage);
    if (!forced.empty()) {
        charset = forced;
        source = "as given";
    } else if (!codePage.empty()) {
        charset = codePage;
        source = "code page " + std::to_string(member.stored.codePage) + " in the header";
    }
    const std::string directory = member.stored.hasUnicodeDirectory
                                      ? member.stored.unicodeDirectory
                                      : Decoded(charset, member.stored.directory);
    const std::string name = member.stored.hasUnicodeName ? member.stored.unicodeName
                                                          : Decoded(charset, member.stored.name);
    // The set recorded is that of the name alone: a Unicode name beside an 8-bit directory still
    // shows UTF-16.
    if (member.stored.hasUnicodeName) {
        member.nameCharset = "UTF-16";
        member.nameSource = "Unicode name in the header";
    } else {
        member.nameCharset = charset;
        member.nameSource = source;
    }
    AssignPath(member, directory, name);
    member.comment = Decoded(charset, member.comment);
}

}  // namespace archive
