// Loader faults particular to Windows: a plug-in path that the loader mangles (UTF-8 names
// passed to the ANSI loader, forward slashes), and a failure reported without the system's
// reason. The module found must be the real one: its coder starts and decompresses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ScratchDirectory.h"
#include "host/PluginLoader.h"

namespace {

namespace fs = std::filesystem;
using windows_test::ScratchDirectory;

// A directory name outside every ANSI code page, written as UTF-8 bytes.
const std::string kUtf8Directory = "plug-in \xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC \xCE\xBB";

fs::path FromUtf8(const std::string& text) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

TEST(WindowsPluginPath, ModuleInADirectoryWithAUtf8NameLoads) {
    ScratchDirectory scratch("plugin-path");
    const fs::path directory = scratch.Path() / FromUtf8(kUtf8Directory);
    fs::create_directories(directory);
    fs::copy_file(fs::path(LZH_PLUGIN_PATH), directory / "LZH.dll");

    const std::u8string base = scratch.Path().u8string();
    const std::string utf8Base(reinterpret_cast<const char*>(base.data()), base.size());
    for (const char* separator : {"\\", "/"}) {
        SCOPED_TRACE(separator);
        const std::string path = utf8Base + separator + kUtf8Directory + separator + "LZH.dll";
        std::string error;
        auto plugin = host::PluginModule::Open(path, error);
        ASSERT_NE(plugin, nullptr) << error;
        EXPECT_NE(plugin->Functions().StartUp, nullptr);
        EXPECT_NE(plugin->Functions().FinalUncompress, nullptr);
    }
}

TEST(WindowsPluginPath, MissingModuleIsReportedWithPathAndSystemReason) {
    ScratchDirectory scratch("plugin-missing");
    const std::string path = (scratch.Path() / "absent" / "LZH.dll").string();
    std::string error;
    EXPECT_EQ(host::PluginModule::Open(path, error), nullptr);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    // The code alone says little; the system's text follows it.
    const size_t code = error.find("error ");
    ASSERT_NE(code, std::string::npos) << error;
    EXPECT_NE(error.find(": ", code), std::string::npos) << error;
}

}  // namespace
