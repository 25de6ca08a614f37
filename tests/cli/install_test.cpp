// `cmake --install` gives a working tool: lzh in PREFIX/bin finds the plug-in installed beside
// it in PREFIX/lib/lzh without any setting, also once the whole tree is moved (and names that
// file in lzh --version), the man page lzh(1), titled with the project version, is in
// PREFIX/share/man/man1, and README, LICENSE and NEWS in PREFIX/share/doc/lzh.
#include <gtest/gtest.h>

#include <filesystem>

#include "Process.h"
#include "Workspace.h"

namespace {

using namespace clitest;

TEST(Install, InstalledToolFindsItsPlugin) {
    TempDir work;
    const RunResult installed = RunProgram(
        {LZH_CMAKE_COMMAND, "--install", LZH_BUILD_DIR, "--prefix", work / "prefix"});
    ASSERT_TRUE(installed.Exited(0)) << installed.Describe();
    EXPECT_TRUE(Exists(work / "prefix/share/man/man1/lzh.1"));
    // After the line that has man run tbl for the option table, the title with the version.
    const std::string page = ReadFile(work / "prefix/share/man/man1/lzh.1");
    EXPECT_EQ(page.rfind("'\\\" t\n.TH LZH 1", 0), 0u);
    const size_t titleStart = page.find('\n') + 1;
    const std::string title = page.substr(titleStart, page.find('\n', titleStart) - titleStart);
    EXPECT_NE(title.find(std::string("\"lzh ") + LZH_EXPECTED_VERSION + "\""), std::string::npos)
        << title;
    for (const char* document : {"README.md", "LICENSE", "NEWS.md"}) {
        EXPECT_TRUE(Exists(work / (std::string("prefix/share/doc/lzh/") + document))) << document;
    }

    std::string text;
    for (int i = 0; i < 300; ++i) text += "installed line " + std::to_string(i % 5) + "\n";
    WriteFile(work / "src/text.txt", text);
    ASSERT_TRUE(MakeJlhaArchive(work / "src", work / "a.lzh", 2, 5, {"text.txt"}));

    // Moved as a whole, the tree still works: the plug-in is found relative to lzh.
    std::filesystem::rename(work / "prefix", work / "moved");
    RunOptions options;
    options.unsetEnv = {"LZH_PLUGIN"};
    const RunResult tested = RunProgram({work / "moved/bin/lzh", "t", work / "a.lzh"}, options);
    EXPECT_TRUE(tested.Exited(0)) << tested.Describe();
    EXPECT_NE(tested.out.find("1 member OK"), std::string::npos) << tested.out;
    const RunResult version = RunProgram({work / "moved/bin/lzh", "--version"}, options);
    EXPECT_TRUE(version.Exited(0)) << version.Describe();
    EXPECT_NE(version.out.find("plug-in: " + (work / "moved/lib/lzh/LZH.so") + " (version " +
                               LZH_EXPECTED_VERSION + ")\n"),
              std::string::npos)
        << version.out;
}

}  // namespace
