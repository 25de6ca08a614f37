// Unix time to the MS-DOS date and time word pair that level-0 and level-1 headers carry.
#pragma once

#include <cstdint>

namespace archive {

// The MS-DOS stamp of a Unix time, in local time: high 16 bits the date
// ((year - 1980) << 9 | month << 5 | day), low 16 bits the time (hour << 11 | minute << 5 |
// second / 2). Times before 1980 give 1980-01-01 00:00:00, times after 2107 give the last
// representable moment.
uint32_t UnixToDosTime(int64_t unixSeconds);

}  // namespace archive
