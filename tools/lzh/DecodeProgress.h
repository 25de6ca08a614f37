// The progress line of the commands that decode members (lzh t, x, e, p): the bytes the
// decoder has put out for the selected members, of their total, and the rate. The total comes
// from reading the headers ahead, done only when the line can show. Only the command's thread
// (worker 0 of the pipeline) draws the line; the other workers add their bytes to it, so the
// line and the command's own output never meet from two threads.
#pragma once

#include <cstdint>
#include <memory>

#include "host/StreamDriver.h"
#include "tools/archive/ArchiveInput.h"
#include "tools/lzh/MemberSelection.h"
#include "tools/lzh/Progress.h"

namespace lzh {

class DecodeProgress {
public:
    // At the start of the command, so that the time the archive took to open counts towards
    // the quiet start. wanted: false for q.
    explicit DecodeProgress(bool wanted) : wanted(wanted), start(ProgressLine::Clock::now()) {}

    // Once the archive is open: the total of the members selection selects (a copy: the
    // command's own keeps its record of the names that matched).
    void Begin(archive::ArchiveInput& input, MemberSelection selection);

    // writer with the bytes through it counted; writer itself when the line does not show.
    host::ByteWriter Counting(host::ByteWriter writer, size_t worker);

    // Erases the line, before other output; the next bytes draw it again.
    void Clear() {
        if (line) line->Clear();
    }

private:
    bool wanted;
    ProgressLine::Clock::time_point start;
    std::unique_ptr<ProgressLine> line;
};

}  // namespace lzh
