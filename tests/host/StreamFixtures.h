// Readers and writers over memory for the stream driver tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "host/StreamDriver.h"

// Hands out data in pieces of at most `piece` bytes; reports an error once `failAt` bytes have
// been read (never, by default).
inline host::ByteReader MemoryReader(const std::vector<uint8_t>& data, size_t piece = SIZE_MAX,
                                     size_t failAt = SIZE_MAX) {
    auto position = std::make_shared<size_t>(0);
    return [&data, piece, failAt, position](uint8_t* buffer, size_t capacity) -> int64_t {
        if (*position >= failAt) return -1;
        size_t n = std::min({capacity, piece, data.size() - *position});
        if (n > 0) std::memcpy(buffer, data.data() + *position, n);
        *position += n;
        return static_cast<int64_t>(n);
    };
}

// Collects everything written; fails once `failAfter` bytes have been taken.
inline host::ByteWriter MemoryWriter(std::vector<uint8_t>& sink, size_t failAfter = SIZE_MAX) {
    return [&sink, failAfter](const uint8_t* data, size_t size) {
        if (sink.size() + size > failAfter) return false;
        sink.insert(sink.end(), data, data + size);
        return true;
    };
}

inline std::vector<uint8_t> CountingBytes(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}
