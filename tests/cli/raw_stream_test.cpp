// `lzh decompress`: the compressed data of peer-made members, without their headers, decodes
// from standard input to exactly the original bytes on standard output; a stream that ends
// before the size asked for is a failure, not a short success.
#include <gtest/gtest.h>

#include "Process.h"
#include "Workspace.h"
#include "tools/archive/ArchiveReader.h"

namespace {

using namespace clitest;

class RawStreams : public ::testing::TestWithParam<int> {};

TEST_P(RawStreams, PeerMadeStreamDecodesToTheOriginal) {
    const int method = GetParam();
    TempDir work;
    const std::string original = ReadFile(std::string(LZH_CORPUS_DIR) + "/lcet10.txt");
    ASSERT_FALSE(original.empty());
    WriteFile(work / "src/lcet10.txt", original);
    ASSERT_TRUE(MakeJlhaArchive(work / "src", work / "a.lzh", 2, method, {"lcet10.txt"}));

    std::string error;
    auto input = archive::FileInput::Open(work / "a.lzh", error);
    ASSERT_TRUE(input) << error;
    archive::ArchiveReader reader(*input, "a.lzh");
    archive::MemberHeader member;
    ASSERT_EQ(reader.Next(member, error), archive::ArchiveReader::Step::Member) << error;
    ASSERT_EQ(member.method, "-lh" + std::to_string(method) + "-");
    const std::string packed =
        ReadFile(work / "a.lzh").substr(member.dataOffset, member.packedSize);
    WriteFile(work / "stream", packed);

    RunOptions options;
    options.stdinFile = work / "stream";
    options.stdoutFile = work / "decoded";
    const std::string size = std::to_string(original.size());
    RunResult result = RunLzh({"decompress", "--method", std::to_string(method), "--size", size},
                              options);
    ASSERT_TRUE(result.Exited(0)) << result.Describe();
    EXPECT_TRUE(ReadFile(work / "decoded") == original) << "decoded bytes differ";

    // Asking for more than the stream holds: the end of the input is an error.
    const std::string tooMuch = std::to_string(original.size() + 100000);
    result = RunLzh({"decompress", "--size", tooMuch, "--method", std::to_string(method)}, options);
    EXPECT_TRUE(result.Exited(1)) << result.Describe();
    EXPECT_NE(result.err.find("lzh: decompress: "), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Methods, RawStreams, ::testing::Values(5, 6, 7),
                         [](const auto& info) { return "Lh" + std::to_string(info.param); });

}  // namespace
