// Calls a host could make by mistake: null coder handles, null out addresses, a null host
// module object and a null buffer-info record. Each must be refused without touching memory
// it was not given and without changing the plug-in's state.
#include <cstdint>
#include <functional>
#include <vector>

#include "PluginFixture.h"

namespace {

class ArgumentRefusal : public PluginFixture {};

struct NullHandleCall {
    const char* name;
    std::function<CoderResult(const host::CoderFunctions&)> call;
};

TEST_F(ArgumentRefusal, EveryCoderFunctionRefusesANullHandle) {
    StartUp();
    const size_t liveBefore = hostRef().LiveObjects();
    uint8_t byte = 0;
    uint8_t out[16] = {};
    uint32_t produced = 0x5A5A5A5A;
    HostHandle info = 0x5A5A5A5A;
    CoderBufferInfo record{};
    const std::vector<NullHandleCall> calls = {
        {"QueryInfo", [&](const auto& f) { return f.QueryInfo(0, &info); }},
        {"InitCompress", [&](const auto& f) { return f.InitCompress(0, 0, &record); }},
        {"PrepareCompressBuffer", [&](const auto& f) { return f.PrepareCompressBuffer(0, &byte, 1); }},
        {"CompressBuffer", [&](const auto& f) { return f.CompressBuffer(0, out, sizeof out, &produced); }},
        {"FlushCompressBuffer", [&](const auto& f) { return f.FlushCompressBuffer(0); }},
        {"FinalCompress", [&](const auto& f) { return f.FinalCompress(0); }},
        {"InitUncompress", [&](const auto& f) { return f.InitUncompress(0, 0, &record); }},
        {"PrepareUncompressBuffer", [&](const auto& f) { return f.PrepareUncompressBuffer(0, &byte, 1); }},
        {"UncompressBuffer", [&](const auto& f) { return f.UncompressBuffer(0, out, sizeof out, &produced); }},
        {"FinalUncompress", [&](const auto& f) { return f.FinalUncompress(0); }},
        // The counting functions return counts; a null handle gives the code in their place.
        {"AddRef", [&](const auto& f) { return static_cast<CoderResult>(f.AddRef(0)); }},
        {"Release", [&](const auto& f) { return static_cast<CoderResult>(f.Release(0)); }},
    };
    for (const NullHandleCall& c : calls) {
        EXPECT_EQ(c.call(api()), ResultInvalidArgument) << c.name;
    }
    EXPECT_EQ(info, 0x5A5A5A5Au);
    EXPECT_EQ(produced, 0x5A5A5A5Au);
    EXPECT_EQ(hostRef().LiveObjects(), liveBefore) << "nothing may reach the host for a null handle";
}

TEST_F(ArgumentRefusal, CloneOfANullHandleAnswersAllOnesAndStoresNothing) {
    StartUp();
    CoderHandle out = 0x1234;
    EXPECT_EQ(api().Clone(0, &out), 0xFFFFFFFFu);
    EXPECT_EQ(out, 0x1234u);
}

TEST_F(ArgumentRefusal, NullOutAddressesAreRefusedAndNothingIsMade) {
    StartUp();
    // Objects made here and never handed out would show up as leaks in the sanitizer build.
    EXPECT_EQ(api().QueryCollectionInfo(nullptr), ResultInvalidArgument);
    EXPECT_EQ(api().Create(nullptr, 0, 0), ResultInvalidArgument);

    CoderHandle coder = MakeCoder();
    EXPECT_EQ(api().Clone(coder, nullptr), ResultInvalidArgument);
    // Coder_QueryInfo tests its out address before the handle.
    EXPECT_EQ(api().QueryInfo(coder, nullptr), ResultInvalidArgument);
    EXPECT_EQ(api().QueryInfo(0, nullptr), ResultInvalidArgument);
    EXPECT_EQ(api().Release(coder), 0);
}

TEST_F(ArgumentRefusal, StartUpWithoutHostModuleChangesNothing) {
    // Not started: it stays not started.
    EXPECT_EQ(api().StartUp(nullptr), ResultInvalidArgument);
    HostHandle info = 77;
    EXPECT_EQ(api().QueryCollectionInfo(&info), ResultNotReady);
    EXPECT_EQ(info, 77u);

    // Started: the held host module object and the collection stay as they were.
    StartUp();
    const int32_t held = hostRef().refCount;
    ASSERT_EQ(api().QueryCollectionInfo(&info), ResultOk);
    const HostHandle collectionInfo = info;
    EXPECT_EQ(api().StartUp(nullptr), ResultInvalidArgument);
    EXPECT_EQ(hostRef().refCount, held);
    ASSERT_EQ(api().QueryCollectionInfo(&info), ResultOk);
    EXPECT_EQ(info, collectionInfo);
    EXPECT_TRUE(hostRef().IsLive(collectionInfo));
}

TEST_F(ArgumentRefusal, NullBufferInfoLeavesTheRunAsItWas) {
    StartUp();
    CoderHandle coder = MakeCoder();
    const HostHandle options = hostRef().MakeOptionBag(6);
    uint8_t out[16];
    uint32_t produced = 0;

    // A closed run stays closed, and the option bag gets no reference from the plug-in.
    EXPECT_EQ(api().InitUncompress(coder, options, nullptr), ResultInvalidArgument);
    EXPECT_EQ(api().InitCompress(coder, options, nullptr), ResultInvalidArgument);
    EXPECT_EQ(hostRef().RefCount(options), 1);
    EXPECT_EQ(api().UncompressBuffer(coder, out, sizeof out, &produced), ResultNotReady);
    EXPECT_EQ(api().CompressBuffer(coder, out, sizeof out, &produced), ResultNotReady);

    // An open run keeps its option bag and its engine.
    CoderBufferInfo record = RecordWithExpectedSize(10);
    ASSERT_EQ(api().InitUncompress(coder, options, &record), ResultOk);
    ASSERT_EQ(api().InitCompress(coder, options, &record), ResultOk);
    EXPECT_EQ(api().InitUncompress(coder, options, nullptr), ResultInvalidArgument);
    EXPECT_EQ(api().InitCompress(coder, options, nullptr), ResultInvalidArgument);
    EXPECT_EQ(hostRef().RefCount(options), 3);
    EXPECT_EQ(api().FinalUncompress(coder), ResultOk);
    EXPECT_EQ(api().FinalCompress(coder), ResultOk);
    EXPECT_EQ(hostRef().RefCount(options), 1);

    EXPECT_EQ(api().Release(coder), 0);
    hostRef().ReleaseHandle(options);
}

}  // namespace
