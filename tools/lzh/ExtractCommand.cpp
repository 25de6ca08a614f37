// lzh x / lzh e [-f] [-i] [-q] [-j N] [-C DIR] ARCHIVE [NAME...]: extracts members below DIR,
// never outside it.
//
// With N workers the members' data are decoded side by side, each into its own temporary file.
// Everything else happens on this thread in archive order, as in the plain loop: the checks,
// the directories and links, the start of each file, and, as each member's turn comes, the
// rename of its finished file into place and its line or message. A member whose path equals,
// lies below or above the path of a member still being decoded first waits for the decoding
// members, so that no member finds the tree other than the plain loop would.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "tools/archive/BackgroundWriter.h"
#include "tools/archive/GatheredWriter.h"
#include "tools/archive/MemberDecoder.h"
#include "tools/archive/MemberPath.h"
#include "tools/archive/OrderedPipeline.h"
#include "tools/archive/OutputTree.h"
#include "tools/archive/TerminalText.h"
#include "tools/lzh/Commands.h"
#include "tools/lzh/DecodeProgress.h"
#include "tools/lzh/ExtractionPlan.h"
#include "tools/lzh/InterruptCleanup.h"
#include "tools/lzh/MemberLoop.h"
#include "tools/lzh/MemberSelection.h"
#include "tools/lzh/MemberText.h"
#include "tools/lzh/OverwritePrompt.h"
#include "tools/lzh/Report.h"
#include "tools/lzh/Workers.h"

namespace lzh {

namespace {

// Members decoded ahead of the one whose turn it is, per worker. Each holds an open temporary
// file and a verdict, nothing more.
constexpr size_t kPendingPerWorker = 4;

// Each worker gathers a file's data into writes of this size (see GatheredWriter).
constexpr size_t kWriteGatherSize = 128 * 1024;

// With several workers, a file of at least this size is written by a thread of its own while
// its member is decoded (see BackgroundWriter), from a second buffer of kWriteGatherSize.
// Below it, starting the thread would cost more than the overlap saves. With -j 1 everything
// stays on the one thread.
constexpr uint64_t kBackgroundWriteSize = 1024 * 1024;

// Paths of the members whose files are being decoded, compared without regard to letter case
// (the tree may be on a file system that ignores it; a needless wait costs only time).
class PathsInFlight {
public:
    // True when components is one of the paths, or a directory above or below one of them.
    bool Overlaps(const std::vector<std::string>& components) const {
        const std::vector<std::string> key = Key(components);
        for (const auto& [held, count] : paths) {
            const size_t common = std::min(held.size(), key.size());
            if (std::equal(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(common),
                           key.begin())) {
                return true;
            }
        }
        return false;
    }
    void Add(const std::vector<std::string>& components) { ++paths[Key(components)]; }
    void Remove(const std::vector<std::string>& components) {
        auto found = paths.find(Key(components));
        if (found != paths.end() && --found->second == 0) paths.erase(found);
    }

private:
    static std::vector<std::string> Key(std::vector<std::string> components) {
        for (std::string& component : components) {
            for (char& c : component) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        return components;
    }
    std::map<std::vector<std::string>, int> paths;
};

// A member's verdict at its turn: empty when it was extracted, else its problem.
struct Verdict {
    std::string problem;
    bool decodeFailed = false;  // the plug-in may be what it lacked
    // Said before the member's line: what was done to its name, where its link leads.
    std::vector<std::string> notes;
};

// A file being extracted, marked for removal should the run be interrupted. The mark goes
// before the file (and its directory handle) does.
struct MarkedFile {
    explicit MarkedFile(std::shared_ptr<archive::PendingFile> pending)
        : file(std::move(pending)), removal(file->DirectoryHandle(), file->TemporaryName()) {}
    ~MarkedFile() { Done(); }
    // Committed or about to be removed: no longer for the signal handler.
    void Done() { removal.Release(); }

    std::shared_ptr<archive::PendingFile> file;
    RemoveOnInterrupt removal;
};

archive::Attributes AttributesOf(const archive::MemberHeader& member) {
    archive::Attributes attributes;
    attributes.modificationTime = member.modificationTime;
    attributes.hasPermissions = member.hasPermissions;
    attributes.permissions = member.permissions;
    attributes.hasOwnerIds = member.hasOwner;
    attributes.userId = member.userId;
    attributes.groupId = member.groupId;
    attributes.userName = member.userName;
    attributes.groupName = member.groupName;
    attributes.msdosAttribute = member.msdosAttribute;
    return attributes;
}

// As tar: root gives entries their stored owners and modes unless told otherwise; anyone else
// keeps the files as their own, with the umask applied.
archive::AttributePolicy PolicyOf(const Request& request) {
#ifdef _WIN32
    const bool root = false;
#else
    const bool root = ::geteuid() == 0;
#endif
    archive::AttributePolicy policy;
    policy.restoreOwner = request.sameOwner.value_or(root);
    policy.exactModes = request.samePermissions.value_or(root);
    return policy;
}

// One run of lzh x / lzh e: the members in archive order, each made by the method for its kind.
class Extraction {
public:
    // request has the archive operand.
    Extraction(const Request& request, const ToolContext& context)
        : request(request),
          workers(WorkerCount(request)),
          progress(!request.quiet),
          selection(std::vector<std::string>(request.operands.begin() + 1, request.operands.end())),
          loop(request.command, context, workers),
          // One per worker, made by the worker at its first file.
          gatherBuffers(workers < 1 ? 1 : workers),
          prompt(request),
          pipeline(workers, workers * kPendingPerWorker) {}

    int Run();

private:
    // One member, from its name to its turn in the pipeline.
    void Extract(const archive::MemberHeader& member);
    void ExtractDirectory(const archive::MemberHeader& member,
                          const std::vector<std::string>& components,
                          const std::vector<std::string>& notes);
    void ExtractLink(const archive::MemberHeader& member,
                     const std::vector<std::string>& components, std::vector<std::string> notes);
    void ExtractFile(const archive::MemberHeader& member,
                     const std::vector<std::string>& components,
                     const std::vector<std::string>& notes);
    // A file's data decoded into its temporary file, on a worker.
    Verdict Decode(const archive::MemberHeader& member, MarkedFile& marked, size_t worker);
    // A file at its turn: put into place, or removed.
    void FinishFile(const archive::MemberHeader& member, MarkedFile& marked,
                    const std::vector<std::string>& components,
                    const std::vector<std::string>& notes, Verdict& verdict);
    // A member's turn: its line, or its message.
    void Conclude(const archive::MemberHeader& member, const Verdict& verdict);
    // A member done with here and now, without decoding: it still waits for its turn.
    void Settle(const archive::MemberHeader& member, const std::string& problem,
                const std::vector<std::string>& notes = {});
    // Directory times and modes, after everything else.
    void FinishDirectories();
    // After a refusal for an existing entry: whether the user at the terminal wants it
    // overwritten. One kept by the answer is no failure; its notes are said at once.
    enum class Answer { NotAsked, Overwrite, Keep };
    Answer Ask(const archive::MemberHeader& member, const std::string& problem,
               const std::vector<std::string>& notes);

    const Request& request;
    const size_t workers;
    DecodeProgress progress;
    MemberSelection selection;
    MemberLoop loop;
    std::vector<std::vector<uint8_t>> gatherBuffers;
    OverwritePrompt prompt;
    std::unique_ptr<archive::OutputTree> tree;
    uint64_t failed = 0;
    bool stopped = false;  // the plug-in cannot be loaded: nothing more is done or said
    struct Directory {
        std::vector<std::string> components;
        archive::Attributes attributes;
    };
    std::vector<Directory> directories;
    // Names made relative are said once per kind of prefix, as tar does.
    std::set<std::string> removedPrefixes;
    PathsInFlight inFlight;
    // Last, so that it is gone (its jobs finished) before what its jobs use.
    archive::OrderedPipeline<Verdict> pipeline;
};

int Extraction::Run() {
    int exitCode = kExitOk;
    if (!loop.Open(request.operands[0], exitCode)) return exitCode;
    progress.Begin(loop.Input(), selection);
    std::string error;
    tree = archive::OutputTree::Open(request.destination.empty() ? "." : request.destination, error,
                                     PolicyOf(request));
    if (!tree) {
        ReportError(error);
        return kExitFailed;
    }

    archive::MemberHeader member;
    while (!stopped && loop.Next(member)) {
        if (selection.Selects(member.path)) Extract(member);
    }
    if (!stopped) pipeline.Drain();
    progress.Clear();
    if (stopped) return kExitFailed;
    if (!loop.Finish()) ++failed;
    for (const std::string& unmatched : selection.Unmatched()) {
        ++failed;
        ReportError(loop.ShownArchive() + ": " + archive::EscapeForTerminal(unmatched) +
                    ": not in the archive");
    }
    FinishDirectories();
    return failed == 0 ? kExitOk : kExitFailed;
}

void Extraction::Extract(const archive::MemberHeader& member) {
    // The destination itself: nothing to make, nothing to say.
    if (member.kind == archive::MemberKind::Directory &&
        archive::NamesDestinationItself(member.path)) {
        return;
    }
    if (loop.NameCollides()) {
        Settle(member, "read as " + member.nameCharset + ", the name of an earlier member "
                       "stored as other bytes; not extracted over it");
        return;
    }
    archive::ExtractionPath place;
    std::string problem;
    if (!archive::ResolveMemberPath(member.path, place, problem)) {
        Settle(member, "refused: " + problem + "; not extracted");
        return;
    }
    std::vector<std::string>& components = place.components;
    std::vector<std::string> notes;
    if (!place.removedPrefix.empty() && removedPrefixes.insert(place.removedPrefix).second) {
        notes.push_back("removing leading '" + archive::EscapeForTerminal(place.removedPrefix) +
                        "' from member names");
    }
    if (request.ignorePaths) {
        // Only the last component, straight into the destination; directories of their own
        // are not made.
        if (member.kind == archive::MemberKind::Directory) return;
        components.erase(components.begin(), components.end() - 1);
    }
    if (inFlight.Overlaps(components)) pipeline.Drain();
    if (stopped) return;
    switch (member.kind) {
        case archive::MemberKind::Directory:
            ExtractDirectory(member, components, notes);
            break;
        case archive::MemberKind::Symlink:
            ExtractLink(member, components, std::move(notes));
            break;
        case archive::MemberKind::File:
            ExtractFile(member, components, notes);
            break;
    }
}

void Extraction::ExtractDirectory(const archive::MemberHeader& member,
                                  const std::vector<std::string>& components,
                                  const std::vector<std::string>& notes) {
    std::string problem;
    if (!tree->MakeDirectories(components, problem)) {
        Settle(member, problem, notes);
        return;
    }
    directories.push_back({components, AttributesOf(member)});
    Settle(member, std::string(), notes);
}

void Extraction::ExtractLink(const archive::MemberHeader& member,
                             const std::vector<std::string>& components,
                             std::vector<std::string> notes) {
    // Made with the target as stored, as tar does; what keeps the extraction inside the
    // destination is that nothing is ever written through a link.
    const std::string& target = member.linkTarget;
    if (target.empty() || target.find('\0') != std::string::npos) {
        const char* why = target.empty() ? "an empty target" : "a NUL byte in its target";
        Settle(member, std::string("refused: link with ") + why + "; not extracted", notes);
        return;
    }
    std::string outside;
    if (!archive::LinkStaysInside(components, member.linkTarget, outside)) {
        notes.push_back(ShownName(member) + ": " + outside + "; made as stored");
    }
    std::string problem;
    const archive::Attributes attributes = AttributesOf(member);
    if (!tree->MakeSymlink(components, member.linkTarget, request.force, attributes, problem)) {
        const Answer answer = Ask(member, problem, notes);
        if (answer == Answer::Keep) return;
        if (answer == Answer::NotAsked ||
            !tree->MakeSymlink(components, member.linkTarget, true, attributes, problem)) {
            Settle(member, problem, notes);
            return;
        }
    }
    Settle(member, std::string(), notes);
}

void Extraction::ExtractFile(const archive::MemberHeader& member,
                             const std::vector<std::string>& components,
                             const std::vector<std::string>& notes) {
    if (archive::ClassifyMethod(member.method) == archive::MethodClass::Unsupported) {
        Settle(member, "unsupported method " + member.method + "; not extracted", notes);
        return;
    }
    std::string problem;
    std::shared_ptr<MarkedFile> marked;
    auto begin = [&](bool replace) {
        // An interrupted run leaves no temporary file behind: the file is marked before a
        // signal can end the run.
        InterruptsHeld held;
        std::shared_ptr<archive::PendingFile> file = tree->BeginFile(components, replace, problem);
        if (file) marked = std::make_shared<MarkedFile>(std::move(file));
    };
    begin(request.force);
    if (!marked) {
        const Answer answer = Ask(member, problem, notes);
        if (answer == Answer::Keep) return;
        if (answer == Answer::Overwrite) begin(true);
    }
    if (!marked) {
        Settle(member, problem, notes);
        return;
    }
    inFlight.Add(components);
    auto decode = [this, member, marked](size_t worker) { return Decode(member, *marked, worker); };
    auto finish = [this, member, marked, components, notes](Verdict& verdict) {
        FinishFile(member, *marked, components, notes, verdict);
    };
    // The first member that needs the plug-in loads it here, before any later member is
    // begun: when it cannot be loaded, this member stops the command and nothing after it is
    // made, as in the plain loop.
    bool stops = false;
    if (archive::ClassifyMethod(member.method) == archive::MethodClass::Compressed &&
        !loop.PluginTried()) {
        std::string why;
        stops = loop.Provider(0)(why) == nullptr;
    }
    if (member.originalSize < kHandOffMinimum) {
        pipeline.SubmitHere(decode, finish);
    } else {
        pipeline.Submit(decode, finish);
    }
    if (stops) pipeline.Drain();
}

Verdict Extraction::Decode(const archive::MemberHeader& member, MarkedFile& marked,
                           size_t worker) {
    archive::PendingFile* target = marked.file.get();
    const bool background = workers > 1 && member.originalSize >= kBackgroundWriteSize;
    std::vector<uint8_t>& gatherBuffer = gatherBuffers[worker];
    const size_t wanted = background ? 2 * kWriteGatherSize : kWriteGatherSize;
    if (gatherBuffer.size() < wanted) gatherBuffer.resize(wanted);
    host::ByteWriter toFile = [target](const uint8_t* data, size_t size) {
        return target->Write(data, size);
    };
    auto writeProblem = [target] {
        const std::string& reason = target->WriteError();
        return reason.empty() ? std::string("write error") : reason;
    };
    // The file of a MacBinary member is its data fork.
    archive::DecodeOptions options;
    options.macBinaryFork = true;
    auto decodeInto = [&](auto& writer) {
        const archive::DecodeResult result =
            archive::DecodeMember(loop.Input(), member, loop.Provider(worker),
                                  progress.Counting(writer.AsByteWriter(), worker), writeProblem,
                                  options);
        if (!result.ok) return Verdict{result.problem + "; not extracted", true, {}};
        if (!writer.Flush()) return Verdict{writeProblem() + "; not extracted", true, {}};
        return Verdict{};
    };
    if (background) {
        archive::BackgroundWriter writer(gatherBuffer.data(), gatherBuffer.data() + kWriteGatherSize,
                                         kWriteGatherSize, std::move(toFile));
        return decodeInto(writer);
    }
    archive::GatheredWriter writer(gatherBuffer.data(), kWriteGatherSize, std::move(toFile));
    return decodeInto(writer);
}

void Extraction::FinishFile(const archive::MemberHeader& member, MarkedFile& marked,
                            const std::vector<std::string>& components,
                            const std::vector<std::string>& notes, Verdict& verdict) {
    inFlight.Remove(components);
    if (stopped) {
        marked.Done();  // not put into place: its temporary file goes
        return;
    }
    verdict.notes = notes;
    // The file goes into place only at its turn; a failed one is removed.
    if (verdict.problem.empty()) marked.file->Commit(AttributesOf(member), verdict.problem);
    marked.Done();
    Conclude(member, verdict);
}

void Extraction::Conclude(const archive::MemberHeader& member, const Verdict& verdict) {
    if (stopped) return;
    progress.Clear();
    for (const std::string& note : verdict.notes) {
        ReportError(loop.ShownArchive() + ": " + note);
    }
    if (verdict.decodeFailed && loop.PluginMissing(member)) {
        stopped = true;
        return;
    }
    if (!verdict.problem.empty()) {
        ++failed;
        loop.ReportMember(member, verdict.problem);
    } else if (!request.quiet) {
        std::printf("%s\n", ShownName(member).c_str());
    }
}

void Extraction::Settle(const archive::MemberHeader& member, const std::string& problem,
                        const std::vector<std::string>& notes) {
    pipeline.SubmitHere([problem, notes](size_t) { return Verdict{problem, false, notes}; },
                        [this, member](Verdict& verdict) { Conclude(member, verdict); });
}

Extraction::Answer Extraction::Ask(const archive::MemberHeader& member,
                                   const std::string& problem,
                                   const std::vector<std::string>& notes) {
    if (!prompt.Applies(problem)) return Answer::NotAsked;
    pipeline.Drain();  // the lines of the members before it come first
    if (stopped) return Answer::NotAsked;
    progress.Clear();
    if (prompt.Overwrite(ShownName(member))) return Answer::Overwrite;
    for (const std::string& note : notes) ReportError(loop.ShownArchive() + ": " + note);
    return Answer::Keep;
}

void Extraction::FinishDirectories() {
    // Directory times and modes last: writing their contents changed the times, and a mode
    // without write permission would have stopped the contents.
    std::string problem;
    for (auto it = directories.rbegin(); it != directories.rend(); ++it) {
        if (!tree->FinishDirectory(it->components, it->attributes, problem)) {
            ++failed;
            ReportError(loop.ShownArchive() + ": " +
                        archive::EscapeForTerminal(archive::JoinPath(it->components)) + ": " +
                        problem);
        }
    }
}

}  // namespace

int RunExtract(const Request& request, const ToolContext& context) {
    if (request.operands.empty()) return ReportUsage(request.command, "expects an archive name");
    if (request.dryRun) return ShowExtraction(request, context);
    Extraction extraction(request, context);
    return extraction.Run();
}

}  // namespace lzh
