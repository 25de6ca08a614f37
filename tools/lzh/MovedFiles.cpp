/*
 * Removal runs in passes that share one verdict string per stored entry, non-empty until a
 * matching member clears it. The archive is first read through MemberLoop to settle the verdicts.
 * Files and links with an empty verdict that still match the disk are then removed, and
 * directories follow in reverse order. Nothing is removed before the reading ends, so an archive
 * that cannot be opened or a plug-in that cannot be loaded leaves every source in place.
 */
#include "tools/lzh/MovedFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "tools/archive/MemberDecoder.h"
#include "tools/archive/NameComponents.h"
#include "tools/archive/NativePath.h"
#include "tools/archive/StoredName.h"
#include "tools/archive/TerminalText.h"
#include "tools/lzh/MemberLoop.h"
#include "tools/lzh/Report.h"

namespace lzh {

namespace {

// Whether the file at entry.path is still what was stored: same kind, size and time.
bool Unchanged(const archive::SourceEntry& entry, std::string& why) {
    struct stat st {};
#ifdef _WIN32
    const int looked = stat(entry.path.c_str(), &st);
#else
    // lstat describes a link itself; stat would follow it and judge its target.
    const int looked = lstat(entry.path.c_str(), &st);
#endif
    if (looked != 0) {
        why = std::strerror(errno);
        return false;
    }
    // Compared in whole seconds. File and link cases add to this result, while the directory case
    // replaces it.
    bool same = static_cast<int64_t>(st.st_mtime) == entry.modificationTime;
    switch (entry.kind) {
        case archive::NewMemberKind::File:
            same = same && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) == entry.size;
            break;
        // The time is left out because removing a directory's contents changes its own
        // modification time.
        case archive::NewMemberKind::Directory: same = S_ISDIR(st.st_mode); break;
        case archive::NewMemberKind::Link:
#ifdef S_ISLNK
            same = same && S_ISLNK(st.st_mode);
#endif
            break;
    }
    if (!same) why = "changed since it was stored";
    return same;
}

}  // namespace

bool RemoveMovedFiles(const std::string& archivePath,
                      const std::vector<archive::SourceEntry>& stored, const ToolContext& context,
                      const std::string& command) {
    if (stored.empty()) return true;
    std::map<std::string, size_t> byName;
    for (size_t i = 0; i < stored.size(); ++i) {
        // emplace keeps the first index for a repeated name, so a later entry with the same joined
        // name keeps its initial verdict and stays on disk.
        byName.emplace(archive::JoinPath(stored[i].components), i);
    }
    // The verdict of each entry's member in the new archive: empty when it checked out.
    std::vector<std::string> problems(stored.size(), "no member found for it in the archive");

    MemberLoop loop(command, context);
    int exitCode = kExitOk;
    if (!loop.Open(archivePath, exitCode)) {
        ReportError(command + ": no file removed");
        return false;
    }
    auto discard = [](const uint8_t*, size_t) { return true; };
    archive::MemberHeader member;
    while (loop.Next(member)) {
        const auto found =
            byName.find(archive::JoinPath(archive::MakeStoredName(member.path).components));
        if (found == byName.end()) continue;
        std::string& problem = problems[found->second];
        // Only file members are decoded; for any other kind, being found under the name is enough.
        if (member.kind != archive::MemberKind::File) {
            problem.clear();
            continue;
        }
        const archive::DecodeResult result =
            archive::DecodeMember(loop.Input(), member, loop.Provider(), discard);
        if (result.ok) {
            // When several members share a name, the last one read settles the verdict.
            problem.clear();
        } else if (loop.PluginMissing(member)) {
            // Returning here comes before any removal, so even entries already checked stay.
            ReportError(command + ": no file removed");
            return false;
        } else {
            problem = "its member does not check out: " + result.problem;
        }
    }
    // A false result makes the whole call return false, but entries whose members checked out are
    // still removed below.
    bool ok = loop.Finish();

    auto keep = [&](const archive::SourceEntry& entry, const std::string& why) {
        ReportError(archive::EscapeForTerminal(entry.path) + ": " + why + "; not removed");
        ok = false;
    };
    for (size_t i = 0; i < stored.size(); ++i) {
        const archive::SourceEntry& entry = stored[i];
        if (entry.kind == archive::NewMemberKind::Directory) continue;
        std::string why = problems[i];
        // Unchanged runs only for an empty verdict, and fills why when it returns false.
        if (!why.empty() || !Unchanged(entry, why)) {
            keep(entry, why);
        } else if (std::remove(entry.path.c_str()) != 0) {
            keep(entry, std::strerror(errno));
        }
    }
    // Directories last, innermost first; one that still holds something stays, silently: what
    // it holds was not stored, or has been reported.
    for (size_t i = stored.size(); i-- > 0;) {
        const archive::SourceEntry& entry = stored[i];
        // With "dir" at index 0 and "dir/sub" at index 1, the subdirectory goes first, which can
        // leave its parent empty.
        if (entry.kind != archive::NewMemberKind::Directory || !problems[i].empty()) continue;
        std::error_code ignored;
        // This remove refuses a directory that is not empty; the error code keeps it from
        // throwing, and ok is not touched.
        std::filesystem::remove(archive::NativePath(entry.path), ignored);
    }
    return ok;
}

}  // namespace lzh
