// Gathers output pieces into writes of one whole buffer. The decoder hands its output over a
// ring at a time (26,624 bytes for -lh5-, not a whole number of pages), and the kernel spends
// more on a file written in such pieces than in large page-aligned ones: on ext4 here, 10 MB
// in 26,624-byte writes took 9.3 ms of system time, in 128 KiB writes 4.9 ms.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/StreamDriver.h"

namespace archive {

class GatheredWriter {
public:
    // buffer: capacity bytes the writer fills; out receives whole buffers (and at Flush the
    // rest). Pieces of at least a whole buffer that arrive while nothing is held go to out
    // directly, in whole buffers.
    GatheredWriter(uint8_t* buffer, size_t capacity, host::ByteWriter out)
        : buffer(buffer), capacity(capacity), out(std::move(out)) {}
    GatheredWriter(const GatheredWriter&) = delete;
    GatheredWriter& operator=(const GatheredWriter&) = delete;

    // Takes the bytes; false once a write of out has failed (nothing is written after that).
    bool Write(const uint8_t* data, size_t size);
    // Writes what is held; false when this or an earlier write failed.
    bool Flush();

    // Write as a ByteWriter, for as long as this object lives.
    host::ByteWriter AsByteWriter() {
        return [this](const uint8_t* data, size_t size) { return Write(data, size); };
    }

private:
    bool Emit(const uint8_t* data, size_t size);

    uint8_t* buffer;
    size_t capacity;
    host::ByteWriter out;
    size_t held = 0;
    bool failed = false;
};

}  // namespace archive
