// The byte streams data passes through: a reader that hands out input, a writer that takes
// output, and the loop that reads a buffer full. Header-only, so that the tool's compressor
// reads its input the same way without the host layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace host {

// Fills up to capacity bytes; returns the count (fewer only at the end, 0 = end), -1 on error.
// Callers read on until a buffer is full or the reader returns 0, so a reader handing out
// shorter pieces also works; after it returned 0 it is not called again.
using ByteReader = std::function<int64_t(uint8_t* buffer, size_t capacity)>;
// Takes output; returns false on a write error (or when the caller wants no more).
using ByteWriter = std::function<bool(const uint8_t* data, size_t size)>;

enum class ReadResult {
    Ok,        // the buffer is full, or the reader reached its end
    Failed,    // the reader returned -1
    Overlong,  // the reader claimed more bytes than it was asked for
};

// Reads until capacity bytes are in or the reader reports its end; filled counts the bytes
// read, and ended is set when the reader returned 0.
inline ReadResult ReadFull(const ByteReader& in, uint8_t* buffer, size_t capacity, size_t& filled, bool& ended) {
    filled = 0;
    while (filled < capacity) {
        const int64_t got = in(buffer + filled, capacity - filled);
        if (got < 0) return ReadResult::Failed;
        if (static_cast<uint64_t>(got) > capacity - filled) return ReadResult::Overlong;
        if (got == 0) {
            ended = true;
            break;
        }
        filled += static_cast<size_t>(got);
    }
    return ReadResult::Ok;
}

}  // namespace host
