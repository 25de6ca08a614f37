// `lzh a [-q] [-0|-1|-2] ARCHIVE FILE|DIR...`: creates ARCHIVE, or adds to it. A member whose
// name is added again is replaced where it stood; the other members are copied over as they
// are. The new archive is written to a temporary file beside the old one and renamed over it
// only when everything has been written, so a failed run leaves the old archive as it was.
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
#include "tools/archive/FilePacker.h"
#include "tools/archive/HeaderEncoder.h"
#include "tools/archive/NativePath.h"
#include "tools/archive/OrderedPipeline.h"
#include "tools/archive/SourceTree.h"
#include "tools/archive/StoredName.h"
#include "tools/archive/TerminalText.h"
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

// Files packed ahead of the one being written, per worker. Each holds at most
// SpillBuffer::kMemoryLimit in memory (the rest waits in a temporary file), so the members
// waiting for their turn add at most kPendingPerWorker times that per worker.
constexpr size_t kPendingPerWorker = 2;

// A file member packed by a worker, waiting for its turn in the archive.
struct PackedMember {
    std::string error;  // empty: packed
    archive::PackedFacts facts;
    std::unique_ptr<archive::SpillBuffer> data;
};

class Creation {
public:
    Creation(const ToolContext& context, bool quiet, archive::HeaderLevel level, bool store,
             size_t workers)
        : session(context, workers), quiet(quiet), store(store), level(level), workers(workers) {}

    int Run(const std::string& archiveArgument, const std::vector<std::string>& sources);

private:
    // Writes a new member straight into the archive (one worker, and every member that is not
    // a file).
    bool WriteNew(archive::ArchiveWriter& writer, const archive::SourceEntry& entry,
                  bool replacing, std::string& error);
    // Packs a file on a worker, ahead of its turn.
    PackedMember Pack(const archive::SourceEntry& entry, size_t worker);
    // Writes a file packed before, at its turn.
    bool WritePacked(archive::ArchiveWriter& writer, const archive::SourceEntry& entry,
                     PackedMember& packed, bool replacing, std::string& error);
    archive::CompressFunction Compressor(size_t worker);
    void PrintAdded(const archive::SourceEntry& entry, const archive::NewMember& member,
                    bool replacing);

    LazySession session;
    bool quiet;
    bool store;  // every file stored, none compressed
    archive::HeaderLevel level;
    size_t workers;
    std::unique_ptr<ProgressLine> progress;
};

archive::CompressFunction Creation::Compressor(size_t worker) {
    if (store) return {};
    return [this, worker](const host::ByteReader& in, const host::ByteWriter& out) {
        host::StreamOutcome outcome;
        host::CoderSession* coder = session.Get(outcome.error, worker);
        if (coder == nullptr) return outcome;
        return host::CompressStream(*coder, in, out);
    };
}

PackedMember Creation::Pack(const archive::SourceEntry& entry, size_t worker) {
    PackedMember packed;
    std::FILE* source = std::fopen(entry.path.c_str(), "rb");
    if (source == nullptr) {
        packed.error = archive::EscapeForTerminal(entry.path) + ": " + std::strerror(errno);
        return packed;
    }
    packed.data = std::make_unique<archive::SpillBuffer>();
    archive::SpillTarget target(*packed.data);
    const bool done = archive::PackFile(source, entry.size, Compressor(worker),
                                        [this](uint64_t n) { progress->Advance(n); }, target,
                                        packed.facts, packed.error);
    std::fclose(source);
    if (!done) packed.error = archive::EscapeForTerminal(entry.path) + ": " + packed.error;
    return packed;
}

bool Creation::WritePacked(archive::ArchiveWriter& writer, const archive::SourceEntry& entry,
                           PackedMember& packed, bool replacing, std::string& error) {
    if (!packed.error.empty()) {
        error = packed.error;
        return false;
    }
    archive::NewMember member = MemberOf(entry);
    if (!writer.AddPacked(member, packed.facts, *packed.data, error)) {
        error = archive::EscapeForTerminal(entry.path) + ": " + error;
        return false;
    }
    PrintAdded(entry, member, replacing);
    return true;
}

bool Creation::WriteNew(archive::ArchiveWriter& writer, const archive::SourceEntry& entry,
                        bool replacing, std::string& error) {
    archive::NewMember member = MemberOf(entry);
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
        const bool added = writer.AddFile(member, source, Compressor(0),
                                          [this](uint64_t n) { progress->Advance(n); }, error);
        std::fclose(source);
        if (!added) {
            error = archive::EscapeForTerminal(entry.path) + ": " + error;
            return false;
        }
    }
    PrintAdded(entry, member, replacing);
    return true;
}

void Creation::PrintAdded(const archive::SourceEntry& entry, const archive::NewMember& member,
                          bool replacing) {
    if (quiet) return;
    const std::string shownName =
        archive::EscapeForTerminal(archive::JoinPath(entry.components));
    const char* what = replacing ? "replaced" : "added";
    progress->Above([&] {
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
    });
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
    // What goes into the new archive, in order: the old members kept as they are, each new
    // entry that replaces one in its place (a second old member of the same name is dropped),
    // then the other new entries in the order of the arguments.
    struct Placement {
        const OldMember* old = nullptr;  // copied as it is
        size_t entry = 0;                // else this new entry
        bool replacing = false;
    };
    std::vector<Placement> placements;
    std::vector<bool> placed(list.entries.size(), false);
    for (const OldMember& old : oldMembers) {
        const auto found = newByName.find(old.key);
        if (found == newByName.end()) {
            placements.push_back({&old, 0, false});
        } else if (!placed[found->second]) {
            placements.push_back({nullptr, found->second, true});
            placed[found->second] = true;
        }
    }
    for (size_t i = 0; i < list.entries.size(); ++i) {
        if (!placed[i]) placements.push_back({nullptr, i, false});
    }

    // With several workers the files are packed side by side, ahead of their turn; the archive
    // itself is written on this thread, one member after the other, in the order above.
    bool ok = true;
    archive::OrderedPipeline<PackedMember> pipeline(workers, workers * kPendingPerWorker);
    auto nothing = [](size_t) { return PackedMember{}; };
    for (const Placement& placement : placements) {
        if (placement.old != nullptr) {
            const archive::MemberHeader& header = placement.old->header;
            pipeline.Submit(nothing, [&, header](PackedMember&) {
                if (!ok) return;
                const uint64_t end = header.dataOffset + header.packedSize;
                ok = writer.CopyRaw(*oldInput, header.headerOffset, end - header.headerOffset, error);
            });
        } else {
            const archive::SourceEntry& entry = list.entries[placement.entry];
            const bool replacing = placement.replacing;
            if (workers > 1 && entry.kind == archive::NewMemberKind::File) {
                pipeline.Submit([this, &entry](size_t worker) { return Pack(entry, worker); },
                                [&, replacing](PackedMember& packed) {
                                    if (ok) ok = WritePacked(writer, entry, packed, replacing, error);
                                });
            } else {
                pipeline.Submit(nothing, [&, replacing](PackedMember&) {
                    if (ok) ok = WriteNew(writer, entry, replacing, error);
                });
            }
        }
        if (!ok) break;
    }
    if (ok) pipeline.Drain();
    // After a failure nothing more is packed or written.
    pipeline.Cancel();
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
    if (request.methodDigit != 0 && request.methodDigit != 6) {
        Report("o" + std::to_string(request.methodDigit) +
               ": members are written as -lh6- only (o6)");
        return kExitUsage;
    }
    const archive::HeaderLevel level = request.headerLevel < 0
                                           ? archive::HeaderLevel::Level2
                                           : static_cast<archive::HeaderLevel>(request.headerLevel);
    const std::vector<std::string> sources(request.operands.begin() + 1, request.operands.end());
    Creation creation(context, request.quiet, level, request.store, WorkerCount(request));
    return creation.Run(request.operands.front(), sources);
}

}  // namespace lzh
