/*
 * Converts paths through UTF-16 in the process code page on Windows and passes the bytes on
 * elsewhere. Each Windows conversion calls its function twice, first for the length and then for
 * the text, with explicit sizes so that no terminating NUL is counted.
 */
#include "tools/archive/NativePath.h"

#include "host/WindowsApi.h"

namespace archive {

#ifdef _WIN32

std::filesystem::path NativePath(const std::string& path) {
    // The Windows function treats a zero input size as an error, so an empty path is answered
    // before the call.
    if (path.empty()) return {};
    const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()),
                                           nullptr, 0);
    // A failed sizing call returns 0, which leads to an empty path instead of an exception.
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
    }
    return std::filesystem::path(wide);
}

std::string NarrowPath(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    if (wide.empty()) return {};
    const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) {
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(),
                            length, nullptr, nullptr);
    }
    return narrow;
}

#else

std::filesystem::path NativePath(const std::string& path) { return std::filesystem::path(path); }
std::string NarrowPath(const std::filesystem::path& path) { return path.string(); }

#endif

}  // namespace archive
