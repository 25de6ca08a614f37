/*
 * Walks the archive as an extraction would and prints a verdict for the selected members, judged
 * against the disk as it stands. ShowExtraction reads members through MemberLoop, resolves each
 * path into components and passes them to WhatBecomesOf, which only looks at what is already in
 * that place. Archive damage and unmatched names go through ReportError and decide the exit
 * status.
 */
#include "tools/lzh/ExtractionPlan.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/archive/MemberPath.h"
#include "tools/archive/NameComponents.h"
#include "tools/archive/NativePath.h"
#include "tools/archive/TerminalText.h"
#include "tools/lzh/MemberLoop.h"
#include "tools/lzh/MemberSelection.h"
#include "tools/lzh/MemberText.h"
#include "tools/lzh/Report.h"

namespace lzh {

namespace {

// What x would do with an entry at components below destination that already exists.
const char* WhatBecomesOf(const std::string& destination,
                          const std::vector<std::string>& components, archive::MemberKind kind,
                          bool force) {
    std::error_code ec;
    // The link itself is examined, not its target: a link to a directory counts as a file here,
    // and a dangling link counts as existing.
    const std::filesystem::file_status there = std::filesystem::symlink_status(
        archive::NativePath(destination) / archive::NativePath(archive::JoinPath(components)), ec);
    if (ec || !std::filesystem::exists(there)) return "would extract";
    if (std::filesystem::is_directory(there)) {
        return kind == archive::MemberKind::Directory ? "would extract" : "would not extract (a directory is there)";
    }
    if (kind == archive::MemberKind::Directory) return "would not extract (a file is there)";
    // force matters only at this point, where neither the member nor what is on disk is a
    // directory.
    return force ? "would overwrite" : "would keep the existing";
}

}  // namespace

int ShowExtraction(const Request& request, const ToolContext& context) {
    // operands must hold at least the archive name; whatever follows it selects members.
    MemberSelection selection(
        std::vector<std::string>(request.operands.begin() + 1, request.operands.end()));
    MemberLoop loop(request.command, context);
    int exitCode = kExitOk;
    if (!loop.Open(request.operands[0], exitCode)) return exitCode;
    const std::string destination = request.destination.empty() ? "." : request.destination;
    bool ok = true;
    archive::MemberHeader member;
    while (loop.Next(member)) {
        if (!selection.Selects(member.path)) continue;
        archive::ExtractionPath place;
        std::string problem;
        if (!archive::ResolveMemberPath(member.path, place, problem)) {
            std::printf("would refuse %s: %s\n", ShownName(member).c_str(), problem.c_str());
            continue;
        }
        if (request.ignorePaths) {
            if (member.kind == archive::MemberKind::Directory) continue;
            place.components.erase(place.components.begin(), place.components.end() - 1);
        }
        std::printf("%s %s\n", WhatBecomesOf(destination, place.components, member.kind, request.force),
                    ShownName(member).c_str());
    }
    // A refused member has not touched ok, so refusals alone still give kExitOk.
    if (!loop.Finish()) ok = false;
    for (const std::string& unmatched : selection.Unmatched()) {
        ok = false;
        ReportError(loop.ShownArchive() + ": " + archive::EscapeForTerminal(unmatched) +
                    ": not in the archive");
    }
    return ok ? kExitOk : kExitFailed;
}

}  // namespace lzh
