/*
 * Workers add to an atomic byte count, and whichever gets the drawing lock redraws the line from
 * that sum. The lock also covers erasing, so drawnWidth matches what is on the terminal. Draw and
 * Erase take no lock themselves and rely on their callers holding it.
 */
#include "tools/lzh/Progress.h"

#include <cstdio>
#include <string>

#include "tools/lzh/Terminal.h"

namespace lzh {

namespace {

// A run shorter than this shows nothing; after it the line is redrawn at most this often.
constexpr auto kQuietStart = std::chrono::milliseconds(1000);
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

// Units are decimal: 999 gives "999 B" and 1,500,000 gives "1.5 MB".
std::string FormatBytes(double bytes) {
    char text[32];
    if (bytes >= 1e9) {
        std::snprintf(text, sizeof text, "%.2f GB", bytes / 1e9);
    } else if (bytes >= 1e6) {
        std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    } else if (bytes >= 1e3) {
        std::snprintf(text, sizeof text, "%.1f kB", bytes / 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.0f B", bytes);
    }
    return text;
}

}  // namespace

ProgressLine::ProgressLine(bool wanted, uint64_t total, Clock::time_point start)
    : active(wanted && IsTerminal(2)), total(total), start(start), lastDraw(start) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Advance(uint64_t bytes) {
    if (!active) return;
    // Counted before any early return, so bytes from calls that draw nothing still show up in the
    // next drawing.
    done.fetch_add(bytes, std::memory_order_relaxed);
    const Clock::time_point now = Clock::now();
    if (now - start < kQuietStart) return;
    // A worker that finds another drawing leaves the line to it.
    std::unique_lock<std::mutex> lock(drawing, std::try_to_lock);
    if (!lock.owns_lock()) return;
    // A width of 0 means nothing is shown, so the first drawing, or one after an erase, skips the
    // interval.
    if (drawnWidth != 0 && now - lastDraw < kRedrawInterval) return;
    Draw(now);
}

void ProgressLine::Draw(Clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - start).count();
    const uint64_t sofar = done.load(std::memory_order_relaxed);
    std::string line = FormatBytes(static_cast<double>(sofar));
    if (total != 0) {
        // More bytes than total may be counted; the percentage then stops at 100 while the byte
        // figure shows the real sum. The cast cuts fractions: 999 of 1000 shows 99%.
        const uint64_t shown = sofar < total ? sofar : total;
        line += " of " + FormatBytes(static_cast<double>(total));
        char percent[16];
        std::snprintf(percent, sizeof percent, " (%d%%)",
                      static_cast<int>(static_cast<double>(shown) * 100.0 /
                                       static_cast<double>(total)));
        line += percent;
    }
    if (seconds > 0) line += ", " + FormatBytes(static_cast<double>(sofar) / seconds) + "/s";
    const int width = static_cast<int>(line.size());
    // Spaces over what is left of a longer earlier line.
    std::fprintf(stderr, "\r%s%*s", line.c_str(), drawnWidth > width ? drawnWidth - width : 0, "");
    std::fflush(stderr);
    // Keeps the widest width since the last erase: after 30 characters, a line of 26 gets 4 spaces
    // and the width stays 30, so Erase blanks all of it.
    drawnWidth = width > drawnWidth ? width : drawnWidth;
    lastDraw = now;
}

void ProgressLine::Clear() {
    std::lock_guard<std::mutex> lock(drawing);
    Erase();
}

void ProgressLine::Above(const std::function<void()>& print) {
    std::lock_guard<std::mutex> lock(drawing);
    Erase();
    // Runs with the lock held, so print must not call Clear or Above on this object: the mutex is
    // not recursive.
    print();
}

void ProgressLine::Erase() {
    // With nothing shown, no control characters are written, so an inactive line leaves standard
    // error untouched.
    if (drawnWidth == 0) return;
    std::fprintf(stderr, "\r%*s\r", drawnWidth, "");
    std::fflush(stderr);
    drawnWidth = 0;
}

}  // namespace lzh
