// Collects bits most significant first into bytes, as the LHA stream stores them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace codec {

class BitWriter {
public:
    // Appends the low count bits of value (count 0..24; value has no bits above them).
    void Write(int count, uint32_t value) {
        pending = (pending << count) | value;
        pendingBits += count;
        totalBits += static_cast<uint64_t>(count);
        if (pendingBits >= 32) {
            pendingBits -= 32;
            const uint32_t word = static_cast<uint32_t>(pending >> pendingBits);
            const uint8_t bytes[4] = {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                                      static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
            bytes_.insert(bytes_.end(), bytes, bytes + 4);
        }
    }

    // Appends the first bitCount bits of bytes (most significant first), as another writer
    // left them.
    void AppendBits(const uint8_t* bytes, uint64_t bitCount) {
        const uint64_t whole = bitCount / 8;
        for (uint64_t i = 0; i < whole; ++i) Write(8, bytes[i]);
        const int rest = static_cast<int>(bitCount % 8);
        if (rest != 0) Write(rest, static_cast<uint32_t>(bytes[whole] >> (8 - rest)));
    }

    // Completes the last byte with zero bits.
    void PadToByte() {
        while (pendingBits >= 8) {
            pendingBits -= 8;
            bytes_.push_back(static_cast<uint8_t>(pending >> pendingBits));
        }
        if (pendingBits > 0) {
            bytes_.push_back(static_cast<uint8_t>(pending << (8 - pendingBits)));
            totalBits += static_cast<uint64_t>(8 - pendingBits);
            pendingBits = 0;
        }
    }

    // Every bit written so far, padding included.
    uint64_t TotalBits() const { return totalBits; }

    // The whole bytes written so far; Drain forgets them (the pending bits stay).
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    void Drain() { bytes_.clear(); }

private:
    uint64_t pending = 0;
    int pendingBits = 0;
    uint64_t totalBits = 0;
    std::vector<uint8_t> bytes_;
};

// Counts the bits a writer would take: the table writers run on it to price a block.
class BitCounter {
public:
    void Write(int count, uint32_t) { bits += static_cast<uint64_t>(count); }
    uint64_t bits = 0;
};

}  // namespace codec
