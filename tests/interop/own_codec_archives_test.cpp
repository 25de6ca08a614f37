// Archives that `lzh a -o5` and `lzh a -o7` write with the tool's own compressor, and that
// another LHA tool (or lzh itself) cannot read, reads into different bytes, or finds labelled
// with another method: the sample tree at a fast, the default and the best level, one header
// level each.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tests/interop/FileTree.h"
#include "tests/interop/LhasaListing.h"
#include "tests/interop/SampleTree.h"
#include "tests/interop/ToolRunner.h"

namespace interop {
namespace {

using Argv = std::vector<std::string>;

struct Form {
    const char* name;
    Argv options;        // given to lzh a before the archive
    const char* method;  // what every compressed member is labelled
};

const Form kForms[] = {
    {"o5_fast_level0", {"-0", "-o5", "--fast"}, "-lh5-"},
    {"o5_level1", {"a1o5q"}, "-lh5-"},
    {"o5_best_level2", {"-2", "-o5", "--best"}, "-lh5-"},
    {"o7_level2", {"-o7"}, "-lh7-"},
    {"o7_best_level1", {"-1", "-o7", "--best"}, "-lh7-"},
};

const Form& FormNamed(const std::string& name) {
    for (const Form& form : kForms) {
        if (name == form.name) return form;
    }
    throw std::runtime_error("no form " + name);
}

// The sample tree, and one archive of it per form, each made once, on first use.
class SharedArchives {
public:
    SharedArchives() {
        MakeDirectories(scratch / "src");
        topLevel = BuildSampleTree(scratch / "src");
    }
    std::string Source() const { return scratch / "src"; }
    std::string Archive(const Form& form) const { return scratch / (std::string(form.name) + ".lzh"); }
    const RunResult& Made(const Form& form) {
        auto found = creation.find(form.name);
        if (found == creation.end()) {
            // The LHA form is the command itself; the option forms follow a plain "a".
            Argv argv{LzhTool()};
            if (form.options.front()[0] == 'a') {
                argv.push_back(form.options.front());
            } else {
                argv.push_back("a");
                argv.push_back("-q");
                argv.insert(argv.end(), form.options.begin(), form.options.end());
            }
            argv.push_back(Archive(form));
            argv.insert(argv.end(), topLevel.begin(), topLevel.end());
            found = creation.emplace(form.name, RunTool(argv, Source())).first;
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

Argv Extraction(const std::string& peer, const std::string& archive, const std::string& out) {
    if (peer == "lhasa") return {"lhasa", "xq", archive};
    if (peer == "7zz") return {"7zz", "x", "-y", "-o" + out, archive};
    if (peer == "bsdtar") return {"bsdtar", "-xf", archive, "-C", out};
    if (peer == "jlha") return {"jlha", "xq", archive};
    return {LzhTool(), "x", archive, "-C", out};
}

using FormAndPeer = std::tuple<const char*, const char*>;

std::string FormAndPeerName(const ::testing::TestParamInfo<FormAndPeer>& info) {
    std::string peer = std::get<1>(info.param);
    if (peer == "7zz") peer = "sevenzip";
    return std::string(std::get<0>(info.param)) + "_" + peer;
}

class OwnCodecArchives : public ::testing::TestWithParam<FormAndPeer> {};

TEST_P(OwnCodecArchives, ExtractByteIdentical) {
    const auto [formName, peer] = GetParam();
    const Form& form = FormNamed(formName);
    const RunResult& made = Shared().Made(form);
    ASSERT_EQ(made.status, 0) << made.Describe();
    EXPECT_EQ(made.out, "") << "quiet";

    ScratchDir out;
    const RunResult extracted = RunTool(Extraction(peer, Shared().Archive(form), out.Path()), out.Path());
    ASSERT_EQ(extracted.status, 0) << extracted.Describe();
    EXPECT_EQ(CompareTrees(Shared().Source(), out.Path()), "") << peer;
}

TEST(OwnCodecArchiveMethods, CompressedMembersCarryTheMethodAskedFor) {
    for (const Form& form : kForms) {
        ASSERT_EQ(Shared().Made(form).status, 0) << form.name;
        const RunResult listed = RunTool({"lhasa", "v", Shared().Archive(form)});
        ASSERT_EQ(listed.status, 0) << listed.Describe();
        int compressed = 0;
        for (const auto& [name, method] : ParseLhasaListing(listed.out)) {
            if (method == "-lhd-" || method == "-lh0-") continue;
            EXPECT_EQ(method, form.method) << form.name << ": " << name;
            ++compressed;
        }
        EXPECT_GT(compressed, 3) << form.name;
    }
}

// A member of several pieces, compressed on one thread and on several: the same archive.
TEST(OwnCodecArchiveWorkers, SameArchiveOnAnyNumberOfWorkers) {
    ScratchDir work;
    std::string data = ReadFile(CorpusFile("dickens"));
    data.resize(2500000);
    WriteFile(work / "text", data);
    std::string archives[2];
    const char* workers[2] = {"1", "6"};
    for (int i = 0; i < 2; ++i) {
        const std::string archive = work / ("j" + std::string(workers[i]) + ".lzh");
        const RunResult made = RunTool({LzhTool(), "a", "-q", "-o5", "-j", workers[i], archive, "text"}, work.Path());
        ASSERT_EQ(made.status, 0) << made.Describe();
        archives[i] = ReadFile(archive);
    }
    EXPECT_FALSE(archives[0].empty());
    EXPECT_TRUE(archives[0] == archives[1]);
    const RunResult tested = RunTool({LzhTool(), "t", work / "j6.lzh"});
    EXPECT_EQ(tested.status, 0) << tested.Describe();
}

INSTANTIATE_TEST_SUITE_P(Forms, OwnCodecArchives,
                         ::testing::Combine(::testing::Values("o5_fast_level0", "o5_level1", "o5_best_level2",
                                                              "o7_level2", "o7_best_level1"),
                                            ::testing::Values("lhasa", "7zz", "bsdtar", "jlha", "lzh")),
                         FormAndPeerName);

}  // namespace
}  // namespace interop
