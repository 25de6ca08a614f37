// lzh x ARCHIVE [-C DIR] [-f] [-j N] [MEMBER...]: extracts members below DIR, never outside it.
//
// With N workers the members' data are decoded side by side, each into its own temporary file.
// Everything else happens on this thread in archive order, as in the plain loop: the checks,
// the directories and links, the start of each file, and, as each member's turn comes, the
// rename of its finished file into place and its line or message. A member whose path equals,
// lies below or above the path of a member still being decoded waits until the decoding
// members are through, so that no member sees the tree differently from the plain loop.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <map>
#include <set>

#include "tools/archive/ArchiveReader.h"
#include "tools/archive/MemberDecoder.h"
#include "tools/archive/MemberPath.h"
#include "tools/archive/OrderedPipeline.h"
#include "tools/archive/OutputTree.h"
#include "tools/archive/TerminalText.h"
#include "tools/lzh/Arguments.h"
#include "tools/lzh/Commands.h"
#include "tools/lzh/MemberText.h"
#include "tools/lzh/PluginLocator.h"
#include "tools/lzh/Report.h"
#include "tools/lzh/Workers.h"

namespace lzh {

namespace {

std::string TrimSlashes(std::string name) {
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    return name;
}

// The selection a member falls under: the name itself or a directory above it. Empty: none.
std::string MatchingSelection(const std::string& path, const std::vector<std::string>& selection) {
    for (const std::string& wanted : selection) {
        if (path == wanted) return wanted;
        if (path.size() > wanted.size() && path.compare(0, wanted.size(), wanted) == 0 &&
            path[wanted.size()] == '/') {
            return wanted;
        }
    }
    return {};
}

// Members decoded ahead of the one whose turn it is, per worker. Each holds an open temporary
// file and a verdict, nothing more.
constexpr size_t kPendingPerWorker = 4;

// Paths of members whose files are being decoded, compared without regard to letter case (the
// tree may be on a file system that ignores it; a needless wait costs only time).
class PathsInFlight {
public:
    // True when path is one of the paths, or a directory above or below one of them.
    bool Overlaps(const std::vector<std::string>& components) const {
        const std::vector<std::string> key = Key(components);
        for (const auto& [held, count] : paths) {
            const size_t common = std::min(held.size(), key.size());
            if (std::equal(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(common), key.begin())) {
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
            for (char& c : component) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return components;
    }
    std::map<std::vector<std::string>, int> paths;
};

// What the plain loop would do at a member's turn, once its data are decoded.
struct MemberOutcome {
    std::string problem;  // empty: extracted
};

archive::Attributes AttributesOf(const archive::MemberHeader& member) {
    archive::Attributes attributes;
    attributes.modificationTime = member.modificationTime;
    attributes.hasPermissions = member.hasPermissions;
    attributes.permissions = member.permissions;
    return attributes;
}

}  // namespace

int RunExtract(const std::vector<std::string>& args, const ToolContext& context) {
    Arguments parsed;
    std::string error;
    size_t workers = 1;
    if (!ParseArguments(args, {{"-C", true}, {"-f", false}, kWorkersOption}, parsed, error) ||
        !WorkerCount(parsed, workers, error)) {
        return ReportUsage("x", error);
    }
    if (parsed.positional.empty()) return ReportUsage("x", "expects an archive name");
    const std::string path = parsed.positional[0];
    const std::string destination = parsed.Has("-C") ? parsed.Value("-C") : ".";
    if (destination.empty()) return ReportUsage("x", "-C needs a directory name");
    const bool overwrite = parsed.Has("-f");
    std::vector<std::string> selection;
    for (size_t i = 1; i < parsed.positional.size(); ++i) {
        selection.push_back(TrimSlashes(parsed.positional[i]));
    }

    std::unique_ptr<archive::FileInput> input = archive::FileInput::Open(path, error);
    if (!input) {
        ReportError(error);
        return kExitFailed;
    }
    std::unique_ptr<archive::OutputTree> tree = archive::OutputTree::Open(destination, error);
    if (!tree) {
        ReportError(error);
        return kExitFailed;
    }
    archive::ArchiveReader reader(*input, path);
    LazySession sessions(context, workers);
    const std::string shownArchive = archive::EscapeForTerminal(path);

    uint64_t failed = 0;
    std::set<std::string> matched;
    struct Directory {
        std::vector<std::string> components;
        archive::Attributes attributes;
    };
    std::vector<Directory> directories;
    archive::OrderedPipeline<MemberOutcome> pipeline(workers, workers * kPendingPerWorker);
    PathsInFlight inFlight;

    // A member's turn: its line, or its message.
    auto conclude = [&](const archive::MemberHeader& member, const std::string& problem) {
        if (problem.empty()) {
            std::printf("%s\n", ShownName(member).c_str());
        } else {
            ++failed;
            ReportError(shownArchive + ": " + ShownName(member) + ": " + problem);
        }
    };
    // A member finished here and now, without decoding: it still waits for its turn.
    auto settled = [&](const archive::MemberHeader& member, std::string problem) {
        pipeline.Submit([problem](size_t) { return MemberOutcome{problem}; },
                        [&conclude, member](MemberOutcome& outcome) { conclude(member, outcome.problem); });
    };

    archive::MemberHeader member;
    archive::ArchiveReader::Step step;
    while ((step = reader.Next(member, error)) == archive::ArchiveReader::Step::Member) {
        if (!selection.empty()) {
            const std::string wanted = MatchingSelection(member.path, selection);
            if (wanted.empty()) continue;
            matched.insert(wanted);
        }

        std::vector<std::string> components;
        std::string problem;
        if (!archive::SplitSafePath(member.path, components, problem)) {
            settled(member, "refused: " + problem + "; not extracted");
            continue;
        }
        if (inFlight.Overlaps(components)) pipeline.Drain();
        switch (member.kind) {
            case archive::MemberKind::Directory:
                if (!tree->MakeDirectories(components, problem)) {
                    settled(member, problem);
                    continue;
                }
                directories.push_back({components, AttributesOf(member)});
                break;
            case archive::MemberKind::Symlink:
                if (!archive::LinkStaysInside(components, member.linkTarget, problem)) {
                    settled(member, "refused: " + problem + "; not extracted");
                    continue;
                }
                if (!tree->MakeSymlink(components, member.linkTarget, overwrite, problem)) {
                    settled(member, problem);
                    continue;
                }
                break;
            case archive::MemberKind::File: {
                if (archive::ClassifyMethod(member.method) == archive::MethodClass::Unsupported) {
                    settled(member, "unsupported method " + member.method + "; not extracted");
                    continue;
                }
                std::shared_ptr<archive::PendingFile> file =
                    tree->BeginFile(components, overwrite, problem);
                if (!file) {
                    settled(member, problem);
                    continue;
                }
                inFlight.Add(components);
                auto decode = [&sessions, &input, member, file](size_t worker) {
                    auto provider = [&sessions, worker](std::string& why) { return sessions.Get(why, worker); };
                    archive::PendingFile* target = file.get();
                    const archive::DecodeResult result = archive::DecodeMember(
                        *input, member, provider,
                        [target](const uint8_t* data, size_t size) { return target->Write(data, size); },
                        [target] { return target->WriteError(); });
                    return MemberOutcome{result.ok ? std::string() : result.problem + "; not extracted"};
                };
                auto finish = [&, member, file, components](MemberOutcome& outcome) {
                    inFlight.Remove(components);
                    std::string why = outcome.problem;
                    if (why.empty()) file->Commit(AttributesOf(member), why);
                    conclude(member, why);
                };
                pipeline.Submit(decode, finish);
                continue;
            }
        }
        settled(member, std::string());
    }
    pipeline.Drain();
    if (step == archive::ArchiveReader::Step::Error) {
        ++failed;
        ReportError(error);
    }
    for (const std::string& wanted : selection) {
        if (matched.count(wanted) == 0) {
            ++failed;
            ReportError(shownArchive + ": " + archive::EscapeForTerminal(wanted) +
                        ": not in the archive");
        }
    }
    // Directory times and modes last: writing their contents changed the times, and a mode
    // without write permission would have stopped the contents.
    std::string problem;
    for (auto it = directories.rbegin(); it != directories.rend(); ++it) {
        if (!tree->FinishDirectory(it->components, it->attributes, problem)) {
            ++failed;
            ReportError(shownArchive + ": " +
                        archive::EscapeForTerminal(archive::JoinPath(it->components)) + ": " +
                        problem);
        }
    }
    return failed == 0 ? kExitOk : kExitFailed;
}

}  // namespace lzh
