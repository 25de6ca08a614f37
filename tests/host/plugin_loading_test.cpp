// Faults in loading the plug-in: a module that lacks some of the coder functions accepted (and
// a null pointer called later), or an error that does not say which module or function failed.
#include <gtest/gtest.h>

#include <string>

#include "host/PluginLoader.h"

namespace {

// The partial module can be loaded but lacks some of the coder functions. Open must then return
// null and put both the module's path and the absent names in the error.
TEST(PluginLoading, MissingFunctionsAreNamedAndTheModuleRefused) {
    std::string error;
    auto plugin = host::PluginModule::Open(PARTIAL_PLUGIN_PATH, error);
    EXPECT_EQ(plugin, nullptr);
    EXPECT_NE(error.find(PARTIAL_PLUGIN_PATH), std::string::npos) << error;
    // All three names are looked for in one error text, so the loader has to go on resolving after
    // the first function it cannot find.
    for (const char* missing : {"Coder_Clone", "Coder_FlushCompressBuffer", "Coder_FinalUncompress"}) {
        EXPECT_NE(error.find(missing), std::string::npos) << missing << " not named in: " << error;
    }
    // The Coder_ prefix keeps these substring searches exact: a bare "CompressBuffer" would also
    // be found inside the rightly reported Coder_FlushCompressBuffer.
    for (const char* present : {"Coder_StartUp", "Coder_CompressBuffer", "Coder_UncompressBuffer"}) {
        EXPECT_EQ(error.find(present), std::string::npos) << present << " wrongly named in: " << error;
    }
}

TEST(PluginLoading, UnloadableModuleIsReportedWithItsPath) {
    const std::string path = "/nonexistent/dir/LZH.so";
    std::string error;
    EXPECT_EQ(host::PluginModule::Open(path, error), nullptr);
    EXPECT_NE(error.find(path), std::string::npos) << error;
}

TEST(PluginLoading, RealModuleResolvesEveryFunction) {
    std::string error;
    auto plugin = host::PluginModule::Open(LZH_PLUGIN_PATH, error);
    // Fatal on null, because the checks below dereference the plugin.
    ASSERT_NE(plugin, nullptr) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(plugin->Path(), LZH_PLUGIN_PATH);
    const host::CoderFunctions& f = plugin->Functions();
    // The casts give function pointers of different types one common type, so that a single loop
    // can test them. Keep the order equal to that of CoderApi::ExportedNames, since the index
    // picks the name printed on failure.
    const void* all[] = {
        reinterpret_cast<const void*>(f.StartUp),
        reinterpret_cast<const void*>(f.ShutDown),
        reinterpret_cast<const void*>(f.QueryCollectionInfo),
        reinterpret_cast<const void*>(f.Create),
        reinterpret_cast<const void*>(f.QueryInfo),
        reinterpret_cast<const void*>(f.Clone),
        reinterpret_cast<const void*>(f.AddRef),
        reinterpret_cast<const void*>(f.Release),
        reinterpret_cast<const void*>(f.InitCompress),
        reinterpret_cast<const void*>(f.PrepareCompressBuffer),
        reinterpret_cast<const void*>(f.CompressBuffer),
        reinterpret_cast<const void*>(f.FlushCompressBuffer),
        reinterpret_cast<const void*>(f.FinalCompress),
        reinterpret_cast<const void*>(f.InitUncompress),
        reinterpret_cast<const void*>(f.PrepareUncompressBuffer),
        reinterpret_cast<const void*>(f.UncompressBuffer),
        reinterpret_cast<const void*>(f.FinalUncompress),
    };
    // The bound is written out by hand; an entry added to the array is not checked until it is
    // raised too.
    for (size_t i = 0; i < 17; ++i) EXPECT_NE(all[i], nullptr) << CoderApi::ExportedNames[i];
}

}  // namespace
