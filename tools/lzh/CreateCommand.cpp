// `lzh a [-q] [-0|-1|-2] [-z] [-o5|-o6|-o7] [--level N] ARCHIVE FILE|DIR...`: creates ARCHIVE,
// or adds to it; -o5 (the default) and -o7 compress with the tool's own codec (tools/codec/),
// -o6 with the plug-in. `lzh c` makes the archive anew; `lzh m` removes each file once its
// member is stored and verified (MovedFiles.h); with n nothing is written. A member
// whose name is added again is replaced where it stood; the other members are copied over as
// they are. `lzh u` does the same but replaces a member only with a newer file. The new archive
// replaces the old one only once it is complete (ArchiveRewrite.h).
//
// With -j N, N workers pack the files side by side, ahead of their turn, each with a coder of
// its own; the archive itself is written on one thread, member after member in the order one
// worker would write them, so archive, lines, messages and exit status are the same.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/StreamDriver.h"
#include "tools/archive/ArchiveWriter.h"
#include "tools/archive/FilePacker.h"
#include "tools/archive/HeaderEncoder.h"
#include "tools/archive/NameCharset.h"
#include "tools/archive/NameComponents.h"
#include "tools/archive/OrderedPipeline.h"
#include "tools/archive/SourceTree.h"
#include "tools/archive/StoredName.h"
#include "tools/archive/TerminalText.h"
#include "tools/codec/Levels.h"
#include "tools/codec/StreamEncoder.h"
#include "tools/lzh/ArchiveArgument.h"
#include "tools/lzh/ArchiveRewrite.h"
#include "tools/lzh/Commands.h"
#include "tools/lzh/MovedFiles.h"
#include "tools/lzh/PluginLocator.h"
#include "tools/lzh/Progress.h"
#include "tools/lzh/Report.h"
#include "tools/lzh/Workers.h"

namespace lzh {

namespace {

// ---- what goes into the new archive ----

// A Unix time as a FILETIME (100 ns since 1601).
uint64_t FileTimeOf(int64_t unixSeconds) {
    constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
    const int64_t seconds = unixSeconds + kSecondsFrom1601To1970;
    return seconds < 0 ? 0 : static_cast<uint64_t>(seconds) * 10'000'000u;
}

// The system the members of this run say they come from: this one, or none with g.
archive::NewMemberSystem SystemOf(const Request& request) {
    if (request.generic) return archive::NewMemberSystem::Generic;
#ifdef _WIN32
    return archive::NewMemberSystem::Windows;
#else
    return archive::NewMemberSystem::Unix;
#endif
}

archive::NewMember MemberOf(const archive::SourceEntry& entry, archive::NewMemberSystem system) {
    archive::NewMember member;
    member.kind = entry.kind;
    member.permissions = entry.permissions;
    member.modificationTime = entry.modificationTime;
    member.linkTarget = entry.linkTarget;
    member.system = system;
    member.hasOwner = entry.hasOwner;
    member.userId = entry.userId;
    member.groupId = entry.groupId;
    member.userName = entry.userName;
    member.groupName = entry.groupName;
    if (entry.hasWindowsFacts) {
        member.msdosAttribute = entry.msdosAttribute;
        member.windowsTimes = entry.windowsTimes;
    } else {
        constexpr uint8_t kArchive = 0x20;
        constexpr uint8_t kDirectory = 0x10;
        member.msdosAttribute = entry.kind == archive::NewMemberKind::Directory ? kDirectory : kArchive;
        const uint64_t time = FileTimeOf(entry.modificationTime);
        member.windowsTimes = {time, time, time};
    }
    member.codePage = entry.codePage;
    if (entry.kind == archive::NewMemberKind::Directory) {
        member.directory = entry.components;
    } else {
        member.directory.assign(entry.components.begin(), entry.components.end() - 1);
        member.name = entry.components.back();
        member.originalSize = entry.size;
    }
    return member;
}

// Whether the file on disk is newer than the member (lzh u). MS-DOS times (levels 0 and 1)
// are rounded down to even seconds: one second more is no newer.
bool NewerThan(const archive::SourceEntry& entry, const archive::MemberHeader& member) {
    const int64_t slack = member.level <= 1 ? 1 : 0;
    return entry.modificationTime > member.modificationTime + slack;
}

std::string Ratio(uint64_t packed, uint64_t original) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f%%",
                  original == 0 ? 100.0 : static_cast<double>(packed) * 100.0 / static_cast<double>(original));
    return text;
}

// How one new member went.
enum class Added { Yes, SourceFailed, Fatal };

// Files packed ahead of the one being written, per worker. Each holds at most
// SpillBuffer::kMemoryLimit in memory (the rest waits in a temporary file), so the members
// waiting for their turn add at most kPendingPerWorker times that per worker.
constexpr size_t kPendingPerWorker = 2;

// A file packed by a worker, waiting for its turn in the archive.
struct PackedMember {
    Added status = Added::Yes;
    std::string error;  // when status is not Yes
    archive::PackedFacts facts;
    std::unique_ptr<archive::SpillBuffer> data;
};

// How the files of a run are compressed: by the plug-in (-lh6-), or by the tool's own codec.
struct MemberMethod {
    bool ownCodec = false;
    codec::Method method = codec::Method::Lh7;
    int level = codec::kDefaultLevel;
};

MemberMethod MethodOf(const Request& request) {
    MemberMethod how;
    // o5 unless another method is asked for: -lh5- is what every LHA reader knows.
    if (request.methodDigit != 6) {
        how.ownCodec = true;
        how.method = request.methodDigit == 7 ? codec::Method::Lh7 : codec::Method::Lh5;
        if (request.compressionLevel != 0) how.level = request.compressionLevel;
    }
    return how;
}

host::StreamOutcome EncodeWithCodec(const MemberMethod& how, unsigned threads,
                                    const host::ByteReader& in, const host::ByteWriter& out) {
    const codec::EncodeOutcome encoded = codec::EncodeStream(how.method, how.level, in, out, threads);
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
    Creation(const Request& request, const ToolContext& context)
        : session(context, WorkerCount(request)),
          workers(WorkerCount(request)),
          name("lzh " + request.command),
          quiet(request.quiet),
          store(request.store),
          onlyNewer(request.command == "u"),
          anew(request.command == "c"),
          dryRun(request.dryRun),
          moveFiles(request.moveFiles),
          context(context),
          how(MethodOf(request)),
          system(SystemOf(request)),
          level(request.headerLevel < 0 ? archive::HeaderLevel::Level2
                                        : static_cast<archive::HeaderLevel>(request.headerLevel)),
          charset(request.charset) {}

    int Run(const std::string& archiveArgument, const std::vector<std::string>& sources);

private:
    // One place in the new archive.
    static constexpr size_t kNoEntry = static_cast<size_t>(-1);
    struct Placement {
        const OldMember* old;  // kept; with an entry: kept should its file fail to be read
        size_t entry;          // the new entry written here, or kNoEntry
    };

    // The entries to add, those that cannot be read or named at this level reported and
    // counted as failures.
    std::vector<archive::SourceEntry> Collect(const std::vector<std::string>& sources,
                                              const std::vector<archive::FileIdentity>& skip);
    void StartProgress(const std::vector<archive::SourceEntry>& entries);
    // The order of the new archive's members.
    std::vector<Placement> Plan(const OldArchive& old,
                                const std::vector<archive::SourceEntry>& entries) const;
    // lzh an: the new entries as they would be placed, one line each; nothing is written.
    void ShowPlan(const std::vector<archive::SourceEntry>& entries,
                  const std::vector<Placement>& placements) const;
    // Writes the members as placed; false after a failure that stops the run (error says it).
    bool Write(archive::ArchiveWriter& writer, OldArchive& old,
               const std::vector<archive::SourceEntry>& entries,
               const std::vector<Placement>& placements, std::string& error);
    // Writes a new member straight into the archive (one worker, and members that are not
    // files).
    Added WriteNew(archive::ArchiveWriter& writer, const archive::SourceEntry& entry,
                   bool replacing, std::string& error);
    // Packs a file on a worker, ahead of its turn.
    PackedMember Pack(const archive::SourceEntry& entry, size_t worker);
    // Writes a file packed before, at its turn.
    Added WritePacked(archive::ArchiveWriter& writer, const archive::SourceEntry& entry,
                      PackedMember& packed, bool replacing, std::string& error);
    // size: the bytes of the file, which set the codec's threads for it.
    archive::CompressFunction Compressor(size_t worker, uint64_t size);
    unsigned CodecThreadsFor(uint64_t size) const;
    // The method id of the members Compressor makes.
    const char* Label() const {
        return how.ownCodec ? codec::FormatOf(how.method).id : archive::kCompressedMethod;
    }
    void PrintAdded(const archive::SourceEntry& entry, const archive::NewMember& member,
                    bool replacing);
    void Report(const std::string& message) const {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), message.c_str());
    }

    LazySession session;
    size_t workers;
    std::string name;  // "lzh a", for messages
    bool quiet;
    bool store;      // every file stored, none compressed
    bool onlyNewer;  // lzh u: a file replaces its member only when it is newer
    bool anew;       // lzh c: the old archive's members are not kept
    bool dryRun;     // n: say what would be added, write nothing
    bool moveFiles;  // lzh m: remove the files stored, once verified
    const ToolContext& context;
    std::vector<archive::SourceEntry> stored;  // the entries written, for moveFiles
    MemberMethod how;
    archive::NewMemberSystem system;
    uint64_t totalFileBytes = 0;  // of the files of the run, for CodecThreadsFor
    uint64_t added = 0;     // new members written
    uint64_t failures = 0;  // inputs not added
    archive::HeaderLevel level;
    std::string charset;  // --charset: the names are stored in it; empty: as they are (UTF-8)
    std::unique_ptr<ProgressLine> progress;
};

// Threads of the codec for one file: the workers are shared out among the files by size, so
// that a single large file gets them all, many small files one each, and a large file among
// small ones its share (dickens, a third of the corpus, 5 of 15). Sharing them by count gave a
// large file one thread among many files, and the whole run waited for it. A file gets no more
// threads than it has pieces; the output does not depend on the count.
unsigned Creation::CodecThreadsFor(uint64_t size) const {
    if (workers <= 1 || totalFileBytes == 0) return 1;
    const double share = static_cast<double>(size) / static_cast<double>(totalFileBytes) * static_cast<double>(workers);
    const uint64_t pieces = size / codec::kPieceSize + 1;
    const uint64_t most = std::min<uint64_t>(workers, pieces);
    return static_cast<unsigned>(std::clamp<uint64_t>(static_cast<uint64_t>(share + 0.5), 1, most));
}

archive::CompressFunction Creation::Compressor(size_t worker, uint64_t size) {
    if (store) return {};
    if (how.ownCodec) {
        return [this, threads = CodecThreadsFor(size)](const host::ByteReader& in, const host::ByteWriter& out) {
            return EncodeWithCodec(how, threads, in, out);
        };
    }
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
        packed.status = Added::SourceFailed;
        packed.error = archive::EscapeForTerminal(entry.path) + ": " + std::strerror(errno);
        return packed;
    }
    packed.data = std::make_unique<archive::SpillBuffer>();
    archive::SpillTarget target(*packed.data);
    const archive::PackOutcome outcome =
        archive::PackFile(source, entry.size, Compressor(worker, entry.size),
                          [this](uint64_t n) { progress->Advance(n); }, target, packed.facts,
                          packed.error, Label());
    std::fclose(source);
    if (outcome != archive::PackOutcome::Packed) {
        packed.status = outcome == archive::PackOutcome::SourceFailed ? Added::SourceFailed
                                                                      : Added::Fatal;
        packed.error = archive::EscapeForTerminal(entry.path) + ": " + packed.error;
        packed.data.reset();
    }
    return packed;
}

Added Creation::WritePacked(archive::ArchiveWriter& writer, const archive::SourceEntry& entry,
                            PackedMember& packed, bool replacing, std::string& error) {
    if (packed.status != Added::Yes) {
        error = packed.error;
        return packed.status;
    }
    archive::NewMember member = MemberOf(entry, system);
    if (!writer.AddPacked(member, packed.facts, *packed.data, error)) {
        error = archive::EscapeForTerminal(entry.path) + ": " + error;
        return Added::Fatal;
    }
    PrintAdded(entry, member, replacing);
    return Added::Yes;
}

Added Creation::WriteNew(archive::ArchiveWriter& writer, const archive::SourceEntry& entry,
                         bool replacing, std::string& error) {
    archive::NewMember member = MemberOf(entry, system);
    if (entry.kind != archive::NewMemberKind::File) {
        if (!writer.AddEntry(member, error)) {
            error = archive::EscapeForTerminal(entry.path) + ": " + error;
            return Added::Fatal;
        }
    } else {
        std::FILE* source = std::fopen(entry.path.c_str(), "rb");
        if (source == nullptr) {
            error = archive::EscapeForTerminal(entry.path) + ": " + std::strerror(errno);
            return Added::SourceFailed;
        }
        const bool added = writer.AddFile(member, source, Compressor(0, entry.size),
                                          [this](uint64_t n) { progress->Advance(n); }, error,
                                          Label());
        std::fclose(source);
        if (!added) {
            error = archive::EscapeForTerminal(entry.path) + ": " + error;
            return writer.SourceFailed() ? Added::SourceFailed : Added::Fatal;
        }
    }
    PrintAdded(entry, member, replacing);
    return Added::Yes;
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
    OldArchive old;
    if (!old.Read(archiveArgument, !anew, error)) {
        Report(archive::EscapeForTerminal(error) + "; " + Outcome(old.Exists(), archiveArgument));
        return kExitFailed;
    }
    if (dryRun) {
        // Not even a temporary file: a dry run works where nothing could be written.
        const std::vector<archive::SourceEntry> entries = Collect(sources, old.Skip());
        ShowPlan(entries, Plan(old, entries));
        return failures == 0 ? kExitOk : kExitFailed;
    }
    TemporaryArchive temporary;
    if (!temporary.Create(old.Path(), error)) {
        Report(error);
        return kExitFailed;
    }
    SkipTemporary(temporary, old.Skip());

    const std::vector<archive::SourceEntry> entries = Collect(sources, old.Skip());
    StartProgress(entries);
    archive::ArchiveWriter writer(temporary.File(), level);
    bool ok = Write(writer, old, entries, Plan(old, entries), error);
    progress->Clear();
    if (ok && added == 0 && failures != 0) {
        Report(std::string("nothing could be added; ") + Outcome(old.Exists(), archiveArgument));
        return kExitFailed;
    }
    if (ok && added == 0 && entries.empty() && !old.Exists()) {
        Report(std::string("nothing to add; ") + Outcome(false, archiveArgument));
        return kExitFailed;
    }
    if (ok) ok = writer.Finish(error);
    old.Close();
    if (ok) ok = temporary.Commit(old.Path(), old.Mode(), error);
    if (!ok) {
        // Names in the message are escaped where it was put together.
        Report(error + "; " + Outcome(old.Exists(), archiveArgument));
        return kExitFailed;
    }
    if (moveFiles && !RemoveMovedFiles(old.Path(), stored, context, name)) ++failures;
    return failures == 0 ? kExitOk : kExitFailed;
}

void Creation::ShowPlan(const std::vector<archive::SourceEntry>& entries,
                        const std::vector<Placement>& placements) const {
    for (const Placement& placement : placements) {
        if (placement.entry == kNoEntry) continue;
        const archive::SourceEntry& entry = entries[placement.entry];
        std::printf("would %s %s%s%s\n", placement.old != nullptr ? "replace" : "add",
                    archive::EscapeForTerminal(archive::JoinPath(entry.components)).c_str(),
                    entry.kind == archive::NewMemberKind::Directory ? "/" : "",
                    moveFiles ? ", then remove it" : "");
    }
}

std::vector<archive::SourceEntry> Creation::Collect(const std::vector<std::string>& sources,
                                                    const std::vector<archive::FileIdentity>& skip) {
    // Inputs that cannot be read are reported and left out; the others are added (as tar
    // does), and the run ends with status 1.
    archive::SourceList list;
    std::string error;
    archive::CollectSources(sources, skip, list, error);
    for (const std::string& note : list.notes) Report(archive::EscapeForTerminal(note));
    for (const std::string& failure : list.failures) {
        Report(archive::EscapeForTerminal(failure));
        ++failures;
    }
    // --charset: the names go into the headers in that character set.
    std::erase_if(list.entries, [&](archive::SourceEntry& entry) {
        std::string why;
        if (charset.empty()) return false;
        if (archive::ConvertStoredName(entry.components, entry.linkTarget, charset, why)) {
            entry.codePage = archive::CharsetCodePage(charset);  // 0 when it has none
            return false;
        }
        Report(archive::EscapeForTerminal(entry.path) + ": " + why + "; not added");
        ++failures;
        return true;
    });
    // A name that no header of this level can hold (too long, a separator inside it) is an
    // input that cannot be added, like one that cannot be read: the others still are. The name
    // and the size the file has now are tried here; a size found too large later stops the run
    // when the member is written.
    std::erase_if(list.entries, [&](const archive::SourceEntry& entry) {
        archive::NewMember probe = MemberOf(entry, system);
        std::vector<uint8_t> header;
        std::string why;
        if (archive::EncodeHeader(probe, level, header, why)) return false;
        Report(archive::EscapeForTerminal(entry.path) + ": " + why + "; not added");
        ++failures;
        return true;
    });
    return std::move(list.entries);
}

void Creation::StartProgress(const std::vector<archive::SourceEntry>& entries) {
    uint64_t total = 0;
    totalFileBytes = 0;
    for (const archive::SourceEntry& entry : entries) {
        total += entry.size;
        if (entry.kind == archive::NewMemberKind::File) totalFileBytes += entry.size;
    }
    progress = std::make_unique<ProgressLine>(!quiet, total);
}

// What goes into the new archive, in order: each old member kept as it is, or replaced where it
// stood by its new entry (lzh u: only by a newer file; a second old member of the same name is
// dropped), then the other new entries in the order of the arguments.
std::vector<Creation::Placement> Creation::Plan(const OldArchive& old,
                                                const std::vector<archive::SourceEntry>& entries) const {
    std::map<std::string, size_t> newByName;
    for (size_t i = 0; i < entries.size(); ++i) {
        newByName.emplace(archive::JoinPath(entries[i].components), i);
    }
    std::vector<Placement> placements;
    std::vector<bool> placed(entries.size(), false);
    for (const OldMember& member : old.Members()) {
        const auto found = newByName.find(member.key);
        if (found == newByName.end()) {
            placements.push_back({&member, kNoEntry});
        } else if (!placed[found->second]) {
            placed[found->second] = true;
            const bool replaced = !onlyNewer || NewerThan(entries[found->second], member.header);
            placements.push_back({&member, replaced ? found->second : kNoEntry});
        }
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!placed[i]) placements.push_back({nullptr, i});
    }
    return placements;
}

bool Creation::Write(archive::ArchiveWriter& writer, OldArchive& old,
                     const std::vector<archive::SourceEntry>& entries,
                     const std::vector<Placement>& placements, std::string& error) {
    bool ok = true;
    auto keepOld = [&](const OldMember& member) {
        const uint64_t end = member.header.dataOffset + member.header.packedSize;
        return writer.CopyRaw(old.Input(), member.header.headerOffset,
                              end - member.header.headerOffset, error);
    };
    // The turn of a new entry, written (or failed) as result says.
    auto conclude = [&](const Placement& placement, Added result) {
        if (result == Added::Yes) {
            ++added;
            if (moveFiles) stored.push_back(entries[placement.entry]);
        }
        if (result == Added::SourceFailed) {
            progress->Above([&] { Report(error + "; not added"); });
            ++failures;
            // A file that could not be read leaves its old member in place.
            if (placement.old != nullptr) ok = keepOld(*placement.old);
        }
        if (result == Added::Fatal) ok = false;
    };
    archive::OrderedPipeline<PackedMember> pipeline(workers, workers * kPendingPerWorker);
    auto nothing = [](size_t) { return PackedMember{}; };
    for (const Placement& placement : placements) {
        if (placement.entry == kNoEntry) {
            pipeline.SubmitHere(nothing, [&, placement](PackedMember&) {
                if (ok) ok = keepOld(*placement.old);
            });
        } else {
            const archive::SourceEntry& entry = entries[placement.entry];
            const bool replacing = placement.old != nullptr;
            if (workers > 1 && entry.kind == archive::NewMemberKind::File) {
                pipeline.Submit([this, &entry](size_t worker) { return Pack(entry, worker); },
                                [&, placement, replacing](PackedMember& packed) {
                                    if (ok) conclude(placement, WritePacked(writer, entry, packed, replacing, error));
                                });
            } else {
                pipeline.SubmitHere(nothing, [&, placement, replacing](PackedMember&) {
                    if (ok) conclude(placement, WriteNew(writer, entry, replacing, error));
                });
            }
        }
        if (!ok) break;
    }
    if (ok) pipeline.Drain();
    // After a failure nothing more is packed or written.
    pipeline.Cancel();
    return ok;
}

}  // namespace

int RunCreate(const Request& request, const ToolContext& context) {
    if (request.operands.size() < 2) {
        return ReportUsage(request.command, "expects an archive name and the files to add");
    }
    if (request.compressionLevel != 0 && request.methodDigit == 6) {
        // The plug-in's -lh6- compressor has a single level.
        return ReportUsage(request.command,
                           "--level, --fast and --best apply to o5 (the default) and o7, not to o6");
    }
    if (IsStandardInput(request.operands.front())) {
        return ReportUsage(request.command, "the archive must be a file, not '-'");
    }
    const std::vector<std::string> sources(request.operands.begin() + 1, request.operands.end());
    Creation creation(request, context);
    return creation.Run(request.operands.front(), sources);
}

}  // namespace lzh
