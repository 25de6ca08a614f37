// Archives written by `lzh a` that another LHA tool cannot read, or reads into different
// bytes, names, times or permissions: every header level, extracted by every peer and by lzh
// itself, and checked by the peers' test modes.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/interop/FileTree.h"
#include "tests/interop/LhasaListing.h"
#include "tests/interop/SampleTree.h"
#include "tests/interop/ToolRunner.h"

namespace interop {
namespace {

using Argv = std::vector<std::string>;

struct Peer {
    const char* name;
    // The command that extracts archive into out (run with out as working directory).
    std::function<Argv(const std::string& archive, const std::string& out)> extract;
    // The command that tests archive; empty when the tool has no test mode.
    std::function<Argv(const std::string& archive)> test;
    // What the tool restores (checked where it does): the Unix permission bits of levels 1
    // and 2 (7zz and jlha leave them), the modification time (jlha leaves it).
    bool restoresModes;
    bool restoresFileTimes;
};

const std::vector<Peer>& Peers() {
    static const std::vector<Peer> peers = {
        {"lhasa", [](const std::string& a, const std::string&) { return Argv{"lhasa", "xq", a}; },
         [](const std::string& a) { return Argv{"lhasa", "t", a}; }, true, true},
        {"7zz",
         [](const std::string& a, const std::string& o) { return Argv{"7zz", "x", "-y", "-o" + o, a}; },
         [](const std::string& a) { return Argv{"7zz", "t", a}; }, false, true},
        {"bsdtar",
         [](const std::string& a, const std::string& o) { return Argv{"bsdtar", "-xf", a, "-C", o}; },
         nullptr, true, true},
        {"jlha", [](const std::string& a, const std::string&) { return Argv{"jlha", "xq", a}; },
         [](const std::string& a) { return Argv{"jlha", "t", a}; }, false, false},
        {"lzh",
         [](const std::string& a, const std::string& o) { return Argv{LzhTool(), "x", a, "-C", o}; },
         [](const std::string& a) { return Argv{LzhTool(), "t", a}; }, true, true},
    };
    return peers;
}

// One source tree, and one archive of it per header level, each made once, on first use, for
// every test here (ctest runs each test in a process of its own).
class SharedArchives {
public:
    SharedArchives() {
        MakeDirectories(scratch / "src");
        topLevel = BuildSampleTree(scratch / "src");
    }
    std::string Source() const { return scratch / "src"; }
    std::string Archive(int level) const {
        return scratch / ("level" + std::to_string(level) + ".lzh");
    }
    // The run of `lzh a` that made the archive of this level.
    const RunResult& Made(int level) {
        auto found = creation.find(level);
        if (found == creation.end()) {
            Argv argv{LzhTool(), "a", "-q", "-" + std::to_string(level), Archive(level)};
            argv.insert(argv.end(), topLevel.begin(), topLevel.end());
            found = creation.emplace(level, RunTool(argv, Source())).first;
        }
        return found->second;
    }

private:
    ScratchDir scratch;
    std::vector<std::string> topLevel;
    std::map<int, RunResult> creation;
};

SharedArchives& Shared() {
    static SharedArchives archives;
    return archives;
}

const Peer& PeerNamed(const std::string& name) {
    for (const Peer& p : Peers()) {
        if (name == p.name) return p;
    }
    throw std::runtime_error("no peer " + name);
}

using LevelAndPeer = std::tuple<int, const char*>;

std::string LevelAndPeerName(const ::testing::TestParamInfo<LevelAndPeer>& info) {
    std::string peer = std::get<1>(info.param);
    if (peer == "7zz") peer = "sevenzip";
    return "level" + std::to_string(std::get<0>(info.param)) + "_" + peer;
}

class LzhWrittenArchives : public ::testing::TestWithParam<LevelAndPeer> {};
class LzhWrittenArchivesTested : public ::testing::TestWithParam<LevelAndPeer> {};

TEST_P(LzhWrittenArchives, ExtractByteIdentical) {
    const auto [level, peerName] = GetParam();
    const RunResult& made = Shared().Made(level);
    ASSERT_EQ(made.status, 0) << made.Describe();
    EXPECT_EQ(made.out, "") << "-q prints nothing";
    EXPECT_EQ(made.err, "") << "no progress line or message when stderr is not a terminal";

    const Peer& peer = PeerNamed(peerName);
    ScratchDir out;
    const RunResult extracted =
        RunTool(peer.extract(Shared().Archive(level), out.Path()), out.Path());
    ASSERT_EQ(extracted.status, 0) << extracted.Describe();
    CompareWhat what;
    what.modes = peer.restoresModes && level != 0;
    what.fileTimes = peer.restoresFileTimes;
    EXPECT_EQ(CompareTrees(Shared().Source(), out.Path(), what), "") << peer.name;
}

TEST_P(LzhWrittenArchivesTested, PassTestMode) {
    const auto [level, peerName] = GetParam();
    const RunResult& made = Shared().Made(level);
    ASSERT_EQ(made.status, 0) << made.Describe();
    const RunResult tested = RunTool(PeerNamed(peerName).test(Shared().Archive(level)));
    EXPECT_EQ(tested.status, 0) << tested.Describe();
    // jlha reports damage as a log message and still exits with 0.
    EXPECT_EQ(tested.out.find("Exception"), std::string::npos) << tested.Describe();
    EXPECT_EQ(tested.err.find("Exception"), std::string::npos) << tested.Describe();
}

INSTANTIATE_TEST_SUITE_P(EveryLevelEveryPeer, LzhWrittenArchives,
                         ::testing::Combine(::testing::Values(0, 1, 2),
                                            ::testing::Values("lhasa", "7zz", "bsdtar", "jlha",
                                                              "lzh")),
                         LevelAndPeerName);
// bsdtar has no test mode; its extraction above reads every member.
INSTANTIATE_TEST_SUITE_P(EveryLevelEveryTestMode, LzhWrittenArchivesTested,
                         ::testing::Combine(::testing::Values(0, 1, 2),
                                            ::testing::Values("lhasa", "7zz", "jlha", "lzh")),
                         LevelAndPeerName);

// The method each member gets, as lhasa lists it: compressed where that is smaller, stored
// where it is not (an empty file, one byte, random bytes), directories as -lhd-.
TEST(LzhWrittenMethods, StoredWhenCompressionDoesNotHelp) {
    const RunResult& made = Shared().Made(2);
    ASSERT_EQ(made.status, 0) << made.Describe();
    const RunResult listed = RunTool({"lhasa", "v", Shared().Archive(2)});
    ASSERT_EQ(listed.status, 0) << listed.Describe();
    std::map<std::string, std::string> methods;
    for (const auto& [name, method] : ParseLhasaListing(listed.out)) methods[name] = method;
    const std::map<std::string, std::string> expected = {
        {"corpus/alice29.txt", "-lh6-"},
        {"edge/empty", "-lh0-"},           {"edge/one-byte", "-lh0-"},
        {"edge/random-16385", "-lh0-"},    {"edge/text-16385", "-lh6-"},
        {"tree/empty-dir/", "-lhd-"},      {"tree/a/b/c/deep.txt", "-lh6-"},
    };
    for (const auto& [name, method] : expected) {
        EXPECT_EQ(methods[name], method) << name << "\n" << listed.out;
    }
}

}  // namespace
}  // namespace interop
