#include "tools/archive/Crc16.h"

#include <array>

namespace archive {

namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
    std::array<uint16_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001u : crc >> 1;
        table[i] = static_cast<uint16_t>(crc);
    }
    return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

}  // namespace

void Crc16::Update(const uint8_t* data, size_t size) {
    uint16_t crc = value;
    for (size_t i = 0; i < size; ++i) {
        crc = static_cast<uint16_t>(kTable[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8));
    }
    value = crc;
}

uint16_t Crc16::Of(const uint8_t* data, size_t size) {
    Crc16 crc;
    crc.Update(data, size);
    return crc.Value();
}

}  // namespace archive
