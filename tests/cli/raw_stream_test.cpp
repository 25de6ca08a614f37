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

// The packed data of the one member of a jlha archive made of corpus file name with method;
// its header, read back, is put in member. Empty when jlha or the reader failed.
std::string JlhaStream(const TempDir& work, const std::string& name, int method,
                       archive::MemberHeader& member) {
    WriteFile(work / ("src/" + name), ReadFile(std::string(LZH_CORPUS_DIR) + "/" + name));
    if (!MakeJlhaArchive(work / "src", work / "a.lzh", 2, method, {name})) return {};
    std::string error;
    auto input = archive::FileInput::Open(work / "a.lzh", error);
    if (!input) return {};
    archive::ArchiveReader reader(*input, "a.lzh");
    if (reader.Next(member, error) != archive::ArchiveReader::Step::Member) return {};
    return ReadFile(work / "a.lzh").substr(member.dataOffset, member.packedSize);
}

TEST_P(RawStreams, PeerMadeStreamDecodesToTheOriginal) {
    const int method = GetParam();
    TempDir work;
    const std::string original = ReadFile(std::string(LZH_CORPUS_DIR) + "/lcet10.txt");
    ASSERT_FALSE(original.empty());
    archive::MemberHeader member;
    const std::string packed = JlhaStream(work, "lcet10.txt", method, member);
    ASSERT_FALSE(packed.empty());
    ASSERT_EQ(member.method, "-lh" + std::to_string(method) + "-");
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
    EXPECT_NE(result.err.find("lzh: decompress: input ended after "), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(" of " + tooMuch + " bytes"), std::string::npos) << result.err;
}

// Input that goes on after the stream of the given size ended fails the run, whether the
// decoder was never handed it (more than a block behind the stream) or was handed it in the
// stream's last block; a stream cut short says that its input ended.
TEST_P(RawStreams, InputLeftAfterTheStreamOrTooLittleOfIt) {
    const int method = GetParam();
    TempDir work;
    const std::string original = ReadFile(std::string(LZH_CORPUS_DIR) + "/alice29.txt");
    archive::MemberHeader member;
    const std::string packed = JlhaStream(work, "alice29.txt", method, member);
    ASSERT_FALSE(packed.empty());

    std::string junk;
    for (uint32_t i = 0; i < 300000; ++i) junk += static_cast<char>((i * 7919u) >> 3);
    struct Case {
        std::string label;
        std::string stream;
        std::string message;  // empty: decodes fine
    };
    const std::vector<Case> cases = {
        {"whole", packed, ""},
        {"junk in the last block", packed + junk.substr(0, 100), "100 bytes of input left"},
        {"zero bytes behind", packed + std::string(8, '\0'), "8 bytes of input left"},
        {"junk never handed over", packed + junk, " bytes of input left"},
        {"cut short", packed.substr(0, packed.size() / 2),
         "input ended after "},
        {"empty", "", "input ended after 0 of " + std::to_string(original.size()) + " bytes"},
    };
    for (const Case& c : cases) {
        WriteFile(work / "stream", c.stream);
        RunOptions options;
        options.stdinFile = work / "stream";
        options.stdoutFile = work / "decoded";
        const RunResult result =
            RunLzh({"decompress", "--method", std::to_string(method), "--size",
                    std::to_string(original.size())},
                   options);
        if (c.message.empty()) {
            EXPECT_TRUE(result.Exited(0)) << c.label << result.Describe();
            EXPECT_TRUE(ReadFile(work / "decoded") == original) << c.label;
        } else {
            EXPECT_TRUE(result.Exited(1)) << c.label << result.Describe();
            EXPECT_NE(result.err.find(c.message), std::string::npos) << c.label << result.err;
            EXPECT_EQ(result.err.find("corrupt"), std::string::npos) << c.label << result.err;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, RawStreams, ::testing::Values(5, 6, 7),
                         [](const auto& info) { return "Lh" + std::to_string(info.param); });

}  // namespace
