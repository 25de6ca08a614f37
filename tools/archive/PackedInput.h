// The packed data of a member as the archive layer's decoders read it: bits from each byte's
// most significant bit down (-lh1-, -lzs-, -pm1-, -pm2-, -lk7-), or whole bytes (-lz5-),
// through a fixed buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/StreamDriver.h"

namespace archive {

class PackedInput {
public:
    explicit PackedInput(const host::ByteReader& source);

    // The next n bits (1 <= n <= 16), the first one read the most significant. False once the
    // data has ended (or could not be read): a well-formed stream never reads past its end.
    bool Bits(int n, uint32_t& value) {
        while (count < n) {
            uint8_t byte = 0;
            if (!NextByte(byte)) return false;
            bits = (bits << 8) | byte;
            count += 8;
        }
        count -= n;
        value = (bits >> count) & ((1u << n) - 1);
        return true;
    }

    // The next whole byte (for byte-oriented streams; does not mix with Bits).
    bool Byte(uint8_t& value) { return NextByte(value); }

    // Whether the input stopped because the source reported a read error.
    bool ReadFailed() const { return readFailed; }

private:
    bool NextByte(uint8_t& byte) {
        if (position == length && !Refill()) return false;
        byte = buffer[position++];
        return true;
    }
    bool Refill();

    const host::ByteReader& source;
    std::vector<uint8_t> buffer;
    size_t position = 0;
    size_t length = 0;
    bool ended = false;
    bool readFailed = false;
    uint32_t bits = 0;  // the last bytes read; the low count bits are not consumed yet
    int count = 0;
};

}  // namespace archive
