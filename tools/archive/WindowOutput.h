// The sliding window of the archive layer's decoders (-lh1-, -lzs-, -lz5-, -pm1-, -pm2-,
// -lk7-) and the output behind it: every byte produced is stored in a ring of the window's
// size and collected in a buffer that goes to the writer when full. Production stops at the
// member's original size: a copy that would run past it is cut there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/StreamDriver.h"

namespace archive {

class WindowOutput {
public:
    // windowSize is a power of two; the ring starts filled with fill, and the first byte
    // produced goes to index start.
    WindowOutput(size_t windowSize, uint8_t fill, size_t start, uint64_t size,
                 const host::ByteWriter& out);

    // The ring, for methods whose initial window is a pattern (set before the first byte).
    uint8_t* Ring() { return ring.data(); }

    bool Done() const { return remaining == 0; }
    // False once the writer failed: the caller stops.
    bool WriteOk() const { return writeOk; }
    uint64_t Produced() const { return produced; }
    // Where the next byte goes.
    size_t Position() const { return w; }
    size_t Mask() const { return mask; }

    void Literal(uint8_t byte) {
        ring[w] = byte;
        w = (w + 1) & mask;
        pending[pendingSize++] = byte;
        --remaining;
        ++produced;
        if (pendingSize == pending.size()) Flush();
    }

    // length bytes from ring index from on, one at a time: the source may overlap the bytes
    // being written, and even start at the write index (then it reads the slots' old bytes).
    void Copy(size_t from, size_t length) {
        for (size_t i = 0; i < length && remaining != 0; ++i) {
            Literal(ring[from]);
            from = (from + 1) & mask;
        }
    }

    // Hands the buffered bytes to the writer; false on a write error.
    bool Flush();

private:
    std::vector<uint8_t> ring;
    size_t mask;
    size_t w;
    std::vector<uint8_t> pending;
    size_t pendingSize = 0;
    uint64_t remaining;
    uint64_t produced = 0;
    const host::ByteWriter& out;
    bool writeOk = true;
};

}  // namespace archive
