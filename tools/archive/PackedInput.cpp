/*
 * Feeds the bit and byte readers from one reused buffer, remembering the end so that the source is
 * not called again after it.
 */
#include "tools/archive/PackedInput.h"

namespace archive {

namespace {

constexpr size_t kBufferSize = 16 * 1024;

}  // namespace

PackedInput::PackedInput(const host::ByteReader& source) : source(source), buffer(kBufferSize) {}

bool PackedInput::Refill() {
    if (ended) return false;
    const int64_t got = source(buffer.data(), buffer.size());
    if (got <= 0) {
        ended = true;
        // Zero means a normal end; only a negative count is an error.
        readFailed = got < 0;
        return false;
    }
    position = 0;
    length = static_cast<size_t>(got);
    return true;
}

}  // namespace archive
