// Faults in how the stream drivers handle failure: a failure reported as success (a truncated
// stream, an unimplemented codec, a reader or writer error), a hang on a coder that keeps
// saying "output ready" without output or never ends, a run left open after an error, an error
// that does not say what failed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/StreamDriver.h"
#include "tests/host/FakeCoderFixture.h"
#include "tests/host/StreamFixtures.h"

namespace {

using DecompressErrors = FakeCoderTest;
using CompressErrors = FakeCoderTest;

// One row of the decompression table. The size promised to the driver (expected) and the bytes the
// reader really holds (inputSize) are separate, so that a stream can fall short. SIZE_MAX in
// failReadAt or failWriteAfter means that side does not fail.
struct DecompressCase {
    const char* what;
    int32_t method;
    uint64_t expected;
    size_t inputSize;
    size_t failReadAt;
    size_t failWriteAfter;
    const char* message;
    CoderResult result;  // 0: not checked
};

TEST_F(DecompressErrors, EveryFailureIsReportedAndTheRunClosed) {
    // Each row has one cause of failure. In the row with 35 expected and 30 supplied, for example,
    // reader, writer and coder all work, and only the 5 missing bytes make the run fail.
    const DecompressCase cases[] = {
        {"unsupported method", 3, 10, 10, SIZE_MAX, SIZE_MAX, "no engine", ResultNoEngine},
        {"corrupt data", fake::kMethodCorrupt, 30, 30, SIZE_MAX, SIZE_MAX, "corrupt data", ResultCorruptData},
        {"codec not implemented", fake::kMethodUnimplemented, 30, 30, SIZE_MAX, SIZE_MAX, "not implemented",
         ResultNotImplemented},
        {"stream shorter than expected", fake::kMethodCopy, 35, 30, SIZE_MAX, SIZE_MAX, "ended early", 0},
        {"empty stream, size expected", fake::kMethodCopy, 1, 0, SIZE_MAX, SIZE_MAX, "ended early", 0},
        {"read error at once", fake::kMethodCopy, 30, 30, 0, SIZE_MAX, "read error", 0},
        {"read error later", fake::kMethodCopy, 30, 30, 15, SIZE_MAX, "read error", 0},
        {"write error", fake::kMethodCopy, 30, 30, SIZE_MAX, 10, "write error", 0},
        {"output ready without output", fake::kMethodEmptyOk, 30, 30, SIZE_MAX, SIZE_MAX, "delivered none", 0},
        {"output that never ends", fake::kMethodEndless, 30, 30, SIZE_MAX, SIZE_MAX, "beyond the expected size", 0},
    };
    for (const DecompressCase& c : cases) {
        // The rows share the same assertions, so the trace is what tells which row failed.
        SCOPED_TRACE(c.what);
        *log = fake::Log{};
        std::vector<uint8_t> input = CountingBytes(c.inputSize);
        std::vector<uint8_t> output;
        host::StreamOutcome outcome = host::DecompressStream(*session, c.method, c.expected,
                                                             MemoryReader(input, SIZE_MAX, c.failReadAt),
                                                             MemoryWriter(output, c.failWriteAfter));
        EXPECT_FALSE(outcome.ok);
        EXPECT_NE(outcome.error.find(c.message), std::string::npos) << outcome.error;
        // Only the first three rows fail with a result code from the coder interface. The others
        // are told apart by their message alone.
        if (c.result != 0) {
            EXPECT_EQ(outcome.result, c.result);
        }
        // The count has to match what the writer really took, also when the write error cuts the
        // output off partway.
        EXPECT_EQ(outcome.bytesOut, output.size());
        // This matters most for the coder that never ends: of its output, no more than the 30
        // expected bytes may be reported.
        EXPECT_LE(outcome.bytesOut, c.expected);
        // The log is reset for each row, so 1 means this run was closed exactly once: 0 would be a
        // run left open, 2 a double close.
        EXPECT_EQ(log->finalUncompress, 1u) << "the run is closed also after a failure";
    }
    // One check after the loop is enough, because a bag leaked by any row would still be alive
    // here.
    EXPECT_EQ(session->Host().LiveObjects(), 0u) << "option bags are given back after failures too";
}

TEST_F(DecompressErrors, ReaderClaimingMoreThanAskedIsAnError) {
    // Claims one byte more than the room it was given and writes nothing. A driver that believed
    // the count would take its block to be longer than it is.
    host::ByteReader liar = [](uint8_t*, size_t capacity) { return static_cast<int64_t>(capacity + 1); };
    std::vector<uint8_t> output;
    host::StreamOutcome outcome = host::DecompressStream(*session, fake::kMethodCopy, 5, liar, MemoryWriter(output));
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find("more bytes than asked"), std::string::npos) << outcome.error;
    // The false count has to be caught before the block is handed to the coder.
    EXPECT_EQ(log->preparedCount, 0u);
}

// The compression counterpart of the table above. No expected size is passed when compressing, so
// there is no row for a stream that ends early and no upper limit on bytesOut.
TEST_F(CompressErrors, EveryFailureIsReportedAndTheRunClosed) {
    struct Case {
        const char* what;
        int32_t fault;
        size_t failReadAt;
        size_t failWriteAfter;
        const char* message;
    };
    const Case cases[] = {
        {"codec not implemented", fake::kCompressFaultUnimplemented, SIZE_MAX, SIZE_MAX, "not implemented"},
        {"output ready without output", fake::kCompressFaultEmptyOk, SIZE_MAX, SIZE_MAX, "delivered none"},
        {"read error at once", fake::kCompressFaultNone, 0, SIZE_MAX, "read error"},
        {"read error later", fake::kCompressFaultNone, 20, SIZE_MAX, "read error"},
        {"write error", fake::kCompressFaultNone, SIZE_MAX, 5, "write error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *log = fake::Log{};
        // Set for every row, also to kCompressFaultNone, so that a row testing the reader or
        // writer does not run with the fault of the row before.
        setCompressFault(c.fault);
        std::vector<uint8_t> input = CountingBytes(30);
        std::vector<uint8_t> output;
        host::StreamOutcome outcome = host::CompressStream(*session, MemoryReader(input, SIZE_MAX, c.failReadAt),
                                                           MemoryWriter(output, c.failWriteAfter));
        EXPECT_FALSE(outcome.ok);
        EXPECT_NE(outcome.error.find(c.message), std::string::npos) << outcome.error;
        EXPECT_EQ(outcome.bytesOut, output.size());
        EXPECT_EQ(log->finalCompress, 1u);
    }
}

// The real plug-in: failures that do not depend on the codec being present.
TEST(StreamDriverWithRealPlugin, FailuresLeaveTheSessionUsable) {
    std::string error;
    auto session = host::CoderSession::Open(LZH_PLUGIN_PATH, error);
    ASSERT_NE(session, nullptr) << error;
    std::vector<uint8_t> input(100, 0);
    // 3 and 8 lie directly outside the methods 4 to 7 used in the next loop; 0 and -1 cover zero
    // and a negative number.
    for (int32_t method : {0, 3, 8, -1}) {
        std::vector<uint8_t> output;
        host::StreamOutcome outcome =
            host::DecompressStream(*session, method, 10, MemoryReader(input), MemoryWriter(output));
        EXPECT_FALSE(outcome.ok) << method;
        EXPECT_EQ(outcome.result, ResultNoEngine) << method;
        EXPECT_NE(outcome.error.find("no engine"), std::string::npos) << outcome.error;
        // An unknown method must be refused before anything reaches the writer.
        EXPECT_TRUE(output.empty());
    }
    // The reader fails on its first call. Getting "read error" here instead of "no engine" also
    // shows that the method number was accepted.
    for (int32_t method : {4, 5, 6, 7}) {
        std::vector<uint8_t> output;
        host::StreamOutcome outcome =
            host::DecompressStream(*session, method, 10, MemoryReader(input, SIZE_MAX, 0), MemoryWriter(output));
        EXPECT_FALSE(outcome.ok) << method;
        EXPECT_NE(outcome.error.find("read error"), std::string::npos) << outcome.error;
    }
    // Compression runs last, on the same session, after eight failed decompressions.
    std::vector<uint8_t> output;
    host::StreamOutcome outcome =
        host::CompressStream(*session, MemoryReader(input, SIZE_MAX, 0), MemoryWriter(output));
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find("read error"), std::string::npos) << outcome.error;
    // Only the two information bags and their items remain.
    EXPECT_EQ(session->Host().LiveObjects(), session->CollectionInfoItems().size() +
                                                 session->CoderInfoItems().size() + 3u);
}

}  // namespace
