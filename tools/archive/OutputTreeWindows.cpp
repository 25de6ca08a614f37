// The Windows side of the output tree. Windows has no directory handles to walk from, so the
// tree works on paths, kept in a table behind the header's integer handles: every component is
// checked on the way down and a reparse point (symbolic link or junction) is refused, as the
// POSIX walk refuses links. Names Windows would read as something else (a separator, a drive
// or stream, a device, a name whose trailing dots or spaces it drops) are refused outright, so
// no member lands anywhere but where its name says. The ANSI file functions are used, as
// fopen is in the rest of the tool.
#ifdef _WIN32
#include "tools/archive/OutputTree.h"

#include "host/WindowsApi.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "tools/archive/NativePath.h"
#include "tools/archive/OutputTreeParts.h"
#include "tools/archive/TerminalText.h"

namespace archive {

namespace {

using output_tree::MayReplace;
using output_tree::Shown;

// Directories in use, by handle number; an empty path is a free slot. The tool has one thread.
std::vector<std::string> openDirectories;

int Register(std::string path) {
    for (size_t i = 0; i < openDirectories.size(); ++i) {
        if (openDirectories[i].empty()) {
            openDirectories[i] = std::move(path);
            return static_cast<int>(i);
        }
    }
    openDirectories.push_back(std::move(path));
    return static_cast<int>(openDirectories.size() - 1);
}

const std::string& PathOf(int handle) { return openDirectories[static_cast<size_t>(handle)]; }

void Unregister(int handle) {
    if (handle >= 0 && static_cast<size_t>(handle) < openDirectories.size()) {
        openDirectories[static_cast<size_t>(handle)].clear();
    }
}

std::string Join(const std::string& directory, const std::string& name) {
    if (!directory.empty() && (directory.back() == '\\' || directory.back() == '/')) {
        return directory + name;
    }
    return directory + "\\" + name;
}

std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message;
    if (length > 0 && text != nullptr) message.assign(text, length);
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(code) : message;
}

bool IsMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// Why Windows cannot hold name as one plain entry of a directory; empty when it can.
std::string NameProblem(const std::string& name) {
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("\\/:*?\"<>|", c) != nullptr) {
            return "has a character Windows does not allow in a file name";
        }
    }
    if (name.empty() || name.back() == '.' || name.back() == ' ') {
        return "ends in a dot or a space, which Windows drops";
    }
    // CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices, whatever the extension.
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool numbered = stem.size() == 4 &&
                          (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
                          stem[3] >= '1' && stem[3] <= '9';
    if (numbered || stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") {
        return "is the name of a Windows device";
    }
    return {};
}

// Sets the modification time of the file or directory at path (never through a link).
void SetTime(const std::string& path, int64_t unixSeconds) {
    HANDLE handle = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return;
    // FILETIME counts 100 ns steps from 1601-01-01.
    const int64_t ticks = (unixSeconds + 11644473600LL) * 10000000LL;
    const uint64_t value = ticks < 0 ? 0 : static_cast<uint64_t>(ticks);
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    SetFileTime(handle, nullptr, &time, &time);
    CloseHandle(handle);
}

// Gives the entry at path the read-only, hidden and system bits of its member's MS-DOS
// attributes (the others are Windows' own business: archive, directory, ...).
void SetDosAttributes(const std::string& path, const Attributes& attributes) {
    constexpr DWORD kApplied = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    const DWORD wanted = attributes.msdosAttribute & kApplied;
    if (wanted == 0) return;
    const DWORD current = GetFileAttributesA(path.c_str());
    if (current == INVALID_FILE_ATTRIBUTES) return;
    SetFileAttributesA(path.c_str(), (current & ~FILE_ATTRIBUTE_NORMAL) | wanted);
}

}  // namespace

std::unique_ptr<OutputTree> OutputTree::Open(const std::string& root, std::string& error,
                                             const AttributePolicy& policy) {
    std::error_code ec;
    std::filesystem::create_directories(NativePath(root), ec);
    const DWORD attributes = GetFileAttributesA(root.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        const std::string reason = attributes == INVALID_FILE_ATTRIBUTES
                                       ? SystemMessage(GetLastError())
                                       : std::string("not a directory");
        error = EscapeForTerminal(root) + ": cannot open the destination directory: " + reason;
        return nullptr;
    }
    return std::unique_ptr<OutputTree>(new OutputTree(Register(root), policy));
}

OutputTree::~OutputTree() { Unregister(root); }

int OutputTree::OpenDirectory(const std::vector<std::string>& components, size_t count,
                              bool create, std::string& problem) {
    std::string current = PathOf(root);
    for (size_t i = 0; i < count; ++i) {
        const std::string reason = NameProblem(components[i]);
        if (!reason.empty()) {
            problem = "refused: " + Shown(components, i + 1) + " " + reason;
            return -1;
        }
        const std::string next = Join(current, components[i]);
        DWORD attributes = GetFileAttributesA(next.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES && IsMissing(GetLastError()) && create) {
            if (!CreateDirectoryA(next.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
                problem = "cannot make directory " + Shown(components, i + 1) + ": " +
                          SystemMessage(GetLastError());
                return -1;
            }
            attributes = GetFileAttributesA(next.c_str());
        }
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            problem = "cannot open directory " + Shown(components, i + 1) + ": " +
                      SystemMessage(GetLastError());
            return -1;
        }
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            problem = "refused: " + Shown(components, i + 1) +
                      " is a symbolic link (nothing is written through links)";
            return -1;
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            problem = Shown(components, i + 1) + " exists and is not a directory";
            return -1;
        }
        current = next;
    }
    return Register(current);
}

bool OutputTree::MayCreate(int directory, const std::string& name, const std::string& shownPath,
                           bool overwrite, std::string& problem) {
    const std::string reason = NameProblem(name);
    if (!reason.empty()) {
        problem = "refused: " + shownPath + " " + reason;
        return false;
    }
    const DWORD attributes = GetFileAttributesA(Join(PathOf(directory), name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (IsMissing(code)) return true;
        problem = "cannot check " + shownPath + ": " + SystemMessage(code);
        return false;
    }
    return MayReplace((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, overwrite, problem);
}

bool OutputTree::MakeDirectories(const std::vector<std::string>& components,
                                 std::string& problem) {
    const int directory = OpenDirectory(components, components.size(), true, problem);
    if (directory < 0) return false;
    Unregister(directory);
    return true;
}

std::unique_ptr<PendingFile> OutputTree::BeginFile(const std::vector<std::string>& components,
                                                   bool overwrite, std::string& problem) {
    const int directory = OpenDirectory(components, components.size() - 1, true, problem);
    if (directory < 0) return nullptr;
    const std::string& name = components.back();
    if (!MayCreate(directory, name, Shown(components, components.size()), overwrite, problem)) {
        Unregister(directory);
        return nullptr;
    }
    std::string temporary;
    const int fd = output_tree::CreateTemporaryFile(
        [directory](const std::string& candidate) {
            return _open(Join(PathOf(directory), candidate).c_str(),
                         _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                         _S_IREAD | _S_IWRITE);
        },
        Shown(components, components.size()), temporary, problem);
    if (fd >= 0) {
        return std::unique_ptr<PendingFile>(new PendingFile(directory, temporary, name, fd, overwrite, policy));
    }
    Unregister(directory);
    return nullptr;
}

bool OutputTree::MakeSymlink(const std::vector<std::string>& components, const std::string&,
                             bool, const Attributes&, std::string& problem) {
    // Making links needs a privilege most Windows accounts lack; the member is reported instead.
    problem = "symbolic link " + Shown(components, components.size()) +
              " not made: links are not made on Windows";
    return false;
}

bool OutputTree::FinishDirectory(const std::vector<std::string>& components,
                                 const Attributes& attributes, std::string& problem) {
    const int directory = OpenDirectory(components, components.size(), false, problem);
    if (directory < 0) return false;
    // Mode bits have no Windows counterpart worth applying; the time and attributes are kept.
    SetTime(PathOf(directory), attributes.modificationTime);
    SetDosAttributes(PathOf(directory), attributes);
    Unregister(directory);
    return true;
}

PendingFile::~PendingFile() {
    if (fd >= 0) _close(fd);
    if (!committed) DeleteFileA(Join(PathOf(directory), temporaryName).c_str());
    Unregister(directory);
}

bool PendingFile::Write(const uint8_t* data, size_t size) {
    while (size > 0) {
        const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
        const int written = _write(fd, data, chunk);
        if (written < 0) {
            writeError = std::string("write error: ") + std::strerror(errno);
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool PendingFile::Commit(const Attributes& attributes, std::string& problem) {
    if (_close(fd) != 0) {
        fd = -1;
        problem = std::string("write error: ") + std::strerror(errno);
        return false;
    }
    fd = -1;
    const std::string temporaryPath = Join(PathOf(directory), temporaryName);
    const std::string finalPath = Join(PathOf(directory), finalName);
    SetTime(temporaryPath, attributes.modificationTime);
    // Without -f, a name that appeared meanwhile is not replaced either: MoveFileEx without
    // MOVEFILE_REPLACE_EXISTING fails on an existing name.
    const DWORD flags = overwrite ? MOVEFILE_REPLACE_EXISTING : 0;
    if (overwrite) {
        // A read-only file is not replaced by MoveFileEx; -f replaces it all the same (as a
        // file extracted before with its read-only attribute).
        const DWORD existing = GetFileAttributesA(finalPath.c_str());
        if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY) != 0 &&
            (existing & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            SetFileAttributesA(finalPath.c_str(), existing & ~FILE_ATTRIBUTE_READONLY);
        }
    }
    if (!MoveFileExA(temporaryPath.c_str(), finalPath.c_str(), flags)) {
        const DWORD code = GetLastError();
        problem = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS
                      ? "already exists; not overwritten (use -f)"
                      : "cannot rename into place: " + SystemMessage(code);
        return false;
    }
    committed = true;
    // The attributes last: a read-only file takes no further changes.
    SetDosAttributes(finalPath, attributes);
    return true;
}

}  // namespace archive
#endif  // _WIN32
