// A progress line for long runs: bytes done, percentage and speed, redrawn in place on
// standard error. It shows only when standard error is a terminal, and only once a run has
// taken long enough for it to be worth looking at.
#pragma once

#include <chrono>
#include <cstdint>

namespace lzh {

class ProgressLine {
public:
    // wanted: false for -q. total: the bytes the run will handle, 0 when unknown (then no
    // percentage is shown).
    ProgressLine(bool wanted, uint64_t total);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Advance(uint64_t bytes);
    // Erases the line, so that other output starts on a clean line; the next Advance draws it
    // again.
    void Clear();

private:
    using Clock = std::chrono::steady_clock;
    void Draw(Clock::time_point now);

    bool active;
    uint64_t total;
    uint64_t done = 0;
    Clock::time_point start;
    Clock::time_point lastDraw;
    int drawnWidth = 0;  // characters on the line now, 0 when nothing is shown
};

}  // namespace lzh
