// The worker pool behind the parallel commands: results come back in submission order whatever
// order the jobs finish in, no more jobs are pending than the window allows, a worker's index
// is never used by two jobs at once, one worker is the plain loop on the calling thread, and
// jobs submitted to run here run on the calling thread as worker 0, in their place in the order.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tools/archive/OrderedPipeline.h"

namespace {

using archive::OrderedPipeline;

struct Case {
    size_t workers;
    size_t window;
};

class OrderedPipelineCases : public ::testing::TestWithParam<Case> {};

TEST_P(OrderedPipelineCases, HandsBackInSubmissionOrderWithinTheBounds) {
    const Case c = GetParam();
    OrderedPipeline<int> pipeline(c.workers, c.window);
    std::mt19937 random(12345);
    std::vector<int> delivered;
    std::array<std::atomic<int>, 16> busy{};
    std::atomic<int> running{0};
    std::atomic<int> mostRunning{0};
    std::atomic<bool> workerShared{false};
    size_t mostPending = 0;
    // Sampled inside the jobs too: between Submit's queueing and its hand-back the window must
    // hold as well, not only once Submit has returned.
    std::atomic<size_t> mostPendingInJobs{0};

    std::atomic<bool> hereElsewhere{false};
    const std::thread::id caller = std::this_thread::get_id();

    constexpr int kJobs = 200;
    for (int i = 0; i < kJobs; ++i) {
        const int pause = static_cast<int>(random() % 400);
        // Every third job, and a run of them, is one to run here.
        const bool here = i % 3 == 1 || (i >= 100 && i < 110);
        auto submit = [&](auto work, auto deliver) {
            if (here) {
                pipeline.SubmitHere(work, deliver);
            } else {
                pipeline.Submit(work, deliver);
            }
        };
        submit(
            [&, i, pause, here](size_t worker) {
                if (here && (worker != 0 || std::this_thread::get_id() != caller)) hereElsewhere = true;
                if (worker >= busy.size() || busy[worker].fetch_add(1) != 0) workerShared = true;
                const int now = running.fetch_add(1) + 1;
                int seen = mostRunning.load();
                while (now > seen && !mostRunning.compare_exchange_weak(seen, now)) {
                }
                const size_t pendingNow = pipeline.Pending();
                size_t seenPending = mostPendingInJobs.load();
                while (pendingNow > seenPending && !mostPendingInJobs.compare_exchange_weak(seenPending, pendingNow)) {
                }
                // Jobs of varied length, so that later jobs often finish first.
                std::this_thread::sleep_for(std::chrono::microseconds(pause));
                running.fetch_sub(1);
                if (worker < busy.size()) busy[worker].fetch_sub(1);
                return i;
            },
            [&](int& result) { delivered.push_back(result); });
        mostPending = std::max(mostPending, pipeline.Pending());
    }
    pipeline.Drain();

    ASSERT_EQ(delivered.size(), static_cast<size_t>(kJobs));
    for (int i = 0; i < kJobs; ++i) ASSERT_EQ(delivered[i], i);
    EXPECT_LE(mostPending, c.window);
    EXPECT_LE(mostPendingInJobs.load(), c.window) << "a job ran while more jobs than the window were pending";
    EXPECT_LE(mostRunning.load(), static_cast<int>(std::min(c.workers, c.window)));
    EXPECT_FALSE(workerShared) << "a worker index was used by two jobs at once";
    EXPECT_FALSE(hereElsewhere) << "a job to run here ran on another thread or worker index";
    EXPECT_EQ(pipeline.Pending(), 0u);
}

INSTANTIATE_TEST_SUITE_P(WorkersAndWindows, OrderedPipelineCases,
                         ::testing::Values(Case{1, 1}, Case{2, 4}, Case{4, 8}, Case{8, 2},
                                           Case{8, 16}, Case{16, 32}));

TEST(OrderedPipeline, OneWorkerRunsEachJobInsideSubmitOnTheCallingThread) {
    OrderedPipeline<std::thread::id> pipeline(1, 8);
    std::vector<std::thread::id> ran;
    for (int i = 0; i < 3; ++i) {
        pipeline.Submit([](size_t) { return std::this_thread::get_id(); },
                        [&](std::thread::id& id) { ran.push_back(id); });
        ASSERT_EQ(ran.size(), static_cast<size_t>(i + 1)) << "not handed back before Submit returned";
        EXPECT_EQ(ran.back(), std::this_thread::get_id());
    }
}

TEST(OrderedPipeline, WorkersStartOnlyWhenJobsWaitForThem) {
    OrderedPipeline<size_t> pipeline(8, 32);
    std::vector<size_t> workers;
    for (int i = 0; i < 5; ++i) {
        pipeline.Submit([](size_t worker) { return worker; }, [&](size_t& worker) { workers.push_back(worker); });
        pipeline.Drain();
    }
    // One job at a time: the submitting thread (worker 0) does them all, no thread is started.
    EXPECT_EQ(workers, std::vector<size_t>(5, 0));
}

TEST(OrderedPipeline, CancelDropsJobsNotStartedAndResultsNotHandedBack) {
    // Three workers: the submitting thread, which never waits here, and two threads.
    OrderedPipeline<int> pipeline(3, 64);
    std::atomic<bool> release{false};
    std::atomic<int> started{0};
    std::vector<int> delivered;
    for (int i = 0; i < 20; ++i) {
        pipeline.Submit(
            [&, i](size_t) {
                started.fetch_add(1);
                while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return i;
            },
            [&](int& result) { delivered.push_back(result); });
    }
    // Two jobs hold the two threads; the other eighteen are queued. The running two are let go
    // only after Cancel has started waiting for them.
    while (started.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release = true;
    });
    pipeline.Cancel();
    releaser.join();
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(pipeline.Pending(), 0u);
    EXPECT_EQ(started.load(), 2) << "queued jobs ran after the cancel";

    // The pipeline goes on working after a cancel.
    pipeline.Submit([](size_t) { return 7; }, [&](int& result) { delivered.push_back(result); });
    pipeline.Drain();
    EXPECT_EQ(delivered, std::vector<int>{7});
}

TEST(OrderedPipeline, AJobsExceptionComesBackInItsPlaceInTheOrder) {
    OrderedPipeline<int> pipeline(4, 8);
    std::vector<int> delivered;
    auto deliver = [&](int& result) { delivered.push_back(result); };
    // Any Submit or Drain may be the call that hands the failure back.
    bool thrown = false;
    try {
        pipeline.Submit([](size_t) { return 0; }, deliver);
        pipeline.Submit([](size_t) -> int { throw std::runtime_error("job 1"); }, deliver);
        pipeline.Drain();
    } catch (const std::runtime_error&) {
        thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(delivered, std::vector<int>{0});
    pipeline.Submit([](size_t) { return 2; }, deliver);
    pipeline.Drain();
    EXPECT_EQ(delivered, (std::vector<int>{0, 2}));
}

}  // namespace
