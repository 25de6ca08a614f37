// The version resources of LZH.dll and lzh.exe, read back as Windows, an installer or a host
// reads them (GetFileVersionInfo, VerQueryValue): both numeric versions and the version strings
// are the project's, and the names say which file it is, so that a resource built from a stale
// template, with the wrong file type or without its strings shows up here.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/WindowsApi.h"

#include <winver.h>

namespace {

// One binary to check. Both share the expected version, so only the path, the file name and the
// type differ.
struct ResourceCase {
    const char* path;
    const wchar_t* originalFilename;
    DWORD fileType;
};

// Turns each char into one wchar_t, which holds for ASCII only: the paths and the version passed
// in must be ASCII.
std::wstring Widen(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// Works in two steps: the first entry of the translation table gives a language and a code page,
// and these form the key of the string block to look in. A failed lookup returns a marker text, so
// the caller's comparison fails and prints what was absent.
std::wstring StringValue(const std::vector<unsigned char>& data, const wchar_t* name) {
    struct Translation {
        WORD language;
        WORD codePage;
    }* translations = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translations), &length) ||
        length < sizeof(Translation)) {
        return L"(no translation)";
    }
    wchar_t key[128];
    // Language 0x0409 with code page 0x04b0 and the name ProductName gives
    // \StringFileInfo\040904b0\ProductName; the leading zeros belong to the key.
    std::swprintf(key, std::size(key), L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].language,
                  translations[0].codePage, name);
    wchar_t* value = nullptr;
    if (!VerQueryValueW(data.data(), key, reinterpret_cast<void**>(&value), &length) ||
        value == nullptr) {
        return L"(missing)";
    }
    // value points into data, so the text is copied out.
    return std::wstring(value);
}

TEST(WindowsVersionResource, BinariesCarryTheProjectVersionAndTheirNames) {
    const ResourceCase cases[] = {
        {LZH_PLUGIN_PATH, L"LZH.dll", VFT_DLL},
        {LZH_TOOL_PATH, L"lzh.exe", VFT_APP},
    };
    const std::wstring version = Widen(LZH_EXPECTED_VERSION);
    unsigned major = 0, minor = 0, patch = 0;
    ASSERT_EQ(std::sscanf(LZH_EXPECTED_VERSION, "%u.%u.%u", &major, &minor, &patch), 3);
    for (const ResourceCase& c : cases) {
        SCOPED_TRACE(c.path);
        const std::wstring path = Widen(c.path);
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        // An ASSERT leaves the whole test, so a failure on the first binary also ends the checks
        // of the second.
        ASSERT_NE(size, 0u) << "no version resource, error " << GetLastError();
        std::vector<unsigned char> data(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));

        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
        EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
        // MAKELONG takes the low word first: for version 1.2.3 this half is 0x00010002 and the LS
        // half 0x00030000, with the fourth field 0.
        EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(minor, major));
        EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, patch));
        EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(minor, major));
        EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(0, patch));
        EXPECT_EQ(fixed->dwFileType, c.fileType);

        EXPECT_EQ(StringValue(data, L"FileVersion"), version);
        EXPECT_EQ(StringValue(data, L"ProductVersion"), version);
        EXPECT_EQ(StringValue(data, L"ProductName"), L"LZH");
        EXPECT_EQ(StringValue(data, L"OriginalFilename"), c.originalFilename);
        const std::wstring description = StringValue(data, L"FileDescription");
        // The first three letters are LZH for the DLL and lzh for the tool, and the search minds
        // case.
        EXPECT_NE(description.find(std::wstring(c.originalFilename).substr(0, 3)), std::wstring::npos)
            << "the description names the file: " << std::string(description.begin(), description.end());
        EXPECT_NE(StringValue(data, L"LegalCopyright").find(L"the LZH authors"), std::wstring::npos);
    }
}

}  // namespace
