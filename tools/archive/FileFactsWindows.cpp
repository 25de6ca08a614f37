// What Windows LHA tools store of a file besides its name and data: its MS-DOS attributes and
// its three time stamps.
#ifdef _WIN32
#include "tools/archive/SourceTree.h"

#include "host/WindowsApi.h"

namespace archive {

namespace {

uint64_t Ticks(const FILETIME& time) {
    return static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

}  // namespace

bool ReadWindowsFacts(const std::string& path, uint8_t& attributes, WindowsTimes& times) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) == 0) return false;
    // The low byte holds the MS-DOS bits; the rest (compressed, reparse point, ...) has no
    // place in the header.
    attributes = static_cast<uint8_t>(data.dwFileAttributes & 0xFF);
    times.creation = Ticks(data.ftCreationTime);
    times.lastWrite = Ticks(data.ftLastWriteTime);
    times.lastAccess = Ticks(data.ftLastAccessTime);
    return true;
}

}  // namespace archive
#endif  // _WIN32
