// Files and directory trees of the interop tests: scratch directories, file contents, and a
// snapshot of a tree that two trees are compared by.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace interop {

// A fresh directory under /tmp, removed with everything in it on destruction.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return path; }
    std::string operator/(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// Creates the directory and its parents.
void MakeDirectories(const std::string& path);
void SetModificationTime(const std::string& path, int64_t seconds);
bool Exists(const std::string& path);
// Names of the entries of a directory, sorted.
std::string ListDirectory(const std::string& path);

struct TreeEntry {
    char type = '?';       // 'f' file, 'd' directory, 'l' symbolic link
    std::string content;   // file bytes, link target
    unsigned mode = 0;     // permission bits
    int64_t mtime = 0;
    bool operator==(const TreeEntry&) const = default;
};

// Every entry under root by its path relative to root ("a", "a/b.txt").
std::map<std::string, TreeEntry> Snapshot(const std::string& root);

// Empty when the two trees hold the same entries of the same types and contents (and, when
// asked, the same permission bits and file modification times); otherwise what differs.
struct CompareWhat {
    bool modes = false;
    bool fileTimes = false;
};
std::string CompareTrees(const std::string& expectedRoot, const std::string& actualRoot,
                         CompareWhat what = {});

}  // namespace interop
