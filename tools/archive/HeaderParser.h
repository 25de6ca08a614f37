// Parses one member header at a given offset, one routine per header level (0 to 3), with
// the quirks of real writers: OS-9/68k level-2 sizes two bytes short, Amiga comments after a
// NUL in the name, Amiga -lh0- directories.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/archive/ArchiveInput.h"
#include "tools/archive/MemberHeader.h"

namespace archive {

enum class HeaderParse { Member, End, Fault };

// Member: member holds every field. End: the end mark (or the end of the file). Fault:
// problem says what is wrong, and member.path holds the name when it was read before the
// fault was found.
HeaderParse ParseHeader(ArchiveInput& input, uint64_t offset, MemberHeader& member,
                        std::string& problem);

// Builds member.path, kind and linkTarget from a directory and a file name ('/' or '\\'
// between directory components): the parser does it with the stored bytes, ArchiveNames again
// with the names read in their character set.
void AssignPath(MemberHeader& member, const std::string& directory, const std::string& name);

// A method id has the shape "-" "l" letter-or-digit letter-or-digit "-" ("-lh5-", "-lzs-"),
// or is one of PMarc's "-pm?-" ("-pm0-", "-pm2-"; not "-pms-", which marks its self-extractor).
bool IsMethodId(const uint8_t* p);

// True when the bytes at the start of a header carry at least two of the three fixed marks of
// a method id ("-" at offset 2, "l" at 3, "-" at 6): a damaged header rather than junk.
bool LooksLikeHeaderStart(const uint8_t* bytes, size_t size);

}  // namespace archive
