// Faults caught: streams that the plug-in's decoder reads as other bytes than were compressed,
// or refuses: wrong tables, codes, positions or block boundaries, at any level of either method.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "CodecInputs.h"
#include "host/CoderSession.h"
#include "host/StreamDriver.h"
#include "tools/codec/Levels.h"

namespace {

using namespace codec_test;

// The session opens on the first call and is then shared by every test here. If Open fails, the
// throw leaves the static uninitialized, so the next call tries again instead of returning a null
// session.
host::CoderSession& Session() {
    static std::unique_ptr<host::CoderSession> session = [] {
        std::string error;
        auto opened = host::CoderSession::Open(LZH_PLUGIN_PATH, error);
        if (!opened) throw std::runtime_error(error);
        return opened;
    }();
    return *session;
}

// The ASSERT macros return from this helper only, so a caller's loop goes on to its next input
// after a failure. The size is checked before the bytes, so a short or long result is reported by
// its two sizes.
void ExpectDecodesTo(codec::Method method, const Bytes& stream, const Bytes& original) {
    size_t offset = 0;
    Bytes decoded;
    const host::StreamOutcome outcome = host::DecompressStream(
        Session(), method == codec::Method::Lh5 ? 5 : 7, original.size(),
        [&](uint8_t* buffer, size_t capacity) -> int64_t {
            // Once offset reaches the end, n is 0 and the reader reports the end of the stream.
            // The check keeps memcpy from being given the pointer of an empty vector, which may be
            // null.
            const size_t n = std::min(capacity, stream.size() - offset);
            if (n != 0) std::memcpy(buffer, stream.data() + offset, n);
            offset += n;
            return static_cast<int64_t>(n);
        },
        [&](const uint8_t* data, size_t size) {
            decoded.insert(decoded.end(), data, data + size);
            return true;
        });
    ASSERT_TRUE(outcome.ok) << outcome.error;
    ASSERT_EQ(decoded.size(), original.size());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the contents of both vectors.
    EXPECT_TRUE(decoded == original) << "decoded bytes differ";
}

struct Case {
    codec::Method method;
    int level;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os) { *os << MethodName(c.method) << " level " << c.level; }

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique
// within a suite; method and level together tell the cases apart.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(MethodName(info.param.method)) + "_level" + std::to_string(info.param.level);
}

class EveryLevel : public ::testing::TestWithParam<Case> {};

TEST_P(EveryLevel, SyntheticInputsDecodeToTheirBytes) {
    for (const NamedInput& input : SyntheticInputs()) {
        SCOPED_TRACE(input.name);
        ExpectDecodesTo(GetParam().method, Encode(GetParam().method, GetParam().level, input.data), input.data);
    }
}

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (codec::Method method : {codec::Method::Lh5, codec::Method::Lh7}) {
        // Both bounds are included, so a change to the range of levels changes the cases with it.
        for (int level = codec::kFastestLevel; level <= codec::kBestLevel; ++level) cases.push_back({method, level});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Codec, EveryLevel, ::testing::ValuesIn(AllCases()), CaseName);

// Real files, long enough for many blocks, and their concatenation, long enough for several
// pieces compressed on several threads, at the fastest, the default and the best level.
class CorpusFiles : public ::testing::TestWithParam<Case> {};

TEST_P(CorpusFiles, DecodeToTheirBytes) {
    Bytes all;
    // The empty name stands for everything gathered so far, so it must come last.
    for (const char* name : {"alice29.txt", "kppkn.gtb", "html_x_4", "geo.protodata", ""}) {
        SCOPED_TRACE(name);
        // In the last round this copies all, which matters because the insert below must not read
        // from the vector it is growing.
        const Bytes data = name[0] != 0 ? CorpusFile(name) : all;
        all.insert(all.end(), data.begin(), data.end());
        const Bytes stream = Encode(GetParam().method, GetParam().level, data, SIZE_MAX, 3);
        // A correct decode alone would also accept a stream that hardly shrinks; this bound makes
        // poor compression fail too.
        EXPECT_LT(stream.size(), data.size() / 2);
        ExpectDecodesTo(GetParam().method, stream, data);
    }
}

INSTANTIATE_TEST_SUITE_P(Codec, CorpusFiles,
                         ::testing::Values(Case{codec::Method::Lh5, codec::kFastestLevel},
                                           Case{codec::Method::Lh5, codec::kDefaultLevel},
                                           Case{codec::Method::Lh5, codec::kBestLevel},
                                           Case{codec::Method::Lh7, codec::kFastestLevel},
                                           Case{codec::Method::Lh7, codec::kDefaultLevel},
                                           Case{codec::Method::Lh7, codec::kBestLevel}),
                         CaseName);

// A stronger level, or the larger window, never loses much against a weaker one on text.
TEST(CodecLevels, StrongerLevelsAreNotLarger) {
    const Bytes data = CorpusFile("alice29.txt");
    const size_t fast5 = Encode(codec::Method::Lh5, codec::kFastestLevel, data).size();
    const size_t best5 = Encode(codec::Method::Lh5, codec::kBestLevel, data).size();
    const size_t best7 = Encode(codec::Method::Lh7, codec::kBestLevel, data).size();
    // Each comparison changes one thing, first the level and then the method, and equal sizes fail
    // as well.
    EXPECT_LT(best5, fast5);
    EXPECT_LT(best7, best5);
}

}  // namespace
