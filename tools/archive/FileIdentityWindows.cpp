// Which file a path names, on Windows: stat gives no inode numbers there (st_ino is 0), so the
// volume serial number and the file index stand in for device and inode.
#ifdef _WIN32
#include "tools/archive/SourceTree.h"

#include "host/WindowsApi.h"

namespace archive {

bool IdentifyFile(const std::string& path, FileIdentity& identity) {
    // No access rights asked: this works on files another handle has open for writing.
    HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!known) return false;
    identity.device = info.dwVolumeSerialNumber;
    identity.inode = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return true;
}

}  // namespace archive
#endif  // _WIN32
