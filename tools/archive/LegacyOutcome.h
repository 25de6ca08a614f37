// What a decoder of the older methods (-lh1-, -lzs-, -lz5-) reports for one member.
#pragma once

#include <cstdint>
#include <string>

#include "tools/archive/PackedInput.h"
#include "tools/archive/WindowOutput.h"

namespace archive {

struct LegacyOutcome {
    bool ok = false;
    bool writeFailed = false;  // the writer refused output; problem is empty then
    std::string problem;       // why decoding failed, without the member's name
};

// The outcome once the decoding loop stopped: done when the output reached its size, else a
// read error, a refused write, or packed data that ended too early.
inline LegacyOutcome FinishLegacy(PackedInput& input, WindowOutput& output, uint64_t size) {
    LegacyOutcome outcome;
    const bool flushed = output.Flush();
    if (!flushed || !output.WriteOk()) {
        outcome.writeFailed = true;
        return outcome;
    }
    if (output.Done()) {
        outcome.ok = true;
        return outcome;
    }
    outcome.problem = input.ReadFailed()
                          ? std::string("read error")
                          : "data ends early: " +
                                std::to_string(output.Produced()) + " of " +
                                std::to_string(size) + " bytes decoded";
    return outcome;
}

}  // namespace archive
