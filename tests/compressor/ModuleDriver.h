// Compresses through the plug-in's exported functions the way a host does, with the block
// sizes, end signal and output-buffer handling under the test's control, and decodes streams
// back through the plug-in.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/CoderSession.h"
#include "host/StreamDriver.h"
#include "TestInputs.h"

namespace compressor_test {

inline constexpr uint32_t kBlockSize = 16384;
inline constexpr uint32_t kChunkSize = 32769;
inline constexpr int32_t kCompressMethod = 6;  // the option bag's method; the coder ignores it

enum class OutputBuffers {
    Same,              // one buffer of 32,769 bytes for the whole run
    FreshAfterChunk,   // a new buffer, larger than asked for and filled with junk, after every
                       // call that reported bytes; the old one is wiped
};

struct Plan {
    BlockSizes sizes = FixedBlocks(kBlockSize);
    EndSignal end = EndSignal::EmptyBlock;
    OutputBuffers output = OutputBuffers::Same;
};

// The plug-in, loaded once per test suite (one session per process at a time).
class ModuleTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        session = host::CoderSession::Open(LZH_PLUGIN_PATH, error);
        ASSERT_NE(session, nullptr) << error;
    }
    static void TearDownTestSuite() { session.reset(); }

    void SetUp() override {
        if (session == nullptr) GTEST_SKIP() << "plug-in not loaded";
    }

    static const host::CoderFunctions& F() { return session->Functions(); }
    static CoderHandle Coder() { return session->Handle(); }

    // Opens a compression run with an option bag that FinalCompress gives back.
    static void InitCompress() {
        if (options == 0) options = session->Host().MakeOptionBag(kCompressMethod);
        CoderBufferInfo info{};
        ASSERT_EQ(F().InitCompress(Coder(), options, &info), ResultOk);
        ASSERT_EQ(info.inputBlockSize, kBlockSize);
        ASSERT_EQ(info.outputBufferSize, kChunkSize);
    }

    static void FinalCompress() {
        EXPECT_EQ(F().FinalCompress(Coder()), ResultOk);
        if (options != 0) session->Host().ReleaseHandle(options);
        options = 0;
    }

    // Calls CompressBuffer until ResultInputConsumed; appends every reported byte to stream.
    static void Drain(Bytes& stream, Bytes& buffer, OutputBuffers policy, std::vector<CoderResult>* results = nullptr) {
        for (;;) {
            uint32_t produced = 0;
            const CoderResult r = F().CompressBuffer(Coder(), buffer.data(), static_cast<uint32_t>(buffer.size()), &produced);
            if (results != nullptr) results->push_back(r);
            ASSERT_TRUE(r == ResultOk || r == ResultInputConsumed) << std::hex << r;
            ASSERT_LE(produced, kChunkSize);
            if (r == ResultOk) {
                ASSERT_EQ(produced, kChunkSize);
            }
            stream.insert(stream.end(), buffer.begin(), buffer.begin() + produced);
            if (produced != 0 && policy == OutputBuffers::FreshAfterChunk) {
                std::fill(buffer.begin(), buffer.end(), uint8_t{0xA5});
                Bytes fresh(kChunkSize + 1000 + stream.size() % 977, static_cast<uint8_t>(stream.size()));
                buffer.swap(fresh);
            }
            if (r == ResultInputConsumed) return;
        }
    }

    // One whole compression run of input.
    static Bytes Compress(const Bytes& input, const Plan& plan = {}) {
        Bytes stream;
        InitCompress();
        if (testing::Test::HasFatalFailure()) return stream;
        Bytes buffer(kChunkSize);
        size_t offset = 0;
        for (size_t index = 0;; ++index) {
            const size_t size = std::min(plan.sizes(index), input.size() - offset);
            const bool last = offset + size == input.size();
            EXPECT_EQ(F().PrepareCompressBuffer(Coder(), input.data() + offset, static_cast<uint32_t>(size)), ResultOk);
            offset += size;
            if (last && plan.end == EndSignal::WithLastBlock) {
                EXPECT_EQ(F().FlushCompressBuffer(Coder()), ResultOk);
                Drain(stream, buffer, plan.output);
                break;
            }
            Drain(stream, buffer, plan.output);
            if (testing::Test::HasFatalFailure()) break;
            if (last) {
                EXPECT_EQ(F().PrepareCompressBuffer(Coder(), nullptr, 0), ResultOk);
                EXPECT_EQ(F().FlushCompressBuffer(Coder()), ResultOk);
                Drain(stream, buffer, plan.output);
                break;
            }
        }
        FinalCompress();
        return stream;
    }

    // Decodes a stream with the given method through the plug-in.
    static Bytes Decompress(const Bytes& stream, int32_t method, uint64_t expectedSize) {
        Bytes out;
        size_t offset = 0;
        host::ByteReader reader = [&](uint8_t* data, size_t capacity) -> int64_t {
            const size_t n = std::min(capacity, stream.size() - offset);
            if (n != 0) std::memcpy(data, stream.data() + offset, n);
            offset += n;
            return static_cast<int64_t>(n);
        };
        host::ByteWriter writer = [&](const uint8_t* data, size_t size) {
            out.insert(out.end(), data, data + size);
            return true;
        };
        const host::StreamOutcome outcome = host::DecompressStream(*session, method, expectedSize, reader, writer);
        EXPECT_TRUE(outcome.ok) << "method " << method << ": " << outcome.error;
        return out;
    }

    // Compresses input and checks that methods 6 and 7 both give it back.
    static void ExpectRoundTrip(const Bytes& input, const Plan& plan = {}) {
        const Bytes stream = Compress(input, plan);
        for (int32_t method : {6, 7}) {
            const Bytes back = Decompress(stream, method, input.size());
            EXPECT_TRUE(back == input) << "method " << method << ": " << input.size() << " bytes in, "
                                       << back.size() << " back";
        }
    }

    static inline std::unique_ptr<host::CoderSession> session;
    static inline HostHandle options = 0;
};

}  // namespace compressor_test
