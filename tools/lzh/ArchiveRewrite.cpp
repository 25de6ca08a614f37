/*
 * Reads an archive that is about to change and puts its successor in place by a rename. Read
 * follows links to the real file, takes its mode and identity, and then collects the members with
 * two names each, stopping at the first fault. On the writing side, path, file and removal
 * describe one temporary file between them: Create fills them in, a successful Commit clears them,
 * and whatever is still set after a failure is what Discard cleans up. Errors come back as text
 * together with false.
 */
#include "tools/lzh/ArchiveRewrite.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tools/archive/ArchiveNames.h"
#include "tools/archive/ArchiveReader.h"
#include "tools/archive/NameComponents.h"
#include "tools/archive/NativePath.h"
#include "tools/archive/StoredName.h"
#include "tools/archive/TerminalText.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace lzh {

namespace {

unsigned NewFileMode() {
#ifdef _WIN32
    return 0666;
#else
    // The mask can only be read by setting it, so it is set to 0 and put back at once. A mask of
    // 022 gives 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~static_cast<unsigned>(mask);
#endif
}

}  // namespace

bool TemporaryArchive::Create(const std::string& target, std::string& error) {
    std::string pattern = target + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkstemp writes the name it chose over the X's, so it needs a writable, terminated buffer and
    // not the string itself.
    buffer.push_back('\0');
    int fd = -1;
    {
        // Created and marked before a signal can end the run.
        InterruptsHeld held;
        fd = mkstemp(buffer.data());
        if (fd >= 0) removal.Mark(RemoveOnInterrupt::kCurrentDirectory, buffer.data());
    }
    if (fd < 0) {
        error = "cannot create a temporary file beside " + target + ": " + std::strerror(errno);
        return false;
    }
    // Set before fdopen can fail: Discard then still removes the file, although there is no stream
    // to close.
    path = buffer.data();
    file = fdopen(fd, "w+b");
    if (file == nullptr) {
        error = path + ": " + std::strerror(errno);
        close(fd);
        return false;
    }
    // Headers are written in pieces: a larger buffer keeps the writes few.
    std::setvbuf(file, nullptr, _IOFBF, 64 * 1024);
    return true;
}

bool TemporaryArchive::Commit(const std::string& target, unsigned mode, std::string& error) {
#ifndef _WIN32
    // mkstemp creates the file for its owner alone, so the wanted mode is set through the
    // descriptor while the file is still open.
    if (fchmod(fileno(file), mode) != 0 || fsync(fileno(file)) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
#else
    (void)mode;
#endif
    const int closed = std::fclose(file);
    // fclose ends the stream even when it fails, so the pointer is cleared before the result is
    // looked at; otherwise Discard would close it twice. The path stays set until the rename has
    // succeeded, which lets Discard remove the file after either failure.
    file = nullptr;
    if (closed != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(archive::NativePath(path), archive::NativePath(target), ec);
    if (ec) {
        error = "cannot rename " + path + " to " + target + ": " + ec.message();
        return false;
    }
    removal.Release();
    path.clear();
    return true;
}

// Works in every state and may run repeatedly: after a Commit or an earlier Discard both file and
// path are empty. The interrupt mark is dropped only after the removal, so a signal in between
// still finds the file marked.
void TemporaryArchive::Discard() {
    if (file != nullptr) std::fclose(file);
    file = nullptr;
    if (!path.empty()) std::remove(path.c_str());
    removal.Release();
    path.clear();
}

bool OldArchive::Read(const std::string& argument, bool keepMembers, std::string& error) {
    path = argument;
    mode = NewFileMode();
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        // No archive yet is a success: existed stays false, the mode is that of a new file, and
        // input stays null, so Input() must not be called.
        if (errno == ENOENT) return true;
        error = path + ": " + std::strerror(errno);
        return false;
    }
    existed = true;
    if (!S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
        return false;
    }
    std::error_code ec;
    const std::filesystem::path resolved =
        std::filesystem::canonical(archive::NativePath(path), ec);
    if (!ec) path = archive::NarrowPath(resolved);
    // Keeps the permission, set-id and sticky bits and drops the file type: 0100644 becomes 0644.
    mode = static_cast<unsigned>(st.st_mode & 07777);
#ifdef _WIN32
    archive::FileIdentity self;
    if (archive::IdentifyFile(path, self)) skip.push_back(self);
#else
    skip.push_back({st.st_dev, st.st_ino});
#endif
    if (st.st_size == 0) return true;
    input = archive::FileInput::Open(path, error);
    if (!input) return false;
    archive::ArchiveReader reader(*input, path);
    if (!keepMembers) {
        // Only an archive is replaced: a file that has no first member is no old archive but a
        // name given by mistake, and stays.
        OldMember first;
        const archive::ArchiveReader::Step step = reader.Next(first.header, error);
        input.reset();
        if (step == archive::ArchiveReader::Step::Error) {
            error += " (only an archive is replaced)";
            return false;
        }
        return true;
    }
    for (;;) {
        OldMember old;
        const archive::ArchiveReader::Step step = reader.Next(old.header, error);
        if (step == archive::ArchiveReader::Step::Error) return false;
        // Only members are copied into the new archive: bytes in front of the first one (a
        // self-extractor's program, or a damaged member) would be lost without a word.
        if (!reader.LeadingDamage().empty()) {
            error = reader.LeadingDamage() + "; not rewritten: the damaged member would be lost";
            return false;
        }
        if (reader.SkippedBeforeFirstHeader() != 0) {
            error = archive::EscapeForTerminal(path) + ": the first member starts at offset " +
                    std::to_string(reader.SkippedBeforeFirstHeader()) +
                    " (a self-extracting program, or bytes that are no member, come first); not "
                    "rewritten, as they would be lost: extract the members and create a new "
                    "archive";
            return false;
        }
        if (step == archive::ArchiveReader::Step::End) break;
        old.key = archive::JoinPath(archive::MakeStoredName(old.header.path).components);
        members.push_back(std::move(old));
    }
    // Two passes are needed: every header is surveyed before Decide, and only then is any name
    // read. Read works on a copy, so the header kept in members stays as it was stored.
    archive::ArchiveNames names;
    for (const OldMember& old : members) names.Survey(old.header);
    names.Decide();
    for (OldMember& old : members) {
        archive::MemberHeader read = old.header;
        names.Read(read);
        old.readKey = archive::JoinPath(archive::MakeStoredName(read.path).components);
    }
    return true;
}

// Needs the file between Create and Commit, as the stream or the path is used to identify it. If
// that fails, nothing is added and no error is reported.
void SkipTemporary(const TemporaryArchive& temporary, std::vector<archive::FileIdentity>& skip) {
#ifdef _WIN32
    archive::FileIdentity identity;
    identity.mentioned = false;
    if (archive::IdentifyFile(temporary.Path(), identity)) skip.push_back(identity);
#else
    struct stat st {};
    if (fstat(fileno(temporary.File()), &st) == 0) skip.push_back({st.st_dev, st.st_ino, false});
#endif
}

std::string Outcome(bool existed, const std::string& archive) {
    return existed ? archive + " is left as it was" : "no archive written";
}

}  // namespace lzh
