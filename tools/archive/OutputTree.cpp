// The POSIX side of the output tree: directory handles and the *at() calls.
#ifndef _WIN32
#include "tools/archive/OutputTree.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/archive/OutputTreeParts.h"
#include "tools/archive/OwnerNames.h"
#include "tools/archive/TerminalText.h"

namespace archive {

namespace {

using output_tree::MayReplace;
using output_tree::Shown;
using output_tree::TemporaryName;

mode_t CurrentUmask() {
    static const mode_t mask = [] {
        mode_t value = ::umask(0);
        ::umask(value);
        return value;
    }();
    return mask;
}

// The entry's stored owner as ids of this system: by name where one is stored and known here,
// else by number; -1 (left as it is) for a user or group the member does not name.
void StoredOwner(const Attributes& attributes, uid_t& user, gid_t& group) {
    user = static_cast<uid_t>(-1);
    group = static_cast<gid_t>(-1);
    uint32_t id = 0;
    if (FindUserId(attributes.userName, id)) {
        user = static_cast<uid_t>(id);
    } else if (attributes.hasOwnerIds) {
        user = static_cast<uid_t>(attributes.userId);
    }
    if (FindGroupId(attributes.groupName, id)) {
        group = static_cast<gid_t>(id);
    } else if (attributes.hasOwnerIds) {
        group = static_cast<gid_t>(attributes.groupId);
    }
}

// Gives the entry its stored owner when the policy asks for it: change(user, group) does it
// (fchown on the file, or fchownat on a link's name). Returns the set-id bits that may stay:
// S_ISUID when the user was set as stored, S_ISGID when the group was. A failure is said in
// problem; the entry stays as it is.
template <typename Change>
mode_t SetOwner(const AttributePolicy& policy, const Attributes& attributes, Change change,
                std::string& problem) {
    if (!policy.restoreOwner) return 0;
    uid_t user;
    gid_t group;
    StoredOwner(attributes, user, group);
    if (user == static_cast<uid_t>(-1) && group == static_cast<gid_t>(-1)) return 0;
    if (change(user, group) != 0) {
        problem = std::string("extracted, but its owner could not be set: ") + std::strerror(errno);
        return 0;
    }
    return (user != static_cast<uid_t>(-1) ? S_ISUID : 0) |
           (group != static_cast<gid_t>(-1) ? S_ISGID : 0);
}

// The mode for an entry: the stored bits (the set-id bits only where keptSetIds allows), less
// the umask unless the policy keeps modes exact; without stored bits, fallback less the umask.
mode_t ModeFor(const AttributePolicy& policy, const Attributes& attributes, mode_t fallback,
               mode_t keptSetIds) {
    if (!attributes.hasPermissions) return fallback & ~CurrentUmask();
    mode_t wanted = attributes.permissions & 07777u;
    wanted &= ~static_cast<mode_t>(S_ISUID | S_ISGID) | keptSetIds;
    if (!policy.exactModes) wanted &= ~CurrentUmask();
    return wanted;
}

void TimesOf(const Attributes& attributes, struct timespec (&times)[2]) {
    times[0] = {};
    times[1] = {};
    times[0].tv_sec = static_cast<time_t>(attributes.modificationTime);
    times[1].tv_sec = static_cast<time_t>(attributes.modificationTime);
}

void SetTimes(int fd, const Attributes& attributes) {
    struct timespec times[2];
    TimesOf(attributes, times);
    ::futimens(fd, times);
}

}  // namespace

std::unique_ptr<OutputTree> OutputTree::Open(const std::string& root, std::string& error,
                                             const AttributePolicy& policy) {
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = EscapeForTerminal(root) + ": cannot open the destination directory: " +
                std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<OutputTree>(new OutputTree(fd, policy));
}

OutputTree::~OutputTree() { ::close(root); }

int OutputTree::OpenDirectory(const std::vector<std::string>& components, size_t count,
                              bool create, std::string& problem) {
    int current = ::dup(root);
    if (current < 0) {
        problem = std::string("cannot open the destination: ") + std::strerror(errno);
        return -1;
    }
    for (size_t i = 0; i < count; ++i) {
        const char* name = components[i].c_str();
        int next = ::openat(current, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create) {
            if (::mkdirat(current, name, 0777) != 0 && errno != EEXIST) {
                problem = "cannot make directory " + Shown(components, i + 1) + ": " +
                          std::strerror(errno);
                ::close(current);
                return -1;
            }
            next = ::openat(current, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            const int reason = errno;
            struct stat info {};
            if (::fstatat(current, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
                problem = "refused: " + Shown(components, i + 1) +
                          " is a symbolic link (nothing is written through links)";
            } else if (reason == ENOTDIR || reason == ELOOP) {
                problem = Shown(components, i + 1) + " exists and is not a directory";
            } else {
                problem = "cannot open directory " + Shown(components, i + 1) + ": " +
                          std::strerror(reason);
            }
            ::close(current);
            return -1;
        }
        ::close(current);
        current = next;
    }
    return current;
}

bool OutputTree::MayCreate(int directory, const std::string& name, const std::string& shownPath,
                           bool overwrite, std::string& problem) {
    struct stat info {};
    if (::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return true;
        problem = "cannot check " + shownPath + ": " + std::strerror(errno);
        return false;
    }
    return MayReplace(S_ISDIR(info.st_mode), overwrite, problem);
}

bool OutputTree::MakeDirectories(const std::vector<std::string>& components,
                                 std::string& problem) {
    int fd = OpenDirectory(components, components.size(), true, problem);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::unique_ptr<PendingFile> OutputTree::BeginFile(const std::vector<std::string>& components,
                                                   bool overwrite, std::string& problem) {
    int directory = OpenDirectory(components, components.size() - 1, true, problem);
    if (directory < 0) return nullptr;
    const std::string& name = components.back();
    if (!MayCreate(directory, name, Shown(components, components.size()), overwrite, problem)) {
        ::close(directory);
        return nullptr;
    }
    std::string temporary;
    const int fd = output_tree::CreateTemporaryFile(
        [directory](const std::string& candidate) {
            return ::openat(directory, candidate.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        },
        Shown(components, components.size()), temporary, problem);
    if (fd >= 0) {
        return std::unique_ptr<PendingFile>(new PendingFile(directory, temporary, name, fd, overwrite, policy));
    }
    ::close(directory);
    return nullptr;
}

bool OutputTree::MakeSymlink(const std::vector<std::string>& components, const std::string& target,
                             bool overwrite, const Attributes& attributes, std::string& problem) {
    int directory = OpenDirectory(components, components.size() - 1, true, problem);
    if (directory < 0) return false;
    const std::string& name = components.back();
    bool ok = MayCreate(directory, name, Shown(components, components.size()), overwrite, problem);
    std::string ownerProblem;
    if (ok) {
        // Made under a temporary name and renamed, so an existing entry is replaced in one step;
        // its owner and time are set on the link itself before.
        const std::string temporary = TemporaryName();
        if (::symlinkat(target.c_str(), directory, temporary.c_str()) != 0) {
            problem = "cannot make symbolic link " + Shown(components, components.size()) + ": " +
                      std::strerror(errno);
            ok = false;
        } else {
            SetOwner(policy, attributes,
                     [&](uid_t user, gid_t group) {
                         return ::fchownat(directory, temporary.c_str(), user, group,
                                           AT_SYMLINK_NOFOLLOW);
                     },
                     ownerProblem);
            struct timespec times[2];
            TimesOf(attributes, times);
            ::utimensat(directory, temporary.c_str(), times, AT_SYMLINK_NOFOLLOW);
            if (::renameat(directory, temporary.c_str(), directory, name.c_str()) != 0) {
                problem = "cannot make symbolic link " + Shown(components, components.size()) +
                          ": " + std::strerror(errno);
                ::unlinkat(directory, temporary.c_str(), 0);
                ok = false;
            }
        }
    }
    ::close(directory);
    if (ok && !ownerProblem.empty()) {
        problem = ownerProblem;
        return false;
    }
    return ok;
}

bool OutputTree::FinishDirectory(const std::vector<std::string>& components,
                                 const Attributes& attributes, std::string& problem) {
    int fd = OpenDirectory(components, components.size(), false, problem);
    if (fd < 0) return false;
    std::string ownerProblem;
    const mode_t keptSetIds = SetOwner(
        policy, attributes, [fd](uid_t user, gid_t group) { return ::fchown(fd, user, group); },
        ownerProblem);
    if (attributes.hasPermissions) ::fchmod(fd, ModeFor(policy, attributes, 0777, keptSetIds));
    SetTimes(fd, attributes);
    ::close(fd);
    problem = ownerProblem;
    return ownerProblem.empty();
}

PendingFile::~PendingFile() {
    if (fd >= 0) ::close(fd);
    if (!committed) ::unlinkat(directory, temporaryName.c_str(), 0);
    ::close(directory);
}

namespace {

// The unit of holes: 64 KiB, whole and at multiples of it. Only such blocks are tested, so the
// test costs one look at the first bytes of a block with data in it. (With 4 KiB blocks, the
// short runs of zeros of ordinary binaries became holes too, and replacing such files with
// -f took ext4 about 2 ms more a file.)
constexpr size_t kHoleBlock = 64 * 1024;

bool AllZero(const uint8_t* data, size_t size) {
    return data[0] == 0 && data[size - 1] == 0 && std::memcmp(data, data + 1, size - 1) == 0;
}

bool WriteAll(int fd, const uint8_t* data, size_t size, std::string& error) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = std::string("write error: ") + std::strerror(errno);
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

bool PendingFile::Write(const uint8_t* data, size_t size) {
    // Runs of bytes to write go out in one call each; a run of zero blocks only moves the file
    // offset, before the next run (or, at the end, ftruncate in Commit) makes it a hole.
    const uint8_t* run = data;
    size_t runSize = 0;
    auto writeRun = [&]() {
        if (runSize == 0) return true;
        if (skippedZeros != 0) {
            if (::lseek(fd, static_cast<off_t>(skippedZeros), SEEK_CUR) < 0) {
                writeError = std::string("write error: ") + std::strerror(errno);
                return false;
            }
            skippedZeros = 0;
        }
        const bool ok = WriteAll(fd, run, runSize, writeError);
        runSize = 0;
        return ok;
    };
    for (size_t at = 0; at < size;) {
        const size_t piece = std::min<uint64_t>(size - at, kHoleBlock - (length + at) % kHoleBlock);
        if (piece == kHoleBlock && AllZero(data + at, piece)) {
            if (!writeRun()) return false;
            skippedZeros += piece;
        } else {
            if (runSize == 0) run = data + at;
            runSize += piece;
        }
        at += piece;
    }
    if (!writeRun()) return false;
    length += size;
    return true;
}

bool PendingFile::Commit(const Attributes& attributes, std::string& problem) {
    // A file that ends in a hole gets its length here.
    if (skippedZeros != 0 && ::ftruncate(fd, static_cast<off_t>(length)) != 0) {
        problem = std::string("write error: ") + std::strerror(errno);
        return false;
    }
    // The owner first: changing it clears the set-id bits the mode then sets.
    std::string ownerProblem;
    const mode_t keptSetIds = SetOwner(
        policy, attributes, [this](uid_t user, gid_t group) { return ::fchown(fd, user, group); },
        ownerProblem);
    ::fchmod(fd, ModeFor(policy, attributes, 0666, keptSetIds));
    SetTimes(fd, attributes);
    if (::close(fd) != 0) {
        fd = -1;
        problem = std::string("write error: ") + std::strerror(errno);
        return false;
    }
    fd = -1;
    // Without -f, a name that appeared meanwhile is not replaced either.
    struct stat info {};
    if (!overwrite && ::fstatat(directory, finalName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        problem = "already exists; not overwritten (use -f)";
        return false;
    }
    if (::renameat(directory, temporaryName.c_str(), directory, finalName.c_str()) != 0) {
        problem = std::string("cannot rename into place: ") + std::strerror(errno);
        return false;
    }
    committed = true;
    problem = ownerProblem;
    return ownerProblem.empty();
}

}  // namespace archive

#endif  // !_WIN32
