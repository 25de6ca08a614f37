// `lzh a [-q] [-0|-1|-2] [-z] [-o5|-o6|-o7] [--level N] ARCHIVE FILE|DIR...`: creates ARCHIVE,
// or adds to it; -o6 (the default) compresses with the plug-in, -o5 and -o7 with the tool's
// own codec. A member whose name is added again is replaced where it stood; the other members
// are copied over as they are. The new archive is written to a temporary file beside the old
// one and renamed over it only when everything has been written, so a failed run leaves the
// old archive as it was.
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "host/StreamDriver.h"
#include "tools/archive/ArchiveInput.h"
#include "tools/archive/ArchiveReader.h"
#include "tools/archive/ArchiveWriter.h"
#include "tools/archive/HeaderEncoder.h"
#include "tools/archive/NativePath.h"
#include "tools/archive/SourceTree.h"
#include "tools/archive/StoredName.h"
#include "tools/archive/TerminalText.h"
#include "tools/codec/Levels.h"
#include "tools/codec/StreamEncoder.h"
#include "tools/lzh/Commands.h"
#include "tools/lzh/PluginLocator.h"
#include "tools/lzh/Progress.h"
#include "tools/lzh/Workers.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace lzh {

namespace {

constexpr const char* kName = "lzh a";

void Report(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kName, message.c_str());
}

// ---- the temporary file, removed on every way out but success ----

// The path lives in a fixed buffer so that the signal handler can reach it without allocating.
char pendingTemporary[4096];

extern "C" void RemoveTemporaryAndDie(int signalNumber) {
    if (pendingTemporary[0] != '\0') unlink(pendingTemporary);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

class TemporaryArchive {
public:
    ~TemporaryArchive() { Discard(); }

    // Creates an empty file beside target, open for reading and writing.
    bool Create(const std::string& target, std::string& error) {
        std::string pattern = target + ".XXXXXX";
        if (pattern.size() >= sizeof pendingTemporary) {
            error = target + ": path too long";
            return false;
        }
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const int fd = mkstemp(buffer.data());
        if (fd < 0) {
            error = "cannot create a temporary file beside " + target + ": " + std::strerror(errno);
            return false;
        }
        path = buffer.data();
        std::memcpy(pendingTemporary, path.c_str(), path.size() + 1);
#ifndef _WIN32
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(s, RemoveTemporaryAndDie);
#endif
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

    std::FILE* File() const { return file; }
    const std::string& Path() const { return path; }

    // Closes the file, gives it mode and renames it to target.
    bool Commit(const std::string& target, unsigned mode, std::string& error) {
#ifndef _WIN32
        if (fchmod(fileno(file), mode) != 0 || fsync(fileno(file)) != 0) {
            error = path + ": " + std::strerror(errno);
            return false;
        }
#else
        (void)mode;
#endif
        const int closed = std::fclose(file);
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
        path.clear();
        pendingTemporary[0] = '\0';
        return true;
    }

    void Discard() {
        if (file != nullptr) std::fclose(file);
        file = nullptr;
        if (!path.empty()) std::remove(path.c_str());
        path.clear();
        pendingTemporary[0] = '\0';
    }

private:
    std::string path;
    std::FILE* file = nullptr;
};

// ---- what goes into the new archive ----

archive::NewMember MemberOf(const archive::SourceEntry& entry) {
    archive::NewMember member;
    member.kind = entry.kind;
    member.permissions = entry.permissions;
    member.modificationTime = entry.modificationTime;
    member.linkTarget = entry.linkTarget;
    if (entry.kind == archive::NewMemberKind::Directory) {
        member.directory = entry.components;
    } else {
        member.directory.assign(entry.components.begin(), entry.components.end() - 1);
        member.name = entry.components.back();
        member.originalSize = entry.size;
    }
    return member;
}

struct OldMember {
    archive::MemberHeader header;
    std::string key;  // the name new members are compared with
};

// Reads every header of the existing archive; any fault stops the run, so that nothing of
// the old archive is dropped by accident.
bool ReadOldMembers(archive::ArchiveInput& input, const std::string& archivePath,
                    std::vector<OldMember>& members, std::string& error) {
    archive::ArchiveReader reader(input, archivePath);
    for (;;) {
        OldMember old;
        const archive::ArchiveReader::Step step = reader.Next(old.header, error);
        if (step == archive::ArchiveReader::Step::End) {
            // Only members are copied over: a self-extractor's program in front is not.
            if (reader.SkippedBeforeFirstHeader() != 0) {
                Report(archivePath + ": the " + std::to_string(reader.SkippedBeforeFirstHeader()) +
                       " bytes before the first member are not kept");
            }
            return true;
        }
        if (step == archive::ArchiveReader::Step::Error) return false;
        old.key = archive::JoinPath(archive::MakeStoredName(old.header.path).components);
        members.push_back(std::move(old));
    }
}

unsigned NewFileMode() {
#ifdef _WIN32
    return 0666;
#else
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~static_cast<unsigned>(mask);
#endif
}

std::string Ratio(uint64_t packed, uint64_t original) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f%%",
                  original == 0 ? 100.0 : static_cast<double>(packed) * 100.0 / static_cast<double>(original));
    return text;
}

// What a failed run did to the archive, for its message.
std::string Outcome(bool existed, const std::string& archive) {
    return existed ? archive + " is left as it was" : "no archive written";
}

// How the files of a run are compressed: by the plug-in (-lh6-), or by the tool's own codec.
struct MemberMethod {
    bool ownCodec = false;
    codec::Method method = codec::Method::Lh7;
    int level = codec::kDefaultLevel;
    unsigned threads = 1;  // pieces of a member compressed at once
};

host::StreamOutcome EncodeWithCodec(const MemberMethod& how, const host::ByteReader& in,
                                    const host::ByteWriter& out) {
    const codec::EncodeOutcome encoded = codec::EncodeStream(how.method, how.level, in, out, how.threads);
    host::StreamOutcome outcome;
    outcome.ok = encoded.ok;
    outcome.bytesIn = encoded.bytesIn;
    outcome.bytesOut = encoded.bytesOut;
    if (encoded.readFailed) outcome.error = "read error";
    if (encoded.sinkStopped) outcome.error = "output refused";
    return outcome;
}

class Creation {
public:
    Creation(const ToolContext& context, bool quiet, archive::HeaderLevel level, bool store,
             const MemberMethod& how)
        : session(context), quiet(quiet), store(store), level(level), how(how) {}

    int Run(const std::string& archiveArgument, const std::vector<std::string>& sources);

private:
    bool WriteNew(archive::ArchiveWriter& writer, const archive::SourceEntry& entry,
                  bool replacing, std::string& error);

    LazySession session;
    bool quiet;
    bool store;  // every file stored, none compressed
    archive::HeaderLevel level;
    MemberMethod how;
    std::unique_ptr<ProgressLine> progress;
};

bool Creation::WriteNew(archive::ArchiveWriter& writer, const archive::SourceEntry& entry,
                        bool replacing, std::string& error) {
    archive::NewMember member = MemberOf(entry);
    const std::string shownName =
        archive::EscapeForTerminal(archive::JoinPath(entry.components));
    if (entry.kind != archive::NewMemberKind::File) {
        if (!writer.AddEntry(member, error)) {
            error = archive::EscapeForTerminal(entry.path) + ": " + error;
            return false;
        }
    } else {
        std::FILE* source = std::fopen(entry.path.c_str(), "rb");
        if (source == nullptr) {
            error = archive::EscapeForTerminal(entry.path) + ": " + std::strerror(errno);
            return false;
        }
        archive::CompressFunction compress;
        if (store) {
            // Left empty: every file is stored.
        } else if (how.ownCodec) {
            compress = [this](const host::ByteReader& in, const host::ByteWriter& out) {
                return EncodeWithCodec(how, in, out);
            };
        } else {
            compress = [this](const host::ByteReader& in, const host::ByteWriter& out) {
                host::StreamOutcome outcome;
                host::CoderSession* coder = session.Get(outcome.error);
                if (coder == nullptr) return outcome;
                return host::CompressStream(*coder, in, out);
            };
        }
        const char* label = how.ownCodec ? codec::FormatOf(how.method).id : archive::kCompressedMethod;
        const bool added = writer.AddFile(member, source, compress,
                                          [this](uint64_t n) { progress->Advance(n); }, error, label);
        std::fclose(source);
        if (!added) {
            error = archive::EscapeForTerminal(entry.path) + ": " + error;
            return false;
        }
    }
    if (!quiet) {
        progress->Clear();
        const char* what = replacing ? "replaced" : "added";
        if (entry.kind == archive::NewMemberKind::File) {
            std::printf("%s %s  %llu -> %llu  %s  %s\n", what, member.method.c_str(),
                        static_cast<unsigned long long>(member.originalSize),
                        static_cast<unsigned long long>(member.packedSize),
                        Ratio(member.packedSize, member.originalSize).c_str(), shownName.c_str());
        } else if (entry.kind == archive::NewMemberKind::Directory) {
            std::printf("%s -lhd-  %s/\n", what, shownName.c_str());
        } else {
            std::printf("%s -lhd-  %s -> %s\n", what, shownName.c_str(),
                        archive::EscapeForTerminal(entry.linkTarget).c_str());
        }
    }
    return true;
}

int Creation::Run(const std::string& archiveArgument, const std::vector<std::string>& sources) {
    std::string error;
    std::string archivePath = archiveArgument;
    std::vector<archive::FileIdentity> skip;
    unsigned mode = NewFileMode();

    // The existing archive, if any: its members, its mode, and its identity (never added to
    // itself). A link to an archive is followed, so the archive is replaced and the link kept.
    std::unique_ptr<archive::FileInput> oldInput;
    std::vector<OldMember> oldMembers;
    bool existed = false;
    struct stat st {};
    if (stat(archivePath.c_str(), &st) == 0) {
        existed = true;
        if (!S_ISREG(st.st_mode)) {
            Report(archivePath + ": not a regular file");
            return kExitFailed;
        }
        std::error_code ec;
        const std::filesystem::path resolved =
            std::filesystem::canonical(archive::NativePath(archivePath), ec);
        if (!ec) archivePath = archive::NarrowPath(resolved);
        mode = static_cast<unsigned>(st.st_mode & 07777);
#ifdef _WIN32
        archive::FileIdentity self;
        if (archive::IdentifyFile(archivePath, self)) skip.push_back(self);
#else
        skip.push_back({st.st_dev, st.st_ino});
#endif
        oldInput = archive::FileInput::Open(archivePath, error);
        if (!oldInput || !ReadOldMembers(*oldInput, archivePath, oldMembers, error)) {
            Report(archive::EscapeForTerminal(error) + "; " + Outcome(true, archiveArgument));
            return kExitFailed;
        }
    } else if (errno != ENOENT) {
        Report(archivePath + ": " + std::strerror(errno));
        return kExitFailed;
    }

    TemporaryArchive temporary;
    if (!temporary.Create(archivePath, error)) {
        Report(error);
        return kExitFailed;
    }
#ifdef _WIN32
    archive::FileIdentity temporaryIdentity;
    if (archive::IdentifyFile(temporary.Path(), temporaryIdentity)) skip.push_back(temporaryIdentity);
#else
    struct stat tempStat {};
    if (fstat(fileno(temporary.File()), &tempStat) == 0) {
        skip.push_back({tempStat.st_dev, tempStat.st_ino});
    }
#endif

    archive::SourceList list;
    const bool collected = archive::CollectSources(sources, skip, list, error);
    for (const std::string& note : list.notes) Report(archive::EscapeForTerminal(note));
    if (!collected) {
        Report(archive::EscapeForTerminal(error) + "; " + Outcome(existed, archiveArgument));
        return kExitFailed;
    }

    uint64_t total = 0;
    std::map<std::string, size_t> newByName;
    for (size_t i = 0; i < list.entries.size(); ++i) {
        total += list.entries[i].size;
        newByName.emplace(archive::JoinPath(list.entries[i].components), i);
    }
    progress = std::make_unique<ProgressLine>(!quiet, total);

    archive::ArchiveWriter writer(temporary.File(), level);
    std::vector<bool> written(list.entries.size(), false);
    bool ok = true;
    for (const OldMember& old : oldMembers) {
        const auto found = newByName.find(old.key);
        if (found == newByName.end()) {
            const uint64_t end = old.header.dataOffset + old.header.packedSize;
            ok = writer.CopyRaw(*oldInput, old.header.headerOffset, end - old.header.headerOffset,
                                error);
        } else if (!written[found->second]) {
            // Replaced where it stood; a second old member of the same name is dropped.
            ok = WriteNew(writer, list.entries[found->second], true, error);
            written[found->second] = true;
        }
        if (!ok) break;
    }
    for (size_t i = 0; ok && i < list.entries.size(); ++i) {
        if (!written[i]) ok = WriteNew(writer, list.entries[i], false, error);
    }
    if (ok) ok = writer.Finish(error);
    progress->Clear();
    oldInput.reset();
    if (ok) ok = temporary.Commit(archivePath, mode, error);
    if (!ok) {
        // Names in the message are escaped where it was put together.
        Report(error + "; " + Outcome(existed, archiveArgument));
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace

int RunCreate(const Request& request, const ToolContext& context) {
    if (request.operands.size() < 2) {
        Report("expects an archive name and the files to add (lzh a --help shows the usage)");
        return kExitUsage;
    }
    MemberMethod how;
    if (request.methodDigit == 5 || request.methodDigit == 7) {
        how.ownCodec = true;
        how.method = request.methodDigit == 5 ? codec::Method::Lh5 : codec::Method::Lh7;
        if (request.compressionLevel != 0) how.level = request.compressionLevel;
        how.threads = static_cast<unsigned>(WorkerCount(request));
    } else if (request.compressionLevel != 0) {
        // The plug-in's -lh6- compressor has a single level.
        Report("--level, --fast and --best apply to o5 and o7 (for example lzh a -o7 --best)");
        return kExitUsage;
    }
    const archive::HeaderLevel level = request.headerLevel < 0
                                           ? archive::HeaderLevel::Level2
                                           : static_cast<archive::HeaderLevel>(request.headerLevel);
    const std::vector<std::string> sources(request.operands.begin() + 1, request.operands.end());
    Creation creation(context, request.quiet, level, request.store, how);
    return creation.Run(request.operands.front(), sources);
}

}  // namespace lzh
