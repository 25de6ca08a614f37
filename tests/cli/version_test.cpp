// `lzh --version`: the tool's version is the project's, and the plug-in file it names is the
// one a command would load, in the same order of choice (--plugin, LZH_PLUGIN, beside lzh),
// with a path that has no file said to be missing rather than named as if it were there.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Process.h"
#include "Workspace.h"

namespace {

using namespace clitest;

std::string Normal(const std::string& path) {
    return std::filesystem::absolute(path).lexically_normal().string();
}

struct VersionCase {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string expectedLine;  // the second line of the output
};

TEST(Version, NamesTheProjectVersionAndThePluginFileACommandWouldLoad) {
    TempDir work;
    const std::string missing = work / "absent/LZH.so";
    const std::string beside = Normal(std::filesystem::path(LZH_TOOL_PATH).parent_path() / "LZH.so");
    const VersionCase cases[] = {
        {"beside the tool", {"--version"}, {}, "plug-in: " + beside},
        {"--plugin", {"--plugin", LZH_PLUGIN_PATH, "--version"}, {},
         "plug-in: " + Normal(LZH_PLUGIN_PATH)},
        {"--plugin after", {"--version", "--plugin", LZH_PLUGIN_PATH}, {{"LZH_PLUGIN", missing}},
         "plug-in: " + Normal(LZH_PLUGIN_PATH)},
        {"LZH_PLUGIN", {"--version"}, {{"LZH_PLUGIN", LZH_PLUGIN_PATH}},
         "plug-in: " + Normal(LZH_PLUGIN_PATH)},
        {"missing file", {"--version", "--plugin", missing}, {},
         "plug-in: " + missing + " (not found)"},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions options;
        options.setEnv = c.env;
        if (c.env.empty()) options.unsetEnv = {"LZH_PLUGIN"};
        const RunResult result = RunLzh(c.args, options);
        ASSERT_TRUE(result.Exited(0)) << result.Describe();
        EXPECT_EQ(result.out, std::string("lzh ") + LZH_EXPECTED_VERSION + "\n" + c.expectedLine + "\n");
        EXPECT_EQ(result.err, "");
    }
}

}  // namespace
