// What a decoder of the archive layer (-lh1-, -lzs-, -lz5-, -pm1-, -pm2-, -lk7-) reports for
// one member.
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
// read error, a refused write, invalid data (invalid says why; empty when there was none), or
// packed data that ended too early.
inline LegacyOutcome FinishLegacy(PackedInput& input, WindowOutput& output, uint64_t size,
                                  const std::string& invalid = {}) {
    LegacyOutcome outcome;
    const bool flushed = output.Flush();
    if (!flushed || !output.WriteOk()) {
        outcome.writeFailed = true;
        return outcome;
    }
    if (!invalid.empty()) {
        outcome.problem = "invalid data after " + std::to_string(output.Produced()) +
                          " bytes: " + invalid;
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
