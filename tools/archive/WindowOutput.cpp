/*
 * Sets up the window ring and hands pending output to the writer in batches.
 */
#include "tools/archive/WindowOutput.h"

namespace archive {

namespace {

constexpr size_t kPendingSize = 32 * 1024;

}  // namespace

// windowSize must be a power of two for the mask to wrap: with 4096, start 4100 becomes 4.
WindowOutput::WindowOutput(size_t windowSize, uint8_t fill, size_t start, uint64_t size,
                           const host::ByteWriter& out)
    : ring(windowSize, fill),
      mask(windowSize - 1),
      w(start & (windowSize - 1)),
      pending(kPendingSize),
      remaining(size),
      out(out) {}

bool WindowOutput::Flush() {
    if (pendingSize != 0 && writeOk) writeOk = out(pending.data(), pendingSize);
    pendingSize = 0;
    return writeOk;
}

}  // namespace archive
