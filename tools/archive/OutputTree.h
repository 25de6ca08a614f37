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

// Mode bits and time applied to a finished file or directory.
struct Attributes {
    int64_t modificationTime = 0;  // Unix seconds
    bool hasPermissions = false;
    uint16_t permissions = 0;      // only the 0777 bits are applied, less the umask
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
    // Applies the attributes and renames the file to its final name.
    bool Commit(const Attributes& attributes, std::string& problem);
    // Where the file is being written (POSIX): the handle of its directory and its temporary
    // name there, for removing it when the process is interrupted.
    int DirectoryHandle() const { return directory; }
    const std::string& TemporaryName() const { return temporaryName; }

private:
    friend class OutputTree;
    PendingFile(int directory, std::string temporaryName, std::string finalName, int fd,
                bool overwrite);

    int directory;  // handle of the directory holding the file (owned)
    std::string temporaryName;
    std::string finalName;
    int fd;
    bool overwrite;
    bool committed = false;
    std::string writeError;
    uint64_t length = 0;       // bytes taken by Write
    uint64_t skippedZeros = 0;  // zeros at the end not yet written or skipped over
};

class OutputTree {
public:
    // Opens root (created with its parents when missing). Null with error when it cannot.
    static std::unique_ptr<OutputTree> Open(const std::string& root, std::string& error);
    ~OutputTree();
    OutputTree(const OutputTree&) = delete;
    OutputTree& operator=(const OutputTree&) = delete;

    // Makes the directory and any missing parents.
    bool MakeDirectories(const std::vector<std::string>& components, std::string& problem);
    // Starts the file at components (parents made as needed). Fails when something exists
    // there already, unless overwrite is set and it is not a directory.
    std::unique_ptr<PendingFile> BeginFile(const std::vector<std::string>& components,
                                           bool overwrite, std::string& problem);
    // Makes a symbolic link; the caller has checked where target leads.
    bool MakeSymlink(const std::vector<std::string>& components, const std::string& target,
                     bool overwrite, std::string& problem);
    // Sets a directory's mode and time (after its contents were written).
    bool FinishDirectory(const std::vector<std::string>& components, const Attributes& attributes,
                         std::string& problem);

private:
    explicit OutputTree(int root) : root(root) {}
    // Opens the directory reached by the first count components; makes missing ones when
    // create is set. Returns a handle the caller closes, or -1 with problem set.
    int OpenDirectory(const std::vector<std::string>& components, size_t count, bool create,
                      std::string& problem);
    // Checks what exists at name in directory; false with problem when it may not be replaced.
    bool MayCreate(int directory, const std::string& name, const std::string& shownPath,
                   bool overwrite, std::string& problem);

    int root;
};

}  // namespace archive
