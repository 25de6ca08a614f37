// A test fixture that opens a coder session on the fake coder module and reaches its log.
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <string>

#include "host/CoderSession.h"
#include "tests/host/FakeCoderLog.h"

class FakeCoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A handle of our own keeps the module, and so its log, loaded after the session goes.
        library = dlopen(FAKE_CODER_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto reset = reinterpret_cast<void (*)()>(dlsym(library, "FakeCoder_Reset"));
        auto logOf = reinterpret_cast<fake::Log* (*)()>(dlsym(library, "FakeCoder_Log"));
        setCompressFault = reinterpret_cast<void (*)(int32_t)>(dlsym(library, "FakeCoder_SetCompressFault"));
        ASSERT_TRUE(reset && logOf && setCompressFault);
        reset();
        log = logOf();
        std::string error;
        session = host::CoderSession::Open(FAKE_CODER_PATH, error);
        ASSERT_NE(session, nullptr) << error;
    }
    void TearDown() override {
        session.reset();
        if (library != nullptr) dlclose(library);
    }

    void* library = nullptr;
    fake::Log* log = nullptr;
    void (*setCompressFault)(int32_t) = nullptr;
    std::unique_ptr<host::CoderSession> session;
};
