#include "tools/lzh/VersionText.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "host/WindowsApi.h"
#include "tools/archive/NativePath.h"
#include "tools/lzh/PluginLocator.h"

#ifdef _WIN32
#include <winver.h>
#endif

#ifndef LZH_VERSION
#define LZH_VERSION "unknown"
#endif

namespace lzh {

namespace {

#ifdef _WIN32
// The file version of a module's version resource, as "MAJOR.MINOR.PATCH" (the fourth number
// too when it is not 0); empty when the file has none.
std::string ResourceVersion(const std::filesystem::path& file) {
    const std::wstring name = file.wstring();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(name.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(name.c_str(), 0, size, data.data())) return {};
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
        fixed == nullptr || length < sizeof(VS_FIXEDFILEINFO) ||
        fixed->dwSignature != VS_FFI_SIGNATURE) {
        return {};
    }
    std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                          std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                          std::to_string(HIWORD(fixed->dwFileVersionLS));
    if (LOWORD(fixed->dwFileVersionLS) != 0) {
        version += "." + std::to_string(LOWORD(fixed->dwFileVersionLS));
    }
    return version;
}
#endif

}  // namespace

std::string VersionText(const ToolContext& context) {
    std::string text = "lzh " LZH_VERSION "\n";
    const std::filesystem::path given = archive::NativePath(LocatePlugin(context));
    std::error_code ec;
    std::filesystem::path file = std::filesystem::absolute(given, ec);
    if (ec) file = given;
    text += "plug-in: " + archive::NarrowPath(file.lexically_normal());
    if (!std::filesystem::is_regular_file(file, ec)) {
        text += " (not found)";
    } else {
#ifdef _WIN32
        const std::string version = ResourceVersion(file);
        text += version.empty() ? " (no version resource)" : " (version " + version + ")";
#endif
    }
    return text + "\n";
}

}  // namespace lzh
