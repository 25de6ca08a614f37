/*
 * Supplies the naming, creation and replacement steps behind a member's output file. MayReplace
 * judges an entry already in the way, then CreateTemporaryFile draws names from TemporaryName
 * until the caller's exclusive create accepts one. The descriptor and both names end up in a
 * PendingFile, whose destructor closes and cleans up.
 */
#include "tools/archive/OutputTreeParts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "tools/archive/MemberPath.h"
#include "tools/archive/OutputTree.h"
#include "tools/archive/TerminalText.h"

namespace archive {

namespace output_tree {

std::string Shown(const std::vector<std::string>& components, size_t count) {
    // count must not exceed components.size(); for {a, b, c}, 2 gives a/b, the prefix a walk
    // failed at.
    return EscapeForTerminal(
        JoinPath(std::vector<std::string>(components.begin(), components.begin() + count)));
}

std::string TemporaryName() {
#ifdef _WIN32
    const long process = static_cast<long>(_getpid());
#else
    const long process = static_cast<long>(::getpid());
#endif
    // Keeps names apart within one process and second; the first carries 1.
    static unsigned counter = 0;
    char name[64];
    std::snprintf(name, sizeof name, ".lzh-%ld-%u-%lx.tmp", process, ++counter,
                  static_cast<unsigned long>(std::time(nullptr)));
    return name;
}

int CreateTemporaryFile(const std::function<int(const std::string& name)>& createFile,
                        const std::string& shownPath, std::string& temporary,
                        std::string& problem) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = TemporaryName();
        const int fd = createFile(temporary);
        if (fd >= 0) return fd;
        // Only a taken name merits another try, so createFile must leave errno intact.
        if (errno != EEXIST) {
            problem = "cannot create a file in the directory of " + shownPath + ": " +
                      std::strerror(errno);
            return -1;
        }
    }
    problem = "cannot find a free temporary name";
    return -1;
}

bool MayReplace(bool isDirectory, bool overwrite, std::string& problem) {
    // Tested first, so overwrite never lets a directory be replaced.
    if (isDirectory) {
        problem = "exists and is a directory";
        return false;
    }
    if (!overwrite) {
        problem = "already exists; not overwritten (use -f)";
        return false;
    }
    return true;
}

}  // namespace output_tree

// Takes over directory and fd; the caller must not close them afterwards.
PendingFile::PendingFile(int directory, std::string temporaryName, std::string finalName, int fd,
                         bool overwrite, AttributePolicy policy)
    : directory(directory),
      temporaryName(std::move(temporaryName)),
      finalName(std::move(finalName)),
      fd(fd),
      overwrite(overwrite),
      policy(policy) {}

}  // namespace archive
