// How members are shown: names escaped for the terminal, directories with a trailing '/',
// links with their target; sizes, ratios and times in fixed columns.
#pragma once

#include <cstdint>
#include <string>

#include "tools/archive/MemberHeader.h"

namespace lzh {

// The member's name as printed.
std::string ShownName(const archive::MemberHeader& member);
// "12.3%" of packed to original; "-" for an empty member.
std::string RatioText(uint64_t packed, uint64_t original);
// Local time as "YYYY-MM-DD HH:MM:SS".
std::string TimeText(int64_t seconds);

}  // namespace lzh
