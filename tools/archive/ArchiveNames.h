// Reads the names of an archive's members in their character set, which headers seldom state.
// For each member, in this order: the UTF-16 names of extended headers 0x44/0x45; the
// character set the user gave (--charset); the code page of extended header 0x46; otherwise one
// choice for the whole archive, made from every member's names before the first is shown:
//   - every name is valid UTF-8: UTF-8 (ASCII names included);
//   - else by the OS id of the first member whose name is not: Amiga ISO-8859-1; MS-DOS,
//     Windows, Human68K (X68000), LHARK (0x20) and generic writers CP932 (Shift_JIS) when every
//     such name decodes as CP932, else CP437; Macintosh CP932 the same way, else Mac Roman;
//     any other ISO-8859-1.
// No rule is certain (a CP437 name may also be valid CP932), so the choice is recorded in each
// member for lzh v to show, and --charset overrides it.
#pragma once

#include <cstdint>
#include <string>

#include "tools/archive/MemberHeader.h"

namespace archive {

class ArchiveNames {
public:
    // forced: the character set the user gave; empty for none.
    explicit ArchiveNames(std::string forced = {}) : forced(std::move(forced)) {}

    // The first pass: each member's header, in archive order, before Decide.
    void Survey(const MemberHeader& member);
    // Makes the archive's choice from what Survey saw.
    void Decide();
    // Rewrites member's path, link target and comment in UTF-8 and records the character set.
    void Read(MemberHeader& member) const;

    // The archive's own choice, for members that state none ("CP932").
    const std::string& ArchiveCharset() const { return chosen; }

private:
    std::string forced;
    std::string chosen = "UTF-8";
    std::string reason = "every name is UTF-8";
    bool sawOther = false;  // a name that is not valid UTF-8
    uint8_t firstOsId = 0;  // the OS id of the first such member
    bool allCp932 = true;   // every such name decodes as CP932
};

}  // namespace archive
