// Wrong check values: the CRC-16 of LHA archives against known values, whole and in pieces.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
