// lzh x ARCHIVE [-C DIR] [-f] [MEMBER...]: extracts members below DIR, never outside it.
#include <cstdio>
#include <memory>
#include <set>

#include "tools/archive/ArchiveReader.h"
#include "tools/archive/MemberDecoder.h"
#include "tools/archive/MemberPath.h"
#include "tools/archive/OutputTree.h"
#include "tools/archive/TerminalText.h"
#include "tools/lzh/Arguments.h"
#include "tools/lzh/Commands.h"
#include "tools/lzh/MemberText.h"
#include "tools/lzh/PluginLocator.h"
#include "tools/lzh/Report.h"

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
    if (!ParseArguments(args, {{"-C", true}, {"-f", false}}, parsed, error)) {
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
    LazySession sessions(context);
    auto provider = [&sessions](std::string& why) { return sessions.Get(why); };
    const std::string shownArchive = archive::EscapeForTerminal(path);

    uint64_t failed = 0;
    std::set<std::string> matched;
    struct Directory {
        std::vector<std::string> components;
        archive::Attributes attributes;
    };
    std::vector<Directory> directories;

    archive::MemberHeader member;
    archive::ArchiveReader::Step step;
    while ((step = reader.Next(member, error)) == archive::ArchiveReader::Step::Member) {
        if (!selection.empty()) {
            const std::string wanted = MatchingSelection(member.path, selection);
            if (wanted.empty()) continue;
            matched.insert(wanted);
        }
        auto fail = [&](const std::string& problem) {
            ++failed;
            ReportError(shownArchive + ": " + ShownName(member) + ": " + problem);
        };

        std::vector<std::string> components;
        std::string problem;
        if (!archive::SplitSafePath(member.path, components, problem)) {
            fail("refused: " + problem + "; not extracted");
            continue;
        }
        switch (member.kind) {
            case archive::MemberKind::Directory:
                if (!tree->MakeDirectories(components, problem)) {
                    fail(problem);
                    continue;
                }
                directories.push_back({components, AttributesOf(member)});
                break;
            case archive::MemberKind::Symlink:
                if (!archive::LinkStaysInside(components, member.linkTarget, problem)) {
                    fail("refused: " + problem + "; not extracted");
                    continue;
                }
                if (!tree->MakeSymlink(components, member.linkTarget, overwrite, problem)) {
                    fail(problem);
                    continue;
                }
                break;
            case archive::MemberKind::File: {
                if (archive::ClassifyMethod(member.method) == archive::MethodClass::Unsupported) {
                    fail("unsupported method " + member.method + "; not extracted");
                    continue;
                }
                std::unique_ptr<archive::PendingFile> file =
                    tree->BeginFile(components, overwrite, problem);
                if (!file) {
                    fail(problem);
                    continue;
                }
                archive::PendingFile* target = file.get();
                const archive::DecodeResult result = archive::DecodeMember(
                    *input, member, provider,
                    [target](const uint8_t* data, size_t size) { return target->Write(data, size); },
                    [target] { return target->WriteError(); });
                if (!result.ok) {
                    fail(result.problem + "; not extracted");
                    continue;
                }
                if (!file->Commit(AttributesOf(member), problem)) {
                    fail(problem);
                    continue;
                }
                break;
            }
        }
        std::printf("%s\n", ShownName(member).c_str());
    }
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
