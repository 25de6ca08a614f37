// Runs jobs on a fixed set of worker threads and hands each job's result back on the thread
// that submitted it, in the order the jobs were submitted: members are decoded or compressed
// side by side while everything the user sees (lines, messages, the archive's member order)
// follows the order of a plain loop.
//
// At most `window` jobs are between Submit and the hand-back at any time; Submit waits (and
// hands back finished results) while the window is full, so the memory the results hold is
// bounded by window times the largest result. Each worker has an index (0 .. workers-1) that
// its jobs receive, so that a job can use objects that belong to its worker alone (a coder).
//
// The submitting thread is worker 0: whenever it would wait for a result (the window is full,
// or Drain) and a job is still queued, it runs that job itself instead. Worker threads
// (1 .. workers-1) are started from the second queued job on, one for each job no thread is
// free for: an archive of one member starts none and decodes it on the submitting thread. With one
// worker Submit runs each job and hands its result back before it returns: the plain loop.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "tools/archive/EndingSignals.h"

namespace archive {

template <typename Result>
class OrderedPipeline {
public:
    using Work = std::function<Result(size_t worker)>;
    using Delivery = std::function<void(Result& result)>;

    // workers and window are taken as at least 1; a window smaller than the number of workers
    // leaves workers idle.
    OrderedPipeline(size_t workers, size_t window)
        : workerCount(workers < 1 ? 1 : workers), windowSize(window < 1 ? 1 : window) {
        threads.reserve(workerCount);
    }

    // Waits for the jobs that are running; results not handed back yet are dropped.
    ~OrderedPipeline() {
        Cancel();
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        workAvailable.notify_all();
        for (std::thread& thread : threads) thread.join();
    }

    OrderedPipeline(const OrderedPipeline&) = delete;
    OrderedPipeline& operator=(const OrderedPipeline&) = delete;

    size_t Workers() const { return workerCount; }

    // Queues work; deliver gets its result on this thread, after the results of every job
    // submitted before. An exception thrown by work is thrown again from the call that would
    // have delivered its result.
    void Submit(Work work, Delivery deliver) {
        if (workerCount == 1) {
            Result result = work(0);
            deliver(result);
            return;
        }
        DeliverReady(windowSize - 1);
        bool another = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            jobs.push_back(Job{std::move(work), std::move(deliver), {}, {}, State::Queued});
            size_t queued = 0;
            for (const Job& job : jobs) queued += job.state == State::Queued ? 1 : 0;
            // The first job is left to the submitting thread, which runs it once it waits (an
            // archive of one member needs no hand-off); after that a thread is started for
            // every job no thread is free for.
            another = queued > idle + (threads.empty() ? 1 : 0) && threads.size() + 1 < workerCount;
        }
        if (another) {
            const size_t index = threads.size() + 1;
            threads.emplace_back([this, index] { Serve(index); });
        }
        workAvailable.notify_one();
        DeliverReady(windowSize);
    }

    // Like Submit, but runs work at once on this thread, as worker 0: for jobs smaller than
    // the hand-off to a worker thread (waking it, and waking this thread for the result)
    // costs. The result is handed back in order like any other.
    void SubmitHere(Work work, Delivery deliver) {
        if (workerCount == 1) {
            Submit(std::move(work), std::move(deliver));
            return;
        }
        DeliverReady(windowSize - 1);
        {
            std::unique_lock<std::mutex> lock(mutex);
            jobs.push_back(Job{std::move(work), std::move(deliver), {}, {}, State::Queued});
            Run(jobs.back(), 0, lock);
        }
        DeliverReady(windowSize);
    }

    // Hands back every result still pending, waiting for the jobs that have not finished.
    void Drain() { DeliverReady(0); }

    // Drops every job that has not started and every result not handed back; jobs that are
    // running finish, and their results are dropped too.
    void Cancel() {
        std::unique_lock<std::mutex> lock(mutex);
        for (Job& job : jobs) {
            if (job.state == State::Queued) job.state = State::Skipped;
        }
        cancelling = true;
        jobFinished.wait(lock, [this] {
            for (const Job& job : jobs) {
                if (job.state == State::Running) return false;
            }
            return true;
        });
        cancelling = false;
        jobs.clear();
    }

    // The number of jobs between Submit and their hand-back (for tests of the bound).
    size_t Pending() const {
        std::lock_guard<std::mutex> lock(mutex);
        return jobs.size();
    }

private:
    enum class State { Queued, Running, Done, Skipped };
    struct Job {
        Work work;
        Delivery deliver;
        std::optional<Result> result;
        std::exception_ptr failure;
        State state;
    };

    // Hands back finished results in order until at most keep jobs are pending; while the
    // oldest job has not finished, runs queued jobs here, or else waits for it. Then also
    // hands back every further one that is done.
    void DeliverReady(size_t keep) {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (jobs.empty()) return;
            if (jobs.front().state != State::Done) {
                if (jobs.size() <= keep) return;
                Job* queued = FirstQueued();
                if (queued != nullptr) {
                    Run(*queued, 0, lock);
                    continue;
                }
                jobFinished.wait(lock, [this] { return jobs.empty() || jobs.front().state == State::Done; });
                if (jobs.empty()) return;
            }
            Job job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            // Handed on outside the lock, so that the workers go on meanwhile.
            if (job.failure) std::rethrow_exception(job.failure);
            job.deliver(*job.result);
            lock.lock();
        }
    }

    Job* FirstQueued() {
        for (Job& job : jobs) {
            if (job.state == State::Queued) return &job;
        }
        return nullptr;
    }

    // Runs job as worker, with lock held on entry and on return (not while it runs).
    void Run(Job& job, size_t worker, std::unique_lock<std::mutex>& lock) {
        job.state = State::Running;
        std::optional<Result> result;
        std::exception_ptr failure;
        {
            // What the job holds is let go here, by whoever ran it, before its result is
            // handed back: the delivery sees the job's work finished in every respect.
            Work work = std::move(job.work);
            lock.unlock();
            try {
                result.emplace(work(worker));
            } catch (...) {
                failure = std::current_exception();
            }
        }
        lock.lock();
        // A deque keeps its elements in place while others are added at the back, and none
        // is removed before it is done, so job still names the same job.
        job.result = std::move(result);
        job.failure = failure;
        job.state = State::Done;
        // Only the submitting thread waits here, for the oldest job (or, in Cancel, for the
        // last running one): waking it for any other would cost a wake-up per job for nothing.
        if (&job == &jobs.front() || cancelling) jobFinished.notify_all();
    }

    void Serve(size_t worker) {
        LeaveEndingSignalsToTheCommandThread();
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            Job* next = nullptr;
            ++idle;
            workAvailable.wait(lock, [this, &next] {
                if (stopping) return true;
                next = FirstQueued();
                return next != nullptr;
            });
            --idle;
            if (next == nullptr) return;  // stopping
            Run(*next, worker, lock);
        }
    }

    const size_t workerCount;
    const size_t windowSize;
    mutable std::mutex mutex;
    std::condition_variable workAvailable;
    std::condition_variable jobFinished;
    std::deque<Job> jobs;  // in submission order; the front is the next to hand back
    bool stopping = false;
    bool cancelling = false;  // Cancel waits for the running jobs
    size_t idle = 0;                   // workers waiting for a job
    std::vector<std::thread> threads;  // started and joined on the submitting thread only
};

}  // namespace archive
