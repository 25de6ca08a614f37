// MSB-first bit writer for building compressed streams by hand: fields and codes are written
// most significant bit first, bytes in order, the last byte padded with zero bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace decoder_test {

class BitWriter {
public:
    // Writes the low `bits` bits of value, the highest of them first.
    void Put(uint32_t value, int bits) {
        for (int b = bits - 1; b >= 0; --b) PutBit((value >> b) & 1u);
    }
    void PutBit(uint32_t bit) {
        if (used % 8 == 0) bytes.push_back(0);
        if (bit != 0) bytes.back() = static_cast<uint8_t>(bytes.back() | (0x80u >> (used % 8)));
        ++used;
    }
    // count one-bits (a unary run).
    void PutOnes(int count) {
        for (int k = 0; k < count; ++k) PutBit(1);
    }
    size_t BitCount() const { return used; }
    const std::vector<uint8_t>& Bytes() const { return bytes; }

private:
    std::vector<uint8_t> bytes;
    size_t used = 0;
};

}  // namespace decoder_test
