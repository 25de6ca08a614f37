// Faults in the order in which the host drives the plug-in: a coder left with references
// (leaked) or released once too often, a missing shut-down that keeps the host module object
// held (also after a failed start-up), two sessions fighting over the plug-in's module-wide
// state, and information bags that do not reach the host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/CoderSession.h"
#include "tests/host/FakeCoderFixture.h"

namespace {

using Common::Helper::ValueTypeBag;
using Common::Helper::ValueTypeNumber;
using Common::Helper::ValueTypeText;
using Common::Helper::ValueTypeZero;
using host::CoderSession;

using SessionCallingOrder = FakeCoderTest;

// Checks the session's whole life against counters kept on both sides, the fake module's log and
// the host module object's reference count. Tests on the fixture begin with a session already open
// on the fake coder, while the others open their own on the partial or the real plug-in. Since
// only one session may exist at a time, a test must reset its session before opening the next.
TEST_F(SessionCallingOrder, StartsOnceHoldsOneCoderAndReleasesEverythingAtTheEnd) {
    EXPECT_EQ(log->startUps, 1);
    EXPECT_EQ(log->liveCoders, 1);
    EXPECT_EQ(log->hostModuleCountAtStartUp, 2) << "the session's own reference plus the plug-in's";
    EXPECT_NE(session->Handle(), 0u);
    EXPECT_EQ(session->Host().refCount, 2);

    session.reset();
    EXPECT_EQ(log->shutDowns, 1);
    EXPECT_EQ(log->liveCoders, 0) << "Release must bring the coder's count to 0, not below";
}

// The fixture's session is still open, so this Open must fail before it reaches the plug-in's
// start-up.
TEST_F(SessionCallingOrder, OnlyOneSessionAtATime) {
    std::string error;
    EXPECT_EQ(CoderSession::Open(FAKE_CODER_PATH, error), nullptr);
    EXPECT_NE(error.find("already open"), std::string::npos) << error;
    EXPECT_EQ(log->startUps, 1) << "the refused session must not start the plug-in again";

    session.reset();
    error.clear();
    session = CoderSession::Open(FAKE_CODER_PATH, error);
    ASSERT_NE(session, nullptr) << error;
    EXPECT_EQ(log->startUps, 2);
}

// A start-up that fails may have taken the host module object already: the session shuts the
// plug-in down all the same, so that nothing stays held, and the next session starts afresh.
TEST_F(SessionCallingOrder, AFailedStartUpIsShutDownAllTheSame) {
    session.reset();
    *log = fake::Log{};
    setStartUpFailure(true);
    std::string error;
    EXPECT_EQ(CoderSession::Open(FAKE_CODER_PATH, error), nullptr);
    EXPECT_NE(error.find("Coder_StartUp failed"), std::string::npos) << error;
    EXPECT_EQ(log->startUps, 1);
    EXPECT_EQ(log->shutDowns, 1) << "the failed start-up was not followed by a shut-down";
    EXPECT_FALSE(log->hostModuleHeld);
    EXPECT_EQ(log->liveCoders, 0);

    setStartUpFailure(false);
    session = CoderSession::Open(FAKE_CODER_PATH, error);
    ASSERT_NE(session, nullptr) << error;
    EXPECT_EQ(log->hostModuleCountAtStartUp, 2) << "the new session's own reference plus the plug-in's";
}

// The failed Open must give up its claim as the only session; otherwise the second Open would be
// refused as already open.
TEST(SessionOpening, FailedLoadLeavesNoSessionOpen) {
    std::string error;
    EXPECT_EQ(CoderSession::Open(PARTIAL_PLUGIN_PATH, error), nullptr);
    EXPECT_NE(error.find("Coder_Clone"), std::string::npos) << error;
    error.clear();
    auto session = CoderSession::Open(LZH_PLUGIN_PATH, error);
    EXPECT_NE(session, nullptr) << error;
}

TEST(SessionWithRealPlugin, InformationBagsArriveInTheOrderWritten) {
    std::string error;
    auto session = CoderSession::Open(LZH_PLUGIN_PATH, error);
    ASSERT_NE(session, nullptr) << error;
    EXPECT_EQ(session->Host().refCount, 2);

    std::vector<host::ItemView> collection = session->CollectionInfoItems();
    ASSERT_EQ(collection.size(), 1u);
    EXPECT_EQ(collection[0].key, 0u);
    EXPECT_EQ(collection[0].typeCode, ValueTypeNumber);
    EXPECT_EQ(collection[0].number, 1);

    struct Expected {
        uint32_t key;
        uint32_t type;
        std::u16string text;
    };
    // The order is the order of writing, not of keys: 10 comes first and 0 comes fifth.
    const Expected expected[] = {
        {10, ValueTypeBag, u""}, {5, ValueTypeZero, u""},  {6, ValueTypeZero, u""},
        {3, ValueTypeText, u"Deflate Coder....."}, {0, ValueTypeNumber, u""}, {1, ValueTypeText, u"LZH"},
    };
    std::vector<host::ItemView> coder = session->CoderInfoItems();
    // Must stop the test on a mismatch, because the loop indexes expected by the size of coder.
    ASSERT_EQ(coder.size(), std::size(expected));
    for (size_t i = 0; i < coder.size(); ++i) {
        EXPECT_EQ(coder[i].key, expected[i].key) << "position " << i;
        EXPECT_EQ(coder[i].typeCode, expected[i].type) << "position " << i;
        EXPECT_EQ(coder[i].text, expected[i].text) << "position " << i;
    }
    EXPECT_TRUE(session->Host().IsLive(coder[0].bag)) << "the sub-bag is kept alive by its item";
    EXPECT_TRUE(session->Host().Items(coder[0].bag).empty());
    EXPECT_EQ(session->CoderName(), "LZH");
}

// Without a bag module the plug-in cannot build its information bags. Both queries then yield
// handle 0 and the views on them are empty, but the coder itself must still be created.
TEST(SessionWithRealPlugin, HostWithoutBagModuleStillGetsACoder) {
    host::HostModuleOptions options;
    options.bagModule = false;
    std::string error;
    auto session = CoderSession::Open(LZH_PLUGIN_PATH, options, error);
    ASSERT_NE(session, nullptr) << error;
    EXPECT_NE(session->Handle(), 0u);
    EXPECT_EQ(session->CollectionInfo(), 0u);
    EXPECT_EQ(session->CoderInfo(), 0u);
    EXPECT_TRUE(session->CoderInfoItems().empty());
    EXPECT_EQ(session->CoderName(), "");
}

}  // namespace
