// Gathers what `lzh a` adds: the files, directories (taken recursively) and symbolic links
// named on the command line, each with the name it gets in the archive.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/archive/HeaderEncoder.h"

namespace archive {

struct SourceEntry {
    std::string path;                     // where to read it
    std::vector<std::string> components;  // stored name, never empty
    NewMemberKind kind = NewMemberKind::File;
    uint64_t size = 0;  // of a regular file, when it was looked at
    int64_t modificationTime = 0;
    uint16_t permissions = 0;
    std::string linkTarget;
    // The owner (POSIX): ids, and the names when the system knows them.
    bool hasOwner = false;
    uint32_t userId = 0;
    uint32_t groupId = 0;
    std::string userName;
    std::string groupName;
    // Windows: the MS-DOS attributes and the three time stamps.
    bool hasWindowsFacts = false;
    uint8_t msdosAttribute = 0;
    WindowsTimes windowsTimes;
    uint32_t codePage = 0;  // the Windows code page the components are in; 0: UTF-8 as given
};

// A file the walk must not pick up (the archive being written and its temporary file).
struct FileIdentity {
    uint64_t device = 0;  // wide enough for a Windows volume serial number and file index
    uint64_t inode = 0;
    // Said in a note when the walk meets it: the archive is, its temporary file (a name the
    // user never gave) is not.
    bool mentioned = true;
};

#ifdef _WIN32
// Fills identity for the file at path; false when it cannot be opened.
bool IdentifyFile(const std::string& path, FileIdentity& identity);
// The MS-DOS attributes and time stamps of the file at path; false when they cannot be read.
bool ReadWindowsFacts(const std::string& path, uint8_t& attributes, WindowsTimes& times);
#endif

struct SourceList {
    std::vector<SourceEntry> entries;
    // Things worth telling the user that do not stop the run: names made relative, special
    // files and the archive itself left out, duplicates dropped.
    std::vector<std::string> notes;
    // Inputs that could not be taken, each message saying what was done instead: a path that
    // cannot be read (with the reason), a special file named on the command line ("not
    // added"), a directory whose contents cannot be read (added without them). The walk goes
    // on without them.
    std::vector<std::string> failures;
};

// Walks the paths in order; directory contents come right after their directory, sorted by
// name. Symbolic links are stored as links, never followed. A path that cannot be read is left
// out and listed in list.failures; the result is then false with the first failure in error,
// and the list holds everything else.
bool CollectSources(const std::vector<std::string>& paths, const std::vector<FileIdentity>& skip,
                    SourceList& list, std::string& error);

}  // namespace archive
