// A progress line for long runs: bytes done, percentage and speed, redrawn in place on
// standard error. It shows only when standard error is a terminal, and only once a run has
// taken long enough for it to be worth looking at. Workers advance it at once: it counts the
// bytes of all of them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

namespace lzh {

class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;

    // wanted: false for -q. total: the bytes the run will handle, 0 when unknown (then no
    // percentage is shown). start: when the run began, for the rate and the quiet start.
    ProgressLine(bool wanted, uint64_t total, Clock::time_point start = Clock::now());
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // May be called from any thread.
    void Advance(uint64_t bytes);
    // Counts the bytes without drawing: for threads that leave the drawing to another.
    void Count(uint64_t bytes) {
        if (active) done.fetch_add(bytes, std::memory_order_relaxed);
    }
    // Whether the line is drawn at all (wanted, and standard error is a terminal).
    bool Active() const { return active; }
    // Erases the line, so that other output starts on a clean line; the next Advance draws it
    // again.
    void Clear();
    // Erases the line and runs print (a line of other output) while no worker can draw the
    // progress line over it.
    void Above(const std::function<void()>& print);

private:
    void Erase();
    void Draw(Clock::time_point now);

    bool active;
    uint64_t total;
    std::atomic<uint64_t> done{0};
    // Held while the line is drawn or erased, and for the fields below.
    std::mutex drawing;
    Clock::time_point start;
    Clock::time_point lastDraw;
    int drawnWidth = 0;  // characters on the line now, 0 when nothing is shown
};

}  // namespace lzh
