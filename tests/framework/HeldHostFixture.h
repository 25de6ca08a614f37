// White-box tests of the plug-in's classes need a host module object held the way
// Coder_StartUp holds it, since the proxies bind through it.
#pragma once

#include <gtest/gtest.h>

#include "Coders/LZH/CoderApi.h"
#include "host/HostObjects.h"

class HeldHostFixture : public ::testing::Test {
protected:
    void SetUp() override {
        hostModule = host::MakeHostModule();
        ASSERT_EQ(Coder_StartUp(hostModule.get()), ResultOk);
        hostModule->ResetCalls();
    }
    void TearDown() override { Coder_ShutDown(); }

    host::HostModule& hostRef() { return *hostModule; }

    host::HostModuleRef hostModule;
};
