#include <array>

#include "tools/archive/Crc16Kernels.h"

namespace archive::crc16 {

namespace {

// Tables[k][b]: the CRC register contribution of byte b followed by k zero bytes, so eight
// bytes fold into the register with eight independent lookups (slicing by eight).
using Tables = std::array<std::array<uint16_t, 256>, 8>;

constexpr Tables MakeTables() {
    Tables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001u : crc >> 1;
        tables[0][i] = static_cast<uint16_t>(crc);
    }
    for (size_t k = 1; k < tables.size(); ++k) {
        for (uint32_t i = 0; i < 256; ++i) {
            const uint16_t previous = tables[k - 1][i];
            tables[k][i] = static_cast<uint16_t>((previous >> 8) ^ tables[0][previous & 0xFFu]);
        }
    }
    return tables;
}

constexpr Tables kTables = MakeTables();

}  // namespace

uint16_t SlicedUpdate(uint16_t value, const uint8_t* data, size_t size) {
    uint32_t crc = value;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const uint8_t* p = data + i;
        crc = kTables[7][(crc ^ p[0]) & 0xFFu] ^ kTables[6][((crc >> 8) ^ p[1]) & 0xFFu] ^
              kTables[5][p[2]] ^ kTables[4][p[3]] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^
              kTables[1][p[6]] ^ kTables[0][p[7]];
    }
    for (; i < size; ++i) crc = kTables[0][(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    return static_cast<uint16_t>(crc);
}

}  // namespace archive::crc16
