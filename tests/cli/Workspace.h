// Scratch directories and files for the tests of the lzh binary, and archives made by jlha.
#pragma once

#include <string>
#include <vector>

namespace clitest {

// A fresh directory, removed with everything in it (links are not followed) at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path; }
    std::string operator/(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
};

void WriteFile(const std::string& path, const std::string& bytes);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);  // without following a final link
// How many times part stands in text (overlapping ones counted).
size_t Occurrences(const std::string& text, const std::string& part);
// Every entry below dir, as relative paths, sorted; links are listed, not followed.
std::vector<std::string> ListTree(const std::string& dir);

// The peer tool's path; an empty result has already failed the test with a message naming the
// Debian package that provides the tool.
std::string RequirePeer(const std::string& tool, const std::string& package);

// Files for archives: small corpus files, an empty and a one-byte file, a directory tree with an
// empty directory. Returns the top-level names made in dir.
std::vector<std::string> MakeSourceTree(const std::string& dir);

// Runs jlha in dir to make archive (a path) of the given relative names, at header level 0, 1
// or 2 with method 5, 6 or 7. False (with a test failure) when jlha is missing or fails.
bool MakeJlhaArchive(const std::string& dir, const std::string& archive, int level, int method,
                     const std::vector<std::string>& names);

}  // namespace clitest
