// `lzh --version`: the tool's version is the project's, and the plug-in file it names is the
// one a command would load, in the same order of choice (--plugin, LZH_PLUGIN, beside lzh),
// with the version read from that file's version mark: a module of another version says so,
// a file without a mark (lzh itself holds the mark's prefix) gets no version, and a path that
// has no file is said to be missing rather than named as if it were there.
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

// A copy of the plug-in whose version mark says another version, of the same length.
std::string PluginOfAnotherVersion(const TempDir& work, std::string& version) {
    std::string module = ReadFile(LZH_PLUGIN_PATH);
    const std::string mark = std::string("@(#)LZH plug-in ") + LZH_EXPECTED_VERSION;
    version = LZH_EXPECTED_VERSION;
    for (char& c : version) {
        if (c >= '0' && c <= '9') c = c == '9' ? '8' : '9';
    }
    const size_t at = module.find(mark + '\0');
    if (at == std::string::npos) return "";
    module.replace(at + mark.size() - version.size(), version.size(), version);
    const std::string path = work / "other/LZH.so";
    WriteFile(path, module);
    return path;
}

TEST(Version, NamesTheProjectVersionAndThePluginFileACommandWouldLoad) {
    TempDir work;
    const std::string missing = work / "absent/LZH.so";
    const std::string beside = Normal(std::filesystem::path(LZH_TOOL_PATH).parent_path() / "LZH.so");
    const std::string ours = std::string(" (version ") + LZH_EXPECTED_VERSION + ")";
    std::string otherVersion;
    const std::string other = PluginOfAnotherVersion(work, otherVersion);
    ASSERT_FALSE(other.empty()) << "the plug-in carries no version mark";
    const VersionCase cases[] = {
        {"beside the tool", {"--version"}, {}, "plug-in: " + beside + ours},
        {"--plugin", {"--plugin", LZH_PLUGIN_PATH, "--version"}, {},
         "plug-in: " + Normal(LZH_PLUGIN_PATH) + ours},
        {"--plugin after", {"--version", "--plugin", LZH_PLUGIN_PATH}, {{"LZH_PLUGIN", missing}},
         "plug-in: " + Normal(LZH_PLUGIN_PATH) + ours},
        {"LZH_PLUGIN", {"--version"}, {{"LZH_PLUGIN", LZH_PLUGIN_PATH}},
         "plug-in: " + Normal(LZH_PLUGIN_PATH) + ours},
        {"another version", {"--version", "--plugin", other}, {},
         "plug-in: " + other + " (version " + otherVersion + ")"},
        {"not the plug-in", {"--version", "--plugin", LZH_TOOL_PATH}, {},
         "plug-in: " + Normal(LZH_TOOL_PATH) + " (no version mark)"},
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
