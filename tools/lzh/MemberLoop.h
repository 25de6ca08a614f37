// What the commands that read the members of one archive share (lzh l, v, t, x, e, p): the
// archive argument, the reader, and the stop when the plug-in cannot be loaded.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "tools/archive/ArchiveInput.h"
#include "tools/archive/ArchiveNames.h"
#include "tools/archive/ArchiveReader.h"
#include "tools/archive/MemberDecoder.h"
#include "tools/archive/MemberHeader.h"
#include "tools/lzh/Commands.h"
#include "tools/lzh/PluginLocator.h"

namespace lzh {

class MemberLoop {
public:
    // workers: how many coders the members may be decoded with at once.
    MemberLoop(const std::string& command, const ToolContext& context, size_t workers = 1)
        : command(command), sessions(context, workers), names(context.charset) {}

    // Opens the archive (operand path, "-" for standard input) and reads every header once to
    // choose the character set of the names (ArchiveNames). False with the failure reported;
    // exitCode says how to end.
    bool Open(const std::string& path, int& exitCode);

    // The next member, its names read in their character set; false at the end or on a
    // damaged header.
    bool Next(archive::MemberHeader& member);
    // After Next: whether an earlier member's name, stored as other bytes, reads the same as
    // this member's. Extracting it would write over that member's file.
    bool NameCollides() const { return collides; }
    // After Next returned false: whether a damaged header (or a file that is no archive)
    // stopped the reading.
    bool Damaged() const { return step == archive::ArchiveReader::Step::Error; }
    // Reports what ended the reading when it was not a good end (a damaged header, or a
    // missing end mark, which is only a warning); returns false after a damaged header, the
    // one that stopped the reading or a damaged first member the reading went past.
    bool Finish();
    // Members read so far.
    uint64_t Count() const { return count; }

    archive::ArchiveInput& Input() { return *input; }
    // The coders of worker (0 .. workers-1); each worker's only.
    archive::SessionProvider Provider(size_t worker = 0);
    // Reports a failure of member, prefixed with the archive and member names.
    void ReportMember(const archive::MemberHeader& member, const std::string& problem) const;
    // After a member failed to decode: true when the cause was the plug-in, which cannot be
    // loaded. The one message saying so has then been reported, and the command stops.
    bool PluginMissing(const archive::MemberHeader& member);
    // Whether loading the plug-in was tried yet: until then a member that needs it may be the
    // one that stops the command.
    bool PluginTried() const { return sessions.Tried(); }
    // The archive's name escaped for messages.
    const std::string& ShownArchive() const { return shownArchive; }

private:
    std::string command;
    LazySession sessions;
    std::unique_ptr<archive::ArchiveInput> input;
    std::unique_ptr<archive::ArchiveReader> reader;
    std::string shownArchive;
    std::string error;
    archive::ArchiveReader::Step step = archive::ArchiveReader::Step::Member;
    uint64_t count = 0;
    bool started = false;  // the first header was looked for
    archive::ArchiveNames names;
    // Each name read so far, with the bytes it was stored as.
    std::map<std::string, std::string> storedAs;
    bool collides = false;
};

}  // namespace lzh
