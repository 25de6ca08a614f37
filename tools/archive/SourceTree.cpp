#include "tools/archive/SourceTree.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "tools/archive/OwnerNames.h"
#include "tools/archive/StoredName.h"

#ifdef _WIN32
// No symbolic links to keep apart from their targets.
#define lstat stat
#define S_ISLNK(mode) false
#endif

namespace archive {

namespace {

class Walker {
public:
    // Both arguments are held by reference and must outlive the walker.
    Walker(const std::vector<FileIdentity>& skip, SourceList& list) : skip(skip), list(list) {}

    // Adds path (and a directory's contents). A path that cannot be read goes to
    // list.failures and the walk goes on; named: given on the command line.
    void Add(const std::string& path, std::vector<std::string> components, bool named) {
        std::string error;
        if (!AddOrFail(path, std::move(components), named, error)) {
            list.failures.push_back(error + "; not added");
        }
    }

private:
    bool AddOrFail(const std::string& path, std::vector<std::string> components, bool named,
                   std::string& error) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            error = path + ": " + std::strerror(errno);
            return false;
        }
#ifdef _WIN32
        // No inode numbers in stat here: ask the volume and file index instead.
        FileIdentity self;
        if (!skip.empty() && S_ISREG(st.st_mode) && IdentifyFile(path, self)) {
            for (const FileIdentity& id : skip) {
                if (id.device == self.device && id.inode == self.inode) {
                    if (id.mentioned) list.notes.push_back(path + ": the archive itself, not added");
                    return true;
                }
            }
        }
#endif
        for (const FileIdentity& id : skip) {
            // Inode 0: a system without inode numbers, where this test tells nothing.
            if (id.inode != 0 && id.device == st.st_dev && id.inode == st.st_ino) {
                if (id.mentioned) list.notes.push_back(path + ": the archive itself, not added");
                return true;
            }
        }
        const bool isDirectory = S_ISDIR(st.st_mode);
        if (components.empty()) {
            // "/" or "." and the like: only their contents get names.
            if (isDirectory) return AddContents(path, components);
            error = path + ": cannot make a member name of it";
            return false;
        }

        SourceEntry entry;
        entry.path = path;
        entry.components = components;
        entry.modificationTime = static_cast<int64_t>(st.st_mtime);
        entry.permissions = static_cast<uint16_t>(st.st_mode & 07777);
#ifdef _WIN32
        entry.hasWindowsFacts = ReadWindowsFacts(path, entry.msdosAttribute, entry.windowsTimes);
#else
        entry.hasOwner = true;
        entry.userId = static_cast<uint32_t>(st.st_uid);
        entry.groupId = static_cast<uint32_t>(st.st_gid);
        entry.userName = owners.UserName(entry.userId);
        entry.groupName = owners.GroupName(entry.groupId);
#endif
        if (S_ISREG(st.st_mode)) {
            entry.kind = NewMemberKind::File;
            entry.size = static_cast<uint64_t>(st.st_size);
        } else if (isDirectory) {
            entry.kind = NewMemberKind::Directory;
        } else if (S_ISLNK(st.st_mode)) {
            entry.kind = NewMemberKind::Link;
            if (!ReadLink(path, entry.linkTarget, error)) return false;
        } else {
            // Named on the command line, it is an input that could not be added; met inside a
            // directory, it is only worth a note.
            const std::string what = path + ": not a regular file, directory or link";
            if (named) {
                error = what;  // the caller says it was not added
                return false;
            }
            list.notes.push_back(what + ", not added");
            return true;
        }
        const std::string key = JoinPath(components);
        if (!seen.insert(key).second) {
            list.notes.push_back(path + ": a member named " + key + " is already added, skipped");
            return true;
        }
        list.entries.push_back(std::move(entry));
        if (isDirectory) return AddContents(path, components);
        return true;
    }

    static bool ReadLink(const std::string& path, std::string& target, std::string& error) {
#ifdef _WIN32
        (void)target;
        error = path + ": symbolic links are not supported here";
        return false;
#else
        std::vector<char> buffer(256);
        for (;;) {
            const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
            if (n < 0) {
                error = path + ": " + std::strerror(errno);
                return false;
            }
            // readlink cuts a long target short without saying so, so a full buffer may mean lost
            // bytes. A target of exactly 256 bytes fills the first buffer and is read again with
            // 512.
            if (static_cast<size_t>(n) < buffer.size()) {
                target.assign(buffer.data(), static_cast<size_t>(n));
                return true;
            }
            buffer.resize(buffer.size() * 2);
        }
#endif
    }

    // The directory itself is listed (or is a root without a name of its own): contents that
    // cannot be read leave it without them, said once.
    bool AddContents(const std::string& path, const std::vector<std::string>& components) {
        auto unreadable = [&](int why) {
            list.failures.push_back(path + ": contents not readable (" + std::strerror(why) +
                                    (components.empty() ? "); not added" : "); the directory is added without them"));
            return true;
        };
        DIR* dir = opendir(path.c_str());
        if (dir == nullptr) return unreadable(errno);
        std::vector<std::string> names;
        errno = 0;
        while (const dirent* d = readdir(dir)) {
            const std::string name = d->d_name;
            if (name != "." && name != "..") names.push_back(name);
            errno = 0;
        }
        const int readError = errno;
        closedir(dir);
        if (readError != 0) return unreadable(readError);
        std::sort(names.begin(), names.end());
        const std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
        for (const std::string& name : names) {
            std::vector<std::string> child = components;
            child.push_back(name);
            Add(prefix + name, std::move(child), false);
        }
        return true;
    }

    const std::vector<FileIdentity>& skip;
    SourceList& list;
    std::set<std::string> seen;
#ifndef _WIN32
    OwnerNames owners;
#endif
};

}  // namespace

bool CollectSources(const std::vector<std::string>& paths, const std::vector<FileIdentity>& skip,
                    SourceList& list, std::string& error) {
    Walker walker(skip, list);
    for (const std::string& path : paths) {
        StoredName stored = MakeStoredName(path);
        if (!stored.removed.empty()) {
            list.notes.push_back(path + ": removed \"" + stored.removed + "\" from the member name");
        }
        walker.Add(path, std::move(stored.components), true);
    }
    if (list.failures.empty()) return true;
    error = list.failures.front();
    return false;
}

}  // namespace archive
