// Writes extracted members below one directory and never anywhere else: every path is walked
// one component at a time from the directory's handle without following symbolic links, so a
// link in the tree (from the archive or already on disk) cannot redirect a write. Files are
// written to a temporary name in their directory and renamed into place only once complete.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace archive {

// What a finished file, directory or link is given from its member.
struct Attributes {
    int64_t modificationTime = 0;  // Unix seconds
    bool hasPermissions = false;
    uint16_t permissions = 0;      // mode bits (07777); how many are applied, the policy says
    // The owner: by name where a name is stored and known here, else by number.
    bool hasOwnerIds = false;
    uint32_t userId = 0;
    uint32_t groupId = 0;
    std::string userName;
    std::string groupName;
    // On Windows the read-only, hidden and system bits of the MS-DOS attributes are applied.
    uint8_t msdosAttribute = 0;
};

// How much of what the members say is applied (POSIX), as tar's --same-owner and
// --same-permissions. Set-user-id and set-group-id bits are kept only on an entry whose owner
// was set as stored: on any other owner they would hand out rights nobody gave.
struct AttributePolicy {
    bool restoreOwner = false;  // give entries their stored owner (needs root)
    bool exactModes = false;    // the stored mode as it is; otherwise less the umask
};

// A file being written under a temporary name; removed again unless committed.
class PendingFile {
public:
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Appends the bytes. On POSIX, whole aligned blocks of zeros are not written but skipped,
    // so that they become holes where the file system has them (as cp --sparse=auto makes
    // them); the file reads the same either way.
    bool Write(const uint8_t* data, size_t size);
    // Why the last Write failed.
    const std::string& WriteError() const { return writeError; }
    // Applies the attributes and renames the file to its final name. False with problem when
    // it was not put into place, or when it was but its owner could not be set (the problem
    // says which).
    bool Commit(const Attributes& attributes, std::string& problem);
    // Where the file is being written (POSIX): the handle of its directory and its temporary
    // name there, for removing it when the process is interrupted.
    int DirectoryHandle() const { return directory; }
    const std::string& TemporaryName() const { return temporaryName; }

private:
    friend class OutputTree;
    PendingFile(int directory, std::string temporaryName, std::string finalName, int fd,
                bool overwrite, AttributePolicy policy);

    int directory;  // handle of the directory holding the file (owned)
    std::string temporaryName;
    std::string finalName;
    int fd;
    bool overwrite;
    AttributePolicy policy;
    bool committed = false;
    std::string writeError;
    uint64_t length = 0;       // bytes taken by Write
    uint64_t skippedZeros = 0;  // zeros at the end not yet written or skipped over
};

class OutputTree {
public:
    // Opens root (created with its parents when missing). Null with error when it cannot.
    static std::unique_ptr<OutputTree> Open(const std::string& root, std::string& error,
                                            const AttributePolicy& policy = {});
    ~OutputTree();
    OutputTree(const OutputTree&) = delete;
    OutputTree& operator=(const OutputTree&) = delete;

    // Makes the directory and any missing parents.
    bool MakeDirectories(const std::vector<std::string>& components, std::string& problem);
    // Starts the file at components (parents made as needed). Fails when something exists
    // there already, unless overwrite is set and it is not a directory.
    std::unique_ptr<PendingFile> BeginFile(const std::vector<std::string>& components,
                                           bool overwrite, std::string& problem);
    // Makes a symbolic link with the owner and time of attributes; the caller has checked
    // where target leads. False with problem when it was not made, or when it was but its
    // owner could not be set (the problem says which).
    bool MakeSymlink(const std::vector<std::string>& components, const std::string& target,
                     bool overwrite, const Attributes& attributes, std::string& problem);
    // Sets a directory's owner, mode and time (after its contents were written).
    bool FinishDirectory(const std::vector<std::string>& components, const Attributes& attributes,
                         std::string& problem);

private:
    OutputTree(int root, AttributePolicy policy) : root(root), policy(policy) {}
    // Opens the directory reached by the first count components; makes missing ones when
    // create is set. Returns a handle the caller closes, or -1 with problem set.
    int OpenDirectory(const std::vector<std::string>& components, size_t count, bool create,
                      std::string& problem);
    // Checks what exists at name in directory; false with problem when it may not be replaced.
    bool MayCreate(int directory, const std::string& name, const std::string& shownPath,
                   bool overwrite, std::string& problem);

    int root;
    AttributePolicy policy;
};

}  // namespace archive
