/*
 * Drives one pass over an archive for the commands. Open must succeed first; it surveys all
 * readable headers so that the character set is decided before any member is handed out. Next then
 * yields members until it returns false, and Finish turns the way the pass ended into messages and
 * a verdict. The step left by the last read links the two: Next stops on it and Finish judges by
 * it.
 */
#include "tools/lzh/MemberLoop.h"

#include "tools/archive/TerminalText.h"
#include "tools/lzh/ArchiveArgument.h"
#include "tools/lzh/MemberText.h"
#include "tools/lzh/Report.h"

namespace lzh {

bool MemberLoop::Open(const std::string& path, int& exitCode) {
    const std::string shown = ArchiveShownName(path);
    shownArchive = archive::EscapeForTerminal(shown);
    std::string openError;
    input = OpenArchive(path, openError);
    if (!input) {
        ReportError(archive::EscapeForTerminal(openError));
        exitCode = kExitFailed;
        return false;
    }
    reader = std::make_unique<archive::ArchiveReader>(*input, shown);
    // The archive is a file (standard input is copied to one when it is not), so the headers
    // can be read twice: once for the character set, then member by member.
    archive::ArchiveReader survey(*input, shown);
    archive::MemberHeader member;
    std::string ignored;
    // The survey stops quietly at the end or at the first error; an error is reported only when
    // the pass through Next meets it.
    while (survey.Next(member, ignored) == archive::ArchiveReader::Step::Member) {
        names.Survey(member);
    }
    names.Decide();
    return true;
}

bool MemberLoop::Next(archive::MemberHeader& member) {
    // End and Error are final: further calls return false without reading again.
    if (step != archive::ArchiveReader::Step::Member) return false;
    step = reader->Next(member, error);
    // The first step that is not an error triggers this, even if it is the end of an archive
    // without members. After an error on the first step nothing is said here, and Finish reports
    // the error.
    if (!started && step != archive::ArchiveReader::Step::Error) {
        started = true;
        // Said once: nothing the file holds is passed over without a word.
        if (!reader->LeadingDamage().empty()) {
            ReportError(reader->LeadingDamage() + "; the members after it are read");
        } else if (reader->SkippedBeforeFirstHeader() != 0) {
            ReportError(shownArchive + ": skipped " +
                        std::to_string(reader->SkippedBeforeFirstHeader()) +
                        " bytes before the first member");
        }
    }
    if (step != archive::ArchiveReader::Step::Member) return false;
    ++count;
    names.Read(member);
    collides = false;
    if (member.kind != archive::MemberKind::Directory) {
        const archive::StoredNames& stored = member.stored;
        // The zero bytes keep the four parts apart: directory "a" with name "bc" must not equal
        // "ab" with "c".
        std::string bytes = stored.directory + '\0' + stored.name + '\0' + stored.unicodeDirectory +
                            '\0' + stored.unicodeName;
        // emplace keeps the first entry for a path, so later members are compared with the first
        // one. The same path from the same stored bytes is a plain repeat; from different bytes it
        // is a collision.
        const auto [earlier, added] = storedAs.emplace(member.path, bytes);
        collides = !added && earlier->second != bytes;
    }
    return true;
}

bool MemberLoop::Finish() {
    if (step == archive::ArchiveReader::Step::Error) {
        ReportError(error);
        return false;
    }
    // Next has already printed this damage, so only the result is given here.
    if (!reader->LeadingDamage().empty()) return false;
    // A missing end mark is reported but does not make the pass fail.
    if (step == archive::ArchiveReader::Step::End && reader->EndMarkMissing()) {
        ReportError(shownArchive +
                    ": the end mark (a 0 byte) is missing after the last member; the file may "
                    "have been cut short at a member boundary");
    }
    return true;
}

archive::SessionProvider MemberLoop::Provider(size_t worker) {
    // The session is fetched when the provider is called, not now. The lambda holds this, so it
    // must not outlive the loop.
    return [this, worker](std::string& why) { return sessions.Get(why, worker); };
}

void MemberLoop::ReportMember(const archive::MemberHeader& member,
                              const std::string& problem) const {
    ReportError(shownArchive + ": " + ShownName(member) + ": " + problem);
}

bool MemberLoop::PluginMissing(const archive::MemberHeader& member) {
    if (!sessions.Unavailable()) return false;
    std::string why;
    // Called only for the reason it puts in why, which goes into the message.
    sessions.Get(why);
    ReportError(shownArchive + ": " + ShownName(member) + " is compressed (" + member.method +
                ") and needs the plug-in: " + archive::EscapeForTerminal(why) +
                "; stopped (lzh --help says where the plug-in is looked for)");
    return true;
}

}  // namespace lzh
