// A test fixture that opens a coder session on the fake coder module and reaches its log.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/CoderSession.h"
#include "host/PluginLoader.h"
#include "tests/host/FakeCoderLog.h"

class FakeCoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A load of our own keeps the module, and so its log, in place after the session goes.
        std::string error;
        module = host::PluginModule::Open(FAKE_CODER_PATH, error);
        ASSERT_NE(module, nullptr) << error;
        auto reset = reinterpret_cast<void (*)()>(module->Symbol("FakeCoder_Reset"));
        auto logOf = reinterpret_cast<fake::Log* (*)()>(module->Symbol("FakeCoder_Log"));
        setCompressFault = reinterpret_cast<void (*)(int32_t)>(module->Symbol("FakeCoder_SetCompressFault"));
        setStartUpFailure = reinterpret_cast<void (*)(bool)>(module->Symbol("FakeCoder_SetStartUpFailure"));
        ASSERT_TRUE(reset && logOf && setCompressFault && setStartUpFailure);
        reset();
        log = logOf();
        session = host::CoderSession::Open(FAKE_CODER_PATH, error);
        ASSERT_NE(session, nullptr) << error;
    }
    void TearDown() override {
        session.reset();
        module.reset();
    }

    std::unique_ptr<host::PluginModule> module;
    fake::Log* log = nullptr;
    void (*setCompressFault)(int32_t) = nullptr;
    void (*setStartUpFailure)(bool) = nullptr;
    std::unique_ptr<host::CoderSession> session;
};
