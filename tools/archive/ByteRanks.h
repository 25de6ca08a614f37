// The adaptive list of the 256 byte values by which PMarc's methods (-pm1-, -pm2-) send
// literals: a literal is a rank in the list, and every byte output, literal or copied, moves
// to rank 0 (move-to-front), pushing the values that stood before it one rank down.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace archive {

class ByteRanks {
public:
    ByteRanks() { Reset(); }

    // The initial order: 0x20..0x7F, 0x00..0x1F, 0xA0..0xDF, 0x80..0x9F, 0xE0..0xFF.
    void Reset() {
        size_t at = 0;
        auto run = [&](int first, int last) {
            for (int value = first; value <= last; ++value) {
                values[at++] = static_cast<uint8_t>(value);
            }
        };
        run(0x20, 0x7F);
        run(0x00, 0x1F);
        run(0xA0, 0xDF);
        run(0x80, 0x9F);
        run(0xE0, 0xFF);
    }

    uint8_t At(uint32_t rank) const { return values[rank & 0xFFu]; }

    // Moves byte to rank 0. Runs of one byte, the common case, find it there at once.
    void MoveToFront(uint8_t byte) {
        if (values[0] == byte) return;
        const auto* found =
            static_cast<const uint8_t*>(std::memchr(values.data() + 1, byte, values.size() - 1));
        const size_t rank = static_cast<size_t>(found - values.data());
        std::memmove(values.data() + 1, values.data(), rank);
        values[0] = byte;
    }

private:
    std::array<uint8_t, 256> values{};
};

}  // namespace archive
