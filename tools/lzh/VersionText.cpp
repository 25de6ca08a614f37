#include "tools/lzh/VersionText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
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

#ifndef _WIN32
// The version in a module file's "@(#)LZH plug-in VERSION" mark (Coders/LZH/VersionMark.cpp);
// empty when the file has none. A version starts with a digit, which also passes over this
// tool's own copy of the mark's prefix, should lzh itself be named as the plug-in.
std::string MarkedVersion(const std::filesystem::path& file) {
    // A module is well under a megabyte; a huge file named by mistake is not read whole.
    constexpr std::uintmax_t kLongestModule = 64 << 20;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string data(static_cast<size_t>(std::min(size, kLongestModule)), '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<size_t>(in.gcount()));
    const std::string prefix = std::string("@(#)") + "LZH plug-in ";
    for (size_t at = data.find(prefix); at != std::string::npos; at = data.find(prefix, at + 1)) {
        size_t end = at + prefix.size();
        if (end >= data.size() || !std::isdigit(static_cast<unsigned char>(data[end]))) continue;
        while (end < data.size() && (std::isalnum(static_cast<unsigned char>(data[end])) ||
                                     data[end] == '.' || data[end] == '-' || data[end] == '+' ||
                                     data[end] == '~')) {
            ++end;
        }
        if (end < data.size() && data[end] == '\0') {
            return data.substr(at + prefix.size(), end - at - prefix.size());
        }
    }
    return {};
}
#endif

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
#else
        const std::string version = MarkedVersion(file);
        text += version.empty() ? " (no version mark)" : " (version " + version + ")";
#endif
    }
    return text + "\n";
}

}  // namespace lzh
