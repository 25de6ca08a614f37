// Paths between the tool's byte strings and std::filesystem. On Linux a path is its bytes. On
// Windows the tool's strings are in the process code page (UTF-8 through lzh.exe's manifest),
// the one fopen and the ANSI file functions use, while std::filesystem would read narrow
// strings byte by byte as Latin-1; these convert through the code page instead.
#pragma once

#include <filesystem>
#include <string>

namespace archive {

std::filesystem::path NativePath(const std::string& path);
std::string NarrowPath(const std::filesystem::path& path);

}  // namespace archive
