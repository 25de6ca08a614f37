/*
 * Gives tests throwaway directories, whole-file reads and writes, and a comparison of two
 * directory trees. Walk recurses through one tree and fills a map keyed by path relative to the
 * root; Snapshot starts it, and CompareTrees takes two such maps and turns their mismatches into
 * text. Because the keys leave out the root, trees in different places can be matched by name.
 * Symbolic links inside a tree are recorded as links, not followed.
 */
#include "tests/interop/FileTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace interop {

ScratchDir::ScratchDir() {
    // mkdtemp overwrites the X's in place, so this must be a writable array, and path can be
    // copied from it only after the call.
    char pattern[] = "/tmp/lzh-interop-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // Tests may leave unreadable or read-only entries behind: make them removable first.
    for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // The iterator opens a directory only on the next increment, so rights added here come in
        // time for the descent. Links are left out because is_directory and permissions both
        // follow them, which would change a directory outside the scratch tree.
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
    }
    std::filesystem::remove_all(path, ec);
}

// A file that cannot be opened gives an empty string, not an exception.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

void MakeDirectories(const std::string& path) { std::filesystem::create_directories(path); }

void SetModificationTime(const std::string& path, int64_t seconds) {
    // Index 0 is the access time and index 1 the modification time; both get the same whole
    // second. The flag makes a symbolic link receive the time itself instead of its target.
    timespec times[2];
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

bool Exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

std::string ListDirectory(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string text;
    // Each name is followed by a space, the last one too: entries b and a give "a b ". A directory
    // that cannot be opened gives "".
    for (const std::string& n : names) text += n + " ";
    return text;
}

namespace {

void Walk(const std::string& root, const std::string& relative,
          std::map<std::string, TreeEntry>& entries) {
    const std::string dirPath = relative.empty() ? root : root + "/" + relative;
    DIR* dir = opendir(dirPath.c_str());
    if (dir == nullptr) return;
    // Names are gathered and the handle closed before recursing, so a deep tree holds just one
    // directory open at a time.
    std::vector<std::string> names;
    while (const dirent* d = readdir(dir)) {
        const std::string name = d->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) {
        const std::string rel = relative.empty() ? name : relative + "/" + name;
        const std::string full = root + "/" + rel;
        struct stat st {};
        if (lstat(full.c_str(), &st) != 0) continue;
        TreeEntry entry;
        // Drops the file type bits and keeps the permission, setuid, setgid and sticky bits:
        // 0100755 becomes 0755.
        entry.mode = st.st_mode & 07777;
        entry.mtime = st.st_mtime;
        if (S_ISDIR(st.st_mode)) {
            entry.type = 'd';
            entries[rel] = entry;
            Walk(root, rel, entries);
        } else if (S_ISLNK(st.st_mode)) {
            entry.type = 'l';
            char target[4096];
            const ssize_t n = readlink(full.c_str(), target, sizeof target);
            // readlink writes no terminating null, so the length has to come from its result.
            if (n > 0) entry.content.assign(target, static_cast<size_t>(n));
            entries[rel] = entry;
        } else {
            entry.type = 'f';
            entry.content = ReadFile(full);
            entries[rel] = entry;
        }
    }
}

}  // namespace

// The root itself gets no entry, so its own mode and time are not compared.
std::map<std::string, TreeEntry> Snapshot(const std::string& root) {
    std::map<std::string, TreeEntry> entries;
    Walk(root, "", entries);
    return entries;
}

std::string CompareTrees(const std::string& expectedRoot, const std::string& actualRoot,
                         CompareWhat what) {
    const auto expected = Snapshot(expectedRoot);
    const auto actual = Snapshot(actualRoot);
    std::string differences;
    for (const auto& [name, want] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end()) {
            differences += "missing: " + name + "\n";
            continue;
        }
        const TreeEntry& got = found->second;
        // A type mismatch hides the content check, since a link target and file bytes are not
        // comparable.
        if (got.type != want.type) {
            differences += "type differs: " + name + "\n";
        } else if (got.content != want.content) {
            differences += "content differs: " + name + " (" + std::to_string(got.content.size()) +
                           " bytes, expected " + std::to_string(want.content.size()) + ")\n";
        }
        if (what.modes && want.type != 'l' && got.mode != want.mode) {
            differences += "mode differs: " + name + "\n";
        }
        if (what.fileTimes && want.type == 'f' && got.mtime != want.mtime) {
            differences += "time differs: " + name + " (" + std::to_string(got.mtime) +
                           ", expected " + std::to_string(want.mtime) + ")\n";
        }
    }
    // The loop above starts from the expected names, so entries found only in the actual tree need
    // this second pass.
    for (const auto& [name, entry] : actual) {
        if (expected.count(name) == 0) differences += "unexpected: " + name + "\n";
    }
    return differences;
}

}  // namespace interop
