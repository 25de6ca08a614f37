// Archives of the older methods (-lh1-, -lzs-, -lz5-) that jLHA writes at header levels 0 to
// 3 (and of -lh5- and -lh7- at level 3) from larger inputs than the committed fixtures: texts and random bytes long enough for the
// -lh1- tree to be rebuilt several times, long runs, binary data. lhasa confirms each archive;
// `lzh t` passes it and `lzh x` gives back every input byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/interop/FileTree.h"
#include "tests/interop/LhasaListing.h"
#include "tests/interop/SampleTree.h"
#include "tests/interop/ToolRunner.h"

namespace interop {
namespace {

using Argv = std::vector<std::string>;

struct LegacyCase {
    std::string method;
    int level;
};
void PrintTo(const LegacyCase& c, std::ostream* os) { *os << c.method << " level " << c.level; }

// The inputs, written into dir; their names.
std::vector<std::string> WriteInputs(const std::string& dir) {
    const std::string dickens = ReadFile(CorpusFile("dickens"));
    const std::string jpeg = ReadFile(CorpusFile("fireworks.jpeg"));
    EXPECT_GT(dickens.size(), 300000u);
    EXPECT_GT(jpeg.size(), 50000u);
    const std::vector<std::pair<std::string, std::string>> files = {
        {"dickens-300k.txt", dickens.substr(0, 300000)},  // -lh1-: 4 rebuilds of the tree
        {"random-70k.bin", RandomBytes(70000, 7)},         // about 70 000 symbols
        {"alice29.txt", ReadFile(CorpusFile("alice29.txt"))},
        {"geo.protodata", ReadFile(CorpusFile("geo.protodata"))},
        {"fireworks-50k.jpeg", jpeg.substr(0, 50000)},
        {"zeros-64k.bin", std::string(65536, '\0')},
        {"a-100k.txt", std::string(100000, 'a')},
        {"spaces-5000.txt", std::string(5000, ' ')},
    };
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        WriteFile(dir + "/" + name, bytes);
        names.push_back(name);
    }
    return names;
}

class JlhaLegacyMethods : public ::testing::TestWithParam<LegacyCase> {};

TEST_P(JlhaLegacyMethods, LhasaAndLzhAgreeOnEveryByte) {
    const std::string makerDir = LZH_JLHA_FIXTURE_DIR;
    ASSERT_TRUE(Exists(makerDir + "/JlhaFixture.class"))
        << "the jLHA fixture maker was not compiled: javac is missing (apt-get install "
           "default-jdk-headless libjlha-java; scripts/test-all installs them)";
    ScratchDir dir;
    MakeDirectories(dir / "in");
    const std::vector<std::string> names = WriteInputs(dir / "in");
    Argv make{"java", "-cp", "/usr/share/java/jlha.jar:" + makerDir, "JlhaFixture",
              GetParam().method, std::to_string(GetParam().level), dir / "a.lzh"};
    make.insert(make.end(), names.begin(), names.end());
    const RunResult made = RunTool(make, dir / "in");
    ASSERT_EQ(made.status, 0) << made.Describe();

    const RunResult confirmed = RunTool({"lhasa", "tq", dir / "a.lzh"});
    ASSERT_EQ(confirmed.status, 0) << "lhasa does not accept the fixture: " << confirmed.Describe();
    const RunResult peerListing = RunTool({"lhasa", "v", dir / "a.lzh"});
    const auto listed = ParseLhasaListing(peerListing.out);
    EXPECT_EQ(listed.size(), names.size()) << peerListing.Describe();
    for (const auto& [name, method] : listed) {
        EXPECT_EQ(method, GetParam().method) << name;
    }

    const RunResult tested = RunTool({LzhTool(), "t", dir / "a.lzh"});
    EXPECT_EQ(tested.status, 0) << tested.Describe();
    MakeDirectories(dir / "out");
    const RunResult extracted = RunTool({LzhTool(), "x", dir / "a.lzh", "-C", dir / "out"});
    ASSERT_EQ(extracted.status, 0) << extracted.Describe();
    EXPECT_EQ(CompareTrees(dir / "in", dir / "out"), "");
}

std::vector<LegacyCase> AllCases() {
    std::vector<LegacyCase> cases;
    for (const char* method : {"-lh1-", "-lzs-", "-lz5-"}) {
        for (int level = 0; level <= 3; ++level) cases.push_back({method, level});
    }
    // Level 3 with the plug-in's methods, which the jlha command does not write.
    cases.push_back({"-lh5-", 3});
    cases.push_back({"-lh7-", 3});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(MethodsAndLevels, JlhaLegacyMethods, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) {
                             return info.param.method.substr(1, 3) + "_level" +
                                    std::to_string(info.param.level);
                         });

}  // namespace
}  // namespace interop
