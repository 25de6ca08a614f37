// Coders of one session driven on several threads at once, as the tool's workers drive them:
// a lost update of the counts the plug-in keeps on the host's kind modules, or of the host's
// object store, would show as wrong bytes, failed runs, objects left alive or a crash (and
// as a report of the thread sanitizer, where that is used). Every stream must come out as it
// does on one thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "host/CoderSession.h"
#include "host/StreamDriver.h"
#include "tests/host/StreamFixtures.h"

namespace {

std::vector<uint8_t> TextLike(size_t n, uint32_t seed) {
    std::vector<uint8_t> bytes(n);
    uint32_t state = seed;
    for (size_t i = 0; i < n; ++i) {
        state = state * 1103515245u + 12345u;
        const uint32_t r = state >> 16;
        bytes[i] = i >= 500 && r % 3 != 0 ? bytes[i - 1 - r % 500] : static_cast<uint8_t>('a' + r % 26);
    }
    return bytes;
}

TEST(ParallelCoders, EachThreadsStreamsComeOutAsOnOneThread) {
    std::string error;
    auto session = host::CoderSession::Open(LZH_PLUGIN_PATH, error);
    ASSERT_NE(session, nullptr) << error;
    constexpr size_t kThreads = 4;
    ASSERT_TRUE(session->AddCoders(kThreads, error)) << error;
    ASSERT_EQ(session->CoderCount(), kThreads);
    const size_t objectsBefore = session->Host().LiveObjects();

    std::vector<std::vector<uint8_t>> inputs;
    std::vector<std::vector<uint8_t>> expected;
    for (size_t t = 0; t < kThreads; ++t) {
        inputs.push_back(TextLike(40000 + 7919 * t, static_cast<uint32_t>(t + 1)));
        std::vector<uint8_t> packed;
        ASSERT_TRUE(host::CompressStream(*session, MemoryReader(inputs[t], 4096), MemoryWriter(packed)).ok);
        expected.push_back(packed);
    }

    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            host::CoderSession& coder = session->Coder(t);
            for (int round = 0; round < 12 && failures[t].empty(); ++round) {
                std::vector<uint8_t> packed;
                host::StreamOutcome packing =
                    host::CompressStream(coder, MemoryReader(inputs[t], 4096), MemoryWriter(packed));
                if (!packing.ok || packed != expected[t]) {
                    failures[t] = "compression differs in round " + std::to_string(round) + ": " + packing.error;
                    break;
                }
                for (int32_t method : {6, 7}) {
                    std::vector<uint8_t> unpacked;
                    host::StreamOutcome unpacking = host::DecompressStream(
                        coder, method, inputs[t].size(), MemoryReader(packed, 3000), MemoryWriter(unpacked));
                    if (!unpacking.ok || unpacked != inputs[t]) {
                        failures[t] = "method " + std::to_string(method) + " round " + std::to_string(round) +
                                      ": " + unpacking.error;
                        break;
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
    // Every option bag of every run was given back.
    EXPECT_EQ(session->Host().LiveObjects(), objectsBefore);
}

TEST(ParallelCoders, FurtherCodersAreCountedAndReleasedWithTheSession) {
    std::string error;
    auto session = host::CoderSession::Open(LZH_PLUGIN_PATH, error);
    ASSERT_NE(session, nullptr) << error;
    ASSERT_TRUE(session->AddCoders(3, error)) << error;
    EXPECT_NE(session->Coder(1).Handle(), session->Coder(0).Handle());
    EXPECT_NE(session->Coder(2).Handle(), session->Coder(1).Handle());
    EXPECT_EQ(session->Coder(2).CoderName(), "LZH");
    EXPECT_EQ(&session->Coder(2).Host(), &session->Host());
    // Asking for fewer than there are makes none.
    ASSERT_TRUE(session->AddCoders(2, error));
    EXPECT_EQ(session->CoderCount(), 3u);
}

}  // namespace
