// A host that has loaded the built module: the exported functions, a fresh host module object
// per test, and helpers for the steps most tests begin with. Every test ends shut down, so the
// module's globals do not carry over from one test to the next.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/HostObjects.h"
#include "host/PluginLoader.h"

class PluginFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        plugin = host::PluginModule::Open(LZH_PLUGIN_PATH, error).release();
        ASSERT_NE(plugin, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete plugin;
        plugin = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(plugin, nullptr);
        hostModule = host::MakeHostModule();
    }
    void TearDown() override { api().ShutDown(); }

    static const host::CoderFunctions& api() { return plugin->Functions(); }
    host::HostModule& hostRef() { return *hostModule; }

    void StartUp() { ASSERT_EQ(api().StartUp(hostModule.get()), ResultOk); }

    // A new coder with one reference, as a host holds it.
    CoderHandle MakeCoder() {
        CoderHandle coder = 0;
        EXPECT_EQ(api().Create(&coder, 0, 0), ResultOk);
        EXPECT_NE(coder, 0u);
        EXPECT_EQ(api().AddRef(coder), 1);
        return coder;
    }

    // A record as a host fills it before a decompression run: words 4 and 5 carry the
    // expected size, the others hold leftovers the engine must overwrite.
    static CoderBufferInfo RecordWithExpectedSize(uint64_t expected) {
        CoderBufferInfo info;
        info.inputBlockSize = 0xDEADBEEF;
        info.outputBufferSize = 0xDEADBEEF;
        info.inputBlockSize64Low = 0xDEADBEEF;
        info.inputBlockSize64High = 0xDEADBEEF;
        info.outputSize64Low = static_cast<uint32_t>(expected);
        info.outputSize64High = static_cast<uint32_t>(expected >> 32);
        return info;
    }

    static inline host::PluginModule* plugin = nullptr;
    host::HostModuleRef hostModule;
};
