// Wrong check values: the CRC-16 of LHA archives against known values, whole and in pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/archive/Crc16.h"

namespace {

uint16_t CrcOf(const std::string& text) {
    return archive::Crc16::Of(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(WrongCrc16, KnownValues) {
    EXPECT_EQ(CrcOf("123456789"), 0xBB3D);
    EXPECT_EQ(CrcOf(""), 0x0000);
    EXPECT_EQ(CrcOf("hello world\n"), 0x9778);  // as listed by lhasa for this content
    EXPECT_EQ(CrcOf("x\n"), 0x07A2);
}

TEST(WrongCrc16, PiecesGiveTheSameValueAsTheWhole) {
    std::string data;
    for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7);
    for (size_t split : {size_t{0}, size_t{1}, size_t{500}, size_t{999}}) {
        archive::Crc16 crc;
        crc.Update(reinterpret_cast<const uint8_t*>(data.data()), split);
        crc.Update(reinterpret_cast<const uint8_t*>(data.data()) + split, data.size() - split);
        EXPECT_EQ(crc.Value(), CrcOf(data)) << "split at " << split;
    }
}

// The register fed one bit at a time: the definition the table-driven code must agree with.
uint16_t BitwiseCrc(const uint8_t* data, size_t size) {
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc = static_cast<uint16_t>(crc ^ data[i]);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<uint16_t>((crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1);
        }
    }
    return crc;
}

TEST(WrongCrc16, EveryLengthAndAlignmentAgreesWithTheBitwiseRegister) {
    std::vector<uint8_t> data(64);
    uint32_t seed = 12345;
    for (uint8_t& byte : data) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 24);
    }
    for (size_t offset = 0; offset < 8; ++offset) {
        for (size_t length = 0; offset + length <= data.size(); ++length) {
            EXPECT_EQ(archive::Crc16::Of(data.data() + offset, length),
                      BitwiseCrc(data.data() + offset, length))
                << "offset " << offset << ", length " << length;
        }
    }
}

}  // namespace
