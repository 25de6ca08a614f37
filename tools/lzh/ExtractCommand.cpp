// lzh x / lzh e [-f] [-i] [-q] [-C DIR] ARCHIVE [NAME...]: extracts members below DIR, never
// outside it.
#include <cstdio>
#include <memory>

#include "tools/archive/MemberDecoder.h"
#include "tools/archive/MemberPath.h"
#include "tools/archive/OutputTree.h"
#include "tools/archive/TerminalText.h"
#include "tools/lzh/Commands.h"
#include "tools/lzh/MemberLoop.h"
#include "tools/lzh/MemberSelection.h"
#include "tools/lzh/MemberText.h"
#include "tools/lzh/Report.h"

namespace lzh {

namespace {

archive::Attributes AttributesOf(const archive::MemberHeader& member) {
    archive::Attributes attributes;
    attributes.modificationTime = member.modificationTime;
    attributes.hasPermissions = member.hasPermissions;
    attributes.permissions = member.permissions;
    return attributes;
}

}  // namespace

int RunExtract(const Request& request, const ToolContext& context) {
    const std::string& name = request.command;
    if (request.operands.empty()) return ReportUsage(name, "expects an archive name");
    const std::string destination = request.destination.empty() ? "." : request.destination;
    const bool overwrite = request.force;
    MemberSelection selection(
        std::vector<std::string>(request.operands.begin() + 1, request.operands.end()));

    MemberLoop loop(name, context);
    int exitCode = kExitOk;
    if (!loop.Open(request.operands[0], exitCode)) return exitCode;
    std::string error;
    std::unique_ptr<archive::OutputTree> tree = archive::OutputTree::Open(destination, error);
    if (!tree) {
        ReportError(error);
        return kExitFailed;
    }
    const archive::SessionProvider provider = loop.Provider();

    uint64_t failed = 0;
    struct Directory {
        std::vector<std::string> components;
        archive::Attributes attributes;
    };
    std::vector<Directory> directories;

    archive::MemberHeader member;
    while (loop.Next(member)) {
        if (!selection.Selects(member.path)) continue;
        auto fail = [&](const std::string& problem) {
            ++failed;
            loop.ReportMember(member, problem);
        };

        std::vector<std::string> components;
        std::string problem;
        if (!archive::SplitSafePath(member.path, components, problem)) {
            fail("refused: " + problem + "; not extracted");
            continue;
        }
        if (request.ignorePaths) {
            // Only the last component, straight into the destination; directories of their own
            // are not made.
            if (member.kind == archive::MemberKind::Directory) continue;
            components.erase(components.begin(), components.end() - 1);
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
                    loop.Input(), member, provider,
                    [target](const uint8_t* data, size_t size) { return target->Write(data, size); },
                    [target] { return target->WriteError(); });
                if (!result.ok) {
                    file.reset();
                    if (loop.PluginMissing(member)) return kExitFailed;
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
        if (!request.quiet) std::printf("%s\n", ShownName(member).c_str());
    }
    if (!loop.Finish()) ++failed;
    for (const std::string& unmatched : selection.Unmatched()) {
        ++failed;
        ReportError(loop.ShownArchive() + ": " + archive::EscapeForTerminal(unmatched) +
                    ": not in the archive");
    }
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
    return failed == 0 ? kExitOk : kExitFailed;
}

}  // namespace lzh
