// The common check of the decoder tests: a stream decodes to the same bytes and ends with the
// same result however its input is cut — in protocol blocks (the fast path runs where it can),
// one byte at a time (only the resumable path runs) and, for short streams, in two pieces at
// every byte boundary.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "EngineHarness.h"

namespace decoder_test {

inline std::string Describe(const RunResult& run) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", run.result);
    return std::string("result ") + code + " (" + FailureReasonName(run.reason) + "), " +
           std::to_string(run.output.size()) + " bytes" + (run.hung ? ", hung" : "");
}

inline void ExpectRun(const RunResult& run, const std::vector<uint8_t>& expected, CoderResult result) {
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.result, result) << Describe(run);
    ASSERT_EQ(run.output.size(), expected.size()) << Describe(run);
    EXPECT_TRUE(run.output == expected) << "decoded bytes differ";
}

inline void ExpectSameEveryWay(int method, uint64_t expectedSize, const std::vector<uint8_t>& stream,
                               const std::vector<uint8_t>& expected, CoderResult result = ResultInputConsumed,
                               size_t splitLimit = 3000) {
    {
        SCOPED_TRACE("protocol blocks");
        ExpectRun(RunWhole(method, expectedSize, stream), expected, result);
    }
    {
        SCOPED_TRACE("one byte at a time");
        ExpectRun(RunBytewise(method, expectedSize, stream), expected, result);
    }
    if (stream.size() > splitLimit) return;
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        const RunResult run = RunPieces(method, expectedSize, stream, Cuts{cut, stream.size()});
        ExpectRun(run, expected, result);
        if (::testing::Test::HasFailure()) return;  // one cut is enough to show the fault
    }
}

}  // namespace decoder_test

namespace decoder_test {

// A corrupt stream fails the same way however its input is cut: ResultCorruptData for the
// given reason, no hang, never more output than the expected size, and the same bytes
// delivered before the failure. The reason keeps a case honest: a stream that fails for some
// other fault than the one it was made for does not show that its own is caught.
inline void ExpectCorruptEveryWay(int method, uint64_t expectedSize, const std::vector<uint8_t>& stream,
                                  FailureReason reason, size_t splitLimit = 600) {
    const RunResult whole = RunWhole(method, expectedSize, stream);
    ASSERT_FALSE(whole.hung);
    EXPECT_EQ(whole.result, ResultCorruptData) << Describe(whole);
    EXPECT_EQ(whole.reason, reason) << "failed for another fault";
    EXPECT_LE(whole.output.size(), expectedSize);
    const RunResult bytewise = RunBytewise(method, expectedSize, stream);
    {
        SCOPED_TRACE("one byte at a time");
        ExpectRun(bytewise, whole.output, ResultCorruptData);
        EXPECT_EQ(bytewise.reason, reason) << "failed for another fault";
    }
    if (stream.size() > splitLimit) return;
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        const RunResult run = RunPieces(method, expectedSize, stream, Cuts{cut, stream.size()});
        ExpectRun(run, whole.output, ResultCorruptData);
        EXPECT_EQ(run.reason, reason) << "failed for another fault";
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace decoder_test

namespace decoder_test {

// Test names from case names: letters and digits kept, the rest turned into underscores.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        std::string name;
        for (const char* p = info.param.name; *p != '\0'; ++p) {
            const char ch = *p;
            const bool keep = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
            name += keep ? ch : '_';
        }
        return name + "_" + std::to_string(info.index);
    }
};

}  // namespace decoder_test
