// What `lzh v` shows of a member besides the columns of `lzh l`: the facts its header records
// (header level, the writer's OS, Unix permissions and owner where stored, the MS-DOS
// attribute, the file comment), and the MacBinary forks of a MacLHA member once probed. One
// fact per entry, each short and self-describing ("level 2", "Unix",
// "-rw-r--r--", "owner 1000/1000"); a new kind of header field is one more entry.
#pragma once

#include <string>
#include <vector>

#include "tools/archive/MemberHeader.h"

namespace lzh {

// The name of an OS id byte: "Unix" for 'U'; unknown ids as "OS 'x'" or "OS 0x..".
std::string OsName(uint8_t osId);
// "-rwxr-xr-x"-style text of Unix mode bits, with the kind letter from the member.
std::string ModeText(const archive::MemberHeader& member);

std::vector<std::string> MemberFacts(const archive::MemberHeader& member);

}  // namespace lzh
