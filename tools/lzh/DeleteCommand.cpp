// lzh d [-q] ARCHIVE NAME...: removes the members the names select; the others are copied over
// as they are, and the new archive replaces the old one only once it is complete.
#include <cstdio>

#include "tools/archive/ArchiveWriter.h"
#include "tools/archive/TerminalText.h"
#include "tools/lzh/ArchiveArgument.h"
#include "tools/lzh/ArchiveRewrite.h"
#include "tools/lzh/Commands.h"
#include "tools/lzh/MemberSelection.h"
#include "tools/lzh/MemberText.h"
#include "tools/lzh/Report.h"

namespace lzh {

namespace {

void Report(const std::string& message) { std::fprintf(stderr, "lzh d: %s\n", message.c_str()); }

}  // namespace

// Nothing touches the old archive before Commit, so each earlier failure returns with it as it
// was. A name that matches nothing doesn't stop the run: with x present and y absent, "d a.lzh x
// y" deletes x, reports y and still returns kExitFailed.
int RunDelete(const Request& request, const ToolContext&) {
    if (request.operands.size() < 2) {
        return ReportUsage("d", "expects an archive name and the members to delete");
    }
    const std::string& argument = request.operands[0];
    if (IsStandardInput(argument)) return ReportUsage("d", "the archive must be a file, not '-'");
    MemberSelection selection(
        std::vector<std::string>(request.operands.begin() + 1, request.operands.end()));
    std::string error;
    OldArchive old;
    if (!old.Read(argument, true, error)) {
        Report(archive::EscapeForTerminal(error) + "; " + Outcome(old.Exists(), argument));
        return kExitFailed;
    }
    if (!old.Exists()) {
        Report(archive::EscapeForTerminal(argument) + ": no such archive");
        return kExitFailed;
    }

    // Both lists point into old's member list, and deleted is read again after old.Close(), so old
    // must outlive them and its list must not change.
    std::vector<const OldMember*> kept;
    std::vector<const OldMember*> deleted;
    for (const OldMember& member : old.Members()) {
        // readKey is tried only when it differs from key and key itself was not selected.
        const bool selected = selection.Selects(member.key) ||
                              (member.readKey != member.key && selection.Selects(member.readKey));
        (selected ? deleted : kept).push_back(&member);
    }
    uint64_t failures = 0;
    // Has to follow the loop above: the selection learns which names matched from the Selects
    // calls.
    for (const std::string& unmatched : selection.Unmatched()) {
        Report(archive::EscapeForTerminal(argument) + ": " +
               archive::EscapeForTerminal(unmatched) + ": not in the archive");
        ++failures;
    }
    if (deleted.empty()) {
        Report("nothing to delete; " + Outcome(true, argument));
        return kExitFailed;
    }

    TemporaryArchive temporary;
    if (!temporary.Create(old.Path(), error)) {
        Report(error);
        return kExitFailed;
    }
    // The level only matters for new members, and none are written.
    archive::ArchiveWriter writer(temporary.File(), archive::HeaderLevel::Level2);
    bool ok = true;
    for (const OldMember* member : kept) {
        // Header and packed data are copied as one run: headerOffset 100, dataOffset 140 and
        // packedSize 60 give end 200, so 100 bytes from offset 100.
        const uint64_t end = member->header.dataOffset + member->header.packedSize;
        ok = writer.CopyRaw(old.Input(), member->header.headerOffset,
                            end - member->header.headerOffset, error);
        if (!ok) break;
    }
    if (ok) ok = writer.Finish(error);
    // Closed on failure too, and only after the last CopyRaw, which reads from it; Commit then
    // replaces a file this command no longer holds open.
    old.Close();
    if (ok) ok = temporary.Commit(old.Path(), old.Mode(), error);
    if (!ok) {
        Report(error + "; " + Outcome(true, argument));
        return kExitFailed;
    }
    // Printed only after Commit has succeeded, so no line announces a deletion that did not
    // happen.
    if (!request.quiet) {
        for (const OldMember* member : deleted) {
            std::printf("deleted %s\n", ShownName(member->header).c_str());
        }
    }
    return failures == 0 ? kExitOk : kExitFailed;
}

}  // namespace lzh
