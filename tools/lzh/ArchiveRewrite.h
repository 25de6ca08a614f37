// What the commands that change an archive share (lzh a, u, d): the old archive's members read
// in full before anything is written, and the new archive written to a temporary file beside
// the old one, renamed over it only once it is complete, so that a failed or interrupted run
// leaves the old archive as it was.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/archive/ArchiveInput.h"
#include "tools/archive/MemberHeader.h"
#include "tools/archive/SourceTree.h"
#include "tools/lzh/InterruptCleanup.h"

namespace lzh {

// The temporary file of a new archive; removed on every way out but Commit, interruption
// included.
class TemporaryArchive {
public:
    ~TemporaryArchive() { Discard(); }

    // Creates an empty file beside target, open for reading and writing.
    bool Create(const std::string& target, std::string& error);
    std::FILE* File() const { return file; }
    const std::string& Path() const { return path; }
    // Closes the file, gives it mode and renames it to target.
    bool Commit(const std::string& target, unsigned mode, std::string& error);
    void Discard();

private:
    std::string path;
    std::FILE* file = nullptr;
    RemoveOnInterrupt removal;
};

struct OldMember {
    archive::MemberHeader header;
    std::string key;  // the stored name that new members and selections are compared with
    // The name as lzh l shows it, read in its character set (ArchiveNames); selections are
    // compared with it too.
    std::string readKey;
};

// The archive a command changes, as it is before the run.
class OldArchive {
public:
    // Reads the archive at argument, if it exists: its members, its mode, its identity. A link
    // to an archive is followed, so the archive is replaced and the link kept. Any fault in the
    // old archive fails, so that nothing of it is dropped by accident; so does an archive whose
    // first member does not start at offset 0 (a self-extractor, a damaged first member), as
    // the bytes before it would not be written again. Without keepMembers (lzh c, which
    // replaces the archive) only the first member is read, to tell an archive (damaged or not
    // further on) from a file that is none, which fails. An empty file (as mktemp leaves one)
    // has no members.
    bool Read(const std::string& argument, bool keepMembers, std::string& error);

    bool Exists() const { return existed; }
    // The path to write: the argument, or the file a link leads to.
    const std::string& Path() const { return path; }
    unsigned Mode() const { return mode; }
    archive::ArchiveInput& Input() { return *input; }
    const std::vector<OldMember>& Members() const { return members; }
    // Files a walk of the sources must leave out: the archive (and, once added, its temporary
    // file).
    std::vector<archive::FileIdentity>& Skip() { return skip; }
    void Close() { input.reset(); }

private:
    bool existed = false;
    std::string path;
    unsigned mode = 0;
    std::unique_ptr<archive::FileInput> input;
    std::vector<OldMember> members;
    std::vector<archive::FileIdentity> skip;
};

// Adds the identity of the open temporary file to skip.
void SkipTemporary(const TemporaryArchive& temporary, std::vector<archive::FileIdentity>& skip);

// What a failed run did to the archive, for its message.
std::string Outcome(bool existed, const std::string& archive);

}  // namespace lzh
