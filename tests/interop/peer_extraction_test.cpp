// Archives written by `lzh a` that another LHA tool cannot read, or reads into different
// bytes, names, times or permissions: every header level, with the default method (-lh5-) and
// with the plug-in's stream (-o6), and the archives of lzh c, lzh m and generic members (ag),
// extracted by every peer and by lzh itself, and checked by the peers' test modes.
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

// How an archive is made: "a" (the default method), "ao6" (the plug-in's stream), "c" (lzh c
// over an old archive), "m" (lzh m of a copy of the tree), "ag" (generic members, level 0).
using Form = std::string;

// One source tree, and one archive of it per form and header level, each made once, on first
// use, for every test here (ctest runs each test in a process of its own).
class SharedArchives {
public:
    SharedArchives() {
        MakeDirectories(scratch / "src");
        topLevel = BuildSampleTree(scratch / "src");
    }
    std::string Source() const { return scratch / "src"; }
    std::string Archive(const Form& form, int level) const {
        return scratch / (form + "-level" + std::to_string(level) + ".lzh");
    }
    // The run of lzh that made the archive of this form and level.
    const RunResult& Made(const Form& form, int level) {
        const std::string key = Archive(form, level);
        auto found = creation.find(key);
        if (found == creation.end()) {
            Argv argv{LzhTool(), form == "ag" ? "ag" : form.substr(0, 1), "-q"};
            if (form != "ag") argv.push_back("-" + std::to_string(level));
            if (form == "ao6") argv.push_back("-o6");
            argv.push_back(key);
            argv.insert(argv.end(), topLevel.begin(), topLevel.end());
            std::string directory = Source();
            if (form == "c") {
                // An old archive that lzh c replaces, whatever it held.
                WriteFile(scratch / "old.txt", "old member");
                RunTool({LzhTool(), "a", "-q", key, "old.txt"}, scratch.Path());
            }
            if (form == "m") {
                // m removes what it stored: it works on a copy.
                directory = scratch / ("moved" + std::to_string(level));
                RunTool({"cp", "-a", Source(), directory});
            }
            found = creation.emplace(key, RunTool(argv, directory)).first;
            if (form == "m" && found->second.status == 0 && !Snapshot(directory).empty()) {
                found->second.status = -1;
                found->second.err += "lzh m left files behind";
            }
        }
        return found->second;
    }

private:
    ScratchDir scratch;
    std::vector<std::string> topLevel;
    std::map<std::string, RunResult> creation;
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

using LevelAndPeer = std::tuple<const char*, int, const char*>;

std::string LevelAndPeerName(const ::testing::TestParamInfo<LevelAndPeer>& info) {
    std::string peer = std::get<2>(info.param);
    if (peer == "7zz") peer = "sevenzip";
    return std::string(std::get<0>(info.param)) + "_level" + std::to_string(std::get<1>(info.param)) + "_" + peer;
}

class LzhWrittenArchives : public ::testing::TestWithParam<LevelAndPeer> {};
class LzhWrittenArchivesTested : public ::testing::TestWithParam<LevelAndPeer> {};

TEST_P(LzhWrittenArchives, ExtractByteIdentical) {
    const auto [form, level, peerName] = GetParam();
    const RunResult& made = Shared().Made(form, level);
    ASSERT_EQ(made.status, 0) << made.Describe();
    EXPECT_EQ(made.out, "") << "-q prints nothing";
    EXPECT_EQ(made.err, "") << "no progress line or message when stderr is not a terminal";

    const Peer& peer = PeerNamed(peerName);
    ScratchDir out;
    const RunResult extracted =
        RunTool(peer.extract(Shared().Archive(form, level), out.Path()), out.Path());
    ASSERT_EQ(extracted.status, 0) << extracted.Describe();
    CompareWhat what;
    what.modes = peer.restoresModes && level != 0 && std::string(form) != "ag";
    what.fileTimes = peer.restoresFileTimes;
    EXPECT_EQ(CompareTrees(Shared().Source(), out.Path(), what), "") << peer.name;
}

TEST_P(LzhWrittenArchivesTested, PassTestMode) {
    const auto [form, level, peerName] = GetParam();
    const RunResult& made = Shared().Made(form, level);
    ASSERT_EQ(made.status, 0) << made.Describe();
    const RunResult tested = RunTool(PeerNamed(peerName).test(Shared().Archive(form, level)));
    EXPECT_EQ(tested.status, 0) << tested.Describe();
    // jlha reports damage as a log message and still exits with 0.
    EXPECT_EQ(tested.out.find("Exception"), std::string::npos) << tested.Describe();
    EXPECT_EQ(tested.err.find("Exception"), std::string::npos) << tested.Describe();
}

const auto kExtractingPeers = ::testing::Values("lhasa", "7zz", "bsdtar", "jlha", "lzh");
// bsdtar has no test mode; its extraction above reads every member.
const auto kTestingPeers = ::testing::Values("lhasa", "7zz", "jlha", "lzh");

INSTANTIATE_TEST_SUITE_P(EveryLevelEveryPeer, LzhWrittenArchives,
                         ::testing::Combine(::testing::Values("a", "ao6"), ::testing::Values(0, 1, 2),
                                            kExtractingPeers),
                         LevelAndPeerName);
INSTANTIATE_TEST_SUITE_P(EveryLevelEveryTestMode, LzhWrittenArchivesTested,
                         ::testing::Combine(::testing::Values("a", "ao6"), ::testing::Values(0, 1, 2),
                                            kTestingPeers),
                         LevelAndPeerName);
INSTANTIATE_TEST_SUITE_P(CreatedAndMoved, LzhWrittenArchives,
                         ::testing::Combine(::testing::Values("c", "m"), ::testing::Values(1, 2),
                                            kExtractingPeers),
                         LevelAndPeerName);
INSTANTIATE_TEST_SUITE_P(CreatedAndMoved, LzhWrittenArchivesTested,
                         ::testing::Combine(::testing::Values("c", "m"), ::testing::Values(1, 2),
                                            kTestingPeers),
                         LevelAndPeerName);
INSTANTIATE_TEST_SUITE_P(Generic, LzhWrittenArchives,
                         ::testing::Combine(::testing::Values("ag"), ::testing::Values(0), kExtractingPeers),
                         LevelAndPeerName);
INSTANTIATE_TEST_SUITE_P(Generic, LzhWrittenArchivesTested,
                         ::testing::Combine(::testing::Values("ag"), ::testing::Values(0), kTestingPeers),
                         LevelAndPeerName);

// The method each member gets, as lhasa lists it: compressed where that is smaller (-lh5- by
// default, -lh6- with o6), stored where it is not (an empty file, one byte, random bytes),
// directories as -lhd-.
TEST(LzhWrittenMethods, StoredWhenCompressionDoesNotHelp) {
    for (const auto& [form, compressed] :
         std::vector<std::pair<Form, std::string>>{{"a", "-lh5-"}, {"ao6", "-lh6-"}}) {
        const RunResult& made = Shared().Made(form, 2);
        ASSERT_EQ(made.status, 0) << made.Describe();
        const RunResult listed = RunTool({"lhasa", "v", Shared().Archive(form, 2)});
        ASSERT_EQ(listed.status, 0) << listed.Describe();
        std::map<std::string, std::string> methods;
        for (const auto& [name, method] : ParseLhasaListing(listed.out)) methods[name] = method;
        const std::map<std::string, std::string> expected = {
            {"corpus/alice29.txt", compressed},
            {"edge/empty", "-lh0-"},           {"edge/one-byte", "-lh0-"},
            {"edge/random-16385", "-lh0-"},    {"edge/text-16385", compressed},
            {"tree/empty-dir/", "-lhd-"},      {"tree/a/b/c/deep.txt", compressed},
        };
        for (const auto& [name, method] : expected) {
            EXPECT_EQ(methods[name], method) << form << ": " << name << "\n" << listed.out;
        }
    }
}

}  // namespace
}  // namespace interop
