// Faults caught: real lh5, lh6 and lh7 streams, as jlha writes them, that do not decompress to
// the original bytes through the plug-in's exported functions — and a fast path that decodes
// them differently from the resumable path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "EngineHarness.h"
#include "JlhaMembers.h"
#include "host/CoderSession.h"
#include "host/StreamDriver.h"

namespace {

using namespace decoder_test;
namespace fs = std::filesystem;

const fs::path Corpus = LZH_CORPUS_DIR;

// Corpus files of every kind (text, an almost incompressible image, a table, a PDF, long
// repeats) plus a short member made of one long run.
std::vector<fs::path> TestFiles(const fs::path& scratch) {
    fs::create_directories(scratch);
    std::ofstream(scratch / "run", std::ios::binary) << std::string(3000, 'r') << "end";
    return {Corpus / "alice29.txt", Corpus / "fireworks.jpeg", Corpus / "kppkn.gtb", Corpus / "paper-100k.pdf",
            Corpus / "html_x_4", scratch / "run"};
}

class RealStreams : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() {
        const fs::path scratch = fs::temp_directory_path() / ("lzh-decoder-files-" + std::to_string(::getpid()));
        files = TestFiles(scratch);
        for (const fs::path& f : files) originals[f.filename().string()] = ReadFile(f);
        for (int method : {5, 6, 7}) archives[method] = JlhaMembers(method, files, errors[method]);
        fs::remove_all(scratch);
    }
    const std::vector<Member>& Members() {
        const int method = GetParam();
        EXPECT_EQ(errors[method], "");
        EXPECT_EQ(archives[method].size(), files.size());
        return archives[method];
    }
    static std::vector<fs::path> files;
    static std::map<std::string, std::vector<uint8_t>> originals;
    static std::map<int, std::vector<Member>> archives;
    static std::map<int, std::string> errors;
};
std::vector<fs::path> RealStreams::files;
std::map<std::string, std::vector<uint8_t>> RealStreams::originals;
std::map<int, std::vector<Member>> RealStreams::archives;
std::map<int, std::string> RealStreams::errors;

TEST_P(RealStreams, DecompressThroughTheExportedFunctionsToTheOriginalBytes) {
    std::string error;
    std::unique_ptr<host::CoderSession> session = host::CoderSession::Open(LZH_PLUGIN_PATH, error);
    ASSERT_NE(session, nullptr) << error;
    for (const Member& m : Members()) {
        SCOPED_TRACE(m.name);
        const std::vector<uint8_t>& original = originals[m.name];
        ASSERT_EQ(m.originalSize, original.size());
        ASSERT_NE(m.method, 0) << "jlha stored the member instead of compressing it";
        size_t read = 0;
        const host::ByteReader reader = [&](uint8_t* buffer, size_t capacity) -> int64_t {
            const size_t n = std::min(capacity, m.data.size() - read);
            std::copy_n(m.data.begin() + static_cast<long>(read), n, buffer);
            read += n;
            return static_cast<int64_t>(n);
        };
        std::vector<uint8_t> decoded;
        const host::ByteWriter writer = [&](const uint8_t* data, size_t size) {
            decoded.insert(decoded.end(), data, data + size);
            return true;
        };
        const host::StreamOutcome outcome = host::DecompressStream(*session, m.method, m.originalSize, reader, writer);
        EXPECT_TRUE(outcome.ok) << outcome.error;
        EXPECT_EQ(decoded.size(), original.size());
        EXPECT_TRUE(decoded == original) << "decoded bytes differ";
    }
}

// Decodes a member's data through the exported functions.
host::StreamOutcome DecodeThroughPlugin(const std::vector<uint8_t>& data, int method, uint64_t size,
                                        std::vector<uint8_t>& decoded) {
    std::string error;
    std::unique_ptr<host::CoderSession> session = host::CoderSession::Open(LZH_PLUGIN_PATH, error);
    if (session == nullptr) {
        host::StreamOutcome failed;
        failed.error = error;
        return failed;
    }
    size_t read = 0;
    const host::ByteReader reader = [&](uint8_t* buffer, size_t capacity) -> int64_t {
        const size_t n = std::min(capacity, data.size() - read);
        std::copy_n(data.begin() + static_cast<long>(read), n, buffer);
        read += n;
        return static_cast<int64_t>(n);
    };
    const host::ByteWriter writer = [&](const uint8_t* bytes, size_t n) {
        decoded.insert(decoded.end(), bytes, bytes + n);
        return true;
    };
    return host::DecompressStream(*session, method, size, reader, writer);
}

// Damaged members: a member cut short fails as corrupt data; flipped bits anywhere give corrupt
// data or other bytes, never more bytes than expected, and never a hang or a crash (the
// sanitizer build watches the reads and writes).
TEST_P(RealStreams, DamagedMembersFailOrDifferButStayInBounds) {
    const Member* member = nullptr;
    for (const Member& m : Members()) {
        if (m.name == "alice29.txt") member = &m;
    }
    ASSERT_NE(member, nullptr);
    for (size_t keep : {member->data.size() / 2, member->data.size() - 8, size_t{3}}) {
        SCOPED_TRACE("cut to " + std::to_string(keep) + " bytes");
        const std::vector<uint8_t> cut(member->data.begin(), member->data.begin() + static_cast<long>(keep));
        std::vector<uint8_t> decoded;
        const host::StreamOutcome outcome = DecodeThroughPlugin(cut, member->method, member->originalSize, decoded);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.result, ResultCorruptData) << outcome.error;
        EXPECT_LE(decoded.size(), member->originalSize);
    }
    std::mt19937 rng(static_cast<uint32_t>(GetParam()));
    int failed = 0;
    for (int flip = 0; flip < 24; ++flip) {
        std::vector<uint8_t> damaged = member->data;
        // Early flips hit the first block's tables, later ones items of any block.
        const size_t at = flip < 8 ? rng() % 64 : rng() % damaged.size();
        damaged[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
        std::vector<uint8_t> decoded;
        const host::StreamOutcome outcome = DecodeThroughPlugin(damaged, member->method, member->originalSize, decoded);
        EXPECT_LE(decoded.size(), member->originalSize);
        if (!outcome.ok) {
            EXPECT_EQ(outcome.result, ResultCorruptData) << outcome.error;
            ++failed;
        } else {
            EXPECT_EQ(decoded.size(), member->originalSize);
        }
    }
    EXPECT_GT(failed, 0) << "no flipped bit was noticed at all";
}

// The same members through the engine, whole (fast path) and one byte at a time (resumable
// path only): identical bytes.
TEST_P(RealStreams, FastAndResumablePathsGiveTheSameBytes) {
    for (const Member& m : Members()) {
        if (m.method == 0 || m.data.size() > 200000) continue;
        SCOPED_TRACE(m.name);
        const std::vector<uint8_t>& original = originals[m.name];
        const RunResult whole = RunWhole(m.method, m.originalSize, m.data);
        EXPECT_EQ(whole.result, ResultInputConsumed);
        EXPECT_TRUE(whole.output == original) << "protocol blocks";
        const RunResult bytewise = RunBytewise(m.method, m.originalSize, m.data);
        EXPECT_EQ(bytewise.result, ResultInputConsumed);
        EXPECT_TRUE(bytewise.output == original) << "one byte at a time";
    }
}

INSTANTIATE_TEST_SUITE_P(Jlha, RealStreams, ::testing::Values(5, 6, 7),
                         [](const ::testing::TestParamInfo<int>& info) { return "lh" + std::to_string(info.param); });

}  // namespace
